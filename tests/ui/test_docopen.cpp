// Opening, saving and closing documents, and the recent-files list, on the
// headless toolkit with real files in a private directory. Failed writes
// are real: a directory the writer may not write to, and a write cut short
// by a file-size limit, each in a child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "../support/files.h"
#include "../support/font_fixture.h"
#include "../support/ui_session.h"
#include "core/ini.h"
#include "core/settings.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "docfile/filedlg.h"
#include "document/objframe.h"
#include "document/docref.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/select.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "fonts/fntfile.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "render/bitmaps/bmpimage.h"
#include "render/out.h"
#include "platform/toolkit/backend.h"
#include "plot/quickplot.h"
#include "ui/docopen.h"

using test_files::slurp;
using test_files::spit;
using ui_test::UiSession;

namespace {

// A sign of the 2.x program without objects: its head, sheet and two
// information records of 128 bytes; the sheet 300 x 500 mm at scale 1
// (floats in the Microsoft Binary Format).
std::string legacy_sign()
{
    std::string b(4 * 128, '\0');
    b[0] = 5;
    b[1] = 1;  // the objects and one
    b[128] = 3;
    const char width[4] = {0, 0, 0x16, char(0x89)}, height[4] = {0, 0, 0x7A, char(0x89)}, one[4] = {0, 0, 0, char(0x81)};
    b.replace(128 + 12, 4, width, 4);
    b.replace(128 + 16, 4, height, 4);
    b.replace(128 + 88, 4, one, 4);
    return b;
}

constexpr MENU_TAG FIRST_RECENT = 342;
constexpr MENU_TAG EXIT_ITEM = 278;

class DocOpen : public UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        // The screen's path collector, which the program starts with its
        // output modules: documents that are read are drawn.
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(ini_set_file((root + "/morvek.ini").c_str()), 0);
        ASSERT_EQ(menu_recent_init(EXIT_ITEM, docwin_open_by_name), 0);
        docs = root + "/docs";
        ASSERT_EQ(mkdir(docs.c_str(), 0755), 0);
        xvt_headless_clear_shown();
    }
    void TearDown() override
    {
        chmod(docs.c_str(), 0755);
        UiSession::TearDown();
        out_screen_exit();
        menu_recent_exit();
        ini_close();
        settings_exit();
    }

    std::string path_of(const DocContext* d)
    {
        char p[XVT_PATH_MAX + SZ_FNAME + 2] = "";
        xvt_fsys_convert_fspec_to_str(&d->file, p, sizeof p);
        return p;
    }

    // A point-data square of the side at (x, y).
    DocObject* square(DocContext* d, double x, double y, double side)
    {
        OutlineContainer* c = cnta_new(1);
        PathLayer* l = layr_new(2);
        PointPool* p = pool_new(5);
        const PathPoint pts[] = {
            {PT_MOVE, 0, 0}, {PT_LINE, side, 0}, {PT_LINE, side, side}, {PT_LINE, 0, side}, {PT_LINE, 0, 0}};
        for (const PathPoint& pt : pts) pool_append_point(p, &pt);
        layr_append_pool(l, &p);
        cnta_append_layer(c, &l);
        DocObject* o = obj_create(d, OBJ_VECTOR);
        o->width = o->height = side;
        logo_obj_set_container(d, o, c);
        logo_obj_alloc_ref(d, o);
        o->x = x;
        o->y = y;
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }

    // A document saved under the name in the documents directory, with
    // some objects so that its file has a size worth cutting.
    DocContext* saved_doc(const std::string& name, int objects = 3)
    {
        DocContext* d = new_doc();
        for (int i = 0; i < objects; ++i) square(d, 10 + 20 * i, 20, 15);
        xvt_headless_push_file((docs + "/" + name).c_str());
        EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
        return d;
    }

    std::string item_title(WINDOW w, MENU_TAG id)
    {
        char t[2048] = "";
        return xvt_menu_get_item_title(w, id, t, sizeof t) ? t : "";
    }

    // The ids of the File popup in order (separators as -1).
    std::vector<MENU_TAG> file_popup(WINDOW w)
    {
        std::vector<MENU_TAG> ids;
        MENU_ITEM* tree = xvt_menu_get_tree(w);
        for (MENU_ITEM* m = tree; m && (m->tag || m->text); ++m)
            if (m->tag == 256)
                for (MENU_ITEM* c = m->child; c && (c->tag || c->text || c->separator); ++c)
                    ids.push_back(c->separator ? -1 : c->tag);
        xvt_res_free_menu_tree(tree);
        return ids;
    }

    int shown_of(XvtShownKind kind, const char* part = "")
    {
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == kind && s.text.find(part) != std::string::npos) ++n;
        return n;
    }

    // Runs fn in a child process and answers its exit code (-1 when it did
    // not exit normally).
    int in_child(const std::function<int()>& fn)
    {
        const pid_t pid = fork();
        if (pid == 0) _exit(fn());
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    // A font folder with the fonts SCHRIFT and ANDERE and a logo folder with
    // the logos KREIS and STERN, listed by the font manager in place of the
    // program's own.
    void make_fonts_and_logos()
    {
        fonts = root + "/Fonts";
        logos = root + "/Logos";
        ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(logos.c_str(), 0755), 0);
        kept_fonts = app_dir_table[DIR_FONTS];
        kept_logos = app_dir_table[DIR_SYMBOLS];
        std::snprintf(app_dir_table[DIR_FONTS], sizeof app_dir_table[DIR_FONTS], "%s", fonts.c_str());
        std::snprintf(app_dir_table[DIR_SYMBOLS], sizeof app_dir_table[DIR_SYMBOLS], "%s", logos.c_str());
        ASSERT_EQ(font_init(), 0);
        for (const char* name : {"KREIS", "STERN"}) {
            PathLayer* layer = layr_new(2);
            PointPool* pool = pool_new(5);
            for (const PathPoint& p : {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_LINE, 10, 0}, PathPoint{PT_LINE, 10, 10},
                                       PathPoint{PT_LINE, 0, 0}})
                pool_append_point(pool, &p);
            layr_append_pool(layer, &pool);
            char n[16];
            std::snprintf(n, sizeof n, "%s", name);
            ASSERT_EQ(logo_write_points(layer, n, "Morvek-Logos", LOGO_KIND_LIBRARY, nullptr, nullptr, 0), 0);
        }
        for (const char* name : {"SCHRIFT.FNT", "ANDERE.FNT"})
            ASSERT_EQ(fnt_write_file((fonts + "/" + name).c_str(), font_test::sample_font()), 0);
        ASSERT_EQ(font_scan_dirs(FONT_LIST_LOGOS), 0);
        ASSERT_EQ(font_scan_dirs(FONT_LIST_FONTS), 0);
        kreis = logos + "/KREIS.LGO";
        stern = logos + "/STERN.LGO";
        ASSERT_TRUE(os_file_exists(kreis.c_str()));
    }
    void end_fonts_and_logos()
    {
        font_exit();
        std::snprintf(app_dir_table[DIR_FONTS], sizeof app_dir_table[DIR_FONTS], "%s", kept_fonts.c_str());
        std::snprintf(app_dir_table[DIR_SYMBOLS], sizeof app_dir_table[DIR_SYMBOLS], "%s", kept_logos.c_str());
    }
    // The kind's place in the delete dialog's list (1 for the first).
    int delete_kind(int kind)
    {
        filedlg_delfiles_setup(0, 0);
        int at = 0;
        for (size_t i = 0; i < filedlg_delfiles_state()->kinds.size() && !at; ++i)
            if (filedlg_delfiles_state()->kinds[i].kind == kind) at = int(i) + 1;
        filedlg_delfiles_free(0, 0);
        return at;
    }
    std::string fonts, logos, kreis, stern, kept_fonts, kept_logos;

    std::string docs;
};

}  // namespace

