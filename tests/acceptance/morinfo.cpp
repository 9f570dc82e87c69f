// morinfo FILE.mor: reads a document with the program's own reader and
// prints what the end-to-end test compares with the running program: a line
// "objects N", then one line per object, "object INDEX type TYPE at X Y"
// (its position in mm), and for
// each text a line "font INDEX<TAB>FONT<TAB>DIRECTORY" and a line "text
// INDEX<TAB>align ALIGNMENT<TAB>runs FONT,FONT..." (the fonts of its runs),
// and for each object a line "colour INDEX<TAB>RRGGBB<TAB>NAME<TAB>MODEL
// C/M/Y/K" (its packed colour and its colour record). Exit 1 when the file
// cannot be read.
//
// morinfo --glyph FONTFILE CODE: FreeType's reading of one character of a
// font file, "glyph CONTOURS WIDTH HEIGHT" in font units (exit 1 when the
// font or the character is missing).
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/object.h"
#include "document/textrec.h"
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

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--glyph") == 0) return glyph_info(argv[2], std::strtoul(argv[3], nullptr, 0));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.mor\n", argv[0]);
        return 2;
    }
    xvt_headless_open(800, 600);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
    out_screen_init();
    vcache_init();
    DocContext* doc = docsample_empty();
    FILE* f = os_fopen(argv[1], "rb");
    const int read = f && doc ? doc_read(f, doc, DOC_READ_SILENT) : 0;
    if (f) std::fclose(f);
    if (read) {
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
            }
            const ColorSpec& c = o->color_spec;
            std::printf("colour %d\t%06X\t%.*s\t%d %d/%d/%d/%d\n", i, unsigned(o->color & 0xFFFFFF), int(sizeof c.name),
                        c.name, int(c.model), int(c.c), int(c.m), int(c.y), int(c.k));
        }
    } else {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    }
    docsample_free(doc);
    vcache_exit();
    out_screen_exit();
    message_cleanupModule();
    layr_exit();
    xvt_headless_close();
    return read ? 0 : 1;
}
