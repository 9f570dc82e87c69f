// The installed outline fonts of the system: fontconfig finds the TrueType
// and OpenType files and tells which alphabets each covers; FreeType reads
// their glyphs unscaled and unhinted, their metrics and their kerning
// pairs. Outlines are walked contour by contour as FreeType's own
// decomposition walks them, straight into the form below. This is the only place that meets fontconfig and FreeType; names
// cross it as UTF-8, as fontconfig keeps them.
//
// Glyph outlines leave this layer in the form of the native outlines the
// glyph converters were written for: a sequence of polygons, each a
// header followed by records of straight lines, quadratic splines and
// cubic splines, coordinates in 16.16 fixed-point font units (y up). As
// 64-bit words:
//
//   polygon header  FONTSYS_POLYGON, words of the polygon (header and its
//                   records), start x, start y
//   record          type (FONTSYS_LINE, FONTSYS_QSPLINE, FONTSYS_CSPLINE),
//                   point count n, then n points as x, y
//
// A line record's points are corners reached by straight lines; a
// quadratic record holds control points and ends with an on-curve point,
// the on-curve points between two controls being their midpoints; a cubic
// record holds groups of two controls and an end point. A polygon is
// closed: its end returns to its start.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Coverage bits: the alphabets a font holds.
enum : unsigned {
    FONTSYS_LATIN = 0x01,       // Western Latin (Windows-1252)
    FONTSYS_SYMBOL = 0x02,      // a symbol font (symbol character map)
    FONTSYS_EASTEUROPE = 0x04,  // Central European Latin (Windows-1250)
    FONTSYS_CYRILLIC = 0x08,    // Cyrillic (Windows-1251)
    FONTSYS_GREEK = 0x10,       // Greek (Windows-1253)
};

// Words of the native outline.
enum : int64_t {
    FONTSYS_LINE = 1,
    FONTSYS_QSPLINE = 2,
    FONTSYS_CSPLINE = 3,
    FONTSYS_POLYGON = 24,
};
constexpr int FONTSYS_POLYGON_WORDS = 4;  // header: type, words, start x, start y
constexpr int FONTSYS_RECORD_WORDS = 2;   // record head: type, point count

// One installed font file (one face of it).
struct FontsysFont {
    std::vector<std::string> full_names;  // UTF-8, the preferred one first
    std::string file;                     // file-system path
    int index = 0;                        // face index in the file
    unsigned coverage = 0;                // FONTSYS_* bits
};

// Loads fontconfig's configuration and font list for this layer's own use
// (apart from the one the toolkit's drawing uses) and keeps it until
// fontsys_exit, which frees it; again while loaded: nothing. Listings
// without it load one for the call. 0, or -1 when fontconfig fails.
int fontsys_init();
void fontsys_exit();

// Every TrueType and OpenType font installed, in fontconfig's order.
std::vector<FontsysFont> fontsys_list();
// The installed fonts with a full name that equals `name` exactly.
std::vector<FontsysFont> fontsys_find(const std::string& name);

// Metrics of one glyph in font units: the advance of the cell, the top
// left corner of the black box relative to the origin (x the left side
// bearing, y the top), and the box's size.
struct FontsysMetrics {
    int32_t advance;
    int32_t origin_x;
    int32_t origin_y;
    int32_t box_width;
    int32_t box_height;
};

// An open face; FreeType's library lives as long as a face is open.
struct FontsysFace;

// The installed outline font that fontconfig chooses for a family name,
// its substitutions applied ("Arial" gives a metric twin such as Liberation
// Sans where Arial itself is missing): true with *out filled, false when
// no outline font is installed.
bool fontsys_match(const std::string& family, FontsysFont* out);

// Opens a font's face; null when FreeType cannot read it.
FontsysFace* fontsys_open(const FontsysFont& font);
void fontsys_close(FontsysFace* face);
// True for a font whose outlines are PostScript-flavoured (CFF).
bool fontsys_is_cff(const FontsysFace* face);
// Font units per em; 0 without a face.
int32_t fontsys_units_per_em(const FontsysFace* face);
// The typographic ascent in font units (the OS/2 table's, else the
// horizontal header's); 0 when the font gives none.
int32_t fontsys_ascent(const FontsysFace* face);
// The glyph of a Unicode character; a symbol font is also asked for the
// character's byte in its private area (0xF000 + byte), as symbol fonts
// store their glyphs. 0 (the font's missing-glyph shape) when it has none.
uint32_t fontsys_glyph_index(const FontsysFace* face, uint32_t codepoint, uint8_t byte);
// A native outline: its first `length` words. The words stay allocated
// from glyph to glyph.
struct FontsysOutline {
    std::vector<int64_t> words;
    size_t length = 0;
};

// Loads a glyph unscaled and unhinted: its metrics, and its native outline
// into *outline (replaced; may be null). 0, or -1 when the glyph cannot be
// loaded or has no outline form.
int fontsys_load_glyph(FontsysFace* face, uint32_t glyph, FontsysMetrics* metrics, FontsysOutline* outline);
// The kerning of a pair of glyphs in font units (the font's kern table), 0
// when the font has none for it.
int32_t fontsys_kerning(FontsysFace* face, uint32_t left, uint32_t right);
