// The plot subsystem's keys in the settings file, as rows over the plot
// records (plot.h, plotwin.h) and the plot keys' own globals.
#include "plot/plotkeys.h"

#include "core/settings.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/port.h"

#include <cstdio>
#include <cstring>
#include <string>

int akt_plotter_id = -1;
double plot_copydist_x = 0, plot_copydist_y = 0;
double plot_segoverlap_x = 0, plot_segoverlap_y = 0;
int16_t plot_segcut_x = 0, plot_segcut_y = 0;
int16_t plot_segmark_onzero = 0;
int plot_quality = 5;
int plot_end_movetomax = 0;

namespace {

// ---------------------------------------------------------------------------
// The current plotter's section, read over the settings that its
// description just gave.

// The handshake line's default is the description's.
IniAnswer handshake_line(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_LOADING) plot_settings.port.handshake_line = (drv_plotter_desc.flags & PDF_HANDSHAKE_CTS) ? 1 : 0;
    return INI_GO_ON;
}

// "DBL%i": the plotter's driver values, as many as its description has;
// their defaults are the description's.
IniAnswer driver_values(IniStage stage, const IniKey&, IniWalk& walk)
{
    PlotterSettings& s = plot_settings;
    const PlotterDesc& d = drv_plotter_desc;
    if (stage == INI_LOADED || !s.extra) return INI_DONE;
    char key[32];
    for (int i = 0; i < d.dbl_count; ++i) {
        std::snprintf(key, sizeof key, "DBL%i", i);
        if (stage == INI_LOADING) {
            const double def = d.dbl_values ? d.dbl_values[i] : s.extra[i];
            s.extra[i] = def;
            ini_read_double(walk.section, key, &s.extra[i], def);
        } else {
            ini_write_double(walk.section, key, s.extra[i]);
        }
    }
    return INI_DONE;
}

// The default tool: the description's unless the section says otherwise;
// it and the tool list are written only while a tool list is set.
IniAnswer default_tool(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_LOADING) plot_window.def_tool = drv_plotter_desc.def_tool;
    if (stage == INI_SAVING && !plot_window.tool_list.name[0]) return INI_SKIP;
    return INI_GO_ON;
}

IniAnswer tool_list(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_SAVING && !plot_window.tool_list.name[0]) return INI_SKIP;
    return INI_GO_ON;
}

// The init file is sent only when the section switches it on and names it.
IniAnswer init_file_on(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_LOADING) plot_params.initfile_on = 0;
    return INI_GO_ON;
}

IniAnswer init_file(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage == INI_LOADED && !walk.found) plot_params.initfile_on = 0;
    return INI_GO_ON;
}

PortChannel& port = plot_settings.port;

const IniKey section_keys[] = {
    ini_int("BAUDRATE", &port.baud_index, 0, INI_RW | INI_KEEP),
    ini_int("DATABITS", &port.data_bits_index, 0, INI_RW | INI_KEEP),
    ini_int("STOPBITS", &port.stop_bits_index, 0, INI_RW | INI_KEEP),
    ini_int("PARITY", &port.parity_index, 0, INI_RW | INI_KEEP),
    ini_flag("HARDPROT", &port.hard_handshake, 0, INI_RW | INI_KEEP),
    ini_int("HARDPROTTYPE", &port.handshake_line, 0, INI_RW | INI_KEEP, handshake_line),
    ini_int("PORT", &port.port_number, 0, INI_RW | INI_KEEP),
    ini_int("PORTNUMBER", &port.parallel_number, 0, INI_RW | INI_KEEP),
    ini_int("PORTTYPE", &port.kind, 0, INI_RW | INI_KEEP),
    ini_int("IP_ADRESS", &port.ip_address, 0, INI_RW | INI_KEEP),
    ini_int("IP_PORT", &port.ip_port, 0, INI_RW | INI_KEEP),
    ini_text("NETQUEUE", port.path, sizeof port.path, "", INI_RW | INI_KEEP),
    ini_double("XOFFSET", &plot_settings.x_offset, 0, INI_RW | INI_KEEP),
    ini_double("YOFFSET", &plot_settings.y_offset, 0, INI_RW | INI_KEEP),
    ini_flag("CUT", &plot_settings.cut, 0, INI_RW | INI_KEEP),
    ini_double("WIDTH", &plot_settings.width, 0, INI_RW | INI_KEEP),
    ini_double("HEIGHT", &plot_settings.height, 0, INI_RW | INI_KEEP),
    ini_flag("USEPLOTTERWINDOW", &plot_settings.use_plotter_window, 0, INI_RW | INI_KEEP),
    ini_double("YSTRIPEDIST", &plot_settings.stripe_dist, 0, INI_RW | INI_KEEP),
    ini_int("SPEED", &plot_settings.speed, 0, INI_RW | INI_KEEP),
    ini_int("ACCEL", &plot_settings.accel, 0, INI_RW | INI_KEEP),
    ini_int("OPTIONS", &plot_settings.options, 0, INI_RW | INI_KEEP),
    ini_list(ini_int("RINT%d", plot_settings.rint, 0, INI_RW | INI_KEEP), 6, 1),
    ini_long("FLAGS", &plot_settings.flags, 0, INI_RW | INI_KEEP),
    ini_double("ARCMINANGLE", &plot_params.arc_min_angle, 0, INI_READ_ONLY | INI_KEEP),
    ini_hook("DBL%i", driver_values),
    ini_int("DEF_TOOL", &plot_window.def_tool, 0, INI_RW | INI_KEEP, default_tool),
    ini_filespec("TOOLLIST", &plot_window.tool_list, INI_RW, tool_list),
    ini_flag("INITFILE_ON", &plot_params.initfile_on, 0, INI_RW | INI_KEEP, init_file_on),
    ini_filespec("INITFILE", &plot_params.initfile, INI_RW, init_file),
};

