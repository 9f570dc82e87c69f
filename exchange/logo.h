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
// The 128-byte header (LgoHeader): int16 version at 4, int32 point count
// at 8, int32 offset of the first point record at 12 (128; 0x500: 0),
// uint16 path count at 16, int32 offset at 18 of the path index (0x400,
// directly behind the last point record) or of the object container
// (0x500), int32 preview size at 28 and offset at 32 (a BMP file image
// appended at the end, 0 when there is none), floats smallest x, smallest
// y, largest x, largest y at 36, 40, 44, 48, width at 52, height at 56; all
// other bytes zero. The path index holds one 40-byte entry per path
// (LgoPathEntry): int32 point records of the path at 8, int32 offset just
// behind the path's first record at 12, floats smallest x, smallest y,
// largest x, largest y at 20 to 32; the other bytes zero.
//
// The 46- and 18-byte headers: int32 point count at 6, int16 smallest x,
// smallest y, largest x, largest y at 10, 12, 14, 16.
//
// The oldest layout has no magic: a 10-byte header with the uint16 at 1
// the number of the first point record counted in 6-byte units from 1, the
// uint16 at 3 one past the last, int16 width at 6 and height at 8, in
// 1/40 mm like its points.
//
// Writing: layout 0x400 (logo_write_points, with its path index built by
// logo_write_index), layout 0x500 (logo_write_objects) with the preview
// picture (logo_preview_from_objects) and layout 0x200 (logo_write). A
// logo of a logo directory is always written beside the old file and put
// in its place at the end, so a cancelled or failed write leaves the old
// logo as it was. Every reader checks counts and offsets against the
// file's length and stops at its end.
//
// User-interface thread only.
#pragma once

#include "geometry/arcfit.h"  // GlyphPoint
#include "geometry/layer.h"
#include "geometry/vecfile.h"

#include <cstdint>
#include <string>

struct DocObject;
struct OutlineContainer;
struct ProgressWindow;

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
// Stored sizes of a point record of layout 0x400 and of a path-index entry.
constexpr int LOGO_POINT_SIZE = 10;
constexpr int LOGO_PATH_ENTRY_SIZE = 40;
// Bytes of a file-name buffer (the name of an object's point file).
constexpr int LOGO_NAME_MAX = 256;
// Millimetres per stored unit of the 6-byte point records.
constexpr double LOGO_OLD_UNIT = 0.025;

// The 128-byte header in memory (layouts 0x400 and 0x500; readers also
// describe the other layouts in it, see logo_read_header).
struct LgoHeader {
    int16_t version;
    int32_t point_count;    // 0x500: the container's points, for information
    int32_t points_offset;  // first point record: 128 (0x500: 0)
    uint16_t path_count;    // 0x500: the container's paths
    int32_t index_offset;   // 0x400: the path index; 0x500: the object container
    int32_t preview_size;   // bytes of the preview picture, 0 for none
    int32_t preview_offset;
    float min_x, min_y, max_x, max_y;
    float width, height;
};

// One entry of the path index of layout 0x400.
struct LgoPathEntry {
    int32_t count;   // point records of the path
    int32_t offset;  // file offset just behind the path's first record
    float min_x, min_y, max_x, max_y;
};

// The stored forms, field by field (other bytes zero).
void logo_header_encode(const LgoHeader& h, uint8_t out[LOGO_HEAD_LARGE]);
void logo_header_decode(const uint8_t in[LOGO_HEAD_LARGE], LgoHeader* h);
void logo_path_entry_encode(const LgoPathEntry& e, uint8_t out[LOGO_PATH_ENTRY_SIZE]);
void logo_path_entry_decode(const uint8_t in[LOGO_PATH_ENTRY_SIZE], LgoPathEntry* e);
// An empty point file's header: zeros, magic, version 0x400, first point
// record at 128.
void logo_init_header(LgoHeader* h);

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
    int32_t path_count;    // 0x400: entries of the path index, 0 when it is unusable
    int64_t index_offset;  // 0x400: the path index when path_count is above 0
};

// Reads the layout from the first `have` bytes of a file of `file_size`
// bytes (LOGO_HEAD_MAX are enough). 0, or -1 with the reason in *why when
// the file is too short for its header or a count or offset of the header
// lies beyond the end of the file. A path index that does not lie in the
// file is not used (path_count 0); the points stay readable.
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

