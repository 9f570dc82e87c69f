#include "app/app.h"

#include "core/appargs.h"
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/list.h"
#include "core/log.h"
#include "core/mru.h"
#include "core/printset.h"
#include "core/settings.h"
#include "core/syspict.h"
#include "core/sysui.h"
#include "core/systime.h"
#include "core/sysutil.h"
#include "core/tempfile.h"
#include "colour/colmatch.h"
#include "colour/ctab.h"
#include "colour/grad.h"
#include "pointedit/digi.h"
#include "tablet/tablet.h"
#include "docfile/docfile.h"
#include "docfile/docinfo.h"
#include "docfile/doclayout.h"
#include "docfile/filedlg.h"
#include "docfile/nativehook.h"
#include "document/objframe.h"
#include "docfile/jobfile.h"
#include "document/plugin.h"
#include "exchange/epsobj.h"
#include "exchange/logoobj.h"
#include "exchange/vec.h"
#include "fonts/fontinfo.h"
#include "fonts/fontmgr.h"
#include "fonts/drivers/ik.h"
#include "geometry/contouter.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/charset.h"
#include "plot/roundmod.h"
#include "platform/os/instance.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/userev.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotkeys.h"
#include "plot/plotsel.h"
#include "plot/port.h"
#include "plot/quickplot.h"
#include "plot/toolcomp.h"
#include "plot/tooltab.h"
#include "plot/weed.h"
#include "render/bmp.h"
#include "render/out.h"
#include "render/vcache.h"
#include "render/vcache_store.h"
#include "tools/align.h"
#include "tools/arrange.h"
#include "tools/leadin.h"
#include "tools/meas.h"
#include "tools/photocut.h"
#include "ui/colbar.h"
#include "ui/docopen.h"
#include "ui/docwin.h"
#include "ui/floorserve.h"
#include "ui/guide.h"
#include "ui/jobguard.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/probe.h"
#include "ui/startapp.h"
#include "ui/tool.h"
#include "ui/viewfill.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

int16_t app_init_done = 0;
RCT sys_screen_rect{0, 0, 0, 0};
char app_str_untitled[25];
char app_str_save[15];
char app_str_discard[15];
char app_str_cancel[15];
char app_str_objects[32];

namespace {

// The record of the application messages on the bus.
struct MsgRecApp {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    int32_t zero;
    const char* text;
    int32_t plugin_id;
};

}  // namespace

static const char INSTANCE_NAME[] = "morvek7";
static OsInstance* app_instance = nullptr;
static AppFdWatch instance_watch = nullptr;
static AppStepObserver step_observer = nullptr;
static char app_version_text[256];
static XVT_CONFIG app_config;
// The start's arguments (program text, without the program path) and the
// directory they are relative to.
static std::vector<std::string> app_args;
static std::string app_start_dir;

void app_set_instance_watch(AppFdWatch watch)
{
    instance_watch = watch;
}
void app_set_step_observer(AppStepObserver observer)
{
    step_observer = observer;
}

static WINDOW task_window()
{
    return (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
}

// ---------------------------------------------------------------------------
// Fatal start-up failures

[[noreturn]] static void fatal(int code)
{
    app_fatal_error(code, 0);
}

// ---------------------------------------------------------------------------
// Start and end, step by step

namespace {

struct AppStep {
    const char* name;
    void (*run)();
};

}  // namespace

static void run_steps(const AppStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (step_observer) step_observer(steps[i].name);
        steps[i].run();
    }
}

#define STEP(name, body)                                                                                               \
    {                                                                                                                  \
        name, [] { body; }                                                                                             \
    }
#define CALL(fn, ...)                                                                                                  \
    {                                                                                                                  \
#fn, [] { fn(__VA_ARGS__); }                                                                                   \
    }

static void load_texts()
{
    xvt_res_get_str(2107, app_str_untitled, sizeof app_str_untitled);
    xvt_res_get_str(2104, app_str_save, sizeof app_str_save);
    xvt_res_get_str(2105, app_str_discard, sizeof app_str_discard);
    xvt_res_get_str(2106, app_str_cancel, sizeof app_str_cancel);
    xvt_res_get_str(2127, app_str_objects, sizeof app_str_objects);
    // The texts of the program settings came with settings_init.
}

