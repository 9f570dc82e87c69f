// The program's start and end on the headless toolkit: the components in
// their order, the start's arguments, the hand-over event, quitting and the
// task window's placement.
#include "app/app.h"
#include "tests/support/files.h"
#include "core/sysui.h"

#include "core/appinfo.h"
#include "core/syspict.h"
#include "core/bus.h"
#include "core/ini.h"
#include "document/plugin.h"
#include "platform/os/instance.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "platform/toolkit/res.h"
#include "platform/toolkit/userev.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "ui/docwin.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "../support/files.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> steps;
std::vector<std::string> messages;
int veto_close = 0;

int on_app_message(uint32_t code, void* data, intptr_t)
{
    struct Rec {
        int32_t tag, size;
        void* doc;
        int32_t zero;
        const char* text;
        int32_t id;
    };
    std::string m = code == APP_MSG_STARTED       ? "started"
                    : code == APP_MSG_CLOSING     ? "closing"
                    : code == APP_MSG_QUERY_CLOSE ? "query-close"
                    : code == APP_MSG_PLUGIN_ARGS ? "plugin"
                                                  : "other";
    if (data) {
        const Rec* r = static_cast<const Rec*>(data);
        EXPECT_EQ(r->tag, 0x470E);
        if (code == APP_MSG_PLUGIN_ARGS) m += " " + std::to_string(r->id) + " [" + (r->text ? r->text : "") + "]";
    }
    messages.push_back(m);
    return code == APP_MSG_QUERY_CLOSE ? veto_close : 0;
}

void record(const char* step)
{
    steps.push_back(step);
    // The bus runs from its own step on: listen in before the arguments.
    if (std::strcmp(step, "app_command_line") == 0) bus_subscribe(on_app_message, MSG_CLASS_APP, 10, 0);
}

class AppRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-app-XXXXXX";
        root_ = mkdtemp(tmpl.data());
        for (const char* d : {"/config", "/data", "/run", "/cache"}) mkdir((root_ + d).c_str(), 0700);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const char* old = std::getenv(v);
            saved_.push_back({v, old ? old : "", old != nullptr});
        }
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        steps.clear();
        messages.clear();
        veto_close = 0;
        app_set_step_observer(record);
        xvt_headless_open(1600, 1000);
    }
    void TearDown() override
    {
        xvt_headless_close();
        app_set_step_observer(nullptr);
        for (auto& s : saved_) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        std::string cmd = "rm -rf '" + root_ + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    // Starts the program with these arguments; the headless toolkit returns
    // at once with the program running.
    void start(std::vector<std::string> args)
    {
        args.insert(args.begin(), "morvek7");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(app_main((int)args.size(), argv.data()), 0);
        task_ = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
    }
    WINDOW about_box()
    {
        for (int i = 0; i < xvt_count_top_windows(); ++i)
            if (xvt_win_resource_id(xvt_get_top_window(i)) == 9050) return xvt_get_top_window(i);
        return NULL_WIN;
    }
    bool about_box_open() { return about_box() != NULL_WIN; }
    // A later start's hand-over as the task window receives it; what the
    // program wrote to its error output meanwhile.
    std::string hand_over(const std::string& cwd, const std::vector<std::string>& args)
    {
        InstanceArgs a;
        a.cwd = cwd;
        a.args = args;
        EVENT ev{};
        ev.type = E_USER;
        ev.v.user.id = UEV_INSTANCE_ARGS;
        ev.v.user.ptr = &a;
        testing::internal::CaptureStderr();
        xvt_win_dispatch_event(task_, &ev);
        return testing::internal::GetCapturedStderr();
    }
    std::string ini_path() const { return root_ + "/config/morvek7/MORVEK7.INI"; }

    struct Saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
    std::string root_;
    WINDOW task_ = NULL_WIN;
};

