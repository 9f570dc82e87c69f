// Logo files: the header of every layout with its point records, the
// header reader of objects and paths, and the point files of version 512
// through which the geometry operations on files hand paths to the layer
// code and back. The writers of layouts 0x400 and 0x500 and the preview
// are in logowrite.cpp.
#include "exchange/logo.h"

#include "core/log.h"
#include "core/storedform.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "geometry/vecfile.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Relative names live in the temporary directory (when it is known);
// absolute ones stand as they are.
std::string resolve(const char* path)
{
    // The directory and the name are joined with no separator added, so the table entry has to
    // bring its own trailing slash.
    if (path[0] == '/' || !app_dir_table[DIR_TEMP][0]) return path;
    return std::string(app_dir_table[DIR_TEMP]) + path;
}

}  // namespace

// Null when the name is missing or empty or the file does not open; otherwise the answer of
// vecfile_read_layer, which also gets the caller's header buffer.
PathLayer* logo_read(const char* path, uint8_t* header)
{
    if (!path || !*path) return nullptr;
    FILE* f = os_fopen(resolve(path).c_str(), "rb");
    if (!f) return nullptr;
    PathLayer* layer = vecfile_read_layer(f, header);
    std::fclose(f);
    return layer;
}

// Bits of flags: 1 frees the layer on the way out, 2 is passed on to vecfile_write_layer, 8 takes
// the path as it stands instead of resolving it against the temporary directory. Answers -1 when
// there is no name or the file cannot be opened, -2 when only the closing failed, else the code of
// vecfile_write_layer.
int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags)
{
    // Every return goes through here, so with bit 1 the layer is gone after a failure too and the
    // caller must not touch it again.
    auto give_back = [&](int code) {
        if ((flags & 1) && layer) layr_free(layer);
        return code;
    };
    if (!path || !*path) return give_back(-1);
    const std::string name = (flags & 8) ? std::string(path) : resolve(path);
    // "r+b" keeps the bytes of an existing file, where "w+b" would empty it; the second mode is
    // only the fallback when the first open fails.
    FILE* f = os_fopen(name.c_str(), "r+b");
    if (!f) f = os_fopen(name.c_str(), "w+b");
    if (!f) return give_back(-1);
    int rc = vecfile_write_layer(f, header, layer, (flags & 2) != 0);
    // fclose writes out what is still buffered, so a full disk may show only here. An earlier
    // error code is kept.
    if (std::fclose(f) != 0 && rc == 0) rc = -2;
    return give_back(rc);
}

// ---------------------------------------------------------------- layouts