static void copy_extensions()
{
    if (!app_options) return;
    std::snprintf(app_options->doc_ext, sizeof app_options->doc_ext, "%s", app_get_doc_ext());
    std::snprintf(app_options->text_ext, sizeof app_options->text_ext, "%s", "MOX");
}

// The system family and version flags: Linux counts as the newest family.
static void os_version_flags()
{
    if (!app_options) return;
    app_options->nt_flag = 1;
    app_options->vista_flag = 1;
}

static void select_help()
{
    lang_select_help();
    if (app_options) std::snprintf(app_options->help_file, sizeof app_options->help_file, "%s", lang_help_path.c_str());
}

static void create_fonts()
{
    sys_look().font_12 = xvt_font_create_family(app_font_family, 12, XVT_FS_NONE);
    sys_look().font_8 = xvt_font_create_family(app_font_family, 8, XVT_FS_NONE);
    sys_look().font_fixed = xvt_font_create_family("fixed", 9, XVT_FS_NONE);
    sys_look().font_7 = xvt_font_create_family(app_font_family, 7, XVT_FS_NONE);
}

static void destroy_fonts()
{
    for (XVT_FNTID* f : {&sys_look().font_8, &sys_look().font_12, &sys_look().font_fixed, &sys_look().font_7}) {
        if (*f) xvt_font_destroy(*f);
        *f = nullptr;
    }
}

int app_open_settings()
{
    if (settings_init() != 0) return -1;
    settings_add_table(&plot_main_table);
    settings_add_table(&tablet_table);
    return 0;
}

static void process_command_line();
static int task_follows_documents(WINDOW win, int code);

// Saves of the recent documents that a killed run of the program left
// unfinished beside them; only when no other instance runs (the claim).
static void remove_recent_leftovers()
{
    FILE_SPEC list[9] = {};
    if (!os_instance_held() || menu_recent_save(list) != 0) return;
    for (const FILE_SPEC& fs : list) {
        char path[4096] = "";
        if (fs.name[0] && xvt_fsys_convert_fspec_to_str(&fs, path, sizeof path)) doc_remove_save_leftovers(path);
    }
}

