// The converter's chain of detectors on arbitrary bytes, under the names
// that steer it: a capital .DAT beside its index, a name whose base
// without extension exists (the byte-swapped formats), and a plain name.
#include "fontconv/fconvtype.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string g_dir;

static void cleanup()
{
    for (const char* f : {"/X.DAT", "/X.INX", "/S", "/S.ANY", "/P.BIN"}) unlink((g_dir + f).c_str());
    rmdir(g_dir.c_str());
}

static void setup()
{
    if (!g_dir.empty()) return;
    char shm[] = "/dev/shm/morvek-fuzz-detect-XXXXXX";
    std::string tmp_path = fuzz_temp_dir() + "/morvek-fuzz-detect-XXXXXX";
    char* tmp = tmp_path.data();
    char* tmpl = mkdtemp(shm) ? shm : mkdtemp(tmp);
    if (!tmpl) std::abort();
    g_dir = tmpl;
    fuzz_write_file((g_dir + "/X.INX").c_str(), reinterpret_cast<const uint8_t*>("index"), 5);
    fuzz_write_file((g_dir + "/S.ANY").c_str(), reinterpret_cast<const uint8_t*>("listed"), 6);
    std::atexit(cleanup);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    for (const char* name : {"/X.DAT", "/S", "/P.BIN"})
        if (!fuzz_write_file((g_dir + name).c_str(), data, size)) return 0;
    int types[3] = {fconv_detect_type((g_dir + "/X.DAT").c_str()), fconv_detect_type((g_dir + "/S.ANY").c_str()),
                    fconv_detect_type((g_dir + "/P.BIN").c_str())};
    for (int t : types)
        if (t < FCONV_TYPE_NONE || t >= FCONV_TYPES || t == FCONV_TYPE_TRUETYPE) __builtin_trap();
    return 0;
}
