#include "fonts/drivers/tt.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "exchange/imppoint.h"
#include "fonts/fontmgr.h"
#include "platform/os/charset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------- characters

constexpr uint8_t STORED_EURO = 0xFE;          // the euro sign as texts store it
constexpr uint8_t CONVERTED_EURO_SLOT = 0xFE;  // the euro sign's byte after conversion
constexpr uint8_t ANSI_EURO = 0x80;

// The caller's OEM byte as Windows-1252. The stored euro sign has no
// counterpart in the OEM code page (its 0xFE is a square there): it goes
// straight to the euro's slot, as in every other glyph driver.
uint8_t converted(const char* ch)
{
    const uint8_t b = uint8_t(*ch);
    return b == STORED_EURO ? CONVERTED_EURO_SLOT : cp850_to_cp1252(b);
}

// The byte the font is asked for: a converted 0xFE is the euro sign.
uint8_t requested(uint8_t ansi)
{
    return ansi == CONVERTED_EURO_SLOT ? ANSI_EURO : ansi;
}

uint32_t glyph_of(const TtFont* font, uint8_t ansi)
{
    uint8_t b = requested(ansi);
    return fontsys_glyph_index(font->face, cp1252_to_unicode(b), b);
}

// ---------------------------------------------------------------- conversion

// 16.16 fixed to integer: the integer part plus the bit below it.
int64_t round_fixed(int64_t v)
{
    return (v >> 16) + ((v >> 15) & 1);
}

struct IntPoint {
    int64_t x, y;
    // Field by field: the compiler's own comparison would load both fields
    // at once from what was just stored one by one, which stalls.
    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
};

IntPoint rounded(const int64_t* fixed)
{
    return {round_fixed(fixed[0]), round_fixed(fixed[1])};
}

// The state of one conversion (font_tt_convert's stages share it).
struct Converter {
    GlyphPoint* out;
    size_t room;
    double scale, dx, dy;
    size_t n = 0;            // points counted; slots beyond may hold overwritten points
    size_t first = 0;        // the open polygon's start point
    IntPoint start{};        // its integer coordinates
    int64_t p0[2] = {0, 0};  // the current point (fixed), where the next spline starts
    bool has_last = false;   // the last line point or spline end taken
    IntPoint last{};

    void put(size_t at, int16_t code, double x, double y)
    {
        if (at < room) out[at] = GlyphPoint{code, float(x * scale + dx), float(y * scale + dy)};
    }
    void put(size_t at, int16_t code, IntPoint p) { put(at, code, double(p.x), double(p.y)); }
    void set_p0(const int64_t* fixed)
    {
        p0[0] = fixed[0];
        p0[1] = fixed[1];
    }
    bool same_place(size_t a, size_t b) const { return out[a].x == out[b].x && out[a].y == out[b].y; }

    void begin_polygon(const int64_t* at, long previous_count);
    void line_record(const int64_t* pts, int64_t count);
    void spline_segment(const IntPoint* ctl, int controls, const IntPoint& end);
    void quadratic_record(const int64_t* pts, int64_t count);
    void cubic_record(const int64_t* pts, int64_t count);
    long end_polygon();
    void corner_pass();
};

// A new polygon: one that gave a single point is overwritten; otherwise the end
// of the previous polygon becomes a corner.
void Converter::begin_polygon(const int64_t* at, long previous_count)
{
    bool overwritten = previous_count == 1;
    if (overwritten) --n;
    if (!overwritten && n > 0) out[n - 1].code = TT_PT_CORNER;
    first = n;
    start = rounded(at);
    set_p0(at);
    put(n++, TT_PT_MOVE, start);
}

// A line record: corners, without a repeat of the last point taken (a line
// point or a spline end, in this or an earlier polygon; not a start).
void Converter::line_record(const int64_t* pts, int64_t count)
{
    if (count <= 0) return;
    if (out[n - 1].code == TT_PT_SMOOTH) out[n - 1].code = TT_PT_CORNER;
    for (int64_t k = 0; k < count; ++k) {
        IntPoint q = rounded(pts + 2 * k);
        if (!(has_last && q == last)) put(n++, TT_PT_CORNER, q);
        last = q;
        has_last = true;
    }
    set_p0(pts + 2 * (count - 1));
}

