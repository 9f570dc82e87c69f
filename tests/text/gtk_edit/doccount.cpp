// Reads a document with the program's own reader and prints what the
// display tests compare: the number of objects a user sees (group members
// and the hidden partners of linked pairs not counted), then one line per
// such object: its type, its height in millimetres and, for a text, its
// text in UTF-8 (lines joined by '|'). Exit 0 when the file was read, 1
// when not.
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "platform/os/charset.h"
#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The document read, kept until the process ends.
DocContext* volatile g_doc = nullptr;

// The stored text (CP850, the euro as 0xFE) in UTF-8.
std::string text_of(const DocObject* o)
{
    std::string s;
    for (const char* p = o->tail.text.text; p && *p; ++p) {
        const uint8_t b = uint8_t(*p);
        if (b == '\r') continue;
        if (b == '\n') {
            s += '|';
            continue;
        }
        s += char(b == 0xFE ? 0x80 : b < 0x80 ? b : cp850_to_cp1252(b, '?'));
    }
    return cp1252_to_utf8(s);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: doccount FILE.mor\n");
        return 2;
    }
    xvt_headless_open(800, 600);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    g_doc = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
    DocContext* d = g_doc;
    if (!d) return 1;
    d->stored_preview = -1;
    d->view.scale_x = d->view.scale_y = 1.0;
    d->object_defaults.width_factor = 1.0;
    const int read = doc_read(f, d, DOC_READ_SILENT);
    std::fclose(f);
    if (read != 1) {
        std::fprintf(stderr, "%s: not read\n", argv[1]);
        return 1;
    }
    int count = 0;
    std::string lines;
    for (const DocObject* o = d->first_object; o; o = o->next) {
        if (o->flags & (OBJF_MEMBER | OBJF_HIDDEN)) continue;
        ++count;
        char head[64];
        std::snprintf(head, sizeof head, "%d %.3f", o->type, o->height);
        lines += head;
        if (o->type == OBJ_TEXT) lines += " " + text_of(o);
        lines += "\n";
    }
    std::printf("objects %d\n%s", count, lines.c_str());
    return 0;
}
