// The glyph driver of the program's own vector fonts (.FNT, fonts/fntfile.h):
// opens and closes font files, answers glyph metrics, outline points and
// pair spacing, reports the font units, offers its file filter to the font
// lists, copies font files for the font cache and moves font and logo files
// to the trash. The font index and the kerning table are read once at open
// and checked against the file; points are read from the file at every
// request, so a font changed on disk shows its old metrics until it is
// opened again.
#pragma once

#include "fonts/drivers/glyphdrv.h"
#include "fonts/fntfile.h"

#include <cstdio>
#include <string>
#include <vector>

// Kind bits of .FNT files in the font lists.
constexpr int16_t FNT_KIND = 0x000F;

// One open font: the driver's record that the font manager keeps.
struct FntOpenFont {
    FILE* file;                          // open for reading while the font is open
    std::string path;                    // as opened, with extension
    FntHeader header;                    // as read at open (points_offset, point_total)
    int count;                           // glyph records; every request checks against it
    std::vector<FntCharRecord> index;    // count records
    std::vector<int8_t> kerning;         // count x count
    std::vector<FntPoint> point_buffer;  // grows to count + 100 points when needed
};

extern const GlyphDriverClass fnt_driver_class;

// Registers (removes) the driver on the bus at priority 9001; 0.
int fnt_driver_init();
int fnt_driver_exit();
// The driver's bus callback.
int fnt_driver(uint32_t code, void* msg, intptr_t user);

// Opens a font; ".FNT" is appended when the file name has no '.'. Null when
// the file cannot be opened (not this driver's) or is damaged (the user is
// told, naming the file).
FntOpenFont* fnt_open(const char* path);
// Closes the file and frees the record (null accepted); 0.
int fnt_close(FntOpenFont* font);
// Selector 4 with a font: 0 and *out = 9600 (when out is not null); -1
// otherwise.
int fnt_get_info(int selector, FntOpenFont* font, float* out);
// 0; -10 no glyph for the code, -15 glyph beyond the font's records, -20
// glyph without points.
int fnt_glyph_info(FntOpenFont* font, const char* ch, GlyphInfo* out);
// Writes up to *count points from point `first` of the glyph's outline into
// buf and lowers *count to the number written; the first point of a glyph
// is always a move (code 1). 0, -10, -15, or -20 when the file no longer
// holds the points.
int fnt_glyph_points(FntOpenFont* font, const char* ch, GlyphPoint* buf, int first, int* count);
// The kerning-table entry of the pair times 40 font units into *out (0 on
// failure): 0; -10 / -15 for the left character; -20 / -15 for the right.
int fnt_pair_spacing(FntOpenFont* font, const char* left, const char* right, double* out);
// Copies a font file (".FNT" added to each path without one): bytes, or -1.
long long fnt_copy_file(const char* source, const char* target);
// Moves a font (list 0, ".FNT") or logo (list 1, ".LGO") file to the trash:
// 1 moved, -10 no name, -20 no path or not moved.
int fnt_delete_file(const char* name, const char* dir_name, int list);
// char_count from the header of a .FNT file open for reading, -1 when the
// header cannot be read.
int fnt_read_count(int fd);
