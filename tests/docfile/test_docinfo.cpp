// Document information: the inventory collected through the host requests
// (groups, letter counts, cut texts, sorting, type filters), dialog 203's
// scale coupling, the cut lengths and areas with their units, the .QIF file
// byte for byte, the list window's lines, the printed listing read back by
// poppler, and the save dialog's extension rule.
#include "docfile_fixture.h"

#include "../support/env_var.h"
#include "../support/need_tool.h"
#include "../support/run_tool.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "docfile/docinfo.h"
#include "document/group.h"
#include "document/plugin.h"
#include "document/select.h"
#include "platform/print/printers.h"
#include "render/out.h"
#include "document/outconv.h"
#include "ui/menu.h"
#include "document/view.h"

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace docfile_test;

namespace {

// Checks the document inventory from collection to its outputs by building small documents in
// memory, collecting their objects and comparing what the module lists, writes, prints or hands to
// a costing program. The tests and the module share one state record: a test collects first, then
// sets type flags, scale or copies in that record, then calls the output under test. Dialogs run
// without a screen, because steps and file answers are queued before the call that opens them.
// Files written by the tests go below the temporary directory. A derived fixture adds a launcher
// script for the costing tests.
class DocInfo : public DocFileTest {
  protected:
    // Belongs to the docinfo module and is fetched after docinfo_init(). It has to be fetched
    // again whenever the module is restarted, as Costing::restart() does.
    DocInfoState* s = nullptr;
    std::vector<std::unique_ptr<EnvVar>> env;

    void SetUp() override
    {
        DocFileTest::SetUp();
        // The two directories are redirected before init_app_record(), so code that follows the
        // XDG variables looks below the test's own directory and not in the user's home.
        env.push_back(std::make_unique<EnvVar>("XDG_CONFIG_HOME", (temp + "/config").c_str()));
        env.push_back(std::make_unique<EnvVar>("XDG_DATA_HOME", (temp + "/data").c_str()));
        // A failed ASSERT in SetUp skips the test body, but googletest still calls TearDown.
        ASSERT_EQ(init_app_record(), 0);
        ini_set_file((temp + "/MORVEK7.INI").c_str());
        ASSERT_EQ(out_screen_init(), 0);  // the outline measures draw through it
        ASSERT_EQ(plugin_init(0), 0);
        ASSERT_EQ(docinfo_init(), 0);
        s = docinfo_state();
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        // The shutdown is the exact reverse of SetUp. The environment objects go only after the
        // modules have ended, and the base fixture goes last.
        docinfo_exit();
        plugin_exit();
        out_screen_exit();
        ini_free_file();
        app_free_record();
        env.clear();
        DocFileTest::TearDown();
    }

    // The defaults are an A4 page in millimetres, which head() expects as "schild;297;210". Only
    // the path of schild.mor is set here; its name without directory and extension is what the
    // outputs show.
    DocContext* doc(double height = 297, double width = 210)
    {
        DocContext* d = new_doc();
        d->page_height = height;
        d->page_width = width;
        d->unit = UNIT_MM;
        xvt_fsys_convert_str_to_fspec((temp + "/schild.mor").c_str(), &d->file);
        return d;
    }

    static void material(DocObject* o, const char* name)
    {
        std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "%s", name);
    }

    // The sizes, style and kind are filled in before obj_recompute(), which works on the finished
    // object. With these defaults the inventory shows the frame as "R1" with the text "Rahmen".
    DocObject* frame(DocContext* d, int id, double height, double width, int kind = 1)
    {
        DocObject* o = obj_create_as(d, OBJ_FRAME, id);
        o->x = o->y = 0;
        o->height = height;
        o->width = width;
        o->width_factor = 1.0;
        o->tail.frame.frame_style = 0;
        o->tail.frame.frame_param = kind;
        material(o, "Schwarz");
        obj_recompute(d, o);
        return o;
    }

    // No width is set, so the rows of these texts show 0 as their width. The font file's extension
    // is absent from the listing: "Helvetica.ttf" appears as "Helvetica".
    DocObject* text(DocContext* d, int id, const std::string& chars, double height = 10)
    {
        DocObject* o = obj_create_as(d, OBJ_TEXT, id);
        std::snprintf(o->name, sizeof o->name, "Helvetica.ttf");
        // The text the object already holds is freed before its pointer is replaced. The new one
        // comes from strdup(), so it can be released with free() as well.
        std::free(o->tail.text.text);
        o->tail.text.text = strdup(chars.c_str());
        o->height = height;
        material(o, "Rot");
        return o;
    }

    // Height and width stay unset and are listed as 0. The symbol's name becomes the row's text
    // between at signs, "@Pfeil@", while the name column comes from the file name.
    DocObject* logo(DocContext* d, int id)
    {
        DocObject* o = obj_create_as(d, OBJ_LOGO, id);
        std::snprintf(o->name, sizeof o->name, "pfeil.lgo");
        std::snprintf(o->tail.sym.symbol_name, sizeof o->tail.sym.symbol_name, "Pfeil");
        material(o, "Blau");
        return o;
    }

