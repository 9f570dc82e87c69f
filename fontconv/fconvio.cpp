// The converters' shared sources, temporary files, fonts and logos.
#include "fontconv/fconvio.h"

#include "fontconv/fconv.h"

#include "core/tempfile.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <unistd.h>

bool FconvSource::load(const std::string& path, std::string* why)
{
    path_ = path;
    ok_ = true;
    data_.clear();
    const long long size = os_file_size(path.c_str());
    FILE* f = size >= 0 ? os_fopen(path.c_str(), "rb") : nullptr;
    if (!f) {
        *why = fconv_text(FCONV_WHY_CANNOT_READ, {path});
        return false;
    }
    // The limit is tested before the buffer is sized, so a huge file costs no memory.
    if (size > FCONV_SOURCE_MAX) {
        std::fclose(f);
        *why = fconv_text(FCONV_WHY_TOO_LARGE, {path});
        return false;
    }
    try {
        data_.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        *why = fconv_text(FCONV_WHY_NO_MEMORY_READ, {path});
        return false;
    }
    // An empty file skips the read, since data() of an empty vector may be null, and loads
    // successfully with size 0. For other files a short read counts as a failure below.
    const size_t got = data_.empty() ? 0 : std::fread(data_.data(), 1, data_.size(), f);
    std::fclose(f);
    if (got != data_.size()) {
        *why = fconv_text(FCONV_WHY_CANNOT_READ, {path});
        return false;
    }
    return true;
}

void FconvSource::take(const uint8_t* data, size_t size)
{
    data_.assign(data, data + size);
    ok_ = true;
}

template <class T, class Get>
bool FconvSource::read(uint64_t off, uint64_t n, T* v, Get get)
{
    // A failed read leaves *v untouched and clears ok_, which later good reads do not set again. A
    // caller can therefore make a run of reads and test ok() once at the end; only load and take
    // reset it.
    if (!has(off, n)) return ok_ = false;
    *v = get(data_.data() + off);
    return true;
}

bool FconvSource::u8(uint64_t off, uint8_t* v)
{
    return read(off, 1, v, [](const uint8_t* p) { return *p; });
}

bool FconvSource::s16(uint64_t off, int16_t* v)
{
    // The cast restores the sign: the bytes FF FF become -1, not 65535.
    return read(off, 2, v, [](const uint8_t* p) { return int16_t(get_le16(p)); });
}

bool FconvSource::u16(uint64_t off, uint16_t* v)
{
    return read(off, 2, v, get_le16);
}

bool FconvSource::s32(uint64_t off, int32_t* v)
{
    return read(off, 4, v, [](const uint8_t* p) { return int32_t(get_le32(p)); });
}

bool FconvSource::f32(uint64_t off, float* v)
{
    return read(off, 4, v, get_le_f32);
}

std::string fconv_damaged(const std::string& path, int what)
{
    return fconv_damaged(path, fconv_string(what));
}

std::string fconv_damaged(const std::string& path, const std::string& what)
{
    return fconv_text(FCONV_WHY_DAMAGED, {path, what});
}

FconvTempFile::FconvTempFile(const char* stem)
{
    // The temporary directory is set up on first need. If that fails, fp() stays null and path_
    // empty, so callers have to test fp() before using it.
    if (!app_dir_table[DIR_TEMP][0] && sys_init_temp_dir() != 0) return;
    // The four characters of ".$$$" behind the pattern are the suffix length passed to os_mkstemp.
    path_ = std::string(app_dir_table[DIR_TEMP]) + stem + "-XXXXXX.$$$";
    int fd = os_mkstemp(path_, 4);
    if (fd < 0) {
        // No file was created, so the path is emptied to keep the destructor from removing
        // anything.
        path_.clear();
        return;
    }
    fp_ = fdopen(fd, "w+b");
    // Without a FILE nothing else would close the descriptor. path_ stays set, so the destructor
    // still removes the file already created.
    if (!fp_) ::close(fd);
}

