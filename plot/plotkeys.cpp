// The plot subsystem's keys in the settings file, as rows over the plot
// job record (plot.h): the tables answer the current job as their record.
#include "plot/plotkeys.h"

#include "core/settings.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/port.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The rows are fields of the current plot job.
void* job_record()
{
    return &plot_job();
}

// ---------------------------------------------------------------------------
// The current plotter's section, read over the settings that its
// description just gave.

// The handshake line's default is the description's.
IniAnswer handshake_line(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_LOADING)
        plot_job().settings.port.handshake_line = (plot_job().desc.flags & PDF_HANDSHAKE_CTS) ? 1 : 0;
    return INI_GO_ON;
}

// "DBL%i": the plotter's driver values, as many as its description has;
// their defaults are the description's.
IniAnswer driver_values(IniStage stage, const IniKey&, IniWalk& walk)
{
    PlotterSettings& s = plot_job().settings;
    const PlotterDesc& d = plot_job().desc;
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
    if (stage == INI_LOADING) plot_job().window.def_tool = plot_job().desc.def_tool;
    if (stage == INI_SAVING && !plot_job().window.tool_list.name[0]) return INI_SKIP;
    return INI_GO_ON;
}

IniAnswer tool_list(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_SAVING && !plot_job().window.tool_list.name[0]) return INI_SKIP;
    return INI_GO_ON;
}

// The init file is sent only when the section switches it on and names it.
IniAnswer init_file_on(IniStage stage, const IniKey&, IniWalk&)
{
    if (stage == INI_LOADING) plot_job().params.initfile_on = 0;
    return INI_GO_ON;
}

IniAnswer init_file(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage == INI_LOADED && !walk.found) plot_job().params.initfile_on = 0;
    return INI_GO_ON;
}

const IniKey section_keys[] = {
    ini_int("BAUDRATE", INI_FIELD(PlotJob, settings.port.baud_index), 0, INI_RW | INI_KEEP),
    ini_int("DATABITS", INI_FIELD(PlotJob, settings.port.data_bits_index), 0, INI_RW | INI_KEEP),
    ini_int("STOPBITS", INI_FIELD(PlotJob, settings.port.stop_bits_index), 0, INI_RW | INI_KEEP),
    ini_int("PARITY", INI_FIELD(PlotJob, settings.port.parity_index), 0, INI_RW | INI_KEEP),
    ini_flag("HARDPROT", INI_FIELD(PlotJob, settings.port.hard_handshake), 0, INI_RW | INI_KEEP),
    ini_int("HARDPROTTYPE", INI_FIELD(PlotJob, settings.port.handshake_line), 0, INI_RW | INI_KEEP, handshake_line),
    ini_int("PORT", INI_FIELD(PlotJob, settings.port.port_number), 0, INI_RW | INI_KEEP),
    ini_int("PORTNUMBER", INI_FIELD(PlotJob, settings.port.parallel_number), 0, INI_RW | INI_KEEP),
    ini_int("PORTTYPE", INI_FIELD(PlotJob, settings.port.kind), 0, INI_RW | INI_KEEP),
    ini_int("IP_ADRESS", INI_FIELD(PlotJob, settings.port.ip_address), 0, INI_RW | INI_KEEP),
    ini_int("IP_PORT", INI_FIELD(PlotJob, settings.port.ip_port), 0, INI_RW | INI_KEEP),
    ini_text("NETQUEUE", INI_FIELD(PlotJob, settings.port.path), sizeof(PortChannel::path), "", INI_RW | INI_KEEP),
    ini_double("XOFFSET", INI_FIELD(PlotJob, settings.x_offset), 0, INI_RW | INI_KEEP),
    ini_double("YOFFSET", INI_FIELD(PlotJob, settings.y_offset), 0, INI_RW | INI_KEEP),
    ini_flag("CUT", INI_FIELD(PlotJob, settings.cut), 0, INI_RW | INI_KEEP),
    ini_double("WIDTH", INI_FIELD(PlotJob, settings.width), 0, INI_RW | INI_KEEP),
    ini_double("HEIGHT", INI_FIELD(PlotJob, settings.height), 0, INI_RW | INI_KEEP),
    ini_flag("USEPLOTTERWINDOW", INI_FIELD(PlotJob, settings.use_plotter_window), 0, INI_RW | INI_KEEP),
    ini_double("YSTRIPEDIST", INI_FIELD(PlotJob, settings.stripe_dist), 0, INI_RW | INI_KEEP),
    ini_int("SPEED", INI_FIELD(PlotJob, settings.speed), 0, INI_RW | INI_KEEP),
    ini_int("ACCEL", INI_FIELD(PlotJob, settings.accel), 0, INI_RW | INI_KEEP),
    ini_int("OPTIONS", INI_FIELD(PlotJob, settings.options), 0, INI_RW | INI_KEEP),
    ini_list(ini_int("RINT%d", INI_FIELD(PlotJob, settings.rint), 0, INI_RW | INI_KEEP), 6, 1),
    ini_long("FLAGS", INI_FIELD(PlotJob, settings.flags), 0, INI_RW | INI_KEEP),
    ini_double("ARCMINANGLE", INI_FIELD(PlotJob, params.arc_min_angle), 0, INI_READ_ONLY | INI_KEEP),
    ini_hook("DBL%i", driver_values),
    ini_int("DEF_TOOL", INI_FIELD(PlotJob, window.def_tool), 0, INI_RW | INI_KEEP, default_tool),
    ini_filespec("TOOLLIST", INI_FIELD(PlotJob, window.tool_list), INI_RW, tool_list),
    ini_flag("INITFILE_ON", INI_FIELD(PlotJob, params.initfile_on), 0, INI_RW | INI_KEEP, init_file_on),
    ini_filespec("INITFILE", INI_FIELD(PlotJob, params.initfile), INI_RW, init_file),
};