// ---------------------------------------------------------------- saving

// The name is kept as typed; the document extension is appended, never put
// in place of part of the name, so that "Müller.Schild.mor" is not saved
// over "Müller.MOR".
TEST_F(DocOpen, SaveAsKeepsTheTypedNameAndGivesItTheDocumentExtension)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"plan", "plan.mor"},
        {"neu.mor", "neu.mor"},
        {"Alt.MOR", "Alt.MOR"},
        {"Müller.Schild.mor", "Müller.Schild.mor"},
        {"Müller.Schild", "Müller.Schild.mor"},
        {"plan.txt", "plan.txt.mor"},
        {"v1.2 plan", "v1.2 plan.mor"},
        {"v1.2", "v1.2.mor"},
        {"schild.MOX", "schild.mor"},
        {"punkt.", "punkt.mor"},
        {"a.b.c.jpeg", "a.b.c.jpeg.mor"},
        {"Preis 3.50", "Preis 3.50.mor"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each in a directory of its own: a changed name that exists would
        // be asked about.
        const std::string dir = docs + "/" + std::to_string(++n);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        DocContext* d = new_doc();
        xvt_headless_push_file((dir + "/" + c.typed).c_str());
        EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE) << c.typed;
        EXPECT_STREQ(d->file.name, c.stored) << c.typed;
        EXPECT_TRUE(os_file_exists((dir + "/" + c.stored).c_str())) << c.typed;
        EXPECT_EQ(d->doc_flags & (DOC_UNTITLED | DOC_MODIFIED), 0u) << c.typed;
        EXPECT_EQ(title(d->window), c.stored);
        close(d);
    }
}

