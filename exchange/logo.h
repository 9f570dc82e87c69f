// Logo files: the logos and symbols of the logo libraries, the point data
// of point-data objects and the point files through which the geometry
// code hands paths on. One reader recognises every layout; the point files
// (the 90-byte header of version 512 and 20-byte point records) are read
// into and written from path layers.
//
// Layouts (little-endian). All but the oldest begin with the magic "ssQQ"
// and an int16 version at offset 4:
//
//   0x500  128-byte header; an object container (the geometry kernel's
//          stored form) at the offset at 18 instead of point records
//   0x400  128-byte header; 10-byte records {int16 code, float x, float y}
//          from offset 128, millimetres
//   0x300  46-byte header; 6-byte records {int16 code, int16 x, int16 y}
//          from offset 46, 1/40 mm
//   0x200  the 90-byte header of the point files (geometry/vecfile.h);
//          20-byte records {int32 code, double x, double y} from offset 90
//   other  18-byte header (old layout) with the fields of 0x300; 6-byte
//          records from offset 18
//
// The 128-byte header: uint32 point count at 8, uint32 object container
// offset at 18 (0x500), uint32 preview size at 28 and offset at 32 (a BMP
// file image, 0 when there is none), floats smallest x, smallest y,
// largest x, largest y at 36, 40, 44, 48, width at 52, height at 56. The
// 46- and 18-byte headers: uint32 point count at 6, int16 smallest x,
// smallest y, largest x, largest y at 10, 12, 14, 16.
//
// The oldest layout has no magic: a 10-byte header with the uint16 at 1
// the number of the first point record counted in 6-byte units from 1, the
// uint16 at 3 one past the last, int16 width at 6 and height at 8.
#pragma once

#include "geometry/arcfit.h"  // GlyphPoint
#include "geometry/layer.h"
#include "geometry/vecfile.h"

#include <cstdint>
#include <string>

constexpr int LOGO_HEADER_SIZE = VECFILE_HEADER_SIZE;

// Versions of the layouts; the old layouts report 0x100.
constexpr int16_t LOGO_VERSION_OBJECTS = 0x500;
constexpr int16_t LOGO_VERSION_POINTS = 0x400;
constexpr int16_t LOGO_VERSION_OLD16 = 0x300;
constexpr int16_t LOGO_VERSION_OLD = 0x100;
// Header sizes.
constexpr int LOGO_HEAD_LARGE = 128;
constexpr int LOGO_HEAD_OLD16 = 46;
constexpr int LOGO_HEAD_OLD = 18;
constexpr int LOGO_HEAD_OLDEST = 10;
// The bytes a reader needs from the start of a file to know its layout.
constexpr int LOGO_HEAD_MAX = LOGO_HEAD_LARGE;

// What the header of a logo file says, checked against the file's length.
struct LgoLayout {
    int16_t version;  // 0x500, 0x400, 0x300, 0x200, or 0x100 (old layouts)
    bool magic;       // false for the oldest layout
    int32_t header_size;
    int32_t record_size;                // bytes of a point record; 0 for layout 0x500
    int32_t point_count;                // 0x500: the points of the container, for information
    int64_t data_offset;                // file offset of point record 0
    double min_x, min_y, max_x, max_y;  // the stored box, in the file's units
    double width, height;               // 0x400 and 0x500: 0 reads as 0.001
    double origin_x, origin_y;          // taken from every point, so the logo begins at 0, 0
    int64_t object_offset;              // 0x500: the object container, else 0
    int64_t preview_offset;             // 128-byte headers: the preview picture, 0 for none
    int64_t preview_size;
};

// Reads the layout from the first `have` bytes of a file of `file_size`
// bytes (LOGO_HEAD_MAX are enough). 0, or -1 with the reason in *why when
// the file is too short for its header or a count or offset of the header
// lies beyond the end of the file.
int logo_parse_layout(const uint8_t* head, size_t have, uint64_t file_size, LgoLayout* out, std::string* why);
// Decodes `count` point records of the layout, the first of them record
// number `first`, into glyph points {code, x - origin x, y - origin y}.
// Codes of layout 0x200 lose their flag bits, and its record 0 starts a
// path (code 1) whatever it says.
void logo_decode_points(const LgoLayout& layout, const uint8_t* records, int64_t first, int count, GlyphPoint* out);

// Reads the point records of the file into a new layer: a new pool starts
// at the first record and at every record of kind 1, the first record's
// code set to 1; records are copied in file order with their codes. With a
// header output (90 bytes) the file's header is copied there. A relative
// path names a file in the temporary directory. Null when the file cannot
// be opened, is no point file of version 512 or holds fewer records than
// its header claims, or when no layer can be had; when memory runs out
// later the paths read so far are returned.
PathLayer* logo_read(const char* path, uint8_t* header);

// Writes the layer as a point file, one pool after the other, the first
// point of every pool with code 1. Flag 2: code-15 points are removed from
// each pool first, a pool that was closed within 0.001 and no longer is
// gets its first point appended with code 2, and each pool's last point
// gets code 2. Flag 1: the layer is freed afterwards (also on failure).
// Flag 8: a relative path is taken as it stands, otherwise it names a file
// in the temporary directory. The header (the caller's 90 bytes, or one
// made with the count and box of the records) gets the number of records
// written. The loop starts are then marked by direction (1 clockwise, 129
// counter-clockwise). An existing file is overwritten in place, a missing
// one created. 0; -1 when the file can be neither opened nor created, -2
// when a write failed, -3 when memory ran out.
int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags);

struct DocContext;
struct DocObject;

// Painter of point-data objects (with shape fit and text on a path).
void logo_draw_object(DocContext* doc, DocObject* obj);
// Draws the object's temporary point file through the render stage; part
// selects the character or part; nothing when the file cannot be opened.
void logo_draw_tempfile(DocContext* doc, DocObject* obj, int part);