const std::vector<std::string> k_init_order = {
    "sys_mfc_init",
    "sys_mfc_set_resources",
    "app_options",
    "tool_theme_open",
    "app_doc_ext",
    "app_os_version",
    "sys_init_temp_dir",
    "sys_clean_temp_files",
    "sys_wait_cursor",
    "StartLogFile",
    "port_module_init",
    "sys_set_instance",
    "app_native_hook_init",
    "arry_init_module",
    "list_init_module",
    "pool_init",
    "message_initModule",
    "layr_init",
    "floors_serve_document",
    "vcache_store_init",
    "bmp_cache_init",
    "bmp_preview_init",
    "round_load_settings",
    "col_bar_init",
    "plugin_init",
    "job_init",
    "vec_init",
    "logo_init",
    "startapp_init",
    "docinfo_init",
    "grad_init",
    "photocut_init",
    "col_match_init",
    "leadin_init",
    "bmp_fill_init",
    "eps_obj_init",
    "ik_init",
    "arrange_init",
    "comp_init",
    "plugin_start",
    "docwin_list_init",
    "app_task_window_follows",
    "lang_init",
    "lang_select_help",
    "menu_init",
    "menu_init_task_menu",
    "app_load_texts",
    "sys_get_screen_rect",
    "plot_init",
    "drv_def_index",
    "list_mru_init",
    "menu_recent_init",
    "ctab_init",
    "load_settings",
    "doc_remove_save_leftovers",
    "sys_init_data_dirs",
    "sys_init_dblclick_time",
    "sys_init_3d_colors",
    "vcache_init",
    "app_create_fonts",
    "obj_handles_init",
    "quickplot_init",
    "tablet_init",
    "font_init",
    "contour_outer_load",
    "tooltab_init",
    "panel_init",
    "doc_layout_init",
    "digi_init",
    "align_init",
    "guide_init",
    "meas_init",
    "out_screen_init",
    "out_plot_init",
    "out_dc_init",
    "out_export_init",
    "view_fill_init",
    "weed_init",
    "probe_init",
    "sys_normal_cursor",
    "app_command_line",
    "APP_MSG_STARTED",
};

// The end does not run the start backwards: the fonts' and settings' keys
// are written first, the base modules end last but before the identity.
const std::vector<std::string> k_exit_order = {
    "app_keep_lang_module",
    "APP_MSG_CLOSING",
    "probe_exit",
    "app_save_window_placement",
    "save_settings",
    "xvt_fsys_set_dir_startup",
    "fontinfo_free",
    "font_exit",
    "quickplot_exit",
    "vcache_exit",
    "menu_recent_exit",
    "ctab_exit",
    "list_mru_exit",
    "tablet_exit",
    "drv_def_free",
    "plot_exit",
    "panel_exit",
    "plugin_exit",
    "job_exit",
    "menu_exit",
    "lang_exit",
    "docwin_list_exit",
    "bmp_preview_exit",
    "contour_outer_save",
    "round_save_settings",
    "arrange_exit",
    "col_bar_exit",
    "comp_exit",
    "ik_exit",
    "eps_obj_exit",
    "bmp_fill_exit",
    "leadin_exit",
    "col_match_exit",
    "photocut_exit",
    "grad_exit",
    "docinfo_exit",
    "startapp_exit",
    "logo_exit",
    "vec_exit",
    "weed_exit",
    "view_fill_exit",
    "out_export_exit",
    "out_dc_exit",
    "out_plot_exit",
    "out_screen_exit",
    "digi_exit",
    "meas_exit",
    "guide_exit",
    "align_exit",
    "doc_layout_exit",
    "floors_serve_end",
    "layr_exit",
    "message_cleanupModule",
    "pool_exit",
    "list_cleanup_module",
    "arry_cleanup_module",
    "app_destroy_fonts",
    "log_finish",
    "app_free_record",
    "port_module_exit",
    "bmp_cache_exit",
    "vcache_store_exit",
    "sys_exit_temp_dir",
    "app_release_instance",
    "ini_close",
    "sys_mfc_exit",
    "tool_theme_close",
    "app_free_options",
    "app_free_lang_module",
};

}  // namespace

