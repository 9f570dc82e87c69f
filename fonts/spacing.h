// The spacing-table editor of own fonts: its entry through the font choice
// dialog (161), whose calculation modes recompute the kerning table, and
// the editor's arithmetic that needs no window (stepping values and
// characters, the grid's cells, copying another font's table). The window
// is fonts/spacewin.h, its sample fonts/spacesample.h.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct FontInfoTable;

// Opens the editor for the font (name and font directory; both may be
// empty). Without a name the user chooses a font and a mode first: "Paare
// bearbeiten" goes on to the editor, "Schrift rechnen" and "Buchstabe
// rechnen" recompute the whole table or the letter's row and column. 0
// (the editor opened or a calculation ran); -1 when the choice was
// cancelled or the font cannot be read; 2 when the font is not an own
// font.
int fnt_spacing_editor(const char* font_name, const char* directory);

// What only the window code above the fonts knows: the open-window list
// and the program's window hook. Any slot may be empty.
struct SpacingHooks {
    int (*list_add)(WINDOW win, const char* name);
    int (*list_remove)(WINDOW win);
    int (*event_hook)(WINDOW win, EVENT* ep);
};
// Installs the hooks (copied); null empties them.
void spacing_set_hooks(const SpacingHooks* hooks);
const SpacingHooks& spacing_hooks();

// Kerning entries of the editor: one entry is the height / 240.
constexpr double SPE_ENTRIES_PER_HEIGHT = 240.0;
constexpr int SPE_ENTRY_LOW = -128, SPE_ENTRY_HIGH = 127;

// 1 when the character can be picked: its glyph index lies inside the
// table and it is the space or its glyph has points.
int spe_has_glyph(const FontInfoTable* table, int code);
// The value after a key (or the scroll bar's SC_* code given as the key it
// stands for): Up +1 entry, Down -1, Page Up +10, Page Down -10, Home the
// minimum, End the maximum (307/308 as 309/310), within -128 .. 127
// entries.
double spe_step_value(double value, double height, int key);
// The character after a key, stepping over codes without glyph: Up and
// Down one code (wrapping between 255 and 32), Page Up and Page Down one
// grid row of 32 codes (modulo 256), Home 32, End 255. The code itself
// when no code has a glyph.
int spe_step_code(const FontInfoTable* table, int code, int key);
// The grid cell at a point: the code (32 .. 255), -1 outside the grid;
// *left says whether the point lies in the cell's left 8 pixels.
int spe_grid_code(PNT where, bool* left);
// The cell's rectangle of a code 32 .. 255.
RCT spe_grid_cell(int code);
// Takes another font's kerning table into the working table: entries of
// glyph indices that both fonts have are copied, the others stay.
void spe_take_kerning(FontInfoTable* working, const FontInfoTable& other);
