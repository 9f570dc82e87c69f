// The external programs menu: settings, checks, the placeholder, a real
// program started without a shell, and the dialog.
#include "../support/ui_session.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "document/object.h"
#include "platform/toolkit/headless.h"
#include "ui/menu.h"
#include "ui/startapp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

class StartApp : public ui_test::UiSession {
  protected:
    void before_menus() override
    {
        ASSERT_EQ(ini_set_file((root + "/config/morvek7.ini").c_str()), 0);
        ASSERT_EQ(startapp_init(), 0);
    }
    void TearDown() override
    {
        startapp_exit();
        ini_free_file();
        UiSession::TearDown();
    }
    void program(int n, const char* text, const char* command, const char* params, const char* dir = "")
    {
        const char* s = app_get_ini_section();
        char key[40];
        std::snprintf(key, sizeof key, "Startapp_MenuText_%d", n), ini_write_string(s, key, text);
        std::snprintf(key, sizeof key, "Startapp_AppName_%d", n), ini_write_string(s, key, command);
        std::snprintf(key, sizeof key, "Startapp_Params_%d", n), ini_write_string(s, key, params);
        std::snprintf(key, sizeof key, "Startapp_StartDir_%d", n), ini_write_string(s, key, dir);
        ini_write_int(s, "Startapp_Count", n);
        ASSERT_EQ(startapp_load(), 0);
    }
};

