/*
 * Holds the record of the current plot job and manages what it owns. One pointer selects the
 * record that plot_job() gives to the engine, the writers and the plot window, and the functions
 * here work on that record, so plot_job_use has to come before them when another job is meant. The
 * segment table and its saved copy belong to the record and are handed over or freed here.
 * Parameters are kept for later as a copy without the live pointers, and putting them back leaves
 * the live pointers in place, so that no table gets two owners.
 */
#include "plot/plot.h"

#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "render/out.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

namespace {

// Spare rectangles behind the segments of a table.
constexpr int SEG_SPARE = 20;

constexpr PlotParams fresh_params()
{
    PlotParams p{};
    p.scale = 1.0;
    p.fill_distance = 0.25;
    p.arc_min_angle = 0.1;
    return p;
}

constexpr PlotOutputState fresh_output()
{
    PlotOutputState o{};
    o.rel_quantum = 1.0;
    o.copies_x = o.copies_y = 1;
    return o;
}

// The empty parentheses zero every rectangle, the spare ones included. Without memory the result
// is null, which the callers test.
DRect* new_rects(int n)
{
    return new (std::nothrow) DRect[size_t(n) + SEG_SPARE]();
}

// Being constexpr lets the program's own job be initialised at compile time, so plot_job() already
// works while other static objects are being constructed.
constexpr PlotJob fresh_job()
{
    PlotJob j{};
    j.params = fresh_params();
    j.settings.plotter_id = -1;
    j.settings.port.handle = -1;
    j.settings.port.answer_handle = -1;
    j.output = fresh_output();
    j.pages = 1;
    j.show_objects = 1;
    j.plotter_id = -1;
    j.quality = 5;
    j.current_entry = -1;
    return j;
}

// The program's own job.
constinit PlotJob g_own_job = fresh_job();

}  // namespace

PlotJob* plot_detail::current_job = &g_own_job;

PlotJob* plot_job_use(PlotJob* job)
{
    PlotJob* before = plot_detail::current_job;
    plot_detail::current_job = job ? job : &g_own_job;
    return before;
}

PlotJob plot_job_fresh()
{
    return fresh_job();
}

void plot_job_reset()
{
    // The tables have to be freed first, since the assignment below overwrites the only pointers
    // to them.
    plot_exit();
    *plot_detail::current_job = fresh_job();
}

int plot_init()
{
    // Frees the tables before fresh_params sets their pointers to null. The plotter settings,
    // description and copy and segment values of the job are left as they are.
    plot_exit();
    plot_job().params = fresh_params();
    plot_job().window = PlotWindow{};
    plot_job().output = fresh_output();
    out_plot_set_sender(plot_send_layer);
    return 1;
}

int plot_exit()
{
    plot_seg_free();
    delete[] plot_job().output.seg_select;
    // The pointers are set to null after freeing, so plot_exit may be called repeatedly, as
    // plot_init and plot_job_reset do without checking.
    plot_job().output.seg_select = nullptr;
    delete[] plot_job().params.saved_seg_table;
    plot_job().params.saved_seg_table = nullptr;
    plot_job().params.saved_seg_count = 0;
    return 1;
}

namespace {

// The output switches a kept job holds (the job's output state and the
// kept record name them alike), in one order for both ways.
template <class Record>
auto switches_of(Record& r)
{
    // std::tie yields references, so assigning one result to another copies the five fields
    // straight into the record on the left.
    return std::tie(r.spool_mode, r.hatch_on, r.axis_swap, r.mirror, r.weed_frame_on);
}

}  // namespace

void plot_job_keep(PlotJobKept& k)
{
    k.settings = plot_job().settings;
    k.desc = plot_job().desc;
    plot_params_copy(&k.params, &plot_job().params);
    k.entry = plot_job().current_entry;
    switches_of(k) = switches_of(plot_job().output);
}

void plot_job_put_back_switches(const PlotJobKept& k)
{
    plot_job().current_entry = k.entry;
    switches_of(plot_job().output) = switches_of(k);
}

int plot_params_copy(PlotParams* dst, const PlotParams* src)
{
    if (!dst || !src) return 0;
    *dst = *src;
    // The plain copy also took the pointers of src; they are nulled so the copy neither frees nor
    // uses them. Tables dst held before are not freed, so dst must own none. cut_list and the
    // document pointers stay shared with src.
    dst->seg_table = nullptr;
    dst->seg_count = 0;
    dst->saved_seg_table = nullptr;
    dst->saved_seg_count = 0;
    dst->group_state = nullptr;
    dst->extent_table = nullptr;
    dst->writer_record = nullptr;
    dst->current_path = nullptr;
    return 0;
}

void plot_params_put_back(const PlotParams& kept)
{
    PlotParams& p = plot_job().params;
    // The live pointers and counts are set aside before the assignment, because kept carries nulls
    // in their place and the tables would be lost.
    const PlotParams live = p;
    p = kept;
    p.seg_table = live.seg_table;
    p.seg_count = live.seg_count;
    p.saved_seg_table = live.saved_seg_table;
    p.saved_seg_count = live.saved_seg_count;
    p.group_state = live.group_state;
    p.extent_table = live.extent_table;
    p.writer_record = live.writer_record;
    p.current_path = live.current_path;
}

