// The HPGL roll-feed and milling dialects (languages 3, 11 and 38): HPGL
// moves and draws; the cutter's pen-select job start, its media feed with
// cross cuts and its area query ("OW13;", "OW102;"); the milling machine's
// milling block (speed, Z positions, plunge speed, dwell times) with its
// option dialog 197 and area query "OP13"; the Z-axis milling machine's
// speeds and Z positions from six settings with dialog 192.
#include "core/settings.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/drivers/milldlg.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/plotwin.h"
#include "plot/port.h"

#include <climits>
#include <cmath>
#include <iterator>
#include <new>
#include <string>

namespace {

// Sends HPGL text for three languages, with the values taken from the shared plot_job(): its
// device description, settings and parameters. In languages 11 and 38 the job-start phase runs a
// dialog on a record and writes the answers back to the settings; the job init then reads only the
// settings, so the phase has to come first. The area query of language 3 leaves a cutter distance
// in params.area_extra, which its later feeds add to the cut positions. Feeds also shorten and
// shift the shared cut list, so each one depends on those before it.
enum : int32_t {
    FLAG_SELECT_PEN = 0x200,        // language 3: "SP" at job start
    FLAG_SPECIAL_TOOL_3 = 0x80000,  // language 11: the milling tool is 3, not 2
    FLAG_MILLING = 0x200000,        // language 11: the milling strings are sent
};
// The feed may take two minutes (tenths of a second).
constexpr int32_t FEED_TIMEOUT = 1200;
// As a feed's column this marks the last feed, in which the final cut is made even if the feed is
// too short to reach it.
constexpr int LAST_FEED = INT32_MAX;

const PlotterDesc& desc()
{
    return plot_job().desc;
}

double res()
{
    return desc().resolution;
}

// Converts to whole device steps and drops the fraction: at a resolution of 40, 2.99 mm gives 119.
long units(double mm)
{
    return long(drv_trunc(mm * res()));
}

// These are the job's own settings, which the dialogs edit; desc().rint is a separate array that
// feed() reads.
const int32_t* rint()
{
    return plot_job().settings.rint;
}

void send_initfile()
{
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
}

// ---------------------------------------------------------------- language 3

int16_t drv3_job_init(DocContext*)
{
    PlotOutputState& o = plot_job().output;
    o.pen_down = 0;
    plot_job().hpgl_prefix_again = 0;
    // Relative steps count from zero again unless the output is already at its origin.
    if (!o.at_origin) o.rel_base_x = o.rel_base_y = 0;
    drv_send_desc(desc().str_init);
    drv_send_desc(plot_job().settings.cut ? desc().str_init_cut : desc().str_init_draw);
    // Cutting and drawing have separate pen numbers, in settings 0 and 1.
    const int pen = plot_job().settings.cut ? rint()[0] : rint()[1];
    if (desc().flags & FLAG_SELECT_PEN) drv_sendf("SP%i;", pen);
    // Speeds and accelerations of 3 and above send nothing, so the device keeps what the init
    // strings gave it.
    if (plot_job().settings.speed < 3) drv_send_step_string(desc().speed, plot_job().settings.speed);
    if (plot_job().settings.accel < 3) drv_send_desc(drv_pen_row_str(desc().accel, 0, plot_job().settings.accel));
    send_initfile();
    return 1;
}

// The cross cuts that fall into a feed of x mm: each cut c = entry + d
// feeds c and cuts; the list keeps what is left, moved by the feed. The
// feed left over.
double cross_cuts(int32_t column, double x, double d)
{
    // Worked example with d = 10: list {100, 400} and x = 300 feed 110 and cut, which leaves x =
    // 190 and the second entry at 290. Its cut at 300 is out of reach, so it is stored as 290 -
    // 190 = 100, and the function returns 190 for the caller to feed.
    int32_t* list = plot_job().params.cut_list;
    const int32_t n = plot_job().params.cut_count;
    int32_t used = 0;
    for (; used < n; ++used) {
        const double c = list[used] + d;
        // Stretching x to the cut makes the test below pass and leaves exactly 0 over, so no feed
        // follows the last cut.
        if (column == LAST_FEED && used == n - 1) x = c;
        if (x < c) break;
        drv_sendf("FM 3\rFL %ld\rFF\rFC\r", units(c));
        // Later entries are measured from the new media position. They are whole numbers, so a
        // fraction in c is dropped here.
        for (int32_t k = used + 1; k < n; ++k) list[k] -= int32_t(c);
        x -= c;
    }
    // Moves the uncut entries to the front of the list while taking off the rest of the feed,
    // which the caller still has to send.
    for (int32_t k = used; k < n; ++k) list[k - used] = list[k] - int32_t(x);
    plot_job().params.cut_count = n - used;
    return x;
}

int32_t feed(int32_t column, double x, bool distance_from_desc)
{
    drv_pen_up();
    PortChannel* ch = &plot_job().settings.port;
    // The longer timeout covers the cuts as well as the feed; the description's own value is put
    // back at the end.
    if (plot_job().port_io.set_timeout) plot_job().port_io.set_timeout(ch, FEED_TIMEOUT);
    if ((plot_job().settings.options & PLOPT_CUT_OFF) && plot_job().params.cut_list &&
        plot_job().params.cut_count > 0) {
        // Language 11 takes the distance from the description each time. Language 3 does so only
        // while the area query has left none.
        if (distance_from_desc || plot_job().params.area_extra == 0) plot_job().params.area_extra = desc().rint[0];
        x = cross_cuts(column, x, plot_job().params.area_extra);
    }
    // Without cuts this is the whole feed, otherwise the rest behind the last cut; zero sends no
    // command.
    if (x > 0) drv_sendf("FM 3\rFL %ld\rFF\r", units(x));
    if (plot_job().port_io.set_timeout) plot_job().port_io.set_timeout(ch, desc().timeout);
    return 1;
}

int32_t drv3_segment_end(DocContext*, int32_t column, int32_t, double x)
{
    return feed(column, x, false);
}

// The area of the device's answer, or the settings' after the question.
int16_t query_area(DRect* out, const char* query, bool cutter)
{
    if (!out) return 0;
    char answer[PORT_ANSWER_MAX] = "";
    const bool open = drv_query_open();
    if (!open || !drv_ask_open_device(query, answer)) {
        // Reached both when the port did not open and when the question got no answer, so the
        // close runs in either case.
        drv_query_close();
        return drv_area_unanswered(out);
    }
    // Numbers missing from a short answer stay 0 and still count as an answer.
    double v[4] = {0, 0, 0, 0};
    drv_scan_numbers(answer, v, 4);
    // Keeps the divisions below defined when the description has no positive resolution.
    const double r = res() > 0 ? res() : 1;
    *out = DRect{v[3] / r, v[0] / r, v[1] / r, v[2] / r};
    plot_area_sanitize(out);
    // The second question uses the port while it is still open and overwrites the answer buffer,
    // which is why the area was read out first. If no number comes back, area_extra keeps its
    // earlier value.
    double distance = 0;
    if (cutter && (plot_job().settings.options & PLOPT_CUT_OFF) && drv_ask_open_device("OW102;", answer) &&
        drv_scan_numbers(answer, &distance, 1) == 1)
        plot_job().params.area_extra = std::fabs(distance) / r;
    drv_query_close();
    return 1;
}

int16_t drv3_query_area(DRect* out)
{
    return query_area(out, "OW13;", true);
}

// ---------------------------------------------------------------- language 11

int32_t drv11_segment_end(DocContext*, int32_t column, int32_t, double x)
{
    return feed(column, x, true);
}

int16_t drv11_query_area(DRect* out)
{
    return query_area(out, "OP13\r\r", false);
}

// Both conditions are needed: the description must allow milling, and the window's tool must be
// the one its flags name.
bool special_tool_on()
{
    const int32_t flags = desc().flags;
    const int special = (flags & FLAG_SPECIAL_TOOL_3) ? 3 : 2;
    return (flags & FLAG_MILLING) && plot_job().window.tool == special;
}

// Steps 3 and 4 of the milling block: speed, Z positions, plunge speed.
void send_speed_and_z()
{
    drv_sendf("VS%.1lf;\r", drv_dbl_get(0) / 10);
    // With setting 0 at zero only the speed is sent, and the device gets no Z positions or plunge
    // speed.
    if (rint()[0] == 0) return;
    // The replacement is stored, not just used here. At a resolution of 40, a value of 0 becomes
    // 10 and is sent as 400.
    if (drv_dbl_get(2) < 1) drv_dbl_set(2, 10);
    drv_sendf("ZP%ld,%ld;\r", units(drv_dbl_get(2)), units(drv_dbl_get(1)));
    drv_sendf("ZS20,%ld;\r", long(rint()[1]));
}

// STRSPECIAL entry 0 as data, "%%" read as "%".
void send_special_text()
{
    const PlotterDesc& d = desc();
    if (!d.special || d.special_count < 1) return;
    const char* s = d.special[0];
    const int n = drv_str_len(s);
    std::string text;
    // Skips the second sign of a pair, so "a%%b" becomes "a%b" and a lone "%" stays. The text goes
    // straight to the send hook because it is data, not a format.
    for (int i = 0; i < n; ++i) {
        text += s[i];
        if (s[i] == '%' && i + 1 < n && s[i + 1] == '%') ++i;
    }
    if (!text.empty() && plot_job().hooks.drv_send)
        plot_job().hooks.drv_send(&plot_job().settings.port, text.data(), int32_t(text.size()));
}

int16_t drv11_job_init(DocContext* ctx)
{
    if (!special_tool_on()) return drv_job_init_default(ctx);
    send_special_text();
    send_speed_and_z();
    drv_sendf("PW%ld,%ld,%ld,%ld;\r", long(rint()[2]), long(rint()[3]), long(rint()[4]), long(rint()[5]));
    return 1;
}

int drv11_path_out(DocContext* ctx, DocObject* obj, int tool)
{
    // The tool is selected first and its result is returned in every case; the milling values
    // follow the selection.
    const int r = plot_select_tool(ctx, obj, tool);
    if (!special_tool_on()) return r;
    send_speed_and_z();
    drv_sendf("PW%ld,%ld,%ld,%ld;\r", long(rint()[4]), long(rint()[5]), long(rint()[2]), long(rint()[3]));
    return r;
}

// Turns the allocation's success into the 1 or 0 that a phase hook returns.
template <class Record>
int16_t open_record()
{
    return drv_record_new<Record>() ? 1 : 0;
}

int16_t close_record()
{
    drv_record_free();
    return 1;
}

int16_t drv11_phase(void*, int32_t code)
{
    auto* rec = drv_record_get<MillWaitRecord>();
    switch (code) {
    case DRV_PHASE_OPEN:
        return open_record<MillWaitRecord>();
    case DRV_PHASE_CLOSE:
        return close_record();
    case DRV_PHASE_JOB_START: {
        if (!special_tool_on()) return 1;
        // A job without the plot window (a module's) gets its record here.
        if (!rec && !open_record<MillWaitRecord>()) return 0;
        // Fetched again because the pointer read at the top is null when the record was only just
        // made.
        rec = drv_record_get<MillWaitRecord>();
        const int32_t* r = rint();
        *rec = MillWaitRecord{drv_dbl_get(0), drv_dbl_get(1), r[1], r[2], r[3], r[4], r[5]};
        // A zero result leaves before anything is written back, so the settings stay as they were.
        if (!mill_wait_dialog(rec, r[0] != 0)) return 0;
        drv_dbl_set(0, rec->speed);
        drv_dbl_set(1, rec->depth);
        const int32_t back[5] = {rec->plunge, rec->wait_up_before, rec->wait_up_after, rec->wait_down_before,
                                 rec->wait_down_after};
        // The answers go to settings 1 to 5. Setting 0 is only passed to the dialog as a flag and
        // is not changed.
        for (int i = 0; i < 5; ++i) plot_job().settings.rint[i + 1] = back[i];
        save_settings();
        return 1;
    }
    default:
        return 1;
    }
}

// ---------------------------------------------------------------- language 38

int16_t drv38_job_init(DocContext* ctx)
{
    drv_job_init_default(ctx);
    const int32_t* r = rint();
    drv_sendf("VS%.1lf;\r", r[0] / 100.0);
    drv_sendf("ZS%.1lf,%.1lf;\r", r[1] / 10.0, r[2] / 10.0);
    // A stored lift of 0 means 20.
    const double lift = drv_dbl_get(0) == 0 ? 20 : drv_dbl_get(0);
    const double z = desc().plot_offset_z;
    // Settings 3 to 5 are hundredths: 3 lowers both positions, 5 raises both, 4 lowers only the
    // second. With z = 50, settings 200, 300 and 100, lift 20 and resolution 40, the positions are
    // 50 - 1 + 20 = 69 and 50 - 4 = 46, sent as "ZP2760.00,1840.00;".
    drv_sendf("ZP%.2lf,%.2lf;\r", (z - (r[3] - r[5]) * 0.01 + lift) * res(), (z - (r[3] + r[4] - r[5]) * 0.01) * res());
    return 1;
}

int drv38_job_end(DocContext* ctx)
{
    // Has to go out before the default job end, which finishes the job.
    drv_sendf("ZV0; ");
    return drv_job_end_default(ctx);
}

int16_t drv38_phase(void*, int32_t code)
{
    auto* rec = drv_record_get<MillDepthRecord>();
    switch (code) {
    case DRV_PHASE_OPEN:
        return open_record<MillDepthRecord>();
    case DRV_PHASE_CLOSE:
        return close_record();
    case DRV_PHASE_JOB_START:
        if (!rec && !open_record<MillDepthRecord>()) return 0;
        rec = drv_record_get<MillDepthRecord>();
        // The dialog works on a copy, so a zero result leaves all six settings unchanged. The lift
        // is not part of the record.
        for (int i = 0; i < 6; ++i) rec->rint[i] = plot_job().settings.rint[i];
        if (!mill_depth_dialog(rec)) return 0;
        for (int i = 0; i < 6; ++i) plot_job().settings.rint[i] = rec->rint[i];
        save_settings();
        return 1;
    default:
        return 1;
    }
}

// Language 38 shares the area query of language 3 but has no segment-end hook here, so the
// cross-cut feed serves only languages 3 and 11.
const PlotLanguage hpgl_mill_languages[] = {
    {.language = 3,
     .hooks = {.drv_job_init = drv3_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv3_query_area,
               .drv_segment_end = drv3_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 11,
     .hooks = {.drv_job_init = drv11_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv11_query_area,
               .drv_segment_end = drv11_segment_end,
               .drv_phase = drv11_phase},
     .draw = {.path_out = drv11_path_out},
     .caps = DRV_CAPS_LINES},
    // One hook ends and aborts the job.
    {.language = 38,
     .hooks = {.drv_job_init = drv38_job_init,
               .drv_job_end = drv38_job_end,
               .drv_job_abort = drv38_job_end,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv3_query_area,
               .drv_phase = drv38_phase},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_mill_class = {"hpglmill", hpgl_mill_languages, int32_t(std::size(hpgl_mill_languages)),
                                             nullptr, drv_command_hpgl};
