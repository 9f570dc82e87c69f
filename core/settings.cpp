#include "core/settings.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/pending.h"
#include "core/tempfile.h"
#include "digitize/tablet.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/port.h"
#include "platform/os/osdir.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

GlobalOptions* app_options = nullptr;

DIRECTORY settings_spool_dir;
DIRECTORY settings_doc_dir;
DIRECTORY settings_exp_dir;
int settings_exp_type = 0;
int settings_show_preview = 0;
int settings_save_preview = 0;
int settings_unit = 0;
int settings_refpoint = 1;
int settings_line_xor = 0;
char settings_creator[20];
int settings_ps_limit = 70000;
int akt_plotter_id = -1;
double plot_copydist_x = 0, plot_copydist_y = 0;
double plot_segoverlap_x = 0, plot_segoverlap_y = 0;
int16_t plot_segcut_x = 0, plot_segcut_y = 0;
int16_t plot_segmark_onzero = 0;
int plot_quality = 5;
char settings_plot_caption[128];
char settings_print_caption[128];

namespace {

template <size_t N>
void copy_text(char (&dst)[N], const char* src)
{
    std::snprintf(dst, N, "%s", src ? src : "");
}

// The program's own texts, for a string table without them.
const char* builtin_text(int id)
{
    switch (id) {
    case 2113:
        return "Rahmen";
    case 2114:
        return "Text";
    case 2115:
        return "Symbol";
    case 2313:
        return "%ld Punkte";
    case 2162:
        return "Bitmap";
    case 2163:
        return "Dokument";
    case 2312:
        return "%d Objekte";
    case 4006:
        return "%.0f";
    case 4007:
        return "%.1f";
    case 4008:
        return "%.0f";
    case 4009:
        return " mm";
    case 4010:
        return " \"";
    case 4011:
        return " pt";
    case 5505:
        return "Drucken";
    case 5506:
        return "Plotten";
    }
    return "";
}

// A text of the string table.
std::string text_of(int id)
{
    char buf[256];
    if (xvt_res_get_str(id, buf, sizeof buf) && buf[0]) return buf;
    return builtin_text(id);
}

const char* main_section()
{
    return app_info ? app_get_ini_section() : "Morvek";
}
const char* program_dir()
{
    return app_info ? app_get_program_dir() : "";
}

// A directory key: the value when it is set, else the program directory.
void read_dir(const char* key, DIRECTORY* out)
{
    DIRECTORY def{};
    xvt_fsys_convert_str_to_dir(program_dir(), &def);
    ini_read_dir(main_section(), key, out, &def);
}

int read_int(const char* key, int def)
{
    int v = def;
    ini_read_int(main_section(), key, &v, def);
    return v;
}

double read_double(const char* key, double def)
{
    double v = def;
    ini_read_double(main_section(), key, &v, def);
    return v;
}

int16_t read_flag(const char* key, int16_t def)
{
    int16_t v = def;
    ini_read_bool(main_section(), key, &v, def);
    return v;
}

int clamp_quality(int q)
{
    if (q == 0) return 5;
    return q < 1 ? 1 : q > 9 ? 9 : q;
}

// The recent-file menu takes the documents up to the first empty entry.
void recent_docs_load(const FILE_SPEC* list)
{
    (void)list;
    PENDING_COMPONENT("ui");
}
// The recent-file menu's 9 entries (empty ones zeroed); 0, or -1 when
// there is no list to save.
int recent_docs_save(FILE_SPEC* list)
{
    (void)list;
    PENDING_COMPONENT("ui");
    return -1;
}
// The colour-table module's recent tables: set the list, or get it (the
// number of entries, negative when there is none).
void recent_ctabs_set(const FILE_SPEC* list, int count)
{
    (void)list;
    (void)count;
    PENDING_COMPONENT("colour");
}
int recent_ctabs_get(FILE_SPEC* list, int count)
{
    (void)list;
    (void)count;
    PENDING_COMPONENT("colour");
    return -1;
}

void recent_lists_load()
{
    FILE_SPEC docs[9], ctabs[10];
    char key[32];
    for (int i = 0; i < 9; ++i) {
        std::snprintf(key, sizeof key, "MRU_DOC_%d", i);
        ini_read_filespec(main_section(), key, &docs[i], nullptr);
    }
    recent_docs_load(docs);
    for (int i = 0; i < 10; ++i) {
        std::snprintf(key, sizeof key, "MRU_CTAB_%d", i);
        ini_read_filespec(main_section(), key, &ctabs[i], nullptr);
    }
    recent_ctabs_set(ctabs, 10);
}

void recent_lists_save()
{
    FILE_SPEC list[10] = {};
    char key[32];
    if (recent_docs_save(list) == 0) {
        for (int i = 0; i < 9; ++i) {
            if (!list[i].name[0]) continue;
            std::snprintf(key, sizeof key, "MRU_DOC_%d", i);
            ini_write_filespec(main_section(), key, &list[i]);
        }
    }
    std::memset(list, 0, sizeof list);
    if (recent_ctabs_get(list, 10) >= 0) {
        for (int i = 0; i < 10; ++i) {
            std::snprintf(key, sizeof key, "MRU_CTAB_%d", i);
            ini_write_filespec(main_section(), key, &list[i]);
        }
    }
}

// Typed reads of one section that keep the current value when a key is
// missing.
void sec_int(const char* sec, const char* key, int32_t* v)
{
    int x = *v;
    ini_read_int(sec, key, &x, x);
    *v = x;
}
void sec_flag(const char* sec, const char* key, int16_t* v)
{
    ini_read_bool(sec, key, v, *v);
}
void sec_double(const char* sec, const char* key, double* v)
{
    ini_read_double(sec, key, v, *v);
}

// A file specification that is not set removes its key.
void write_spec(const char* sec, const char* key, const FILE_SPEC* fs)
{
    if (fs->name[0])
        ini_write_filespec(sec, key, fs);
    else
        ini_write_string(sec, key, "");
}

// The current plotter's section, read over the settings that its
// description just gave.
void plotter_section_load(const char* sec)
{
    PlotterSettings& s = plot_settings;
    PortChannel& p = s.port;
    const PlotterDesc& d = drv_plotter_desc;
    sec_int(sec, "BAUDRATE", &p.baud_index);
    sec_int(sec, "DATABITS", &p.data_bits_index);
    sec_int(sec, "STOPBITS", &p.stop_bits_index);
    sec_int(sec, "PARITY", &p.parity_index);
    sec_flag(sec, "HARDPROT", &p.hard_handshake);
    p.handshake_line = (d.flags & PDF_HANDSHAKE_CTS) ? 1 : 0;
    sec_int(sec, "HARDPROTTYPE", &p.handshake_line);
    sec_int(sec, "PORT", &p.port_number);
    sec_int(sec, "PORTNUMBER", &p.parallel_number);
    sec_int(sec, "PORTTYPE", &p.kind);
    sec_int(sec, "IP_ADRESS", &p.ip_address);
    sec_int(sec, "IP_PORT", &p.ip_port);
    char queue[sizeof p.path];
    std::memcpy(queue, p.path, sizeof queue);
    queue[sizeof queue - 1] = 0;
    ini_read_string(sec, "NETQUEUE", p.path, sizeof p.path, queue);
    sec_double(sec, "XOFFSET", &s.x_offset);
    sec_double(sec, "YOFFSET", &s.y_offset);
    sec_flag(sec, "CUT", &s.cut);
    sec_double(sec, "WIDTH", &s.width);
    sec_double(sec, "HEIGHT", &s.height);
    sec_flag(sec, "USEPLOTTERWINDOW", &s.use_plotter_window);
    sec_double(sec, "YSTRIPEDIST", &s.stripe_dist);
    sec_int(sec, "SPEED", &s.speed);
    sec_int(sec, "ACCEL", &s.accel);
    sec_int(sec, "OPTIONS", &s.options);
    char key[32];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(key, sizeof key, "RINT%d", i + 1);
        sec_int(sec, key, &s.rint[i]);
    }
    ini_read_long(sec, "FLAGS", &s.flags, s.flags);
    p.xon_char = d.xon;
    p.xoff_char = d.xoff;