FconvTempFile::~FconvTempFile()
{
    if (fp_) std::fclose(fp_);
    if (!path_.empty()) os_remove(path_.c_str());
}

FntFile fconv_blank_font()
{
    FntFile f;
    f.header.magic = FNT_MAGIC;
    f.header.version = FNT_VERSION;
    f.header.char_count = FCONV_SLOTS;
    // The names are padded with blanks over the given lengths and get no terminating zero here.
    std::memset(f.header.long_name, ' ', FNT_NAME_CHARS);
    std::memset(f.header.font_name, ' ', 11);
    f.index.assign(FCONV_SLOTS, FntCharRecord());
    for (FntCharRecord& r : f.index) r.scale = 1.0f;
    f.kerning.assign(size_t(FCONV_SLOTS) * FCONV_SLOTS, 0);
    return f;
}

// Reads FCONV_SLOTS entries of values. Raising each pair by shift while lowering the advance by
// shift * FCONV_KERN_STEP leaves advance plus kerning the same. With values from -50 to 150, shift
// is -23: the row runs from -73 to 127 and the advance grows by 920.
void fconv_kern_row(FntFile* font, int row, const int* values)
{
    int lo = values[0], hi = values[0];
    for (int j = 1; j < FCONV_SLOTS; ++j) {
        lo = std::min(lo, values[j]);
        hi = std::max(hi, values[j]);
    }
    int shift = 0;
    if (hi > 127) shift = 127 - hi;
    // The low end wins when the row spans more than a byte holds: for -120 to 150 the shift goes
    // from -23 back to -8, so the lowest value lands on -128 and the highest, 142, is clamped to
    // 127.
    if (lo + shift < -128) shift = -lo - 128;
    if (shift != 0) {
        FntCharRecord& r = font->index[size_t(row)];
        r.advance = int16_t(std::clamp(r.advance - shift * FCONV_KERN_STEP, -32768, 32767));
    }
    for (int j = 0; j < FCONV_SLOTS; ++j)
        font->kerning[size_t(row) * FCONV_SLOTS + size_t(j)] = int8_t(std::clamp(values[j] + shift, -128, 127));
}

