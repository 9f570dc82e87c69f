// Object point files: the embedded point file and point stream records of
// documents, point data in undo and clipboard streams, adopting point files
// of the geometry code, and temporary files.
#include "docfile/pointfile.h"

#include "core/dlg.h"
#include "core/log.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "geometry/stored.h"
#include "geometry/vecfile.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Moves point data between document records, undo and clipboard streams, and the point files or
// outline containers an object refers to. Reading an embedded point file runs in three steps: a
// temporary file is begun with a provisional header, points and path index are written behind it,
// then the real header goes in and the file is hung at the object's reference. That path shares a
// header and a reference index, which have to be set before the read. Stream copies work on file
// descriptors at their current position and rebase the stored offsets. Adopting filters a geometry
// file's points through a small rule machine and gives the object its size from the result.
static_assert(DOC_FILE_NAME_MAX == LOGO_NAME_MAX, "an object's file name field");

namespace {

// Points moved per piece, and the bytes of a piece.
constexpr int POINTS_PER_PIECE = 2048;
// Buffers hold whole points, so a piece fills exactly: 5000 points go out as 2048, 2048 and 904.
constexpr size_t PIECE_BYTES = size_t(POINTS_PER_PIECE) * LOGO_POINT_SIZE;
// Path records of the 16-bit forms.
constexpr int PATH_RECORD_SHORT = 32;
// A 16-bit code and two 16-bit coordinates.
constexpr int LEGACY_POINT_SIZE = 6;
// Text-form tags of a point line and a path line.
constexpr unsigned TAG_TEXT_POINT = 0x9018;
constexpr unsigned TAG_TEXT_PATH = 0x9019;
// The kind-5 points of a run after which one is written as a knot.
constexpr int SPLINE_RUN = 181;

// Shared by the embedded readers. The path_count found here decides how many path records the next
// read expects. finish_embedded blanks the header after success and failure alike, so nothing
// leaks into the next record, while g_index keeps its value until it is set or reset.
LgoHeader g_header;
int32_t g_index = 0;

// Looks behind the last slash, so a dot in a directory name does not count as an extension.
bool has_dot(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

std::string join(const char* dir, const std::string& name)
{
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// References may hold a full path or a bare name; a bare name belongs to the temporary directory.
std::string temp_path(const char* name)
{
    return name[0] == '/' ? std::string(name) : join(app_dir_table[DIR_TEMP], name);
}

// A symbol's file in the symbol directory; false for a name that is not a
// plain file name or a symbol directory that is not set.
bool symbol_file(const DocObject* obj, std::string* out)
{
    const char* dir = app_dir_table[DIR_SYMBOLS];
    if (!font_name_is_plain(obj->name) || !dir[0] || std::strcmp(dir, "@") == 0) return false;
    std::string name = obj->name;
    // A name without an extension gets the default one: "ROSE" becomes "ROSE.LGO", while "ROSE.X"
    // stays as it is.
    if (!has_dot(name)) name += ".LGO";
    *out = join(dir, name);
    return true;
}

// The point file of reference `ref` (a symbol: its symbol file); false
// when the reference does not exist or a symbol's name is refused. An
// empty reference gives an empty path.
bool point_file(const DocObject* obj, int ref, std::string* out)
{
    // Cleared first, because true with an empty path means "no file yet" and callers test for
    // that. For a symbol `ref` is ignored.
    out->clear();
    if (obj->type == OBJ_LOGO) return symbol_file(obj, out);
    if (!obj->logo_refs || ref < 0 || ref >= obj->logo_ref_count) return false;
    const char* name = obj->logo_refs[ref].file;
    if (name[0]) *out = temp_path(name);
    return true;
}

bool write_header_at(int fd, const LgoHeader& h, long long at)
{
    uint8_t head[LOGO_HEAD_LARGE];
    logo_header_encode(h, head);
    return os_write_at(fd, head, sizeof head, at);
}

// Writes little-endian whatever byte order the point was read in, so point files look the same for
// every document form.
void put_point(std::vector<uint8_t>& out, int16_t code, float x, float y)
{
    uint8_t r[LOGO_POINT_SIZE];
    put_le16(r, uint16_t(code));
    put_le_f32(r + 2, x);
    put_le_f32(r + 6, y);
    out.insert(out.end(), r, r + sizeof r);
}

// The element readers of a form.
struct FormReader {
    ByteSource& in;
    bool big;

    bool i16(int16_t& v) { return big ? in.be_i16(v) : in.le_i16(v); }
    bool i32(int32_t& v) { return big ? in.be_i32(v) : in.le_i32(v); }
    bool f32(float& v) { return big ? in.be_f32(v) : in.le_f32(v); }
    bool point(int16_t& code, float& x, float& y) { return i16(code) && f32(x) && f32(y); }
    // A path record, widened to the index entry.
    bool path(bool wide, LgoPathEntry& e)
    {
        // The wide and narrow records hold the same fields in the same order; the narrow one has
        // 16 bits in four places: 2+2+4+4+2+16+2 = 32 bytes. Values read into s and w are dropped,
        // but they must be read to keep the source in step.
        int16_t s;
        int32_t w;
        float b[4];
        if (wide) {
            if (!(i32(w) && i32(w) && i32(e.count) && i32(e.offset) && i32(w))) return false;
        } else {
            if (!(i16(s) && i16(s) && i32(e.count) && i32(e.offset) && i16(s))) return false;
        }
        for (float& v : b)
            if (!f32(v)) return false;
        e.min_x = b[0];
        e.min_y = b[1];
        e.max_x = b[2];
        e.max_y = b[3];
        return wide ? i32(w) : i16(s);
    }
};

// Float points and path records of the embedded point file, as they stand.
int copy_float_points(FormReader& r, int fd, int form, int32_t count, LgoHeader& h)
{
    const bool wide = form == DOC_FORM_CURRENT;
    const uint64_t path_size = wide ? LOGO_PATH_ENTRY_SIZE : PATH_RECORD_SHORT;
    // Checked before the first point is written, so an overlong count fails at once. The sum is
    // made in 64 bits because count times the point size can exceed 32 bits. With 100 points and 2
    // narrow path records the source must still hold 1000 + 64 bytes.
    if (!r.in.fits(uint64_t(count) * LOGO_POINT_SIZE + uint64_t(h.path_count) * path_size, 1)) return DOCPT_ERR_SHORT;
    std::vector<uint8_t> out;
    out.reserve(PIECE_BYTES);
    for (int32_t i = 0; i < count; ++i) {
        int16_t code;
        float x, y;
        if (!r.point(code, x, y)) return DOCPT_ERR_SHORT;
        put_point(out, code, x, y);
        // The test for the last point sends out the final, partly filled piece; without it up to
        // 2047 points would be lost.
        if (out.size() >= PIECE_BYTES || i + 1 == count) {
            if (!os_write_full(fd, out.data(), out.size())) return DOCPT_ERR_WRITE;
            out.clear();
        }
    }
    // The index follows the last point directly, which is where the loop below writes it, as the
    // file position already stands there.
    h.index_offset = int32_t(LOGO_HEAD_LARGE + int64_t(count) * LOGO_POINT_SIZE);
    for (int k = 0; k < h.path_count; ++k) {
        LgoPathEntry e{};
        if (!r.path(wide, e)) return DOCPT_ERR_SHORT;
        uint8_t b[LOGO_PATH_ENTRY_SIZE];
        logo_path_entry_encode(e, b);
        if (!os_write_full(fd, b, sizeof b)) return DOCPT_ERR_WRITE;
    }
    return 0;
}

// Legacy points in 1/40 mm: converted to millimetres that begin at 0, 0,
// with a path index of their own.
int convert_legacy_points(FormReader& r, int fd, DocObject* obj, int32_t count, LgoHeader& h)
{
    if (!r.in.fits(uint64_t(count), LEGACY_POINT_SIZE)) return DOCPT_ERR_SHORT;
    // Inverted limits, so that the first point sets all four sides.
    float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<uint8_t> out;
    out.reserve(PIECE_BYTES);
    for (int32_t i = 0; i < count; ++i) {
        int16_t code, ix, iy;
        if (!(r.i16(code) && r.i16(ix) && r.i16(iy))) return DOCPT_ERR_SHORT;
        const float x = float(ix * LOGO_OLD_UNIT), y = float(iy * LOGO_OLD_UNIT);
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
        put_point(out, code, x, y);
        if (out.size() >= PIECE_BYTES || i + 1 == count) {
            if (!os_write_full(fd, out.data(), out.size())) return DOCPT_ERR_WRITE;
            out.clear();
        }
    }
    // Without points the limits would still be inverted and give a meaningless size; zeros give
    // width and height 0.
    if (count == 0) box[0] = box[1] = box[2] = box[3] = 0;
    // The data begin at 0, 0.
    std::vector<uint8_t> piece(PIECE_BYTES);
    // A second pass is needed because the smallest x and y are known only after the last point. It
    // reads pieces back and rewrites them in place: x values 2.5 and 10 become 0 and 7.5, and the
    // width is 7.5.
    for (int32_t i = 0; i < count;) {
        const int n = std::min(POINTS_PER_PIECE, count - i);
        const long long at = LOGO_HEAD_LARGE + (long long)i * LOGO_POINT_SIZE;
        const size_t bytes = size_t(n) * LOGO_POINT_SIZE;
        if (os_read_at(fd, piece.data(), bytes, at) != bytes) return DOCPT_ERR_WRITE;
        for (int k = 0; k < n; ++k) {
            uint8_t* p = piece.data() + size_t(k) * LOGO_POINT_SIZE;
            put_le_f32(p + 2, get_le_f32(p + 2) - box[0]);
            put_le_f32(p + 6, get_le_f32(p + 6) - box[1]);
        }
        if (!os_write_at(fd, piece.data(), bytes, at)) return DOCPT_ERR_WRITE;
        i += n;
    }
    // Set before the index is written, since logo_write_index gets its information about the
    // points from this header.
    h.point_count = count;
    if (logo_write_index(fd, &h, 0) != 0) return DOCPT_ERR_WRITE;
    h.width = box[2] - box[0];
    h.height = box[3] - box[1];
    obj->tail.sym.orig_width = h.width;
    obj->tail.sym.orig_height = h.height;
    obj->tail.sym.src_box[0] = 0;
    obj->tail.sym.src_box[1] = 0;
    obj->tail.sym.src_box[2] = h.width;
    obj->tail.sym.src_box[3] = h.height;
    // The object's points are now floats, so the object must say so; doc_read_point_file chooses
    // its branch by this flag.
    obj->flags |= OBJF_FLOATPOINTS;
    return 0;
}

// A new temporary point file with the shared header's bytes at its start.
int begin_embedded(char* name, LgoHeader& h)
{
    // The header written here is provisional and reserves the space, so that points begin at
    // LOGO_HEAD_LARGE. The readers overwrite it once counts, offsets and size are known. On
    // failure the file is closed and deleted, and the caller has nothing to clean up.
    const int fd = sys_create_temp_file(name);
    if (fd < 0) return -1;
    h.version = LOGO_VERSION_POINTS;
    h.points_offset = LOGO_HEAD_LARGE;
    uint8_t head[LOGO_HEAD_LARGE];
    logo_header_encode(h, head);
    if (!os_write_full(fd, head, sizeof head)) {
        ::close(fd);
        doc_remove_tempfile(name);
        return -1;
    }
    return fd;
}

// Closes the new file and hangs it at the object's reference of the
// current index; deletes it on failure or when the index is out of range.
int finish_embedded(DocObject* obj, int fd, const char* name, int rc)
{
    // Closing can report a late write error; it counts only when no earlier error is there to
    // return.
    if (::close(fd) != 0 && rc == 0) rc = DOCPT_ERR_WRITE;
    // An index out of range does not change rc: the record has been read, its file is dropped, and
    // the counts below are still stored.
    const bool in_range = obj->logo_refs && g_index >= 0 && g_index < obj->logo_ref_count;
    if (rc != 0 || !in_range) {
        doc_remove_tempfile(name);
    } else {
        LogoRef& ref = obj->logo_refs[g_index];
        // The reference owns its temporary file, so the one it held before is deleted, unless it
        // bears the same name as the new one.
        if (ref.file[0] && std::strcmp(ref.file, name) != 0) doc_remove_tempfile(ref.file);
        std::snprintf(ref.file, sizeof ref.file, "%s", name);
    }
    if (rc == 0) {
        obj->stat_points = g_header.point_count;
        obj->stat_segments = g_header.path_count;
    }
    g_header = LgoHeader{};
    return rc;
}

}  // namespace

LgoHeader* doc_point_header()
{
    return &g_header;
}

int32_t doc_point_index()
{
    return g_index;
}

// The index is taken unchecked; finish_embedded compares it with the object's reference count when
// the file is hung in.
void doc_point_set_index(int32_t index)
{
    g_index = index;
}

// Clears the index too, which the end of a read does not.
void doc_point_reset()
{
    g_header = LgoHeader{};
    g_index = 0;
}

// The object's flag chooses float or legacy points. The form then decides two separate things:
// DOC_FORM_BIG alone is read big-endian, and DOC_FORM_CURRENT alone has wide path records. The
// final header is written last, when the helper has filled in its offsets and counts.
int doc_read_point_file(DocObject* obj, ByteSource& in, int form, int32_t count)
{
    if (!obj || count < 0) return DOCPT_ERR_ARG;
    LgoHeader& h = g_header;
    char name[32];
    const int fd = begin_embedded(name, h);
    if (fd < 0) return DOCPT_ERR_FILE;
    FormReader r{in, form == DOC_FORM_BIG};
    int rc;
    if (obj->flags & OBJF_FLOATPOINTS) {
        h.point_count = count;
        rc = copy_float_points(r, fd, form, count, h);
        // The float branch does not measure the points, so the size comes from the object; the
        // legacy branch sets it from the box it finds.
        h.width = float(obj->tail.sym.orig_width);
        h.height = float(obj->tail.sym.orig_height);
    } else {
        rc = convert_legacy_points(r, fd, obj, count, h);
    }
    if (rc == 0 && !write_header_at(fd, h, 0)) rc = DOCPT_ERR_WRITE;
    return finish_embedded(obj, fd, name, rc);
}

int doc_read_point_file_text(DocObject* obj, DocTextLines& lines, int32_t count)
{
    if (!obj || count < 0) return DOCPT_ERR_ARG;
    LgoHeader& h = g_header;
    char name[32];
    const int fd = begin_embedded(name, h);
    if (fd < 0) return DOCPT_ERR_FILE;
    int rc = 0;
    std::string line;
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < count && rc == 0; ++i) {
        unsigned tag = 0;
        int n = 0, code = 0;
        float x = 0, y = 0;
        // The tag is hexadecimal and all five fields must be there: "9018 0 1 12.5 30" gives code
        // 1 at 12.5, 30. The second field is read but not used.
        if (!lines.next(&line) || std::sscanf(line.c_str(), "%x %d %d %f %f", &tag, &n, &code, &x, &y) != 5 ||
            tag != TAG_TEXT_POINT) {
            rc = DOCPT_ERR_LINE_POINT;
            break;
        }
        put_point(out, int16_t(code), x, y);
        if (out.size() >= PIECE_BYTES || i + 1 == count) {
            if (!os_write_full(fd, out.data(), out.size())) rc = DOCPT_ERR_WRITE;
            out.clear();
        }
    }
    h.point_count = count;
    h.index_offset = int32_t(LOGO_HEAD_LARGE + int64_t(count) * LOGO_POINT_SIZE);
    // The text form always carries at least one path line.
    if (h.path_count == 0) h.path_count = 1;
    for (int k = 0; k < h.path_count && rc == 0; ++k) {
        unsigned tag = 0, z1 = 0, z2 = 0, z3 = 0, z4 = 0;
        int n = 0;
        long pts = 0, offset = 0;
        LgoPathEntry e{};
        // Twelve fields are required, though only count, offset and the four box values are kept;
        // the others are scanned to reach them and to check the line's shape.
        if (!lines.next(&line) ||
            std::sscanf(line.c_str(), "%x %d %u %u %ld %ld %u %f %f %f %f %u", &tag, &n, &z1, &z2, &pts, &offset, &z3,
                        &e.min_x, &e.min_y, &e.max_x, &e.max_y, &z4) != 12 ||
            tag != TAG_TEXT_PATH) {
            rc = DOCPT_ERR_LINE_PATH;
            break;
        }
        e.count = int32_t(pts);
        e.offset = int32_t(offset);
        uint8_t b[LOGO_PATH_ENTRY_SIZE];
        logo_path_entry_encode(e, b);
        if (!os_write_full(fd, b, sizeof b)) rc = DOCPT_ERR_WRITE;
    }
    if (rc == 0) {
        h.width = float(obj->tail.sym.orig_width);
        h.height = float(obj->tail.sym.orig_height);
        if (!write_header_at(fd, h, 0)) rc = DOCPT_ERR_WRITE;
    }
    if (rc == 0) obj->flags |= OBJF_FLOATPOINTS;
    return finish_embedded(obj, fd, name, rc);
}

namespace {

// Takes over the container and frees the one the object held, unless both are the same. A null
// container is an error and leaves the object's own one in place. More than one layer marks the
// object as coloured; the mark is not removed here for a single layer.
int set_stream_container(DocObject* obj, OutlineContainer* c)
{
    if (!c) return DOCPT_ERR_ARG;
    if (obj->outline && obj->outline != c) cnta_free(obj->outline);
    obj->outline = c;
    if (cnta_query(c, CNTAQ_LAYERS, nullptr) > 1) obj->opmask |= OPM_COLOR;
    return 0;
}

}  // namespace

int doc_read_point_stream(DocObject* obj, int fd, int64_t count)
{
    if (!obj || fd < 0 || count <= 0) return DOCPT_ERR_ARG;
    // The bytes used are measured by the file position before and after reading. With a start of
    // 100 and a count of 50, an end of 150 is accepted and 160 is refused. Reading less than the
    // count is allowed.
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    OutlineContainer* c = cnta_read(fd);
    // A container that reaches past its record is no container of it.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (c && (start < 0 || end < start || int64_t(end - start) > count)) {
        cnta_free(c);
        c = nullptr;
    }
    return set_stream_container(obj, c);
}

