#include "platform/fontsys/fontsys.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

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
    out.push_back({FONTSYS_EASTEUROPE, {0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x10C, 0x10D, 0x10E, 0x10F,
                                        0x110, 0x111, 0x118, 0x119, 0x11A, 0x11B, 0x139, 0x13A, 0x13D, 0x13E,
                                        0x141, 0x142, 0x143, 0x144, 0x147, 0x148, 0x150, 0x151, 0x154, 0x155,
                                        0x158, 0x159, 0x15A, 0x15B, 0x15E, 0x15F, 0x160, 0x161, 0x162, 0x163,
                                        0x164, 0x165, 0x16E, 0x16F, 0x170, 0x171, 0x179, 0x17A, 0x17B, 0x17C,
                                        0x17D, 0x17E}});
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

// The outline fonts matching a pattern (null: all).
std::vector<FontsysFont> list_matching(FcPattern* pattern)
{
    std::vector<FontsysFont> out;
    if (!FcInit()) return out;
    FcPattern* all = pattern ? nullptr : FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FULLNAME, FC_FILE, FC_INDEX, FC_CHARSET, FC_FONTFORMAT, FC_SYMBOL, nullptr);
    FcFontSet* set = os ? FcFontList(nullptr, pattern ? pattern : all, os) : nullptr;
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

// Builds the native outline while FreeType walks a glyph's contours; the
// walk hands over coordinates already shifted into 16.16 fixed point.
struct OutlineBuilder {
    std::vector<int64_t>* words;
    size_t polygon_at = SIZE_MAX;  // header of the open polygon
    size_t record_at = SIZE_MAX;   // head of the open line record

    void end_polygon()
    {
        if (polygon_at != SIZE_MAX) (*words)[polygon_at + 1] = int64_t(words->size() - polygon_at);
        polygon_at = SIZE_MAX;
        record_at = SIZE_MAX;
    }
    void point(const FT_Vector* v)
    {
        words->push_back(v->x);
        words->push_back(v->y);
    }
    void record(int64_t type, int64_t count)
    {
        record_at = type == FONTSYS_LINE ? words->size() : SIZE_MAX;
        words->push_back(type);
        words->push_back(count);
    }
};

int move_to(const FT_Vector* to, void* user)
{
    OutlineBuilder* b = static_cast<OutlineBuilder*>(user);
    b->end_polygon();
    b->polygon_at = b->words->size();
    b->words->push_back(FONTSYS_POLYGON);
    b->words->push_back(0);
    b->point(to);
    return 0;
}

int line_to(const FT_Vector* to, void* user)
{
    OutlineBuilder* b = static_cast<OutlineBuilder*>(user);
    if (b->polygon_at == SIZE_MAX) return 1;
    if (b->record_at == SIZE_MAX)
        b->record(FONTSYS_LINE, 1);
    else
        ++(*b->words)[b->record_at + 1];
    b->point(to);
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    OutlineBuilder* b = static_cast<OutlineBuilder*>(user);
    if (b->polygon_at == SIZE_MAX) return 1;
    b->record(FONTSYS_QSPLINE, 2);
    b->point(control);
    b->point(to);
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    OutlineBuilder* b = static_cast<OutlineBuilder*>(user);
    if (b->polygon_at == SIZE_MAX) return 1;
    b->record(FONTSYS_CSPLINE, 3);
    b->point(c1);
    b->point(c2);
    b->point(to);
    return 0;
}

const FT_Outline_Funcs k_outline_funcs = {move_to, line_to, conic_to, cubic_to, 16, 0};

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

int fontsys_load_glyph(FontsysFace* face, uint32_t glyph, FontsysMetrics* metrics, std::vector<int64_t>* outline)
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
    if (outline) {
        outline->clear();
        OutlineBuilder b{outline};
        if (FT_Outline_Decompose(&slot->outline, &k_outline_funcs, &b) != 0) {
            outline->clear();
            return -1;
        }
        b.end_polygon();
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