static const AppStep k_init_steps[] = {
    STEP("sys_mfc_init", sys_mfc_init()),
    STEP("sys_mfc_set_resources", sys_mfc_set_resources(app_get_lang_module())),
    STEP("app_options", app_open_settings()),
    CALL(tool_theme_open, task_window()),
    STEP("app_doc_ext", copy_extensions()),
    STEP("app_os_version", os_version_flags()),
    STEP("sys_init_temp_dir", sys_init_temp_dir()),
    STEP("sys_clean_temp_files", sys_clean_temp_files()),
    STEP("sys_wait_cursor", sys_wait_cursor()),
    STEP("StartLogFile", StartLogFile()),
    CALL(port_module_init),
    STEP("sys_set_instance", sys_set_instance()),
    CALL(app_native_hook_init),
    STEP("arry_init_module", arry_init_module()),
    STEP("list_init_module", list_init_module()),
    STEP("pool_init", pool_init()),
    STEP("message_initModule", message_initModule()),
    STEP("layr_init", layr_init()),
    CALL(floors_serve_document),
    CALL(vcache_store_init),
    CALL(bmp_cache_init),
    CALL(bmp_preview_init),
    CALL(round_load_settings),
    CALL(col_bar_init),
    CALL(plugin_init, log_flags().debug),
    CALL(job_init),
    CALL(vec_init),
    CALL(logo_init),
    CALL(startapp_init),
    CALL(docinfo_init),
    CALL(grad_init),
    CALL(photocut_init),
    CALL(col_match_init),
    CALL(leadin_init),
    CALL(bmp_fill_init),
    CALL(eps_obj_init),
    CALL(ik_init),
    CALL(arrange_init),
    CALL(comp_init),
    // Module libraries load once every built-in module has entered itself.
    CALL(plugin_start, log_flags().debug),
    CALL(docwin_list_init, 1280),
    STEP("app_task_window_follows", docwin_list_listen(task_follows_documents)),
    STEP("lang_init", lang_init()),
    STEP("lang_select_help", select_help()),
    {"menu_init",
     [] {
         if (menu_init() != 0) fatal(1024);
     }},
    CALL(menu_init_task_menu),
    STEP("app_load_texts", load_texts()),
    STEP("sys_get_screen_rect", sys_screen_rect = sys_get_screen_rect()),
    // The plot module answers 1 when it started.
    {"plot_init",
     [] {
         if ((int16_t)plot_init() == 0) fatal(1021);
     }},
    // Without plotter descriptions the program goes on without plotters;
    // the reader has said why.
    STEP("drv_def_index", drv_def_index()),
    STEP("list_mru_init", list_mru_init()),
    CALL(menu_recent_init, 278, docwin_open_by_name),
    CALL(ctab_init),
    STEP("load_settings", load_settings(-1)),
    STEP("doc_remove_save_leftovers", remove_recent_leftovers()),
    STEP("sys_init_data_dirs", sys_init_data_dirs()),
    STEP("sys_init_dblclick_time", sys_init_dblclick_time()),
    STEP("sys_init_3d_colors", sys_init_3d_colors()),
    CALL(vcache_init),
    STEP("app_create_fonts", create_fonts()),
    CALL(obj_handles_init, sys_screen_rect.right - sys_screen_rect.left),
    CALL(quickplot_init),
    CALL(tablet_init),
    {"font_init",
     [] {
         fontinfo_clear();
         font_init();
     }},
    CALL(contour_outer_load),
    CALL(tooltab_init),
    {"panel_init",
     [] {
         if (panel_init(600) != 0) fatal(1023);
     }},
    CALL(doc_layout_init),
    CALL(digi_init),
    CALL(align_init),
    CALL(guide_init),
    CALL(meas_init),
    CALL(out_screen_init),
    CALL(out_plot_init),
    CALL(out_dc_init),
    CALL(out_export_init),
    CALL(view_fill_init),
    CALL(weed_init),
    CALL(probe_init),
    STEP("sys_normal_cursor", sys_normal_cursor()),
    STEP("app_command_line", process_command_line()),
    STEP("APP_MSG_STARTED", bus_broadcast(APP_MSG_STARTED, nullptr, 0)),
};

static void release_instance()
{
    os_instance_release(app_instance);
    app_instance = nullptr;
}

static void* lang_module_at_exit = nullptr;