    // docinfo_collect() takes no argument, so the document has to be in the state first. The
    // result is passed on: 0 on success, -1 for a document without objects.
    int collect(DocContext* d)
    {
        s->document = d;
        return docinfo_collect();
    }

    // A vector object holding a rectangle's outline (height x width mm).
    DocObject* outline_box(DocContext* d, double height, double width)
    {
        DocObject* o = obj_create(d, OBJ_VECTOR);
        o->flags |= OBJF_OUTLINE;
        col_rgb_to_spec(0, &o->color_spec);
        PathLayer* layer = layr_new(1);
        PointPool* pool = pool_new(5);
        // The fifth point repeats the first, so one move and four lines close the rectangle. Its
        // length is 2 * (width + height), for example 600 for 100 x 200.
        const double xy[5][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}, {0, 0}};
        for (int i = 0; i < 5; ++i) {
            const PathPoint p{i == 0 ? PT_MOVE : PT_LINE, xy[i][0], xy[i][1]};
            pool_append_point(pool, &p);
        }
        layr_append_pool(layer, &pool);
        layr_set_colour(layer, &o->color_spec);
        o->outline = cnta_new(1);
        cnta_append_layer(o->outline, &layer);
        o->width_factor = 1.0;
        // This has to precede obj_calc_handles(), which takes o->frame as its input.
        obj_calc_frame(o);
        o->width = o->tail.sym.orig_width = width;
        o->height = o->tail.sym.orig_height = height;
        o->tail.sym.src_box[2] = width;
        o->tail.sym.src_box[3] = height;
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }

    // Valid only after a successful collect(). The pointer is null after collecting an empty
    // document and after a command has finished, and then this must not be called.
    const std::vector<DocInfoEntry>& entries() const { return *s->entries; }

    std::string qif()
    {
        const std::string path = temp + "/liste.qif";
        // EXPECT is used because googletest's ASSERT macros need a function that returns void.
        // After a failed write the comparison in the caller fails too.
        EXPECT_EQ(docinfo_write_qif(path.c_str()), 0);
        return test_files::slurp(path);
    }

    // Builds the expected first lines of the file. Product name and version are asked from the
    // program, so a new version does not break the tests. The page line is fixed and fits only a
    // document from doc() with its default size and unchanged scale.
    std::string head(int copies = 1) const
    {
        char version[64];
        int a = 0, b = 0, c = 0;
        app_get_version_numbers(&a, &b, &c);
        std::snprintf(version, sizeof version, "%d.%d.%d", a, b, c);
        return std::string("DocInfo: ") + app_get_product_name() + "\r\nVersion: " + version + "\r\nschild;297;210;1;" +
               std::to_string(copies) + "\r\n";
    }
};

TEST_F(DocInfo, TheCollectionListsGroupMembersCountsLettersAndSortsTextsFirst)
{
    DocContext* d = doc();
    frame(d, 1, 100, 200);
    DocObject* t1 = text(d, 2, "AB CD\r\nE");
    DocObject* t2 = text(d, 3, std::string(60, 'x'));
    DocObject* t3 = text(d, 4, "Z");
    // grp_create() works on the selection, so the three texts are selected first and the frame
    // stays outside the group. The new group is then the current object.
    for (DocObject* t : {t1, t2, t3}) sel_add(d, t, 0, 0);
    ASSERT_EQ(grp_create(d, 0, -1), 0);
    DocObject* g = d->current_object;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->type, OBJ_GROUP);
    // The factor is height / ref_height = 100 / 50 = 2, so the members' height of 10 must be
    // listed as 20. The frame outside the group keeps 100.
    g->tail.group.ref_height = 50;
    g->height = 100;  // the group shows its members twice as high
    ASSERT_EQ(collect(d), 0);
    ASSERT_EQ(entries().size(), 4u) << "three texts and the frame, no entry for the group";
    struct Row {
        int32_t type, characters, nonblank;
        const char* text;
        double height;
    };
    // In "AB CD\r\nE" the line break counts as no character but is stored as one blank. That
    // leaves A, B, blank, C, D and E, which is 6 characters, 5 of them not blank. A frame counts
    // as one character.
    const Row rows[] = {
        {OBJ_TEXT, 6, 5, "AB CD E", 20},
        {OBJ_TEXT, 60, 60, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 20},  // counted whole, stored cut
        {OBJ_TEXT, 1, 1, "Z", 20},
        {OBJ_FRAME, 1, 1, "Rahmen", 100},
    };
    for (const Row& r : rows) {
        // Rows are looked up by their text because the order among the three texts is not part of
        // the check. Only the places of the first text and of the frame are fixed below.
        auto it = std::find_if(entries().begin(), entries().end(),
                               [&](const DocInfoEntry& e) { return std::string(e.text) == r.text; });
        // ASSERT stops the test here, since the lines below would otherwise read through the end
        // iterator.
        ASSERT_NE(it, entries().end()) << r.text;
        EXPECT_EQ(it->type, r.type) << r.text;
        EXPECT_EQ(it->characters, r.characters) << r.text;
        EXPECT_EQ(it->nonblank, r.nonblank) << r.text;
        EXPECT_DOUBLE_EQ(it->height, r.height) << r.text;
    }
    EXPECT_EQ(entries()[0].type, OBJ_TEXT);
    EXPECT_EQ(entries()[3].type, OBJ_FRAME);
    EXPECT_STREQ(entries()[3].name, "R1");
    EXPECT_STREQ(entries()[0].name, "Helvetica");
    EXPECT_STREQ(entries()[3].material.name, "Schwarz");
    EXPECT_DOUBLE_EQ(entries()[3].width, 200);
}