int doc_read_point_stream_bytes(DocObject* obj, const uint8_t* data, size_t count)
{
    if (!obj || !data || count == 0) return DOCPT_ERR_ARG;
    // Only the record's bytes are there: a container that would reach
    // past them is refused while it is read.
    GeoInput in;
    in.data = data;
    in.size = count;
    return set_stream_container(obj, cnta_read_from(in));
}

int doc_read_point_stream_text(DocObject* obj, int fd)
{
    if (!obj || fd < 0) return DOCPT_ERR_ARG;
    return set_stream_container(obj, cnta_read_exch(fd));
}

// ---------------------------------------------------------------- streams

int doc_copy_point_file(int source, int destination)
{
    if (source < 0 || destination < 0) return DOCPT_ERR_ARG;
    struct stat st;
    if (::fstat(source, &st) != 0) return DOCPT_ERR_FILE;
    const long long size = (long long)st.st_size;
    uint8_t head[LOGO_HEAD_LARGE];
    // The header is read at the source's current position, but the offsets in it count from the
    // start of the source file. That lets a point file lie in the middle of a stream.
    if (os_read_full(source, head, sizeof head) != sizeof head) return DOCPT_ERR_SHORT;
    LgoHeader h{};
    logo_header_decode(head, &h);
    if (std::memcmp(head, "ssQQ", 4) != 0 || h.version != LOGO_VERSION_POINTS) return DOCPT_ERR_FORMAT;
    const long long points = (long long)h.point_count * LOGO_POINT_SIZE;
    const long long index = (long long)h.path_count * LOGO_PATH_ENTRY_SIZE;
    // Each offset is compared with the size before it is subtracted, so the differences cannot go
    // negative. The index offset matters only when there are paths; without them it may hold
    // anything.
    if (h.point_count < 0 || h.points_offset < 0 || h.points_offset > size || points > size - h.points_offset ||
        (h.path_count > 0 && (h.index_offset < 0 || h.index_offset > size || index > size - h.index_offset)))
        return DOCPT_ERR_SHORT;

    const off_t at = ::lseek(destination, 0, SEEK_CUR);
    // The old header goes out first to hold the place; it is overwritten at the end with the new
    // offsets.
    if (at < 0 || !os_write_full(destination, head, sizeof head)) return DOCPT_ERR_WRITE;
    const long long new_points = (long long)at + LOGO_HEAD_LARGE;
    const long long new_index = new_points + points;
    // Offsets are stored in 32 bits, so a copy that would end beyond that range is refused.
    if (new_index + index > INT32_MAX) return DOCPT_ERR_WRITE;
    // The distance by which the points move. If they stood at 5000 and now stand at 1200, it is
    // -3800, and a path that began at 5040 begins at 1240.
    const long long moved = new_points - h.points_offset;

    std::vector<uint8_t> piece(PIECE_BYTES);
    for (long long done = 0; done < points;) {
        const size_t n = size_t(std::min<long long>(points - done, (long long)PIECE_BYTES));
        if (os_read_at(source, piece.data(), n, h.points_offset + done) != n) return DOCPT_ERR_SHORT;
        if (!os_write_full(destination, piece.data(), n)) return DOCPT_ERR_WRITE;
        done += (long long)n;
    }
    for (int k = 0; k < h.path_count; ++k) {
        uint8_t e[LOGO_PATH_ENTRY_SIZE];
        if (os_read_at(source, e, sizeof e, h.index_offset + (long long)k * LOGO_PATH_ENTRY_SIZE) != sizeof e)
            return DOCPT_ERR_SHORT;
        // The path's offset is the fourth 32-bit field and is a position in the file, so it moves
        // with the points; the rest of the entry is copied unchanged.
        put_le32(e + 12, uint32_t(int32_t(get_le32(e + 12)) + int32_t(moved)));
        if (!os_write_full(destination, e, sizeof e)) return DOCPT_ERR_WRITE;
    }
    // The source is left behind the index, or behind the points when there are no paths, so that
    // the caller can read on from there.
    const long long source_end = h.path_count > 0 ? h.index_offset + index : h.points_offset + points;
    ::lseek(source, off_t(source_end), SEEK_SET);
    // Remembered because the header is rewritten further back; afterwards the destination is set
    // to this end for whatever follows.
    const off_t end = ::lseek(destination, 0, SEEK_CUR);
    h.points_offset = int32_t(new_points);
    h.index_offset = int32_t(new_index);
    if (end < 0 || !write_header_at(destination, h, at)) return DOCPT_ERR_WRITE;
    ::lseek(destination, end, SEEK_SET);
    return 0;
}

