// Document files: what every tag of the native document means. The tags
// are named here; the records that only store a value into one field of the
// document, the sheet (the page object) or an object are rows of one table
// that the writer and the reader share, so a field is mapped in one place.
// Records with more to do (creating objects, colours, flags, module data,
// point data, the preview, the texts of text objects) are the writer's and
// the reader's own code (docfile/docwrite.cpp, docfile/docread.cpp); the
// records of text objects are the text component's (text/textstore.h).
//
// Reading rules of the rows: a value is read into its field; a string is
// cut to its field (the rest of the record is stepped over); a double that
// is not finite leaves the field as it was. "Shifted": an int32 of 256 or
// more is shifted right by 8 bits before it is stored.
#pragma once

#include "document/object.h"

#include <array>
#include <cstdint>

struct DocObject;

// The tags of the document block, in the order of writing.
enum : uint32_t {
    TAG_PAGE_WIDTH = 0xE201,     // DOUBLE, mm
    TAG_PAGE_HEIGHT = 0xE202,    // DOUBLE, mm
    TAG_PAGE_MARGINS = 0xE204,   // DOUBLE x 4: top, bottom, left, right
    TAG_UNIT = 0xE103,           // INT
    TAG_DRAW_MODE = 0xE10B,      // INT
    TAG_VIEW_SMOOTH = 0xE122,    // INT: view flag 0x40 as 0 or 1
    TAG_VIEW_GRID = 0xE12A,      // INT: view flag 0x10 as 0 or 1
    TAG_VIEW_SNAP = 0xE12B,      // INT: view flag 0x20 as 0 or 1
    TAG_VIEW_GUIDES = 0xE12C,    // INT: view flags 0x1000, 0x2000, 0x4000
    TAG_VIEW_DIMENSIONS = 0xE12F,  // INT: view flag 0x10000
    TAG_SHEET = 0xE305,          // SHORT: a sheet object follows
    TAG_SHEET_FRAME_STYLE = 0xE106,
    TAG_SHEET_FRAME_LINES = 0xE107,
    TAG_SHEET_FRAME_DISTS = 0xE208,
    TAG_SHEET_FRAME_A = 0xE209,
    TAG_SHEET_FRAME_B = 0xE20A,
    TAG_SHEET_COLOUR = 0xE60C,   // LONG 0xRRGGBB
    TAG_SHEET_COLOUR_NAME = 0xE40E,
    TAG_SHEET_COLOUR_C = 0xE10F,
    TAG_SHEET_COLOUR_M = 0xE110,
    TAG_SHEET_COLOUR_Y = 0xE111,
    TAG_SHEET_COLOUR_K = 0xE112,
    TAG_SHEET_COLOUR_MODEL = 0xE125,
    TAG_SHEET_COLOUR_VALUE = 0xE126,
    TAG_SHEET_COLOUR_SOURCE = 0xE427,
    TAG_EDITOR = 0xE414,            // "Bearbeiter"
    TAG_DATE = 0xE415,              // "Datum"
    TAG_VERSION = 0xE428,           // version of the program that saved
    TAG_VERSION_PREVIOUS = 0xE42D,  // the same of the save before; never read
    TAG_REMARKS = 0xE416,           // "Bemerkungen"
    TAG_INFO_TEXT = 0xE417,         // "Text1" .. "Text8": 0xE417 + i
    TAG_DOC_MODULE_OWNER = 0xE61F,  // LONG
    TAG_DOC_MODULE_SIZE = 0xE620,   // LONG
    TAG_DOC_MODULE_DATA = 0xE921,   // BYTES
    TAG_PREVIEW = 0xE924,           // BYTES: a BMP file image
    TAG_GUIDES = 0xE929,            // BYTES: the guide list
    TAG_MEASUREMENTS = 0xE92E,      // BYTES: the dimension lines
};