// A name with dots of its own never lands on another document's file.
TEST_F(DocOpen, SavingADottedNameLeavesTheShorterNameAlone)
{
    const std::string other = docs + "/Müller.MOR";
    FILE* f = os_fopen(other.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("anderes Dokument", f);
    std::fclose(f);
    DocContext* d = new_doc();
    square(d, 10, 10, 5);
    xvt_headless_push_file((docs + "/Müller.Schild.mor").c_str());
    ASSERT_EQ(docwin_save(d, 1, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_STREQ(d->file.name, "Müller.Schild.mor");
    EXPECT_EQ(os_file_size(other.c_str()), 16) << "the other document was overwritten";
    EXPECT_GT(os_file_size((docs + "/Müller.Schild.mor").c_str()), 16);
}

// Documents named ".mor" and ".MOR" both open: from the recent list and
// through the open dialog's filter.
TEST_F(DocOpen, BothCasesOfTheExtensionOpen)
{
    close(saved_doc("klein.mor", 2));
    close(saved_doc("GROSS.MOR", 1));
    for (const char* name : {"klein.mor", "GROSS.MOR"})
        for (const char* pattern : {"*.mor", "*.MOR"})
            EXPECT_TRUE(os_name_matches(pattern, name)) << pattern << " " << name;
    DocContext* d = new_doc();
    // The second entry each time: the one opened moves to the top.
    for (MENU_TAG entry : {343, 343}) {
        menu_command(d->window, entry, false, false);
        xvt_app_process_pending_events();
    }
    ASSERT_EQ(doc_count, 3);
    EXPECT_STREQ(doc_current->file.name, "GROSS.MOR");
    EXPECT_EQ(doc_current->object_count, 1);
    EXPECT_EQ(doc_current->doc_flags & DOC_MODIFIED, 0u);
}

// The save and open dialogs start where the user's files are: the last
// documents folder; without one (a fresh install names none, the one named
// is gone) or with a folder of the program (its directory, which earlier
// versions stored, the data it ships, its working folder), the documents
// folder of user-dirs.dirs, else the home.
TEST_F(DocOpen, DialogsStartInAFolderOfTheUsersFiles)
{
    const std::string home = root + "/home", papers = home + "/Dokumente", temp = root + "/tmp";
    for (const std::string& d : {home, home + "/.config", papers, temp}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    EnvVar h("HOME", home.c_str()), c("XDG_CONFIG_HOME", (home + "/.config").c_str());
    const std::string kept_temp = app_dir_table[DIR_TEMP];
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", temp.c_str());
    char cwd[4096] = "";
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    const struct {
        std::string named;  // the documents folder of the settings
        bool user_dirs;     // user-dirs.dirs names the documents folder
        std::string start;
    } cases[] = {
        {"", false, home},
        {"", true, papers},
        {root + "/gone", true, papers},
        {app_get_program_dir(), true, papers},
        {app_get_program_dir(), false, home},
        {temp, true, papers},
        {docs, true, docs},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.named + (k.user_dirs ? " with user-dirs.dirs" : ""));
        std::remove((home + "/.config/user-dirs.dirs").c_str());
        if (k.user_dirs) test_files::spit(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        settings_doc_dir = DIRECTORY{};
        if (!k.named.empty()) xvt_fsys_convert_str_to_dir(k.named.c_str(), &settings_doc_dir);
        std::vector<std::string> started;
        for (int i = 0; i < 2; ++i) {
            xvt_headless_push_chooser_play([&](XvtFileChooser& fc) { started.push_back(fc.path); });
            xvt_headless_push_file(nullptr);
        }
        DocContext* d = new_doc();
        EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_CANCELLED);
        EXPECT_EQ(docwin_open_list(), 0);
        ASSERT_EQ(started.size(), 2u);
        for (const std::string& path : started) EXPECT_EQ(path.rfind(k.start + "/", 0), 0u) << path;
    }
    ASSERT_EQ(chdir(cwd), 0);
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s", kept_temp.c_str());
}

TEST_F(DocOpen, UntitledAndExchangeDocumentsAlwaysAskForTheName)
{
    DocContext* d = new_doc();
    // Cancelled: nothing written, nothing reported, still untitled.
    const std::string before = d->file.name;
    EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_CANCELLED);
    EXPECT_EQ(shown_of(SHOWN_FILE_SAVE), 1);
    ASSERT_EQ(xvt_headless_shown().size(), 1u) << "no error after a cancel";
    EXPECT_EQ(xvt_headless_shown()[0].filters.size(), 2u);
    EXPECT_EQ(d->file.name, before);
    EXPECT_TRUE(d->doc_flags & DOC_UNTITLED);

    // A document read from an exchange text goes through the dialog too.
    d->doc_flags &= ~DOC_UNTITLED;
    xvt_fsys_convert_str_to_dir(docs.c_str(), &d->file.dir);
    std::snprintf(d->file.name, sizeof d->file.name, "Tafel.MOX");
    xvt_headless_clear_shown();
    xvt_headless_push_file((docs + "/Tafel.MOX").c_str());
    EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_EQ(shown_of(SHOWN_FILE_SAVE), 1);
    EXPECT_STREQ(d->file.name, "Tafel.mor");
    EXPECT_FALSE(os_file_exists((docs + "/Tafel.MOX").c_str()));

    // Saved under its name: no dialog any more.
    xvt_headless_clear_shown();
    docwin_set_modified(d, 1);
    EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_EQ(shown_of(SHOWN_FILE_SAVE), 0);
    EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
}

TEST_F(DocOpen, AChangedNameThatExistsIsOnlyReplacedWhenTheUserAgrees)
{
    spit(docs + "/plan.mor", "old plan");
    DocContext* d = new_doc();
    // The default answer of the question is "Nein".
    xvt_headless_push_file((docs + "/plan").c_str());
    EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_CANCELLED);
    EXPECT_EQ(slurp(docs + "/plan.mor"), "old plan");
    EXPECT_TRUE(d->doc_flags & DOC_UNTITLED);

    xvt_headless_push_file((docs + "/plan").c_str());
    // "Ja" is the second button when "Nein" is the default.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_NE(slurp(docs + "/plan.mor"), "old plan");
    EXPECT_FALSE(d->doc_flags & DOC_UNTITLED);
}

// "Sichern als" (and the first save of an untitled sign) onto a file that
// another window shows is refused, naming that window: the document keeps
// its name and its mark, the other window's file is not touched, and no
// two windows stand on one file. Once the sign was written over the file
// under the other window's name, which then wrote its own sign over it
// with Ctrl+S: the first sign existed nowhere.
TEST_F(DocOpen, SavingOntoAFileOpenInAnotherWindowIsRefused)
{
    DocContext* victim = saved_doc("opfer.mor", 4);
    const std::string kept = slurp(docs + "/opfer.mor");
    DocContext* work = saved_doc("arbeit.mor", 10);
    square(work, 90, 90, 5);
    docwin_set_modified(work, 1);
    DocContext* fresh = new_doc();
    square(fresh, 30, 30, 5);
    ASSERT_EQ(symlink(docs.c_str(), (root + "/verweis").c_str()), 0);
    const auto yes = [](WINDOW dlg) { xvt_headless_click_id(dlg, 2); };  // "Ja" beside the default "Nein"
    const struct {
        const char* how;
        DocContext** doc;
        int save_as;
        std::string typed;
        bool asked;  // the program asks about the name it completed
    } cases[] = {
        {"Sichern als, the name in full", &work, 1, docs + "/opfer.mor", false},
        {"Sichern als, the name without its extension", &work, 1, docs + "/opfer", true},
        {"Sichern als, through a link to the folder", &work, 1, root + "/verweis/opfer.mor", false},
        {"the first save of an untitled sign", &fresh, 0, docs + "/opfer", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        DocContext* d = *c.doc;
        const std::string name = d->file.name, shown = title(d->window);
        const int objects = d->object_count;
        xvt_headless_clear_shown();
        xvt_headless_push_file(c.typed.c_str());
        if (c.asked) xvt_headless_push_step(yes);
        xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });  // the message: OK
        EXPECT_EQ(docwin_save(d, c.save_as, nullptr, 0, 0), DOCWIN_SAVE_CANCELLED);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_EQ(shown_of(SHOWN_DIALOG, "ist im Fenster 'opfer.mor' ge\xf6" "ffnet"), 1) << "the window is named";
        EXPECT_EQ(slurp(docs + "/opfer.mor"), kept);
        EXPECT_EQ(d->file.name, name);
        EXPECT_EQ(title(d->window), shown) << "still marked changed";
        EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
        EXPECT_EQ(d->object_count, objects);
        EXPECT_EQ(title(victim->window), "opfer.mor");
    }
    // Once the other window is closed, the name is free.
    close(victim);
    xvt_headless_push_file((docs + "/opfer.mor").c_str());
    EXPECT_EQ(docwin_save(work, 1, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_EQ(title(work->window), "opfer.mor");
    EXPECT_NE(slurp(docs + "/opfer.mor"), kept);
    // Sichern als onto its own file is a save.
    xvt_headless_push_file((docs + "/opfer.mor").c_str());
    EXPECT_EQ(docwin_save(work, 1, nullptr, 0, 0), DOCWIN_SAVE_DONE);
}

// A sign of the 2.x program (".SCH") is converted into a document named
// NAME.mor; until it is saved, it is the file it was read from: opened
// again it comes to the front, a real NAME.mor beside it is read into a
// window of its own, and its first save asks before it replaces an
// existing NAME.mor (and is refused while a window shows that file). Once
// the converted window was matched by the name it would get.
TEST_F(DocOpen, AConvertedSignIsTheFileItWasReadFromUntilItIsSaved)
{
    const std::string sch = docs + "/tafel.SCH";
    spit(sch, legacy_sign());
    FILE_SPEC sch_spec{}, mor_spec{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(sch.c_str(), &sch_spec));
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((docs + "/tafel.MOR").c_str(), &mor_spec));
    DocContext* conv = docwin_create(&sch_spec, DOC_LOAD);
    ASSERT_NE(conv, nullptr);
    EXPECT_STREQ(conv->file.name, "tafel.MOR");
    EXPECT_TRUE(conv->doc_flags & DOC_MODIFIED);

    // Opened again: its window, no second one.
    EXPECT_EQ(docwin_create(&sch_spec, DOC_LOAD), conv);
    EXPECT_EQ(doc_count, 1);

    // A real tafel.MOR beside it is another document.
    close(saved_doc("quelle.mor", 2));
    const std::string mor = docs + "/tafel.MOR";
    spit(mor, slurp(docs + "/quelle.mor"));
    const std::string real = slurp(mor);
    DocContext* other = docwin_create(&mor_spec, DOC_LOAD);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, conv);
    EXPECT_EQ(other->object_count, 2);
    EXPECT_EQ(doc_count, 2);

    // Its first save is refused while that window shows tafel.MOR ...
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });
    EXPECT_EQ(docwin_save(conv, 0, nullptr, 0, 0), DOCWIN_SAVE_CANCELLED);
    EXPECT_EQ(shown_of(SHOWN_DIALOG, "ist im Fenster 'tafel.MOR' ge\xf6" "ffnet"), 1);
    EXPECT_EQ(slurp(mor), real);
    close(other);

    // ... and asks before it replaces the file: "Nein" (the default) keeps it.
    xvt_headless_clear_shown();
    EXPECT_EQ(docwin_save(conv, 0, nullptr, 0, 0), DOCWIN_SAVE_CANCELLED);
    EXPECT_EQ(shown_of(SHOWN_DIALOG, "tafel.MOR' gibt es schon"), 1);
    EXPECT_EQ(slurp(mor), real);
    EXPECT_TRUE(conv->doc_flags & DOC_MODIFIED);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });  // "Ja"
    EXPECT_EQ(docwin_save(conv, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_NE(slurp(mor), real);
    EXPECT_EQ(conv->doc_flags & DOC_MODIFIED, 0u);

    // Saved, it is tafel.MOR: a later save asks nothing, and the sign is
    // converted anew when opened.
    xvt_headless_clear_shown();
    docwin_set_modified(conv, 1);
    EXPECT_EQ(docwin_save(conv, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_TRUE(xvt_headless_shown().empty());
    EXPECT_EQ(docwin_create(&mor_spec, DOC_LOAD), conv);
    DocContext* again = docwin_create(&sch_spec, DOC_LOAD);
    EXPECT_NE(again, conv);
    EXPECT_EQ(doc_count, 2);
}

// "Dateien löschen..." keeps a document that is open in a window, however
// its path is written, and names the window; the others go (after the
// question, which counts only them).
TEST_F(DocOpen, DeletingFilesKeepsADocumentOpenInAWindow)
{
    DocContext* open = saved_doc("schild.mor");
    spit(docs + "/alt.mor", "altes Dokument");
    const DIRECTORY kept_dir = settings_doc_dir;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(docs.c_str(), &settings_doc_dir));
    filedlg_delfiles_setup(0, 0);
    const DelFilesState* state = filedlg_delfiles_state();
    int documents = 0;
    for (size_t i = 0; i < state->kinds.size(); ++i)
        if (state->kinds[i].kind == DELKIND_DOCUMENTS) documents = int(i) + 1;
    filedlg_delfiles_free(0, 0);
    ini_write_int("DelFiles", "Type", documents);
    filedlg_delfiles_setup(0, 0);
    for (bool warned : {true, false}) {
        SCOPED_TRACE(warned);
        xvt_headless_clear_shown();
        xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });  // the message: OK
        if (warned) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });  // "Ja"
        EXPECT_EQ(filedlg_delfiles_delete({docs + "/./schild.mor", docs + "/alt.mor"}, !warned), 1);
        EXPECT_TRUE(os_file_exists((docs + "/schild.mor").c_str()));
        EXPECT_FALSE(os_file_exists((docs + "/alt.mor").c_str()));
        EXPECT_EQ(shown_of(SHOWN_DIALOG, "Sollen die 1 ausgew\xe4hlten Dateien"), warned ? 1 : 0);
        EXPECT_EQ(shown_of(SHOWN_DIALOG, "ist im Fenster 'schild.mor' ge\xf6" "ffnet und wird nicht gel\xf6scht"), 1);
        spit(docs + "/alt.mor", "altes Dokument");
    }
    filedlg_delfiles_free(0, 0);
    settings_doc_dir = kept_dir;
    close(open);
}

