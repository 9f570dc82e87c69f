#include "core/settings.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/pending.h"
#include "core/tempfile.h"
#include "platform/os/osdir.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

GlobalOptions* app_options = nullptr;

char settings_spool_dir[261];
char settings_doc_dir[261];
char settings_exp_dir[261];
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

// Texts of the string table used here.
const char* text_of(int id)
{
    PENDING_COMPONENT("toolkit");  // the string resources of the language in use
    switch (id) {
    case 2113: return "Rahmen";
    case 2114: return "Text";
    case 2115: return "Symbol";
    case 2313: return "%ld Punkte";
    case 2162: return "Bitmap";
    case 2163: return "Dokument";
    case 2312: return "%d Objekte";
    case 4006: return "%.0f";
    case 4007: return "%.1f";
    case 4008: return "%.0f";
    case 4009: return " mm";
    case 4010: return " \"";
    case 4011: return " pt";
    case 5505: return "Drucken";
    case 5506: return "Plotten";
    }
    return "";
}

const char* main_section() { return app_info ? app_get_ini_section() : "Morvek"; }
const char* program_dir() { return app_info ? app_get_program_dir() : ""; }

// A directory key: the value when it is set, else the default.
void read_dir(const char* key, char* out, size_t size, const char* def)
{
    char text[261];
    ini_read_string(main_section(), key, text, sizeof text, "NONE");
    if (!std::strcmp(text, "NONE") || !text[0])
        std::snprintf(out, size, "%s", def ? def : "");
    else
        std::snprintf(out, size, "%s", text);
}

