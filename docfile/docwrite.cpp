// Document files: the writer of the current form. Records are built in a
// buffer and written to the descriptor in pieces; outline containers are
// stored into the buffer too, while writers of other components that write
// to a descriptor themselves (guides, dimension lines) get the descriptor
// after the buffer was flushed. Every write is checked: one failure makes
// the whole write fail.
#include "docfile/docfile.h"

#include "core/colour.h"
#include "core/log.h"
#include "core/sysui.h"
#include "core/tempfile.h"
#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "document/statusface.h"
#include "document/moddata.h"
#include "document/object.h"
#include "exchange/logo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/stored.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"
#include "render/bitmaps/bmpimage.h"
#include "text/textstore.h"
#include "tools/meas.h"
#include "document/doccontext.h"
#include "document/guide.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// Writes a whole document, or its document block alone, at the descriptor's current position.
// doc_write_fd picks one of two hook tables by mode and runs the steps through it: a header with a
// zeroed offset table, the document block, one block per object, then the finished table. A single
// DocWriter carries the state through these steps, and its buffer and file position must stay in
// step with the descriptor. Failure travels both as a false result and in the writer's `failed`
// member. While doc_render_page is null, documents are written without a preview.
DocRenderPageFn doc_render_page = nullptr;

namespace {

// Bytes collected before they go to the descriptor.
constexpr size_t FLUSH_AT = 64 * 1024;
// Points of an embedded point file copied per piece.
constexpr int POINTS_PER_PIECE = 2048;
// Longest edge and depth of the preview picture (0: the renderer's defaults).
constexpr int PREVIEW_EDGE = 500;
constexpr int PREVIEW_BITS = 8;
// Bit 0 of a module data block's flag word: not stored in documents.
constexpr int32_t MODULE_NOT_STORED = 0x1;

struct DocWriterHooks;

// A point file's path: a plain name lies in the temporary directory.
std::string temp_path(const char* name)
{
    // An absolute path is used as it stands. Otherwise the separator is added when the directory
    // lacks one, so with the directory "/tmp" the name "a1" gives "/tmp/a1". The first character
    // is read at once, so the name must not be null.
    if (name[0] == '/') return name;
    std::string path = app_dir_table[DIR_TEMP];
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

// State of one write. The file position of the next record is `at` plus the buffered bytes, so
// bytes must reach the descriptor through flush() or between lend() and done(); otherwise the
// offsets in the table would be wrong.
struct DocWriter {
    int fd = -1;
    int flags = 0;
    int mode = 0;
    DocContext* doc = nullptr;
    const DocWriterHooks* hooks = nullptr;
    DocElemSizes sizes = DOC_ELEM_NATIVE;
    int64_t base = 0;            // file position of the header
    int64_t at = 0;              // file position of the buffer's first byte
    ByteWriter buf;              // bytes not yet written
    std::vector<int32_t> table;  // the offset table
    int32_t block = -1;          // index of the current block
    bool failed = false;

    // Counts bytes still in the buffer: with 65536 bytes written from position 0 and 300 waiting,
    // the next record lands at 65836. No flush is needed to learn a block's offset.
    int64_t position() const { return at + int64_t(buf.size()); }

    // Once `failed` is set nothing more is written. After a failed write the buffer is emptied and
    // `at` moves on regardless, which does no harm because the whole write is then lost.
    bool flush()
    {
        if (failed) return false;
        if (buf.size() > 0 && !os_write_full(fd, buf.written(), buf.size())) failed = true;
        at += int64_t(buf.size());
        buf.clear();
        return !failed;
    }
    // Drops the result of flush(): a failure stays in `failed`, which stops the next put_current
    // and is tested again before and during closing.
    void maybe_flush()
    {
        if (buf.size() >= FLUSH_AT) flush();
    }
    // Hands the descriptor, at the writer's position, to a writer of
    // another component; `done` takes it back and checks where it ended.
    int lend() { return flush() ? fd : -1; }
    // Must follow a successful lend() with nothing appended in between. The component may have
    // written any number of bytes, or none, so the new position is asked of the descriptor. A
    // failed lseek gives -1, which is below `at` and so counts as a failure too.
    bool done(bool ok)
    {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (!ok || end < at) {
            failed = true;
            return false;
        }
        at = int64_t(end);
        return true;
    }
};

namespace {

// The steps of a write in one form. Only the current form is written.
struct DocWriterHooks {
    // Both open and the marks depend on order: open sizes the table from `blocks`, and each mark
    // call takes the next table entry, so a block is marked right before its first record.
    bool (*open)(DocWriter& w, int32_t blocks);
    bool (*close)(DocWriter& w);
    void (*mark_doc_block)(DocWriter& w);
    bool (*doc_extra)(DocWriter& w);
    void (*mark_object_block)(DocWriter& w);
    bool (*object_extra)(DocWriter& w, DocObject* obj);
    // `count` is in elements of the tag's type, not bytes, and `data` is in memory form; the hook
    // does the conversion to file form.
    bool (*put_tag)(DocWriter& w, uint32_t tag, uint32_t count, const void* data);
    bool (*put_point_file)(DocWriter& w, const std::string& path);
    bool (*put_point_data)(DocWriter& w, DocObject* obj);
};

// ---------------------------------------------------------------- records

// Element i of a value in memory form; the value may sit unaligned in a
// packed record (the colour record).
template <typename T>
T element(const void* data, size_t i)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + i * sizeof(T), sizeof v);
    return v;
}

// One record, stored with one append of its whole size.
bool put_current(DocWriter& w, uint32_t tag, uint32_t count, const void* data)
{
    if (w.failed) return false;
    const int type = doc_tag_type(tag);
    const int size = doc_elem_size(w.sizes, type);
    // A type without an element size is a bare mark: 4 bytes of tag and no count, whatever count
    // the caller passed.
    if (size <= 0) {
        put_le32(w.buf.append(4), tag);
        w.maybe_flush();
        return true;
    }
    // A string's count covers its zero and pad.
    const uint32_t stored = type == ELEM_STRING ? doc_string_count(count) : count;
    // The pointer is good until the buffer is next appended to or flushed, so the record is filled
    // completely before maybe_flush.
    uint8_t* p = w.buf.append(8 + size_t(stored) * size_t(size));
    put_le32(p, tag);
    put_le32(p + 4, stored);
    p += 8;
    switch (type) {
    case ELEM_INT:
    case ELEM_LONG:
        for (uint32_t i = 0; i < count; ++i) put_le32(p + 4 * i, uint32_t(element<int32_t>(data, i)));
        break;
    case ELEM_DOUBLE:
        for (uint32_t i = 0; i < count; ++i) put_le_f64(p + 8 * i, element<double>(data, i));
        break;
    case ELEM_SHORT:
        for (uint32_t i = 0; i < count; ++i) put_le16(p + 2 * i, uint16_t(element<int16_t>(data, i)));
        break;
    case ELEM_POINT:
        for (uint32_t i = 0; i < count; ++i) {
            // Points are stored with y first and x second, independent of the order of the members
            // in DPoint.
            const DPoint v = element<DPoint>(data, i);
            put_le_f64(p + 16 * i, v.y);
            put_le_f64(p + 16 * i + 8, v.x);
        }
        break;
    case ELEM_SHORT3:
        for (uint32_t i = 0; i < 3 * count; ++i) put_le16(p + 2 * i, uint16_t(element<int16_t>(data, i)));
        break;
    case ELEM_FLOAT:
        for (uint32_t i = 0; i < count; ++i) put_le_f32(p + 4 * i, element<float>(data, i));
        break;
    case ELEM_STRING:
        if (count > 0) std::memcpy(p, data, count);
        // The count in the file includes the terminating zero and padding, so those bytes are
        // cleared here rather than left with whatever the append gave.
        std::memset(p + count, 0, stored - count);
        break;
    default:  // ELEM_BYTES
        if (count > 0) std::memcpy(p, data, count);
        break;
    }
    w.maybe_flush();
    return true;
}

bool put(DocWriter& w, uint32_t tag, uint32_t count, const void* data)
{
    return w.hooks->put_tag(w, tag, count, data);
}

bool put_mark(DocWriter& w, uint32_t tag)
{
    return put(w, tag, 0, nullptr);
}

bool put_int(DocWriter& w, uint32_t tag, int32_t v)
{
    return put(w, tag, 1, &v);
}

bool put_double(DocWriter& w, uint32_t tag, double v)
{
    return put(w, tag, 1, &v);
}

bool put_float(DocWriter& w, uint32_t tag, float v)
{
    return put(w, tag, 1, &v);
}

// `room` is the size of the character array and must be at least 1. At most room - 1 characters
// are taken, so an array of 32 gives up to 31, even when it holds no terminating zero. put_current
// adds the zero and the pad.
bool put_text(DocWriter& w, uint32_t tag, const char* s, size_t room)
{
    return put(w, tag, uint32_t(strnlen(s, room - 1)), s);
}

// The field of a table row from the record it lives in.
bool put_field(DocWriter& w, uint32_t tag, const void* base)
{
    const DocField* f = doc_field(tag);
    if (!f || !base) return false;
    const char* p = static_cast<const char*>(base) + f->offset;
    if (doc_tag_type(tag) == ELEM_STRING) return put_text(w, tag, p, f->count);
    return put(w, tag, f->count, p);
}

// Records come out in the order of the list. Those before a failing one stay in the buffer, so a
// false result has to end the write.
bool put_fields(DocWriter& w, const void* base, std::initializer_list<uint32_t> tags)
{
    for (uint32_t tag : tags)
        if (!put_field(w, tag, base)) return false;
    return true;
}

// ---------------------------------------------------------------- the frame of the file

bool open_current(DocWriter& w, int32_t blocks)
{
    const off_t here = ::lseek(w.fd, 0, SEEK_CUR);
    // The document need not start at the beginning of the file: base remembers where the header
    // lies so that close_current can find the table again.
    w.base = here < 0 ? 0 : int64_t(here);
    w.at = w.base;
    w.table.assign(size_t(blocks), 0);
    // Room for a piece and the record that completes it, so that the
    // buffer is not grown and copied while the records come.
    w.buf.reserve(2 * FLUSH_AT);
    // Three 4-byte values, 12 bytes in all, stand before the table. DOC_HEADER_FIXED has to match
    // them, because close_current puts the table at base plus that constant.
    w.buf.le32(uint32_t(doc_magic_value(DOC_MAGIC_CURRENT)));
    w.buf.le32(uint32_t(DOC_FORMAT_VERSION));
    w.buf.le32(uint32_t(blocks));
    w.buf.zeros(size_t(blocks) * DOC_TABLE_ENTRY);
    return true;
}

// Block offsets are known only after the blocks were produced, so the table goes out last, over
// the zeros that open_current reserved. The flush before it brings out the remaining records; if
// that fails the zeros stay.
bool close_current(DocWriter& w)
{
    if (!w.flush()) return false;
    std::vector<uint8_t> table(w.table.size() * DOC_TABLE_ENTRY);
    for (size_t i = 0; i < w.table.size(); ++i) put_le32(&table[i * DOC_TABLE_ENTRY], uint32_t(w.table[i]));
    if (!table.empty() && !os_write_at(w.fd, table.data(), table.size(), w.base + DOC_HEADER_FIXED)) w.failed = true;
    return !w.failed;
}

// `block` starts at -1, so the document block gets entry 0 and the first object entry 1. The
// stored offset is a position in the file, not relative to base. Must run before the block's first
// record is appended.
void mark_block(DocWriter& w)
{
    ++w.block;
    if (w.block >= 0 && size_t(w.block) < w.table.size()) w.table[size_t(w.block)] = int32_t(w.position());
}

bool doc_extra_current(DocWriter& w)
{
    DocContext* doc = w.doc;
    // When the document block is written alone, module data and preview are left out; guides and
    // measurements still follow.
    if (!(w.flags & DOC_WRITE_DOC_BLOCK)) {
        if (doc_write_module_data(&w, doc->module_data, 0) < 0) return false;
        // A preview that cannot be made (-1 or -10) is no reason to lose the document. Only -20, a
        // record that could not be stored, ends the write.
        if ((doc->doc_flags & DOC_PREVIEW) && doc_write_preview(&w, doc) == -20) return false;
    }
    if (doc->guides) {
        // lend() must come first: it flushes the records so far, so the guides land behind them.
        // With no descriptor lent, the component is not called.
        const int fd = w.lend();
        if (fd < 0 || !w.done(guide_list_write(fd, doc, TAG_GUIDES) >= 0)) return false;
    }
    const int fd = w.lend();
    return fd >= 0 && w.done(meas_doc_write(fd, doc, TAG_MEASUREMENTS) >= 0);
}

bool object_extra_current(DocWriter& w, DocObject* obj)
{
    return doc_write_module_data(&w, obj->module_data, 1) >= 0;
}

// ---------------------------------------------------------------- point data

// Mode 0: the outline container as it is stored, into the records' buffer.
bool point_stream(DocWriter& w, DocObject* obj)
{
    if (!obj->outline) return true;
    const int64_t size = cnta_write(obj->outline, -1);
    if (size < 0 || size > INT32_MAX) return false;
    w.buf.le32(TAG_POINT_STREAM);
    w.buf.le32(uint32_t(size));
    const size_t start = w.buf.size();
    cnta_put(obj->outline, w.buf);
    if (int64_t(w.buf.size() - start) != size) {
        w.failed = true;
        return false;
    }
    w.maybe_flush();
    return !w.failed;
}

// Mode 3: the container becomes a temporary point file, embedded as
// reference 0.
bool point_file_of_container(DocWriter& w, DocObject* obj)
{
    if (!obj->outline) return true;
    // The index record goes before the points, as it does for the named references in
    // write_point_data.
    if (!put_int(w, TAG_POINT_INDEX, 0)) return false;
    PathLayer* all = layr_new(1);
    if (!all) return false;
    const int layers = cnta_query(obj->outline, CNTAQ_LAYERS, nullptr);
    // All layers of the container are gathered in one path layer, as the point file is made from a
    // single one. A layer that cannot be fetched is skipped.
    for (int i = 0; i < layers; ++i) {
        PathLayer* l = nullptr;
        if (cnta_get_layer(obj->outline, i, &l) == 0 && l) layr_append_layer(all, l, 0);
    }
    char name[LOGO_NAME_MAX] = "";
    if (logo_write_points(all, name, nullptr, LOGO_KIND_TEMP, nullptr, nullptr, 0) != 0) {
        log_printf("doc_write: the point file of object %d could not be made", obj->id);
        // The name may have been set although the writing failed, so a file begun under it is
        // removed as well.
        if (name[0]) doc_remove_tempfile(name);
        return false;
    }
    const bool ok = w.hooks->put_point_file(w, temp_path(name));
    // The file's bytes are in the records by now, so it is removed whether or not embedding
    // succeeded.
    doc_remove_tempfile(name);
    return ok;
}

// Copies `bytes` bytes of the file from `offset` into the records.
bool copy_file_bytes(DocWriter& w, int fd, int64_t offset, int64_t bytes)
{
    std::vector<uint8_t> piece(size_t(POINTS_PER_PIECE) * LOGO_POINT_SIZE);
    while (bytes > 0) {
        const size_t n = size_t(std::min<int64_t>(bytes, int64_t(piece.size())));
        if (os_read_at(fd, piece.data(), n, offset) != n) return false;
        w.buf.bytes(piece.data(), n);
        w.maybe_flush();
        offset += int64_t(n);
        bytes -= int64_t(n);
    }
    return !w.failed;
}

// The records of one point file of layout 0x400 (the embedded point file).
// A file that cannot be opened, is of another layout or shorter than its
// header says gives no records.
bool put_point_file_current(DocWriter& w, const std::string& path)
{
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) {
        log_printf("doc_write: point file %s is missing; its object keeps no points", path.c_str());
        // True means the write goes on: a lost point file costs one object its points, not the
        // user the document.
        return true;
    }
    const int fd = fileno(f);
    const long long size = os_file_size(path.c_str());
    uint8_t head[LOGO_HEAD_LARGE];
    LgoHeader h{};
    bool usable = size >= LOGO_HEAD_LARGE && os_read_at(fd, head, sizeof head, 0) == sizeof head &&
                  std::memcmp(head, "ssQQ", 4) == 0;
    if (usable) {
        logo_header_decode(head, &h);
        // The ends are reckoned in 64 bits so that a large count in a damaged header cannot wrap
        // to a small value and pass the comparison with the file size. The index is checked only
        // when there are paths.
        const int64_t points_end = int64_t(h.points_offset) + int64_t(h.point_count) * LOGO_POINT_SIZE;
        const int64_t index_end = int64_t(h.index_offset) + int64_t(h.path_count) * LOGO_PATH_ENTRY_SIZE;
        usable = h.version == LOGO_VERSION_POINTS && h.point_count >= 0 && h.points_offset >= LOGO_HEAD_LARGE &&
                 points_end <= size && (h.path_count == 0 || (h.index_offset >= 0 && index_end <= size));
    }
    if (!usable) {
        std::fclose(f);
        log_printf("doc_write: point file %s is damaged; its object keeps no points", path.c_str());
        return true;
    }
    bool ok = put_float(w, TAG_POINTS_MIN_X, h.min_x) && put_float(w, TAG_POINTS_MIN_Y, h.min_y) &&
              put_float(w, TAG_POINTS_MAX_X, h.max_x) && put_float(w, TAG_POINTS_MAX_Y, h.max_y) &&
              put(w, TAG_POINTS_COUNT, 1, &h.point_count) && put_int(w, TAG_POINTS_PATHS, int32_t(h.path_count));
    // The count of this record is the number of points, not of elements.
    w.buf.le32(TAG_EMBEDDED_POINTS);
    w.buf.le32(uint32_t(h.point_count));
    // The path index follows the points directly, wherever it lay in the point file, and is not
    // covered by the record's count. Its length comes from TAG_POINTS_PATHS, written above.
    ok = ok && copy_file_bytes(w, fd, h.points_offset, int64_t(h.point_count) * LOGO_POINT_SIZE) &&
         copy_file_bytes(w, fd, h.index_offset, int64_t(h.path_count) * LOGO_PATH_ENTRY_SIZE);
    std::fclose(f);
    // From the first of these records on, a failure is final: the count promises bytes that are
    // not there.
    if (!ok) w.failed = true;
    return ok;
}

