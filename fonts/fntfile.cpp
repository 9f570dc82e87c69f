/*
 * Loads and stores vector fonts through one description of each stored structure: header_fields,
 * record_fields and point_fields list the fields in file order, and passing them Fields or Out
 * turns the same list into a reader or a writer for either byte order. Reading runs from
 * fnt_read_file through fnt_read to fnt_read_head, which checks places and counts before it sizes
 * a table, and then to fnt_read_points, which relies on that header. Writing ignores the stored
 * offsets and lays the parts out anew. A read that fails leaves the caller's font untouched.
 */
#include "fonts/fntfile.h"

#include "platform/os/osfile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

// The straight range is filled first and the exceptions are written over it: code 65 gives 33 (65
// - 32), while 196 gives 110, the glyph that code 142 also reaches (142 - 32). Codes in neither
// group keep FNT_NO_GLYPH.
static constexpr std::array<uint8_t, 256> make_char_map()
{
    std::array<uint8_t, 256> m{};
    for (int c = 0; c < 256; ++c) m[c] = FNT_NO_GLYPH;
    for (int c = 32; c <= 173; ++c) m[c] = uint8_t(c - 32);
    const uint8_t extra[][2] = {{21, 95},   {176, 144}, {177, 142}, {178, 143}, {196, 110}, {214, 121},
                                {220, 122}, {223, 143}, {225, 143}, {228, 100}, {231, 145}, {245, 95},
                                {246, 116}, {248, 142}, {252, 97},  {254, 145}};
    for (const auto& e : extra) m[e[0]] = e[1];
    return m;
}

constexpr std::array<uint8_t, 256> FntCharMap = make_char_map();

int fnt_glyph_index(uint8_t code, int char_count)
{
    int g = FntCharMap[code];
    // The marker is tested before the range because 255 would count as a valid index in a font of
    // 256 glyphs. Code 231 maps to 145: a font of 146 glyphs returns 145, one of 145 glyphs
    // returns -15.
    if (g == FNT_NO_GLYPH) return -10;
    if (g >= char_count) return -15;
    return g;
}

FntByteOrder fnt_detect_order(const uint8_t first4[4])
{
    // Read as big-endian, a swapped file starting "QQFF" gives 0x51514646, which is FNT_MAGIC; the
    // little-endian "FFQQ" gives 0x46465151 and falls to the default, as does an unknown magic.
    uint32_t be = get_be32(first4);
    return be == FNT_MAGIC || be == FNT_MAGIC_CONVERTED ? FNT_BIG_ENDIAN : FNT_LITTLE_ENDIAN;
}

// ---------------------------------------------------------------- fields

namespace {

// The header's fields in file order; io reads (Fields) or writes (Out) them.
template <class Io, class Header>
void header_fields(Io& io, Header& h)
{
    io.u32(h.magic);
    io.u16(h.version);
    io.s16(h.char_count);
    for (auto* v : {&h.index_offset, &h.kerning_offset, &h.points_offset, &h.point_total}) io.u32(*v);
    io.bytes(h.long_name, sizeof h.long_name);
    io.u8(h.reserved53);
    io.bytes(h.font_name, sizeof h.font_name);
    io.bytes(h.reserved83, sizeof h.reserved83);
}

// A glyph record's fields in file order; the big-endian layout pads the
// code to two bytes and stores no tail.
template <class Io, class Record>
void record_fields(Io& io, Record& r)
{
    // The layouts differ only in padding and tail: 1 + 8 + 4 + 12 + 5 = 30 bytes little-endian, 1
    // + 1 + 8 + 4 + 12 + 6 = 32 big-endian.
    const bool be = io.order == FNT_BIG_ENDIAN;
    io.u8(r.code);
    if (be) io.pad(1);
    for (auto* v : {&r.left_space, &r.right_space, &r.advance, &r.first_point}) io.s16(*v);
    io.f32(r.scale);
    for (auto* v : {&r.xmin, &r.ymin, &r.xmax, &r.ymax, &r.point_count, &r.reserved}) io.s16(*v);
    if (be)
        io.pad(6);
    else
        io.bytes(r.reserved_tail, sizeof r.reserved_tail);
}

template <class Io, class Point>
void point_fields(Io& io, Point& p)
{
    io.s16(p.code);
    io.s16(p.x);
    io.s16(p.y);
}

}  // namespace

// ---------------------------------------------------------------- reading

namespace {

// Reads values of one byte order from a source.
struct Fields {
    ByteSource& src;
    FntByteOrder order;