// "Dateien löschen..." keeps a logo or font that an open sign uses,
// whatever the case of its name, and names every window that uses it;
// what no sign uses goes. Once a logo that three placed symbols drew was
// deleted without a word, and the symbols were gone from every sign.
TEST_F(DocOpen, DeletingFilesKeepsALogoOrFontAnOpenSignUses)
{
    ASSERT_NO_FATAL_FAILURE(make_fonts_and_logos());

    // Two signs place the circle (named in other cases), one sets a text in
    // the font; a third sign uses neither.
    auto sign = [&](const char* logo, const char* font) {
        DocContext* d = new_doc();
        if (logo)
            for (int i = 0; i < 3; ++i) {
                DocObject* o = obj_create(d, OBJ_LOGO);
                std::snprintf(o->name, sizeof o->name, "%s", logo);
            }
        if (font) std::snprintf(obj_create(d, OBJ_TEXT)->name, sizeof d->first_object->name, "%s", font);
        return d;
    };
    DocContext* target = sign("KREIS", nullptr);
    DocContext* second = sign("kreis", "Schrift");
    DocContext* third = sign(nullptr, nullptr);

    filedlg_delfiles_setup(0, 0);
    int logo_kind = 0, font_kind = 0;
    for (size_t i = 0; i < filedlg_delfiles_state()->kinds.size(); ++i) {
        const int kind = filedlg_delfiles_state()->kinds[i].kind;
        if (kind == DELKIND_LOGOS && !logo_kind) logo_kind = int(i) + 1;
        if (kind == DELKIND_FONTS && !font_kind) font_kind = int(i) + 1;
    }
    ASSERT_GT(logo_kind, 0);
    ASSERT_GT(font_kind, 0);
    filedlg_delfiles_free(0, 0);
    const struct {
        int kind;
        std::string used, unused;
        std::vector<std::string> windows;
    } cases[] = {
        {logo_kind, kreis, stern, {target->file.name, second->file.name}},
        {font_kind, fonts + "/SCHRIFT.FNT", fonts + "/ANDERE.FNT", {second->file.name}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        ini_write_int("DelFiles", "Type", c.kind);
        filedlg_delfiles_setup(0, 0);
        xvt_headless_clear_shown();
        xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });  // the message: OK
        EXPECT_EQ(filedlg_delfiles_delete({c.used, c.unused}, true), 1);
        EXPECT_TRUE(os_file_exists(c.used.c_str())) << "kept";
        EXPECT_FALSE(os_file_exists(c.unused.c_str()));
        // One message, naming every window that uses it and no other.
        ASSERT_EQ(shown_of(SHOWN_DIALOG, "' benutzt und wird nicht gel\xf6scht"), 1);
        for (const std::string& w : c.windows) EXPECT_EQ(shown_of(SHOWN_DIALOG, ("'" + w + "'").c_str()), 1) << w;
        EXPECT_EQ(shown_of(SHOWN_DIALOG, ("'" + std::string(third->file.name) + "'").c_str()), 0);
        filedlg_delfiles_free(0, 0);
    }
    // Once no sign uses it, it goes.
    close(target);
    close(second);
    ini_write_int("DelFiles", "Type", logo_kind);
    filedlg_delfiles_setup(0, 0);
    xvt_headless_clear_shown();
    EXPECT_EQ(filedlg_delfiles_delete({kreis}, true), 1);
    EXPECT_FALSE(os_file_exists(kreis.c_str()));
    EXPECT_TRUE(xvt_headless_shown().empty());
    filedlg_delfiles_free(0, 0);
    end_fonts_and_logos();
}