namespace {

// Four characters without a terminating zero: compare and copy them by length, not as a string.
constexpr char LOGO_MAGIC[4] = {'s', 's', 'Q', 'Q'};
constexpr int RECORD_GLYPH = 10;  // {int16 code, float x, float y}
constexpr int RECORD_SHORT = 6;   // {int16 code, int16 x, int16 y}

// Answers false in every case, so a check can report and leave in one return statement. The text
// is dropped when the caller passed no string.
bool refuse(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

std::string version_text(int v)
{
    // The version arrives sign-extended from 16 bits; without the mask -1 would print as
    // 0xFFFFFFFF instead of 0xFFFF.
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", unsigned(v) & 0xFFFF);
    return b;
}

// The point records [data_offset, + count x record size) lie in the file.
bool records_fit(const LgoLayout& l, uint64_t file_size, std::string* why)
{
    // Must come before the cast below, which would turn a negative count into a huge unsigned one.
    if (l.point_count < 0) return refuse(why, "negative Punktzahl " + std::to_string(l.point_count));
    const uint64_t need = uint64_t(l.point_count) * uint64_t(l.record_size);
    // The size needed is compared with what remains behind the offset, and the offset is tested
    // first so that the subtraction cannot wrap. With 1000 bytes, an offset of 128 and 10-byte
    // records, 872 bytes remain: 87 points fit, 88 need 880 and are refused.
    if (l.data_offset < 0 || uint64_t(l.data_offset) > file_size || need > file_size - uint64_t(l.data_offset))
        return refuse(why, std::to_string(l.point_count) + " Punkte ab Byte " + std::to_string(l.data_offset) +
                               " reichen über das Dateiende (" + std::to_string(file_size) + " Bytes)");
    return true;
}

// Reads the header shared by the point and the object layout. The caller has already checked that
// LOGO_HEAD_LARGE bytes are present and has set the version, which decides what follows the common
// fields.
bool large_header(const uint8_t* h, uint64_t file_size, LgoLayout* l, std::string* why)
{
    // Read unsigned, so a stored negative count appears as a value above INT32_MAX and is refused
    // before the conversion.
    const uint32_t count = get_le32(h + 8);
    if (count > uint32_t(INT32_MAX)) return refuse(why, "Punktzahl " + std::to_string(count) + " ist unmöglich");
    l->point_count = int32_t(count);
    l->header_size = l->data_offset = LOGO_HEAD_LARGE;
    l->min_x = get_le_f32(h + 36);
    l->min_y = get_le_f32(h + 40);
    l->max_x = get_le_f32(h + 44);
    l->max_y = get_le_f32(h + 48);
    l->width = get_le_f32(h + 52);
    l->height = get_le_f32(h + 56);
    // An exact zero extent, such as the height of a horizontal line, becomes 0.001, so dividing by
    // it stays defined. Only the layout is changed: the LgoHeader copy made in describe keeps the
    // stored zero.
    if (l->width == 0) l->width = 0.001;
    if (l->height == 0) l->height = 0.001;
    l->preview_size = get_le32(h + 28);
    l->preview_offset = get_le32(h + 32);
    // Offset 0 means there is no preview, and its size is then not tested.
    if (l->preview_offset != 0 &&
        (uint64_t(l->preview_offset) > file_size || uint64_t(l->preview_size) > file_size - l->preview_offset))
        return refuse(why, "das Vorschaubild (" + std::to_string(l->preview_size) + " Bytes ab Byte " +
                               std::to_string(l->preview_offset) + ") reicht über das Dateiende");
    if (l->version == LOGO_VERSION_POINTS) {
        l->record_size = RECORD_GLYPH;
        if (!records_fit(*l, file_size, why)) return false;
        // The path index behind the points; one that does not lie in the
        // file is not used, the points stay readable without it.
        const uint64_t paths = get_le16(h + 16);
        const uint64_t at = get_le32(h + 18);
        // Worked out in 64 bits. Ten points behind a 128-byte header end at byte 228: an index at
        // 228 is taken, one at 227 would overlap the last point and is left out without refusing
        // the file.
        const uint64_t points_end = uint64_t(l->data_offset) + uint64_t(l->point_count) * RECORD_GLYPH;
        if (paths > 0 && at >= points_end && at <= file_size && paths * LOGO_PATH_ENTRY_SIZE <= file_size - at) {
            l->path_count = int32_t(paths);
            l->index_offset = int64_t(at);
        }
        return true;
    }
    // Layout 0x500: the objects at their offset; its point count counts the
    // container's stored points.
    l->record_size = 0;
    // The same four bytes that hold the offset of the path index in the point layout; the version
    // alone tells which is meant.
    l->object_offset = get_le32(h + 18);
    if (l->object_offset < LOGO_HEAD_LARGE || uint64_t(l->object_offset) + CNTA_STORED_HEAD > file_size)
        return refuse(why, "die Objekte ab Byte " + std::to_string(l->object_offset) + " liegen nicht in der Datei");
    // A plausibility test for the count only; the objects themselves are not read here. The test
    // before it has shown that the offset lies in the file, so the subtraction cannot wrap.
    if (uint64_t(l->point_count) * PATHPOINT_STORED_SIZE > file_size - uint64_t(l->object_offset))
        return refuse(why,
                      "die Objekte können die " + std::to_string(l->point_count) + " Punkte des Kopfes nicht halten");
    return true;
}

// Leaves the checks to vecfile_parse_header and translates its answer. The record size set here is
// what later selects the matching branch of logo_decode_points.
bool vector_header(const uint8_t* h, size_t have, uint64_t file_size, LgoLayout* l, std::string* why)
{
    VecFileHeader v;
    const int rc = vecfile_parse_header(h, have, file_size, &v);
    // The count is read from the raw bytes for the message, so the text does not depend on what a
    // failed parse left in v.
    if (rc == VECFILE_ERR_COUNT)
        return refuse(why, std::to_string(int32_t(get_le32(h + 6))) + " Punkte reichen über das Dateiende (" +
                               std::to_string(file_size) + " Bytes)");
    if (rc != 0) return refuse(why, "der Kopf der Version 0x200 ist unvollständig");
    l->header_size = l->data_offset = VECFILE_HEADER_SIZE;
    l->record_size = VECFILE_RECORD_SIZE;
    l->point_count = v.count;
    // The lower corner is also the origin that logo_decode_points subtracts, which moves the logo
    // to 0, 0.
    l->min_x = l->origin_x = v.min_x;
    l->min_y = l->origin_y = v.min_y;
    l->max_x = v.max_x;
    l->max_y = v.max_y;
    l->width = v.max_x - v.min_x;
    l->height = v.max_y - v.min_y;
    return true;
}

// Layout 0x300 and the old layout: 16-bit box, the logo moved to 0, 0.
bool short_header(const uint8_t* h, uint64_t file_size, LgoLayout* l, std::string* why)
{
    const uint32_t count = get_le32(h + 6);
    if (count > uint32_t(INT32_MAX)) return refuse(why, "Punktzahl " + std::to_string(count) + " ist unmöglich");
    l->point_count = int32_t(count);
    l->record_size = RECORD_SHORT;
    // The cast restores the sign: stored 0xFFFF is -1, not 65535. The same holds for all four
    // sides of the box.
    l->min_x = l->origin_x = int16_t(get_le16(h + 10));
    l->min_y = l->origin_y = int16_t(get_le16(h + 12));
    l->max_x = int16_t(get_le16(h + 14));
    l->max_y = int16_t(get_le16(h + 16));
    l->width = l->max_x - l->min_x;
    l->height = l->max_y - l->min_y;
    return records_fit(*l, file_size, why);
}

// Every file without the magic ends up here, so these range tests are all that turns away a file
// of some other kind.
bool oldest_header(const uint8_t* h, uint64_t file_size, LgoLayout* l, std::string* why)
{
    // Both are record numbers counted from 1 in units of six bytes, and the second is one past the
    // last point. With 3 and 10 there are 7 points, starting at byte (3 - 1) * 6 = 12.
    const int first = get_le16(h + 1);
    const int end = get_le16(h + 3);
    if (first < 1) return refuse(why, "der erste Punkt läge vor dem Dateianfang");
    if (end < first)
        return refuse(why, "negative Punktzahl (Punkte " + std::to_string(first) + " bis " + std::to_string(end) + ")");
    l->version = LOGO_VERSION_OLD;
    l->header_size = LOGO_HEAD_OLDEST;
    l->record_size = RECORD_SHORT;
    l->point_count = end - first;
    l->data_offset = int64_t(first - 1) * RECORD_SHORT;
    // This header has no lower corner: the box starts at 0, so its upper corner is also its size.
    l->width = l->max_x = int16_t(get_le16(h + 6));
    l->height = l->max_y = int16_t(get_le16(h + 8));
    return records_fit(*l, file_size, why);
}

}  // namespace

// Answers 0 or -1. Only the header bytes are needed; file_size serves to test the offsets they
// name. After -1 the layout may be partly filled and must not be used.
int logo_parse_layout(const uint8_t* head, size_t have, uint64_t file_size, LgoLayout* out, std::string* why)
{
    if (!head || !out) return -1;
    *out = LgoLayout{};
    LgoLayout& l = *out;
    // The buffer may be longer than the file; bytes past the file's end must not count as header.
    if (have > file_size) have = size_t(file_size);
    if (have < size_t(LOGO_HEAD_OLDEST)) {
        refuse(why, "die Datei hat nur " + std::to_string(have) + " Bytes, kein Logokopf ist so kurz");
        return -1;
    }
    l.magic = std::memcmp(head, LOGO_MAGIC, 4) == 0;
    if (!l.magic) return oldest_header(head, file_size, &l, why) ? 0 : -1;

    const int16_t version = int16_t(get_le16(head + 4));
    // The smallest header with a magic is assumed first, so an unknown version keeps this size and
    // is read as the old layout further down.
    int size = LOGO_HEAD_OLD;
    if (version == LOGO_VERSION_OBJECTS || version == LOGO_VERSION_POINTS) size = LOGO_HEAD_LARGE;
    if (version == VECFILE_VERSION) size = VECFILE_HEADER_SIZE;
    if (version == LOGO_VERSION_OLD16) size = LOGO_HEAD_OLD16;
    // Has to precede the readers below, which fetch fields at fixed offsets without testing the
    // length again, except for the 0x200 reader, which is given the length.
    if (have < size_t(size)) {
        refuse(why, "der Kopf der Version " + version_text(version) + " braucht " + std::to_string(size) +
                        " Bytes, die Datei hat " + std::to_string(have));
        return -1;
    }
    l.version = version;
    if (size == LOGO_HEAD_LARGE) return large_header(head, file_size, &l, why) ? 0 : -1;
    if (version == VECFILE_VERSION) return vector_header(head, have, file_size, &l, why) ? 0 : -1;
    l.header_size = size;
    l.data_offset = size;
    // Whatever version number was stored, callers see LOGO_VERSION_OLD from here on.
    if (version != LOGO_VERSION_OLD16) l.version = LOGO_VERSION_OLD;
    return short_header(head, file_size, &l, why) ? 0 : -1;
}

// Decodes one block of records, so a file can be read in pieces: records points at the block, not
// at the file's start, and first is the number of the block's first point in the file. A layout
// with record size 0 (objects) matches no branch and leaves out untouched.
void logo_decode_points(const LgoLayout& layout, const uint8_t* records, int64_t first, int count, GlyphPoint* out)
{
    if (!records || !out) return;
    const float ox = float(layout.origin_x), oy = float(layout.origin_y);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records + size_t(i) * size_t(layout.record_size);
        GlyphPoint& p = out[i];
        if (layout.record_size == RECORD_GLYPH) {
            // Taken as stored: large_header sets no origin, so nothing is subtracted.
            p = GlyphPoint{int16_t(get_le16(r)), get_le_f32(r + 2), get_le_f32(r + 6)};
        } else if (layout.record_size == VECFILE_RECORD_SIZE) {
            PathPoint pp;
            vecfile_decode_record(r, &pp);
            // Point 0 of the file always becomes a move, whatever its code, so that the path has a
            // start. In a later block, say with first = 100, the stored kind stands.
            const int16_t code = first + i == 0 ? int16_t(PT_MOVE) : int16_t(pt_kind(pp.code));
            // Subtracted in double and only then narrowed, so small details survive far from the
            // origin.
            p = GlyphPoint{code, float(pp.x - layout.origin_x), float(pp.y - layout.origin_y)};
        } else if (layout.record_size == RECORD_SHORT) {
            // With an origin of 100 a stored x of 120 becomes 20.
            p = GlyphPoint{int16_t(get_le16(r)), float(int16_t(get_le16(r + 2))) - ox,
                           float(int16_t(get_le16(r + 4))) - oy};
        }
    }
}

