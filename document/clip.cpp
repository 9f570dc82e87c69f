// Not built yet: the private clipboard. Until it exists nothing is copied
// and nothing can be pasted.
#include "document/clip.h"

#include "core/pending.h"

#include <cstdint>

void clip_convert_legacy_text(char* text)
{
    // Entry b - 128 for the bytes 128 .. 255 of the 2.x character set.
    // Bytes 177 .. 183 have no counterpart and become "?": a zero there
    // would end the text and lose the rest of it.
    static const uint8_t table[128] = {
        128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149,
        150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 228, 229, 168, 198, 199, 171,
        172, 173, 248, 225, 176, 63,  63,  63,  63,  63,  63,  63,  142, 143, 128, 144, 165, 153, 154, 160, 133, 131,
        132, 169, 134, 135, 130, 138, 136, 137, 161, 141, 140, 139, 164, 162, 149, 147, 148, 166, 163, 151, 150, 129,
        63,  164, 63,  156, 127, 63,  63,  225, 172, 176, 171, 63,  63,  63,  146, 157, 63,  63,  174, 175, 63,  63,
        63,  63,  63,  63,  63,  63,  63,  63,  145, 155, 168, 173, 63,  63,  63,  63,  63,  63,
    };
    if (!text) return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p == 26)
            *p = 175;
        else if (*p == 27)
            *p = 174;
        else if (*p >= 128 && *p != 248 && *p != 225)
            *p = table[*p - 128];
    }
}

void clip_copy(DocContext*)
{
    PENDING_COMPONENT("clip");
}

int16_t clip_paste(DocContext*)
{
    PENDING_COMPONENT("clip");
    return 0;
}

int16_t clip_can_paste(DocContext*)
{
    PENDING_COMPONENT("clip");
    return 0;
}

void clip_copy_text(DocContext*)
{
    PENDING_COMPONENT("clip");
}

void clip_paste_text(DocContext*)
{
    PENDING_COMPONENT("clip");  // nothing to paste
}
