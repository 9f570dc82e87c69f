// Feeds arbitrary bytes to the logo-file header reader and point decoder of
// every layout, and opens them as a logo file through the logo glyph
// driver, asking it for the glyph, all its points, its objects and its
// preview picture.
#include "exchange/logo.h"
#include "fonts/drivers/lgo.h"
#include "geometry/container.h"
#include "render/bitmaps/bmpimage.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

static void decode_in_memory(const uint8_t* data, size_t size)
{
    LgoLayout l;
    std::string why;
    if (logo_parse_layout(data, size, size, &l, &why) != 0) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return;
    }
    // What the header claims must lie in the bytes.
    const uint64_t end = uint64_t(l.data_offset) + uint64_t(l.point_count) * uint64_t(l.record_size);
    if (end > size) __builtin_trap();
    static GlyphPoint out[1024];
    for (int64_t first = 0; first < l.point_count && l.record_size > 0;) {
        int n = int(l.point_count - first < 1024 ? l.point_count - first : 1024);
        logo_decode_points(l, data + l.data_offset + first * l.record_size, first, n, out);
        first += n;
    }
}

static void serve_the_glyph(const char* path)
{
    LgoGlyphFile* f = font_lgo_open(path);
    if (!f) return;
    static GlyphPoint points[4096];
    for (int first = 0; first < f->info.point_count;) {
        int count = 4096;
        if (font_lgo_points(f, "A", points, first, &count) != 0 || count <= 0) break;
        first += count;
    }
    if (OutlineContainer* c = font_lgo_objects(f)) cnta_free(c);
    bmp_free(font_lgo_preview(f));
    font_lgo_close(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    decode_in_memory(data, size);
    static const std::string path = fuzz_temp_dir() + "/fuzz_logo_" + std::to_string(getpid()) + ".LGO";
    if (!fuzz_write_file(path.c_str(), data, size)) return 0;
    serve_the_glyph(path.c_str());
    std::remove(path.c_str());
    return 0;
}