// The port takes the description's XON and XOFF characters.
void section_loaded(int)
{
    plot_job().settings.port.xon_char = plot_job().desc.xon;
    plot_job().settings.port.xoff_char = plot_job().desc.xoff;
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
    if (index < 0 || index >= drv_plotters().count) return id;
    id = drv_plotters().entries[index].id;
    if ((int16_t)plot_select_plotter(id, 0, 0) == 0) id = -1;
    plot_select_plotter(id, 1, 1);
    plot_job().settings.plotter_id = id;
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
        plot_job().plotter_id = walk.arg;
        return INI_DONE;
    }
    if (stage == INI_LOADED) plot_job().plotter_id = plotter_load(plot_job().plotter_id);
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
    if (stage == INI_LOADED && !walk.found) plot_job().params.legend_on = 0;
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
    if (stage != INI_LOADING) plot_job().quality = clamp_quality(plot_job().quality);
    return INI_GO_ON;
}

const IniKey main_keys[] = {
    ini_after(ini_int("MEASURE", INI_FIELD(PlotJob, params.measure), 0), "IREFV"),
    ini_after(ini_flag("LEGEND_ON", INI_FIELD(PlotJob, params.legend_on), 0), "CREATOR"),
    ini_filespec("LEGEND", INI_FIELD(PlotJob, params.legend_file), INI_RW, legend_file),
    ini_int("AKT_PLOTTER_ID", INI_FIELD(PlotJob, plotter_id), -1, INI_RW, current_plotter),
    ini_hook("AKT_PLOTTER_NAME", current_plotter_name, INI_WRITE_ONLY),
    ini_double("PLOT_COPYDIST_X", INI_FIELD(PlotJob, copydist_x), 0),
    ini_double("PLOT_COPYDIST_Y", INI_FIELD(PlotJob, copydist_y), 0),
    ini_double("PLOT_SEGOVERLAP_X", INI_FIELD(PlotJob, segoverlap_x), 0),
    ini_double("PLOT_SEGOVERLAP_Y", INI_FIELD(PlotJob, segoverlap_y), 0),
    ini_double("PLOT_FILLDIST", INI_FIELD(PlotJob, params.fill_distance), 0.25),
    ini_double("PLOT_WEEDDIST", INI_FIELD(PlotJob, window.weed_dist), 10),
    ini_int("PLOT_WEED_TYPE", INI_FIELD(PlotJob, window.weed_type), 0),
    ini_int("PLOT_WEED_FLAGS", INI_FIELD(PlotJob, window.weed_flags), 1),
    ini_double("PLOT_WEED_DIST_PEROBJ", INI_FIELD(PlotJob, window.weed_dist_per_obj), 50),
    ini_double("PLOT_WEED_DIST_AROUNDOBJ", INI_FIELD(PlotJob, window.weed_dist_around_obj), 2),
    ini_int("PLOT_RETURNPOS", INI_FIELD(PlotJob, params.return_pos), 0),
    ini_int("PLOTEND_MOVETOMAX", INI_FIELD(PlotJob, end_movetomax), 0, INI_READ_ONLY),
    ini_flag("PLOT_SEGCUT_X", INI_FIELD(PlotJob, segcut_x), 0),
    ini_flag("PLOT_SEGCUT_Y", INI_FIELD(PlotJob, segcut_y), 0),
    ini_flag("PLOT_SEGMARK_ONZERO", INI_FIELD(PlotJob, segmark_onzero), 0, INI_READ_ONLY),
    ini_int("PLOT_QUALITY", INI_FIELD(PlotJob, quality), 5, INI_RW, quality),
};

// The side panel's caption names the current plotter.
void main_loaded(int)
{
    char buf[256];
    const std::string name = xvt_res_get_str(5506, buf, sizeof buf) && buf[0] ? buf : "Plotten";
    std::snprintf(settings_plot_caption, sizeof settings_plot_caption, "%s - %s", name.c_str(), plot_current_name());
}

}  // namespace

const IniTable plot_section_table = ini_table(section_keys, job_record, section_loaded);
const IniTable plot_main_table = ini_table(main_keys, job_record, main_loaded);