// ---------------------------------------------------------------- 128-byte header

namespace {

// The fields of the header and of a path entry at their offsets (other
// bytes zero).
template <class Io, class H>
void header_layout(Io& io, H& h)
{
    // One list serves both directions: StoredPut writes the fields, StoredGet reads them.
    // large_header fetches the same offsets by itself, so a moved field has to be changed there as
    // well.
    io.at(4, h.version);
    io.at(8, h.point_count);
    io.at(12, h.points_offset);
    io.at(16, h.path_count);
    // Offset 18 is no multiple of 4, so the stored form cannot simply be laid over a struct with
    // ordinary alignment.
    io.at(18, h.index_offset);
    io.at(28, h.preview_size);
    io.at(32, h.preview_offset);
    io.at(36, h.min_x);
    io.at(40, h.min_y);
    io.at(44, h.max_x);
    io.at(48, h.max_y);
    io.at(52, h.width);
    io.at(56, h.height);
}

// Bytes 0 to 7 of an entry are not in the list: encoding leaves them zero, and reading an entry
// and writing it back loses what they held.
template <class Io, class E>
void path_entry_layout(Io& io, E& e)
{
    io.at(8, e.count);
    io.at(12, e.offset);
    io.at(20, e.min_x);
    io.at(24, e.min_y);
    io.at(28, e.max_x);
    io.at(32, e.max_y);
}

}  // namespace