const DocWriterHooks hooks_current_mode0 = {
    open_current, close_current,          mark_block,   doc_extra_current, mark_block, object_extra_current,
    put_current,  put_point_file_current, point_stream,
};
// Differs from the table of mode 0 in the last entry alone: outlines are embedded as point files
// instead of stored as containers.
const DocWriterHooks hooks_current_mode3 = {
    open_current,
    close_current,
    mark_block,
    doc_extra_current,
    mark_block,
    object_extra_current,
    put_current,
    put_point_file_current,
    point_file_of_container,
};

// ---------------------------------------------------------------- the document block

bool write_sheet(DocWriter& w, const DocObject* sheet)
{
    if (!put_fields(w, sheet,
                    {TAG_SHEET_FRAME_STYLE, TAG_SHEET_FRAME_LINES, TAG_SHEET_FRAME_DISTS, TAG_SHEET_FRAME_A,
                     TAG_SHEET_FRAME_B}))
        return false;
    // Only the low 24 bits are stored: 0xFF123456 becomes 0x123456. The detailed colour records
    // follow only for a colour with a name.
    if (!put_int(w, TAG_SHEET_COLOUR, int32_t(sheet->color & 0xFFFFFF))) return false;
    if (!sheet->color_spec.name[0]) return true;
    return put_fields(w, sheet,
                      {TAG_SHEET_COLOUR_NAME, TAG_SHEET_COLOUR_C, TAG_SHEET_COLOUR_M, TAG_SHEET_COLOUR_Y,
                       TAG_SHEET_COLOUR_K, TAG_SHEET_COLOUR_MODEL, TAG_SHEET_COLOUR_VALUE, TAG_SHEET_COLOUR_SOURCE});
}

