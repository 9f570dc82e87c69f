// The export command: its table of types and the names it writes, dialog
// 169 (sizes and scale that follow each other, the refused scale 0, the
// switches offered), and whole exports from the file dialog to the file,
// with the flags kept in the settings.
#include "docfile/docfile.h"
#include "platform/imaging/image.h"
#include "export_env.h"

#include "core/dlg.h"
#include "core/ini.h"
#include "core/settings.h"
#include "exchange/expcmd.h"
#include "exchange/expwriters.h"
#include "exchange/impstate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>

using namespace export_test;

namespace {

// Drives the export command without a screen: a test queues the answer to the file dialog and a
// step that works dialog 169, then calls the command and inspects the written file, the EXPFLAGS
// setting and the record of what was shown. The queue must be filled before the call, because the
// dialogs take their answers while it runs. The settings variables are global, so the fixture sets
// them after the base environment is up and clears them before it goes down. The tests of names
// and class tables need no dialog.
class ExportCommand : public ExportEnv {
  protected:
    void SetUp() override
    {
        ExportEnv::SetUp();
        std::snprintf(settings_exp_dir.path, sizeof settings_exp_dir.path, "%s", dir.substr(0, dir.size() - 1).c_str());
        settings_exp_type = 0;
        add({{{rect(10, 10, 40, 30)}, 0xFF0000}});
    }
    void TearDown() override
    {
        settings_exp_dir.path[0] = 0;
        settings_exp_type = 0;
        ExportEnv::TearDown();
    }

    static int flags_setting()
    {
        // Starting from -1 tells a read that stored nothing from a stored 0, and no test expects
        // -1.
        int v = -1;
        ini_read_int("Morvek", "EXPFLAGS", &v, 0);
        return v;
    }

    static int entries(const std::string& d)
    {
        // Names that start with a dot are not counted, which leaves out "." and ".." but hidden
        // files as well. A directory that cannot be opened counts as 0.
        int n = 0;
        if (DIR* h = opendir(d.c_str())) {
            while (dirent* e = readdir(h)) n += e->d_name[0] != '.';
            closedir(h);
        }
        return n;
    }