void logo_header_encode(const LgoHeader& h, uint8_t out[LOGO_HEAD_LARGE])
{
    // Clearing comes first, so the gaps between the fields are zero in the file; the magic, which
    // is no field of LgoHeader, follows.
    std::memset(out, 0, LOGO_HEAD_LARGE);
    std::memcpy(out, LOGO_MAGIC, 4);
    StoredPut io{out};
    header_layout(io, h);
}

// Does not look at the magic; the caller tests it beforehand, as logo_parse_layout does.
void logo_header_decode(const uint8_t in[LOGO_HEAD_LARGE], LgoHeader* h)
{
    if (!h) return;
    StoredGet io{in};
    header_layout(io, *h);
}

void logo_path_entry_encode(const LgoPathEntry& e, uint8_t out[LOGO_PATH_ENTRY_SIZE])
{
    std::memset(out, 0, LOGO_PATH_ENTRY_SIZE);
    StoredPut io{out};
    path_entry_layout(io, e);
}

void logo_path_entry_decode(const uint8_t in[LOGO_PATH_ENTRY_SIZE], LgoPathEntry* e)
{
    if (!e) return;
    StoredGet io{in};
    path_entry_layout(io, *e);
}

// Prepares a header whose points directly follow it; counts, box and offsets of index and preview
// are left to the caller.
void logo_init_header(LgoHeader* h)
{
    if (!h) return;
    *h = LgoHeader{};
    h->version = LOGO_VERSION_POINTS;
    h->points_offset = LOGO_HEAD_LARGE;
}

