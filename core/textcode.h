// Texts as documents hold them: single bytes of the OEM code page (CP850)
// with the euro sign as 0xFE, while the program and the desktop write
// Windows-1252. A character the stored page lacks is stored as the
// nearest one it has (an en dash as a hyphen), or left out when none reads
// near; the user is told which, never left to find a changed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a conversion did to characters the stored page lacks.
struct TextcodeChanges {
    int replaced = 0;      // stored as the nearest character
    int left_out = 0;      // no character reads near: not taken
    uint8_t first = 0;     // the first of them (Windows-1252)
    uint8_t first_as = 0;  // what it became (Windows-1252), 0 when left out
};

// One Windows-1252 character in the stored form; -1 when it is left out.
// changes (may be null) counts what happened to it.
int textcode_to_stored(uint8_t c, TextcodeChanges* changes);
// A Windows-1252 text in the stored form.
std::string textcode_text_to_stored(std::string_view text, TextcodeChanges* changes);
// A stored character, and a stored text, in Windows-1252.
uint8_t textcode_from_stored(uint8_t c);
std::string textcode_text_from_stored(std::string_view text);
// Tells the user in the message box what became of the characters the
// stored page lacks; nothing when every character was kept.
void textcode_tell(const TextcodeChanges& changes);