// One spline segment from p0: three points on the curve at
// t = 0.25, 0.5, 0.75 and the end point; an end on the polygon's start is
// left to be overwritten.
void Converter::spline_segment(const IntPoint* ctl, int controls, const IntPoint& end)
{
    // The Bernstein weights at t = 0.25, 0.5, 0.75 (exact in binary).
    static constexpr double quad[3][3] = {{0.5625, 0.375, 0.0625}, {0.25, 0.5, 0.25}, {0.0625, 0.375, 0.5625}};
    static constexpr double cubic[3][4] = {{27.0 / 64, 27.0 / 64, 9.0 / 64, 1.0 / 64},
                                           {0.125, 0.375, 0.375, 0.125},
                                           {1.0 / 64, 9.0 / 64, 27.0 / 64, 27.0 / 64}};
    const IntPoint from = rounded(p0);
    for (int k = 0; k < 3; ++k) {
        double x, y;
        if (controls == 1) {
            const double* w = quad[k];
            x = w[0] * double(from.x) + w[1] * double(ctl[0].x) + w[2] * double(end.x);
            y = w[0] * double(from.y) + w[1] * double(ctl[0].y) + w[2] * double(end.y);
        } else {
            const double* w = cubic[k];
            x = w[0] * double(from.x) + w[1] * double(ctl[0].x) + w[2] * double(ctl[1].x) + w[3] * double(end.x);
            y = w[0] * double(from.y) + w[1] * double(ctl[0].y) + w[2] * double(ctl[1].y) + w[3] * double(end.y);
        }
        put(n + size_t(k), TT_PT_SMOOTH, x, y);
    }
    put(n + 3, TT_PT_SPLINE_END, end);
    n += end == start ? 3 : 4;
    last = end;
    has_last = true;
}

void Converter::quadratic_record(const int64_t* pts, int64_t count)
{
    // The on-curve points between two controls are their midpoints, each
    // fixed coordinate halved as an integer.
    int64_t mid[2];
    for (int64_t i = 0; i + 1 < count; ++i) {
        const int64_t* c = pts + 2 * i;
        const int64_t* next = c + 2;
        const IntPoint control = rounded(c);
        if (i + 1 == count - 1) {
            spline_segment(&control, 1, rounded(next));
            set_p0(next);
            ++i;
        } else {
            mid[0] = (c[0] + next[0]) / 2;
            mid[1] = (c[1] + next[1]) / 2;
            spline_segment(&control, 1, rounded(mid));
            set_p0(mid);
        }
    }
}

void Converter::cubic_record(const int64_t* pts, int64_t count)
{
    for (int64_t i = 0; i + 2 < count; i += 3) {
        const IntPoint ctl[2] = {rounded(pts + 2 * i), rounded(pts + 2 * i + 2)};
        spline_segment(ctl, 2, rounded(pts + 2 * i + 4));
        set_p0(pts + 2 * i + 4);
    }
}

// The polygon closes explicitly on its start point. Returns the
// number of points the polygon gave.
long Converter::end_polygon()
{
    if (same_place(n - 1, first)) --n;
    put(n++, TT_PT_CORNER, start);
    return long(n - first);
}

// True when the outline turns at b by more than TT_CORNER_ANGLE from the
// direction a-b to the direction b-c. The directions are those of
// imp_vector_angle; where neither is (nearly) vertical, the angle between
// them is compared by its cosine, which needs no arc tangent and no root.
bool turns_sharply(const GlyphPoint& a, const GlyphPoint& b, const GlyphPoint& c)
{
    static const double cos_corner = std::cos(TT_CORNER_ANGLE * M_PI / 180.0);
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
    const double vx = double(c.x) - b.x, vy = double(c.y) - b.y;
    if (std::fabs(ux) < 0.001 || std::fabs(vx) < 0.001) {
        double d = std::fabs(imp_vector_angle(b.x, b.y, c.x, c.y) - imp_vector_angle(a.x, a.y, b.x, b.y));
        while (d > 180.0) d -= 360.0;
        return std::fabs(d) > TT_CORNER_ANGLE;
    }
    // dot < cos x |u| |v|, squared where both sides are positive.
    const double dot = ux * vx + uy * vy;
    return dot < 0 || dot * dot < cos_corner * cos_corner * ((ux * ux + uy * uy) * (vx * vx + vy * vy));
}

