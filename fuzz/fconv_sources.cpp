// The converters of other vendors' fonts and logos on arbitrary sources:
// the first byte picks the converter (0 FDS, 1 allied font with its .DK,
// 2 allied logo, 3 Grafitronic, 4 2.x font set, 5 2.x logo, 6 big-endian
// font, 7 big-endian logo), the rest is the source. The allied font's
// source is a 16-bit length and the .IK bytes, the rest its .DK; the 2.x
// font set's two 16-bit lengths, the .INX and .SPT bytes, the rest its
// .DAT. Nothing may crash or write past a buffer; a target that is written
// must read back, a failed conversion leaves none, and no temporary file
// stays behind.
#include "exchange/logo.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvlogos.h"
#include "fonts/fntfile.h"

#include "fconv_env.h"
#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_dir;

static const char* const k_files[] = {"/S.SRC", "/F.IK", "/F.DK", "/F.INX", "/F.SPT", "/F.DAT", "/OUT"};

static void remove_files()
{
    for (const char* f : k_files) unlink((g_dir + f).c_str());
}

static void cleanup()
{
    remove_files();
    fconv_fuzz_remove_dirs(g_dir);
}

static void setup()
{
    g_dir = fconv_fuzz_dir("fconv", cleanup);
}

// Takes a 16-bit length and that many bytes from the input.
static bool take(const uint8_t*& p, size_t& n, const uint8_t** part, size_t* len)
{
    if (n < 2) return false;
    size_t l = size_t(p[0]) | size_t(p[1]) << 8;
    p += 2;
    n -= 2;
    if (l > n) l = n;
    *part = p;
    *len = l;
    p += l;
    n -= l;
    return true;
}

static bool put(const char* name, const uint8_t* data, size_t size)
{
    return fuzz_write_file((g_dir + name).c_str(), data, size);
}

// The source files of the converter; the path the converter is given.
static bool write_sources(int sel, const uint8_t* p, size_t n, std::string* source)
{
    const uint8_t* a;
    const uint8_t* b;
    size_t la, lb;
    if (sel == 1) {
        *source = g_dir + "/F.IK";
        return take(p, n, &a, &la) && put("/F.IK", a, la) && put("/F.DK", p, n);
    }
    if (sel == 4) {
        *source = g_dir + "/F";
        return take(p, n, &a, &la) && take(p, n, &b, &lb) && put("/F.INX", a, la) && put("/F.SPT", b, lb) &&
               put("/F.DAT", p, n);
    }
    *source = g_dir + "/S.SRC";
    return put("/S.SRC", p, n);
}

static bool logo_reads_back(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t head[LOGO_HEAD_MAX];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    LgoLayout layout;
    std::string why;
    return logo_parse_layout(head, got, uint64_t(size), &layout, &why) == 0 && layout.version == LOGO_VERSION_POINTS;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    if (size < 1) return 0;
    const int sel = data[0] % 8;
    std::string source;
    if (!write_sources(sel, data + 1, size - 1, &source)) return 0;
    typedef int (*Converter)(const char*, const char*, std::string*);
    static const Converter converters[8] = {fconv_fds_font, fconv_ik_font,  fconv_ik_logo,      fconv_grafitronic_logo,
                                            fconv_old_font, fconv_old_logo, fconv_swapped_font, fconv_swapped_logo};
    const bool logo = sel == 2 || sel == 3 || sel == 5 || sel == 7;
    const std::string target = g_dir + "/OUT";
    std::string why;
    const int r = converters[sel](source.c_str(), target.c_str(), &why);
    if (fconv_fuzz_temp_left()) __builtin_trap();
    if (r >= 0) {
        FntFile back;
        if (logo ? !logo_reads_back(target) : !fnt_read_file(target.c_str(), &back, &why)) __builtin_trap();
    } else if (access(target.c_str(), F_OK) == 0) {
        __builtin_trap();  // a failed conversion leaves no target
    }
    remove_files();
    return 0;
}
