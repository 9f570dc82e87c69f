// Not built yet: the private clipboard. Until it exists nothing is copied
// and nothing can be pasted.
#include "document/clip.h"

#include "core/pending.h"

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