// "Dateien löschen..." keeps what a sign needs beyond its own objects: the
// font of a text that undo would bring back, the font of QuickPlot's text
// (its hidden document), a logo of a document placed in an open sign, and
// the placed document's file itself; each named with the window (or
// QuickPlot) that needs it. Once these were deleted without a word, and
// the undone text, the next QuickPlot and the placed sign lost them.
TEST_F(DocOpen, DeletingFilesKeepsWhatUndoQuickPlotAndPlacedSignsNeed)
{
    ASSERT_NO_FATAL_FAILURE(make_fonts_and_logos());
    ASSERT_EQ(quickplot_init(), 0);
    // A text in SCHRIFT, deleted: only its undo step names the font.
    DocContext* undone = new_doc();
    DocObject* text = obj_create(undone, OBJ_TEXT);
    std::snprintf(text->name, sizeof text->name, "Schrift");
    sel_add(undone, text, 1, 0);
    obj_delete_selection(undone, nullptr, 0x16);
    ASSERT_EQ(undone->object_count, 0);
    // QuickPlot's text in ANDERE.
    DocObject* quick = const_cast<DocObject*>(quickplot_object(1));
    ASSERT_NE(quick, nullptr);
    std::snprintf(quick->name, sizeof quick->name, "ANDERE");
    // A sign with the logo STERN, saved and placed in another sign: only
    // the placed copy stays open.
    DocContext* plate = new_doc();
    std::snprintf(obj_create(plate, OBJ_LOGO)->name, sizeof plate->first_object->name, "STERN");
    plate->page_width = 200;
    plate->page_height = 100;
    xvt_headless_push_file((docs + "/platte.mor").c_str());
    ASSERT_EQ(docwin_save(plate, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    close(plate);
    DocContext* sign = new_doc();
    DocObject* ref = obj_create(sign, OBJ_DOCREF);
    std::snprintf(ref->tail.docref.dir, sizeof ref->tail.docref.dir, "%s", docs.c_str());
    std::snprintf(ref->name, sizeof ref->name, "platte.mor");
    ASSERT_EQ(docref_resolve(sign, ref), 0);

    const struct {
        int kind;
        std::string path;
        std::string needed_by;
    } cases[] = {
        {DELKIND_FONTS, fonts + "/SCHRIFT.FNT", undone->file.name},
        {DELKIND_FONTS, fonts + "/ANDERE.FNT", "QuickPlot"},
        {DELKIND_LOGOS, stern, sign->file.name},
        {DELKIND_DOCUMENTS, docs + "/platte.mor", sign->file.name},
    };
    const DIRECTORY kept_dir = settings_doc_dir;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(docs.c_str(), &settings_doc_dir));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ini_write_int("DelFiles", "Type", delete_kind(c.kind));
        filedlg_delfiles_setup(0, 0);
        xvt_headless_clear_shown();
        xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });  // the message: OK
        EXPECT_EQ(filedlg_delfiles_delete({c.path}, true), -1);
        EXPECT_TRUE(os_file_exists(c.path.c_str())) << "kept";
        EXPECT_EQ(shown_of(SHOWN_DIALOG, ("im Fenster '" + c.needed_by + "' benutzt").c_str()), 1);
        filedlg_delfiles_free(0, 0);
    }
    settings_doc_dir = kept_dir;
    quickplot_exit();
    end_fonts_and_logos();
}