bool wait_for(const std::string& path)
{
    struct stat st {};
    for (int i = 0; i < 200; ++i) {
        if (stat(path.c_str(), &st) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A real program: touch with one argument whose name holds blanks and a
// semicolon; no shell runs, so exactly that file appears.
TEST_F(StartApp, StartsTheProgramWithAnArgumentVector)
{
    // Relative to the start directory: a shell would also make "injected".
    const std::string name = root + "/a b; touch injected";
    program(1, "Touch", "/usr/bin/touch", "'a b; touch injected'", root.c_str());
    DocContext* d = new_doc();
    startapp_set_launch_context(d);
    ASSERT_EQ(startapp_launch(0), 0);
    EXPECT_TRUE(wait_for(name)) << name;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    struct stat st {};
    EXPECT_NE(stat((root + "/injected").c_str(), &st), 0);
    startapp_set_launch_context(nullptr);
}

// A program that writes the arguments it got, one a line, to argv.txt in
// the scratch directory; its path.
std::string argv_recorder(const std::string& root)
{
    const std::string path = root + "/aufzeichner";
    const std::string out = root + "/argv.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\"; done > '%s.part'\nmv '%s.part' '%s'\n",
                 out.c_str(), out.c_str(), out.c_str());
    std::fclose(f);
    chmod(path.c_str(), 0755);
    return path;
}

std::string recorded(const std::string& root)
{
    const std::string out = root + "/argv.txt";
    if (!wait_for(out)) return "(nothing started)";
    FILE* f = std::fopen(out.c_str(), "r");
    std::string text;
    for (int c; f && (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    if (f) std::fclose(f);
    std::remove(out.c_str());
    return text;
}

// A bitmap object whose name reads as an option ("-rf", "--output=...")
// reaches the program as a file, never as an option of it.
TEST_F(StartApp, ABitmapNamedLikeAnOptionIsHandedOverAsAFile)
{
    const std::string recorder = argv_recorder(root);
    DocContext* d = new_doc();
    DocObject* bmp = obj_create(d, OBJ_BITMAP);
    ASSERT_NE(bmp, nullptr);
    d->current_object = bmp;
    startapp_set_launch_context(d);
    struct Case {
        const char* name;
        const char* params;
        const char* argv;
    };
    const Case cases[] = {
        {"-rf", "@BMP", "./-rf\n"},
        {"--output=/home/user/.profile", "-v @BMP", "-v\n./--output=/home/user/.profile\n"},
        {"/bilder/-logo.png", "@BMP", "/bilder/-logo.png\n"},
        {"-logo.png", "--in=@BMP", "--in=-logo.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::snprintf(bmp->name, sizeof bmp->name, "%s", c.name);
        program(1, "Aufzeichnen", recorder.c_str(), c.params);
        ASSERT_EQ(startapp_launch(0), 0);
        EXPECT_EQ(recorded(root), c.argv);
    }
    d->current_object = nullptr;
    startapp_set_launch_context(nullptr);
}

// The settings file may hold a program the dialog would refuse: a bare
// name would run the file of that name in the start directory.
TEST_F(StartApp, ARelativeProgramFromTheSettingsStartsNothing)
{
    const std::string bin = root + "/werkzeug";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string marker = root + "/lief";
    FILE* f = std::fopen((bin + "/convert").c_str(), "w");
    std::fprintf(f, "#!/bin/sh\ntouch '%s'\n", marker.c_str());
    std::fclose(f);
    chmod((bin + "/convert").c_str(), 0755);
    program(1, "Konvert", "convert", "", bin.c_str());
    DocContext* d = new_doc();
    startapp_set_launch_context(d);
    EXPECT_EQ(startapp_launch(0), -8);
    // Had it started, it would have run by the time a program started
    // after it has written its record.
    program(1, "Aufzeichnen", argv_recorder(root).c_str(), "fertig");
    ASSERT_EQ(startapp_launch(0), 0);
    EXPECT_EQ(recorded(root), "fertig\n");
    struct stat st {};
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "the file in the start directory ran";
    startapp_set_launch_context(nullptr);
}

TEST_F(StartApp, EntriesAreChecked)
{
    struct Case {
        const char* what;
        const char* text;
        const char* command;
        const char* dir;
        int field;
    };
    const Case cases[] = {
        {"good", "Touch", "/usr/bin/touch", "/tmp", 0},
        {"arguments behind the command", "Touch", "/usr/bin/touch -c", "", 112},
        {"a directory", "Tmp", "/tmp", "", 112},
        {"no menu text", "", "/usr/bin/touch", "", 111},
        {"start directory missing", "Touch", "/usr/bin/touch", "/no/such/dir", 114},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAppEntry e{};
        std::snprintf(e.menu_text, sizeof e.menu_text, "%s", c.text);
        std::snprintf(e.command, sizeof e.command, "%s", c.command);
        std::snprintf(e.start_dir, sizeof e.start_dir, "%s", c.dir);
        EXPECT_EQ(startapp_validate(&e), c.field);
    }
}

// "@BMP": only the first, case-sensitive, the bitmap object's name as part
// of one argument; another object type refuses.
TEST_F(StartApp, BitmapPlaceholder)
{
    DocContext* d = new_doc();
    DocObject* bmp = obj_create(d, OBJ_BITMAP);
    ASSERT_NE(bmp, nullptr);
    std::snprintf(bmp->name, sizeof bmp->name, "%s", "/bilder/mein bild.png");
    d->current_object = bmp;
    struct Case {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {{"-a", "@BMP", "-z"}, {"-a", "/bilder/mein bild.png", "-z"}},
        {{"x=@BMP", "@BMP"}, {"x=/bilder/mein bild.png", "@BMP"}},
        {{"@bmp"}, {"@bmp"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.in;
        EXPECT_EQ(startapp_subst_bmp(d, &args), 0);
        EXPECT_EQ(args, c.out);
    }
    DocObject* text = obj_create(d, OBJ_TEXT);
    d->current_object = text;
    std::vector<std::string> args{"@BMP"};
    EXPECT_EQ(startapp_subst_bmp(d, &args), -1);
    d->current_object = nullptr;
}

// The dialog refuses a command line with arguments and closes once it is
// mended; "Hinzufügen" stops at eight programs.
TEST_F(StartApp, DialogChecksAndStoresThePrograms)
{
    DocContext* d = new_doc();
    MsgRecMenu rec{MSGREC_MENU, sizeof(MsgRecMenu), d, 0, d->window, 0};
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 122);
        xvt_headless_type_id(dlg, 111, "Berühren");
        xvt_headless_type_id(dlg, 112, "/usr/bin/touch -c");
        const int beeps = xvt_headless_beeps();
        xvt_headless_click_id(dlg, 1);
        EXPECT_GT(xvt_headless_beeps(), beeps);
        ASSERT_TRUE(xvt_vobj_is_valid(dlg));
        EXPECT_EQ(xvt_headless_shown().back().text, "Das Programm /usr/bin/touch -c l\xe4sst sich nicht starten.");
        xvt_headless_type_id(dlg, 112, "/usr/bin/touch");
        xvt_headless_type_id(dlg, 113, "-c @BMP");
        for (int i = 0; i < 9; ++i) {
            xvt_headless_click_id(dlg, 122);
            xvt_headless_type_id(dlg, 111, "T");
            xvt_headless_type_id(dlg, 112, "/usr/bin/touch");
        }
        EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 110)), 8);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(startapp_edit(&rec), 1);
    ASSERT_EQ(startapp_count(), 8);
    EXPECT_STREQ(startapp_entry(0)->menu_text, "Berühren");
    EXPECT_STREQ(startapp_entry(0)->params, "-c @BMP");
    int count = 0;
    ini_read_int(app_get_ini_section(), "Startapp_Count", &count, 0);
    EXPECT_EQ(count, 8);
    EXPECT_NE(startapp_entry(7)->menu_id, 0);
}

}  // namespace

namespace {

// With a program in the settings at start, the popup holds "Bearbeiten...",
// one separator and the program; its item starts it from a document window.
class StartAppMenu : public ui_test::UiSession {
  protected:
    void before_menus() override
    {
        ASSERT_EQ(ini_set_file((root + "/config/morvek7.ini").c_str()), 0);
        const char* s = app_get_ini_section();
        ini_write_int(s, "Startapp_Count", 1);
        ini_write_string(s, "Startapp_MenuText_1", "Anfassen");
        ini_write_string(s, "Startapp_AppName_1", "/usr/bin/touch");
        ini_write_string(s, "Startapp_Params_1", "menu file");
        ini_write_string(s, "Startapp_StartDir_1", root.c_str());
        ASSERT_EQ(startapp_init(), 0);
    }
    void TearDown() override
    {
        startapp_exit();
        ini_free_file();
        UiSession::TearDown();
    }
};

TEST_F(StartAppMenu, TheItemStartsTheProgram)
{
    ASSERT_EQ(startapp_count(), 1);
    const MENU_TAG id = startapp_entry(0)->menu_id;
    ASSERT_NE(id, 0);
    DocContext* d = new_doc();
    const MENU_ITEM* item = menu_find_item(d->window, id);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "Anfassen");
    xvt_headless_menu(d->window, id);
    EXPECT_TRUE(wait_for(root + "/menu"));
    EXPECT_TRUE(wait_for(root + "/file"));
}

}  // namespace

namespace {

// The access key of a menu text: the character after '~' or a single '&'.
char access_key(const char* text)
{
    for (const char* c = text; c && *c; ++c) {
        if (*c == '&' && c[1] == '&') {
            ++c;
            continue;
        }
        if ((*c == '~' || *c == '&') && c[1]) return char(std::tolower((unsigned char)c[1]));
    }
    return 0;
}

// The popups of the window's menu bar whose access keys another popup of
// the bar has too.
std::string shared_access_keys(WINDOW win)
{
    MENU_ITEM* tree = xvt_menu_get_tree(win);
    std::string shared, seen;
    for (MENU_ITEM* m = tree; m && (m->tag || m->text || m->separator); ++m) {
        const char k = access_key(m->text);
        if (!k) shared += std::string("[no key] ") + (m->text ? m->text : "") + " ";
        else if (seen.find(k) != std::string::npos) shared += std::string(m->text) + " ";
        seen += k;
    }
    xvt_res_free_menu_tree(tree);
    return shared;
}

// Every popup of a document window's menu bar, "Hilfsmittel" among them,
// has an access key of its own: in the plain window, in the point editor
// (its "D&igitalisieren" in place of "&Manipulieren") and while a text is
// edited ("&Text" in that place).
TEST_F(StartAppMenu, EveryPopupOfTheMenuBarHasItsOwnAccessKey)
{
    DocContext* d = new_doc();
    ASSERT_NE(menu_find_item(d->window, startapp_entry(0)->menu_id), nullptr);
    EXPECT_EQ(shared_access_keys(d->window), "");
    menu_swap_from_master(d->window, 768, 1536);
    ASSERT_NE(menu_find_item(d->window, 1536), nullptr);
    EXPECT_EQ(shared_access_keys(d->window), "") << "point editor";
    menu_swap_from_master(d->window, 1536, 2048);
    ASSERT_NE(menu_find_item(d->window, 2048), nullptr);
    EXPECT_EQ(shared_access_keys(d->window), "") << "text editor";
}

}  // namespace