bool write_doc_block(DocWriter& w)
{
    DocContext* doc = w.doc;
    const uint32_t vf = doc->view_flags;
    const bool sheet = doc->sheet_in_use && doc->sheet_object;
    bool ok = put_mark(w, TAG_BLOCK_BEGIN) &&
              put_fields(w, doc, {TAG_PAGE_WIDTH, TAG_PAGE_HEIGHT, TAG_PAGE_MARGINS, TAG_UNIT, TAG_DRAW_MODE}) &&
              put_int(w, TAG_VIEW_SMOOTH, (vf & VIEW_SMOOTH) ? 1 : 0) &&
              put_int(w, TAG_VIEW_GRID, (vf & VIEW_GRID) ? 1 : 0) &&
              put_int(w, TAG_VIEW_SNAP, (vf & VIEW_SNAP) ? 1 : 0) &&
              put_int(w, TAG_VIEW_GUIDES, int32_t(vf & (VIEW_GUIDES | VIEW_GUIDES_LOCKED | VIEW_GUIDES_MAGNETIC))) &&
              put_int(w, TAG_VIEW_DIMENSIONS, int32_t(vf & VIEW_DIMENSIONS));
    // Without a sheet object 0 is stored even if the document says a sheet is in use, so the value
    // never announces sheet records that do not follow.
    const int16_t present = sheet ? doc->sheet_in_use : 0;
    ok = ok && put(w, TAG_SHEET, 1, &present);
    if (ok && sheet) ok = write_sheet(w, doc->sheet_object);
    ok = ok && put_fields(w, doc, {TAG_EDITOR, TAG_DATE, TAG_VERSION}) &&
         put_text(w, TAG_VERSION_PREVIOUS, doc->previous_version, sizeof doc->previous_version);
    if (ok && doc->info_note && doc->info_note[0]) ok = put_text(w, TAG_REMARKS, doc->info_note, DOC_TEXT_LEN);
    // The slot number is part of the tag, so skipping an empty text does not shift the others:
    // with slot 1 empty, slot 2 still goes under TAG_INFO_TEXT + 2.
    for (int i = 0; ok && i < DOC_INFO_TEXTS; ++i)
        if (doc->info_texts[i] && doc->info_texts[i][0])
            ok = put_text(w, TAG_INFO_TEXT + uint32_t(i), doc->info_texts[i], DOC_INFO_TEXT_LEN);
    ok = ok && w.hooks->doc_extra(w);
    return ok && put_mark(w, TAG_BLOCK_END);
}

