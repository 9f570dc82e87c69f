// The whole index and kerning table of one own font (FontInfoTable), and
// the writing of letters, kerning tables and new fonts into own .FNT
// fonts. Letter writing, the spacing editor and the plot module use it.
//
// Every change goes through the .FNT serialisers (fonts/fntfile.h): the
// font is read whole, changed in memory and written back through a
// temporary file in its directory that replaces it only when complete, so
// the file on disk is always either the old font or the new one. The font
// cache's copies of a font are dropped before it is changed.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fonts/fntfile.h"

// The index and kerning table of one font.
struct FontInfoTable {
    char directory[32] = {};  // empty when none was given
    char font_name[35] = {};
    std::vector<FntCharRecord> index;  // count records
    std::vector<int8_t> kerning;       // count x count, row = left glyph
    int32_t count = 0;
};

// One point of a letter to be written: world millimetres, y up; the low
// four bits of code are the point kind (15: a filler, not written).
struct LetterPoint {
    int32_t code;
    double x, y;
};

// A letter as the point editor hands it over for writing.
struct LetterDraft {
    uint8_t character = ' ';
    double x1 = 0, y1 = 0;          // the frame's origin
    double width = 0, height = 0;   // the frame's size
    double left_space = 0, right_space = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // the contour's extremes
    std::vector<std::vector<LetterPoint>> loops;
};

// Spacing-table modes after storing a letter.
enum { FNT_SPACING_NONE = 0, FNT_SPACING_LETTER = 1, FNT_SPACING_FONT = 2 };

// Clears the program-wide table (start-up) and frees its buffers (end).
void fontinfo_clear();
void fontinfo_free();

// Reads the font (list 0, ".FNT" appended to a name without a dot) into
// *font; with for_writing the font cache's copies are dropped first and
// *path receives the file to write. 0, or -1 when there is no path or the
// file cannot be read (a damaged font is reported to the user by name).
int fnt_open_file(const char* font_name, const char* directory, FntFile* font, bool for_writing,
                  std::string* path);
// The font's index and kerning table into the table (null: the program-
// wide table, whose buffers are replaced); the table, or null.
FontInfoTable* get_fontinfo(const char* font_name, const char* directory, FontInfoTable* table);
// The program-wide table takes a copy of the table's index and kerning
// table when it holds the same font (name and directory).
void fontinfo_take(const FontInfoTable& table);
// Writes the table's index and kerning table into its font: 1, or 0 when
// the font cannot be read, its glyph count differs or it cannot be written.
int fnt_write_fontinfo(const FontInfoTable* table);
// 1 when the font has a glyph for the character (the space always), else 0.
int fnt_has_glyph(const FontInfoTable* table, uint8_t character);
// Creates an empty font of 146 glyphs and lists it: 0; -10 no path; -20
// the file cannot be written.
int fnt_create(const char* font_name, const char* directory);
// Writes the letter into the font: 0; -1 no glyph for the character, no
// room for its points (the user is told) or the font cannot be read or
// written; -2 no memory.
int fnt_store_glyph(const char* font_name, const char* directory, const LetterDraft& letter);
// The letter written into a font in memory (the stage of fnt_store_glyph
// after reading); 0, -1 when the character has no glyph, -2 when its points
// would end beyond the 32767 a font's records can count. Points another
// glyph shares with the old letter stay for that glyph.
int fnt_put_glyph(FntFile* font, const LetterDraft& letter);
// Recomputes the kerning table after asking the user (string 2327): mode 1
// the character's row and column, else the whole table. 0; 1 declined; -1
// no glyph or the font cannot be read or written.
int fnt_spacing_calc(const char* font_name, const char* directory, int mode, uint8_t character);
// The kerning computation on a font in memory.
void fnt_kerning_compute(FntFile* font, int mode, int glyph);