int doc_save_object_points(DocObject* obj, int fd, int ref)
{
    if (!obj || fd < 0) return DOCPT_ERR_ARG;
    if (obj->flags & OBJF_OUTLINE) {
        // An object without a container goes as an empty one, so that
        // loading reads what saving wrote.
        OutlineContainer* empty = obj->outline ? nullptr : cnta_new(1);
        OutlineContainer* c = obj->outline ? obj->outline : empty;
        const int rc = c && cnta_write(c, fd) == 0 ? 0 : DOCPT_ERR_WRITE;
        if (empty) cnta_free(empty);
        return rc;
    }
    std::string path;
    if (!point_file(obj, ref, &path)) return DOCPT_ERR_ARG;
    // An empty reference and a file that cannot be opened are treated alike: both lead to the
    // empty point file below, so the stream keeps its shape.
    const int src = path.empty() ? -1 : os_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (src >= 0) {
        const int rc = doc_copy_point_file(src, fd);
        ::close(src);
        return rc;
    }
    // No file: an empty point file at the stream's position.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || (long long)at + LOGO_HEAD_LARGE > INT32_MAX) return DOCPT_ERR_WRITE;
    LgoHeader h;
    logo_init_header(&h);
    h.points_offset = h.index_offset = int32_t(at + LOGO_HEAD_LARGE);
    uint8_t head[LOGO_HEAD_LARGE];
    logo_header_encode(h, head);
    return os_write_full(fd, head, sizeof head) ? 0 : DOCPT_ERR_WRITE;
}

