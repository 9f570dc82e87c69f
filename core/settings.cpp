#include "core/settings.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/tempfile.h"
#include "platform/os/osdir.h"
#include "platform/print/rawjob.h"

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
    return app_settings_section();
}
const char* program_dir()
{
    return app_info ? app_get_program_dir() : "";
}

// The keepers of the recent lists, while they run.
SettingsDocsLoad recent_docs_load = nullptr;
SettingsDocsSave recent_docs_save = nullptr;
SettingsCtabsSet recent_ctabs_set = nullptr;
SettingsCtabsGet recent_ctabs_get = nullptr;

void recent_lists_load(const char* sec)
{
    FILE_SPEC docs[9], ctabs[10];
    char key[32];
    for (int i = 0; i < 9; ++i) {
        std::snprintf(key, sizeof key, "MRU_DOC_%d", i);
        ini_read_filespec(sec, key, &docs[i], nullptr);
    }
    if (recent_docs_load) recent_docs_load(docs);
    for (int i = 0; i < 10; ++i) {
        std::snprintf(key, sizeof key, "MRU_CTAB_%d", i);
        ini_read_filespec(sec, key, &ctabs[i], nullptr);
    }
    if (recent_ctabs_set) recent_ctabs_set(ctabs, 10);
}

void recent_lists_save(const char* sec)
{
    FILE_SPEC list[10] = {};
    char key[32];
    if (recent_docs_save && recent_docs_save(list) == 0) {
        for (int i = 0; i < 9; ++i) {
            if (!list[i].name[0]) continue;
            std::snprintf(key, sizeof key, "MRU_DOC_%d", i);
            ini_write_filespec(sec, key, &list[i]);
        }
    }
    std::memset(list, 0, sizeof list);
    if (recent_ctabs_get && recent_ctabs_get(list, 10) >= 0) {
        for (int i = 0; i < 10; ++i) {
            std::snprintf(key, sizeof key, "MRU_CTAB_%d", i);
            ini_write_filespec(sec, key, &list[i]);
        }
    }
}

}  // namespace

// The default printer's device name: the print system's default queue, ""
// when there is none.
const char* default_printer_name()
{
    static std::string name;
    name = prn_raw_default_queue();
    return name.c_str();
}

namespace {

// ---------------------------------------------------------------------------
// The core keys of the main section. The rows of other components' tables
// (their own modules) take their places among them by `after`.

// "APPLDIR": the program directory, only written.
IniAnswer appl_dir(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage != INI_SAVING) return INI_SKIP;
    DIRECTORY appl{};
    xvt_fsys_convert_str_to_dir(program_dir(), &appl);
    ini_write_dir(walk.section, walk.name, &appl);
    return INI_DONE;
}

// The recent documents ("MRU_DOC_%d") and colour tables ("MRU_CTAB_%d"),
// handed to and taken from the modules that keep them.
IniAnswer recent_lists(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (stage == INI_LOADING) recent_lists_load(walk.section);
    if (stage == INI_SAVING) recent_lists_save(walk.section);
    return INI_DONE;
}

void* options_record()
{
    return app_options;
}

#define OPT(field) INI_FIELD(GlobalOptions, field)

const IniKey core_keys[] = {
    ini_hook("APPLDIR", appl_dir, INI_WRITE_ONLY),
    ini_dir("SPOOLDIR", &settings_spool_dir),
    ini_dir("DOCDIR", &settings_doc_dir),
    ini_text("FONTDIR", app_dir_table[DIR_FONTS], 256, "@"),
    ini_text("SYMBOLDIR", app_dir_table[DIR_SYMBOLS], 256, "@"),
    ini_dir("EXPDIR", &settings_exp_dir),
    ini_int("EXPTYPE", &settings_exp_type, 0),
    ini_hook("MRU_DOC_%d", recent_lists),
    ini_int("SHOWPREVIEW", &settings_show_preview, 0),
    ini_int("SAVEPREVIEW", &settings_save_preview, 0),
    ini_int("UNIT", &settings_unit, -1),
    ini_int("IREFV", &settings_refpoint, -1),
    ini_int("LINEXOR", &settings_line_xor, 0, INI_READ_ONLY),
    ini_text("CREATOR", settings_creator, sizeof settings_creator, ""),
    ini_int("PS_LIMIT", &settings_ps_limit, 0, INI_READ_ONLY | INI_KEEP),
};