int fconv_write_font(const std::string& target, const FntFile& font, std::string* why)
{
    if (fnt_write_file(target.c_str(), font) != 0) {
        *why = fconv_text(FCONV_WHY_CANNOT_WRITE, {target});
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- logos

namespace {

// Byte positions in the logo header. The index offset at 18 is not aligned to four bytes, so
// header fields go through the get_le and put_le helpers rather than a struct.
constexpr int OFF_COUNT = 8, OFF_POINTS = 12, OFF_PATHS = 16, OFF_INDEX = 18;
constexpr int OFF_PREVIEW_SIZE = 28, OFF_PREVIEW = 32;
constexpr int OFF_MIN_X = 36, OFF_MIN_Y = 40, OFF_MAX_X = 44, OFF_MAX_Y = 48, OFF_WIDTH = 52, OFF_HEIGHT = 56;

// Starts inside out, so the first point added sets all four sides and merging an empty box changes
// nothing. A NaN coordinate fails both comparisons and leaves the bounds as they were.
struct Box {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    void add(float x, float y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void add(const Box& b)
    {
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
};

struct Entry {
    int32_t count = 0;
    int32_t offset = 0;
    Box box;
};

void put_entry(std::vector<uint8_t>* out, const Entry& e)
{
    // Bytes 0 to 7, 16 to 19 and 36 to 39 of the entry stay zero.
    uint8_t b[FCONV_INDEX_ENTRY] = {};
    put_le32(b + 8, uint32_t(e.count));
    put_le32(b + 12, uint32_t(e.offset));
    put_le_f32(b + 20, e.box.x0);
    put_le_f32(b + 24, e.box.y0);
    put_le_f32(b + 28, e.box.x1);
    put_le_f32(b + 32, e.box.y1);
    out->insert(out->end(), b, b + sizeof b);
}

}  // namespace

void fconv_logo_begin(FconvLogo* logo)
{
    logo->bytes.assign(FCONV_LOGO_HEADER, 0);
    std::memcpy(logo->bytes.data(), "ssQQ", 4);
    put_le16(logo->bytes.data() + 4, 0x400);
    put_le32(logo->bytes.data() + OFF_POINTS, FCONV_LOGO_HEADER);
}

void fconv_logo_add_point(FconvLogo* logo, int16_t kind, float x, float y)
{
    uint8_t b[FCONV_LOGO_POINT];
    put_le16(b, uint16_t(kind));
    put_le_f32(b + 2, x);
    put_le_f32(b + 6, y);
    logo->bytes.insert(logo->bytes.end(), b, b + sizeof b);
    // The count lives only in the header bytes, so fconv_logo_begin must have run before the first
    // point is added.
    fconv_logo_set_count(logo, fconv_logo_count(*logo) + 1);
}

int32_t fconv_logo_count(const FconvLogo& logo)
{
    return int32_t(get_le32(logo.bytes.data() + OFF_COUNT));
}

void fconv_logo_set_count(FconvLogo* logo, int32_t count)
{
    put_le32(logo->bytes.data() + OFF_COUNT, uint32_t(count));
}

void fconv_logo_drop_last(FconvLogo* logo)
{
    // Below 138 bytes there is no point record to drop. The record is cut from the end of the
    // buffer, so this belongs before the index or the preview is appended.
    if (logo->bytes.size() < size_t(FCONV_LOGO_HEADER + FCONV_LOGO_POINT)) return;
    logo->bytes.resize(logo->bytes.size() - FCONV_LOGO_POINT);
    fconv_logo_set_count(logo, fconv_logo_count(*logo) - 1);
}

int fconv_logo_segments(FconvLogo* logo, int flags, int* blocks)
{
    std::vector<uint8_t>& f = logo->bytes;
    const uint32_t points = get_le32(f.data() + OFF_POINTS);
    uint32_t count = get_le32(f.data() + OFF_COUNT);
    // Only the records that are there count.
    const uint64_t room = f.size() > points ? (f.size() - points) / FCONV_LOGO_POINT : 0;
    if (count > room) count = uint32_t(room);
    const uint32_t index_at = points + count * FCONV_LOGO_POINT;
    const uint16_t paths = get_le16(f.data() + OFF_PATHS);
    // The path count already in the header sets how many entries are buffered, from 1 to
    // FCONV_INDEX_BLOCK. It changes only the number of blocks reported, not the index: three paths
    // give three blocks when the header says 0, and two when it says 2.
    const size_t capacity = std::max<size_t>(1, paths >= FCONV_INDEX_BLOCK + 1 ? FCONV_INDEX_BLOCK : paths);
    std::vector<Entry> buffer;
    std::vector<uint8_t> index;
    int written_blocks = 0, written = 0;
    auto flush = [&]() {
        if (buffer.empty()) return;
        for (const Entry& e : buffer) put_entry(&index, e);
        written += int(buffer.size());
        buffer.clear();
        ++written_blocks;
    };
    Box all;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = f.data() + points + size_t(i) * FCONV_LOGO_POINT;
        const float x = get_le_f32(p + 2), y = get_le_f32(p + 6);
        if (get_le16(p) == 1 || i == 0) {
            // The finished path's bounds must be merged before flush, which empties the buffer.
            if (!buffer.empty()) all.add(buffer.back().box);
            if (buffer.size() >= capacity) flush();
            // For the first path of a logo with its points at 128 the offset is 138. The count
            // still includes that first point, as it is raised below for every record.
            buffer.push_back(Entry{0, int32_t(points + (i + 1) * FCONV_LOGO_POINT), Box()});
        }
        ++buffer.back().count;
        buffer.back().box.add(x, y);
    }
    // The last path has no successor to trigger the merge, so it is added here. Without points the
    // bounds stay inside out, which draw_logo treats as no extent.
    if (!buffer.empty()) all.add(buffer.back().box);
    flush();
    // Everything behind the point records is cut off, so a second run replaces the old index
    // instead of adding to it. A preview behind the points goes too, so fconv_logo_preview has to
    // come afterwards.
    f.resize(index_at);
    f.insert(f.end(), index.begin(), index.end());
    // Fetched only now, because the insert above may have moved the buffer.
    uint8_t* h = f.data();
    put_le32(h + OFF_COUNT, count);
    // The field has 16 bits, so the stored count stops at 65535 although the index holds every
    // entry.
    put_le16(h + OFF_PATHS, uint16_t(std::min(written, 65535)));
    put_le32(h + OFF_INDEX, index_at);
    put_le_f32(h + OFF_MIN_X, all.x0);
    put_le_f32(h + OFF_MIN_Y, all.y0);
    put_le_f32(h + OFF_MAX_X, all.x1);
    put_le_f32(h + OFF_MAX_Y, all.y1);
    if (flags & FCONV_SIZE_FROM_MAX) {
        put_le_f32(h + OFF_WIDTH, all.x1);
        put_le_f32(h + OFF_HEIGHT, all.y1);
    }
    if (blocks) *blocks = written_blocks;
    return 0;
}

namespace {

// A picture of 1-bit pixels, rows from the top; 1 is white.
struct Mono {
    // Rows are padded to 32 bits as a BMP needs: 150 pixels take 20 bytes.
    int w, h, row_bytes;
    std::vector<uint8_t> bits;
    Mono(int width, int height)
        : w(width), h(height), row_bytes((width + 31) / 32 * 4), bits(size_t(row_bytes) * size_t(height), 0xFF)
    {
    }
    void black(int x, int y)
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        // The leftmost pixel is the highest bit: x = 10 clears 0x20 in byte 1 of the row.
        bits[size_t(y) * size_t(row_bytes) + size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    }
    // A line, clipped to the picture first so that far points cost nothing.
    void line(double x0, double y0, double x1, double y1)
    {
        double t0 = 0, t1 = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        // Clips to -1..w and -1..h, with t0 and t1 as the visible part of the line; black drops
        // the pixels on the margin. From x = -11 to 9 the left side gives r = 10 / 20, so drawing
        // starts at x = -1.
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 + 1, w - x0, y0 + 1, h - y0};
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0) {
                // The line runs parallel to this side and lies outside it, so no part is visible.
                if (q[k] < 0) return;
                continue;
            }
            const double r = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        if (t0 > t1) return;
        int ax = int(std::lround(x0 + t0 * dx)), ay = int(std::lround(y0 + t0 * dy));
        const int bx = int(std::lround(x0 + t1 * dx)), by = int(std::lround(y0 + t1 * dy));
        const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
        const int ddx = std::abs(bx - ax), ddy = -std::abs(by - ay);
        int err = ddx + ddy;
        for (;;) {
            black(ax, ay);
            if (ax == bx && ay == by) break;
            const int e2 = 2 * err;
            // Bresenham's steps with ddy negative. Both tests may hold in one round, which gives a
            // diagonal step; the loop ends exactly on the rounded end point.
            if (e2 >= ddy) {
                err += ddy;
                ax += sx;
            }
            if (e2 <= ddx) {
                err += ddx;
                ay += sy;
            }
        }
    }
};

// A coordinate as an int, kept far from the range's ends.
int to_int(double v)
{
    // Written as a negation so that NaN is caught here too; converting it to int would be
    // undefined.
    if (!(v > -1e6)) return -1000000;
    if (v > 1e6) return 1000000;
    return int(v);
}

// Takes the scale from the bounds in the header, so fconv_logo_segments has to run first.
void draw_logo(const std::vector<uint8_t>& f, Mono* m)
{
    const uint8_t* h = f.data();
    const double x0 = get_le_f32(h + OFF_MIN_X), y0 = get_le_f32(h + OFF_MIN_Y);
    const double ew = double(get_le_f32(h + OFF_MAX_X)) - x0, eh = double(get_le_f32(h + OFF_MAX_Y)) - y0;
    if (!std::isfinite(ew) || !std::isfinite(eh) || ew > 1e12 || eh > 1e12) return;
    // Extents are truncated, so one below 1 counts as none and the other axis alone sets the
    // scale.
    const int w = to_int(ew), hh = to_int(eh);
    double s;
    if (w > 0 && hh > 0)
        s = std::min(double(m->w - 3) / w, double(m->h - 3) / hh);
    else if (w > 0)
        s = double(m->w - 3) / w;
    else if (hh > 0)
        s = double(m->h - 3) / hh;
    else
        return;  // no extent: a white picture
    // A 294 x 97 logo in a 150 x 100 picture gets the scale 0.5, ox = 2 and oy = 25. Its y axis
    // points up and the picture's down, so the lowest point lands on row 75 and the highest on row
    // 27.
    const int ox = (m->w - to_int(w * s)) / 2 + 1, oy = (m->h - to_int(s * hh)) / 2 - 1;
    const uint32_t points = get_le32(h + OFF_POINTS);
    uint32_t count = get_le32(h + OFF_COUNT);
    const uint64_t room = f.size() > points ? (f.size() - points) / FCONV_LOGO_POINT : 0;
    if (count > room) count = uint32_t(room);
    double px = 0, py = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = f.data() + points + size_t(i) * FCONV_LOGO_POINT;
        const double x = get_le_f32(p + 2), y = get_le_f32(p + 6);
        const double nx = to_int((x - x0) * s) + ox, ny = m->h - to_int(s * (y - y0)) - oy;
        // A point of kind 1 only moves the pen; every other kind draws a straight line from the
        // point before.
        if (get_le16(p) != 1 && i > 0) m->line(px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

}  // namespace

int fconv_logo_preview(FconvLogo* logo, int width, int height)
{
    Mono m(width, height);
    draw_logo(logo->bytes, &m);
    const uint32_t bitmap = uint32_t(m.bits.size());
    // 14 bytes of file header, 40 of info header and two palette entries of 4 bytes each.
    constexpr uint32_t BITS_AT = 62;
    uint8_t head[BITS_AT] = {'B', 'M'};
    put_le32(head + 2, BITS_AT + bitmap);
    put_le32(head + 10, BITS_AT);
    put_le32(head + 14, 40);
    put_le32(head + 18, uint32_t(width));
    put_le32(head + 22, uint32_t(height));
    put_le16(head + 26, 1);
    put_le16(head + 28, 1);
    put_le32(head + 34, bitmap);
    put_le32(head + 46, 2);
    put_le32(head + 50, 2);
    // Palette: black, then white.
    head[58] = head[59] = head[60] = 255;
    std::vector<uint8_t>& f = logo->bytes;
    // Taken before the append, as the old end of the buffer is where the picture starts. Another
    // call appends another picture and points the header at that one.
    const uint32_t at = uint32_t(f.size());
    f.insert(f.end(), head, head + BITS_AT);
    // A positive height in the info header means rows stored from the bottom up, while Mono keeps
    // them from the top.
    for (int row = height - 1; row >= 0; --row) {  // the bottom row first
        const uint8_t* r = m.bits.data() + size_t(row) * size_t(m.row_bytes);
        f.insert(f.end(), r, r + m.row_bytes);
    }
    put_le32(f.data() + OFF_PREVIEW_SIZE, BITS_AT + bitmap);
    put_le32(f.data() + OFF_PREVIEW, at);
    return 1;
}

int fconv_write_logo(const std::string& target, const FconvLogo& logo, std::string* why)
{
    if (!os_replace_file(target.c_str(), logo.bytes.data(), logo.bytes.size())) {
        *why = fconv_text(FCONV_WHY_CANNOT_WRITE, {target});
        return -1;
    }
    return 0;
}
