// The HPGL dialect hooks (languages 4, 6, 7, 8, 19, 37, 40, 42, 47, 49 and
// 50): HPGL moves and draws, and each device's own media feed, plot-area
// query ("OH;" in three variants), job start, speed hook and, for 42, the
// option dialog 190 before each job.
#include "plot/drivers/hpgldial.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/settings.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvdlg.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/port.h"

#include <algorithm>
#include <iterator>

namespace {

// Device units per millimetre, taken from the job's description at the call. A zero resolution
// only makes a product 0, but a division by it needs the guard that oh_query has.
double res()
{
    return plot_job().desc.resolution;
}

// Millimetres as device units, truncated toward zero.
long units(double mm)
{
    // PLOTOFFSET is not added here, unlike in hpgl_move: at 40 units to the millimetre, 10.02 mm
    // is 400.8 and comes out as 400 whatever the offset.
    return long(drv_trunc(mm * res()));
}

// The HPGL move to (x, 0) in output millimetres.
void move_to(DocContext* ctx, double x)
{
    // A DPoint holds y before x, so this is the point y = 0 at the given x.
    DPoint p{0, x};
    // hpgl_move also marks the pen as up and stores the place as the relative base, so that a
    // relative draw after it measures from there. A "PA" sent as plain text does neither.
    hpgl_move(ctx, &p);
}

// ---------------------------------------------------------------- feeds

int32_t feed_move_then(DocContext* ctx, double x, const char* command)
{
    drv_pen_up();
    move_to(ctx, x);
    // The command goes in as an argument, not as the format, so that a percent sign in it would go
    // out as it stands.
    drv_sendf("%s", command);
    return 1;
}

int32_t drv49_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    return feed_move_then(ctx, x, "PG;");
}

// No pen lift: the move lifts it.
int32_t drv50_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    move_to(ctx, x);
    drv_sendf("PG0;PU;PA0,0;");
    return 1;
}

int32_t drv6_segment_end(DocContext*, int32_t, int32_t, double x)
{
    drv_pen_up();
    // The area's left edge is added before the conversion: x = 100 and left = 5 at 40 units to the
    // millimetre give "PU;PA4200,0;ZT3;".
    drv_sendf("PU;PA%ld,0;ZT3;", units(x + plot_job().output.plot_area.left));
    return 1;
}

int32_t drv7_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    drv_pen_up();
    drv_sendf("PU;PA%ld,0;", units(x));
    // The next segment begins like a new job: the relative base and the pen state are cleared, and
    // STRINIT, the speed string and the INIT file go out again where they apply. This is the plain
    // HPGL start, not drv7_job_init, so speed 2 with acceleration 2 takes the pen row's string
    // here.
    hpgl_job_init(ctx);
    return 1;
}

int32_t drv8_segment_end(DocContext*, int32_t, int32_t, double x)
{
    drv_pen_up();
    // The pen travels up to y = 1, then makes a stroke one unit long to y = 0 at the same x before
    // "SO".
    drv_sendf("PU;PA%ld,1;PD%ld,0;SO;", units(x), units(x));
    return 1;
}

int32_t drv19_segment_end(DocContext*, int32_t, int32_t, double x)
{
    drv_pen_up();
    // A feed of zero or less sends neither command, but the segment end still answers 1.
    if (x > 0) drv_sendf("FL %ld;\rFF;\r", units(x));
    return 1;
}

// In thousandths of an inch.
int32_t drv37_segment_end(DocContext*, int32_t, int32_t, double x)
{
    drv_pen_up();
    // A thousandth of an inch is 0.0254 mm, so 25.4 mm goes out as 1000; the resolution plays no
    // part.
    drv_sendf(" !FR%ld@ ", long(drv_trunc(x / 0.0254)));
    return 1;
}

int32_t drv40_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    drv_pen_up();
    move_to(ctx, 0);
    // The pen is back at x = 0 by now, and the feed goes out as the number after "PG", not as a
    // move.
    drv_sendf("PG%ld;", units(x));
    return 1;
}

// In whole millimetres.
int32_t drv47_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    drv_pen_up();
    move_to(ctx, 0);
    // A feed of 120.7 mm gives "PG120;" at any resolution.
    drv_sendf("PG%ld;", long(drv_trunc(x)));
    return 1;
}

// ---------------------------------------------------------------- "OH;" queries

enum class OhVariant { A, B, C };

