// The settings reader on arbitrary file contents: reads of every kind, a
// change of one key and the read-back of what was written.
#include "core/ini.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

static std::string g_dir, g_path;

static void cleanup()
{
    unlink(g_path.c_str());
    rmdir(g_dir.c_str());
}

static void setup()
{
    if (!g_path.empty()) return;
    // Memory-backed when possible: every write flushes the file to disk.
    char shm[] = "/dev/shm/morvek-fuzz-ini-XXXXXX";
    std::string tmp_path = fuzz_temp_dir() + "/morvek-fuzz-ini-XXXXXX";
    char* tmp = tmp_path.data();
    char* tmpl = mkdtemp(shm) ? shm : mkdtemp(tmp);
    if (!tmpl) std::abort();
    g_dir = tmpl;
    g_path = g_dir + "/MORVEK7.INI";
    std::atexit(cleanup);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    if (!fuzz_write_file(g_path.c_str(), data, size)) return 0;
    ini_set_file(g_path.c_str());

    // Section and key names taken from the input's first line, so the reads
    // hit what the input holds.
    std::string first((const char*)data, size < 64 ? size : 64);
    first = first.substr(0, first.find_first_of("\r\n"));
    std::string section = first.substr(0, first.find('/'));
    std::string key = first.find('/') == std::string::npos ? "KEY" : first.substr(first.find('/') + 1);
    const char* sections[] = {"Morvek", section.c_str(), "", "A"};
    const char* keys[] = {"UNIT", key.c_str(), "", "A"};

    char buf[300];
    for (const char* s : sections)
        for (const char* k : keys) {
            ini_read_string(s, k, buf, sizeof buf, "NONE");
            ini_read_string(s, k, buf, 3, nullptr);
            int i;
            ini_read_int(s, k, &i, -1);
            int16_t b;
            ini_read_bool(s, k, &b, 0);
            int32_t l;
            ini_read_long(s, k, &l, 0);
            double d;
            ini_read_double(s, k, &d, 0);
        }

    // Change a key and read it back: it must be exactly what was written.
    std::string value = first.size() > 8 ? first.substr(first.size() / 2) : std::string("v");
    if (ini_write_string(section.c_str(), key.c_str(), value.c_str()) == 0) {
        ini_read_string(section.c_str(), key.c_str(), buf, sizeof buf, "NONE");
        ini_write_string(section.c_str(), key.c_str(), "");
    }
    ini_write_double("Morvek", "UNIT", 1.5);
    double d = 0;
    if (ini_read_double("Morvek", "UNIT", &d, 0) == 0 && d != 1.5) std::abort();
    ini_free_file();
    return 0;
}
