// The TrueType glyph driver: makes the installed TrueType and OpenType
// fonts (platform/fontsys) usable like the program's own vector fonts. It
// provides the font directory "TrueType" (path "TrueType-Fonts") in font
// list 0, lists the installed fonts by their full names, and answers the
// glyph-driver protocol with outlines converted from the fonts' splines
// into glyph points with curve and corner codes, metrics and kerning.
//
// Glyph units: 9600 per letter height (the height of "H", or the ascent
// when that is smaller); 4800 for PostScript-flavoured (CFF) fonts.
//
// Characters: the caller's bytes are the program's OEM text (CP850); each
// is converted to Windows-1252 (a converted 0xFE standing for the euro
// sign) and asked of the font as its Unicode character.
//
// Settings (main section, read at every listing): "ALLOW_CHARSET_DEFAULT",
// "ALLOW_CHARSET_EASTEUROPE", "ALLOW_CHARSET_RUSSIAN",
// "ALLOW_CHARSET_GREEK" (default 0). Fonts covering Western Latin and
// symbol fonts are always listed; Central European, Cyrillic and Greek
// fonts when their key is set; fonts covering none of these alphabets
// when the first key is set.
//
// User-interface thread only.
#pragma once

#include "fonts/drivers/glyphdrv.h"
#include "platform/fontsys/fontsys.h"

#include <cstdint>
#include <string>
#include <vector>

// The driver's directory: the path a font's path must contain, the name
// lists show.
constexpr const char* TT_DIR_PATH = "TrueType-Fonts";
constexpr const char* TT_DIR_NAME = "TrueType";

// Glyph units per letter height, and the unit factor of CFF fonts.
constexpr double TT_UNITS = 9600.0;
constexpr double TT_CFF_UNIT_FACTOR = 0.5;

// Point codes of converted outlines.
constexpr int16_t TT_PT_MOVE = 1;
constexpr int16_t TT_PT_CORNER = 2;
constexpr int16_t TT_PT_SMOOTH = 5;
constexpr int16_t TT_PT_SPLINE_END = 15;

// A sampled spline point becomes a corner beyond this turn, in degrees.
constexpr double TT_CORNER_ANGLE = 35.0;

// Results of the glyph requests.
constexpr int TT_ERR_NO_GLYPH = -1;   // CR and LF have no glyph
constexpr int TT_ERR_PLATFORM = -11;  // the font gives no outline for the character

// Outlines kept per open font.
constexpr int TT_CACHE_SLOTS = 10;

// One open font: the driver's record that the font manager keeps.
struct TtFont {
    std::string face_name;  // the name from the path (program text)
    FontsysFace* face;      // the font as FreeType reads it
    double scale;           // glyph units per font unit
    double unit_factor;     // 1, or 0.5 for CFF fonts
    int32_t cache_count;    // used slots, at most TT_CACHE_SLOTS
    struct Slot {
        uint8_t code;                    // the caller's character
        std::vector<GlyphPoint> points;  // its whole converted outline
    } cache[TT_CACHE_SLOTS];
    // Work areas, kept from request to request.
    FontsysOutline native;              // the last native outline
    std::vector<GlyphPoint> converted;  // room for converted outlines
    int converted_count;                // points of the last converted outline
    int converted_code;                 // caller's character it belongs to, -1 none
};

extern const GlyphDriverClass tt_driver_class;

// Registers (removes) the driver on the bus at priority 9000; 0.
int font_tt_init();
int font_tt_exit();
// The driver's bus callback.
int font_tt_driver(uint32_t code, void* msg, intptr_t user);

// The full names of the installed fonts the settings admit, each followed
// by ';' (duplicates possible), in Windows-1252; names that Windows-1252
// cannot spell or that are no plain file name are left out.
std::string font_tt_enum();

// The installed font that fontconfig chooses for a family name (its
// substitutions applied: "Helvetica" gives the installed twin), as the
// name this driver lists it by (Windows-1252) into name (size bytes).
// False when none is installed or it cannot be listed.
bool font_tt_suggest(const char* family, char* name, size_t size);

// Opens the font named by the last part of a path containing
// "TrueType-Fonts". Null when the path is another driver's or no
// installed font has that full name.
TtFont* font_tt_open(const char* path);
// Frees the record and everything it holds (null accepted); 0.
int font_tt_close(TtFont* font);
// Selector 4 with a font: 0 and *out = 9600 x unit factor (when out is
// not null); -1 otherwise.
int font_tt_get_info(int selector, TtFont* font, float* out);
// The glyph's metrics and point count: 0, TT_ERR_NO_GLYPH (CR, LF) or
// TT_ERR_PLATFORM.
int font_tt_glyph_info(TtFont* font, const char* ch, GlyphInfo* info);
// Writes up to *count points of the outline from point `first` into buf
// and lowers *count to the number written; the first ten characters read
// are kept and copied thereafter. 0, TT_ERR_NO_GLYPH or TT_ERR_PLATFORM.
int font_tt_points(TtFont* font, const char* ch, GlyphPoint* buf, int first, int* count);
// The gap between the two glyphs' black boxes (the left's right side
// bearing plus the right's left side bearing) plus their kerning, in
// glyph units, into *out; 0 for the gap when a glyph cannot be measured.
// 0; the option is not used.
int font_tt_pair_spacing(TtFont* font, const char* left, const char* right, double* out, int option);

// The points font_tt_convert needs room for with a native outline of
// `words` words.
size_t font_tt_convert_room(size_t words);
// Converts a native outline (platform/fontsys/fontsys.h, `words` long)
// into glyph points at out: x = font x x scale + dx, y = font y x scale +
// dy. Returns their number, -1 when `room` is below
// font_tt_convert_room(words).
int font_tt_convert(const int64_t* native, size_t words, GlyphPoint* out, size_t room, double scale, double dx,
                    double dy);
