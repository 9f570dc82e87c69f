// The take-over of the port by an output module for a plug-in's plot job.
#include "plot/override.h"

#include "core/settings.h"
#include "document/plugin.h"
#include "plot/driver.h"

#include <new>
#include <type_traits>

PortOverride* plot_override = nullptr;

namespace {

// Job placement and the segment settings: a module's choice of plotter
// reloads them, the job keeps its own.
struct JobPlacement {
    double pos_x, pos_y;
    double copy_x, copy_y;
    double overlap_x, overlap_y;
    int16_t cut_x, cut_y;
};

JobPlacement keep_placement()
{
    return {plot_output.job_pos_x, plot_output.job_pos_y, plot_copydist_x,   plot_copydist_y,
            plot_segoverlap_x,     plot_segoverlap_y,     plot_segcut_x,     plot_segcut_y};
}

void put_back(const JobPlacement& k)
{
    plot_output.job_pos_x = k.pos_x;
    plot_output.job_pos_y = k.pos_y;
    plot_copydist_x = k.copy_x;
    plot_copydist_y = k.copy_y;
    plot_segoverlap_x = k.overlap_x;
    plot_segoverlap_y = k.overlap_y;
    plot_segcut_x = k.cut_x;
    plot_segcut_y = k.cut_y;
}

template <typename T>
void set_bit(T& word, T bit, bool on)
{
    word = on ? T(word | bit) : T(word & ~bit);
}

// The plot parameters as kept, with the tables the running state owns.
void restore_params(const PlotParams& saved)
{
    PlotParams now = plot_params;
    plot_params = saved;
    plot_params.seg_table = now.seg_table;
    plot_params.seg_count = now.seg_count;
    plot_params.saved_seg_table = now.saved_seg_table;
    plot_params.saved_seg_count = now.saved_seg_count;
    plot_params.group_state = now.group_state;
    plot_params.extent_table = now.extent_table;
    plot_params.writer_record = now.writer_record;
    plot_params.current_path = now.current_path;
}

void save_state(PortOverride& o)
{
    o.saved_settings = plot_settings;
    o.saved_desc = drv_plotter_desc;
    plot_params_copy(&o.saved_params, &plot_params);
    save_settings();
    o.saved_entry = plot_current_entry;
    o.saved_spool = plot_output.spool_mode;
    o.saved_hatch = plot_output.hatch_on;
    o.saved_swap = plot_output.axis_swap;
    o.saved_mirror = plot_output.mirror;
    o.saved_weed_frame = plot_output.weed_frame_on;
}

// The module's choice of plotter, media and flags.
void apply_setup(const PortSetupMsg& m)
{
    if (m.plotter_id != 0) load_settings(m.plotter_id);
    plot_settings.width = m.media_width;
    plot_settings.height = m.media_height;
    int32_t& desc = drv_plotter_desc.flags;
    set_bit<int32_t>(desc, PDF_PLOTTER_WINDOW, !(m.flags & PORT_SETUP_NO_PLOTTER_WINDOW));
    set_bit<int32_t>(desc, PDF_NO_TILING_X, m.flags & PORT_SETUP_NO_TILING_X);
    set_bit<int32_t>(desc, PDF_NO_TILING_Y, m.flags & PORT_SETUP_NO_TILING_Y);
    auto& params = plot_params.flags;
    using F = std::remove_reference_t<decltype(params)>;
    set_bit<F>(params, F(PPF_ROWS_FROM_TOP), m.flags & PORT_SETUP_ROWS_FROM_TOP);
    set_bit<F>(params, F(0x200), m.flags & PORT_SETUP_PARAM_200);
    set_bit<F>(params, F(0x400), m.flags & PORT_SETUP_PARAM_400);
}

}  // namespace

void plot_override_begin()
{
    const JobPlacement kept = keep_placement();
    if (plot_override) plot_override_end();
    plot_override = new (std::nothrow) PortOverride{};
    if (!plot_override) return;
    intptr_t answer[2] = {0, 0};
    if (bus_broadcast(PORT_MSG_OVERRIDE, answer, BUS_STOP_FIRST) <= 0 || answer[0] == 0) return;
    plot_override->module = static_cast<BusSubscriber*>(plugin_find_subscription(int32_t(answer[0])));
    if (!plot_override->module) return;
    PortOverride& o = *plot_override;
    save_state(o);

    PortSetupMsg setup{};
    setup.header = {MSGREC_PORT_SETUP, 92};
    bus_send(o.module, PORT_MSG_SETUP, &setup);
    apply_setup(setup);
    put_back(kept);

    PortHooksMsg hooks{};
    hooks.header = {MSGREC_PORT_HOOKS, 24};
    if (bus_send(o.module, PORT_MSG_QUERY_HOOKS, &hooks) != 0) {
        o.operations = 0;
        return;
    }
    o.operations = hooks.operations;
}

void plot_override_end()
{
    PortOverride* o = plot_override;
    if (!o) return;
    plot_override = nullptr;
    if (o->module) {
        bus_send(o->module, PORT_MSG_DONE, nullptr);
        // A module that chose another plotter leaves its description
        // loaded: the job's plotter is loaded again, then its settings as
        // they were are put back.
        if (plot_current_entry != o->saved_entry && o->saved_settings.plotter_id != 0)
            load_settings(o->saved_settings.plotter_id);
        else
            drv_plotter_desc = o->saved_desc;
        plot_settings = o->saved_settings;
        restore_params(o->saved_params);
        plot_current_entry = o->saved_entry;
        plot_output.spool_mode = o->saved_spool;
        plot_output.hatch_on = o->saved_hatch;
        plot_output.axis_swap = o->saved_swap;
        plot_output.mirror = o->saved_mirror;
        plot_output.weed_frame_on = o->saved_weed_frame;
        save_settings();
    }
    delete o;
}