static const AppStep k_exit_steps[] = {
    STEP("app_keep_lang_module", lang_module_at_exit = app_get_lang_module()),
    STEP("APP_MSG_CLOSING", bus_broadcast(APP_MSG_CLOSING, nullptr, 0)),
    CALL(probe_exit),
    STEP("app_save_window_placement", app_save_window_placement()),
    STEP("save_settings", save_settings()),
    STEP("xvt_fsys_set_dir_startup", xvt_fsys_set_dir_startup()),
    CALL(fontinfo_free),
    CALL(font_exit),
    CALL(quickplot_exit),
    CALL(vcache_exit),
    CALL(menu_recent_exit),
    CALL(ctab_exit),
    STEP("list_mru_exit", list_mru_exit()),
    CALL(tablet_exit),
    CALL(drv_def_free),
    CALL(plot_exit),
    CALL(panel_exit),
    CALL(plugin_exit),
    CALL(job_exit),
    CALL(menu_exit),
    STEP("lang_exit", lang_exit()),
    CALL(docwin_list_exit),
    CALL(bmp_preview_exit),
    CALL(contour_outer_save),
    CALL(round_save_settings),
    CALL(arrange_exit),
    CALL(col_bar_exit),
    CALL(comp_exit),
    CALL(ik_exit),
    CALL(eps_obj_exit),
    CALL(bmp_fill_exit),
    CALL(leadin_exit),
    CALL(col_match_exit),
    CALL(photocut_exit),
    CALL(grad_exit),
    CALL(docinfo_exit),
    CALL(startapp_exit),
    CALL(logo_exit),
    CALL(vec_exit),
    CALL(weed_exit),
    CALL(view_fill_exit),
    CALL(out_export_exit),
    CALL(out_dc_exit),
    CALL(out_plot_exit),
    CALL(out_screen_exit),
    CALL(digi_exit),
    CALL(meas_exit),
    CALL(guide_exit),
    CALL(align_exit),
    CALL(doc_layout_exit),
    CALL(floors_serve_end),
    STEP("layr_exit", layr_exit()),
    STEP("message_cleanupModule", message_cleanupModule()),
    STEP("pool_exit", pool_exit()),
    STEP("list_cleanup_module", list_cleanup_module()),
    STEP("arry_cleanup_module", arry_cleanup_module()),
    STEP("app_destroy_fonts", destroy_fonts()),
    STEP("log_finish", log_finish()),
    STEP("app_free_record", app_free_record()),
    CALL(port_module_exit),
    CALL(bmp_cache_exit),
    CALL(vcache_store_exit),
    STEP("sys_exit_temp_dir", sys_exit_temp_dir()),
    STEP("app_release_instance", release_instance()),
    STEP("ini_close", ini_close()),
    STEP("sys_mfc_exit", sys_mfc_exit()),
    CALL(tool_theme_close),
    STEP("app_free_options", settings_exit()),
    STEP("app_free_lang_module", lang_unload_pack(lang_module_at_exit); lang_module_at_exit = nullptr),
};

int app_init()
{
    run_steps(k_init_steps, sizeof k_init_steps / sizeof k_init_steps[0]);
    app_init_done = 1;
    return 1;
}

