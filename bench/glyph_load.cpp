// Glyph loads through the font API from an installed TrueType font (DejaVu
// Sans): a load is glyph_get_info then glyph_read_points on an open handle.
//
//  - Cached: the handle's glyph cache holds the metrics and the driver's
//    slots the points (the first ten characters read).
//  - Uncached: characters the slots do not hold, loaded and converted anew,
//    against FreeType's own FT_Load_Glyph (unscaled, unhinted) of the same
//    glyphs; BM_UncachedRatio times both alternately in one run and reports
//    the ratio.
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/list.h"
#include "fonts/drivers/tt.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "platform/os/charset.h"
#include "platform/toolkit/headless.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const k_font = "DejaVu Sans";
const char* const k_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The characters the slots hold (read first), and those they do not.
const std::string k_kept = "0123456789";
const std::string k_loaded = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The font manager in a scratch home, with the font open.
class OpenFont {
  public:
    OpenFont()
    {
        char tmpl[] = "/tmp/morvek-bench-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root_ = tmpl;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        setenv("XDG_CACHE_HOME", root_.c_str(), 1);
        init_app_record();
        arry_init_module();
        list_init_module();
        message_initModule();
        ini_set_file((root_ + "/MORVEK7.INI").c_str());
        xvt_headless_open(1024, 768);
        font_init();
        char name[64];
        std::snprintf(name, sizeof name, "%s", k_font);
        handle = font_open(FONT_LIST_FONTS, name, TT_DIR_NAME, 0);
        if (!handle) {
            std::fprintf(stderr, "%s is not installed (fonts-dejavu-core)\n", k_font);
            std::abort();
        }
        // The slots fill with the first ten characters read.
        for (char c : k_kept) load(std::string(1, c).c_str());
    }
    ~OpenFont()
    {
        font_close(handle);
        font_exit();
        xvt_headless_close();
        ini_free_file();
        message_cleanupModule();
        list_cleanup_module();
        arry_cleanup_module();
        app_free_record();
        std::system(("rm -rf '" + root_ + "'").c_str());
    }
    // One load: the metrics, then the points. The number of points.
    int load(const char* ch)
    {
        GlyphInfo info;
        if (glyph_get_info(handle, ch, &info) != 0) return 0;
        Glyph g{handle, info, 0, ch};
        GlyphPoint* p = nullptr;
        int n = glyph_read_points(&g, &p);
        return n;
    }
    FontHandle* handle = nullptr;

  private:
    std::string root_;
};

class FreeTypeFace {
  public:
    FreeTypeFace()
    {
        if (FT_Init_FreeType(&lib_) != 0 || FT_New_Face(lib_, k_file, 0, &face_) != 0) std::abort();
        for (char c : k_loaded) glyphs.push_back(FT_Get_Char_Index(face_, uint8_t(c)));
    }
    ~FreeTypeFace()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    int load(FT_UInt g) { return FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP); }
    std::vector<FT_UInt> glyphs;

  private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

void BM_LoadCached(benchmark::State& st)
{
    OpenFont f;
    // The handle's glyph cache holds the metrics of every text position.
    font_glyphcache_create(f.handle);
    for (char c : k_kept) {
        GlyphInfo info;
        const char ch[2] = {c, 0};
        glyph_get_info(f.handle, ch, &info);
        font_glyphcache_add(f.handle, info);
    }
    const char* text = k_kept.c_str();
    size_t i = 0;
    for (auto _ : st) {
        Glyph* g = glyph_new(f.handle, text + i, int(i));
        GlyphPoint* p = nullptr;
        benchmark::DoNotOptimize(glyph_read_points(g, &p));
        glyph_free(g);
        i = (i + 1) % k_kept.size();
    }
    font_glyphcache_free(f.handle);
}
BENCHMARK(BM_LoadCached);

void BM_LoadUncached(benchmark::State& st)
{
    OpenFont f;
    const char* text = k_loaded.c_str();
    size_t i = 0;
    for (auto _ : st) {
        const char ch[2] = {text[i], 0};
        benchmark::DoNotOptimize(f.load(ch));
        i = (i + 1) % k_loaded.size();
    }
}
BENCHMARK(BM_LoadUncached);

void BM_FreeTypeLoadGlyph(benchmark::State& st)
{
    FreeTypeFace ft;
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(ft.load(ft.glyphs[i]));
        i = (i + 1) % ft.glyphs.size();
    }
}
BENCHMARK(BM_FreeTypeLoadGlyph);

// The processor time of this thread: other work on the machine does not
// count.
double thread_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Both over the same glyphs, alternately, so that the ratio comes from one
// run on one machine state.
void BM_UncachedRatio(benchmark::State& st)
{
    OpenFont f;
    FreeTypeFace ft;
    double ours = 0, theirs = 0;
    for (auto _ : st) {
        const double t0 = thread_seconds();
        for (char c : k_loaded) {
            const char ch[2] = {c, 0};
            benchmark::DoNotOptimize(f.load(ch));
        }
        const double t1 = thread_seconds();
        for (FT_UInt g : ft.glyphs) benchmark::DoNotOptimize(ft.load(g));
        const double t2 = thread_seconds();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double loads = double(st.iterations()) * double(k_loaded.size());
    st.counters["driver_ns"] = ours / loads * 1e9;
    st.counters["freetype_ns"] = theirs / loads * 1e9;
    st.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_UncachedRatio);

}  // namespace
