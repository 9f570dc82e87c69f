// morinfo FILE.mor: reads a document with the program's own reader and
// prints what the end-to-end test compares with the running program: a line
// "objects N", then one line per object, "object INDEX type TYPE". Exit 1
// when the file cannot be read.
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "render/vcache.h"
#include "samplegen/docsample.h"
#include "ui/doccontext.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.mor\n", argv[0]);
        return 2;
    }
    xvt_headless_open(800, 600);
    layr_init();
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
        for (DocObject* o = doc->first_object; o; o = o->next, ++i) std::printf("object %d type %d\n", i, (int)o->type);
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