TEST_F(DocOpen, TheSecondSaveFilterWritesTheOlderFormat)
{
    // One document saved three times: with the first filter, the second,
    // the first again. The older format stores point data differently.
    DocContext* d = saved_doc("eins.MOR");
    const std::string first = slurp(docs + "/eins.MOR");
    xvt_headless_push_chooser_play([](XvtFileChooser& fc) { fc.filter_index = 1; });
    xvt_headless_push_file((docs + "/zwei").c_str());
    EXPECT_EQ(docwin_save(d, 1, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    xvt_headless_push_file((docs + "/drei").c_str());
    EXPECT_EQ(docwin_save(d, 1, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    EXPECT_STREQ(d->file.name, "drei.mor");
    const std::string second = slurp(docs + "/zwei.mor"), third = slurp(docs + "/drei.mor");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, third);
    EXPECT_NE(first, second);
    // The older form reads back with its objects.
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((docs + "/zwei.mor").c_str(), &fs));
    DocContext* back = docwin_create(&fs, DOC_LOAD);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->object_count, 3);
}

TEST_F(DocOpen, ACopyIntoATargetLeavesTheDocumentAsItWas)
{
    DocContext* d = saved_doc("eigen.MOR");
    docwin_set_modified(d, 1);
    FILE_SPEC target{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((docs + "/kopie.MOR").c_str(), &target));
    EXPECT_EQ(docwin_save(d, 0, &target, DOC_WRITE_SAVE, 7), DOCWIN_SAVE_DONE) << "format 7 is taken as 0";
    EXPECT_TRUE(os_file_exists((docs + "/kopie.MOR").c_str()));
    EXPECT_STREQ(d->file.name, "eigen.MOR");
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
    EXPECT_EQ(shown_of(SHOWN_FILE_SAVE), 1) << "only the first save asked";
}

TEST_F(DocOpen, AFailedWriteLeavesTheOldFileAndTheModifiedMark)
{
    DocContext* d = saved_doc("schild.MOR");
    const std::string path = docs + "/schild.MOR";
    const std::string old = slurp(path);
    ASSERT_GT(old.size(), 200u);
    for (int i = 0; i < 20; ++i) square(d, 5 * i, 100, 4);
    docwin_set_modified(d, 1);

    // The directory may not be written: as root the child drops to nobody.
    const int code = in_child([&] {
        if (geteuid() == 0) {
            chmod(root.c_str(), 0711);
            if (setgid(65534) != 0 || setuid(65534) != 0) return 90;
        } else {
            chmod(docs.c_str(), 0555);
        }
        const int r = docwin_save(d, 0, nullptr, 0, 0);
        return r * 10 + ((d->doc_flags & DOC_MODIFIED) ? 1 : 0);
    });
    chmod(root.c_str(), 0700);
    chmod(docs.c_str(), 0755);
    EXPECT_EQ(code, 1) << "answer 0, still modified";
    EXPECT_EQ(slurp(path), old);

    // A write cut short by the file-size limit.
    const int cut = in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = 128;
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 91;
        const int r = docwin_save(d, 0, nullptr, 0, 0);
        return r * 10 + ((d->doc_flags & DOC_MODIFIED) ? 1 : 0) + (std::strcmp(d->file.name, "schild.MOR") ? 4 : 0);
    });
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(slurp(path), old);
    // Nothing is left beside the old file.
    EXPECT_EQ(std::system(("test $(ls -A '" + docs + "' | wc -l) -eq 1").c_str()), 0);

    // The menu's save shows the message on a failure: a name in a
    // directory that is gone.
    std::snprintf(d->file.dir.path, sizeof d->file.dir.path, "%s/fehlt", docs.c_str());
    xvt_headless_clear_shown();
    menu_command(d->window, 260, false, false);
    EXPECT_EQ(shown_of(SHOWN_DIALOG, "schild.MOR' kann nicht gesichert werden"), 1);
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
}

// ---------------------------------------------------------------- closing

TEST_F(DocOpen, ClosingAModifiedDocumentAsks)
{
    DocContext* d = saved_doc("frage.MOR");
    const std::string path = path_of(d);
    const std::string stored = slurp(path);
    square(d, 50, 50, 10);
    docwin_set_modified(d, 1);

    // "Abbrechen": open and modified.
    xvt_headless_push_answer(3);
    EXPECT_EQ(docwin_close(d), 0);
    ASSERT_EQ(doc_count, 1);
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
    ASSERT_GE(shown_of(SHOWN_ASK, "frage.MOR"), 1);
    const XvtShown& q = xvt_headless_shown().back();
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Sichern", "Verwerfen", "Abbrechen"}));

    // "Sichern" with a write that fails: the message, and the window stays.
    std::snprintf(d->file.dir.path, sizeof d->file.dir.path, "%s/fehlt", docs.c_str());
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);
    EXPECT_EQ(docwin_close(d), 0);
    EXPECT_EQ(doc_count, 1);
    EXPECT_EQ(xvt_headless_shown().size(), 2u) << "the question and the message";
    xvt_fsys_convert_str_to_dir(docs.c_str(), &d->file.dir);

    // "Verwerfen": closed without writing.
    xvt_headless_push_answer(2);
    EXPECT_EQ(docwin_close(d), 1);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 0);
    EXPECT_EQ(slurp(path), stored);
}

TEST_F(DocOpen, SavingOnCloseWritesAndCloses)
{
    DocContext* d = saved_doc("sichern.MOR", 1);
    const size_t before = slurp(docs + "/sichern.MOR").size();
    for (int i = 0; i < 5; ++i) square(d, 10 * i, 60, 8);
    docwin_set_modified(d, 1);
    xvt_headless_push_answer(1);
    EXPECT_EQ(docwin_close(d), 1);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 0);
    EXPECT_GT(slurp(docs + "/sichern.MOR").size(), before);

    // An unmodified document closes without a question.
    DocContext* e = new_doc();
    xvt_headless_clear_shown();
    EXPECT_EQ(docwin_close(e), 1);
    EXPECT_TRUE(xvt_headless_shown().empty());
}

TEST_F(DocOpen, CloseAllStopsAtTheFirstCancel)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    DocContext* c = new_doc();
    (void)a;
    (void)c;
    docwin_set_modified(b, 1);
    xvt_headless_push_answer(3);
    EXPECT_EQ(docwin_close_all(), 0);
    xvt_app_process_pending_events();
    // The newest goes first: c closed, b cancelled, a untouched.
    EXPECT_EQ(doc_count, 2);
    EXPECT_EQ(doc_list_head, b);
    EXPECT_EQ(docwin_of(b)->next_doc, a);

    xvt_headless_push_answer(2);
    EXPECT_EQ(docwin_close_all(), 1);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 0);
    EXPECT_EQ(docwin_close_all(), 1) << "nothing open";
}

// ---------------------------------------------------------------- opening