// ---------------------------------------------------------------- object blocks

bool write_common(DocWriter& w, const DocObject* obj)
{
    const int32_t type = obj->type;
    uint32_t flags = obj->flags;
    // Changes the stored flags only. In this mode the outline goes as a point file, so the file
    // must not announce a container, while write_point_data still finds the bit in obj->flags and
    // takes the container's path.
    if (w.mode == DOC_MODE_POINTFILE) flags &= ~uint32_t(OBJF_OUTLINE);
    // An embedded point file always holds 10-byte float points; the flag
    // tells the reader so.
    if (type == OBJ_VECTOR) flags |= OBJF_FLOATPOINTS;
    // The limit angle goes as the bits of a float.
    float angle = float(obj->contour_corner_angle);
    int32_t angle_bits;
    // The bits are copied, not the value converted: an angle of 90 is stored as the integer
    // 0x42B40000.
    std::memcpy(&angle_bits, &angle, sizeof angle_bits);
    bool ok = put_mark(w, TAG_BLOCK_BEGIN) && put_int(w, TAG_OBJECT_TYPE, type) &&
              put_fields(w, obj, {TAG_OBJ_ID, TAG_OBJ_GROUP_ID, TAG_OBJ_PARTNER_ID}) &&
              put_int(w, TAG_OBJ_FLAGS, int32_t(flags)) &&
              put_fields(w, obj,
                         {TAG_OBJ_FLAGS2, TAG_OBJ_POSITION, TAG_OBJ_WIDTH, TAG_OBJ_HEIGHT, TAG_OBJ_WIDTH_FACTOR,
                          TAG_OBJ_ALIGN, TAG_OBJ_ROTATION, TAG_OBJ_SLANT, TAG_OBJ_MIRROR_X, TAG_OBJ_MIRROR_Y,
                          TAG_OBJ_CONTOUR_OWN, TAG_OBJ_CONTOUR_ON, TAG_OBJ_CONTOUR_DISTS, TAG_OBJ_CONTOUR_CORNERS}) &&
              put_int(w, TAG_OBJ_CONTOUR_ANGLE, angle_bits);
    if (ok && obj->freeform) ok = put_fields(w, obj, {TAG_OBJ_FOUR_CORNER, TAG_OBJ_CORNERS});
    if (ok && obj->perspective) ok = put_fields(w, obj, {TAG_OBJ_PERSPECTIVE, TAG_OBJ_PERSP_A, TAG_OBJ_PERSP_B});
    ok = ok && put_int(w, TAG_OBJ_COLOUR, int32_t(obj->color & 0xFFFFFF));
    if (ok && obj->color_spec.name[0])
        ok = put_fields(w, obj,
                        {TAG_OBJ_COLOUR_NAME, TAG_OBJ_COLOUR_C, TAG_OBJ_COLOUR_M, TAG_OBJ_COLOUR_Y, TAG_OBJ_COLOUR_K,
                         TAG_OBJ_COLOUR_MODEL, TAG_OBJ_COLOUR_VALUE, TAG_OBJ_COLOUR_SOURCE});
    if (ok && (obj->flags & OBJF_FITTED)) ok = put_field(w, TAG_OBJ_FIT, obj);
    if (ok && obj->sphere) ok = put_fields(w, obj, {TAG_OBJ_SPHERE, TAG_OBJ_SPHERE_A, TAG_OBJ_SPHERE_B});
    return ok && put_fields(w, obj, {TAG_OBJ_ARC_RADIUS, TAG_OBJ_ARC_ANGLE});
}