int app_exit()
{
    run_steps(k_exit_steps, sizeof k_exit_steps / sizeof k_exit_steps[0]);
    app_init_done = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Command line

// Opens a document named by a program path.
static DocContext* open_document(const std::string& path, int flags)
{
    FILE_SPEC fs;
    if (sys_path_to_filespec(path.c_str(), &fs) != 0) return nullptr;
    return docwin_create(&fs, flags);
}

static void process_command_line()
{
    bool print = false;
    int count = xvt_app_get_files_count(&print);
    AppArgsActions actions;
    actions.open_document = [](const std::string& path) -> DocWindow* {
        return reinterpret_cast<DocWindow*>(open_document(path, 1));
    };
    actions.send_plugin_args = [](int id, const std::string& text, DocWindow* doc) {
        MsgRecApp rec{MSGREC_APP, (int32_t)sizeof(MsgRecApp), reinterpret_cast<DocContext*>(doc), 0, text.c_str(), id};
        bus_broadcast(APP_MSG_PLUGIN_ARGS, &rec, 0);
    };
    bool splash = app_process_args(app_args, print || count == 0, app_start_dir, actions);
    for (int i = 0; i < count; ++i) xvt_app_set_file_processed(i);
    if (splash && !log_flags().debug) app_show_about_box();
}

// ---------------------------------------------------------------------------
// Quitting

int16_t app_query_close(DocContext* doc)
{
    // A job that runs stops first (the user is asked); the end follows it.
    if (!jobguard_may_end()) return 0;
    if (!plot_query_still_sending(doc)) return 0;
    if (!docwin_close_all()) return 0;
    MsgRecApp rec{MSGREC_APP, (int32_t)sizeof(MsgRecApp), doc, 0, nullptr, 0};
    return bus_broadcast(APP_MSG_QUERY_CLOSE, &rec, 0) >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Window placement

namespace {

// The main window's placement as stored. A missing key keeps the value
// held, which the reader sets to its default first.
struct WindowKeys {
    int32_t left, top, right, bottom;
    int32_t show;     // 1 shown, 3 not placed at all
    bool show_known;  // "FENSTER_SHOW" is written
};
WindowKeys g_window{};

IniAnswer show_if_known(IniStage stage, const IniKey&, IniWalk&)
{
    return stage == INI_SAVING && !g_window.show_known ? INI_SKIP : INI_GO_ON;
}

const IniKey window_keys[] = {
    ini_int("FENSTER_POS_LINKS", &g_window.left, 0, INI_KEEP),
    ini_int("FENSTER_POS_OBEN", &g_window.top, 0, INI_KEEP),
    ini_int("FENSTER_POS_RECHTS", &g_window.right, 0, INI_KEEP),
    ini_int("FENSTER_POS_UNTEN", &g_window.bottom, 0, INI_KEEP),
    ini_int("FENSTER_SHOW", &g_window.show, 1, INI_KEEP, show_if_known),
};
const IniTable window_table = ini_table(window_keys);
const IniTable* const window_tables[] = {&window_table};

}  // namespace

// ---------------------------------------------------------------------------
// The task window beside the documents
//
// The task window carries the menu bar while no document is open. Every
// document window has a menu bar of its own: while documents are open the
// task window stands as its menu bar alone, no empty area behind them. Its
// place with the client area is kept for the last document's going and for
// the settings.

namespace {

struct TaskPlace {
    int documents = 0;   // windows of the open-window list
    bool strip = false;  // standing as its menu bar
    RCT full{};          // its place with the client area while it does
};
TaskPlace g_task;

// Puts the task window where its full place says, or as the strip of its
// menu bar over that place while documents are open.
void task_place(const RCT& full)
{
    WINDOW task = task_window();
    if (!task) return;
    g_task.full = full;
    g_task.strip = g_task.documents > 0;
    RCT r = full;
    if (g_task.strip) r.bottom = short(r.top + 1);  // the least client area: the menu bar keeps its room
    xvt_vobj_move(task, &r);
}

// The task window's full place: where it stands, or the one kept while it
// is a strip.
bool task_full_place(RCT* out)
{
    WINDOW task = task_window();
    if (g_task.strip) {
        *out = g_task.full;
        return true;
    }
    return task && xvt_vobj_get_outer_rect(task, out);
}

}  // namespace

static int task_follows_documents(WINDOW, int code)
{
    if (code == DOCWIN_LIST_ADDED)
        ++g_task.documents;
    else if (code == DOCWIN_LIST_REMOVED && g_task.documents > 0)
        --g_task.documents;
    else
        return 0;
    RCT full;
    if ((g_task.documents > 0) != g_task.strip && task_full_place(&full)) task_place(full);
    if (g_task.documents == 0) menu_task_without_documents();
    return 0;
}

void app_save_window_placement()
{
    WINDOW task = task_window();
    if (!task || !ini_get_file()) return;
    long W = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH), H = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    RCT r;
    if (!task_full_place(&r))
        g_window = WindowKeys{(int)(W * 0.1), (int)(H * 0.1), (int)(W * 0.9), (int)(H * 0.9), 0, false};
    else
        g_window = WindowKeys{r.left, r.top, r.right, r.bottom, xvt_vobj_is_visible(task) ? 1 : 0, true};
    ini_save_keys(app_get_ini_section(), window_tables, 1, 0);
}

void app_restore_window_placement()
{
    WINDOW task = task_window();
    if (!task || !ini_get_file()) return;
    long W = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH), H = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    g_window = WindowKeys{(int)(W * 0.1), (int)(H * 0.1), (int)(W * 0.8), (int)(H * 0.8), 1, true};
    ini_load_keys(app_get_ini_section(), window_tables, 1, 0);
    int left = g_window.left, top = g_window.top, right = g_window.right, bottom = g_window.bottom;
    if (g_window.show == 3) return;
    // A rectangle that is empty or off the screen gives way to the default.
    if (right - left < 100 || bottom - top < 100 || left >= W || top >= H || right <= 0 || bottom <= 0) {
        left = (int)(W * 0.1), top = (int)(H * 0.1), right = (int)(W * 0.8), bottom = (int)(H * 0.8);
    }
    task_place(RCT{(short)top, (short)left, (short)bottom, (short)right});
    xvt_vobj_set_visible(task, g_window.show != 0);
}

// ---------------------------------------------------------------------------
// Events