// The GlobalOptions keys, while the record exists.
const IniKey option_keys[] = {
    ini_after(ini_dir("IMPDIR", OPT(imp_dir)), "SYMBOLDIR"),
    ini_int("IMPTYPE", OPT(imp_type), 0),
    ini_text("LAST_TEMPLATE", OPT(last_template), sizeof(GlobalOptions::last_template), ""),
    ini_int("GLOBAL_FLAGS", OPT(global_flags), 0),
    ini_switch("DRAWWHITEASGRAY", OPT(draw_white_as_gray), 0),
    ini_flag32("COLORBARVISIBILE", OPT(colorbar_visible), 1),
    ini_list(
        ini_text("DOC_INFOLABEL_%d", OPT(doc_info_label), sizeof(GlobalOptions::doc_info_label[0]), "", INI_READ_ONLY),
        8, 1),
    ini_int("WRITE_DOUBLE_POINTS", OPT(write_double_points), 0, INI_READ_ONLY),
    ini_double("IMPORT_UNIT_HPGL_X", OPT(import_unit_hpgl_x), 0.025, INI_READ_ONLY),
    ini_double("IMPORT_UNIT_HPGL_Y", OPT(import_unit_hpgl_y), 0.025, INI_READ_ONLY),
    ini_double("MARKER_SIZE", OPT(marker_size), 1.5, INI_READ_ONLY),
    ini_double("MARKER_EDGE_DIST", OPT(marker_edge_dist), 0, INI_READ_ONLY),
    ini_double("MARKER_DOC_DIST", OPT(marker_doc_dist), 5, INI_READ_ONLY),
    ini_switch("LAYOUT_SIZE_SWAP", OPT(layout_size_swap), 0, INI_READ_ONLY),
    ini_switch("FRAME_SIZE_SWAP", OPT(frame_size_swap), 0, INI_READ_ONLY),
    ini_switch("HPGL_SWAP_PR", OPT(hpgl_swap_pr), 0, INI_READ_ONLY),
};

#undef OPT

// Values outside their ranges, and what every read sets.
void core_keys_loaded(int)
{
    if (app_options) app_options->file_port = 1;
    settings_show_preview = settings_show_preview != 0;
    settings_save_preview = settings_save_preview != 0;
    if (settings_unit < 0 || settings_unit > 2) settings_unit = 0;
    if (settings_refpoint < 0 || settings_refpoint > 2) settings_refpoint = 1;
    std::snprintf(settings_print_caption, sizeof settings_print_caption, "%s - %s", text_of(5505).c_str(),
                  default_printer_name());
}

const IniTable core_table = ini_table(core_keys, nullptr, core_keys_loaded);
const IniTable option_table = ini_table(option_keys, options_record);

// Every table of the main section: the core keys first, then the tables
// the components handed over, whose rows find their places by `after`.
constexpr size_t MAIN_TABLES_MAX = 8;
const IniTable* main_tables[MAIN_TABLES_MAX] = {&core_table, &option_table};
constexpr size_t main_core_count = 2;
size_t main_table_count = main_core_count;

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
    for (size_t i = main_core_count; i < main_table_count; ++i) main_tables[i] = nullptr;
    main_table_count = main_core_count;
    delete app_options;
    app_options = nullptr;
}

int settings_add_table(const IniTable* table)
{
    if (!table) return 0;
    for (size_t i = 0; i < main_table_count; ++i)
        if (main_tables[i] == table) return 0;
    if (main_table_count == MAIN_TABLES_MAX) return -1;
    main_tables[main_table_count++] = table;
    return 0;
}

void settings_set_recent_docs(SettingsDocsLoad load, SettingsDocsSave save)
{
    recent_docs_load = load;
    recent_docs_save = save;
}

void settings_set_recent_ctabs(SettingsCtabsSet set, SettingsCtabsGet get)
{
    recent_ctabs_set = set;
    recent_ctabs_get = get;
}

void load_settings(int plotter_id)
{
    ini_load_keys(main_section(), main_tables, main_table_count, plotter_id);
}

int save_settings()
{
    ini_batch_begin();
    ini_save_keys(main_section(), main_tables, main_table_count, 0);
    ini_batch_end();
    return 0;
}

namespace {

// The bitmap dialog's keys, moved through the caller's records; the
// directory only when the caller gives one.
struct BitmapKeys {
    DIRECTORY dir;
    int32_t type;
    bool with_dir;
};
BitmapKeys g_bitmap_keys{};

// Before a directory was used (or while the settings name one of the
// program's, as earlier versions wrote), the bitmap file choice starts in
// the user's pictures rather than the documents of other directory keys.
IniAnswer when_dir_given(IniStage stage, const IniKey&, IniWalk& walk)
{
    if (!g_bitmap_keys.with_dir) return INI_SKIP;
    if (stage == INI_LOADED && !walk.found)
        xvt_fsys_convert_str_to_dir(os_pictures_dir().c_str(), &g_bitmap_keys.dir);
    return INI_GO_ON;
}

const IniKey bitmap_keys[] = {
    ini_hooked(ini_dir("BMPDIR", &g_bitmap_keys.dir), when_dir_given),
    ini_int("BMPTYPE", &g_bitmap_keys.type, 0),
};
const IniTable bitmap_table = ini_table(bitmap_keys);
const IniTable* const bitmap_tables[] = {&bitmap_table};

}  // namespace

int settings_load_bmpdir(DIRECTORY* dir, int* type)
{
    g_bitmap_keys.with_dir = dir != nullptr;
    ini_load_keys(main_section(), bitmap_tables, 1, 0);
    if (dir) *dir = g_bitmap_keys.dir;
    if (type) *type = g_bitmap_keys.type;
    return 0;
}

int settings_save_bmpdir(DIRECTORY* dir, int type)
{
    g_bitmap_keys = BitmapKeys{dir ? *dir : DIRECTORY{}, type, dir != nullptr};
    ini_save_keys(main_section(), bitmap_tables, 1, 0);
    // Writing may have put the save directory in place of the given one.
    if (dir) *dir = g_bitmap_keys.dir;
    return 0;
}