int plot_select_plotter(int id, int port_flag, int settings_flag)
{
    // Cleared up front, so every early return leaves no entry current.
    plot_job().current_entry = -1;
    if (!drv_plotters().entries || drv_plotters().count <= 0) return 0;
    int found = -1;
    // With -1 the loop below does not run and the first entry is taken; otherwise the first entry
    // with a matching id wins.
    if (id == -1) found = 0;
    for (int i = 0; found < 0 && i < drv_plotters().count; ++i)
        if (drv_plotters().entries[i].id == id) found = i;
    if (found < 0) return 0;
    plot_job().current_entry = found;

    // The values come from the job's loaded description, not from the table entry just found, so
    // the caller must have that plotter's description loaded before asking for either seeding.
    const PlotterDesc& d = plot_job().desc;
    PlotterSettings& s = plot_job().settings;
    if (port_flag) {
        PortChannel& p = s.port;
        p.kind = d.port_kind;
        p.sub_kind = d.usb_driver;
        // With a USB driver the low five bits are set, otherwise the low four are set and 0x10 is
        // cleared: port_flags of 0x30 becomes 0x3f or 0x2f.
        p.flags = d.usb_driver >= 1 ? (d.port_flags | 0x1f) : ((d.port_flags & ~0x10) | 0x0f);
        p.baud_index = d.baud_rate;
        p.data_bits_index = d.data_bits;
        p.stop_bits_index = d.stop_bits;
        p.parity_index = d.parity;
        p.port_number = d.port;
        // Either handshake flag turns the hardware handshake on; the CTS flag alone decides the
        // line.
        p.hard_handshake = (d.flags & (PDF_HANDSHAKE | PDF_HANDSHAKE_CTS)) ? 1 : 0;
        p.handshake_line = (d.flags & PDF_HANDSHAKE_CTS) ? 1 : 0;
        p.xon_char = d.xon;
        p.xoff_char = d.xoff;
    }
    if (settings_flag) {
        s.x_offset = d.x_offset;
        s.y_offset = d.y_offset;
        s.cut = (d.flags & PDF_CUT) ? 1 : 0;
        s.options = d.options_default;
        s.width = d.width;
        s.height = d.height;
        s.use_plotter_window = (d.flags & PDF_PLOTTER_WINDOW) ? 1 : 0;
        s.stripe_dist = (d.options & 0x1) ? 20.0 : 0.0;
        s.speed = d.def_speed;
        s.accel = d.def_accel;
        std::memcpy(s.rint, d.rint, sizeof s.rint);
        s.flags = d.flags;
        // Settings and description share this one array, so the copy below, which refills it with
        // the description's values, changes both.
        s.extra = d.dbl_work;
        if (d.dbl_count > 0 && d.dbl_values && d.dbl_work)
            std::memcpy(d.dbl_work, d.dbl_values, sizeof(double) * size_t(d.dbl_count));
    }
    return 1;
}

const char* plot_current_name()
{
    if (!drv_plotters().entries || plot_job().current_entry < 0 || plot_job().current_entry >= drv_plotters().count)
        return "";
    return drv_plotters().entries[plot_job().current_entry].name;
}

int plot_seg_alloc(int n)
{
    PlotParams& p = plot_job().params;
    if (n <= 0) {
        plot_seg_free();
        return 0;
    }
    if (p.seg_table && p.seg_count == n) return n;
    DRect* table = new_rects(n);
    // Going from 4 to 6 segments keeps the first 4 rectangles and leaves the rest zero; a smaller
    // table keeps only what fits.
    if (table && p.seg_table) std::copy_n(p.seg_table, std::min(n, p.seg_count), table);
    // The old table goes even when the new one could not be had, so pointer and count always
    // agree.
    delete[] p.seg_table;
    p.seg_table = table;
    p.seg_count = table ? n : 0;
    return table ? n : 0;
}

int plot_seg_free()
{
    delete[] plot_job().params.seg_table;
    plot_job().params.seg_table = nullptr;
    plot_job().params.seg_count = 0;
    return 0;
}

void plot_seg_save()
{
    PlotParams& p = plot_job().params;
    delete[] p.saved_seg_table;
    p.saved_seg_table = nullptr;
    p.saved_seg_count = 0;
    if (!p.seg_table) return;
    p.saved_seg_table = new_rects(p.seg_count);
    if (!p.saved_seg_table) return;
    // Only the counted rectangles are copied; the spare ones of the saved table stay zero.
    std::copy_n(p.seg_table, p.seg_count, p.saved_seg_table);
    p.saved_seg_count = p.seg_count;
}

void plot_seg_restore()
{
    PlotParams& p = plot_job().params;
    if (!p.saved_seg_table) return;
    delete[] p.seg_table;
    // The saved table itself becomes the live one. Its old pointer is cleared so that it is freed
    // only once, and a second restore does nothing.
    p.seg_table = p.saved_seg_table;
    p.seg_count = p.saved_seg_count;
    p.saved_seg_table = nullptr;
    p.saved_seg_count = 0;
}

DRect* plot_seg_rect(DRect* out, int column, int row)
{
    if (!out) return out;
    *out = DRect{};
    const PlotParams& p = plot_job().params;
    // The column needs its own test: with 3 columns, column 3 of row 0 would give index 3, the
    // first segment of row 1.
    if (!p.seg_table || column < 0 || row < 0 || column >= p.seg_columns) return out;
    const long index = long(column) + long(row) * p.seg_columns;
    // Too high a row is caught by the count. With 3 columns, column 1 of row 2 is index 1 + 2 * 3
    // = 7, which needs at least 8 segments.
    if (index < p.seg_count) *out = p.seg_table[index];
    return out;
}

double plot_scale_factor()
{
    return (plot_job().params.flags & PPF_SCALED) ? plot_job().params.scale : 1.0;
}

double plot_plotter_resolution(const PlotterDesc* desc)
{
    return desc ? desc->resolution : 0.0;
}