    bool u8(uint8_t& v) { return src.u8(v); }
    bool u16(uint16_t& v) { return order == FNT_BIG_ENDIAN ? src.be16(v) : src.le16(v); }
    bool u32(uint32_t& v) { return order == FNT_BIG_ENDIAN ? src.be32(v) : src.le32(v); }
    bool s16(int16_t& v) { return order == FNT_BIG_ENDIAN ? src.be_i16(v) : src.le_i16(v); }
    bool f32(float& v) { return order == FNT_BIG_ENDIAN ? src.be_f32(v) : src.le_f32(v); }
    bool bytes(uint8_t* p, size_t n) { return src.bytes(p, n); }
    bool pad(size_t n) { return src.skip(n); }
};

bool fail(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool inside(uint64_t offset, uint64_t length, uint64_t size)
{
    // Subtracting instead of adding avoids wrap-around, and the first comparison must hold for
    // size - offset not to wrap. With offset 100, length 10 and size 109, 10 <= 9 fails.
    return offset <= size && length <= size - offset;
}

std::string glyph_text(size_t i)
{
    return "Zeichen " + std::to_string(i);
}

// The checks of one record against the points area; "" when it is sound.
std::string check_record(const FntCharRecord& r, size_t i, uint32_t point_total)
{
    if (r.point_count < 0) return glyph_text(i) + ": negative Punktzahl";
    // A glyph without points passes whatever its scale and first_point hold; the space goes on,
    // because its scale is checked even without points.
    if (r.point_count == 0 && i != FNT_SPACE_GLYPH) return {};
    if (r.point_count > 0) {
        if (r.first_point < 1) return glyph_text(i) + ": erster Punkt " + std::to_string(r.first_point);
        if (uint64_t(r.first_point) - 1 + uint64_t(r.point_count) > point_total)
            return glyph_text(i) + ": Punkte " + std::to_string(r.first_point) + " bis " +
                   std::to_string(int(r.first_point) + r.point_count - 1) + " liegen hinter den " +
                   std::to_string(point_total) + " Punkten der Datei";
    }
    float scale = (i == FNT_SPACE_GLYPH && r.scale == 0.0f) ? 1.0f : r.scale;
    // The finite test catches NaN, which would slip past scale <= 0. The 1.0 put in for the
    // space's zero serves this check alone; the record keeps its 0.
    if (!std::isfinite(scale) || scale <= 0.0f) return glyph_text(i) + ": ungültiger Maßstab";
    return {};
}

}  // namespace

bool fnt_read_head(ByteSource& src, FntByteOrder order, FntFile* font, std::string* why)
{
    if (!src.seek(0)) return fail(why, "Datei nicht lesbar");
    const uint64_t size = src.remaining();
    if (size < FNT_HEADER_SIZE)
        return fail(why, "Datei hat nur " + std::to_string(size) + " Bytes, der Kopf braucht " +
                             std::to_string(FNT_HEADER_SIZE));
    Fields f{src, order};
    FntFile out;
    FntHeader& h = out.header;
    header_fields(f, h);
    if (!src.ok()) return fail(why, "Kopf nicht lesbar");

    const int n = h.char_count;
    if (n < 1 || n > FNT_CHARS_MAX)
        return fail(why, "Zeichenzahl " + std::to_string(n) + " liegt nicht zwischen 1 und 256");
    const uint64_t rec_size = order == FNT_BIG_ENDIAN ? FNT_RECORD_SIZE_BE : FNT_RECORD_SIZE;
    // These checks come before the resizes, so damaged counts cannot size the tables. Only bounds
    // are tested: the parts may lie in any order and may overlap.
    if (!inside(h.index_offset, rec_size * n, size)) return fail(why, "Zeichentabelle liegt hinter dem Dateiende");
    if (!inside(h.kerning_offset, uint64_t(n) * n, size))
        return fail(why, "Abstandstabelle liegt hinter dem Dateiende");
    if (!inside(h.points_offset, uint64_t(FNT_POINT_SIZE) * h.point_total, size))
        return fail(why, "Punktbereich (" + std::to_string(h.point_total) + " Punkte) liegt hinter dem Dateiende");

    out.index.resize(size_t(n));
    src.seek(h.index_offset);
    for (FntCharRecord& r : out.index) record_fields(f, r);
    out.kerning.resize(size_t(n) * size_t(n));
    src.seek(h.kerning_offset);
    src.bytes(out.kerning.data(), out.kerning.size());
    if (!src.ok()) return fail(why, "Zeichentabelle nicht lesbar");

    for (size_t i = 0; i < out.index.size(); ++i) {
        std::string bad = check_record(out.index[i], i, h.point_total);
        if (!bad.empty()) return fail(why, bad);
    }
    *font = std::move(out);
    return true;
}

bool fnt_read_points(ByteSource& src, FntByteOrder order, const FntHeader& header, uint32_t first, uint32_t count,
                     FntPoint* out)
{
    // The sum is formed in 64 bits, so large values cannot wrap below point_total. The caller
    // provides room for count points at out, which may be partly overwritten when the read fails.
    if (uint64_t(first) + count > header.point_total) return false;
    if (!src.seek(uint64_t(header.points_offset) + uint64_t(FNT_POINT_SIZE) * first)) return false;
    if (!src.fits(count, FNT_POINT_SIZE)) return false;
    Fields f{src, order};
    for (uint32_t k = 0; k < count; ++k) point_fields(f, out[k]);
    return src.ok();
}

bool fnt_read(ByteSource& src, FntByteOrder order, FntFile* font, std::string* why)
{
    FntFile f;
    if (!fnt_read_head(src, order, &f, why)) return false;
    f.points.resize(f.header.point_total);
    if (!fnt_read_points(src, order, f.header, 0, f.header.point_total, f.points.data()))
        return fail(why, "Punktbereich nicht lesbar");
    *font = std::move(f);
    return true;
}

bool fnt_read_file(const char* path, FntFile* font, std::string* why)
{
    FILE* fp = os_fopen(path, "rb");
    if (!fp) return fail(why, "Datei kann nicht geöffnet werden");
    FileReader src(fp);
    uint8_t magic[4];
    bool ok = src.bytes(magic, 4);
    // The four bytes taken for the magic are read again as part of the header, since fnt_read_head
    // seeks back to 0.
    ok = ok ? fnt_read(src, fnt_detect_order(magic), font, why) : fail(why, "Datei ist leer oder zu kurz");
    std::fclose(fp);
    return ok;
}

// ---------------------------------------------------------------- writing

namespace {

struct Out {
    ByteWriter& w;
    FntByteOrder order;

