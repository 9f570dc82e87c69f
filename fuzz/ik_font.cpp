// Feeds arbitrary bytes as an allied font (".IK"), its companion (".DK")
// and the library container "POMREL.DK": the input starts with two u16
// lengths (little-endian) of the font and the companion, the library
// container takes the rest. Every container is opened and enumerated, then
// the font is opened by the library and the glyph driver as a font and as a
// logo and asked for every character's glyph, points and spacing and for
// its glyph names.
#include "fonts/dkfile.h"
#include "fonts/drivers/ik.h"
#include "fonts/iklib.h"
#include "platform/os/bytes.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

static void enumerate(const std::string& path)
{
    DkFile dk;
    if (dk_open(&dk, path.c_str()) != 0) return;
    DkEntryName key{};
    static int16_t buf[4096];
    for (int guard = 0; guard < 300 && dk_next_entry(&dk, &key) >= 0; ++guard) {
        int len = 0;
        dk_read_entry(&dk, &key, 4096, buf, &len);
    }
    dk_close(&dk);
}

static void serve(const std::string& path, bool logo)
{
    IkFontHandle* h = ik_font_handle_open(path.c_str(), logo);
    if (!h) return;
    static GlyphPoint points[2000];
    for (int c = 21; c < 256; ++c) {
        char ch[2] = {char(c), 0};
        GlyphInfo info{};
        if (ik_driver_glyph(h, ch, &info) != 0) continue;
        for (int first = 0, rounds = 0; first < info.point_count && rounds < 100; ++rounds) {
            int count = 200;
            if (ik_driver_points(h, ch, points, first, &count) != 0 || count <= 0) break;
            first += count;
        }
        double d;
        ik_driver_spacing(h, ch, "A", &d, 1);
        ik_driver_spacing(h, "V", ch, &d, 0);
    }
    int size = ik_driver_info(2, h, nullptr);
    if (size > 0) {
        std::vector<char> names(size_t(size) + 1);
        ik_driver_info(3, h, names.data());
    }
    ik_font_handle_close(h);
}

static bool write_part(const std::string& path, const uint8_t* data, size_t size)
{
    return fuzz_write_file(path.c_str(), data, size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    size_t ik = get_le16(data), dk = get_le16(data + 2);
    if (4 + ik + dk > size) return 0;
    static const std::string dir = [] {
        std::string tmpl_path = fuzz_temp_dir() + "/fuzz_ik_XXXXXX";
        char* tmpl = tmpl_path.data();
        const char* d = mkdtemp(tmpl);
        return d ? std::string(d) : fuzz_temp_dir();
    }();
    const std::string font = dir + "/F.IK", comp = dir + "/F.DK", lib = dir + "/POMREL.DK";
    if (!write_part(font, data + 4, ik) || !write_part(comp, data + 4 + ik, dk) ||
        !write_part(lib, data + 4 + ik + dk, size - 4 - ik - dk))
        return 0;
    for (const std::string& p : {font, comp, lib}) enumerate(p);
    ik_lib_init(dir.c_str());
    serve(font, false);
    serve(font, true);
    ik_lib_exit();
    return 0;
}
