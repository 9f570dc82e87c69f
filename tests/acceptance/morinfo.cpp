// morinfo FILE.mor: reads a document with the program's own reader and
// prints what the end-to-end test compares with the running program: a line
// "objects N", then one line per object, "object INDEX type TYPE at X Y"
// (its position in mm), and for
// each text a line "font INDEX<TAB>FONT<TAB>DIRECTORY" and a line "text
// INDEX<TAB>align ALIGNMENT<TAB>runs FONT,FONT..." (the fonts of its runs),
// and for each object a line "colour INDEX<TAB>RRGGBB<TAB>NAME<TAB>MODEL
// C/M/Y/K" (its packed colour and its colour record); for each text a line
// "chars INDEX<TAB>HEX" (its stored bytes in hexadecimal) and a line
// "runcolours INDEX<TAB>NAME MODEL C/M/Y/K<TAB>..." (the colour record of
// each run); for each object with an outline a line "layers INDEX<TAB>NAME
// MODEL C/M/Y/K<TAB>..." (the colour of each layer). Exit 1 when the file
// cannot be read.
//
// morinfo --glyph FONTFILE CODE: FreeType's reading of one character of a
// font file, "glyph CONTOURS WIDTH HEIGHT" in font units (exit 1 when the
// font or the character is missing).
//
// morinfo --naming FONT IN.mor OUT.mor: writes IN.mor as OUT.mor with its
// first text outside groups (the object and its runs) naming FONT, a font
// the machine may lack (exit 1 when IN.mor has no such text or a file
// cannot be read or written).
//
// morinfo --fnt FILE.FNT: the program's own reading of a font file, "fnt
// GLYPHS POINTS NAME" (its glyph count, point slots and font name; exit 1
// when the file is no font the program reads).
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/object.h"
#include "document/textrec.h"
#include "geometry/container.h"
#include "fonts/fntfile.h"
#include "geometry/layer.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "render/vcache.h"
#include "samplegen/docsample.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static int glyph_info(const char* file, unsigned long code)
{
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    int status = 1;
    if (FT_Init_FreeType(&lib) != 0) return 1;
    const FT_UInt index = FT_New_Face(lib, file, 0, &face) == 0 ? FT_Get_Char_Index(face, code) : 0;
    if (index && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox b{};
        FT_Outline_Get_CBox(&face->glyph->outline, &b);
        std::printf("glyph %d %ld %ld\n", int(face->glyph->outline.n_contours), long(b.xMax - b.xMin),
                    long(b.yMax - b.yMin));
        status = 0;
    } else {
        std::fprintf(stderr, "%s: no outline for U+%04lX\n", file, code);
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return status;
}

// A colour record as a tab and "NAME MODEL C/M/Y/K".
static void print_colour(const ColorSpec& c)
{
    std::printf("\t%.*s %d %d/%d/%d/%d", int(sizeof c.name), c.name, int(c.model), int(c.c), int(c.m), int(c.y),
                int(c.k));
}

static int fnt_info(const char* file)
{
    FntFile font;
    std::string why;
    if (!fnt_read_file(file, &font, &why)) {
        std::fprintf(stderr, "%s: %s\n", file, why.c_str());
        return 1;
    }
    std::printf("fnt %d %u %.*s\n", int(font.header.char_count), unsigned(font.header.point_total), FNT_NAME_CHARS,
                reinterpret_cast<const char*>(font.header.font_name));
    return 0;
}

// The first text outside groups and its runs name `font`.
static bool name_first_text(DocContext* doc, const char* font)
{
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o->type != OBJ_TEXT || (o->flags & OBJF_MEMBER)) continue;
        std::snprintf(o->name, sizeof o->name, "%s", font);
        std::snprintf(o->style_name, sizeof o->style_name, "Normal");
        ObjTextTail& t = o->tail.text;
        for (int i = 0; t.runs && i < t.run_count; ++i) {
            std::snprintf(t.runs[i].font_name, sizeof t.runs[i].font_name, "%s", font);
            std::snprintf(t.runs[i].font_dir, sizeof t.runs[i].font_dir, "Normal");
        }
        return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--fnt") == 0) return fnt_info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--glyph") == 0) return glyph_info(argv[2], std::strtoul(argv[3], nullptr, 0));
    const bool naming = argc == 5 && std::strcmp(argv[1], "--naming") == 0;
    if (argc != 2 && !naming) {
        std::fprintf(stderr, "usage: %s FILE.mor | --naming FONT IN.mor OUT.mor\n", argv[0]);
        return 2;
    }
    const char* in = naming ? argv[3] : argv[1];
    xvt_headless_open(800, 600);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
    out_screen_init();
    vcache_init();
    DocContext* doc = docsample_empty();
    FILE* f = os_fopen(in, "rb");
    const int read = f && doc ? doc_read(f, doc, DOC_READ_SILENT) : 0;
    if (f) std::fclose(f);
    bool ok = read != 0;
    if (read && naming) {
        ok = name_first_text(doc, argv[2]) && doc_save_quiet(doc, argv[4], 0, DOC_MODE_CURRENT) == 1;
        if (!ok) std::fprintf(stderr, "%s: no text outside groups, or %s cannot be written\n", in, argv[4]);
    } else if (read) {
        std::printf("objects %d\n", (int)doc->object_count);
        int i = 0;
        for (DocObject* o = doc->first_object; o; o = o->next, ++i) {
            std::printf("object %d type %d at %.3f %.3f\n", i, (int)o->type, o->x, o->y);
            if (o->type == OBJ_TEXT) {
                std::printf("font %d\t%s\t%s\n", i, o->name, o->style_name);
                const ObjTextTail& t = o->tail.text;
                std::printf("text %d\talign %d\truns ", i, int(o->text_align));
                for (int k = 0; t.runs && k < t.run_count; ++k) std::printf("%s%s", k ? "," : "", t.runs[k].font_name);
                std::printf("\n");
                std::printf("chars %d\t", i);
                for (const char* c = t.text; c && *c; ++c) std::printf("%02X", unsigned(uint8_t(*c)));
                std::printf("\nruncolours %d", i);
                for (int k = 0; t.runs && k < t.run_count; ++k) print_colour(t.runs[k].colour);
                std::printf("\n");
            }
            if (o->outline) {
                std::printf("layers %d", i);
                for (int k = 0; k < cnta_layer_count(o->outline); ++k) {
                    ColorSpec lc{};
                    if (PathLayer* layer = cnta_layer(o->outline, k)) layr_get_colour(layer, &lc);
                    print_colour(lc);
                }
                std::printf("\n");
            }
            const ColorSpec& c = o->color_spec;
            std::printf("colour %d\t%06X\t%.*s\t%d %d/%d/%d/%d\n", i, unsigned(o->color & 0xFFFFFF), int(sizeof c.name),
                        c.name, int(c.model), int(c.c), int(c.m), int(c.y), int(c.k));
        }
    } else {
        std::fprintf(stderr, "%s: cannot be read\n", in);
    }
    docsample_free(doc);
    vcache_exit();
    out_screen_exit();
    message_cleanupModule();
    layr_exit();
    xvt_headless_close();
    return ok ? 0 : 1;
}