// The port takes the description's XON and XOFF characters.
void section_loaded(int)
{
    plot_settings.port.xon_char = drv_plotter_desc.xon;
    plot_settings.port.xoff_char = drv_plotter_desc.xoff;
}

// ---------------------------------------------------------------------------
// The main section.

// Makes the plotter with that id current and reads its section. Returns
// the current plotter id.
int plotter_load(int id)
{
    int index = drv_def_load(id, 1);
    // Without a plotter table there is nothing to select: the id stays as
    // the file has it, so that saving keeps the user's choice.
    if (index < 0 || index >= drv_plotter_count) return id;
    id = drv_plotter_table[index].id;
    if ((int16_t)plot_select_plotter(id, 0, 0) == 0) id = -1;
    plot_select_plotter(id, 1, 1);
    plot_settings.plotter_id = id;
    const char* name = plot_current_name();
    if (*name) {
        const IniTable* section[] = {&plot_section_table};
        ini_load_keys(name, section, 1, 0);
    }
    return id;
}

// "AKT_PLOTTER_ID": read only when the walk names no plotter; then that
// plotter becomes current.
IniAnswer current_plotter(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage == INI_LOADING && walk.arg != -1) {
        akt_plotter_id = walk.arg;
        return INI_DONE;
    }
    if (stage == INI_LOADED) akt_plotter_id = plotter_load(akt_plotter_id);
    return INI_GO_ON;
}

// "AKT_PLOTTER_NAME" and the plotter's section, when a plotter is current.
IniAnswer current_plotter_name(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage != INI_SAVING) return INI_SKIP;
    const char* name = plot_current_name();
    if (*name) {
        ini_write_string(walk.section, walk.name, name);
        const IniTable* section[] = {&plot_section_table};
        ini_save_keys(name, section, 1, 0);
    }
    return INI_DONE;
}

// Without a legend file there is no legend.
IniAnswer legend_file(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage == INI_LOADED && !walk.found) plot_params.legend_on = 0;
    return INI_GO_ON;
}

int clamp_quality(int q)
{
    if (q == 0) return 5;
    return q < 1 ? 1 : q > 9 ? 9 : q;
}

// 1 to 9 (0 reads as 5), on reading and before writing.
IniAnswer quality(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage != INI_LOADING) plot_quality = clamp_quality(plot_quality);
    return INI_GO_ON;
}

const IniKey main_keys[] = {
    ini_after(ini_int("MEASURE", &plot_params.measure, 0), "IREFV"),
    ini_after(ini_flag("LEGEND_ON", &plot_params.legend_on, 0), "CREATOR"),
    ini_filespec("LEGEND", &plot_params.legend_file, INI_RW, legend_file),
    ini_int("AKT_PLOTTER_ID", &akt_plotter_id, -1, INI_RW, current_plotter),
    ini_hook("AKT_PLOTTER_NAME", current_plotter_name, INI_WRITE_ONLY),
    ini_double("PLOT_COPYDIST_X", &plot_copydist_x, 0),
    ini_double("PLOT_COPYDIST_Y", &plot_copydist_y, 0),
    ini_double("PLOT_SEGOVERLAP_X", &plot_segoverlap_x, 0),
    ini_double("PLOT_SEGOVERLAP_Y", &plot_segoverlap_y, 0),
    ini_double("PLOT_FILLDIST", &plot_params.fill_distance, 0.25),
    ini_double("PLOT_WEEDDIST", &plot_window.weed_dist, 10),
    ini_int("PLOT_WEED_TYPE", &plot_window.weed_type, 0),
    ini_int("PLOT_WEED_FLAGS", &plot_window.weed_flags, 1),
    ini_double("PLOT_WEED_DIST_PEROBJ", &plot_window.weed_dist_per_obj, 50),
    ini_double("PLOT_WEED_DIST_AROUNDOBJ", &plot_window.weed_dist_around_obj, 2),
    ini_int("PLOT_RETURNPOS", &plot_params.return_pos, 0),
    ini_int("PLOTEND_MOVETOMAX", &plot_end_movetomax, 0, INI_READ_ONLY),
    ini_flag("PLOT_SEGCUT_X", &plot_segcut_x, 0),
    ini_flag("PLOT_SEGCUT_Y", &plot_segcut_y, 0),
    ini_flag("PLOT_SEGMARK_ONZERO", &plot_segmark_onzero, 0, INI_READ_ONLY),
    ini_int("PLOT_QUALITY", &plot_quality, 5, INI_RW, quality),
};

// The side panel's caption names the current plotter.
void main_loaded(int)
{
    char buf[256];
    const std::string name = xvt_res_get_str(5506, buf, sizeof buf) && buf[0] ? buf : "Plotten";
    std::snprintf(settings_plot_caption, sizeof settings_plot_caption, "%s - %s", name.c_str(), plot_current_name());
}

}  // namespace

const IniTable plot_section_table = ini_table(section_keys, nullptr, section_loaded);
const IniTable plot_main_table = ini_table(main_keys, nullptr, main_loaded);