    void u8(uint8_t v) { w.u8(v); }
    void u16(uint16_t v) { order == FNT_BIG_ENDIAN ? w.be16(v) : w.le16(v); }
    void u32(uint32_t v) { order == FNT_BIG_ENDIAN ? w.be32(v) : w.le32(v); }
    void s16(int16_t v) { u16(uint16_t(v)); }
    void f32(float v) { order == FNT_BIG_ENDIAN ? w.be_f32(v) : w.le_f32(v); }
    void bytes(const uint8_t* p, size_t n) { w.bytes(p, n); }
    void pad(size_t n) { w.zeros(n); }
};

}  // namespace

void fnt_write(const FntFile& font, FntByteOrder order, ByteWriter& out)
{
    Out o{out, order};
    FntHeader h = font.header;
    const uint32_t n = uint32_t(font.index.size());
    const uint32_t rec_size = order == FNT_BIG_ENDIAN ? FNT_RECORD_SIZE_BE : FNT_RECORD_SIZE;
    // For 146 little-endian records the kerning table starts at 109 + 30 x 146 = 4489 and the
    // points at 4489 + 146 x 146 = 25805. The writes below must keep this order, since nothing
    // seeks to the computed places.
    const uint32_t index_at = FNT_HEADER_SIZE;
    const uint32_t kerning_at = index_at + rec_size * n;
    const uint32_t points_at = kerning_at + n * n;

    // The counts and places the file's parts get.
    h.char_count = int16_t(n);
    h.index_offset = index_at;
    h.kerning_offset = kerning_at;
    h.points_offset = points_at;
    h.point_total = uint32_t(font.points.size());
    header_fields(o, h);

    for (const FntCharRecord& r : font.index) record_fields(o, r);
    // Brings the table to exactly n x n bytes, because points_at counts on that size: a short one
    // is filled up with zeros, a long one is cut.
    for (size_t i = 0; i < size_t(n) * n; ++i) out.u8(i < font.kerning.size() ? uint8_t(font.kerning[i]) : 0);
    for (const FntPoint& p : font.points) point_fields(o, p);
}

int fnt_write_file(const char* path, const FntFile& font, FntByteOrder order)
{
    ByteWriter w;
    fnt_write(font, order, w);
    return os_replace_file(path, w.data().data(), w.size()) ? 0 : -1;
}

FntFile fnt_create_empty(const char* name)
{
    FntFile f;
    f.header.magic = FNT_MAGIC;
    f.header.version = FNT_VERSION;
    f.header.char_count = FNT_CHARS_CREATED;
    size_t len = name ? std::strlen(name) : 0;
    // The cut to 28 leaves the 29th byte of the zeroed field as terminator. long_name stays empty,
    // and a null name leaves both empty.
    if (len > FNT_NAME_CHARS) len = FNT_NAME_CHARS;
    if (len) std::memcpy(f.header.font_name, name, len);
    f.index.resize(FNT_CHARS_CREATED);
    for (int i = 0; i < FNT_CHARS_CREATED; ++i) f.index[size_t(i)].code = uint8_t(i);
    f.kerning.assign(size_t(FNT_CHARS_CREATED) * FNT_CHARS_CREATED, 0);
    return f;
}
