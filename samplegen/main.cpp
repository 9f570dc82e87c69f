// morvek7-samplegen OUTPUT: writes the bundled sample document. The build
// regenerates nothing by itself; run it after a change of the writer and
// commit data/samples/schild.mor (a test compares the two).
// morvek7-samplegen --gradient OUTPUT: the same sample whose star is filled
// with a linear gradient from red (left) to blue (right), for the tests of
// the real window.
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "fonts/fontmgr.h"
#include "geometry/layer.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "render/vcache.h"
#include "samplegen/docsample.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool gradient = argc == 3 && std::strcmp(argv[1], "--gradient") == 0;
    if (argc != 2 && !gradient) {
        std::fprintf(stderr, "usage: %s [--gradient] OUTPUT.mor\n", argv[0]);
        return 2;
    }
    const char* output = argv[argc - 1];
    xvt_headless_open(800, 600);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
    // The preview picture is painted through the screen output.
    out_screen_init();
    vcache_init();
    // The texts are measured in the installed fonts.
    font_init();
    DocContext* doc = docsample_new();
    if (doc) doc->doc_flags |= DOC_PREVIEW;
    if (doc && gradient && docsample_add_gradient(doc) != 0) {
        std::fprintf(stderr, "%s: the sample has no star for the gradient\n", argv[0]);
        return 1;
    }
    const int saved = doc ? doc_save(doc, output, DOC_MODE_CURRENT) : 0;
    if (!saved) std::fprintf(stderr, "%s: the sample could not be written to %s\n", argv[0], output);
    docsample_free(doc);
    font_exit();
    vcache_exit();
    out_screen_exit();
    message_cleanupModule();
    layr_exit();
    xvt_headless_close();
    return saved ? 0 : 1;
}