    static double field(WINDOW dlg, int ctl) { return dlg_get_item_double(dlg, ctl); }
    static bool shown_with(const std::string& text)
    {
        // Searches everything recorded since the last xvt_headless_clear_shown, so a test that
        // expects a message clears the record first. Otherwise an earlier run could satisfy it.
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ExportCommand, TypesNamesAndFilter)
{
    for (int id = 0; id < EXP_TYPE_COUNT; ++id) EXPECT_EQ(exp_class_lookup(id)->id, id);
    // An id outside the table yields the EPS row instead of null, so callers can use the result
    // without a check.
    EXPECT_STREQ(exp_class_lookup(99)->name, "EPS");
    EXPECT_STREQ(exp_class_lookup(-1)->name, "EPS");
    EXPECT_STREQ(exp_classes[EXP_TYPE_COUNT - 1].name, "ZEI") << "stored last, looked up by id";

    char filter[EXP_TYPE_COUNT * 128];
    exp_filter_text(filter, sizeof filter);
    const std::string f = filter;
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. Each type adds a label and a pattern, both closed by a bar.
    EXPECT_EQ(f.rfind("EPS (*.EPS)|*.eps|DXF (*.DXF)|*.dxf|HPGL (*.PGL)|*.pgl|HPGL-ARC (*.PGL)|*.pgl|HPGL (*.PLT)|", 0),
              0u)
        << f;
    EXPECT_NE(f.find("|Pomrel-Plot (*.ZEI)|*.zei|JPG (*.JPG)|*.jpg|"), std::string::npos) << "id 8 before id 9";
    EXPECT_EQ(f.substr(f.size() - 18), "PNG (*.PNG)|*.png|");

    const struct {
        const char* name;
        int id;
        const char* want;
    } names[] = {
        // The typed name stays; the type's extension is appended unless
        // the name ends in it already.
        {"schild", 5, "schild.plt"},        {"export.eps", 0, "export.eps"},           {"export.EPS", 0, "export.EPS"},
        {"schild.v2", 12, "schild.v2.tif"}, {"Müller.Schild", 1, "Müller.Schild.dxf"}, {"", 0, ".eps"},
    };
    for (const auto& n : names) {
        char out[64];
        // The extension is compared without regard to case, so "export.EPS" stays as typed. In
        // "schild.v2" the part after the dot is not the extension of type 12, so ".tif" is added
        // behind it.
        exp_file_name(n.name, exp_class_lookup(n.id), out, sizeof out);
        EXPECT_STREQ(out, n.want);
    }
    // A typed extension of another type asks for that type.
    const struct {
        const char* name;
        int shown, want;
    } types[] = {
        {"export.dxf", EXP_EPS, EXP_DXF}, {"export.DXF", EXP_EPS, EXP_DXF},
        {"export.eps", EXP_DXF, EXP_EPS}, {"export", EXP_DXF, EXP_DXF},
        {"export.xyz", EXP_DXF, EXP_DXF}, {"a.plt", EXP_HPGL_ARC_PLT, EXP_HPGL_ARC_PLT},
        {"a.plt", EXP_EPS, EXP_HPGL_PLT}, {"a.tif", 12, 12},
    };
    // Several types share an extension, so the type already shown wins when it fits: "a.plt" stays
    // with HPGL_ARC_PLT but moves from EPS to HPGL_PLT. A missing or unknown extension keeps the
    // type shown.
    for (const auto& t : types) EXPECT_EQ(exp_type_for_name(t.name, t.shown), t.want) << t.name << " " << t.shown;
    char text[256];
    for (const auto& [id, label] :
         std::vector<std::pair<int, std::string>>{{0, "EPS"}, {1, "DXF"}, {3, "HPGL"}, {7, "HPGL"}, {8, "ZEI"}}) {
        // The progress text uses a shorter name than the filter: type 3 is "HPGL-ARC" in the
        // filter list but "HPGL" here.
        exp_progress_text(id, "/x/a.b", text, sizeof text);
        EXPECT_EQ(std::string(text), label + " : /x/a.b");
    }
}

// The class tables: every export type once, with a writer exactly when it
// is a vector type; every import type with its own reader.
TEST(ExportClasses, EveryRowIsCompleteAndFoundByItsId)
{
    bool seen[EXP_TYPE_COUNT] = {};
    for (const ExportClass& c : exp_classes) {
        SCOPED_TRACE(c.filter);
        // The two range checks have to stop the test, because the id is the index into seen.
        ASSERT_GE(c.id, 0);
        ASSERT_LT(c.id, EXP_TYPE_COUNT);
        EXPECT_FALSE(seen[c.id]) << "ids are unique";
        seen[c.id] = true;
        EXPECT_EQ(exp_class_lookup(c.id), &c);
        EXPECT_FALSE(exp_type_ext(&c).empty());
        EXPECT_EQ((c.flags & EXPT_VECTOR) != 0, c.writer != nullptr);
        // Types without a writer end here, since the checks below read through c.writer.
        if (!c.writer) {
            EXPECT_EQ(exp_writer_of(c.id), &exp_eps_writer) << "exp_vector falls back to EPS";
            continue;
        }
        EXPECT_EQ(exp_writer_of(c.id), c.writer);
        EXPECT_NE(c.writer->setup, nullptr);
        EXPECT_NE(c.writer->sink, nullptr);
        EXPECT_GT(c.writer->units_per_mm, 0);
        EXPECT_TRUE(c.writer->mode == EXP_MODE_EPS || c.writer->mode == EXP_MODE_OTHER);
    }
    for (int32_t type : {IMP_TYPE_EPS, IMP_TYPE_DXF, IMP_TYPE_HPGL, IMP_TYPE_FDS, IMP_TYPE_SCANVEC}) {
        const ImportReaderClass* r = imp_reader_for(type);
        ASSERT_NE(r, nullptr) << type;
        EXPECT_EQ(r->type, type);
        EXPECT_NE(r->word, nullptr) << r->name;
    }
    EXPECT_EQ(imp_reader_for(IMP_TYPE_NONE), nullptr);
    EXPECT_EQ(imp_settings_record(), nullptr) << "only while a conversion reads its settings";
}

TEST_F(ExportCommand, SizesAndScaleFollowEachOther)
{
    doc.page_width = 200;
    doc.page_height = 100;
    ExportOptions o{1.0, 0, EXP_DXF, 0};
    // The step runs once the dialog is open. It may capture locals by reference because
    // exp_options_dialog returns only after the step has closed the dialog by clicking control 1,
    // which confirms.
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_NEAR(field(dlg, EXP_DLG_PAGE_HEIGHT), 100, 1e-9);
        EXPECT_NEAR(field(dlg, EXP_DLG_PAGE_WIDTH), 200, 1e-9);
        EXPECT_NEAR(field(dlg, EXP_DLG_SCALE), 1, 1e-9);
        // The scale is the page size divided by the output size: 100 / 50 gives 2, and the width
        // follows as 200 / 2 = 100. A typed width works the same way: 200 / 800 gives 0.25, and
        // the height becomes 100 / 0.25 = 400.
        xvt_headless_type_id(dlg, EXP_DLG_HEIGHT, "50");
        EXPECT_NEAR(field(dlg, EXP_DLG_SCALE), 2, 1e-9);
        EXPECT_NEAR(field(dlg, EXP_DLG_WIDTH), 100, 1e-9);
        xvt_headless_type_id(dlg, EXP_DLG_WIDTH, "800");
        EXPECT_NEAR(field(dlg, EXP_DLG_SCALE), 0.25, 1e-9);
        EXPECT_NEAR(field(dlg, EXP_DLG_HEIGHT), 400, 1e-9);
        xvt_headless_type_id(dlg, EXP_DLG_SCALE, "4");
        EXPECT_NEAR(field(dlg, EXP_DLG_WIDTH), 50, 1e-9);
        EXPECT_NEAR(field(dlg, EXP_DLG_HEIGHT), 25, 1e-9);
        // A size of nothing leaves the scale.
        xvt_headless_type_id(dlg, EXP_DLG_HEIGHT, "0");
        EXPECT_NEAR(field(dlg, EXP_DLG_SCALE), 4, 1e-9);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(exp_options_dialog(&doc, &o), 1);
    // The option holds the reciprocal of the field: a scale of 4 in the dialog comes back as the
    // factor 1 / 4.
    EXPECT_NEAR(o.scale, 0.25, 1e-12);

    // In inches the fields show inches; the scale stays a ratio.
    doc.unit = 1;
    xvt_headless_push_step([&](WINDOW dlg) {
        // 200 mm / 25.4 is 7.874 inches. Half of that typed as the width gives scale 2, and so the
        // factor 0.5. The tolerances are wider because the typed inches are rounded.
        EXPECT_NEAR(field(dlg, EXP_DLG_PAGE_WIDTH), 7.874, 0.0005);
        xvt_headless_type_id(dlg, EXP_DLG_WIDTH, "3.937");
        EXPECT_NEAR(field(dlg, EXP_DLG_SCALE), 2, 0.001);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(exp_options_dialog(&doc, &o), 1);
    EXPECT_NEAR(o.scale, 0.5, 1e-4);
}

TEST_F(ExportCommand, AScaleOfZeroBeepsAndTheDialogStaysOpen)
{
    ExportOptions o{1.0, EXPF_SELECTED | EXPF_BITMAPS, EXP_EPS, 0};
    bool still_open = false;
    int beeps = 0;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, EXP_DLG_SCALE, "0");
        // The count is taken after typing, so only beeps caused by the click on control 1 are
        // measured.
        const int before = xvt_headless_beeps();
        xvt_headless_click_id(dlg, 1);
        beeps = xvt_headless_beeps() - before;
        still_open = xvt_vobj_is_valid(dlg);
        // The refused confirmation leaves the dialog open, so the step has to cancel it for
        // exp_options_dialog to return.
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(exp_options_dialog(&doc, &o), 0);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(o.flags, EXPF_SELECTED | EXPF_BITMAPS) << "cancel changes nothing";
}

TEST_F(ExportCommand, TheSwitchesOfferedByTypeAndSelection)
{
    const struct {
        int id;
        int selected;
        bool order_visible, bitmaps_visible, selected_enabled;
    } cases[] = {
        {EXP_EPS, 0, false, true, false},
        {EXP_DXF, 1, false, false, true},
        {EXP_ZEI, 1, true, false, true},
    };
    for (const auto& c : cases) {
        doc.selected_count = c.selected;
        // The flag for the selection is set in every case, even with nothing selected. The EPS
        // case thus shows that the switch comes up disabled and off, and that confirming then
        // drops the flag from the result.
        ExportOptions o{1.0, EXPF_SELECTED, c.id, 0};
        xvt_headless_push_step([&](WINDOW dlg) {
            EXPECT_EQ(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, EXP_DLG_CHECK_ORDER)), c.order_visible) << c.id;
            EXPECT_EQ(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, EXP_DLG_BITMAPS)), c.bitmaps_visible) << c.id;
            WINDOW sel = xvt_win_get_ctl(dlg, EXP_DLG_SELECTED);
            EXPECT_EQ(xvt_vobj_is_enabled(sel), c.selected_enabled) << c.id;
            EXPECT_EQ(xvt_ctl_is_checked(sel), c.selected_enabled) << "off without a selection";
            xvt_headless_click_id(dlg, 1);
        });
        ASSERT_EQ(exp_options_dialog(&doc, &o), 1);
        EXPECT_EQ(o.flags, c.selected ? EXPF_SELECTED : 0) << c.id;
    }
    doc.selected_count = 0;
}

