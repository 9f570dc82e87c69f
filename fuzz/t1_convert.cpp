// The Type 1 converter on arbitrary font bytes with an AFM text beside
// them: the first two bytes give the AFM text's length, the AFM text
// follows, the rest is the font. Nothing may crash or write past a
// buffer; a font that is written must read back as a .FNT file, and no
// temporary file may stay behind.
#include "fontconv/t1.h"
#include "fonts/fntfile.h"

#include "fconv_env.h"
#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

static std::string g_dir;

static void cleanup()
{
    for (const char* f : {"/F.pfb", "/F.afm", "/OUT.FNT"}) unlink((g_dir + f).c_str());
    fconv_fuzz_remove_dirs(g_dir);
}

static void setup()
{
    g_dir = fconv_fuzz_dir("t1", cleanup);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    if (size < 2) return 0;
    size_t afm = size_t(data[0]) | size_t(data[1]) << 8;
    if (afm > size - 2) afm = size - 2;
    const std::string font = g_dir + "/F.pfb", target = g_dir + "/OUT.FNT";
    if (!fuzz_write_file((g_dir + "/F.afm").c_str(), data + 2, afm) ||
        !fuzz_write_file(font.c_str(), data + 2 + afm, size - 2 - afm))
        return 0;
    t1_set_afm_dir(g_dir.c_str());
    std::string why;
    const int r = t1_convert(font.c_str(), target.c_str(), &why);
    if (fconv_fuzz_temp_left()) __builtin_trap();
    if (r == T1_OK || r == T1_NOTED) {  // converted, with or without a note
        FntFile back;
        if (!fnt_read_file(target.c_str(), &back, &why) || back.header.char_count != T1_SLOTS) __builtin_trap();
        unlink(target.c_str());
    } else if (access(target.c_str(), F_OK) == 0) {
        __builtin_trap();  // a failed conversion leaves no target
    }
    return 0;
}
