#include "platform/fontsys/fontsys.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------- coverage

// The letters by which an alphabet's coverage is judged: a font covers the
// alphabet when it holds every one of them.
struct Alphabet {
    unsigned bit;
    std::vector<uint32_t> letters;
};

void add_range(std::vector<uint32_t>& v, uint32_t from, uint32_t to)
{
    for (uint32_t c = from; c <= to; ++c) v.push_back(c);
}

std::vector<Alphabet> make_alphabets()
{
    std::vector<Alphabet> out;
    Alphabet latin{FONTSYS_LATIN, {}};
    add_range(latin.letters, '0', '9');
    add_range(latin.letters, 'A', 'Z');
    add_range(latin.letters, 'a', 'z');
    add_range(latin.letters, 0xC0, 0xFF);  // the accented letters of Windows-1252
    out.push_back(latin);
    // The letters of Windows-1250 that Windows-1252 lacks.
    out.push_back({FONTSYS_EASTEUROPE,
                   {0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x10C, 0x10D, 0x10E, 0x10F, 0x110, 0x111, 0x118,
                    0x119, 0x11A, 0x11B, 0x139, 0x13A, 0x13D, 0x13E, 0x141, 0x142, 0x143, 0x144, 0x147, 0x148,
                    0x150, 0x151, 0x154, 0x155, 0x158, 0x159, 0x15A, 0x15B, 0x15E, 0x15F, 0x160, 0x161, 0x162,
                    0x163, 0x164, 0x165, 0x16E, 0x16F, 0x170, 0x171, 0x179, 0x17A, 0x17B, 0x17C, 0x17D, 0x17E}});
    Alphabet cyrillic{FONTSYS_CYRILLIC, {0x401, 0x451}};
    add_range(cyrillic.letters, 0x410, 0x44F);
    out.push_back(cyrillic);
    Alphabet greek{FONTSYS_GREEK, {}};
    add_range(greek.letters, 0x391, 0x3A1);
    add_range(greek.letters, 0x3A3, 0x3A9);
    add_range(greek.letters, 0x3B1, 0x3C9);
    out.push_back(greek);
    return out;
}

unsigned coverage_of(FcPattern* p, const std::vector<Alphabet>& alphabets)
{
    unsigned bits = 0;
    FcBool symbol = FcFalse;
    if (FcPatternGetBool(p, FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol) bits |= FONTSYS_SYMBOL;
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return bits;
    for (const Alphabet& a : alphabets) {
        bool all = true;
        for (uint32_t c : a.letters)
            if (!FcCharSetHasChar(cs, c)) {
                all = false;
                break;
            }
        if (all) bits |= a.bit;
    }
    return bits;
}

// ---------------------------------------------------------------- listing

bool outline_format(FcPattern* p)
{
    FcChar8* format = nullptr;
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) return false;
    const char* f = reinterpret_cast<const char*>(format);
    return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

bool font_of(FcPattern* p, const std::vector<Alphabet>& alphabets, FontsysFont* out)
{
    if (!outline_format(p)) return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    out->file = reinterpret_cast<const char*>(file);
    int index = 0;
    out->index = FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    out->full_names.clear();
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FULLNAME, i, &name) == FcResultMatch; ++i)
        if (name) out->full_names.emplace_back(reinterpret_cast<const char*>(name));
    out->coverage = coverage_of(p, alphabets);
    return !out->full_names.empty();
}

FcConfig* g_config = nullptr;

// The outline fonts matching a pattern (null: all).
std::vector<FontsysFont> list_matching(FcPattern* pattern)
{
    std::vector<FontsysFont> out;
    FcConfig* config = g_config ? g_config : FcInitLoadConfigAndFonts();
    if (!config) return out;
    FcPattern* all = pattern ? nullptr : FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FULLNAME, FC_FILE, FC_INDEX, FC_CHARSET, FC_FONTFORMAT, FC_SYMBOL, nullptr);
    FcFontSet* set = os ? FcFontList(config, pattern ? pattern : all, os) : nullptr;
    if (set) {
        const std::vector<Alphabet> alphabets = make_alphabets();
        for (int i = 0; i < set->nfont; ++i) {
            FontsysFont f;
            if (font_of(set->fonts[i], alphabets, &f)) out.push_back(std::move(f));
        }
        FcFontSetDestroy(set);
    }
    if (os) FcObjectSetDestroy(os);
    if (all) FcPatternDestroy(all);
    if (config != g_config) FcConfigDestroy(config);
    return out;
}

// ---------------------------------------------------------------- FreeType

FT_Library g_library = nullptr;
int g_faces = 0;

bool library_up()
{
    if (g_library) return true;
    return FT_Init_FreeType(&g_library) == 0;
}

void library_release()
{
    if (g_faces == 0 && g_library) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}

// Writes the native outline of a FreeType outline: the contours walked as
// FreeType's own decomposition walks them (a contour may begin off the
// curve; two controls in a row imply the on-curve point between them; the
// contour is closed by a line back to its start unless a spline ends
// there), coordinates shifted into 16.16 fixed point.
class OutlineWriter {
  public:
    explicit OutlineWriter(FontsysOutline* out) : out_(out) {}