TEST_F(ExportCommand, AClickTurnsASwitchOverOnce)
{
    doc.selected_count = 1;
    ExportOptions o{1.0, EXPF_SELECTED, EXP_ZEI, 0};
    xvt_headless_push_step([](WINDOW dlg) {
        // If both the control and the dialog's handler turned the switch over, one click would
        // change it twice and leave it as it was. One switch starts on and the other off, so both
        // directions are covered.
        xvt_headless_click_id(dlg, EXP_DLG_SELECTED);
        xvt_headless_click_id(dlg, EXP_DLG_CHECK_ORDER);
        EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, EXP_DLG_SELECTED)));
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, EXP_DLG_CHECK_ORDER)));
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(exp_options_dialog(&doc, &o), 1);
    EXPECT_EQ(o.flags, EXPF_CHECK_ORDER);
    doc.selected_count = 0;
}

TEST_F(ExportCommand, AnExportFromTheFileDialogToTheFile)
{
    // The chosen name gets the type's extension; an old file of that name
    // is replaced whole; the vector switches stay in EXPFLAGS.
    settings_exp_type = EXP_DXF;
    // 0x50 sets bits of the quality field, which a vector export has to clear while it keeps the
    // switch for bitmaps.
    ini_write_int("Morvek", "EXPFLAGS", EXPF_BITMAPS | 0x50);
    const std::string target = dir + "tafel.dxf";
    test_files::spit(target, "old");
    // The name is given without an extension, so reaching the old file depends on the command
    // adding ".dxf" itself.
    xvt_headless_push_file((dir + "tafel").c_str());
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_EQ(exp_command(&doc), 0);
    const std::string dxf = test_files::slurp(target);
    EXPECT_EQ(dxf.rfind(" 0\nSECTION\n", 0), 0u);
    EXPECT_NE(dxf.find("POLYLINE"), std::string::npos);
    EXPECT_EQ(dxf.substr(dxf.size() - 5), "EOF\r\n");
    EXPECT_EQ(flags_setting(), EXPF_BITMAPS) << "the quality bits are cleared";
    EXPECT_EQ(entries(dir), 1) << "no temporary file is left";
    // The file dialog offered the document's name without its extension.
    // It offered every type, in id order.
    bool offered = false;
    // The flag starts as false, so the test also fails when no save dialog was recorded. The size
    // is asserted before the filters are indexed by type id.
    for (const XvtShown& s : xvt_headless_shown())
        if (s.kind == SHOWN_FILE_SAVE) {
            offered = s.start.find("/schild") != std::string::npos;
            ASSERT_EQ(s.filters.size(), size_t(EXP_TYPE_COUNT));
            EXPECT_EQ(s.filters[5], "HPGL-ARC (*.PLT)|*.plt");
            EXPECT_EQ(s.filters[15], "PNG (*.PNG)|*.png");
        }
    EXPECT_TRUE(offered);

    // The filter chosen is the type: HPGL-ARC (*.PLT) writes type 5 to .plt.
    settings_exp_type = EXP_HPGL_ARC_PLT;
    xvt_headless_push_file((dir + "tafel").c_str());
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    exp_command(&doc);
    EXPECT_EQ(test_files::slurp(dir + "tafel.plt").rfind("IN;PA;SP1;\r\nPU ", 0), 0u);
    // Back to DXF, so that the two runs below aim at tafel.dxf again.
    settings_exp_type = EXP_DXF;

    // Cancel in dialog 169: nothing is written.
    std::remove(target.c_str());
    xvt_headless_push_file((dir + "tafel.dxf").c_str());
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    exp_command(&doc);
    // The file from the first run was removed beforehand, so its presence here could only come
    // from the cancelled export.
    EXPECT_FALSE(os_file_exists(target.c_str()));

    // A directory that cannot be written: said, not silent.
    xvt_headless_clear_shown();
    xvt_headless_push_file((dir + "nowhere/tafel.dxf").c_str());
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    exp_command(&doc);
    EXPECT_TRUE(shown_with("kann nicht gesichert werden"));
}

