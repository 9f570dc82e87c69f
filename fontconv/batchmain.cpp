// morfconv-batch SOURCE TARGET [SOURCE TARGET ...]: the converter without a
// window. Each source is classified by the converter's chain of detectors
// and converted by the converter of its type into the target, whose
// extension must be the one of that type (".FNT" for fonts, ".LGO" for
// logos). The build makes the fonts the program ships with it; nothing is
// asked: a Type 1 font's AFM file must lie beside it.
//
// Exit status: 0 when every target was written, 1 when one was not (the
// reason on standard error; the targets written so far stay), 2 for a
// wrong command line.
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/list.h"
#include "core/tempfile.h"
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvtype.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/headless.h"
#include "platform/toolkit/res.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

bool ends_with_nocase(const std::string& text, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// One source into one target; false with the reason on standard error.
bool convert_one(const char* source, const char* target)
{
    if (!os_file_exists(source)) {
        std::fprintf(stderr, "morfconv-batch: %s: cannot be read\n", source);
        return false;
    }
    const int type = fconv_detect_type(source);
    if (type < 0) {
        std::fprintf(stderr, "morfconv-batch: %s: not a font or logo of a known type\n", source);
        return false;
    }
    const FconvType& t = fconv_types[type];
    FconvConverter convert = fconv_converter(type);
    if (!convert) {
        std::fprintf(stderr, "morfconv-batch: %s: %s cannot be converted yet\n", source, t.long_name);
        return false;
    }
    if (!ends_with_nocase(target, t.extension)) {
        std::fprintf(stderr, "morfconv-batch: %s: a %s becomes a %s file, not %s\n", source, t.long_name, t.extension,
                     target);
        return false;
    }
    std::string why;
    const int r = convert(source, target, &why);
    if (r < 0) {
        std::fprintf(stderr, "morfconv-batch: %s: %s\n", source, why.empty() ? "not converted" : why.c_str());
        return false;
    }
    if (r == FCONV_NOTED && !why.empty()) std::fprintf(stderr, "morfconv-batch: %s: %s\n", source, why.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET [SOURCE TARGET ...]\n", argv[0]);
        return 2;
    }
    // The headless toolkit answers every dialog with "cancel": a
    // conversion that would ask goes on without what it asked for.
    xvt_headless_open(640, 480);
    fconv_use_resources();
    bool ok = init_app_record() == 0 && arry_init_module() == 0 && list_init_module() == 0 &&
              message_initModule() == 0 && sys_init_temp_dir() == 0;
    if (!ok) std::fprintf(stderr, "morfconv-batch: the converter could not start (no memory or temporary directory)\n");
    for (int i = 1; ok && i + 1 < argc; i += 2) ok = convert_one(argv[i], argv[i + 1]);
    sys_exit_temp_dir();
    message_cleanupModule();
    list_cleanup_module();
    arry_cleanup_module();
    app_free_record();
    res_use_files(nullptr, 0);
    xvt_headless_close();
    return ok ? 0 : 1;
}
