// The font information block of the program's own fonts: the whole index
// and kerning table of one font, kept for letter writing, the spacing editor
// and the plot module.
#pragma once

// Cleared before the font manager starts, freed with its inner blocks
// before it ends.
void fontinfo_clear();
void fontinfo_free();