    sec_double(sec, "ARCMINANGLE", &plot_params.arc_min_angle);
    if (s.extra) {
        for (int i = 0; i < d.dbl_count; ++i) {
            std::snprintf(key, sizeof key, "DBL%i", i);
            double def = d.dbl_values ? d.dbl_values[i] : s.extra[i];
            s.extra[i] = def;
            ini_read_double(sec, key, &s.extra[i], def);
        }
    }
    plot_window.def_tool = d.def_tool;
    sec_int(sec, "DEF_TOOL", &plot_window.def_tool);
    ini_read_filespec(sec, "TOOLLIST", &plot_window.tool_list, nullptr);
    plot_params.initfile_on = 0;
    sec_flag(sec, "INITFILE_ON", &plot_params.initfile_on);
    if (ini_read_filespec(sec, "INITFILE", &plot_params.initfile, nullptr) != 0) plot_params.initfile_on = 0;
}

void plotter_section_save(const char* sec)
{
    const PlotterSettings& s = plot_settings;
    const PortChannel& p = s.port;
    ini_write_int(sec, "BAUDRATE", p.baud_index);
    ini_write_int(sec, "DATABITS", p.data_bits_index);
    ini_write_int(sec, "STOPBITS", p.stop_bits_index);
    ini_write_int(sec, "PARITY", p.parity_index);
    ini_write_bool(sec, "HARDPROT", p.hard_handshake);
    ini_write_int(sec, "HARDPROTTYPE", p.handshake_line);
    ini_write_int(sec, "PORT", p.port_number);
    ini_write_int(sec, "PORTNUMBER", p.parallel_number);
    ini_write_int(sec, "PORTTYPE", p.kind);
    ini_write_int(sec, "IP_ADRESS", p.ip_address);
    ini_write_int(sec, "IP_PORT", p.ip_port);
    char queue[sizeof p.path];
    std::memcpy(queue, p.path, sizeof queue);
    queue[sizeof queue - 1] = 0;
    ini_write_string(sec, "NETQUEUE", queue);
    ini_write_double(sec, "XOFFSET", s.x_offset);
    ini_write_double(sec, "YOFFSET", s.y_offset);
    ini_write_bool(sec, "CUT", s.cut);
    ini_write_double(sec, "WIDTH", s.width);
    ini_write_double(sec, "HEIGHT", s.height);
    ini_write_bool(sec, "USEPLOTTERWINDOW", s.use_plotter_window);
    ini_write_double(sec, "YSTRIPEDIST", s.stripe_dist);
    ini_write_int(sec, "SPEED", s.speed);
    ini_write_int(sec, "ACCEL", s.accel);
    ini_write_int(sec, "OPTIONS", s.options);
    char key[32];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(key, sizeof key, "RINT%d", i + 1);
        ini_write_int(sec, key, s.rint[i]);
    }
    ini_write_long(sec, "FLAGS", s.flags);
    if (s.extra) {
        for (int i = 0; i < drv_plotter_desc.dbl_count; ++i) {
            std::snprintf(key, sizeof key, "DBL%i", i);
            ini_write_double(sec, key, s.extra[i]);
        }
    }
    if (plot_window.tool_list.name[0]) {
        ini_write_int(sec, "DEF_TOOL", plot_window.def_tool);
        ini_write_filespec(sec, "TOOLLIST", &plot_window.tool_list);
    }
    ini_write_bool(sec, "INITFILE_ON", plot_params.initfile_on);
    write_spec(sec, "INITFILE", &plot_params.initfile);
}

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
    if (*name) plotter_section_load(name);
    return id;
}