TEST_F(DocInfo, TypeBoxesChooseWhatIsListedAndAllFieldsListsEveryType)
{
    DocContext* d = doc();
    text(d, 1, "A");
    frame(d, 2, 10, 10);
    obj_create_as(d, OBJ_PLUGIN, 3);
    obj_create_as(d, OBJ_DOCREF, 4);
    ASSERT_EQ(collect(d), 0);
    // Adds up the answers of docinfo_entry_listed(), which come out as 0 or 1. The filter reads
    // the flags at the time of the call, so the cases below can change them without collecting
    // again.
    auto listed = [&] {
        int n = 0;
        for (const DocInfoEntry& e : entries()) n += docinfo_entry_listed(&e);
        return n;
    };
    // The document holds one object of each of four types, so each expected count is the number of
    // type flags that match. DI_INFO selects no objects: together with DI_DOCREFS the count stays
    // 1.
    const struct {
        int32_t flags;
        int count;
    } cases[] = {{0, 0}, {DI_TEXTS, 1}, {DI_FRAMES | DI_PLUGINS, 2}, {DI_ALL, 4}, {DI_DOCREFS | DI_INFO, 1}};
    for (const auto& c : cases) {
        s->flags = c.flags;
        EXPECT_EQ(listed(), c.count) << std::hex << c.flags;
    }
    // The failed collection also drops the entries of the earlier document. Writing without
    // entries then answers -10 and creates no file.
    EXPECT_EQ(collect(doc()), -1) << "a document without objects gives no entries";
    EXPECT_EQ(s->entries, nullptr);
    EXPECT_EQ(docinfo_write_qif((temp + "/leer.qif").c_str()), -10);
    EXPECT_FALSE(test_files::exists(temp + "/leer.qif"));
}

TEST_F(DocInfo, TheInfoFileOfOneFrameIsSixLinesByteForByte)
{
    DocContext* d = doc();
    frame(d, 1, 100, 200);
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_FRAMES;
    // Copies multiply both letter counts: the frame counts 1 and 1, so its row ends in
    // "2;2;Rahmen". Height and width are not multiplied.
    s->copies = 2;
    EXPECT_EQ(qif(), head(2) + "Objects:\r\n1;0;R1;100;200;Schwarz;2;2;Rahmen\r\nEnd:\r\n");
}

TEST_F(DocInfo, InfoTextsWithASemicolonAreQuotedAndRefusedTypesKeepTheirNumbers)
{
    DocContext* d = doc();
    text(d, 1, "Hallo");
    frame(d, 2, 100, 200);
    logo(d, 3);
    d->info_texts[2] = static_cast<char*>(std::calloc(DOC_INFO_TEXT_LEN, 1));
    std::snprintf(d->info_texts[2], DOC_INFO_TEXT_LEN, "Kunde; M\xFCller");
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_INFO | DI_TEXTS | DI_LOGOS;
    // The semicolon separates fields, so a text containing one is put in quotes. The frame is
    // refused by the flags but keeps number 2, which is why the rows jump from 1 to 3. The second
    // field is the type: 0 for a frame, 1 for a text, 2 for a logo.
    const std::string expected = head() +
                                 "Info:\r\n1;\r\n2;\r\n3;\"Kunde; M\xFCller\"\r\n4;\r\n5;\r\n6;\r\n7;\r\n8;\r\n"
                                 "Objects:\r\n"
                                 "1;1;Helvetica;10;0;Rot;5;5;Hallo\r\n"
                                 "3;2;pfeil;0;0;Blau;1;1;@Pfeil@\r\n"
                                 "End:\r\n";
    EXPECT_EQ(qif(), expected);
}

