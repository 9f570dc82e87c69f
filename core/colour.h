// The colour record of the program and the conversions between it and the
// packed 0xTTRRGGBB value that the drawing code uses.
#pragma once

#include <cstdint>

class ByteSource;
class ByteWriter;

enum : int32_t {
    COLOR_MODEL_UNSET = 0,
    COLOR_MODEL_CMYK = 1,
    COLOR_MODEL_RGB = 2,
};

constexpr int COLORSPEC_NAME_SIZE = 35;
constexpr int COLORSPEC_SOURCE_SIZE = 64;
constexpr int COLORSPEC_STORED_SIZE = 123;

// The packed toolkit colours used as defaults.
constexpr int32_t COL_PACKED_BLACK = 0x07000000;
constexpr int32_t COL_PACKED_WHITE = 0x0BFFFFFF;

// One colour: its display name, four components (CMYK in percent, or RGB
// 0..255 in c, m, y with k 0), the model, a carried value and the colour
// table it came from. Plug-in modules and colour tables see these exact 123
// bytes, so the record is packed.
#pragma pack(push, 1)
struct ColorSpec {
    char name[COLORSPEC_NAME_SIZE];
    int32_t c;
    int32_t m;
    int32_t y;
    int32_t k;
    int32_t model;
    int32_t value;
    char source[COLORSPEC_SOURCE_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(ColorSpec) == COLORSPEC_STORED_SIZE, "ColorSpec must be 123 bytes");

// The packed value (0x00RRGGBB) of a colour.
void col_spec_to_rgb(const ColorSpec* spec, int32_t* out);
// CMYK components and name from a packed value; model, value and source stay.
int col_rgb_to_cmyk(const int32_t* packed, ColorSpec* out);
// An RGB record from a packed value; returns the packed value recomputed
// from the record, or the toolkit white when out is null.
int32_t col_rgb_to_spec(int32_t packed, ColorSpec* out);
// Rewrites the display name from the components.
int col_spec_make_name(ColorSpec* spec);
// Whether a name has the form col_spec_make_name gives a colour made of
// numbers, "(r/g/b)" (RGB, 0 to 255) or "(c/m/y/k)" (CMYK, 0 to 100 per
// cent), blanks around the numbers allowed: COL_NAME_NUMBERS with model and
// components written to out, COL_NAME_BEYOND (model and components
// written) when a number lies outside its range, COL_NAME_PLAIN for any
// other name.
enum : int {
    COL_NAME_PLAIN = 0,
    COL_NAME_NUMBERS = 1,
    COL_NAME_BEYOND = 2,
};
int col_name_numbers(const char* name, ColorSpec* out);
// Copies all 123 bytes; 1, or 0 when either pointer is null.
int col_spec_copy(const ColorSpec* source, ColorSpec* target);

// The stored form: the 123 bytes written field by field, integers
// little-endian. Reading fails only when the source runs short; the text
// fields are terminated inside their room whatever the source held.
void col_spec_write(ByteWriter& w, const ColorSpec& spec);
bool col_spec_read(ByteSource& r, ColorSpec& spec);