TEST_F(DocOpen, OpenTakesEveryChosenFileAndNamesThoseItCannot)
{
    DocContext* a = saved_doc("eins.MOR");
    DocContext* b = saved_doc("zwei.MOR");
    close(a);
    close(b);
    const std::string long_name = docs + "/" + std::string(260, 'x') + ".MOR";
    xvt_headless_clear_shown();
    xvt_headless_push_file((docs + "/eins.MOR\n" + docs + "/zwei.MOR\n" + long_name).c_str());
    EXPECT_EQ(docwin_open_list(), 0);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 2);
    ASSERT_EQ(shown_of(SHOWN_FILE_OPEN), 1);
    EXPECT_EQ(xvt_headless_shown()[0].filters.size(), 3u);
    EXPECT_EQ(xvt_headless_shown()[0].filters[0], "Dokumente (*.MOR;*.MOX)|*.mor;*.MOX");
    int told = 0;
    for (const XvtShown& s : xvt_headless_shown())
        if (s.text.find("nicht geöffnet") != std::string::npos && s.text.find("xxxxxxxx") != std::string::npos) ++told;
    EXPECT_EQ(told, 1);
    // The open dialog starts in the last document directory.
    EXPECT_EQ(xvt_headless_shown()[0].start.rfind(docs, 0), 0u) << xvt_headless_shown()[0].start;
}

// A document file whose header counts no block holds nothing: it opens as
// an empty window without a message, and the window paints.
TEST_F(DocOpen, AFileOfNoBlocksOpensAsAnEmptyDocument)
{
    const char bytes[12] = {'X', 'W', 'Q', 'Q', 1, 1, 0, 0, 0, 0, 0, 0};
    test_files::spit(docs + "/leer.MOR", std::string(bytes, sizeof bytes));
    xvt_headless_clear_shown();
    xvt_headless_push_file((docs + "/leer.MOR").c_str());
    EXPECT_EQ(docwin_open_list(), 0);
    xvt_app_process_pending_events();
    ASSERT_EQ(doc_count, 1);
    EXPECT_EQ(shown_of(SHOWN_FILE_OPEN), 1);
    EXPECT_EQ(xvt_headless_shown().size(), 1u) << "no message";
    DocContext* d = doc_current;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->first_object, nullptr);
    EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
    xvt_dwin_invalidate_rect(d->window, nullptr);
    xvt_app_process_pending_events();
    EXPECT_TRUE(xvt_vobj_is_valid(d->window));
}

// Bad files through the open dialog: a cut copy of the sample and a text
// named ".dxf" are refused with a message naming each; no window opens and
// the document in front keeps its state.
TEST_F(DocOpen, BadFilesAreNamedAndChangeNothing)
{
    const std::string sample = slurp(std::string(MORVEK_SOURCE_DIR) + "/data/samples/schild.mor");
    ASSERT_GT(sample.size(), 200u);
    spit(docs + "/halb.mor", sample.substr(0, sample.size() / 2));
    spit(docs + "/notiz.dxf", "Dies ist keine Zeichnung.\n");
    DocContext* d = saved_doc("vorne.mor", 2);
    for (const char* name : {"halb.mor", "notiz.dxf"}) {
        SCOPED_TRACE(name);
        xvt_headless_clear_shown();
        xvt_headless_push_file((docs + "/" + name).c_str());
        docwin_open_list();
        xvt_app_process_pending_events();
        EXPECT_EQ(doc_count, 1);
        int told = 0;
        for (const XvtShown& m : xvt_headless_shown())
            if (m.kind != SHOWN_FILE_OPEN && m.text.find(name) != std::string::npos) ++told;
        EXPECT_EQ(told, 1) << "one message names the file";
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
        EXPECT_EQ(d->object_count, 2);
    }
}

TEST_F(DocOpen, TheOpenPreviewIsTheOneStoredInTheDocument)
{
    // A document saved through the dialog stores the picture of its page.
    DocContext* d = new_doc();
    d->page_width = 300;
    d->page_height = 200;
    square(d, 100, 100, 50);
    xvt_headless_push_file((docs + "/bild").c_str());
    ASSERT_EQ(docwin_save(d, 0, nullptr, 0, 0), DOCWIN_SAVE_DONE);
    const ImageHandle preview = docwin_open_preview_cb((docs + "/bild.mor").c_str());
    ASSERT_GE(preview, 0);
    BmpInfoHeader info{};
    ASSERT_EQ(bmp_get_info(preview, &info), 0);
    // The page's shape, its longer side the preview's edge.
    EXPECT_GT(info.biWidth, 0);
    EXPECT_NEAR(double(info.biWidth) / std::abs(info.biHeight), 1.5, 0.02);
    bmp_free(preview);
    // Anything that is no document has none.
    spit(docs + "/kein.MOR", "kein Dokument");
    EXPECT_EQ(docwin_open_preview_cb((docs + "/kein.MOR").c_str()), -1);
    EXPECT_EQ(docwin_open_preview_cb((docs + "/fehlt.MOR").c_str()), -1);
}