    bool write(const FT_Outline& o)
    {
        // At most: per contour a header, a closing line record and a last
        // spline record; per point a spline record of two points.
        const size_t bound = size_t(o.n_contours) * 12 + size_t(o.n_points) * 6 + 8;
        if (out_->words.size() < bound) out_->words.resize(bound);
        w_ = out_->words.data();
        n_ = 0;
        int first = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            const int last = o.contours[c];
            if (last < first || last >= o.n_points || !contour(o, first, last)) return false;
            first = last + 1;
        }
        out_->length = n_;
        return true;
    }

  private:
    struct V {
        int64_t x, y;
    };
    static V at(const FT_Outline& o, int i) { return {int64_t(o.points[i].x) * 65536, int64_t(o.points[i].y) * 65536}; }
    static char tag(const FT_Outline& o, int i) { return FT_CURVE_TAG(o.tags[i]); }
    static V mid(V a, V b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

    void word(int64_t v) { w_[n_++] = v; }
    void point(V v)
    {
        word(v.x);
        word(v.y);
    }
    void line(V v)
    {
        if (line_at_ == SIZE_MAX) {
            line_at_ = n_;
            word(FONTSYS_LINE);
            word(0);
        }
        ++w_[line_at_ + 1];
        point(v);
    }
    void conic(V c, V to)
    {
        line_at_ = SIZE_MAX;
        word(FONTSYS_QSPLINE);
        word(2);
        point(c);
        point(to);
    }
    void cubic(V c1, V c2, V to)
    {
        line_at_ = SIZE_MAX;
        word(FONTSYS_CSPLINE);
        word(3);
        point(c1);
        point(c2);
        point(to);
    }

    bool contour(const FT_Outline& o, int first, int last)
    {
        V start = at(o, first);
        int i = first, limit = last;
        if (tag(o, first) == FT_CURVE_TAG_CUBIC) return false;
        if (tag(o, first) == FT_CURVE_TAG_CONIC) {
            // Begin at the last point when it is on the curve, else between
            // the first and the last control.
            if (tag(o, last) == FT_CURVE_TAG_ON) {
                start = at(o, last);
                --limit;
            } else {
                start = mid(start, at(o, last));
            }
            --i;
        }
        const size_t header = n_;
        word(FONTSYS_POLYGON);
        word(0);
        point(start);
        line_at_ = SIZE_MAX;
        bool closed = false;
        while (i < limit && !closed) {
            ++i;
            const char t = tag(o, i);
            if (t == FT_CURVE_TAG_ON) {
                line(at(o, i));
            } else if (t == FT_CURVE_TAG_CONIC) {
                V control = at(o, i);
                for (;;) {
                    if (i >= limit) {
                        conic(control, start);
                        closed = true;
                        break;
                    }
                    ++i;
                    const V v = at(o, i);
                    if (tag(o, i) == FT_CURVE_TAG_ON) {
                        conic(control, v);
                        break;
                    }
                    if (tag(o, i) != FT_CURVE_TAG_CONIC) return false;
                    conic(control, mid(control, v));
                    control = v;
                }
            } else {
                if (i + 1 > limit || tag(o, i + 1) != FT_CURVE_TAG_CUBIC) return false;
                const V c1 = at(o, i), c2 = at(o, i + 1);
                i += 2;
                if (i <= limit) {
                    cubic(c1, c2, at(o, i));
                } else {
                    cubic(c1, c2, start);
                    closed = true;
                }
            }
        }
        if (!closed) line(start);
        w_[header + 1] = int64_t(n_ - header);
        return true;
    }

    FontsysOutline* out_;
    int64_t* w_ = nullptr;
    size_t n_ = 0;
    size_t line_at_ = SIZE_MAX;  // head of the open line record
};

// PostScript outlines (Type 1, CFF) run counter-clockwise round what they
// fill, TrueType's clockwise; every face's glyphs are handed on the
// TrueType way round, as the kernel's rule runs outlines (its contours
// grow outwards by a positive distance). Each contour is reversed, then
// begun at a point on the curve, as the writer begins one.
void run_as_truetype(FT_Outline& o)
{
    if (FT_Outline_Get_Orientation(&o) != FT_ORIENTATION_POSTSCRIPT) return;
    FT_Outline_Reverse(&o);
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        const int last = o.contours[c];
        if (last < first || last >= o.n_points) return;
        int on = first;
        while (on <= last && FT_CURVE_TAG(o.tags[on]) != FT_CURVE_TAG_ON) ++on;
        if (on <= last && on > first) {
            std::rotate(o.points + first, o.points + on, o.points + last + 1);
            std::rotate(o.tags + first, o.tags + on, o.tags + last + 1);
        }
        first = last + 1;
    }
}

int32_t clamp32(FT_Pos v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

}  // namespace

struct FontsysFace {
    FT_Face face = nullptr;
    FT_CharMap unicode = nullptr;
    FT_CharMap symbol = nullptr;
    bool cff = false;
};

