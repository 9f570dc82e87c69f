// The scan of a document's stream for its preview, and the BMP decoding.
#include "prevhandler/prevscan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "platform/os/bytes.h"

namespace {

// Offsets in the BMP file image.
constexpr size_t BMP_FILE_HEADER = 14;
constexpr size_t BMP_INFO_MIN = 40;
constexpr size_t AT_WIDTH = 18;
constexpr size_t AT_HEIGHT = 22;
constexpr size_t AT_BITS = 28;
constexpr size_t AT_COMPRESSION = 30;
constexpr uint32_t BMP_UNCOMPRESSED = 0;
// The longest preview record read: the largest picture at 32 bits with
// room for headers and table. Longer records are skipped.
constexpr uint64_t MAX_RECORD = uint64_t(PREV_MAX_PIXELS) * 4 + (uint64_t(1) << 20);

// ---------------------------------------------------------------- streams

size_t memory_read(void* data, uint8_t* out, size_t size)
{
    auto* m = static_cast<PrevMemory*>(data);
    const size_t n = std::min(size, m->size - m->at);
    if (n) std::memcpy(out, m->bytes + m->at, n);
    m->at += n;
    return n;
}

bool memory_seek(void* data, uint64_t position)
{
    auto* m = static_cast<PrevMemory*>(data);
    if (position > m->size) return false;
    m->at = size_t(position);
    return true;
}

uint64_t memory_tell(void* data)
{
    return static_cast<PrevMemory*>(data)->at;
}

uint64_t memory_length(void* data)
{
    return static_cast<PrevMemory*>(data)->size;
}

size_t file_read(void* data, uint8_t* out, size_t size)
{
    auto* f = static_cast<PrevFile*>(data);
    size_t done = 0;
    while (done < size && f->at < f->size) {
        const size_t want = size_t(std::min<uint64_t>(size - done, f->size - f->at));
        const ssize_t n = pread(f->fd, out + done, want, off_t(f->at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
        f->at += uint64_t(n);
    }
    return done;
}

bool file_seek(void* data, uint64_t position)
{
    auto* f = static_cast<PrevFile*>(data);
    if (position > f->size) return false;
    f->at = position;
    return true;
}

uint64_t file_tell(void* data)
{
    return static_cast<PrevFile*>(data)->at;
}

uint64_t file_length(void* data)
{
    return static_cast<PrevFile*>(data)->size;
}

// The scan's small reads (tags and counts) go through a window of the
// stream read in pieces, so that a scan makes one read per piece instead
// of one per field. The stream's own position is only used around the
// records' payloads: `sync` puts it at the reader's position, `follow`
// takes the reader to the stream's.
class ScanReader {
  public:
    explicit ScanReader(PrevStream* s) : s_(s), at_(s->tell(s->data)) {}
    bool u32(uint32_t* value)
    {
        if ((at_ < base_ || at_ - base_ + 4 > have_) && !fill()) return false;
        *value = get_le32(piece_ + (at_ - base_));
        at_ += 4;
        return true;
    }
    bool sync() { return s_->seek(s_->data, at_); }
    void follow() { at_ = s_->tell(s_->data); }
    // Steps over n bytes: false when the stream ends before.
    bool skip(uint64_t n)
    {
        const uint64_t end = s_->length(s_->data);
        if (at_ > end || n > end - at_) return false;
        at_ += n;
        return true;
    }

  private:
    bool fill()
    {
        if (!s_->seek(s_->data, at_)) return false;
        base_ = at_;
        have_ = s_->read(s_->data, piece_, sizeof piece_);
        return have_ >= 4;
    }
    PrevStream* s_;
    uint64_t at_;
    uint64_t base_ = 0;
    size_t have_ = 0;
    uint8_t piece_[4096];
};

bool read_u32(PrevStream* s, uint32_t* value)
{
    uint8_t b[4];
    if (s->read(s->data, b, 4) != 4) return false;
    *value = get_le32(b);
    return true;
}

uint64_t remaining(PrevStream* s)
{
    const uint64_t at = s->tell(s->data), end = s->length(s->data);
    return at < end ? end - at : 0;
}

// ---------------------------------------------------------------- BMP

// The checked layout of a BMP file image.
struct BmpLayout {
    int32_t width;
    int32_t height;  // rows, positive
    bool top_down;
    int bits;
    int colours;  // entries of the colour table
    size_t table_at;
    size_t rows_at;
    size_t stride;
};

bool supported_depth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Every size and offset of the image checked against its length.
bool layout_of(const uint8_t* bmp, size_t length, BmpLayout* l)
{
    if (!bmp || length < BMP_FILE_HEADER + BMP_INFO_MIN || bmp[0] != 'B' || bmp[1] != 'M') return false;
    const uint32_t info_size = get_le32(bmp + BMP_FILE_HEADER);
    if (info_size < BMP_INFO_MIN || info_size > length - BMP_FILE_HEADER) return false;
    const int32_t width = int32_t(get_le32(bmp + AT_WIDTH));
    const int32_t height = int32_t(get_le32(bmp + AT_HEIGHT));
    l->bits = get_le16(bmp + AT_BITS);
    if (!supported_depth(l->bits) || get_le32(bmp + AT_COMPRESSION) != BMP_UNCOMPRESSED) return false;
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    l->width = width;
    l->top_down = height < 0;
    l->height = height < 0 ? -height : height;
    if (l->width > PREV_MAX_SIDE || l->height > PREV_MAX_SIDE || int64_t(l->width) * l->height > PREV_MAX_PIXELS)
        return false;
    l->colours = l->bits <= 8 ? 1 << l->bits : 0;
    l->table_at = BMP_FILE_HEADER + info_size;
    const uint64_t rows_at = uint64_t(l->table_at) + 4 * uint64_t(l->colours);
    l->stride = size_t((uint64_t(l->width) * uint64_t(l->bits) + 31) / 32 * 4);
    if (rows_at > length || uint64_t(l->stride) * uint64_t(l->height) > length - rows_at) return false;
    l->rows_at = size_t(rows_at);
    return true;
}

// The index of pixel x of a row of 1, 4 or 8 bits.
int index_at(const uint8_t* row, int32_t x, int bits)
{
    const int per_byte = 8 / bits;
    const int shift = (per_byte - 1 - x % per_byte) * bits;
    return (row[x / per_byte] >> shift) & ((1 << bits) - 1);
}

void decode_rows(const uint8_t* bmp, const BmpLayout& l, const uint8_t* palette, PrevImage* out)
{
    for (int32_t y = 0; y < l.height; ++y) {
        const int32_t stored = l.top_down ? y : l.height - 1 - y;
        const uint8_t* row = bmp + l.rows_at + size_t(stored) * l.stride;
        uint8_t* px = &out->rgb[size_t(y) * size_t(l.width) * 3];
        for (int32_t x = 0; x < l.width; ++x, px += 3) {
            if (l.bits <= 8) {
                const uint8_t* c = palette + 3 * index_at(row, x, l.bits);
                px[0] = c[0];
                px[1] = c[1];
                px[2] = c[2];
            } else {
                const uint8_t* c = row + size_t(x) * size_t(l.bits / 8);
                px[0] = c[2];
                px[1] = c[1];
                px[2] = c[0];
            }
        }
    }
}

// The state of the object block the walk is in: the reader takes an
// embedded point file's length from the object's flag word and from the
// path count of its point-file records.
struct ObjectWalk {
    bool in_object = false;
    bool float_points = false;
    uint32_t paths = 0;
};

// The payload of a record as the document reader steps over it; false for
// an element type without a size, which the reader cannot step over.
bool payload_bytes(uint32_t tag, uint32_t count, const ObjectWalk& o, uint64_t* bytes)
{
    if (tag == TAG_EMBEDDED_POINTS && o.in_object) {
        *bytes = doc_embedded_points_bytes(o.float_points, count, o.paths);
        return true;
    }
    const int type = doc_tag_type(tag);
    const int size = doc_elem_size(DOC_ELEM_NATIVE, type);
    if (size < 0 || (size == 0 && type != ELEM_NONE)) return false;
    *bytes = uint64_t(count) * uint64_t(size);
    return true;
}

// Takes what the walk needs of the record (its first value), then steps
// over the rest of its payload.
bool step_record(ScanReader& in, uint32_t tag, uint64_t bytes, ObjectWalk& o)
{
    const bool wanted = bytes >= 4 && o.in_object && (tag == TAG_OBJ_FLAGS || tag == TAG_POINTS_PATHS);
    if (!wanted) return in.skip(bytes);
    uint32_t value = 0;
    if (!in.u32(&value)) return false;
    if (tag == TAG_OBJ_FLAGS)
        o.float_points = (value & OBJF_FLOATPOINTS) != 0;
    else
        o.paths = value & 0xFFFF;
    return in.skip(bytes - 4);
}

}  // namespace

bool prev_document_whole(PrevStream* s)
{
    uint32_t magic = 0, version = 0, blocks = 0;
    if (!s || !s->seek(s->data, 0) || !read_u32(s, &magic) || magic != uint32_t(doc_magic_value(DOC_MAGIC_CURRENT)) ||
        !read_u32(s, &version) || version != uint32_t(DOC_FORMAT_VERSION) || !read_u32(s, &blocks) ||
        blocks > uint32_t(INT32_MAX) || !s->seek(s->data, s->tell(s->data) + uint64_t(blocks) * DOC_TABLE_ENTRY))
        return false;
    ScanReader in(s);
    ObjectWalk object;
    for (uint32_t ended = 0; ended < blocks;) {
        uint32_t tag = 0, count = 0;
        if (!in.u32(&tag)) return false;
        if (doc_tag_type(tag) != ELEM_NONE && !in.u32(&count)) return false;
        if (tag == TAG_BLOCK_END) {
            ++ended;
            object = ObjectWalk{};
            continue;
        }
        uint64_t bytes = 0;
        if (!payload_bytes(tag, count, object, &bytes)) return false;
        if (tag == TAG_OBJECT_TYPE) object = ObjectWalk{true, false, 0};
        if (!step_record(in, tag, bytes, object)) return false;
    }
    return true;
}

PrevStream prev_stream_memory(PrevMemory* memory)
{
    return PrevStream{memory, memory_read, memory_seek, memory_tell, memory_length};
}

bool prev_stream_file(PrevFile* file, int fd, PrevStream* out)
{
    struct stat st {};
    if (!file || !out || fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    *file = PrevFile{fd, uint64_t(st.st_size), 0};
    *out = PrevStream{file, file_read, file_seek, file_tell, file_length};
    return true;
}

bool prev_make_palette(const uint8_t* table, size_t room, int count, uint8_t* out)
{
    if (!table || !out || count < 0 || size_t(count) > room / 4) return false;
    for (int i = 0; i < count; ++i) {
        out[3 * i] = table[4 * i + 2];
        out[3 * i + 1] = table[4 * i + 1];
        out[3 * i + 2] = table[4 * i];
    }
    return true;
}

bool prev_decode_bmp(const uint8_t* bmp, size_t length, PrevImage* out)
{
    BmpLayout l{};
    if (!out || !layout_of(bmp, length, &l)) return false;
    uint8_t palette[3 * 256] = {};
    if (l.colours && !prev_make_palette(bmp + l.table_at, length - l.table_at, l.colours, palette)) return false;
    try {
        out->rgb.assign(size_t(l.width) * size_t(l.height) * 3, 0);
    } catch (const std::bad_alloc&) {
        out->rgb.clear();
        return false;
    }
    out->width = l.width;
    out->height = l.height;
    decode_rows(bmp, l, palette, out);
    return true;
}

bool prev_read_offset_table(PrevStream* s)
{
    uint32_t count = 0;
    if (!s || !read_u32(s, &count)) return false;
    return s->seek(s->data, s->tell(s->data) + uint64_t(count) * DOC_TABLE_ENTRY);
}

bool prev_skip_record(PrevStream* s, uint32_t tag, uint32_t count)
{
    const int size = doc_elem_size(DOC_ELEM_NATIVE, doc_tag_type(tag));
    if (!s || size <= 0) return false;
    return s->seek(s->data, s->tell(s->data) + uint64_t(count) * uint64_t(size));
}

bool prev_read_bitmap(PrevStream* s, uint32_t length, PrevImage* out)
{
    if (!s) return false;
    const uint64_t start = s->tell(s->data);
    if (length > remaining(s)) {
        s->seek(s->data, s->length(s->data));
        return false;
    }
    bool made = false;
    if (length <= MAX_RECORD) {
        std::vector<uint8_t> record;
        try {
            record.resize(length);
        } catch (const std::bad_alloc&) {
            record.clear();
        }
        if (record.size() == length && s->read(s->data, record.data(), length) == length)
            made = prev_decode_bmp(record.data(), record.size(), out);
    }
    s->seek(s->data, start + length);
    return made;
}

PrevResult prev_read_preview(PrevStream* s, PrevImage* out)
{
    uint32_t magic = 0, version = 0;
    if (!s || !out || !s->seek(s->data, 0) || !read_u32(s, &magic) ||
        magic != uint32_t(doc_magic_value(DOC_MAGIC_CURRENT)) || !read_u32(s, &version) ||
        version != uint32_t(DOC_FORMAT_VERSION))
        return PREV_NOT_DOCUMENT;
    if (!prev_read_offset_table(s)) return PREV_NONE;
    ScanReader in(s);
    // Preview records are read up to the bytes of one largest picture in
    // all; a longer one is stepped over.
    uint64_t preview_bytes = MAX_RECORD;
    for (int records = 0; records < PREV_SCAN_RECORDS; ++records) {
        uint32_t tag = 0, count = 0;
        if (!in.u32(&tag)) break;
        if (doc_tag_type(tag) != ELEM_NONE && !in.u32(&count)) break;
        // The preview belongs to the document block: nothing behind its
        // end holds one.
        if (tag == TAG_BLOCK_END) break;
        if (tag == TAG_BLOCK_BEGIN) continue;
        if (!in.sync()) break;
        if (tag == TAG_PREVIEW && count <= preview_bytes) {
            preview_bytes -= count;
            if (prev_read_bitmap(s, count, out)) return PREV_FOUND;
        } else if (!prev_skip_record(s, tag, count)) {
            break;
        }
        in.follow();
    }
    return PREV_NONE;
}