// A document open in a window is not opened a second time, however it is
// asked for and however its name is written: its window comes to the
// front with its unsaved change, and no second window could save over it.
// Once Datei > Öffnen of the open, modified sign made a second window on
// the same file, and saving either lost the other's work.
TEST_F(DocOpen, ADocumentOpenAlreadyComesToTheFrontWithItsChange)
{
    DocContext* sign = saved_doc("schild.MOR", 2);
    square(sign, 80, 60, 10);
    docwin_set_modified(sign, 1);
    DocContext* other = saved_doc("anderes.MOR", 1);
    ASSERT_EQ(symlink(docs.c_str(), (root + "/verweis").c_str()), 0);
    ASSERT_EQ(link((docs + "/schild.MOR").c_str(), (root + "/zweitname.MOR").c_str()), 0);
    const std::string sign_title = title(sign->window);
    ASSERT_EQ(sign_title, "schild.MOR *");

    // The ways a document is opened: the open dialog, an entry of the
    // recent files, and a file named to the program (by a second start, a
    // later start's hand-over, or dropped on it).
    auto by_dialog = [&](const std::string& path) {
        xvt_headless_push_file(path.c_str());
        menu_command(other->window, 258, false, false);
    };
    auto by_recent = [&](const std::string& path) {
        for (int i = 0; i < menu_recent_count(); ++i)
            if (item_title(task, MENU_TAG(FIRST_RECENT + i)) == "~" + std::to_string(i + 1) + " " + path)
                return menu_command(other->window, MENU_TAG(FIRST_RECENT + i), false, false);
        ADD_FAILURE() << "no entry of " << path;
    };
    auto named = [&](int flags) {
        return [=](const std::string& path) {
            FILE_SPEC fs{};
            ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &fs));
            EXPECT_EQ(docwin_create(&fs, flags), sign) << "the window that shows it";
        };
    };
    struct Case {
        const char* how;
        std::function<void(const std::string&)> open;
        std::string path;
    };
    const Case cases[] = {
        {"Datei > Öffnen", by_dialog, docs + "/schild.MOR"},
        {"Datei > Öffnen through a link to its folder", by_dialog, root + "/verweis/schild.MOR"},
        {"an entry of the recent files", by_recent, docs + "/schild.MOR"},
        {"named at a start", named(DOC_LOAD), docs + "/../docs/./schild.MOR"},
        {"dropped, by its second name", named(DOC_LOAD | DOC_DROPPED), root + "/zweitname.MOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        docwin_activate(other->window);
        ASSERT_EQ(doc_current, other);
        c.open(c.path);
        xvt_app_process_pending_events();
        EXPECT_EQ(doc_count, 2) << "no second window";
        EXPECT_EQ(doc_current, sign);
        EXPECT_EQ(xvt_scr_get_focus_vobj(), sign->window);
        EXPECT_EQ(xvt_get_top_window(xvt_count_top_windows() - 1), sign->window) << "in front";
        EXPECT_EQ(sign->object_count, 3) << "the change is kept";
        EXPECT_NE(sign->doc_flags & DOC_MODIFIED, 0u);
        EXPECT_EQ(title(sign->window), sign_title);
    }
    EXPECT_EQ(item_title(task, FIRST_RECENT), "~1 " + docs + "/schild.MOR") << "opened last";
    EXPECT_EQ(menu_recent_count(), 2) << "listed once, under the window's name";

    // A copy of it elsewhere is another document.
    ASSERT_EQ(mkdir((root + "/woanders").c_str(), 0755), 0);
    spit(root + "/woanders/schild.MOR", slurp(docs + "/schild.MOR"));
    FILE_SPEC copy{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((root + "/woanders/schild.MOR").c_str(), &copy));
    DocContext* third = docwin_create(&copy, DOC_LOAD);
    EXPECT_NE(third, nullptr);
    EXPECT_NE(third, sign);
    EXPECT_EQ(doc_count, 3);
}

// ---------------------------------------------------------------- recent files

TEST_F(DocOpen, RecentFilesKeepNineWithTheLatestFirst)
{
    for (int i = 1; i <= 10; ++i) close(saved_doc("d" + std::to_string(i) + ".MOR", 0));
    EXPECT_EQ(menu_recent_count(), 9);
    EXPECT_EQ(item_title(task, FIRST_RECENT), "~1 " + docs + "/d10.MOR");
    EXPECT_EQ(item_title(task, FIRST_RECENT + 8), "~9 " + docs + "/d2.MOR");
    EXPECT_EQ(item_title(task, FIRST_RECENT + 9), "") << "the menu keeps 9";

    // Opening one again moves it to the top without a second entry.
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((docs + "/d5.MOR").c_str(), &fs));
    ASSERT_NE(docwin_create(&fs, DOC_LOAD), nullptr);
    EXPECT_EQ(menu_recent_count(), 9);
    EXPECT_EQ(item_title(task, FIRST_RECENT), "~1 " + docs + "/d5.MOR");
    EXPECT_EQ(item_title(task, FIRST_RECENT + 1), "~2 " + docs + "/d10.MOR");
    int fives = 0;
    for (int i = 0; i < 9; ++i)
        if (item_title(task, FIRST_RECENT + i).find("/d5.MOR") != std::string::npos) ++fives;
    EXPECT_EQ(fives, 1);
}

TEST_F(DocOpen, ANewWindowShowsTheEntriesBeforeTheExitItem)
{
    for (int i = 1; i <= 5; ++i) close(saved_doc("n" + std::to_string(i) + ".MOR", 0));
    DocContext* d = new_doc();
    const std::vector<MENU_TAG> ids = file_popup(d->window);
    const auto at = std::find(ids.begin(), ids.end(), EXIT_ITEM);
    ASSERT_NE(at, ids.end());
    ASSERT_GE(at - ids.begin(), 6);
    EXPECT_EQ(std::vector<MENU_TAG>(at - 6, at + 1), (std::vector<MENU_TAG>{342, 343, 344, 345, 346, -1, EXIT_ITEM}));
    EXPECT_EQ(item_title(d->window, 342), "~1 " + docs + "/n5.MOR");
    EXPECT_EQ(item_title(d->window, 346), "~5 " + docs + "/n1.MOR");

    // Choosing an entry opens its file.
    menu_command(d->window, 344, false, false);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 2);
    EXPECT_STREQ(doc_current->file.name, "n3.MOR");
}

TEST_F(DocOpen, AnEntryWhoseFileIsGoneShowsTheOpenError)
{
    close(saved_doc("weg.MOR", 0));
    close(saved_doc("da.MOR", 0));
    ASSERT_EQ(unlink((docs + "/weg.MOR").c_str()), 0);
    DocContext* d = new_doc();
    xvt_headless_clear_shown();
    menu_command(d->window, 343, false, false);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 1);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_NE(xvt_headless_shown().back().text.find("weg.MOR"), std::string::npos);
    EXPECT_EQ(menu_recent_count(), 2);
    EXPECT_EQ(item_title(task, 343), "~2 " + docs + "/weg.MOR");
}

TEST_F(DocOpen, TheListLivesInTheSettingsFile)
{
    for (const char* n : {"a.MOR", "b b.MOR", "c.MOR"}) close(saved_doc(n, 0));
    ASSERT_EQ(save_settings(), 0);
    EXPECT_NE(slurp(root + "/morvek.ini").find("b b.MOR"), std::string::npos);

    // As after a restart: an empty list, then the settings.
    menu_recent_exit();
    ASSERT_EQ(menu_recent_init(EXIT_ITEM, docwin_open_by_name), 0);
    EXPECT_EQ(menu_recent_count(), 0);
    load_settings(-1);
    EXPECT_EQ(menu_recent_count(), 3);
    EXPECT_EQ(item_title(task, FIRST_RECENT), "~1 " + docs + "/c.MOR");
    EXPECT_EQ(item_title(task, FIRST_RECENT + 2), "~3 " + docs + "/a.MOR");
    FILE_SPEC list[9];
    EXPECT_EQ(menu_recent_save(list), 0);
    EXPECT_STREQ(list[1].name, "b b.MOR");
    EXPECT_EQ(list[3].name[0], 0);
}