// The plot keys of the main section.
void plot_keys_load()
{
    plot_copydist_x = read_double("PLOT_COPYDIST_X", 0);
    plot_copydist_y = read_double("PLOT_COPYDIST_Y", 0);
    plot_segoverlap_x = read_double("PLOT_SEGOVERLAP_X", 0);
    plot_segoverlap_y = read_double("PLOT_SEGOVERLAP_Y", 0);
    plot_params.fill_distance = read_double("PLOT_FILLDIST", 0.25);
    plot_window.weed_dist = read_double("PLOT_WEEDDIST", 10);
    plot_window.weed_type = read_int("PLOT_WEED_TYPE", 0);
    plot_window.weed_flags = read_int("PLOT_WEED_FLAGS", 1);
    plot_window.weed_dist_per_obj = read_double("PLOT_WEED_DIST_PEROBJ", 50);
    plot_window.weed_dist_around_obj = read_double("PLOT_WEED_DIST_AROUNDOBJ", 2);
    plot_params.return_pos = read_int("PLOT_RETURNPOS", 0);
    plot_segcut_x = read_flag("PLOT_SEGCUT_X", 0);
    plot_segcut_y = read_flag("PLOT_SEGCUT_Y", 0);
    plot_segmark_onzero = read_flag("PLOT_SEGMARK_ONZERO", 0);
    plot_quality = clamp_quality(read_int("PLOT_QUALITY", 5));
}