// Writes a directory key. Unless "SAVE_ALL_PATH" allows it, a directory
// on removable media or an optical disc is not remembered: the program's
// save directory takes its place, in the caller's text too.
void write_dir(const char* key, char* dir, size_t size)
{
    int save_all = 0;
    ini_read_int(main_section(), "SAVE_ALL_PATH", &save_all, 0);
    if (save_all == 0 && std::strlen(dir) > 1 && os_path_on_removable_media(dir) && app_info)
        std::snprintf(dir, size, "%s", app_get_save_dir());
    const char* text = dir[0] ? dir : (app_info ? app_get_save_dir() : "");
    ini_write_string(main_section(), key, text);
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

// The recent documents and colour tables (file specifications of the menu
// and colour-table modules).
void recent_lists_load() { PENDING_COMPONENT("ui"); }
void recent_lists_save() { PENDING_COMPONENT("ui"); }

// The keys held by the plot records: "MEASURE", "LEGEND_ON", "LEGEND", the
// plot window's weeding keys, "PLOT_FILLDIST", "PLOT_RETURNPOS", and the
// current plotter's description and section. Until the plot module is there
// they stay in the file as they are. Returns the current plotter id.
int plot_keys_load(int id)
{
    PENDING_COMPONENT("plot");
    return id;
}
void plot_keys_save() { PENDING_COMPONENT("plot"); }
// The current plotter's name, "" when unknown.
const char* plotter_name()
{
    PENDING_COMPONENT("plot");
    return "";
}

// The tablet's port and values ("TAB_*").
void tablet_keys_load() { PENDING_COMPONENT("digitize"); }
void tablet_keys_save() { PENDING_COMPONENT("digitize"); }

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
    for (int i = 0; i < 7; ++i) copy_text(o->kind_names[i], text_of(kinds[i]));
    for (int i = 0; i < 3; ++i) {
        copy_text(o->unit_suffix[i], text_of(4009 + i));
        copy_text(o->unit_format[i], text_of(4006 + i));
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
    read_dir("SPOOLDIR", settings_spool_dir, sizeof settings_spool_dir, program_dir());
    read_dir("DOCDIR", settings_doc_dir, sizeof settings_doc_dir, program_dir());
    ini_read_string(sec, "FONTDIR", app_dir_table[DIR_FONTS], 256, "@");
    ini_read_string(sec, "SYMBOLDIR", app_dir_table[DIR_SYMBOLS], 256, "@");
    GlobalOptions* o = app_options;
    if (o) {
        read_dir("IMPDIR", o->imp_dir, sizeof o->imp_dir, program_dir());
        o->imp_type = read_int("IMPTYPE", 0);
    }
    read_dir("EXPDIR", settings_exp_dir, sizeof settings_exp_dir, program_dir());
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
    ini_read_string(sec, "CREATOR", settings_creator, sizeof settings_creator, "");
    settings_ps_limit = read_int("PS_LIMIT", settings_ps_limit);
    akt_plotter_id = plotter_id == -1 ? read_int("AKT_PLOTTER_ID", -1) : plotter_id;

    akt_plotter_id = plot_keys_load(akt_plotter_id);
    plot_copydist_x = read_double("PLOT_COPYDIST_X", 0);
    plot_copydist_y = read_double("PLOT_COPYDIST_Y", 0);
    plot_segoverlap_x = read_double("PLOT_SEGOVERLAP_X", 0);
    plot_segoverlap_y = read_double("PLOT_SEGOVERLAP_Y", 0);
    plot_segcut_x = read_flag("PLOT_SEGCUT_X", 0);
    plot_segcut_y = read_flag("PLOT_SEGCUT_Y", 0);
    plot_segmark_onzero = read_flag("PLOT_SEGMARK_ONZERO", 0);
    plot_quality = clamp_quality(read_int("PLOT_QUALITY", 5));
    tablet_keys_load();

    std::snprintf(settings_plot_caption, sizeof settings_plot_caption, "%s - %s", text_of(5506), plotter_name());
    std::snprintf(settings_print_caption, sizeof settings_print_caption, "%s - %s", text_of(5505),
                  default_printer_name());
}

int save_settings()
{
    const char* sec = main_section();
    ini_batch_begin();
    char appl[261];
    copy_text(appl, program_dir());
    write_dir("APPLDIR", appl, sizeof appl);
    write_dir("SPOOLDIR", settings_spool_dir, sizeof settings_spool_dir);
    write_dir("DOCDIR", settings_doc_dir, sizeof settings_doc_dir);
    ini_write_string(sec, "FONTDIR", app_dir_table[DIR_FONTS]);
    ini_write_string(sec, "SYMBOLDIR", app_dir_table[DIR_SYMBOLS]);
    GlobalOptions* o = app_options;
    if (o) {
        write_dir("IMPDIR", o->imp_dir, sizeof o->imp_dir);
        ini_write_int(sec, "IMPTYPE", o->imp_type);
        ini_write_string(sec, "LAST_TEMPLATE", o->last_template);
        ini_write_int(sec, "GLOBAL_FLAGS", o->global_flags);
        ini_write_int(sec, "DRAWWHITEASGRAY", o->draw_white_as_gray ? 1 : 0);
        ini_write_bool(sec, "COLORBARVISIBILE", int16_t(o->colorbar_visible != 0));
    }
    write_dir("EXPDIR", settings_exp_dir, sizeof settings_exp_dir);
    ini_write_int(sec, "EXPTYPE", settings_exp_type);
    recent_lists_save();
    ini_write_int(sec, "SHOWPREVIEW", settings_show_preview);
    ini_write_int(sec, "SAVEPREVIEW", settings_save_preview);
    ini_write_int(sec, "UNIT", settings_unit);
    ini_write_int(sec, "IREFV", settings_refpoint);
    ini_write_string(sec, "CREATOR", settings_creator);
    ini_write_int(sec, "AKT_PLOTTER_ID", akt_plotter_id);
    const char* name = plotter_name();
    if (*name) ini_write_string(sec, "AKT_PLOTTER_NAME", name);
    plot_keys_save();
    ini_write_double(sec, "PLOT_COPYDIST_X", plot_copydist_x);
    ini_write_double(sec, "PLOT_COPYDIST_Y", plot_copydist_y);
    ini_write_double(sec, "PLOT_SEGOVERLAP_X", plot_segoverlap_x);
    ini_write_double(sec, "PLOT_SEGOVERLAP_Y", plot_segoverlap_y);
    ini_write_bool(sec, "PLOT_SEGCUT_X", plot_segcut_x);
    ini_write_bool(sec, "PLOT_SEGCUT_Y", plot_segcut_y);
    plot_quality = clamp_quality(plot_quality);
    ini_write_int(sec, "PLOT_QUALITY", plot_quality);
    tablet_keys_save();
    ini_batch_end();
    return 0;
}

int settings_load_bmpdir(char* dir, int* type)
{
    if (dir) read_dir("BMPDIR", dir, 261, program_dir());
    if (type) *type = read_int("BMPTYPE", 0);
    return 0;
}

int settings_save_bmpdir(char* dir, int type)
{
    if (dir) write_dir("BMPDIR", dir, 261);
    ini_write_int(main_section(), "BMPTYPE", type);
    return 0;
}
