#include "fonts/fntfile.h"

#include "platform/os/osfile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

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
    if (g == FNT_NO_GLYPH) return -10;
    if (g >= char_count) return -15;
    return g;
}

FntByteOrder fnt_detect_order(const uint8_t first4[4])
{
    uint32_t be = get_be32(first4);
    return be == FNT_MAGIC || be == FNT_MAGIC_CONVERTED ? FNT_BIG_ENDIAN : FNT_LITTLE_ENDIAN;
}

// ---------------------------------------------------------------- reading

namespace {

// Reads values of one byte order from a source.
struct Fields {
    ByteSource& src;
    FntByteOrder order;

    bool u16(uint16_t& v) { return order == FNT_BIG_ENDIAN ? src.be16(v) : src.le16(v); }
    bool u32(uint32_t& v) { return order == FNT_BIG_ENDIAN ? src.be32(v) : src.le32(v); }
    bool s16(int16_t& v) { return order == FNT_BIG_ENDIAN ? src.be_i16(v) : src.le_i16(v); }
    bool f32(float& v) { return order == FNT_BIG_ENDIAN ? src.be_f32(v) : src.le_f32(v); }
};

bool fail(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

void read_header(Fields& f, FntHeader* h)
{
    f.u32(h->magic);
    f.u16(h->version);
    f.s16(h->char_count);
    f.u32(h->index_offset);
    f.u32(h->kerning_offset);
    f.u32(h->points_offset);
    f.u32(h->point_total);
    f.src.bytes(h->long_name, sizeof h->long_name);
    f.src.u8(h->reserved53);
    f.src.bytes(h->font_name, sizeof h->font_name);
    f.src.bytes(h->reserved83, sizeof h->reserved83);
}

void read_record(Fields& f, FntCharRecord* r)
{
    bool be = f.order == FNT_BIG_ENDIAN;
    f.src.u8(r->code);
    if (be) f.src.skip(1);
    f.s16(r->left_space);
    f.s16(r->right_space);
    f.s16(r->advance);
    f.s16(r->first_point);
    f.f32(r->scale);
    f.s16(r->xmin);
    f.s16(r->ymin);
    f.s16(r->xmax);
    f.s16(r->ymax);
    f.s16(r->point_count);
    f.s16(r->reserved);
    if (be)
        f.src.skip(6);
    else
        f.src.bytes(r->reserved_tail, sizeof r->reserved_tail);
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool inside(uint64_t offset, uint64_t length, uint64_t size)
{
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
    if (r.point_count == 0 && i != FNT_SPACE_GLYPH) return {};
    if (r.point_count > 0) {
        if (r.first_point < 1) return glyph_text(i) + ": erster Punkt " + std::to_string(r.first_point);
        if (uint64_t(r.first_point) - 1 + uint64_t(r.point_count) > point_total)
            return glyph_text(i) + ": Punkte " + std::to_string(r.first_point) + " bis " +
                   std::to_string(int(r.first_point) + r.point_count - 1) + " liegen hinter den " +
                   std::to_string(point_total) + " Punkten der Datei";
    }
    float scale = (i == FNT_SPACE_GLYPH && r.scale == 0.0f) ? 1.0f : r.scale;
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
    read_header(f, &h);
    if (!src.ok()) return fail(why, "Kopf nicht lesbar");

    const int n = h.char_count;
    if (n < 1 || n > FNT_CHARS_MAX)
        return fail(why, "Zeichenzahl " + std::to_string(n) + " liegt nicht zwischen 1 und 256");
    const uint64_t rec_size = order == FNT_BIG_ENDIAN ? FNT_RECORD_SIZE_BE : FNT_RECORD_SIZE;
    if (!inside(h.index_offset, rec_size * n, size)) return fail(why, "Zeichentabelle liegt hinter dem Dateiende");
    if (!inside(h.kerning_offset, uint64_t(n) * n, size))
        return fail(why, "Abstandstabelle liegt hinter dem Dateiende");
    if (!inside(h.points_offset, uint64_t(FNT_POINT_SIZE) * h.point_total, size))
        return fail(why, "Punktbereich (" + std::to_string(h.point_total) + " Punkte) liegt hinter dem Dateiende");

    out.index.resize(size_t(n));
    src.seek(h.index_offset);
    for (FntCharRecord& r : out.index) read_record(f, &r);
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
    if (uint64_t(first) + count > header.point_total) return false;
    if (!src.seek(uint64_t(header.points_offset) + uint64_t(FNT_POINT_SIZE) * first)) return false;
    if (!src.fits(count, FNT_POINT_SIZE)) return false;
    Fields f{src, order};
    for (uint32_t k = 0; k < count; ++k) {
        f.s16(out[k].code);
        f.s16(out[k].x);
        f.s16(out[k].y);
    }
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
    ok = ok ? fnt_read(src, fnt_detect_order(magic), font, why) : fail(why, "Datei ist leer oder zu kurz");
    std::fclose(fp);
    return ok;
}

// ---------------------------------------------------------------- writing

namespace {

struct Out {
    ByteWriter& w;
    FntByteOrder order;

    void u16(uint16_t v) { order == FNT_BIG_ENDIAN ? w.be16(v) : w.le16(v); }
    void u32(uint32_t v) { order == FNT_BIG_ENDIAN ? w.be32(v) : w.le32(v); }
    void s16(int16_t v) { u16(uint16_t(v)); }
    void f32(float v) { order == FNT_BIG_ENDIAN ? w.be_f32(v) : w.le_f32(v); }
};

void write_record(Out& o, const FntCharRecord& r)
{
    bool be = o.order == FNT_BIG_ENDIAN;
    o.w.u8(r.code);
    if (be) o.w.u8(0);
    o.s16(r.left_space);
    o.s16(r.right_space);
    o.s16(r.advance);
    o.s16(r.first_point);
    o.f32(r.scale);
    o.s16(r.xmin);
    o.s16(r.ymin);
    o.s16(r.xmax);
    o.s16(r.ymax);
    o.s16(r.point_count);
    o.s16(r.reserved);
    if (be)
        o.w.zeros(6);
    else
        o.w.bytes(r.reserved_tail, sizeof r.reserved_tail);
}

}  // namespace

void fnt_write(const FntFile& font, FntByteOrder order, ByteWriter& out)
{
    Out o{out, order};
    const FntHeader& h = font.header;
    const uint32_t n = uint32_t(font.index.size());
    const uint32_t rec_size = order == FNT_BIG_ENDIAN ? FNT_RECORD_SIZE_BE : FNT_RECORD_SIZE;
    const uint32_t index_at = FNT_HEADER_SIZE;
    const uint32_t kerning_at = index_at + rec_size * n;
    const uint32_t points_at = kerning_at + n * n;

    o.u32(h.magic);
    o.u16(h.version);
    o.s16(int16_t(n));
    o.u32(index_at);
    o.u32(kerning_at);
    o.u32(points_at);
    o.u32(uint32_t(font.points.size()));
    out.bytes(h.long_name, sizeof h.long_name);
    out.u8(h.reserved53);
    out.bytes(h.font_name, sizeof h.font_name);
    out.bytes(h.reserved83, sizeof h.reserved83);

    for (const FntCharRecord& r : font.index) write_record(o, r);
    for (size_t i = 0; i < size_t(n) * n; ++i) out.u8(i < font.kerning.size() ? uint8_t(font.kerning[i]) : 0);
    for (const FntPoint& p : font.points) {
        o.s16(p.code);
        o.s16(p.x);
        o.s16(p.y);
    }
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
    if (len > FNT_NAME_CHARS) len = FNT_NAME_CHARS;
    if (len) std::memcpy(f.header.font_name, name, len);
    f.index.resize(FNT_CHARS_CREATED);
    for (int i = 0; i < FNT_CHARS_CREATED; ++i) f.index[size_t(i)].code = uint8_t(i);
    f.kerning.assign(size_t(FNT_CHARS_CREATED) * FNT_CHARS_CREATED, 0);
    return f;
}
