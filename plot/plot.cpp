#include "plot/plot.h"

#include "core/pending.h"
#include "plot/plotdef.h"

#include <cstring>

PlotParams plot_params = [] {
    PlotParams p{};
    p.scale = 1.0;
    p.fill_distance = 0.25;
    p.arc_min_angle = 0.1;
    return p;
}();

PlotterSettings plot_settings = [] {
    PlotterSettings s{};
    s.plotter_id = -1;
    s.port.handle = -1;
    s.port.answer_handle = -1;
    return s;
}();

PlotOutputState plot_output{};

int plot_current_entry = -1;

int plot_select_plotter(int id, int port_flag, int settings_flag)
{
    plot_current_entry = -1;
    if (!drv_plotter_table || drv_plotter_count <= 0) return 0;
    int found = -1;
    if (id == -1) found = 0;
    for (int i = 0; found < 0 && i < drv_plotter_count; ++i)
        if (drv_plotter_table[i].id == id) found = i;
    if (found < 0) return 0;
    plot_current_entry = found;

    const PlotterDesc& d = drv_plotter_desc;
    PlotterSettings& s = plot_settings;
    if (port_flag) {
        PortChannel& p = s.port;
        p.kind = d.port_kind;
        p.sub_kind = d.usb_driver;
        p.flags = d.usb_driver >= 1 ? (d.port_flags | 0x1f) : ((d.port_flags & ~0x10) | 0x0f);
        p.baud_index = d.baud_rate;
        p.data_bits_index = d.data_bits;
        p.stop_bits_index = d.stop_bits;
        p.parity_index = d.parity;
        p.port_number = d.port;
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
        s.extra = d.dbl_work;
        if (d.dbl_count > 0 && d.dbl_values && d.dbl_work)
            std::memcpy(d.dbl_work, d.dbl_values, sizeof(double) * size_t(d.dbl_count));
    }
    return 1;
}

const char* plot_current_name()
{
    if (!drv_plotter_table || plot_current_entry < 0 || plot_current_entry >= drv_plotter_count) return "";
    return drv_plotter_table[plot_current_entry].name;
}

double plot_plotter_resolution(const PlotterDesc* desc)
{
    return desc ? desc->resolution : 0.0;
}

// Not built yet: the plot job. Until it exists plots are unscaled and no
// object passes the plot filter.
double plot_scale_factor()
{
    PENDING_COMPONENT("plot");
    return 1.0;
}

DocObject* plot_next_object(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("plot");
    return nullptr;
}

// Not built yet: the plot job. Until it exists no job is running: no hook,
// no mirror, no swap, no offset.
PlotWindowHook plot_window_hook = nullptr;

PlotJobState* plot_job_state()
{
    PENDING_COMPONENT("plot");
    static PlotJobState state{};
    return &state;
}

int plot_init()
{
    PENDING_COMPONENT("plot");
    return 1;
}

void plot_exit()
{
    PENDING_COMPONENT("plot");
}

// No port is ever opened yet: nothing can still be going to the plotter.
int16_t plot_send_query_close(DocContext*)
{
    PENDING_COMPONENT("plot");
    return 1;
}