TEST_F(AppRun, StartsAndEndsEveryComponentInItsOrder)
{
    start({});
    EXPECT_EQ(steps, k_init_order);
    EXPECT_EQ(app_init_done, 1);
    EXPECT_EQ(messages, std::vector<std::string>{"started"});
    EXPECT_TRUE(about_box_open()) << "the splash without arguments";
    EXPECT_EQ(sys_screen_rect.bottom, 1000);
    EXPECT_EQ(sys_screen_rect.right, 1600);
    EXPECT_STREQ(app_str_untitled, "ohne Namen-");
    EXPECT_STREQ(app_str_cancel, "Abbrechen");
    ASSERT_NE(sys_look().font_12, nullptr);

    steps.clear();
    xvt_headless_close_box(task_);
    EXPECT_EQ(steps, k_exit_order);
    EXPECT_EQ(app_init_done, 0);
    EXPECT_FALSE(xvt_vobj_is_valid(task_));
    EXPECT_EQ(messages.back(), "closing");
}

// The test program has no data directory beside it: no plotter.def.
TEST_F(AppRun, WithoutPlotterDescriptionsItStartsWithoutPlottersAndSaysSoOnce)
{
    start({"x"});
    ASSERT_TRUE(xvt_vobj_is_valid(task_));
    int said = 0;
    for (const XvtShown& s : xvt_headless_shown())
        if (s.text == "Plotterdefinitions-Datei nicht gefunden !") ++said;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(drv_plotters().count, 0);
    EXPECT_STREQ(plot_current_name(), "");
    EXPECT_EQ(messages.back(), "started");
    xvt_headless_close_box(task_);
    EXPECT_FALSE(xvt_vobj_is_valid(task_));
}

TEST_F(AppRun, StartRemovesWhatInterruptedSettingsSavesLeft)
{
    mkdir((root_ + "/config/morvek7").c_str(), 0700);
    const std::string leftover = ini_path() + ".k3Xq9Z";
    FILE* f = std::fopen(leftover.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[Morvek]\n", f);
    std::fclose(f);
    const struct timespec old[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, leftover.c_str(), old, 0), 0);
    start({"x"});
    struct stat st;
    EXPECT_NE(lstat(leftover.c_str(), &st), 0);
    xvt_headless_close_box(task_);
}

// Saves of recent documents that a killed run left unfinished go at the
// start (the start holds the single-instance claim); a file of the pattern
// changed during this run and the documents themselves stay.
TEST_F(AppRun, StartRemovesWhatKilledSavesOfRecentDocumentsLeft)
{
    mkdir((root_ + "/config/morvek7").c_str(), 0700);
    const std::string docs = root_ + "/Schilder";
    mkdir(docs.c_str(), 0700);
    auto put = [](const std::string& path, bool old) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("XWQQ", f);
        std::fclose(f);
        const struct timespec t[2] = {{1, 0}, {1, 0}};
        if (old) {
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
        }
    };
    put(docs + "/tafel.mor", true);
    put(docs + "/tafel.mor.k3Xq9Z", true);
    put(docs + "/tafel.mor.Fresh1", false);
    put(docs + "/schild.mor.a1B2c3", true);  // not a recent document's
    FILE* ini = std::fopen(ini_path().c_str(), "w");
    ASSERT_NE(ini, nullptr);
    std::fprintf(ini, "[Morvek]\nMRU_DOC_0=%s/tafel.mor\n", docs.c_str());
    std::fclose(ini);
    start({"x"});
    struct stat st;
    EXPECT_NE(lstat((docs + "/tafel.mor.k3Xq9Z").c_str(), &st), 0);
    EXPECT_EQ(lstat((docs + "/tafel.mor.Fresh1").c_str(), &st), 0);
    EXPECT_EQ(lstat((docs + "/tafel.mor").c_str(), &st), 0);
    EXPECT_EQ(lstat((docs + "/schild.mor.a1B2c3").c_str(), &st), 0);
    xvt_headless_close_box(task_);
}

TEST_F(AppRun, ArgumentsGoToPluginsAndNoSplash)
{
    start({"/PLUGID=7", "a", "b", "/PLUGID=9", "c", "doc.mor"});
    std::vector<std::string> want = {"plugin 7 [a b]", "plugin 9 [c doc.mor]", "started"};
    EXPECT_EQ(messages, want);
    EXPECT_FALSE(about_box_open());
    xvt_headless_close_box(task_);
}