int doc_load_object_points(DocObject* obj, int fd, int ref)
{
    if (!obj || fd < 0) return DOCPT_ERR_ARG;
    if (obj->flags & OBJF_OUTLINE) {
        // The new container is read before the old one is freed, so a failed read leaves the
        // object as it was.
        OutlineContainer* c = cnta_read(fd);
        if (!c) return DOCPT_ERR_FORMAT;
        if (obj->outline) cnta_free(obj->outline);
        obj->outline = c;
        return 0;
    }
    std::string path;
    if (!point_file(obj, ref, &path)) return DOCPT_ERR_ARG;
    // Loading fills an existing file and does not create one; a reference without a file is an
    // error here, unlike in saving.
    if (path.empty() || !os_file_exists(path.c_str())) return DOCPT_ERR_FILE;
    // The file is replaced whole: a failed copy leaves it as it was.
    OsReplace r;
    if (!os_replace_begin(path.c_str(), &r)) return DOCPT_ERR_FILE;
    const int rc = doc_copy_point_file(fd, r.fd);
    if (rc != 0) {
        os_replace_abandon(&r);
        return rc;
    }
    return os_replace_commit(&r) ? 0 : DOCPT_ERR_WRITE;
}

// ---------------------------------------------------------------- adopting

namespace {

// The points of a layout-0x200 file as the object's point records, one
// record held back so that the rules can rewrite the last one written.
struct AdoptWriter {
    int fd;
    // The origin taken off each point, making it relative to the object: with an origin of 10, 20
    // the point 13, 25 is stored as 3, 5.
    double ox, oy;
    std::vector<uint8_t> out;
    std::optional<GlyphPoint> last;
    int32_t written = 0;
    bool failed = false;

