// The program's core settings: the GlobalOptions record and the moving of
// the core keys between the settings file and the running program.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct IniTable;

struct GlobalOptions {
    int32_t global_flags;        // "GLOBAL_FLAGS": point editor, guides, menu state
    int32_t imp_type;            // "IMPTYPE"
    DIRECTORY imp_dir;           // "IMPDIR"
    char doc_info_label[8][20];  // "DOC_INFOLABEL_1" .. "_8"
    int32_t file_port;           // set to 1 by every load_settings
    int32_t nt_flag;
    int32_t vista_flag;
    double marker_size;         // "MARKER_SIZE" (mm)
    double marker_edge_dist;    // "MARKER_EDGE_DIST"
    double marker_doc_dist;     // "MARKER_DOC_DIST"
    char last_template[256];    // "LAST_TEMPLATE"
    char help_file[256];        // help file of the language in use
    double import_unit_hpgl_x;  // "IMPORT_UNIT_HPGL_X" (mm per plotter unit)
    double import_unit_hpgl_y;
    int32_t write_double_points;  // "WRITE_DOUBLE_POINTS"
    char kind_names[7][64];       // object kind names and count texts
    char unit_suffix[3][10];      // " mm", " \"", " pt"
    char unit_format[3][10];      // number formats of the units
    char doc_ext[10];             // "MOR"
    char text_ext[4];             // "MOX"
    int32_t layout_size_swap;     // "LAYOUT_SIZE_SWAP"
    int32_t frame_size_swap;      // "FRAME_SIZE_SWAP"
    int32_t hpgl_swap_pr;         // "HPGL_SWAP_PR"
    int32_t draw_white_as_gray;   // "DRAWWHITEASGRAY"
    int32_t colorbar_visible;     // "COLORBARVISIBILE"
    int32_t colorbar_bottom;      // the colour bar lies at the bottom of the document windows
};

extern GlobalOptions* app_options;

// Core settings kept as plain globals.
extern DIRECTORY settings_spool_dir;  // "SPOOLDIR"
extern DIRECTORY settings_doc_dir;    // "DOCDIR"
extern DIRECTORY settings_exp_dir;    // "EXPDIR"
extern int settings_exp_type;         // "EXPTYPE"
extern int settings_show_preview;     // "SHOWPREVIEW"
extern int settings_save_preview;     // "SAVEPREVIEW"
extern int settings_unit;             // "UNIT" 0..2
extern int settings_refpoint;         // "IREFV" 0..2
extern int settings_line_xor;         // "LINEXOR"
extern char settings_creator[20];     // "CREATOR"
extern int settings_ps_limit;         // "PS_LIMIT"
// Captions of the document window's side panel.
extern char settings_plot_caption[128];
extern char settings_print_caption[128];
// The default printer's device name, "" when unknown.
const char* default_printer_name();

// Allocates app_options (zero-filled) and fills its texts. 0, or -1.
int settings_init();
void settings_exit();

// The main section's rows of other components: each owns its table (the
// plot's main keys, the tablet's keys). The start-up hands them over after
// settings_init, in the order load and save walk them behind the core
// tables; a table handed twice counts once, settings_exit forgets them.
// 0, or -1 when the list is full.
int settings_add_table(const IniTable* table);

// The keepers of the recent lists that the core rows store: the File
// menu's documents ("MRU_DOC_0".."_8", nine entries) and the colour tables
// ("MRU_CTAB_0".."_9", ten). Each keeper fills its pair when it starts and
// empties it when it ends; an empty pair reads nothing and writes nothing.
// load takes the entries up to the first without a name; save fills the
// nine, free ones zeroed, and answers 0, or -1 without a list. set and get
// are the colour-table module's (its answers as there).
typedef void (*SettingsDocsLoad)(const FILE_SPEC* list);
typedef int (*SettingsDocsSave)(FILE_SPEC* list);
void settings_set_recent_docs(SettingsDocsLoad load, SettingsDocsSave save);
typedef int (*SettingsCtabsSet)(FILE_SPEC* list, int n);
typedef int (*SettingsCtabsGet)(FILE_SPEC* list, int n);
void settings_set_recent_ctabs(SettingsCtabsSet set, SettingsCtabsGet get);

// Reads the core keys: the main section's rows of the core table and of
// the components' tables handed over, in their places. plotter_id -1 takes
// the current plotter from the file, any other value makes that plotter
// current.
void load_settings(int plotter_id);
// Writes the same keys. Returns 0.
int save_settings();

// The bitmap dialog's "BMPDIR" (default the user's pictures) and
// "BMPTYPE" (default 0). Both return 0.
int settings_load_bmpdir(DIRECTORY* dir, int* type);
int settings_save_bmpdir(DIRECTORY* dir, int type);