TEST_F(DocInfo, CutLengthsAndAreasChooseOneUnitForEveryRow)
{
    DocContext* d = doc();
    outline_box(d, 300, 300);  // 1200 mm around, 90000 mm²
    outline_box(d, 100, 200);  // 600 mm around, 20000 mm²
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_VECTORS | DI_MEASURE;
    // Measuring is a step of its own. It needs collected entries and the final flags, because
    // types refused by the flags are left out.
    ASSERT_EQ(docinfo_measure(), 0);
    double around = 0;
    // The rows hold straight and curved lengths apart. Their sum over both boxes is 1200 + 600 =
    // 1800 mm.
    for (const DocInfoEntry& e : entries()) around += e.straight + e.spline;
    ASSERT_NEAR(around, 1800, 1e-6) << "the outlines were measured";
    EXPECT_EQ(docinfo_length_unit(), "m");
    EXPECT_EQ(docinfo_area_unit(), "cm\xB2");
    const std::string file = qif();
    // The semicolons on both sides pin the whole fields. The small box alone measures 600 mm but
    // shares the unit of the larger one, so it reads 0.600 m, and its 20000 mm² read 200.000 cm².
    EXPECT_NE(file.find(";0.600 m;200.000 cm\xB2;"), std::string::npos) << file;
    EXPECT_NE(file.find(";1.200 m;900.000 cm\xB2;"), std::string::npos) << file;
    // Types the filter refuses are not measured.
    s->flags = DI_TEXTS | DI_MEASURE;
    // The entries are collected anew so that lengths from the first measurement cannot remain.
    // With nothing measured the units are the small ones, mm and mm².
    ASSERT_EQ(collect(d), 0);
    ASSERT_EQ(docinfo_measure(), 0);
    EXPECT_EQ(entries()[0].straight, 0);
    EXPECT_EQ(docinfo_length_unit(), "mm");
    EXPECT_EQ(docinfo_area_unit(), "mm\xB2");
    // An inch document: inches and square inches without unit names.
    d->unit = UNIT_INCH;
    s->flags = DI_VECTORS | DI_MEASURE;
    ASSERT_EQ(collect(d), 0);
    ASSERT_EQ(docinfo_measure(), 0);
    EXPECT_EQ(docinfo_length_unit(), "");
    EXPECT_EQ(docinfo_area_unit(), "");
    // The boxes were built in millimetres and only the document's unit has changed. The factor
    // therefore applies once to a length and twice to an area.
    const double inch = view_unit_factor(UNIT_INCH);
    const DocInfoEntry& small = entries()[0].area < entries()[1].area ? entries()[0] : entries()[1];
    EXPECT_NEAR(docinfo_cut_length(small), 600 * inch, 1e-6);
    // Only the size of the area is compared; its sign is left open.
    EXPECT_NEAR(std::fabs(docinfo_area(small)), 20000 * inch * inch, 1e-6);
}

TEST_F(DocInfo, AFailedWriteAnswersAnErrorAndLeavesTheOlderFile)
{
    DocContext* d = doc();
    // Each row takes at least 35 bytes, so forty rows come to 1400 bytes or more, well beyond the
    // limit of 512 set below.
    for (int i = 0; i < 40; ++i) frame(d, i + 1, 100, 200);
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_ALL;
    const std::string path = temp + "/alt.qif";
    test_files::spit(path, "alt");
    rlimit keep{};
    getrlimit(RLIMIT_FSIZE, &keep);
    // By default SIGXFSZ ends the process when a write passes the file size limit. When it is
    // ignored, the write fails with an error that the module can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = keep;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user's process may
    // raise the soft one again afterwards.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    const int rc = docinfo_write_qif(path.c_str());
    // The limit holds for the whole process, so it is lifted before any check runs. Otherwise a
    // log file of the test run could hit it too.
    setrlimit(RLIMIT_FSIZE, &keep);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(rc, -20);
    EXPECT_EQ(test_files::slurp(path), "alt");
    // A directory that does not exist gives the same answer as a write that breaks off.
    EXPECT_EQ(docinfo_write_qif((temp + "/nicht/da.qif").c_str()), -20);
}

// Dialog 203: the scale follows a typed height, width or scale.
TEST_F(DocInfo, TheDialogCouplesScaleAndPageSize)
{
    DocContext* d = doc(1000, 500);
    frame(d, 1, 10, 10);
    struct Seen {
        std::string height, width, scale, button;
    };
    auto field = [](WINDOW dlg, int id) {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return std::string(buf);
    };
    std::vector<Seen> seen;
    auto look = [&](WINDOW dlg) {
        // One snapshot holds page height, page width, scale and the title of the dialog's main
        // button, in the order of the Seen fields.
        seen.push_back({field(dlg, 1021), field(dlg, 1020), field(dlg, 1019), field(dlg, 1)});
    };
    // The step is only queued here. It runs when docinfo_command() opens the dialog, so what it
    // sees is kept in "seen" and checked after the command has returned.
    xvt_headless_push_step([&](WINDOW dlg) {
        look(dlg);
        xvt_headless_type_id(dlg, 1021, "100");
        look(dlg);
        xvt_headless_type_id(dlg, 1021, "0.5");
        look(dlg);
        xvt_headless_type_id(dlg, 1019, "4");
        look(dlg);
        xvt_headless_click_id(dlg, 1025);
        look(dlg);
        xvt_headless_click_id(dlg, 1002);
        // The sixth snapshot is a different kind: its height field holds "an" or "aus" for the
        // enabled state of a type box.
        seen.push_back({xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1003)) ? "an" : "aus", "", "", ""});
        xvt_headless_click_id(dlg, 2);
    });
    // The command gets the document through the message record and collects by itself, so
    // collect() is not called in this test.
    MsgRecMenu rec{MSGREC_MENU, sizeof rec, d, 0, NULL_WIN, 0};
    ASSERT_EQ(docinfo_command(&rec), 0);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].height, "1000");
    EXPECT_EQ(seen[0].scale, "1");
    EXPECT_EQ(seen[0].button, "Drucken");
    // The typed height divides the page: 1000 / 100 gives scale 10, and the width follows as 500 /
    // 10 = 50.
    EXPECT_EQ(seen[1].scale, "10");
    EXPECT_EQ(seen[1].width, "50");
    EXPECT_EQ(seen[2].scale, "10") << "0.5 changes nothing";
    // Here the scale was typed and the sizes follow: 1000 / 4 = 250 and 500 / 4 = 125.
    EXPECT_EQ(seen[3].height, "250");
    EXPECT_EQ(seen[3].width, "125");
    EXPECT_EQ(seen[4].button, "Speichern");
    EXPECT_EQ(s->output, DI_OUT_FILE);
    EXPECT_EQ(seen[5].height, "aus") << "\"Alle Felder\" disables the type boxes";
    EXPECT_EQ(s->entries, nullptr) << "the entries end with the command";
}