// ---------------------------------------------------------------- files of objects

namespace {

bool has_dot(const std::string& name)
{
    // Only the part after the last slash counts: "a.b/logo" has no extension, "a/logo.x" has one.
    const size_t slash = name.find_last_of('/');
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// The path of a symbol's logo file through the logo list: the listed
// file of that name (with or without its extension), else the name, with
// ".LGO" when it has none, as it stands on disk; the font cache's copy when
// there is one.
bool symbol_path(const DocObject* obj, std::string* out)
{
    // Tested first, because the name becomes part of a file path below.
    if (!font_name_is_plain(obj->name)) return false;
    std::string name = obj->name;
    FontDir dir;
    FontEntry entry;
    // Both calls answer 0 on success. If either fails, the object's own name is used further.
    if (font_dir_get(FONT_LIST_LOGOS, obj->style_name, &dir, 1) == 0 &&
        font_dir_find_font(&dir, obj->name, &entry) == 0)
        name = entry.name;
    return font_file_path(FONT_LIST_LOGOS, name.c_str(), obj->style_name, "LGO", out);
}

// A relative name in the directory of the object's kind.
std::string in_directory(const DocObject* obj, std::string name)
{
    // Without an object the name is treated like that of a temporary file.
    const bool symbol = obj && obj->type == OBJ_LOGO;
    // Comes before the test for an absolute name, so "/x/logo" also gets its extension.
    if (!has_dot(name)) name += symbol ? ".LGO" : ".TMP";
    if (name[0] == '/') return name;
    std::string dir;
    FontDir d;
    // When the list knows no directory for the style, dir stays empty and the logo's name remains
    // relative; it does not fall back to the temporary directory.
    if (symbol && font_dir_get(FONT_LIST_LOGOS, obj->style_name, &d, 1) == 0 && d.path[0])
        dir = d.path;
    else if (!symbol)
        dir = app_dir_table[DIR_TEMP];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // A logo keeps the case it was written in; the name may not.
    return symbol ? os_path_any_case((dir + name).c_str()) : dir + name;
}

}  // namespace

// Picks the source of the name in a fixed order: the given path, then for a logo object its name
// in the logo list, else the object's file reference. False means that none of them gave a usable
// name.
bool logo_object_path(const DocObject* obj, const char* path, std::string* out)
{
    if (!out) return false;
    out->clear();
    if (path && *path) {
        *out = in_directory(obj, path);
        return true;
    }
    if (!obj) return false;
    if (obj->type == OBJ_LOGO) return obj->name[0] && symbol_path(obj, out);
    if (!obj->logo_refs || obj->logo_ref_count <= 0) return false;
    // An index outside the list falls back to the first reference, which exists after the test
    // above.
    const int32_t i = obj->logo_index >= 0 && obj->logo_index < obj->logo_ref_count ? obj->logo_index : 0;
    const char* name = obj->logo_refs[i].file;
    // The name sits in an array of fixed size; without a zero inside it, building the string would
    // read past its end.
    if (!name[0] || std::memchr(name, 0, sizeof obj->logo_refs[i].file) == nullptr) return false;
    *out = in_directory(obj, name);
    return true;
}

namespace {

// The header of the layout as logo_read_header hands it out.
struct HeaderRead {
    double origin_x = 0, origin_y = 0, width = 0, height = 0;
    int32_t count = 0;
    int64_t offset = 0;
    LgoHeader copy{};
};

// Turns the parsed layout into the values handed to callers, and for the layouts without the large
// header builds an LgoHeader from it, so callers need not tell the layouts apart.
HeaderRead describe(const LgoLayout& l, const uint8_t* head)
{
    HeaderRead r;
    r.count = l.point_count;
    r.offset = l.data_offset;
    LgoHeader& c = r.copy;
    if (l.header_size == LOGO_HEAD_LARGE) {
        logo_header_decode(head, &c);
        r.origin_x = l.min_x;
        r.origin_y = l.min_y;
        r.width = l.width;
        r.height = l.height;
        // For objects the useful start is that of the objects, not the end of the header.
        if (l.version == LOGO_VERSION_OBJECTS) r.offset = l.object_offset;
        return r;
    }
    // Layout 0x200 is in millimetres; the others count 1/40 mm, the
    // oldest also in its width and height.
    const double unit = l.record_size == RECORD_SHORT ? LOGO_OLD_UNIT : 1.0;
    c.version = l.version;
    c.point_count = l.point_count;
    c.points_offset = int32_t(l.data_offset);
    r.width = l.width * unit;
    r.height = l.height * unit;
    if (l.magic && l.version != VECFILE_VERSION) {
        r.origin_x = l.min_x * unit;
        r.origin_y = l.min_y * unit;
        c.min_x = float(r.origin_x);
        c.min_y = float(r.origin_y);
        c.max_x = float(l.max_x * unit);
        c.max_y = float(l.max_y * unit);
    } else {
        // For layout 0x200 the position goes only into the origin, while the copy's box is given
        // as size: a box from 10 to 30 yields origin 10 and max_x 20. The oldest layout has no
        // position, so its origin stays 0.
        if (l.magic) {
            r.origin_x = l.min_x;
            r.origin_y = l.min_y;
        }
        c.max_x = float(r.width);
        c.max_y = float(r.height);
    }
    c.width = float(r.width);
    c.height = float(r.height);
    return r;
}

}  // namespace

// Answers 1 on success and 0 on failure, the reverse of logo_parse_layout. Every output may be
// null. On failure width and height are 0 and the other outputs keep their old values. The object
// may be null when a path is given.
int logo_read_header(DocObject* obj, const char* path, double* origin_x, double* origin_y, double* width,
                     double* height, int32_t* point_count, int64_t* data_offset, LgoHeader* header)
{
    if (width) *width = 0;
    if (height) *height = 0;
    std::string file;
    if (!logo_object_path(obj, path, &file)) return 0;
    const int fd = os_open(file.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return 0;
    struct stat st;
    uint8_t head[LOGO_HEAD_MAX];
    size_t have = 0;
    // Type and size are asked of the open descriptor, so they belong to the same file the bytes
    // are read from, even if the name is replaced meanwhile.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) have = os_read_at(fd, head, sizeof head, 0);
    ::close(fd);
    if (!regular) return 0;
    LgoLayout layout;
    std::string why;
    // A refused file is only logged; the caller learns no more than the 0.
    if (logo_parse_layout(head, have, uint64_t(st.st_size), &layout, &why) != 0) {
        log_trace("logo file %s: %s", file.c_str(), why.c_str());
        return 0;
    }
    const HeaderRead r = describe(layout, head);
    if (origin_x) *origin_x = r.origin_x;
    if (origin_y) *origin_y = r.origin_y;
    if (width) *width = r.width;
    if (height) *height = r.height;
    if (point_count) *point_count = r.count;
    if (data_offset) *data_offset = r.offset;
    if (header) *header = r.copy;
    // The object remembers the count only after a successful read; for the object layout it is the
    // number of the container's stored points.
    if (obj) obj->stat_points = r.count;
    return 1;
}