// A module in the user's module directory that claims the id of the
// built-in placed-EPS module: the built-in module has entered itself before
// the libraries load, so the module is refused with a note and the
// program's own module keeps answering for EPS objects.
TEST_F(AppRun, AModuleCannotTakeOverABuiltInModule)
{
    const std::string dir = root_ + "/data/morvek7/modules";
    ASSERT_EQ(mkdir((root_ + "/data/morvek7").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    test_files::spit(dir + "/testmod_epsid.so", test_files::slurp(TESTMOD_epsid));
    chmod((dir + "/testmod_epsid.so").c_str(), 0644);
    xvt_headless_clear_shown();
    start({"x"});
    const PluginModule* m = plugin_find(0x1100000E);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->library, nullptr);
    EXPECT_EQ(m->debug, PLUGIN_BUILTIN_DEBUG);
    bool noted = false;
    for (const auto& shown : xvt_headless_shown())
        noted = noted || shown.text.find("WIN_PLUG: id-conflict 285212686: 'testmod_epsid.so' 'EPS-Dieb'") !=
                             std::string::npos;
    EXPECT_TRUE(noted);
    xvt_headless_close_box(task_);
}

TEST_F(AppRun, AModuleCanRefuseTheQuit)
{
    start({"x"});
    veto_close = -1;
    xvt_headless_close_box(task_);
    EXPECT_TRUE(xvt_vobj_is_valid(task_)) << "a veto keeps the program running";
    EXPECT_EQ(app_init_done, 1);
    veto_close = 0;
    xvt_headless_close_box(task_);
    EXPECT_FALSE(xvt_vobj_is_valid(task_));
}

TEST_F(AppRun, PlacementIsWrittenAndRestored)
{
    start({"x"});
    RCT r{50, 60, 550, 860};
    xvt_vobj_move(task_, &r);
    xvt_headless_close_box(task_);

    // The main section of the settings file holds the rectangle.
    std::string text;
    if (FILE* f = std::fopen(ini_path().c_str(), "rb")) {
        char buf[4096];
        size_t n = std::fread(buf, 1, sizeof buf, f);
        text.assign(buf, n);
        std::fclose(f);
    }
    EXPECT_NE(text.find("FENSTER_POS_LINKS=60"), std::string::npos) << text;
    EXPECT_NE(text.find("FENSTER_POS_OBEN=50"), std::string::npos);
    EXPECT_NE(text.find("FENSTER_POS_RECHTS=860"), std::string::npos);
    EXPECT_NE(text.find("FENSTER_POS_UNTEN=550"), std::string::npos);
    EXPECT_NE(text.find("FENSTER_SHOW=1"), std::string::npos);
    EXPECT_EQ(text.find("[Morvek]"), 0u) << "in the main section";

    // The next start puts the window back there.
    xvt_headless_close();
    xvt_headless_open(1600, 1000);
    start({"x"});
    RCT got;
    xvt_vobj_get_outer_rect(task_, &got);
    EXPECT_EQ(got.left, 60);
    EXPECT_EQ(got.top, 50);
    EXPECT_EQ(got.right, 860);
    EXPECT_EQ(got.bottom, 550);
    xvt_headless_close_box(task_);
}

long quiet_window(WINDOW, EVENT*)
{
    return 0;
}

// Every document window has its menu bar: while documents are open the
// task window stands as its menu bar alone (no client area behind them),
// over its place, and takes that place back when the last one goes. The
// settings keep the place, not the strip; the about box is centred on the
// screen meanwhile.
TEST_F(AppRun, WhileDocumentsAreOpenTheTaskWindowIsItsMenuBar)
{
    start({"x"});
    RCT full{100, 120, 700, 1000};
    xvt_vobj_move(task_, &full);
    auto task_rect = [&] {
        RCT r;
        xvt_vobj_get_outer_rect(task_, &r);
        return r;
    };
    auto doc_window = [&](const char* name) {
        RCT r{150, 150, 600, 900};
        WINDOW w = xvt_win_create(W_DOC, &r, name, 0, task_, 0, EM_ALL, quiet_window, 0);
        EXPECT_EQ(docwin_list_add(w, name), 0);
        return w;
    };
    WINDOW a = doc_window("a.mor");
    RCT strip = task_rect();
    EXPECT_EQ(strip.top, full.top);
    EXPECT_EQ(strip.left, full.left);
    EXPECT_EQ(strip.right, full.right);
    EXPECT_LE(strip.bottom - strip.top, 1) << "no client area: the menu bar alone";
    WINDOW about = app_show_about_box();
    ASSERT_NE(about, NULL_WIN);
    RCT box;
    xvt_vobj_get_outer_rect(about, &box);
    EXPECT_NEAR((box.left + box.right) / 2, 800, 2) << "centred on the screen";
    xvt_headless_key(about, 'x');

    WINDOW b = doc_window("b.mor");
    EXPECT_EQ(docwin_list_remove(a), 0);
    xvt_vobj_destroy(a);
    RCT r = task_rect();
    EXPECT_LE(r.bottom - r.top, 1) << "one document is still open";
    app_save_window_placement();
    char text[32] = "";
    ini_read_string("Morvek", "FENSTER_POS_UNTEN", text, sizeof text, "");
    EXPECT_STREQ(text, "700") << "the settings keep the place";
    EXPECT_EQ(docwin_list_remove(b), 0);
    xvt_vobj_destroy(b);
    r = task_rect();
    EXPECT_EQ(r.top, full.top);
    EXPECT_EQ(r.bottom, full.bottom);
    EXPECT_EQ(r.right, full.right);
    xvt_headless_close_box(task_);
}

TEST_F(AppRun, StoredMaximizedWindowKeepsTheToolkitsPlacement)
{
    mkdir((root_ + "/config/morvek7").c_str(), 0700);
    if (FILE* f = std::fopen(ini_path().c_str(), "wb")) {
        std::fputs("[Morvek]\nFENSTER_POS_LINKS=10\nFENSTER_POS_OBEN=10\nFENSTER_POS_RECHTS=500\n"
                   "FENSTER_POS_UNTEN=400\nFENSTER_SHOW=3\n",
                   f);
        std::fclose(f);
    }
    start({"x"});
    RCT got;
    xvt_vobj_get_outer_rect(task_, &got);
    EXPECT_EQ(got.right, 1600) << "not moved to the stored rectangle";
    xvt_headless_close_box(task_);
}

TEST_F(AppRun, LaterStartsDocumentsReachTheTaskWindow)
{
    start({"x"});
    const std::string err = hand_over("/home/u", {"Schild.mor"});
    EXPECT_NE(err.find("handed over by a later start: /home/u/Schild.mor"), std::string::npos) << err;
    xvt_headless_close_box(task_);
}

// A document the program shows already, named again by a later start
// (the file manager's hand-over) however its name is written: its window
// comes to the front, and no second window on the file is made.
TEST_F(AppRun, ALaterStartsDocumentThatIsOpenGetsNoSecondWindow)
{
    const std::string dir = root_ + "/Dokumente";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // A document of no objects.
    const char empty[12] = {'X', 'W', 'Q', 'Q', 1, 1, 0, 0, 0, 0, 0, 0};
    test_files::spit(dir + "/schild.mor", std::string(empty, sizeof empty));
    start({dir + "/schild.mor"});
    ASSERT_EQ(doc_count, 1) << "the start opened it";
    hand_over(root_, {"Dokumente/schild.mor", dir + "/../Dokumente/./schild.mor"});
    EXPECT_EQ(doc_count, 1);
    xvt_headless_close_box(task_);
}

TEST_F(AppRun, APictureLargerThanItsFrameGrowsTheAboutBox)
{
    // The box with a frame of 150 x 75 pixels for the 426 x 222 picture:
    // the box, the frame and its button grow by the difference, the text
    // lines below widen and move down.
    std::string err;
    ASSERT_TRUE(res_parse("dialog 9050 modeless center center 200 120 \"\"\n"
                          "  group     5   4   2 192  80 \"\"\n"
                          "  picture   1   8   8 100  50 \"\"\n"
                          "  button    2   8   8 100  50 \"Button1\" invisible\n"
                          "  group     6   4  84 192  34 \"\"\n"
                          "  text      3   8  90 184  10 \"\" center\n"
                          "  text      4   8 100 184  10 \"\" center\n"
                          "  text      7   8 110 184  10 \"\" center\n"
                          "end\n",
                          "test", err))
        << err;
    start({});
    WINDOW about = about_box();
    ASSERT_NE(about, NULL_WIN);
    int pw = 0, ph = 0;
    ASSERT_EQ(sys_bitmap_res_size(app_get_splash_bitmap(), &pw, &ph), 0);
    const int dx = pw - 150, dy = ph - 75;
    ASSERT_GT(dx, 0);
    ASSERT_GT(dy, 0);
    RCT client;
    xvt_vobj_get_client_rect(about, &client);
    EXPECT_EQ(client.right - client.left, 300 + dx);
    EXPECT_EQ(client.bottom - client.top, 180 + dy);
    auto rect_of = [&](int id) {
        RCT r;
        xvt_vobj_get_outer_rect(xvt_win_get_ctl(about, id), &r);
        return r;
    };
    const RCT pic = rect_of(1), button = rect_of(2), frame = rect_of(5), line = rect_of(3), lower = rect_of(6);
    EXPECT_EQ(pic.right - pic.left, pw);
    EXPECT_EQ(pic.bottom - pic.top, ph);
    EXPECT_EQ(button.right - button.left, pw);
    EXPECT_EQ(frame.right - frame.left, 288 + dx);
    EXPECT_EQ(frame.bottom - frame.top, 120 + dy);
    EXPECT_EQ(line.top, 135 + dy) << "the text lines move down";
    EXPECT_EQ(line.right - line.left, 276 + dx) << "and widen";
    EXPECT_EQ(line.bottom - line.top, 15) << "but keep their height";
    EXPECT_EQ(lower.top, 126 + dy);
    EXPECT_GE(pic.top, frame.top);
    EXPECT_LE(pic.bottom, line.top);
    xvt_headless_advance(200);
    EXPECT_EQ(xvt_headless_pixel(about, pic.right - 3, pic.bottom - 3), XVT_MAKE_COLOR(0x1f, 0x4e, 0x79))
        << "the whole picture is seen";
    xvt_headless_key(about, 'x');
    xvt_headless_close_box(task_);
    res_reset();  // the program's own box again
}

TEST_F(AppRun, SplashShowsPictureAndTextsAndClosesAtAKey)
{
    start({});
    WINDOW about = about_box();
    ASSERT_NE(about, NULL_WIN);
    RCT r, t;
    xvt_vobj_get_outer_rect(about, &r);
    xvt_vobj_get_outer_rect(task_, &t);
    EXPECT_NEAR((r.left + r.right) / 2, (t.left + t.right) / 2, 2) << "centred on the task window";
    EXPECT_NEAR((r.top + r.bottom) / 2, (t.top + t.bottom) / 2, 2);

    char text[128] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(about, 3), text, sizeof text);
    EXPECT_STREQ(text, "") << "the texts come with the picture, 200 ms later";
    xvt_headless_advance(200);
    xvt_vobj_get_title(xvt_win_get_ctl(about, 3), text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("Version ", 0), 0u) << text;
    EXPECT_NE(std::string(text).find(" * "), std::string::npos);
    xvt_vobj_get_title(xvt_win_get_ctl(about, 4), text, sizeof text);
    EXPECT_STREQ(text, app_get_product_name());
    RCT pic;
    xvt_vobj_get_outer_rect(xvt_win_get_ctl(about, 1), &pic);
    EXPECT_EQ(xvt_headless_pixel(about, pic.left + 3, pic.top + 3), XVT_MAKE_COLOR(0x1f, 0x4e, 0x79));
    // The picture is the about bitmap, stretched over the frame (which is
    // its size): the box shows its pixels one for one.
    PICTURE splash = sys_make_preview_pict(app_get_splash_bitmap(), nullptr);
    ASSERT_NE(splash, nullptr);
    int sw = 0, sh = 0;
    xvt_pict_get_size(splash, &sw, &sh);
    EXPECT_EQ(sw, pic.right - pic.left);
    EXPECT_EQ(sh, pic.bottom - pic.top);
    cairo_surface_t* shot = xvt_headless_snapshot(about);
    cairo_surface_t* want = xvt_pict_surface(splash);
    cairo_surface_flush(shot);
    cairo_surface_flush(want);
    int differ = 0;
    for (int y = 0; y < sh; y += 3)
        for (int x = 0; x < sw; x += 3) {
            const auto* a = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(shot) + size_t(pic.top + y) * cairo_image_surface_get_stride(shot));
            const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(want) +
                                                              size_t(y) * cairo_image_surface_get_stride(want));
            differ += (a[pic.left + x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
        }
    EXPECT_EQ(differ, 0);
    cairo_surface_destroy(shot);
    sys_free_pict(splash);

    xvt_headless_key(about, 'x');
    EXPECT_FALSE(about_box_open());
    xvt_headless_close_box(task_);
}