bool write_point_data(DocWriter& w, DocObject* obj)
{
    const ObjSymbolTail& s = obj->tail.sym;
    bool ok = put_double(w, TAG_VECTOR_REF_WIDTH, s.orig_width) && put_double(w, TAG_VECTOR_REF_HEIGHT, s.orig_height);
    if (!ok) return false;
    if (obj->flags & OBJF_OUTLINE) {
        ok = w.hooks->put_point_data(w, obj);
    } else {
        // References without a file name are skipped but keep their number: with names in slots 0
        // and 2, the index records hold 0 and 2.
        for (int i = 0; ok && obj->logo_refs && i < obj->logo_ref_count; ++i) {
            if (!obj->logo_refs[i].file[0]) continue;
            ok = put_int(w, TAG_POINT_INDEX, i) && doc_write_point_file(&w, obj, i) == 0;
        }
    }
    if (ok && (obj->flags & OBJF_ONPATH)) ok = put_fields(w, obj, {TAG_VECTOR_PATH_INT, TAG_VECTOR_PATH_DOUBLE});
    return ok;
}

bool write_type(DocWriter& w, DocObject* obj)
{
    switch (obj->type) {
    case OBJ_FRAME:
        return put_fields(w, obj, {TAG_FRAME_STYLE, TAG_FRAME_LINES, TAG_FRAME_DISTS, TAG_FRAME_A, TAG_FRAME_B});
    case OBJ_TEXT:
        // The text component appends to the buffer itself, past put_current, so the failure mark
        // and the check for a full buffer are made here.
        if (text_tags_put(w.buf, obj) != 0) {
            w.failed = true;
            return false;
        }
        w.maybe_flush();
        return !w.failed;
    case OBJ_LOGO: {
        const ObjSymbolTail& s = obj->tail.sym;
        return put_fields(w, obj, {TAG_OBJ_NAME, TAG_OBJ_NAME2}) && put_double(w, TAG_LOGO_REF_WIDTH, s.orig_width) &&
               put_double(w, TAG_LOGO_REF_HEIGHT, s.orig_height) &&
               put_fields(w, obj, {TAG_LOGO_MIN_X, TAG_LOGO_MIN_Y, TAG_LOGO_MAX_X, TAG_LOGO_MAX_Y, TAG_LOGO_GLYPH});
    }
    case OBJ_VECTOR:
        return write_point_data(w, obj);
    case OBJ_BITMAP:
        return put_fields(w, obj, {TAG_OBJ_NAME, TAG_BITMAP_DIR, TAG_BITMAP_WIDTH, TAG_BITMAP_HEIGHT, TAG_BITMAP_BITS});
    case OBJ_DOCREF:
        return put_fields(w, obj, {TAG_OBJ_NAME, TAG_DOCREF_DIR, TAG_DOCREF_WIDTH, TAG_DOCREF_HEIGHT});
    case OBJ_GROUP:
        return put_fields(w, obj, {TAG_GROUP_WIDTH, TAG_GROUP_HEIGHT});
    case OBJ_PLUGIN:
        return put_fields(w, obj, {TAG_OBJ_NAME, TAG_PLUGIN_A, TAG_PLUGIN_B}) &&
               put_int(w, TAG_PLUGIN_OWNER, obj->tail.plug.module_id);
    default:
        return true;
    }
}