TEST_F(ExportCommand, ABitmapTypeGoesToTheBitmapExportAndKeepsTheQuality)
{
    settings_exp_type = 12;
    ini_write_int("Morvek", "EXPFLAGS", EXPF_SELECTED | 0x70);
    // Only the file dialog gets an answer; no step for dialog 169 is queued.
    xvt_headless_push_file((dir + "bild.tif").c_str());
    // The page renderer records what it was asked for and paints a small
    // white picture.
    static int asked_edge, asked_bits;
    asked_edge = asked_bits = 0;
    const DocRenderPageFn saved = doc_render_page;
    // The lambda captures nothing, so it can take the place of a plain function, and it hands its
    // arguments out through the static variables.
    doc_render_page = [](DocContext*, int64_t* size, int edge, int bits, int) -> int32_t {
        asked_edge = edge, asked_bits = bits;
        BmpInfoHeader h{40, 8, 4, 1, 24, 0, 0, 0, 0, 0, 0};
        const int32_t image = IMG_create_image(h, nullptr, 0, 0xFF);
        *size = int64_t(IMG_dib_length(image));
        return image;
    };
    exp_command(&doc);
    // The real renderer goes back before the checks, so that later tests do not draw with the
    // replacement.
    doc_render_page = saved;
    EXPECT_EQ(asked_edge, 4000) << "quality 7";
    EXPECT_EQ(asked_bits, 24);
    // The length 4 is given because the signature contains a zero byte, at which a plain string
    // literal would end.
    EXPECT_EQ(test_files::slurp(dir + "bild.tif").substr(0, 4), std::string("II*\0", 4)) << "a TIFF file";
    EXPECT_EQ(flags_setting(), 0x70) << "the vector switches are cleared";
}

}  // namespace
