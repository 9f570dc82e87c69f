// Inside the Type 1 converter: the glyph-name and slot tables, the glyph
// points, and the stages that fontconv/t1*.cpp share. Nothing here is for
// other modules.
#pragma once

#include "fontconv/t1.h"
#include "fonts/fntfile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The glyph-name table: the 149 names of the StandardEncoding with their
// codes, then 37 names without a code (-1), the euro sign the last. A name may stand twice
// ("oslash"); lookups take the first.
struct T1Name {
    const char* name;
    int code;
};
constexpr int T1_NAMES = 186;
constexpr int T1_STANDARD_NAMES = 149;
extern const T1Name t1_names[T1_NAMES];

// The slots of a converted font: the glyph name (null: none) and the
// kerning code, which an accented letter shares with its base letter.
struct T1Slot {
    const char* name;
    int kern_code;
};
extern const std::array<T1Slot, T1_SLOTS> t1_slots;

// Index of the first table entry of that name, -1 when none.
int t1_name_index(const std::string& name);
// Index of the StandardEncoding entry of a code, -1 when none.
int t1_standard_index(int code);

// Point kinds while a glyph is interpreted.
enum : int16_t {
    T1_PT_MOVE = 1,
    T1_PT_LINE = 2,
    T1_PT_CORNER = 3,
    T1_PT_SPLINE = 5,
};

struct T1Point {
    int16_t kind;
    double x;
    double y;
};

// One slot's glyph after interpretation.
struct T1Glyph {
    bool present = false;                           // a charstring was interpreted
    std::vector<T1Point> points;                    // empty: the glyph has no outline
    double left = 0;                                // left side bearing (hsbw)
    double width = 0;                               // advance width (hsbw)
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;  // truncated bounds of the points
};

// What the interpreter reads of a font.
struct T1Program {
    std::vector<std::string> subrs;   // token texts by index
    std::vector<bool> subr_defined;   // an entry was read for the index
    std::vector<std::string> glyphs;  // token texts by glyph-name index ("" absent)
    std::vector<bool> glyph_defined;
    std::vector<std::string> names;  // every glyph the font's CharStrings define, in order
    double shear = 0;  // x += shear * y
};

// Decrypts the source into temp1 (the encrypted part with eexec, the text
// as it stands). T1_OK or T1_ERR_SOURCE / T1_ERR_TEMP with the reason.
int t1_decrypt_file(const char* source, FILE* temp1, std::string* why);
// Copies temp1 into temp2 line by line with every charstring (after "RD"
// or "-|") decrypted and written as tokens. T1_OK, T1_ERR_TEMP or
// T1_ERR_FONT.
int t1_decrypt_charstrings(FILE* temp1, FILE* temp2, std::string* why);
// Reads the subroutines, the italic angle and the charstrings of the 186
// names from temp2. T1_OK, T1_ERR_TEMP or T1_ERR_FONT.
int t1_read_program(FILE* temp2, T1Program* prog, std::string* why);
// Interprets the charstring of glyph-name index `name`. T1_OK (a glyph
// with fewer than 3 points gets none) or T1_ERR_FONT with the reason.
int t1_decode_character(const T1Program& prog, int name, T1Glyph* out, std::string* why);

// The scale of a font: 9600 / height of the first slot from 40 ('H') up
// that has points and a height; 9.6 when none has.
double t1_font_scale(const std::vector<T1Glyph>& glyphs);
// The .FNT of the glyphs: records, points written from the last to the
// first, zero kerning table. T1_OK, or T1_ERR_FONT when a value leaves the
// 16-bit range of the file.
int t1_build_font(const std::vector<T1Glyph>& glyphs, double scale, FntFile* font, std::string* why);

// Fills the kerning table from the records' spacing.
void t1_default_kerning(FntFile* font);
// Applies the KPX pairs of an AFM file. Lines naming a glyph outside the
// name table, or one without a code, are skipped. 0, or -1 when the file
// cannot be read.
int t1_read_afm(const char* path, double scale, FntFile* font);
// The AFM file of a source: beside it, in the AFM directory, or chosen in
// the AFM dialog; "" when there is none.
std::string t1_find_afm(const char* source);

// A value scaled and truncated as the file stores it; false outside the
// 16-bit range.
bool t1_to_s16(double v, int16_t* out);