// The common records of an object block, in the order of writing.
enum : uint32_t {
    TAG_OBJECT_TYPE = 0xD101,  // INT, always first
    TAG_OBJ_ID = 0xD12C,
    TAG_OBJ_GROUP_ID = 0xD12D,
    TAG_OBJ_PARTNER_ID = 0xD12E,
    TAG_OBJ_FLAGS = 0xD12F,
    TAG_OBJ_FLAGS2 = 0xD63A,
    TAG_OBJ_POSITION = 0xD503,  // POINT {y, x}
    TAG_OBJ_WIDTH = 0xD204,
    TAG_OBJ_HEIGHT = 0xD205,
    TAG_OBJ_WIDTH_FACTOR = 0xD206,
    TAG_OBJ_ALIGN = 0xD107,
    TAG_OBJ_ROTATION = 0xD208,
    TAG_OBJ_SLANT = 0xD20A,
    TAG_OBJ_MIRROR_X = 0xD30B,
    TAG_OBJ_MIRROR_Y = 0xD30C,
    TAG_OBJ_CONTOUR_OWN = 0xD30D,      // the own outline drawn besides the contours
    TAG_OBJ_CONTOUR_ON = 0xD30E,       // additional contours
    TAG_OBJ_CONTOUR_DISTS = 0xD20F,    // DOUBLE x 5
    TAG_OBJ_CONTOUR_CORNERS = 0xD311,  // cut off sharp corners
    TAG_OBJ_CONTOUR_ANGLE = 0xD112,    // INT holding the bits of a float (degrees)
    TAG_OBJ_FOUR_CORNER = 0xD313,
    TAG_OBJ_CORNERS = 0xD514,  // POINT x 4
    TAG_OBJ_PERSPECTIVE = 0xD315,
    TAG_OBJ_PERSP_A = 0xD216,
    TAG_OBJ_PERSP_B = 0xD217,
    TAG_OBJ_COLOUR = 0xD610,  // LONG 0xRRGGBB
    TAG_OBJ_COLOUR_NAME = 0xD423,
    TAG_OBJ_COLOUR_C = 0xD124,
    TAG_OBJ_COLOUR_M = 0xD125,
    TAG_OBJ_COLOUR_Y = 0xD126,
    TAG_OBJ_COLOUR_K = 0xD127,
    TAG_OBJ_COLOUR_MODEL = 0xD13C,
    TAG_OBJ_COLOUR_VALUE = 0xD13D,
    TAG_OBJ_COLOUR_SOURCE = 0xD43E,
    TAG_OBJ_FIT = 0xD130,
    TAG_OBJ_SPHERE = 0xD631,
    TAG_OBJ_SPHERE_A = 0xD232,
    TAG_OBJ_SPHERE_B = 0xD233,
    TAG_OBJ_ARC_RADIUS = 0xC206,
    TAG_OBJ_ARC_ANGLE = 0xC207,  // radians
    TAG_OBJ_MODULE_OWNER = 0xD634,
    TAG_OBJ_MODULE_SIZE = 0xD635,
    TAG_OBJ_MODULE_DATA = 0xD936,
};
// The object's module data tags are the document's minus this.
constexpr uint32_t TAG_MODULE_OBJECT_DELTA = 0x0FEB;

// The records of the object types.
enum : uint32_t {
    TAG_OBJ_NAME = 0xD402,   // STRING: name (texts: font, symbols: logo, files: file name)
    TAG_OBJ_NAME2 = 0xD43B,  // STRING: second name (texts: style, symbols: logo directory)
    TAG_FRAME_STYLE = 0xA101,
    TAG_FRAME_LINES = 0xA102,
    TAG_FRAME_DISTS = 0xA203,  // DOUBLE x 3
    TAG_FRAME_A = 0xA204,
    TAG_FRAME_B = 0xA205,
    TAG_LOGO_REF_WIDTH = 0xB201,  // also the box's largest x
    TAG_LOGO_REF_HEIGHT = 0xB202,  // also the box's largest y
    TAG_LOGO_MIN_X = 0xB203,
    TAG_LOGO_MIN_Y = 0xB204,
    TAG_LOGO_MAX_X = 0xB205,
    TAG_LOGO_MAX_Y = 0xB206,
    TAG_LOGO_GLYPH = 0xB407,
    TAG_VECTOR_REF_WIDTH = 0x9201,   // also the box's largest x
    TAG_VECTOR_REF_HEIGHT = 0x9202,  // also the box's largest y
    TAG_POINT_STREAM = 0xD93F,       // BYTES: the outline container
    TAG_POINT_INDEX = 0xD119,        // INT: the point-file reference the next records fill
    TAG_POINTS_MIN_X = 0x9811,       // FLOAT
    TAG_POINTS_MIN_Y = 0x9812,
    TAG_POINTS_MAX_X = 0x9813,
    TAG_POINTS_MAX_Y = 0x9814,
    TAG_POINTS_COUNT = 0x9608,     // LONG
    TAG_POINTS_PATHS = 0x9115,     // INT, low 16 bits
    TAG_EMBEDDED_POINTS = 0x9703,  // SHORT3: count points, then the path records
    TAG_VECTOR_PATH_INT = 0x9116,     // INT, kept with OBJF_ONPATH
    TAG_VECTOR_PATH_DOUBLE = 0x9217,  // DOUBLE, kept with OBJF_ONPATH
    TAG_BITMAP_DIR = 0x8404,
    TAG_BITMAP_WIDTH = 0x8101,
    TAG_BITMAP_HEIGHT = 0x8102,
    TAG_BITMAP_BITS = 0x8103,
    TAG_DOCREF_DIR = 0x6403,
    TAG_DOCREF_WIDTH = 0x6201,
    TAG_DOCREF_HEIGHT = 0x6202,
    TAG_GROUP_WIDTH = 0x7201,
    TAG_GROUP_HEIGHT = 0x7202,
    TAG_PLUGIN_A = 0x5201,
    TAG_PLUGIN_B = 0x5202,
    TAG_PLUGIN_OWNER = 0x5603,
};