// Object data sits between the begin and end marks, and the block is marked before either. The
// steps stop at the first failure.
bool write_object(DocWriter& w, DocObject* obj)
{
    w.hooks->mark_object_block(w);
    return write_common(w, obj) && write_type(w, obj) && w.hooks->object_extra(w, obj) && put_mark(w, TAG_BLOCK_END);
}

// Must count the same list that doc_write_fd walks, because the offset table is sized from it
// before any object is written.
int32_t count_objects(const DocContext* doc)
{
    int32_t n = 0;
    for (const DocObject* o = doc->first_object; o; o = o->next) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- public

int put_tag(DocWriter* w, uint32_t tag, uint32_t count, const void* data)
{
    if (!w || !w->hooks) return -1;
    return w->hooks->put_tag(*w, tag, count, data) ? 0 : -1;
}

// Each stored item becomes three records: owner, size, data. Object items use the same tags
// lowered by a fixed distance. Items with owner 0 or flag bit 0 are passed over, so flags 0x3 are
// skipped and 0x2 stored. A null list gives 1, which callers count as success.
int doc_write_module_data(DocWriter* w, const ModuleDataList* list, int object)
{
    if (!w) return -1;
    if (!list) return 1;
    const uint32_t delta = object ? TAG_MODULE_OBJECT_DELTA : 0;
    for (int i = 0; i < list->count; ++i) {
        const ModuleDataItem& it = list->items[i];
        if (it.owner == 0 || (it.value & MODULE_NOT_STORED)) continue;
        const int32_t size = it.data ? it.size : 0;
        if (!put(*w, TAG_DOC_MODULE_OWNER - delta, 1, &it.owner) || !put(*w, TAG_DOC_MODULE_SIZE - delta, 1, &size) ||
            !put(*w, TAG_DOC_MODULE_DATA - delta, uint32_t(size), it.data))
            return -1;
    }
    return 0;
}

int doc_write_preview(DocWriter* w, DocContext* doc)
{
    if (!w || !doc || !doc_render_page) return -1;
    int64_t size = 0;
    const int32_t image = doc_render_page(doc, &size, PREVIEW_EDGE, PREVIEW_BITS, 0);
    if (image < 0) return -1;
    char* bytes = nullptr;
    size_t length = 0;
    FILE* mem = open_memstream(&bytes, &length);
    const int saved = mem ? bmp_write_dib(mem, image) : -10;
    // The stream must be closed before `bytes` and `length` are read; they are settled only by a
    // flush or close. The buffer then belongs to this function and is freed at the end.
    if (mem) std::fclose(mem);
    const int64_t dib = bmp_dib_size(image);
    bmp_free(image);
    int rc = 0;
    // Tested in this order so that `bytes` is not touched when the stream could not be made. The
    // record takes the first `dib` bytes, so the stream must hold at least that many.
    if (saved != 0 || dib <= 0 || int64_t(length) < dib || dib > INT32_MAX || std::memcmp(bytes, "BM", 2) != 0) {
        log_printf("doc_write: no preview (%d)", saved);
        rc = saved == -10 ? -10 : -1;
    } else if (!put(*w, TAG_PREVIEW, uint32_t(dib), bytes)) {
        rc = -20;
    }
    std::free(bytes);
    return rc;
}

// A missing reference or an index out of range counts as nothing to write and gives 0; -1 is left
// for a failed write.
int doc_write_point_file(DocWriter* w, const DocObject* obj, int index)
{
    if (!w || !obj || !obj->logo_refs || index < 0 || index >= obj->logo_ref_count) return 0;
    const char* name = obj->logo_refs[index].file;
    if (!name[0]) return 0;
    return w->hooks->put_point_file(*w, temp_path(name)) ? 0 : -1;
}

// Gives 1 for success and 0 for failure. The descriptor stays the caller's and is not closed here.
// A failed write can leave a partial document behind, and the document's modified state is then
// left alone.
int doc_write_fd(int fd, DocContext* doc, int flags, int mode)
{
    if (mode != DOC_MODE_CURRENT && mode != DOC_MODE_POINTFILE) return 0;
    if (fd < 0 || !doc) return 0;
    DocWriter w;
    w.fd = fd;
    w.flags = flags;
    w.mode = mode;
    w.doc = doc;
    w.hooks = mode == DOC_MODE_CURRENT ? &hooks_current_mode0 : &hooks_current_mode3;
    w.sizes = DOC_ELEM_NATIVE;
    const bool doc_only = (flags & DOC_WRITE_DOC_BLOCK) != 0;
    if (!doc_only) sys_wait_cursor();
    // A document block alone reads as a document without objects.
    const int32_t blocks = doc_only ? 1 : count_objects(doc) + 1;
    bool ok = false;
    try {
        ok = w.hooks->open(w, blocks);
        if (ok) {
            w.hooks->mark_doc_block(w);
            ok = write_doc_block(w);
        }
        for (DocObject* o = doc->first_object; ok && !doc_only && o; o = o->next) ok = write_object(w, o);
        // The last flush may have failed after its record was reported as put, so `failed` is
        // tested as well.
        ok = ok && !w.failed && w.hooks->close(w);
    } catch (const std::bad_alloc&) {
        log_printf("doc_write: not enough memory");
        ok = false;
    }
    if (ok) doc_set_modified(doc, 0);
    if (!doc_only) sys_normal_cursor();
    if (!ok) log_printf("doc_write: the document could not be written completely");
    return ok ? 1 : 0;
}

int doc_write(FILE* file, DocContext* doc, int flags, int mode)
{
    // The writer goes past the stream's own buffer. Without this flush, bytes still held there
    // would come out later, on top of or behind the document, and the start position read from the
    // descriptor would be too low.
    if (!file || std::fflush(file) != 0) return 0;
    return doc_write_fd(fileno(file), doc, flags, mode);
}