void plot_keys_save(const char* sec)
{
    ini_write_double(sec, "PLOT_COPYDIST_X", plot_copydist_x);
    ini_write_double(sec, "PLOT_COPYDIST_Y", plot_copydist_y);
    ini_write_double(sec, "PLOT_SEGOVERLAP_X", plot_segoverlap_x);
    ini_write_double(sec, "PLOT_SEGOVERLAP_Y", plot_segoverlap_y);
    ini_write_double(sec, "PLOT_FILLDIST", plot_params.fill_distance);
    ini_write_double(sec, "PLOT_WEEDDIST", plot_window.weed_dist);
    ini_write_int(sec, "PLOT_WEED_TYPE", plot_window.weed_type);
    ini_write_int(sec, "PLOT_WEED_FLAGS", plot_window.weed_flags);
    ini_write_double(sec, "PLOT_WEED_DIST_PEROBJ", plot_window.weed_dist_per_obj);
    ini_write_double(sec, "PLOT_WEED_DIST_AROUNDOBJ", plot_window.weed_dist_around_obj);
    ini_write_int(sec, "PLOT_RETURNPOS", plot_params.return_pos);
    ini_write_bool(sec, "PLOT_SEGCUT_X", plot_segcut_x);
    ini_write_bool(sec, "PLOT_SEGCUT_Y", plot_segcut_y);
    plot_quality = clamp_quality(plot_quality);
    ini_write_int(sec, "PLOT_QUALITY", plot_quality);
}

// The tablet's type, size and port ("TAB_*").
void tablet_keys_load()
{
    TabletSettings& t = tablet_settings;
    PortChannel& p = port_channels[PORT_CHANNEL_TABLET];
    t.type_id = read_int("TAB_ID", -1);
    t.configured = t.type_id != -1;
    p.baud_index = read_int("TAB_BAUDRATE", 8);
    p.data_bits_index = read_int("TAB_DATABITS", 3);
    p.stop_bits_index = read_int("TAB_STOPBITS", 2);
    p.parity_index = read_int("TAB_PARITY", 0);
    p.hard_handshake = read_flag("TAB_HARDPROT", 1);
    p.port_number = read_int("TAB_PORT", 0);
    t.width = read_double("TAB_WIDTH", 300);
    t.height = read_double("TAB_HEIGHT", 300);
    double res = read_double("TAB_RES", 0);
    t.resolution = res != 0 ? 1.0 / res : 0.0;
    p.xon_char = 17;
    p.xoff_char = 19;
    p.handshake_line = 0;
}

