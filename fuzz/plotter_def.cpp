// Feeds arbitrary bytes as the plotter description file to the index pass
// and loads every plotter it lists: every string, table and count of the
// description must stay inside what the reader made.
#include "core/appinfo.h"
#include "platform/toolkit/headless.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static const std::string& data_dir()
{
    static std::string dir;
    if (!dir.empty()) return dir;
    xvt_headless_open(800, 600);
    if (init_app_record() != 0) std::abort();
    std::string tmpl_path = fuzz_temp_dir() + "/fuzz_plotdef_XXXXXX";
    char* tmpl = tmpl_path.data();
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", dir.c_str());
    return dir;
}

// Reads every byte the description points to.
static unsigned touch(const char* s)
{
    if (!s) return 0;
    const int n = drv_str_len(s);
    if (n < 0 || s[n] != 0) __builtin_trap();  // each string ends inside its block
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) sum += static_cast<unsigned char>(s[i]);
    return sum;
}

static void check_description()
{
    const PlotterDesc& d = plot_job().desc;
    unsigned sum = 0;
    for (const char* s : {d.str_init, d.str_init_cut, d.str_init_draw, d.str_end, d.str_abort, d.str_pen_up,
                          d.str_pen_down, d.spool_ext}) {
        if (!s) __builtin_trap();  // fixed strings are never unset
        sum += touch(s);
    }
    // The pen tables exist from a PENCOUNT line on, all four together.
    if (d.pen_count < 0 || (d.pen_count > 0 && (!d.pen_select || !d.pen_names)) || (!d.speed != !d.accel))
        __builtin_trap();
    for (int i = 0; i < d.pen_count; ++i) sum += touch(d.pen_select[i]) + touch(d.pen_names[i]);
    for (int i = 0; d.speed && i < 3 * (d.pen_count + 1); ++i) sum += touch(d.speed[i]) + touch(d.accel[i]);
    for (int i = 0; i < d.special_count; ++i) sum += touch(d.special[i]);
    for (int i = 0; i < d.dbl_count; ++i) sum += unsigned(d.dbl_values[i] != 0) + unsigned(drv_dbl_get(i) != 0);
    if (d.pool_used > d.pool_len + 64) __builtin_trap();
    (void)sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = data_dir() + "/plotter.def";
    if (!fuzz_write_file(path.c_str(), data, size)) return 0;
    if (drv_def_index() == 0) {
        for (int i = 0; i < drv_plotters().count; ++i) {
            const int32_t id = drv_plotters().entries[i].id;
            const int at = drv_def_load(id, 0);
            if (at < 0 || at >= drv_plotters().count || drv_plotters().entries[at].id != id) __builtin_trap();
            check_description();
        }
        const int fallback = drv_def_load(INT32_MIN, 1);
        if (fallback < 0 || fallback >= drv_plotters().count) __builtin_trap();
        check_description();
    }
    drv_def_free();
    xvt_headless_clear_shown();
    return 0;
}