// The start picture goes at the user's first key, shortcut or click, in it
// or in the task window it stands on, when the keyboard leaves the two for
// another window and when a document opens (a later start hands it over);
// the keyboard passing between the two (a window manager may hand it to
// the task window as that appears) leaves it.
// A program ended while its start picture still waits to show its texts
// (a quick close, a start handed over at once): the picture goes with it,
// and its timer never reads what the end has freed.
TEST_F(AppRun, TheStartPictureGoesWithTheProgram)
{
    start({});
    ASSERT_TRUE(about_box_open());
    xvt_headless_close_box(task_);
    EXPECT_FALSE(xvt_vobj_is_valid(task_));
    EXPECT_FALSE(about_box_open());
    xvt_headless_advance(1000);
}

TEST_F(AppRun, TheStartPictureGoesAsTheUserLeavesIt)
{
    const std::string doc = root_ + "/leer.mor";
    const char empty[12] = {'X', 'W', 'Q', 'Q', 1, 1, 0, 0, 0, 0, 0, 0};  // a document of no objects
    test_files::spit(doc, std::string(empty, sizeof empty));
    const auto opens = [&](WINDOW, WINDOW, WINDOW) { hand_over(root_, {doc}); };
    struct Case {
        const char* what;
        bool handed_over;  // the keyboard went to the task window first
        std::function<void(WINDOW task, WINDOW picture, WINDOW other)> act;
        bool stays;
    };
    const Case cases[] = {
        {"a document opening", false, opens, false},
        {"a document opening with the keyboard in the task window", true, opens, false},
        {"the keyboard handed to the task window", true, [](WINDOW, WINDOW, WINDOW) {}, true},
        {"and back to the picture", true, [](WINDOW, WINDOW p, WINDOW) { xvt_headless_focus(p); }, true},
        {"a key in the task window", true, [](WINDOW t, WINDOW, WINDOW) { xvt_headless_key(t, 'x'); }, false},
        {"Ctrl+O in the task window", true, [](WINDOW t, WINDOW, WINDOW) { xvt_headless_key(t, 'O', false, true); },
         false},
        {"a click in the task window", true,
         [](WINDOW t, WINDOW, WINDOW) { xvt_headless_mouse(t, E_MOUSE_DOWN, 20, 20); }, false},
        {"the keyboard on from the task window to another window", true,
         [](WINDOW, WINDOW, WINDOW o) { xvt_headless_focus(o); }, false},
        {"the keyboard from the picture to another window", false,
         [](WINDOW, WINDOW, WINDOW o) { xvt_headless_focus(o); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start({});
        WINDOW picture = about_box();
        ASSERT_NE(picture, NULL_WIN);
        RCT r{150, 150, 600, 900};
        WINDOW other = xvt_win_create(W_DOC, &r, "anderes", 0, task_, 0, EM_ALL, quiet_window, 0);
        if (c.handed_over) xvt_headless_focus(task_);
        c.act(task_, picture, other);
        EXPECT_EQ(about_box_open(), c.stays);
        xvt_vobj_destroy(other);
        xvt_headless_close_box(task_);
        xvt_headless_close();
        xvt_headless_open(1600, 1000);
    }
}