long app_xvt_error_handler(int, long, const char*)
{
    return 0;
}

long app_event_hook(WINDOW win, EVENT* ep)
{
    if (ep && ep->type == E_HELP) {
        EVENT cmd{};
        cmd.type = E_COMMAND;
        cmd.v.cmd.tag = 32451;
        if (WINDOW task = task_window()) xvt_win_dispatch_event(task, &cmd);
        (void)win;
        return 0;  // taken
    }
    return 1;  // the window has it
}

// A later start's documents: each one named opens.
static void receive_instance_args(const InstanceArgs& a)
{
    std::vector<std::string> args;
    for (const std::string& s : a.args) args.push_back(os_path_from_native(s));
    for (const std::string& path : app_instance_documents(os_path_from_native(a.cwd), args)) {
        std::fprintf(stderr, "morvek7: document handed over by a later start: %s\n", os_path_to_native(path).c_str());
        if (open_document(path, 1)) xvt_app_process_pending_events();
    }
}

// Hand-overs taken from the socket and acknowledged, not yet opened.
static std::deque<InstanceArgs> instance_pending;
static bool instance_opening = false;

bool app_instance_serve()
{
    InstanceArgs got;
    while (app_instance && os_instance_receive(app_instance, &got, 0) == 1) {
        try {
            instance_pending.push_back(std::move(got));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "morvek7: no memory for a hand-over of a later start\n");
        }
        got = InstanceArgs();
    }
    return !instance_pending.empty();
}

void app_instance_open_pending()
{
    // A box shown while one hand-over opens runs its own loop, which serves
    // the socket and may queue more: this loop opens those after it.
    if (instance_opening) return;
    instance_opening = true;
    while (!instance_pending.empty()) {
        WINDOW task = task_window();
        if (!task) break;
        InstanceArgs got = std::move(instance_pending.front());
        instance_pending.pop_front();
        // As the desktop's hand-over message, which the native hook makes
        // the task window's user event; without the hook it goes there
        // directly.
        if (xvt_win_native_message(task, NM_COPYDATA, 0, reinterpret_cast<intptr_t>(&got)) != 0) {
            EVENT ev{};
            ev.type = E_USER;
            ev.v.user.id = UEV_INSTANCE_ARGS;
            ev.v.user.ptr = &got;
            xvt_win_dispatch_event(task, &ev);
        }
    }
    instance_opening = false;
}

void app_instance_ready()
{
    if (app_instance_serve()) app_instance_open_pending();
}

static WINDOW about_win = NULL_WIN;
static int16_t about_open = 0;
static void about_place(WINDOW win, bool may_wait);
static void about_close(WINDOW win);
static bool about_keeps_keyboard_near();