// The four numbers of the answer (left, bottom, right, top): false without
// an answer. Fields that do not read stay 0.
bool ask_oh(double v[4])
{
    char answer[PORT_ANSWER_MAX];
    if (!drv_ask_device("OH;", answer)) return false;
    // The count of numbers read is dropped, so a short answer still passes and the caller must
    // clear v first. hpgl_query_area's own question insists on four numbers.
    drv_scan_numbers(answer, v, 4);
    return true;
}

// right = left + min(width, settings WIDTH).
void limit_width(DRect* out)
{
    out->right = out->left + std::min(out->right - out->left, plot_job().settings.width);
}

int16_t oh_query(DRect* out, OhVariant variant)
{
    if (!out) return 0;
    double v[4] = {0, 0, 0, 0};
    // Without a resolution the device's numbers are taken as millimetres, which avoids a division
    // by zero.
    const double r = res() > 0 ? res() : 1;
    if (!ask_oh(v)) {
        if (!drv_area_unanswered(out)) return 0;
        // Variants A and C go on with what out holds after drv_area_unanswered; only B replaces
        // it.
        if (variant != OhVariant::B) return 1;
        // The description's area centred on the origin: width 600 and height 400 give left -300,
        // right 300, bottom -200 and top 200.
        const double w = plot_job().desc.width, h = plot_job().desc.height;
        *out = DRect{h / 2, -w / 2, -h / 2, w / 2};
        return 0;
    }
    // Variant C uses only the bottom and top of the answer; the left edge is 0 and the width is
    // the description's.
    if (variant == OhVariant::C) {
        *out = DRect{v[3] / r, 0, v[1] / r, plot_job().desc.width};
        plot_area_sanitize(out);
        // The margins come off after the area is put in order: a bottom of 0 and a top of 1000
        // become 5 and 988.
        out->bottom += 5;
        out->top -= 12;
        return 1;
    }
    *out = DRect{v[3] / r, v[0] / r, v[1] / r, v[2] / r};
    plot_area_sanitize(out);
    // Variant A keeps the device's height and only caps the width: a device width of 900 with a
    // WIDTH of 600 leaves 600, while 500 stays 500.
    if (variant == OhVariant::A || plot_job().settings.use_plotter_window) {
        limit_width(out);
    } else {
        // Variant B without the plotter window takes only the lower left corner from the device;
        // the size is the settings', even where it exceeds the area answered.
        out->right = out->left + plot_job().settings.width;
        out->top = out->bottom + plot_job().settings.height;
    }
    return 1;
}

}  // namespace

int32_t drv4_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    return feed_move_then(ctx, x, "!PG0;");
}

int16_t drv4_query_area(DRect* out)
{
    return oh_query(out, OhVariant::A);
}