// The corner pass: a spline end becomes a corner before a move or a corner, and
// where the outline turns sharply; else it is smooth.
void Converter::corner_pass()
{
    for (size_t i = 1; i + 1 < n; ++i) {
        GlyphPoint& p = out[i];
        if (p.code != TT_PT_SPLINE_END) continue;
        const int16_t next = out[i + 1].code;
        if (next == TT_PT_MOVE || next == TT_PT_CORNER)
            p.code = TT_PT_CORNER;
        else
            p.code = turns_sharply(out[i - 1], p, out[i + 1]) ? TT_PT_CORNER : TT_PT_SMOOTH;
    }
    if (n > 0) out[n - 1].code = TT_PT_CORNER;
}

// ---------------------------------------------------------------- settings

// The alphabets the settings admit beyond Western Latin and symbols, read
// anew at every listing.
struct CharsetKeys {
    int16_t other;        // fonts covering none of the known alphabets
    int16_t east_europe;  // Central European
    int16_t russian;      // Cyrillic
    int16_t greek;
} g_charsets;

const IniKey k_charset_keys[] = {
    ini_flag("ALLOW_CHARSET_DEFAULT", &g_charsets.other, 0, INI_READ_ONLY),
    ini_flag("ALLOW_CHARSET_EASTEUROPE", &g_charsets.east_europe, 0, INI_READ_ONLY),
    ini_flag("ALLOW_CHARSET_RUSSIAN", &g_charsets.russian, 0, INI_READ_ONLY),
    ini_flag("ALLOW_CHARSET_GREEK", &g_charsets.greek, 0, INI_READ_ONLY),
};
const IniTable k_charset_table = ini_table(k_charset_keys);

// True when a font of that coverage is listed.
bool admitted(unsigned coverage, const CharsetKeys& allow)
{
    if (coverage & (FONTSYS_LATIN | FONTSYS_SYMBOL)) return true;
    return (allow.east_europe && (coverage & FONTSYS_EASTEUROPE)) || (allow.russian && (coverage & FONTSYS_CYRILLIC)) ||
           (allow.greek && (coverage & FONTSYS_GREEK)) || (allow.other && coverage == 0);
}

// ---------------------------------------------------------------- glyphs

// Loads the character's glyph: metrics, and with `outline` its converted
// outline into font->converted. 0, TT_ERR_NO_GLYPH or TT_ERR_PLATFORM.
int load(TtFont* font, const char* ch, FontsysMetrics* m, bool outline)
{
    const uint8_t ansi = converted(ch);
    if (ansi == '\r' || ansi == '\n') return TT_ERR_NO_GLYPH;
    if (fontsys_load_glyph(font->face, glyph_of(font, ansi), m, outline ? &font->native : nullptr) != 0)
        return TT_ERR_PLATFORM;
    if (outline) {
        const size_t words = font->native.length;
        const size_t room = font_tt_convert_room(words);
        if (font->converted.size() < room) font->converted.resize(room);
        font->converted_count = font_tt_convert(font->native.words.data(), words, font->converted.data(), room,
                                                font->scale, -double(m->origin_x) * font->scale, 0.0);
        font->converted_code = uint8_t(*ch);
    }
    return 0;
}

const TtFont::Slot* slot_of(const TtFont* font, uint8_t code)
{
    for (int k = 0; k < font->cache_count; ++k)
        if (font->cache[k].code == code) return &font->cache[k];
    return nullptr;
}

