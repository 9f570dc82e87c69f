// The font manager: its font and symbol (logo) directories, as the other
// components use them.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// Fills a list control with the directory names of list 0 (fonts) or 1
// (logos): 0, or -10 for another index or a missing list.
int16_t font_list_dirs(WINDOW list_ctl, int index);
// 1 when the file name is in the named directory of list 0 or 1 (an empty
// or unknown directory name: the list's first). With search_all every
// directory is searched and the hit's name (31 characters at most) is
// written back into dir.
int16_t font_find(int list, const char* name, char* dir, int search_all);

// Font manager start (directory lists, font cache keys, glyph drivers) and
// end (writes its keys and cache index, unregisters the glyph drivers); 0.
int font_init();
int font_exit();

// The font information block of the program's own font driver: cleared
// before the font manager starts, freed with its inner blocks before it
// ends.
void fontinfo_clear();
void fontinfo_free();