namespace {

int16_t drv6_query_area(DRect* out)
{
    return oh_query(out, OhVariant::B);
}

int16_t drv8_query_area(DRect* out)
{
    return oh_query(out, OhVariant::C);
}

// ---------------------------------------------------------------- job starts

// Steps 1 to 3 of the dialects' own job start: the relative base cleared,
// STRINIT, and the speed string of SPEED (in cut mode the cut row's).
void job_start_strings()
{
    // The first relative draw is measured from this base. Unlike hpgl_job_init, the pen-down flag
    // and the prefix flag are left alone; the first hpgl_move clears both.
    plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
    drv_send_desc(plot_job().desc.str_init);
    if (plot_job().settings.speed < 3) drv_send_step_string(plot_job().desc.speed, plot_job().settings.speed);
}

void send_initfile()
{
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
}

int16_t drv7_job_init(DocContext*)
{
    job_start_strings();
    send_initfile();
    return 1;
}

int16_t drv19_job_init(DocContext*)
{
    job_start_strings();
    drv_sendf("FW %ld;", units(plot_job().settings.height));
    send_initfile();
    return 1;
}

double dbl_or(int i, double fallback)
{
    const double v = drv_dbl_get(i);
    // A stored 0 counts as not set, so 0 itself cannot be chosen as a value.
    return v == 0 ? fallback : v;
}

int16_t drv42_job_init(DocContext*)
{
    const double d0 = dbl_or(0, 230), d1 = dbl_or(1, 80);
    // The setting holds hundredths: 5000 is 50 mm/s, which goes out below as "VS19.7", in steps of
    // 2.54 mm/s.
    const double v = plot_job().settings.rint[0] / 100.0;
    job_start_strings();
    drv_sendf(";VS%.1f;", v / 2.54);
    // The depth is in hundredths of a millimetre, d1 is units per millimetre and d0 the offset: a
    // depth of 150 with the fallbacks gives 150 * 80 / 100 + 230 = 350.
    drv_sendf("ZD%ld;", long(drv_trunc(plot_job().settings.rint[1] * d1 / 100 + d0)));
    send_initfile();
    return 1;
}

// ---------------------------------------------------------------- speed hook

int drv8_speed(DocContext*, int32_t value)
{
    // Linear from 0.4 at value 0 to 6.0 at 100, so 50 gives 3.2; the value is not limited here.
    drv_sendf(";VS%.1f;", 0.4 + (6.0 - 0.4) * value * 0.01);
    return 0;
}

// ---------------------------------------------------------------- dialog 190

constexpr int DLG_MILL_SETTINGS = 190;
enum : int { D190_SPEED = 3, D190_DEPTH = 4 };

struct Settings190 {
    double speed, depth;  // mm/s, mm
};

int check190(void* data)
{
    const auto* s = static_cast<const Settings190*>(data);
    // The answer is 0 to accept, or the number of the field at fault. The depth has no limits
    // here.
    return s->speed >= 0.2 && s->speed <= 320 ? 0 : D190_SPEED;
}

int16_t drv42_phase(void*, int32_t code)
{
    if (code != DRV_PHASE_JOB_START) return 1;
    // The dialog edits this copy through the field pointers, so leaving it without "OK" keeps the
    // settings as they were.
    Settings190 s{plot_job().settings.rint[0] / 100.0, plot_job().settings.rint[1] / 100.0};
    const DrvField fields[] = {{D190_SPEED, &s.speed, nullptr}, {D190_DEPTH, &s.depth, nullptr}};
    DrvFieldDialog d{DLG_MILL_SETTINGS, fields, int(std::size(fields)), &s, nullptr, check190, nullptr, 0};
    if (!drv_field_dlg_run(&d)) return 0;
    // drv_trunc counts a hair short of a whole number as that number, so 0.29 * 100, slightly
    // below 29 in binary, is stored as 29 and not 28.
    plot_job().settings.rint[0] = int32_t(drv_trunc(s.speed * 100));
    plot_job().settings.rint[1] = int32_t(drv_trunc(s.depth * 100));
    save_settings();
    return 1;
}

// Language 40 draws circles itself when the main section's
// "ARISTO_CALC_CIRC" says so, and only where it draws arcs.
void bind_hpgl_dialect(DocContext*, const PlotLanguage* row, DrvBinding* b)
{
    if (row->language != 40 || !plot_job().hooks.drv_arc) return;
    int16_t circles = 0;
    ini_read_bool(g_ini_section ? g_ini_section : "", "ARISTO_CALC_CIRC", &circles, 0);
    if (!circles) return;
    // Only the running job's hook is replaced; the language table is constant. The capability has
    // to rise with it.
    plot_job().hooks.drv_circle = hpgl_circle;
    b->caps = DRV_CAPS_CIRCLES;
}

// Hooks a row does not name are null in it. A row with hpgl_draw_run needs hpgl_draw beside it,
// since the run writer falls back to single points when the job's draw hook is another one.
const PlotLanguage hpgl_dial_languages[] = {
    {.language = 4,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv4_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 6,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv6_query_area,
               .drv_segment_end = drv6_segment_end},
     .caps = DRV_CAPS_LINES,
     .flags = LANG_ASK_DEVICE},
    {.language = 7,
     .hooks = {.drv_job_init = drv7_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_segment_end = drv7_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 8,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_arc = hpgl_arc,
               .drv_query_area = drv8_query_area,
               .drv_segment_end = drv8_segment_end,
               .drv_speed = drv8_speed},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 19,
     .hooks = {.drv_job_init = drv19_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = hpgl_query_area,
               .drv_segment_end = drv19_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 37,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = hpgl_query_area,
               .drv_segment_end = drv37_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 40,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_arc = hpgl_arc,
               .drv_query_area = drv8_query_area,
               .drv_segment_end = drv40_segment_end,
               .drv_speed = drv8_speed},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 42,
     .hooks = {.drv_job_init = drv42_job_init, .drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run, .drv_phase = drv42_phase},
     .caps = DRV_CAPS_LINES},
    {.language = 47,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = hpgl_query_area,
               .drv_segment_end = drv47_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 49,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv49_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 50,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv50_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_dial_class = {"hpgldial", hpgl_dial_languages, int32_t(std::size(hpgl_dial_languages)),
                                             bind_hpgl_dialect, drv_command_hpgl};