int copy_out(const GlyphPoint* from, int have, GlyphPoint* buf, int first, int* count)
{
    const int n = first >= have ? 0 : std::min(*count, have - first);
    if (n > 0) std::memcpy(buf, from + first, size_t(n) * sizeof(GlyphPoint));
    *count = n;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- conversion

size_t font_tt_convert_room(size_t words)
{
    // A record's point gives at most four points, a polygon's header two.
    return 2 * words + 4;
}

int font_tt_convert(const int64_t* native, size_t words, GlyphPoint* out, size_t room, double scale, double dx,
                    double dy)
{
    if (!out || room < font_tt_convert_room(words)) return -1;
    Converter c{out, room, scale, dx, dy};
    long previous = -1;
    size_t pos = 0;
    while (native && pos + FONTSYS_POLYGON_WORDS <= words && native[pos] == FONTSYS_POLYGON) {
        const int64_t size = native[pos + 1];
        if (size < FONTSYS_POLYGON_WORDS || uint64_t(size) > words - pos) break;
        const size_t end = pos + size_t(size);
        c.begin_polygon(native + pos + 2, previous);
        for (size_t r = pos + FONTSYS_POLYGON_WORDS; r + FONTSYS_RECORD_WORDS <= end;) {
            const int64_t type = native[r], count = native[r + 1];
            if (count < 0 || uint64_t(count) > (end - r - FONTSYS_RECORD_WORDS) / 2) break;
            const int64_t* pts = native + r + FONTSYS_RECORD_WORDS;
            if (type == FONTSYS_LINE) c.line_record(pts, count);
            if (type == FONTSYS_QSPLINE) c.quadratic_record(pts, count);
            if (type == FONTSYS_CSPLINE) c.cubic_record(pts, count);
            r += FONTSYS_RECORD_WORDS + 2 * size_t(count);
        }
        previous = c.end_polygon();
        pos = end;
    }
    // A last polygon of one or two points is no outline.
    if (previous == 1 || previous == 2) c.n -= size_t(previous);
    c.corner_pass();
    return int(c.n);
}

// ---------------------------------------------------------------- driver

std::string font_tt_enum()
{
    const IniTable* const tables[] = {&k_charset_table};
    ini_load_keys(app_settings_section(), tables, 1, 0);
    std::string names;
    for (const FontsysFont& f : fontsys_list()) {
        const std::string& utf8 = f.full_names.front();
        if (utf8.empty() || utf8[0] == 7 || !admitted(f.coverage, g_charsets) || !utf8_fits_cp1252(utf8)) continue;
        std::string name = utf8_to_cp1252(utf8);
        if (name.find(';') != std::string::npos || !font_name_is_plain(name.c_str())) continue;
        names += name;
        names += ';';
    }
    return names;
}

bool font_tt_suggest(const char* family, char* name, size_t size)
{
    if (!family || !name || size == 0) return false;
    name[0] = '\0';
    FontsysFont found;
    if (!fontsys_match(cp1252_to_utf8(family), &found) || found.full_names.empty()) return false;
    const std::string& utf8 = found.full_names.front();
    if (!utf8_fits_cp1252(utf8)) return false;
    const std::string text = utf8_to_cp1252(utf8);
    if (text.empty() || text.size() >= size || !font_name_is_plain(text.c_str())) return false;
    std::memcpy(name, text.c_str(), text.size() + 1);
    return true;
}

TtFont* font_tt_open(const char* path)
{
    if (!path || !std::strstr(path, TT_DIR_PATH)) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    if (!*name) return nullptr;

    // Fonts covering Western Latin or symbols first, then any; the last
    // match wins.
    std::vector<FontsysFont> found = fontsys_find(cp1252_to_utf8(name));
    std::stable_partition(found.begin(), found.end(),
                          [](const FontsysFont& f) { return !(f.coverage & (FONTSYS_LATIN | FONTSYS_SYMBOL)); });
    FontsysFace* face = nullptr;
    for (auto it = found.rbegin(); it != found.rend() && !face; ++it) face = fontsys_open(*it);
    if (!face) return nullptr;

    TtFont* font = new (std::nothrow) TtFont();
    if (!font) {
        fontsys_close(face);
        return nullptr;
    }
    font->face_name = name;
    font->face = face;
    font->unit_factor = fontsys_is_cff(face) ? TT_CFF_UNIT_FACTOR : 1.0;
    font->converted_code = -1;
    font->converted_count = 0;
    // The letter height is the height of "H", or the ascent when that is
    // smaller.
    const double height = TT_UNITS * font->unit_factor;
    font->scale = 1.0;
    if (int32_t ascent = fontsys_ascent(face)) font->scale = height / ascent;
    FontsysMetrics h{};
    if (fontsys_load_glyph(face, glyph_of(font, 'H'), &h, nullptr) == 0 && h.origin_y > 0)
        font->scale = std::max(font->scale, height / h.origin_y);
    return font;
}

int font_tt_close(TtFont* font)
{
    if (!font) return 0;
    fontsys_close(font->face);
    delete font;
    return 0;
}

int font_tt_get_info(int selector, TtFont* font, float* out)
{
    if (selector != FONT_INFO_UNITS || !font) return -1;
    if (out) *out = float(TT_UNITS * font->unit_factor);
    return 0;
}

int font_tt_glyph_info(TtFont* font, const char* ch, GlyphInfo* info)
{
    if (!font || !ch || !info) return TT_ERR_PLATFORM;
    info->units = float(TT_UNITS * font->unit_factor);
    FontsysMetrics m{};
    int r = load(font, ch, &m, true);
    if (r != 0) return r;
    const double s = font->scale;
    info->point_count = font->converted_count;
    info->xmin = 0;
    info->xmax = float(m.box_width * s);
    info->ymax = float(m.origin_y * s);
    info->ymin = float(m.origin_y * s - m.box_height * s);
    info->advance = float(m.box_width * s);
    info->left_space = float(m.origin_x * s);
    info->right_space = 0;
    return 0;
}

int font_tt_points(TtFont* font, const char* ch, GlyphPoint* buf, int first, int* count)
{
    if (!font || !ch || !buf || !count || first < 0 || *count < 0) return TT_ERR_PLATFORM;
    const uint8_t code = uint8_t(*ch);
    if (const TtFont::Slot* s = slot_of(font, code))
        return copy_out(s->points.data(), int(s->points.size()), buf, first, count);
    if (font->converted_code != code) {
        FontsysMetrics m{};
        int r = load(font, ch, &m, true);
        if (r != 0) {
            *count = 0;
            return r;
        }
    }
    copy_out(font->converted.data(), font->converted_count, buf, first, count);
    if (font->cache_count < TT_CACHE_SLOTS && converted(ch) != CONVERTED_EURO_SLOT) {
        TtFont::Slot& s = font->cache[font->cache_count];
        s.code = code;
        s.points.assign(font->converted.begin(), font->converted.begin() + font->converted_count);
        ++font->cache_count;
    }
    return 0;
}

int font_tt_pair_spacing(TtFont* font, const char* left, const char* right, double* out, int)
{
    if (out) *out = 0.0;
    if (!font || !left || !right || !out) return 0;
    const uint32_t gl = glyph_of(font, converted(left));
    const uint32_t gr = glyph_of(font, converted(right));
    FontsysMetrics l{}, r{};
    double spacing = 0.0;
    if (fontsys_load_glyph(font->face, gl, &l, nullptr) == 0 && fontsys_load_glyph(font->face, gr, &r, nullptr) == 0)
        spacing = double(l.advance) - l.origin_x - l.box_width + r.origin_x;
    spacing += fontsys_kerning(font->face, gl, gr);
    *out = spacing * font->scale;
    return 0;
}

// ---------------------------------------------------------------- the class

static int cls_info(void* font, int selector, void* out)
{
    return font_tt_get_info(selector, static_cast<TtFont*>(font), static_cast<float*>(out));
}

static int cls_glyph(void* font, const char* ch, GlyphInfo* out)
{
    return font_tt_glyph_info(static_cast<TtFont*>(font), ch, out);
}

static int cls_spacing(void* font, const char* left, const char* right, double* out, int option)
{
    return font_tt_pair_spacing(static_cast<TtFont*>(font), left, right, out, option);
}

static int cls_points(void* font, const char* ch, GlyphPoint* buf, int first, int* count)
{
    return font_tt_points(static_cast<TtFont*>(font), ch, buf, first, count);
}

static const char* cls_virtual_dir(int list)
{
    static char dir[64] = "";
    if (!dir[0]) std::snprintf(dir, sizeof dir, "%s,%s", TT_DIR_PATH, TT_DIR_NAME);
    return list == FONT_LIST_FONTS ? dir : nullptr;
}

static int cls_match_dir(const char* path)
{
    return std::strcmp(path, TT_DIR_PATH) == 0 ? 1 : 0;
}

const GlyphDriverClass tt_driver_class = {
    .name = "truetype",
    .priority = GLYPHDRV_PRIORITY_TRUETYPE,
    .mask = MSG_CLASS_FONT,
    .open = glyphdrv_open_slot<TtFont, font_tt_open>,
    .open_logo = nullptr,
    .close = glyphdrv_close_slot<TtFont, font_tt_close>,
    .info = cls_info,
    .glyph = cls_glyph,
    .spacing = cls_spacing,
    .points = cls_points,
    .filter = nullptr,
    .probe = nullptr,
    .cache = nullptr,
    .remove = nullptr,
    .virtual_dir = cls_virtual_dir,
    .match_dir = cls_match_dir,
    .enum_names = font_tt_enum,
    .has_preview = nullptr,
    .get_preview = nullptr,
    .get_objects = nullptr,
    .other = nullptr,
    .start = [] { fontsys_init(); },
    .stop = fontsys_exit,
};

GLYPHDRV_MODULE(tt_driver_class, font_tt_init, font_tt_exit, font_tt_driver)