// Records that earlier versions wrote: read and dropped, except the
// reference box of 16-bit values.
enum : uint32_t {
    TAG_OLD_E10D = 0xE10D,
    TAG_OLD_E413 = 0xE413,
    TAG_OLD_D109 = 0xD109,
    TAG_OLD_D118 = 0xD118,
    TAG_OLD_C505 = 0xC505,
    TAG_OLD_9209 = 0x9209,
    TAG_OLD_BOX_MIN_X = 0x9104,  // INT: low 16 bits, signed
    TAG_OLD_BOX_MIN_Y = 0x9105,
    TAG_OLD_BOX_MAX_X = 0x9106,
    TAG_OLD_BOX_MAX_Y = 0x9107,
    TAG_OLD_980A = 0x980A,
    TAG_OLD_960B = 0x960B,  // to 0x9610
    TAG_OLD_9610 = 0x9610,
};

// Where the field of a row lives.
enum : uint8_t {
    DOCF_DOC = 0,     // the document context
    DOCF_SHEET = 1,   // the sheet object (the page)
    DOCF_OBJECT = 2,  // the object of the block being read or written
};
// The objects a row applies to: a type code, or one of these.
enum : int8_t {
    DOCF_ANY_TYPE = -1,
    DOCF_SYMBOL_TYPES = -2,  // OBJ_LOGO and OBJ_VECTOR, which share their data
};
// Rules of a row.
enum : uint16_t {
    DOCF_SHIFTED = 0x1,      // an int32 of 256 or more is shifted right by 8
    DOCF_NOT_PEEK = 0x2,     // dropped when only the document block is read
    DOCF_BIG_SHIFTED = 0x4,  // shifted in the big-endian form only
    DOCF_BIG_MODEL = 0x8,    // in the big-endian form the colour model is then cleared
    DOCF_CLEARED = 0x10,     // the field is cleared before it is read
};

// A record that stores one field. The element type is the tag's.
struct DocField {
    uint32_t tag;
    uint8_t scope;    // DOCF_DOC, DOCF_SHEET or DOCF_OBJECT
    int8_t types;     // object type, DOCF_ANY_TYPE or DOCF_SYMBOL_TYPES
    uint16_t offset;  // of the field in DocContext or DocObject
    uint16_t count;   // elements written; for strings the field's bytes with its zero
    uint16_t flags;   // DOCF_SHIFTED ...
};

// The rows, and by tag the index + 1 of its row (0: none), for doc_field.
extern const DocField doc_rows[];
extern const std::array<uint8_t, 0x10000> doc_row_index;

// The row of a tag, null when the tag is no plain field (inline: the
// writer and the reader ask once a record).
inline const DocField* doc_field(uint32_t tag)
{
    if (tag > 0xFFFF) return nullptr;
    const uint8_t i = doc_row_index[tag];
    return i ? &doc_rows[i - 1] : nullptr;
}
// True when an object row applies to an object of that type (inline: the
// reader asks once a record).
inline bool doc_field_applies(const DocField& f, int32_t type)
{
    if (f.types == DOCF_ANY_TYPE) return true;
    if (f.types == DOCF_SYMBOL_TYPES) return type == OBJ_LOGO || type == OBJ_VECTOR;
    return type == f.types;
}
// True for the records of earlier versions that are read and dropped.
bool doc_tag_dropped(uint32_t tag);
// The shift of shifted values.
constexpr int32_t doc_shifted(int32_t v)
{
    return v >= 256 ? v >> 8 : v;
}