void tablet_keys_save(const char* sec)
{
    const TabletSettings& t = tablet_settings;
    const PortChannel& p = port_channels[PORT_CHANNEL_TABLET];
    ini_write_int(sec, "TAB_ID", t.type_id);
    ini_write_int(sec, "TAB_BAUDRATE", p.baud_index);
    ini_write_int(sec, "TAB_DATABITS", p.data_bits_index);
    ini_write_int(sec, "TAB_STOPBITS", p.stop_bits_index);
    ini_write_int(sec, "TAB_PARITY", p.parity_index);
    ini_write_bool(sec, "TAB_HARDPROT", p.hard_handshake);
    ini_write_int(sec, "TAB_PORT", p.port_number);
    ini_write_double(sec, "TAB_WIDTH", t.width);
    ini_write_double(sec, "TAB_HEIGHT", t.height);
}

// The default printer's device name, "" when unknown.
const char* default_printer_name()
{
    PENDING_COMPONENT("print");
    return "";
}

}  // namespace

int settings_init()
{
    settings_exit();
    GlobalOptions* o = new (std::nothrow) GlobalOptions();
    if (!o) return -1;
    // Linux stands where the newest systems known to the program stand.
    o->nt_flag = 1;
    o->vista_flag = 1;
    const int kinds[7] = {2113, 2114, 2115, 2313, 2162, 2163, 2312};
    for (int i = 0; i < 7; ++i) copy_text(o->kind_names[i], text_of(kinds[i]).c_str());
    for (int i = 0; i < 3; ++i) {
        copy_text(o->unit_suffix[i], text_of(4009 + i).c_str());
        copy_text(o->unit_format[i], text_of(4006 + i).c_str());
    }
    copy_text(o->doc_ext, app_info ? app_get_doc_ext() : "MOR");
    copy_text(o->text_ext, "MOX");
    app_options = o;
    return 0;
}

void settings_exit()
{
    delete app_options;
    app_options = nullptr;
}

void load_settings(int plotter_id)
{
    const char* sec = main_section();
    read_dir("SPOOLDIR", &settings_spool_dir);
    read_dir("DOCDIR", &settings_doc_dir);
    ini_read_string(sec, "FONTDIR", app_dir_table[DIR_FONTS], 256, "@");
    ini_read_string(sec, "SYMBOLDIR", app_dir_table[DIR_SYMBOLS], 256, "@");
    GlobalOptions* o = app_options;
    if (o) {
        read_dir("IMPDIR", &o->imp_dir);
        o->imp_type = read_int("IMPTYPE", 0);
    }
    read_dir("EXPDIR", &settings_exp_dir);
    settings_exp_type = read_int("EXPTYPE", 0);
    recent_lists_load();

    if (o) {
        for (int i = 0; i < 8; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "DOC_INFOLABEL_%d", i + 1);
            ini_read_string(sec, key, o->doc_info_label[i], sizeof o->doc_info_label[i], "");
        }
        o->write_double_points = read_int("WRITE_DOUBLE_POINTS", 0);
        o->import_unit_hpgl_x = read_double("IMPORT_UNIT_HPGL_X", 0.025);
        o->import_unit_hpgl_y = read_double("IMPORT_UNIT_HPGL_Y", 0.025);
        o->marker_size = read_double("MARKER_SIZE", 1.5);
        o->marker_edge_dist = read_double("MARKER_EDGE_DIST", 0);
        o->marker_doc_dist = read_double("MARKER_DOC_DIST", 5);
        ini_read_string(sec, "LAST_TEMPLATE", o->last_template, sizeof o->last_template, "");
        o->global_flags = read_int("GLOBAL_FLAGS", 0);
        o->layout_size_swap = read_int("LAYOUT_SIZE_SWAP", 0) > 0;
        o->frame_size_swap = read_int("FRAME_SIZE_SWAP", 0) > 0;
        o->hpgl_swap_pr = read_int("HPGL_SWAP_PR", 0) > 0;
        o->draw_white_as_gray = read_int("DRAWWHITEASGRAY", 0) > 0;
        o->colorbar_visible = read_flag("COLORBARVISIBILE", 1);
        o->file_port = 1;
    }

    settings_show_preview = read_int("SHOWPREVIEW", 0) != 0;
    settings_save_preview = read_int("SAVEPREVIEW", 0) != 0;
    settings_unit = read_int("UNIT", -1);
    if (settings_unit < 0 || settings_unit > 2) settings_unit = 0;
    settings_refpoint = read_int("IREFV", -1);
    if (settings_refpoint < 0 || settings_refpoint > 2) settings_refpoint = 1;
    settings_line_xor = read_int("LINEXOR", 0);
    plot_params.measure = read_int("MEASURE", 0);
    ini_read_string(sec, "CREATOR", settings_creator, sizeof settings_creator, "");
    plot_params.legend_on = read_flag("LEGEND_ON", 0);
    if (ini_read_filespec(sec, "LEGEND", &plot_params.legend_file, nullptr) != 0) plot_params.legend_on = 0;
    settings_ps_limit = read_int("PS_LIMIT", settings_ps_limit);
    akt_plotter_id = plotter_id == -1 ? read_int("AKT_PLOTTER_ID", -1) : plotter_id;

    akt_plotter_id = plotter_load(akt_plotter_id);
    plot_keys_load();
    tablet_keys_load();

    std::snprintf(settings_plot_caption, sizeof settings_plot_caption, "%s - %s", text_of(5506).c_str(),
                  plot_current_name());
    std::snprintf(settings_print_caption, sizeof settings_print_caption, "%s - %s", text_of(5505).c_str(),
                  default_printer_name());
}

