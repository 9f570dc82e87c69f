// The font library of the allied sign-making system: opens ".IK" fonts and
// logos (containers, fonts/dkfile.h) with their ".DK" companions, keeps
// them in a list and answers glyph metrics, outline points, pair kerning
// and the glyph-name list, using the character set of the library
// container "POMREL.DK".
//
// Stored forms (records read through dk_record_io; data word 0 is the
// record's length in words):
//   "POMREL" part 0: data word 1 n (characters of the set), word 2 cc (two
//     characters naming the set).
//   "CHSI"+cc: the character set, parts 2, 1, 0 (n >= 96) or part 0 alone,
//     assembled into one table of IK_CHSI_WORDS: from word 12 six characters
//     (low byte first) per code from 32, from word 12 + 3n one spacing class
//     per code from 32.
//   "PSI0|1|2" + "01".."10", part p: data word 0 length, word 1 unused, then
//     5 rows of 95 s16 values; row r is left class 5p + r + 1.
//   A glyph part (type 100 x part): s16 count (0..192), xmin, xmax, left
//     reference, right reference, an unused word, ymin (reference[0..5]),
//     count point-kind bytes (12 contour start, 13 contour end, 14 curve,
//     15 corner) padded to even, then count x and count y values (s16).
//
// Every index into a table is checked against the buffer it reads; a
// damaged record gives a status. One thread; the decoded glyph part and the
// name buffer are shared by all fonts.
#pragma once

#include "fonts/dkfile.h"
#include "geometry/arcfit.h"  // GlyphPoint

#include <cstdint>
#include <memory>
#include <string>

constexpr int IK_MAX_PART_POINTS = 192;
constexpr int IK_GLYPH_ROOM = 490;
constexpr int IK_CHSI_WORDS = 1150;
constexpr int IK_PSI_ROOM = 980;
constexpr int IK_TWSI_ROOM = 265;
constexpr int IK_LIB_ROOM = 10;
constexpr int IK_PSI_COLUMNS = 95;
constexpr float IK_FONT_UNITS = 10000.0f;
constexpr const char* IK_LIBRARY_FILE = "POMREL.DK";

// Point codes of a glyph part.
enum { IK_PT_FIRST = 12, IK_PT_LAST = 13, IK_PT_CURVE = 14, IK_PT_CORNER = 15 };

struct IkGlyphPart {
    int count = 0;
    float reference[6] = {};  // xmin, xmax, left reference, right reference, unused, ymin
    int16_t codes[IK_MAX_PART_POINTS] = {};
    float x[IK_MAX_PART_POINTS] = {};
    float y[IK_MAX_PART_POINTS] = {};
};

struct IkGlyphMetrics {
    int count;
    float height, width, xmin, xmax, ymin, ymax, left_reference;
};

struct IkFont {
    DkFile dk;
    int number = -1;                    // the container's descriptor: the callers' name of the font
    std::unique_ptr<IkFont> companion;  // the ".DK" container, null without
    std::unique_ptr<int16_t[]> twsi;    // companion: the font record (10 + 265 words)
    std::unique_ptr<int16_t[]> psi;     // companion: the spacing part (10 + 980 words)
    char psi_family[7] = {};            // companion: the loaded family ("PSI101"), "" for none
    void* handle = nullptr;             // the driver's record
    bool logo = false;
};

// 1 when the library was made and its character set loaded, 0 when the set
// could not be loaded (fonts without companion still work).
int ik_lib_init(const char* directory);
void ik_lib_exit();
// Loads the character set again from another directory, keeping the open
// fonts: 1 when loaded, 0 when not (or without a library).
int ik_lib_load_charset(const char* directory);
// The library's directory ("" without a library).
const char* ik_lib_directory();
// The library's status of loading the character set: 0, -1 no container,
// -2 no library record, -3 no character set; 1 when not initialised.
int ik_lib_charset_status();

// Opens a font or logo: its file number (>= 0), or -1; *status the
// container's status (DK_ERR_*) when it could not be opened.
int ik_open(const char* path, void* handle, bool logo, int* status = nullptr);
// 0, or 2 when no font has that number.
int ik_close(int number);
IkFont* ik_find_open(int number);

// Selectors: 1 kind of the font at path (1 with companion, 2 without); 2
// bytes of the name list; 3 the names into out (at most what selector 2
// answered), the count; 4 the units. Others 0; negative when the font
// cannot be opened.
int ik_font_info(int selector, const void* path_or_font, void* out);

// The six-character glyph name of the text's character at pos; status 1
// and an empty name when there is none.
const char* ik_glyph_name(IkFont* font, const char* text, int pos, int* status);
// The glyph name of a character code from the character set, or null.
const char* ik_char_entry(int code);
// The spacing class of a code (0 when outside the table).
int ik_char_class(int code);

// 0; 1 part missing; 2 too long or damaged; 3 count out of range.
int ik_read_glyph_part(IkFont* font, const char* name, int part, IkGlyphPart* out);
const IkGlyphPart& ik_last_part();
// Nonzero when the glyph has points.
int ik_glyph_metrics(int number, const char* text, IkGlyphMetrics* m, int* status);
// Points first..first + count - 1 of the glyph into buf (code, x, y); the
// number delivered into *delivered; nonzero when at least one.
int ik_read_points(int number, const char* text, GlyphPoint* buf, int first, int count, int* delivered);
// 1 and *out the pair's value in the mode's family, else 0 and *out 0.
int ik_kerning(int number, char left, char right, double* out, int mode);
// Loads a spacing family of the companion: 0, 1 when there is none.
int ik_load_psi(IkFont* font, int mode);
// The pair value of the loaded family: 0 and *value, or 1 (value 0).
int ik_psi_value(IkFont* font, int left, int right, int* value);