    void put(int16_t code, double x, double y)
    {
        if (last) {
            put_point(out, last->code, last->x, last->y);
            if (out.size() >= PIECE_BYTES) flush();
        }
        last = GlyphPoint{code, float(x - ox), float(y - oy)};
        // Counts the record still held back as well, so the total is right only if end() follows.
        ++written;
    }
    void flush()
    {
        // A failure is remembered rather than returned; the adopting loop checks it and stops.
        if (!out.empty() && !os_write_full(fd, out.data(), out.size())) failed = true;
        out.clear();
    }
    // Must run before the index is made or the file closed, otherwise the held-back point is
    // missing.
    void end()
    {
        if (last) put_point(out, last->code, last->x, last->y);
        last.reset();
        flush();
    }
};

// The rules of adopting (see doc_adopt_point_file): paths end with a line
// point, every 181st point of a spline run becomes a knot, repeated points
// are dropped.
struct AdoptRules {
    AdoptWriter& w;
    // Starts as a line so that the first move finds no unfinished path to close.
    int prev_kind = PT_LINE;
    bool have_prev = false;
    double px = 0, py = 0;
    int run = 0;
    int paths = 0;

    void point(int32_t code, double x, double y)
    {
        // The low three bits hold the kind; higher bits are not carried over. A closed spline
        // point follows the rules of a spline point but is written with its own code.
        const int kind = code & 7;
        int16_t wcode = int16_t(kind);
        int rule = kind == PT_SPLINE_CLOSED ? PT_SPLINE : kind;
        // A move after something other than a line point means the previous path lacks its end, so
        // the held-back record becomes a line point. If that record was itself a move, its path
        // had a single point and is taken off the count: two moves in a row leave one path.
        if (rule == PT_MOVE && prev_kind != PT_LINE && w.last) {
            w.last->code = PT_LINE;
            if (prev_kind == PT_MOVE) --paths;
        }
        if (rule == PT_SPLINE) {
            // Points 1 to 180 of a run keep their code, the 181st becomes PT_ARC_END and counting
            // starts again. This stands before the test for repeats, so dropped points count too.
            if (++run == SPLINE_RUN) {
                wcode = PT_ARC_END;
                rule = PT_ARC_END;
                run = 0;
            }
        } else {
            run = 0;
        }
        // A move is never dropped: it starts a path wherever it stands.
        if (have_prev && x == px && y == py && rule != PT_MOVE) {
            // When the repeated point ends a spline, its kind must survive: a spline point at 5, 5
            // followed by a line point at 5, 5 leaves one record with the line code.
            if (prev_kind == PT_SPLINE && rule != PT_SPLINE && w.last) w.last->code = wcode;
        } else {
            w.put(wcode, x, y);
            if (rule == PT_MOVE) ++paths;
        }
        // Updated for dropped points too, so the next point is judged by the kind that came last
        // in the source.
        prev_kind = rule;
        have_prev = true;
        px = x;
        py = y;
    }
};

// The adopted file: a symbol's file replaced whole, reference 0's file
// rewritten, or a new temporary file.
struct AdoptTarget {
    OsReplace rep;
    bool replace = false;
    int fd = -1;
    // Filled only for a new temporary file; a name here tells the end of adopting to hang the file
    // in or delete it.
    char new_name[32] = "";
};

bool open_adopt_target(DocObject* obj, AdoptTarget* t)
{
    if (obj->type == OBJ_LOGO) {
        std::string path;
        // The symbol directory is made on first use (a fresh install has none).
        if (!symbol_file(obj, &path) || sys_make_data_dir_of(DIR_SYMBOLS) != 0 ||
            !os_replace_begin(path.c_str(), &t->rep))
            return false;
        t->replace = true;
        t->fd = t->rep.fd;
        return true;
    }
    if (!obj->logo_refs || obj->logo_ref_count <= 0) return false;
    const char* name = obj->logo_refs[0].file;
    if (name[0])
        t->fd = os_open(temp_path(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    else
        t->fd = sys_create_temp_file(t->new_name);
    return t->fd >= 0;
}

}  // namespace

bool doc_adopt_point_file(DocObject* obj, const char* path)
{
    if (!obj || !path || !*path) return false;
    FILE* src = os_fopen(temp_path(path).c_str(), "rb");
    if (!src) return false;
    VecFileHeader vh;
    AdoptTarget t;
    // The source header is checked first, so a file that is not readable as such does not touch
    // the target.
    if (vecfile_read_header(src, &vh) != 0 || !open_adopt_target(obj, &t)) {
        std::fclose(src);
        return false;
    }
    LgoHeader h;
    logo_init_header(&h);
    uint8_t head[LOGO_HEAD_LARGE];
    logo_header_encode(h, head);
    AdoptWriter w{t.fd, obj->x, obj->y, {}, {}};
    bool ok = os_write_full(t.fd, head, sizeof head) && std::fseek(src, VECFILE_HEADER_SIZE, SEEK_SET) == 0;
    AdoptRules rules{w};
    uint8_t rec[VECFILE_RECORD_SIZE];
    for (int32_t i = 0; ok && i < vh.count && !w.failed; ++i) {
        // A source that ends early is not an error; the points read so far are adopted.
        if (std::fread(rec, 1, sizeof rec, src) != sizeof rec) break;
        PathPoint p;
        vecfile_decode_record(rec, &p);
        rules.point(p.code, p.x, p.y);
    }
    std::fclose(src);
    w.end();
    ok = ok && !w.failed;
    h.point_count = w.written;
    h.path_count = uint16_t(std::max(rules.paths, 0));
    // A zero height means the object has no size yet, so logo_write_index is asked for one.
    // Otherwise the object's size goes into the header beforehand.
    const bool own_size = obj->tail.sym.orig_height == 0;
    if (!own_size) {
        h.width = float(obj->tail.sym.orig_width);
        h.height = float(obj->tail.sym.orig_height);
    }
    ok = ok && logo_write_index(t.fd, &h, own_size ? 1 : 0) == 0;
    if (t.replace) {
        ok = ok ? os_replace_commit(&t.rep) : (os_replace_abandon(&t.rep), false);
    } else {
        // Closing stands first in the condition so that it happens even after an earlier failure.
        ok = ::close(t.fd) == 0 && ok;
        if (t.new_name[0]) {
            if (ok)
                std::snprintf(obj->logo_refs[0].file, sizeof obj->logo_refs[0].file, "%s", t.new_name);
            else
                doc_remove_tempfile(t.new_name);
        }
    }
    if (!ok) return false;
    // The object's size, box and counts change only once the file is complete, so a failure above
    // leaves them untouched.
    obj->width = obj->tail.sym.orig_width = h.width;
    obj->height = obj->tail.sym.orig_height = h.height;
    obj->width_factor = 1.0;
    obj->tail.sym.src_box[0] = h.min_x;
    obj->tail.sym.src_box[1] = h.min_y;
    obj->tail.sym.src_box[2] = h.max_x;
    obj->tail.sym.src_box[3] = h.max_y;
    obj->stat_points = h.point_count;
    obj->stat_segments = h.path_count;
    return true;
}