int save_settings()
{
    const char* sec = main_section();
    ini_batch_begin();
    DIRECTORY appl{};
    xvt_fsys_convert_str_to_dir(program_dir(), &appl);
    ini_write_dir(sec, "APPLDIR", &appl);
    ini_write_dir(sec, "SPOOLDIR", &settings_spool_dir);
    ini_write_dir(sec, "DOCDIR", &settings_doc_dir);
    ini_write_string(sec, "FONTDIR", app_dir_table[DIR_FONTS]);
    ini_write_string(sec, "SYMBOLDIR", app_dir_table[DIR_SYMBOLS]);
    GlobalOptions* o = app_options;
    if (o) {
        ini_write_dir(sec, "IMPDIR", &o->imp_dir);
        ini_write_int(sec, "IMPTYPE", o->imp_type);
        ini_write_string(sec, "LAST_TEMPLATE", o->last_template);
        ini_write_int(sec, "GLOBAL_FLAGS", o->global_flags);
        ini_write_int(sec, "DRAWWHITEASGRAY", o->draw_white_as_gray ? 1 : 0);
        ini_write_bool(sec, "COLORBARVISIBILE", int16_t(o->colorbar_visible != 0));
    }
    ini_write_dir(sec, "EXPDIR", &settings_exp_dir);
    ini_write_int(sec, "EXPTYPE", settings_exp_type);
    recent_lists_save();
    ini_write_int(sec, "SHOWPREVIEW", settings_show_preview);
    ini_write_int(sec, "SAVEPREVIEW", settings_save_preview);
    ini_write_int(sec, "UNIT", settings_unit);
    ini_write_int(sec, "IREFV", settings_refpoint);
    ini_write_int(sec, "MEASURE", plot_params.measure);
    ini_write_string(sec, "CREATOR", settings_creator);
    ini_write_bool(sec, "LEGEND_ON", plot_params.legend_on);
    write_spec(sec, "LEGEND", &plot_params.legend_file);
    ini_write_int(sec, "AKT_PLOTTER_ID", akt_plotter_id);
    const char* name = plot_current_name();
    if (*name) {
        ini_write_string(sec, "AKT_PLOTTER_NAME", name);
        plotter_section_save(name);
    }
    plot_keys_save(sec);
    tablet_keys_save(sec);
    ini_batch_end();
    return 0;
}

int settings_load_bmpdir(DIRECTORY* dir, int* type)
{
    if (dir) read_dir("BMPDIR", dir);
    if (type) *type = read_int("BMPTYPE", 0);
    return 0;
}

int settings_save_bmpdir(DIRECTORY* dir, int type)
{
    if (dir) ini_write_dir(main_section(), "BMPDIR", dir);
    ini_write_int(main_section(), "BMPTYPE", type);
    return 0;
}