TEST_F(DocInfo, TheListShowsTwelveLettersBlanksForNoCountAndOnlySelectedWhenAsked)
{
    DocContext* d = doc();
    DocObject* t = text(d, 1, "");
    std::snprintf(t->name, sizeof t->name, "Zwanzig_Zeichen_Name.ttf");
    DocObject* f = frame(d, 2, 100, 200);
    sel_add(d, f, 0, 0);
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_TEXTS | DI_FRAMES;
    std::vector<std::string> lines = docinfo_list_lines();
    // The first line is the column head, so three lines mean two objects.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Nr.", 0), 0u) << lines[0];
    // The name without its extension has twenty letters. Twelve of them, "Zwanzig_Zeic", must be
    // followed by a blank, and the next check rules out a thirteenth.
    EXPECT_NE(lines[1].find("Zwanzig_Zeic "), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("Zwanzig_Zeich"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Rahmen"), std::string::npos);
    s->flags |= DI_SELECTED;
    lines = docinfo_list_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("  2 "), std::string::npos) << "the frame keeps its number: " << lines[1];
    // The file lists both.
    const std::string file = qif();
    // DI_SELECTED is still set but narrows only the list lines. The file also keeps the full name
    // of twenty letters.
    EXPECT_NE(file.find("Zwanzig_Zeichen_Name;"), std::string::npos);
}

// Dialog 202: the fields, the lines, no selected line, the size factor.
TEST_F(DocInfo, TheListWindowShowsItsFieldsAndLines)
{
    DocContext* d = doc();
    frame(d, 1, 100, 200);
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_FRAMES;
    // The scale divides the listed sizes. The page height of 297 shows as 148.500, and the frame
    // of 100 x 200 as 50 and 100.
    s->scale = 2;
    s->copies = 3;
    // The factor has to be in the settings before the dialog opens, since the dialog is sized from
    // it.
    ini_write_double(app_get_ini_section(), "SizeFactorDialogDocInfo", 1.5);
    std::vector<std::string> lines;
    std::string name, height, scale, copies;
    // -2 is a value the list would not give, so the check for -1 below also fails if the queued
    // step did not run.
    int selected = -2, width = 0;
    xvt_headless_push_step([&](WINDOW dlg) {
        auto text = [&](int id) {
            char buf[128] = "";
            xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
            return std::string(buf);
        };
        name = text(1031), height = text(1028), scale = text(1033), copies = text(1032);
        WINDOW list = xvt_win_get_ctl(dlg, 1030);
        for (int i = 0; i < xvt_list_count_all(list); ++i) {
            char buf[256] = "";
            xvt_list_get_elt(list, i, buf, sizeof buf);
            lines.push_back(buf);
        }
        // A line is selected on purpose; the index read directly afterwards must be -1 again.
        xvt_headless_select(list, 1);
        selected = xvt_list_get_sel_index(list);
        RCT r{};
        xvt_vobj_get_outer_rect(dlg, &r);
        width = r.right - r.left;
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(docinfo_show_list(), 0);
    EXPECT_EQ(name, "schild");
    EXPECT_EQ(height, "148.500");
    EXPECT_EQ(scale, "2");
    EXPECT_EQ(copies, "3");
    EXPECT_EQ(lines, docinfo_list_lines());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("  1 R1", 0), 0u) << lines[1];
    std::istringstream words(lines[1]);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    EXPECT_EQ(w, (std::vector<std::string>{"1", "R1", "50", "100", "Schwarz", "3", "3", "Rahmen"})) << lines[1];
    EXPECT_EQ(selected, -1) << "the list keeps no selected line";
    EXPECT_GT(width, 500 * 1.5 * 1.4) << "the dialog (500 units wide) is larger by its size factor";
}

// The save dialog of the file output: ".QIF" for a name without extension.
TEST_F(DocInfo, TheSavedFileGetsTheExtensionOnlyWhenItHasNone)
{
    DocContext* d = doc();
    frame(d, 1, 100, 200);
    ASSERT_EQ(collect(d), 0);
    // Queues the answer for the next save dialog, so each docinfo_save_file() call below has its
    // own push.
    xvt_headless_push_file((temp + "/auftrag").c_str());
    EXPECT_EQ(docinfo_save_file(), 0);
    EXPECT_TRUE(test_files::exists(temp + "/auftrag.QIF"));
    xvt_headless_push_file((temp + "/auftrag.txt").c_str());
    EXPECT_EQ(docinfo_save_file(), 0);
    EXPECT_TRUE(test_files::exists(temp + "/auftrag.txt"));
    char last[256] = "";
    ini_read_string(app_get_ini_section(), "DocInfo_LastDir", last, sizeof last, "");
    EXPECT_EQ(std::string(last), temp);
    const std::string file = test_files::slurp(temp + "/auftrag.QIF");
    // "End:" with its carriage return and line feed is six bytes, so this shows that the file was
    // written to its end.
    EXPECT_EQ(file.substr(file.size() - 6), "End:\r\n");
    // A dot in a directory's name is no extension of the file.
    test_files::make_dir(temp + "/auftr.2026");
    xvt_headless_push_file((temp + "/auftr.2026/liste").c_str());
    EXPECT_EQ(docinfo_save_file(), 0);
    EXPECT_TRUE(test_files::exists(temp + "/auftr.2026/liste.QIF"));
    // A null name stands for a cancelled dialog, which answers -2, apart from the -20 of a failed
    // write.
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(docinfo_save_file(), -2);
    // A file that cannot be written is named in a message.
    xvt_headless_clear_shown();
    xvt_headless_push_file((temp + "/nicht/da").c_str());
    EXPECT_EQ(docinfo_save_file(), -20);
    bool named = false;
    // The message has to name the path with ".QIF", so the extension is added before the write is
    // tried.
    for (const XvtShown& m : xvt_headless_shown()) named = named || m.text.find("nicht/da.QIF") != std::string::npos;
    EXPECT_TRUE(named);
}

// The printed listing, read back from the PDF by poppler.
std::string g_print_file;
// Takes the place of the printer dialog: it puts a file path where the printer's name belongs and
// returns 1, after which the listing is written to that file. g_print_file has to be set before
// printing starts.
int print_to_file(PrinterSettings* settings, const std::vector<SysPrinter>&)
{
    settings->printer = g_print_file;
    return 1;
}

TEST_F(DocInfo, ThePrintedListingHasItsRowsInColumnsAndRepeatsItsHeadOnEveryPage)
{
    NEED_TOOL(run_tool::on_path("pdftotext") && run_tool::on_path("pdfinfo"), "pdftotext, pdfinfo (poppler-utils)");
    DocContext* d = doc();
    // Seventy frames and one text make 71 rows, enough for a second page. The text is created
    // last, so its number 1 in the printout shows that texts are sorted first.
    for (int i = 0; i < 70; ++i) frame(d, i + 1, 100 + i, 200);
    text(d, 100, "Hallo Welt");
    d->info_texts[0] = static_cast<char*>(std::calloc(DOC_INFO_TEXT_LEN, 1));
    std::snprintf(d->info_texts[0], DOC_INFO_TEXT_LEN, "Kunde Meier");
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_INFO | DI_TEXTS | DI_FRAMES;
    s->copies = 3;
    g_print_file = temp + "/liste.pdf";
    os_printer_set_dialog(print_to_file);
    const int rc = docinfo_print(NULL_WIN);
    // The replacement dialog is removed before the result is asserted. A failing ASSERT leaves the
    // test at once and would otherwise keep the hook in place for the tests after it.
    os_printer_set_dialog(nullptr);
    ASSERT_EQ(rc, 0);
    int status = 0;
    const std::string info = run_tool::run_output("pdfinfo " + run_tool::shell_quoted(g_print_file), &status);
    ASSERT_EQ(status, 0) << info;
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" has six letters, and atoi() skips the blanks that follow it.
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
    const std::string text =
        run_tool::run_output("pdftotext -layout " + run_tool::shell_quoted(g_print_file) + " -", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(text.find("Seite 1"), std::string::npos);
    EXPECT_NE(text.find("Seite 2"), std::string::npos);
    EXPECT_NE(text.find("Kunde Meier"), std::string::npos);
    const size_t second = text.find("Seite 2");
    EXPECT_EQ(text.find("Kunde Meier", second), std::string::npos) << "no info texts on later pages";
    // The text row: number, name, height, width, material, counts x 3, text.
    EXPECT_NE(text.find("Helvetica"), std::string::npos);
    size_t row = text.find("Hallo Welt");
    ASSERT_NE(row, std::string::npos) << text;
    // Cuts out the whole printed line around the text. If no line break precedes it, rfind() gives
    // npos, and adding 1 wraps to 0, the start of the output.
    const size_t line_start = text.rfind('\n', row) + 1;
    const std::string line = text.substr(line_start, text.find('\n', row) - line_start);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // "Hallo Welt" has 10 characters, 9 of them not blank; three copies give 30 and 27. Splitting
    // at blanks turns the text itself into two words.
    EXPECT_EQ(w, (std::vector<std::string>{"1", "Helvetica", "10", "0", "Rot", "30", "27", "Hallo", "Welt"})) << line;
    EXPECT_NE(text.find("R1"), std::string::npos);
}

}  // namespace

namespace {

// The costing program: a stand-in launcher script records its argument
// vector and copies the handed file.
class Costing : public DocInfo {
  protected:
    std::string dir, launcher, argv_file, handed;

    void SetUp() override
    {
        DocInfo::SetUp();
        dir = temp + "/kalkyra dir";  // a blank stays inside its argument
        test_files::make_dir(dir);
        argv_file = temp + "/argv.txt";
        handed = temp + "/handed.qif";
        launcher = temp + "/access";
        // The script writes one argument per line into a ".part" file, copies the fifth argument's
        // file if there is one, and renames last. Once argv.txt exists, both the argument list and
        // the copy are complete, and started() relies on this.
        test_files::spit(launcher, "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                       argv_file +
                                       ".part'\n"
                                       "[ -n \"$5\" ] && cp \"$5\" '" +
                                       handed +
                                       "'\n"
                                       "mv '" +
                                       argv_file + ".part' '" + argv_file + "'\n");
        // The script is started as a program, so it needs the execute permission.
        chmod(launcher.c_str(), 0755);
    }

    // The settings rows of an installed version, then the module restarted.
    void install(const char* version, bool with_mde = true, const char* wanted = nullptr)
    {
        ini_write_string("Kalkyra", version, dir.c_str());
        ini_write_string("Kalkyra", "Launcher", launcher.c_str());
        if (wanted) ini_write_string(app_get_ini_section(), "KalkyraVersion", wanted);
        // An empty file is enough, as the lookup is only tested for the file being there.
        if (with_mde) test_files::spit(dir + "/kalkyra.mde", "");
        // The settings rows and the program file have to be in place before this, because the
        // module looks for the costing program when it starts.
        restart();
    }
    void restart()
    {
        docinfo_exit();
        ASSERT_EQ(docinfo_init(), 0);
        // docinfo_exit() ended the old state, so the pointer from SetUp must not be used any
        // longer.
        s = docinfo_state();
    }

    // The lines the launcher was started with; empty when it did not run.
    std::vector<std::string> started()
    {
        // The launcher runs alongside the test, so its file is polled for at most 100 * 50 ms = 5
        // seconds.
        for (int i = 0; i < 100 && !test_files::exists(argv_file); ++i) usleep(50000);
        std::vector<std::string> lines;
        std::istringstream in(test_files::slurp(argv_file));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(Costing, TheLookupTakesTwentyVersionsFromTheSetting)
{
    // Starting at "1.3", twenty versions reach exactly to 1.22, the last one found. Without a
    // setting 1.25 lies outside the range, and a version whose kalkyra.mde is missing does not
    // count as found.
    const struct {
        const char* key;
        const char* wanted;
        bool mde;
        int found;
    } cases[] = {
        {"1.7", nullptr, true, 1}, {"1.25", nullptr, true, 0}, {"1.5", "2", true, 1},
        {"1.22", "1.3", true, 1},  {"1.3", nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case starts from nothing. Settings rows or marker files left from the case before
        // could make the program appear found.
        ini_free_file();
        std::remove((temp + "/MORVEK7.INI").c_str());
        std::remove((dir + "/kalkyra.mde").c_str());
        std::remove((dir + "/Kalkyra.inf").c_str());
        ini_set_file((temp + "/MORVEK7.INI").c_str());
        install(c.key, c.mde, c.wanted);
        EXPECT_EQ(s->costing_found, c.found);
        // The Kalkyra.inf file appears in the program's directory only when the lookup succeeds.
        EXPECT_EQ(test_files::exists(dir + "/Kalkyra.inf"), c.found == 1);
    }
    ini_free_file();
    std::remove((temp + "/MORVEK7.INI").c_str());
    ini_set_file((temp + "/MORVEK7.INI").c_str());
    restart();
    EXPECT_EQ(s->costing_found, 0) << "without the rows there is no link";
}

// A relative directory in the settings would be taken from wherever the
// program runs: the program is not found, whatever the current directory
// holds.
TEST_F(Costing, ARelativeDirectoryFindsNoProgram)
{
    test_files::spit(dir + "/kalkyra.mde", "");
    char cwd[4096] = "";
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // From here the relative name "kalkyra dir" does lead to the directory with the program file,
    // so a lookup that used the current directory would succeed.
    ASSERT_EQ(chdir(temp.c_str()), 0);
    ini_write_string("Kalkyra", "1.3", "kalkyra dir");
    ini_write_string("Kalkyra", "Launcher", launcher.c_str());
    restart();
    const int found = s->costing_found;
    // The result is kept in a variable and the old directory restored before the check, so later
    // tests run where they expect to.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(found, 0);
}

TEST_F(Costing, AnInvoiceHandsEveryObjectToTheProgramWithAnArgumentVector)
{
    install("1.3");
    ASSERT_EQ(s->costing_found, 1);
    DocContext* d = doc();
    text(d, 1, "Hallo");
    frame(d, 2, 100, 200);
    s->flags = DI_TEXTS;  // the invoice lists every object whatever the boxes say
    MsgRecMenu rec{MSGREC_MENU, sizeof rec, d, 0, NULL_WIN, 0};
    // One call collects the objects, writes the file and starts the launcher. started() then waits
    // for the script, so the copied file may be read after it.
    ASSERT_EQ(costing_invoice(&rec), 0);
    const std::vector<std::string> argv = started();
    ASSERT_EQ(argv.size(), 6u);
    EXPECT_EQ(argv[0], "/wrkgrp");
    // The directory contains a blank and still arrives as part of one argument, so the command
    // line is not split at blanks.
    EXPECT_EQ(argv[1], dir + "/kalkyra.mdw");
    EXPECT_EQ(argv[2], dir + "/kalkyra.mde");
    EXPECT_EQ(argv[3], "/cmd");
    EXPECT_EQ(argv[4].rfind(std::string(app_dir_table[DIR_TEMP]), 0), 0u) << "in the private temporary directory";
    EXPECT_EQ(argv[5], "/1");
    // The invoice lists everything but leaves the user's choice of types as it was, and it gives
    // up its entries when done.
    EXPECT_EQ(s->flags, DI_TEXTS);
    EXPECT_EQ(s->entries, nullptr);
    EXPECT_EQ(test_files::slurp(handed), head() + "Info:\r\n1;\r\n2;\r\n3;\r\n4;\r\n5;\r\n6;\r\n7;\r\n8;\r\n"
                                                  "Objects:\r\n1;1;Helvetica;10;0;Rot;5;5;Hallo\r\n"
                                                  "2;0;R1;100;200;Schwarz;1;1;Rahmen\r\nEnd:\r\n");
}

TEST_F(Costing, AnEmptyDocumentStartsNothingAndThePlainStartNeedsNoFile)
{
    install("1.3");
    DocContext* d = doc();
    MsgRecMenu rec{MSGREC_MENU, sizeof rec, d, 0, NULL_WIN, 0};
    EXPECT_EQ(costing_protocol(&rec), -1);
    // Waits 200 ms before looking, because a launcher started by mistake would need a moment to
    // leave its file.
    usleep(200000);
    EXPECT_FALSE(test_files::exists(argv_file));
    MsgRecMenu none{MSGREC_MENU, sizeof none, nullptr, 0, NULL_WIN, 0};
    EXPECT_EQ(costing_start(&none), -10);
    // The plain start needs a document in the record but no objects in it. No file is handed over,
    // so the script's fifth argument is empty and it copies nothing.
    ASSERT_EQ(costing_start(&rec), 0);
    EXPECT_EQ(started(), (std::vector<std::string>{"/wrkgrp", dir + "/kalkyra.mdw", dir + "/kalkyra.mde", "/cmd"}));
}

}  // namespace

namespace {

// The listing on a PostScript printer, read back by ghostscript.
TEST_F(DocInfo, ThePostScriptListingReadsBackInGhostscript)
{
    NEED_TOOL(run_tool::on_path("gs"), "gs (ghostscript)");
    DocContext* d = doc();
    // The frame is created before the text, so finding the text first in the output below shows
    // the sorting and not the order of creation.
    frame(d, 1, 100, 200);
    text(d, 2, "Hallo Welt");
    ASSERT_EQ(collect(d), 0);
    s->flags = DI_TEXTS | DI_FRAMES;
    // As far as printing is concerned, only this path's extension differs from the PDF test; the
    // replacement dialog is the same.
    g_print_file = temp + "/liste.ps";
    os_printer_set_dialog(print_to_file);
    const int rc = docinfo_print(NULL_WIN);
    os_printer_set_dialog(nullptr);
    ASSERT_EQ(rc, 0);
    int status = 0;
    const std::string text = run_tool::run_output(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- " + run_tool::shell_quoted(g_print_file),
        &status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("Seite 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Hallo Welt"), std::string::npos) << text;
    EXPECT_NE(text.find("Rahmen"), std::string::npos) << text;
    EXPECT_LT(text.find("Hallo Welt"), text.find("Rahmen")) << "texts first";
    // Ghostscript writes its text output as UTF-8, so the ö of "Höhe" is expected as two bytes. A
    // wrong letter encoding in the PostScript file would give another character here.
    EXPECT_NE(text.find("H\xC3\xB6he"), std::string::npos) << "the letters of the program's character set";
}

}  // namespace