long app_task_event_handler(WINDOW win, EVENT* ep)
{
    if ((int16_t)docwin_event_hook(win, ep) != 0) return 0;
    switch (ep->type) {
    case E_CREATE:
        app_init();
        app_restore_window_placement();
        // The start picture appears in the middle of the task window.
        if (about_win) about_place(about_win, false);
        break;
    case E_CHAR:
    case E_MOUSE_DOWN:
        // The window manager may have handed the keyboard to the task
        // window as that appeared under the start picture: the first key or
        // click closes the picture there too.
        if (about_win && about_open) about_close(about_win);
        break;
    case E_FOCUS:
        // ... and so does the keyboard going on from there to anything but
        // the picture.
        if (!ep->v.active && about_win && about_open && !about_keeps_keyboard_near()) about_close(about_win);
        break;
    case E_DESTROY:
        // The start picture goes with the program: its timer would show
        // texts of what the end frees.
        if (about_win) about_close(about_win);
        app_exit();
        break;
    case E_CLOSE:
        if (app_query_close(docwin_current()) == 1) xvt_vobj_destroy(win);
        break;
    case E_COMMAND:
        // A shortcut or a menu item is a key or a click too.
        if (about_win && about_open) about_close(about_win);
        menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
        break;
    case E_QUIT:
        if (ep->v.query) {
            if (app_query_close(docwin_current()) == 1) xvt_app_allow_quit();
        } else {
            xvt_app_destroy();
        }
        break;
    case E_USER:
        if (ep->v.user.id == UEV_DROPPED_FILES && ep->v.user.ptr) {
            const auto* drop = static_cast<const XvtDropFiles*>(ep->v.user.ptr);
            for (const std::string& path : drop->paths) {
                if (path.empty() || path.size() > 253) continue;
                if (open_document(path, 0x801)) xvt_app_process_pending_events();
            }
        } else if (ep->v.user.id == UEV_INSTANCE_ARGS && ep->v.user.ptr) {
            receive_instance_args(*static_cast<const InstanceArgs*>(ep->v.user.ptr));
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Entry

int app_main(int argc, char** argv)
{
    init_app_record();
    // Linux has no version gate: every system it runs on starts.
    ini_open();
    lang_select_pack();

    std::memset(&app_config, 0, sizeof app_config);
    app_get_version(nullptr, app_version_text, 0);
    app_config.base_appl_name = app_get_product_name();
    app_config.appl_name = app_get_product_name();
    app_config.taskwin_title = app_get_product_name();
    app_config.menu_bar_id = 9001;
    app_config.about_box_id = 0;

    char cwd[4096];
    app_start_dir = getcwd(cwd, sizeof cwd) ? os_path_from_native(cwd) : std::string();
    app_args.clear();
    for (int i = 1; i < argc; ++i) app_args.push_back(os_path_from_native(argv[i] ? argv[i] : ""));

    int claim = os_instance_claim(INSTANCE_NAME, &app_instance);
    if (claim == INSTANCE_SECOND) {
        InstanceArgs a;
        a.cwd = getcwd(cwd, sizeof cwd) ? cwd : "";
        for (int i = 1; i < argc; ++i) a.args.push_back(argv[i] ? argv[i] : "");
        if (os_instance_send(INSTANCE_NAME, a, 5000) != 0)
            std::fprintf(stderr, "morvek7: the running program did not take the arguments over\n");
        ini_close();
        app_free_record();
        return 0;
    }
    // Alone now: nothing of ours is saving the settings meanwhile.
    if (os_instance_held()) ini_remove_leftovers();
    if (claim == INSTANCE_ERR_FOREIGN)
        std::fprintf(stderr, "morvek7: the single-instance name is held by another user; running on its own\n");
    if (app_instance && instance_watch) instance_watch(os_instance_fd(app_instance));

    xvt_vobj_set_attr(NULL_WIN, ATTR_ERRMSG_HANDLER, (long)app_xvt_error_handler);
    xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, (long)app_event_hook);

    const char* lang = app_get_lang_path();
    if (lang && *lang) {
        if (void* module = lang_take_pack(lang)) app_set_lang_module(module);
    }
    lang_apply_locale();

    int show = 0;
    ini_read_int("Plotinfo", "ShowCommand", &show, 0);
    if (show) {
        for (int i = 0; i < argc; ++i) xvt_dm_post_note("%s", os_path_from_native(argv[i] ? argv[i] : "").c_str());
    }

    xvt_app_create(argc, argv, 0, app_task_event_handler, &app_config);
    release_instance();
    return 0;
}

// ---------------------------------------------------------------------------
// About box

static long about_timer = 0;

// Whether the keyboard stays with the about box, or with the task window
// it stands on, as one of them reports losing it: a window manager may hand
// the keyboard to the task window as that appears under the start picture,
// and may take it from the box for a moment as it puts the box into its
// frame; neither is the user's leaving the picture.
static bool about_keeps_keyboard_near()
{
    const WINDOW to = xvt_scr_get_keyboard_top();
    const WINDOW task = task_window();
    return to && (to == about_win || (to == task && xvt_vobj_is_visible(task) && !g_task.strip));
}

WINDOW app_about_command()
{
    return app_show_about_box();
}

WINDOW app_show_about_box()
{
    return xvt_dlg_create_res(WD_MODELESS, 9050, EM_ALL, app_about_box_cb, 0);
}

static void about_close(WINDOW win)
{
    about_open = 0;
    about_win = NULL_WIN;
    if (about_timer) xvt_timer_destroy(about_timer);
    about_timer = 0;
    xvt_vobj_destroy(win);
}

// Grows a control by dh, dv and moves it down by down.
static void about_grow(WINDOW win, int ctl, int dh, int dv, int down)
{
    WINDOW c = xvt_win_get_ctl(win, ctl);
    if (!c) return;
    RCT r;
    xvt_vobj_get_outer_rect(c, &r);
    r.right = short(r.right + dh), r.bottom = short(r.bottom + dv + down), r.top = short(r.top + down);
    xvt_vobj_move(c, &r);
}

// A picture larger than its frame grows the box: the picture's controls
// with it, the text lines below it wider and further down.
static void about_fit_picture(WINDOW win)
{
    WINDOW frame = xvt_win_get_ctl(win, 1);
    int pw = 0, ph = 0;
    if (!frame || sys_bitmap_res_size(app_get_splash_bitmap(), &pw, &ph) != 0) return;
    RCT f;
    xvt_vobj_get_outer_rect(frame, &f);
    const int dx = std::max(0, pw - (f.right - f.left)), dy = std::max(0, ph - (f.bottom - f.top));
    if (dx <= 0 && dy <= 0) return;
    RCT box;
    xvt_vobj_get_outer_rect(win, &box);
    box.right = short(box.right + dx), box.bottom = short(box.bottom + dy);
    xvt_vobj_move(win, &box);
    for (int ctl : {1, 2, 5}) about_grow(win, ctl, dx, dy, 0);
    for (int ctl : {3, 4, 7, 6}) about_grow(win, ctl, dx, 0, dy);
}

// Centres the about box on the task window while that stands with its
// client area (no document open), else on the screen, and shows it with
// the keys. At the start the task window waits for its place (read after
// the components have started): with `may_wait` the box waits with it, so
// that it appears where it stays.
static void about_place(WINDOW win, bool may_wait)
{
    WINDOW task = task_window();
    const bool task_shown = task && xvt_vobj_is_visible(task);
    if (!task_shown && may_wait) return;
    WINDOW screen = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW);
    dlg_place_window(win, task_shown && !g_task.strip ? task : screen, 8);
    xvt_vobj_set_visible(win, true);
    // The box takes the keys: the first one closes it.
    xvt_scr_set_focus_vobj(win);
}

long app_about_box_cb(WINDOW win, EVENT* ep)
{
    switch (ep->type) {
    case E_CREATE: {
        about_open = 1;
        about_win = win;
        about_fit_picture(win);
        about_place(win, app_init_done == 0);
        about_timer = sys_start_timer(win);
        break;
    }
    case E_TIMER: {
        if (about_timer) xvt_timer_destroy(about_timer);
        about_timer = 0;
        dlg_draw_bitmap(win, 1, app_get_splash_bitmap(), SYS_BITMAP_OWN_PALETTE | SYS_BITMAP_STRETCH);
        std::string line3 = std::string("Version ") + app_version_text + " * " + __DATE__;
        xvt_vobj_set_title(xvt_win_get_ctl(win, 3), line3.c_str());
        xvt_vobj_set_title(xvt_win_get_ctl(win, 4), app_get_product_name());
        xvt_vobj_set_title(xvt_win_get_ctl(win, 7), "Schilder und Beschriftungen entwerfen, plotten und schneiden");
        break;
    }
    case E_CHAR:
    case E_CONTROL:
    case E_USER:
    case E_MOUSE_DOWN:
    case E_CLOSE:  // the close box, and Escape
        about_close(win);
        break;
    case E_FOCUS:
        // Losing the keyboard closes the box (which holds it from its start
        // on, without a focus event telling so).
        if (!ep->v.active && about_open && !about_keeps_keyboard_near()) about_close(win);
        break;
    case E_DESTROY:
        if (about_win == win) {
            about_win = NULL_WIN;
            about_open = 0;
            if (about_timer) xvt_timer_destroy(about_timer);
            about_timer = 0;
        }
        break;
    default:
        break;
    }
    return 0;
}