// The header of the file of an object or of a path (each output may be
// null). The file is `path` when given, else for a symbol (OBJ_LOGO) its
// logo file (logo name and directory name through the logo list), else the
// file of the object's current point-file reference. Relative names are
// resolved in the logo directory (symbols) or the temporary directory, and
// ".LGO" or ".TMP" is appended to a name without '.'. A symbol's name that
// is not a plain file name (a separator, "..") opens nothing.
//
// What every layout gives (origin, width and height in millimetres):
//   0x400, 0x500  smallest x and y; width and height (0 reads as 0.001);
//                 data offset 128, for 0x500 the object container's
//   0x200         smallest x and y; largest minus smallest; offset 90
//   0x300, old    the 16-bit box divided by 40; offset 46 or 18
//   no magic      origin 0, 0; width and height divided by 40
// The header copy holds the 128-byte header itself, or for the other
// layouts their version (0x200, 0x300, 0x100), the box as bounds (0, 0,
// width, height for 0x200 and the oldest layout), width, height, the
// count and the data offset as first-point offset. The point count also
// goes to the object's point count. 1; 0 when the file cannot be opened or
// its header is damaged (width and height are then 0).
int logo_read_header(DocObject* obj, const char* path, double* origin_x, double* origin_y, double* width,
                     double* height, int32_t* point_count, int64_t* data_offset, LgoHeader* header);
// The path of the file logo_read_header reads for the object (or of
// `path`); false when there is none or a symbol's name is not plain.
bool logo_object_path(const DocObject* obj, const char* path, std::string* out);

// Kinds of logo_write_points.
enum : int { LOGO_KIND_LIBRARY = 1, LOGO_KIND_TEMP = 2 };
// Results of the writers beside 0.
enum : int {
    LOGO_CANCELLED = 1,    // the user cancelled; a library logo is left as it was
    LOGO_ERR_TEMP = -1,    // a temporary file cannot be opened or made
    LOGO_ERR_CREATE = -2,  // a library logo's file cannot be made
    LOGO_ERR_WRITE = -3,   // a write failed (the old file stays)
    LOGO_ERR_NAME = -10,   // the logo name cannot be resolved
};

// Writes the layer (consumed) as a file of layout 0x400: three-point arcs
// and circles sampled into spline points, every other code kept (low four
// bits), each path's first point a move. LOGO_KIND_LIBRARY: `path` is a
// logo name in the logo directory `directory` of the logo list (".LGO"
// added when it has no '.'); the file is written beside the old one and
// renamed over it at the end. LOGO_KIND_TEMP: `path` names a temporary
// file (relative names in the temporary directory); an empty path makes a
// new one whose name is returned in `path` (LOGO_NAME_MAX bytes). With a
// header and flag 1 the header's width and height are kept; the final
// header is copied to `header`. The progress window (may be null) shows
// the share of paths written and its cancel button stops the writing. 0 or
// LOGO_CANCELLED, LOGO_ERR_*.
int logo_write_points(PathLayer* layer, char* path, const char* directory, int kind, LgoHeader* header,
                      ProgressWindow* progress, int flags);
// Builds the path index of an open file of layout 0x400 behind its point
// records (first-point offset and point count from the header), sets the
// header's bounds, its path count (the paths found) and index offset, and
// writes it at offset 0. The first record starts a path whatever its code;
// every record of code 1 starts one. Flag 1: width and height from the
// bounds. A file that ends early gives the records it holds. A file
// without points gets bounds 0. 0, or LOGO_ERR_WRITE.
int logo_write_index(int fd, LgoHeader* header, int flags);
// Writes the container as a file of layout 0x500 named `name` in the logo
// directory `directory` (".LGO" added when it has no '.'): the container
// is first moved so that its box begins at 0, 0. The path written goes to
// *path_out when given. 0, LOGO_ERR_NAME, LOGO_ERR_CREATE or
// LOGO_ERR_WRITE (the old file then stays as it was).
int logo_write_objects(OutlineContainer* container, const char* name, const char* directory,
                       std::string* path_out = nullptr);
// The one writer of a layout-0x500 file's contents: the header (the
// container's point and path counts, its box as it stands) at offset 0 and
// the container behind it at 128, into the open file fd. False when a write
// failed.
bool logo_write_objects_fd(OutlineContainer* container, int fd);
// Renders the container (width x height pixels, 24 bits) and stores the
// picture as a BMP file image: with separate 0 appended to the file at
// `path` (a 128-byte-header layout; a preview already at the end is
// replaced) with the header's preview size and offset; otherwise alone in
// the file of that name with the extension ".BMP". 1 (also when nothing
// could be stored).
int logo_preview_from_objects(OutlineContainer* container, const char* path, int width, int height, int separate);

// Failures of cnta_render_dib.
enum : int {
    RENDER_DIB_NO_CONTAINER = -1,
    RENDER_DIB_EMPTY_BOX = -2,
    RENDER_DIB_DEPTH = -3,    // only 24 bits are made
    RENDER_DIB_SURFACE = -4,  // no drawing surface
    RENDER_DIB_IMAGE = -5,    // the image cannot be made from the surface
};
// Renders the container into a new image (render/bitmaps/bmpimage.h) of
// width x height pixels: white, the container scaled by one factor to fit
// and centred, each layer's paths of more than two points filled under the
// even-odd rule in the layer's colour and outlined one pixel wide. *size
// gets the image's size as a BMP file image. The image handle, or a
// RENDER_DIB_ failure.
int32_t cnta_render_dib(int width, int height, int bits, int64_t* size, OutlineContainer* container);
