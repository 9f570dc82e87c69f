// The take-over of the port by an output module for a plug-in's plot job.
#include "plot/override.h"

#include "core/settings.h"
#include "document/plugin.h"
#include "plot/driver.h"
#include "plot/plot.h"

#include <new>
#include <type_traits>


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
    // The braces fill JobPlacement by position, so these eight values must stay in the order of
    // its fields.
    return {plot_job().output.job_pos_x, plot_job().output.job_pos_y, plot_job().copydist_x,   plot_job().copydist_y,
            plot_job().segoverlap_x,     plot_job().segoverlap_y,     plot_job().segcut_x,     plot_job().segcut_y};
}

void put_back(const JobPlacement& k)
{
    plot_job().output.job_pos_x = k.pos_x;
    plot_job().output.job_pos_y = k.pos_y;
    plot_job().copydist_x = k.copy_x;
    plot_job().copydist_y = k.copy_y;
    plot_job().segoverlap_x = k.overlap_x;
    plot_job().segoverlap_y = k.overlap_y;
    plot_job().segcut_x = k.cut_x;
    plot_job().segcut_y = k.cut_y;
}

template <typename T>
void set_bit(T& word, T bit, bool on)
{
    word = on ? T(word | bit) : T(word & ~bit);
}

// Has to run before apply_setup, which overwrites the settings and description that
// plot_override_end later puts back from here.
void save_state(PortOverride& o)
{
    plot_job_keep(o.saved);
    save_settings();
}

// The module's choice of plotter, media and flags.
void apply_setup(const PortSetupMsg& m)
{
    // The plotter is loaded before the media and flags are set, since loading would replace them
    // with that plotter's own values.
    if (m.plotter_id != 0) load_settings(m.plotter_id);
    plot_job().settings.width = m.media_width;
    plot_job().settings.height = m.media_height;
    int32_t& desc = plot_job().desc.flags;
    // This bit has the opposite sense of the others: the module's bit switches the plotter window
    // off. An answer of 0x11 clears PDF_PLOTTER_WINDOW and sets PDF_NO_TILING_X.
    set_bit<int32_t>(desc, PDF_PLOTTER_WINDOW, !(m.flags & PORT_SETUP_NO_PLOTTER_WINDOW));
    set_bit<int32_t>(desc, PDF_NO_TILING_X, m.flags & PORT_SETUP_NO_TILING_X);
    set_bit<int32_t>(desc, PDF_NO_TILING_Y, m.flags & PORT_SETUP_NO_TILING_Y);
    auto& params = plot_job().params.flags;
    using F = std::remove_reference_t<decltype(params)>;
    set_bit<F>(params, F(PPF_ROWS_FROM_TOP), m.flags & PORT_SETUP_ROWS_FROM_TOP);
    set_bit<F>(params, F(0x200), m.flags & PORT_SETUP_PARAM_200);
    set_bit<F>(params, F(0x400), m.flags & PORT_SETUP_PARAM_400);
}

}  // namespace

void plot_override_begin()
{
    // Read before an earlier take-over is ended, because ending it puts back older settings and
    // may load a plotter.
    const JobPlacement kept = keep_placement();
    if (plot_job().port_override) plot_override_end();
    plot_job().port_override = new (std::nothrow) PortOverride{};
    if (!plot_job().port_override) return;
    intptr_t answer[2] = {0, 0};
    // The first module to answer wins and gives its subscription id in answer[0]. Returning here
    // leaves a record with a null module and no operations, which plot_override_end simply
    // deletes.
    if (bus_broadcast(PORT_MSG_OVERRIDE, answer, BUS_STOP_FIRST) <= 0 || answer[0] == 0) return;
    plot_job().port_override->module = static_cast<BusSubscriber*>(plugin_find_subscription(int32_t(answer[0])));
    if (!plot_job().port_override->module) return;
    PortOverride& o = *plot_job().port_override;
    save_state(o);

    PortSetupMsg setup{};
    setup.header = {MSGREC_PORT_SETUP, 92};
    bus_send(o.module, PORT_MSG_SETUP, &setup);
    apply_setup(setup);
    put_back(kept);

    PortHooksMsg hooks{};
    hooks.header = {MSGREC_PORT_HOOKS, 24};
    // A module that declines the hooks stays registered with no operations, so it still gets
    // PORT_MSG_DONE and the saved state is still put back.
    if (bus_send(o.module, PORT_MSG_QUERY_HOOKS, &hooks) != 0) {
        o.operations = 0;
        return;
    }
    o.operations = hooks.operations;
}

void plot_override_end()
{
    PortOverride* o = plot_job().port_override;
    if (!o) return;
    // The job's pointer is cleared before the module is told, so code reached from the message or
    // from load_settings finds no take-over running.
    plot_job().port_override = nullptr;
    if (o->module) {
        bus_send(o->module, PORT_MSG_DONE, nullptr);
        // A module that chose another plotter leaves its description
        // loaded: the job's plotter is loaded again, then its settings as
        // they were are put back.
        const PlotJobKept& k = o->saved;
        if (plot_job().current_entry != k.entry && k.settings.plotter_id != 0)
            load_settings(k.settings.plotter_id);
        else
            plot_job().desc = k.desc;
        // Comes after the load above, which would otherwise overwrite the kept settings.
        plot_job().settings = k.settings;
        // The segment tables and other live pointers of the job survive this, as the kept
        // parameters hold null in their place.
        plot_params_put_back(k.params);
        plot_job_put_back_switches(k);
        save_settings();
    }
    delete o;
}
