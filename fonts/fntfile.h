// The program's own vector font file (.FNT): its layout, the map from
// character codes to glyphs, and the one reader and writer of the format.
// The glyph driver, letter writing, the spacing editor and the font
// converter all read and write .FNT files through this module.
//
// Stored form (little-endian, packed; offsets from the start of the file):
//
//   header, 109 bytes at 0
//        0  4  magic "FFQQ" (converted Type 1 fonts: "ffQQ"); not checked
//        4  2  version: 256, 512 after a 145-glyph font grew to 146
//        6  2  char_count (s16): glyph records and side of the kerning table
//        8  4  index_offset      12  4  kerning_offset
//       16  4  points_offset     20  4  point_total (6-byte point slots)
//       24 29  long_name (28 characters and a zero byte)
//       53  1  reserved
//       54 29  font_name (28 characters and a zero byte)
//       83 26  reserved
//   font index: char_count records of 30 bytes (FntCharRecord)
//        0 code (u8)  1 left_space  3 right_space  5 advance  7 first_point
//        9 scale (f32)  13 xmin  15 ymin  17 xmax  19 ymax  21 point_count
//       23 reserved (s16)  25 five reserved bytes       (all s16 unless said)
//   kerning table: char_count x char_count signed bytes, row = left glyph;
//       an entry counts in steps of FNT_KERN_STEP font units
//   points area: point_total slots {s16 code; s16 x; s16 y}; glyph i owns
//       point_count slots from slot first_point - 1
//
// The big-endian variant has the same header fields byte-swapped (its magic
// reads "QQFF" or "QQff" in file order), 32-byte index records aligned to
// 16 bits (code 0, pad 1, left_space 2, right_space 4, advance 6,
// first_point 8, scale 10, xmin 14, ymin 16, xmax 18, ymax 20,
// point_count 22, reserved 24, padding 26-31) and byte-swapped points.
//
// Invariants a read file satisfies (anything else is refused with a reason):
// char_count in 1..256; the index, the kerning table and the points area
// lie inside the file; every glyph with points has first_point >= 1 and
// its points inside point_total, and a finite positive scale (a scale of
// 0 in the space's record reads as 1.0).
#pragma once

#include "platform/os/bytes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int FNT_HEADER_SIZE = 109;
constexpr int FNT_RECORD_SIZE = 30;
constexpr int FNT_RECORD_SIZE_BE = 32;
constexpr int FNT_POINT_SIZE = 6;
constexpr uint32_t FNT_MAGIC = 0x51514646;            // "FFQQ" in file order
constexpr uint32_t FNT_MAGIC_CONVERTED = 0x51516666;  // "ffQQ"
constexpr uint16_t FNT_VERSION = 256;
constexpr uint16_t FNT_VERSION_GROWN = 512;
constexpr int FNT_CHARS_CREATED = 146;    // fonts the program creates
constexpr int FNT_CHARS_CONVERTED = 145;  // fonts the converter writes (146 from Type 1, with the euro)
constexpr int FNT_CHARS_MAX = 256;
constexpr int FNT_NAME_CHARS = 28;
constexpr int FNT_KERN_STEP = 40;          // font units of one kerning-table step
constexpr float FNT_FONT_UNITS = 9600.0f;  // font units of the letter height
constexpr uint8_t FNT_NO_GLYPH = 255;      // FntCharMap: the code has no glyph
constexpr int FNT_SPACE_GLYPH = 0;         // code 32

// Point codes of the points area.
enum {
    FNT_PT_MOVE = 1,     // first point of a contour
    FNT_PT_CLOSE = 2,    // last point of a contour
    FNT_PT_CORNER = 3,   // corner between straight segments
    FNT_PT_CURVE_A = 4,  // curve points: a run of them is a spline
    FNT_PT_CURVE = 5,
    FNT_PT_GLYPH_END = 6,  // last point of a glyph (converter); read as 2
};

enum FntByteOrder { FNT_LITTLE_ENDIAN = 0, FNT_BIG_ENDIAN = 1 };

struct FntHeader {
    uint32_t magic = FNT_MAGIC;
    uint16_t version = FNT_VERSION;
    int16_t char_count = 0;
    uint32_t index_offset = 0;
    uint32_t kerning_offset = 0;
    uint32_t points_offset = 0;
    uint32_t point_total = 0;
    uint8_t long_name[FNT_NAME_CHARS + 1] = {};  // as stored, zero byte included
    uint8_t reserved53 = 0;
    uint8_t font_name[FNT_NAME_CHARS + 1] = {};
    uint8_t reserved83[26] = {};
};

// One glyph's record of the font index; lengths in the glyph's own units.
struct FntCharRecord {
    uint8_t code = 0;  // not read: the record's index or the character code
    int16_t left_space = 0;
    int16_t right_space = 0;
    int16_t advance = 0;
    int16_t first_point = 0;  // 1-based slot of the first point
    float scale = 0.0f;       // font units per glyph unit
    int16_t xmin = 0;
    int16_t ymin = 0;
    int16_t xmax = 0;
    int16_t ymax = 0;
    int16_t point_count = 0;  // 0: no glyph (except the space)
    int16_t reserved = 0;
    uint8_t reserved_tail[5] = {};
};

struct FntPoint {
    int16_t code;
    int16_t x;
    int16_t y;
};

// A whole font in memory.
struct FntFile {
    FntHeader header;
    std::vector<FntCharRecord> index;  // char_count records
    std::vector<int8_t> kerning;       // char_count x char_count
    std::vector<FntPoint> points;      // point_total slots
};

// Character code (8-bit) to glyph index; FNT_NO_GLYPH for none.
extern const std::array<uint8_t, 256> FntCharMap;

// The glyph index of a character in a font of char_count glyphs: the index,
// -10 when the code has no glyph, -15 when the glyph lies beyond the font.
int fnt_glyph_index(uint8_t code, int char_count);

// The byte order of a file from its first four bytes: big-endian when they
// are a swapped magic, little-endian for everything else.
FntByteOrder fnt_detect_order(const uint8_t first4[4]);

// Reads the header, the font index and the kerning table and checks the
// whole layout against the source's length (the points area is checked,
// not read). On failure `why` receives the reason (German, for the user).
bool fnt_read_head(ByteSource& src, FntByteOrder order, FntFile* font, std::string* why);
// Reads count point slots from slot `first` (0-based) of the points area.
bool fnt_read_points(ByteSource& src, FntByteOrder order, const FntHeader& header, uint32_t first, uint32_t count,
                     FntPoint* out);
// The whole file: head and points area.
bool fnt_read(ByteSource& src, FntByteOrder order, FntFile* font, std::string* why);
// Reads a file from disk in the byte order its magic shows.
bool fnt_read_file(const char* path, FntFile* font, std::string* why);

// The stored form, laid out in the usual order: header, index at 109,
// kerning table, points area. The header's offsets, char_count and
// point_total are taken from the layout, not from font->header.
void fnt_write(const FntFile& font, FntByteOrder order, ByteWriter& out);
// Writes the file through a temporary file in the same directory that
// replaces the old file only when complete. 0, or -1 (nothing changed).
int fnt_write_file(const char* path, const FntFile& font, FntByteOrder order = FNT_LITTLE_ENDIAN);

// A new font as the program creates it: magic "FFQQ", version 256, 146
// empty records whose code is their index, a zeroed kerning table, no
// points; the name is cut to 28 characters.
FntFile fnt_create_empty(const char* name);