int fontsys_init()
{
    if (!g_config) g_config = FcInitLoadConfigAndFonts();
    return g_config ? 0 : -1;
}

void fontsys_exit()
{
    if (g_config) FcConfigDestroy(g_config);
    g_config = nullptr;
}

std::vector<FontsysFont> fontsys_list()
{
    return list_matching(nullptr);
}

std::vector<FontsysFont> fontsys_find(const std::string& name)
{
    std::vector<FontsysFont> out;
    if (name.empty()) return out;
    FcPattern* p = FcPatternCreate();
    if (!p) return out;
    FcPatternAddString(p, FC_FULLNAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    // fontconfig compares names without case: the exact name decides here.
    for (FontsysFont& f : list_matching(p)) {
        for (const std::string& n : f.full_names)
            if (n == name) {
                out.push_back(std::move(f));
                break;
            }
    }
    FcPatternDestroy(p);
    return out;
}

bool fontsys_match(const std::string& family, FontsysFont* out)
{
    if (!out) return false;
    FcConfig* config = g_config ? g_config : FcInitLoadConfigAndFonts();
    if (!config) return false;
    bool found = false;
    FcPattern* p = FcPatternCreate();
    if (p) {
        if (!family.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(p, FC_OUTLINE, FcTrue);
        FcConfigSubstitute(config, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, p, &result);
        if (match) {
            found = font_of(match, make_alphabets(), out);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(p);
    }
    if (config != g_config) FcConfigDestroy(config);
    return found;
}

FontsysFace* fontsys_open(const FontsysFont& font)
{
    if (!library_up()) return nullptr;
    FontsysFace* f = new (std::nothrow) FontsysFace();
    if (!f) {
        library_release();
        return nullptr;
    }
    if (FT_New_Face(g_library, font.file.c_str(), font.index, &f->face) != 0 || !FT_IS_SCALABLE(f->face)) {
        if (f->face) FT_Done_Face(f->face);
        delete f;
        library_release();
        return nullptr;
    }
    ++g_faces;
    for (int i = 0; i < f->face->num_charmaps; ++i) {
        FT_CharMap m = f->face->charmaps[i];
        if (m->encoding == FT_ENCODING_UNICODE && !f->unicode) f->unicode = m;
        if (m->encoding == FT_ENCODING_MS_SYMBOL && !f->symbol) f->symbol = m;
    }
    if (f->unicode) FT_Set_Charmap(f->face, f->unicode);
    const char* format = FT_Get_Font_Format(f->face);
    f->cff = format && std::strcmp(format, "CFF") == 0;
    return f;
}

void fontsys_close(FontsysFace* face)
{
    if (!face) return;
    FT_Done_Face(face->face);
    delete face;
    --g_faces;
    library_release();
}

bool fontsys_is_cff(const FontsysFace* face)
{
    return face && face->cff;
}

int32_t fontsys_units_per_em(const FontsysFace* face)
{
    return face ? int32_t(face->face->units_per_EM) : 0;
}

int32_t fontsys_ascent(const FontsysFace* face)
{
    if (!face) return 0;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender > 0) return os2->sTypoAscender;
    return face->face->ascender > 0 ? face->face->ascender : 0;
}

uint32_t fontsys_glyph_index(const FontsysFace* face, uint32_t codepoint, uint8_t byte)
{
    if (!face) return 0;
    FT_Face f = face->face;
    FT_UInt g = 0;
    if (face->unicode) {
        if (f->charmap != face->unicode) FT_Set_Charmap(f, face->unicode);
        g = FT_Get_Char_Index(f, codepoint);
    }
    if (!g && face->symbol) {
        FT_Set_Charmap(f, face->symbol);
        g = FT_Get_Char_Index(f, 0xF000u + byte);
        if (!g) g = FT_Get_Char_Index(f, byte);
        if (face->unicode) FT_Set_Charmap(f, face->unicode);
    }
    return g;
}

int fontsys_load_glyph(FontsysFace* face, uint32_t glyph, FontsysMetrics* metrics, FontsysOutline* outline)
{
    if (!face) return -1;
    if (FT_Load_Glyph(face->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return -1;
    FT_GlyphSlot slot = face->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return -1;
    if (metrics) {
        metrics->advance = clamp32(slot->metrics.horiAdvance);
        metrics->origin_x = clamp32(slot->metrics.horiBearingX);
        metrics->origin_y = clamp32(slot->metrics.horiBearingY);
        metrics->box_width = clamp32(slot->metrics.width);
        metrics->box_height = clamp32(slot->metrics.height);
    }
    if (outline) run_as_truetype(slot->outline);
    if (outline && !OutlineWriter(outline).write(slot->outline)) {
        outline->length = 0;
        return -1;
    }
    return 0;
}

int32_t fontsys_kerning(FontsysFace* face, uint32_t left, uint32_t right)
{
    if (!face || !FT_HAS_KERNING(face->face)) return 0;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(face->face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return clamp32(k.x);
}
