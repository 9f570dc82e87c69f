// The delete-files dialog on the headless toolkit: its kinds from the font
// manager's directories and the document and bitmap folders, a stored kind
// beyond the list, and deleting: documents go to the desktop's trash (read
// back by trash-cli's trash-list), fonts through the font manager, after a
// question unless "Keine Warnung!" is ticked; the dialog stays open after
// each deletion.
#include "../support/font_fixture.h"
#include "../support/need_tool.h"
#include "../support/run_tool.h"

#include "core/ini.h"
#include "core/settings.h"
#include "docfile/filedlg.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace font_test;

// Extends the font environment by a sample font, a document folder and a bitmap folder, all below
// the test's own root.
class DelFiles : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        // The font is written before font_init, so that the font manager finds it when it starts.
        write_font(fonts, "SAMPLE.FNT", sample_font());
        ASSERT_EQ(font_init(), 0);
        docs = root + "/Schilder";
        bitmaps = root + "/Bilder";
        make_dir(docs);
        make_dir(bitmaps);
        // The document folder is a global setting, so it is kept here and put back in TearDown for
        // the tests that follow.
        kept_doc_dir = settings_doc_dir;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(docs.c_str(), &settings_doc_dir));
        DIRECTORY b{};
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(bitmaps.c_str(), &b));
        settings_save_bmpdir(&b, 0);
    }
    void TearDown() override
    {
        // The dialog's state is released before the font environment it was built on is taken
        // down.
        filedlg_delfiles_free(0, 0);
        settings_doc_dir = kept_doc_dir;
        FontEnv::TearDown();
    }
    // The kind's index in the dialog's filter list.
    static int index_of(int kind)
    {
        // The state is null when no dialog has been set up; the result is then -1, as it is for a
        // kind not in the list.
        const DelFilesState* s = filedlg_delfiles_state();
        for (size_t i = 0; s && i < s->kinds.size(); ++i)
            if (s->kinds[i].kind == kind) return int(i);
        return -1;
    }
    // Puts a small file into the document folder and returns its full path, ready to be selected
    // or looked for later.
    std::string doc(const char* name)
    {
        const std::string path = docs + "/" + name;
        spit(path, "Dokument");
        return path;
    }
    // The yes-or-no question's answers, in order.
    static void answer(std::vector<int> buttons)
    {
        // Queues one step for each button. The number is captured by value, because the loop
        // variable is gone by the time the step runs.
        for (int b : buttons) xvt_headless_push_step([b](WINDOW dlg) { xvt_headless_click_id(dlg, b); });
    }
    // Picks the question out of all that was shown, by its dialog number 142. Nothing is cleared,
    // so the result covers every such question still on record.
    static std::vector<std::string> questions()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_DIALOG && s.rid == 142) out.push_back(s.text);
        return out;
    }
    std::string docs, bitmaps;
    DIRECTORY kept_doc_dir{};
};

TEST_F(DelFiles, TheKindsAndTheirFilter)
{
    // Has to be written before the setup, which reads the kind and corrects it.
    ini_write_int("DelFiles", "Type", 99);
    ASSERT_EQ(filedlg_delfiles_setup(0, 0), 0);
    const DelFilesState* s = filedlg_delfiles_state();
    ASSERT_NE(s, nullptr);
    // Stored kinds count from 1, while positions in the kinds list count from 0.
    int stored = 0;
    ini_read_int("DelFiles", "Type", &stored, 0);
    EXPECT_EQ(stored, 1) << "a kind beyond the list is written back as the first";
    EXPECT_EQ(s->type, 1);
    // Font directories, logo directories, documents, bitmaps: in this order.
    ASSERT_GE(s->kinds.size(), 4u);
    EXPECT_EQ(s->kinds.front().kind, DELKIND_FONTS);
    EXPECT_EQ(s->kinds.front().folder, fonts);
    EXPECT_NE(s->kinds.front().filter.find("*.FNT"), std::string::npos) << s->kinds.front().filter;
    const DelFilesKind& d = s->kinds[size_t(index_of(DELKIND_DOCUMENTS))];
    const std::string ext = app_get_doc_ext();
    EXPECT_EQ(d.name, "Morvek Dokumente");
    EXPECT_EQ(d.filter, "(*." + ext + ")|*." + ext + "|");
    EXPECT_EQ(d.folder, docs);
    const DelFilesKind& b = s->kinds.back();
    EXPECT_EQ(b.kind, DELKIND_BITMAPS);
    EXPECT_EQ(b.name, "Bitmaps (*.TIF;*.JPG;*.BMP;*.PSD;*.GIF;*.PNG)|*.TIF;*.JPG;*.BMP;*.PSD;*.GIF;*.PNG|");
    EXPECT_EQ(b.folder, bitmaps);
    // The whole filter joins name and pattern of each kind, so the documents appear as name,
    // blank, pattern in brackets, bar, pattern, bar.
    const std::string filter = filedlg_delfiles_filter(*s);
    EXPECT_NE(filter.find("Morvek Dokumente (*." + ext + ")|*." + ext + "|"), std::string::npos) << filter;
    EXPECT_EQ(filter.back(), '|') << "no trailing blank";
}

TEST_F(DelFiles, ChoosingAKindMovesToItsFolder)
{
    ASSERT_EQ(filedlg_delfiles_setup(0, 0), 0);
    struct Seen {
        std::string folder;
        bool locked;
    };
    std::vector<Seen> seen;
    // The function only runs once filedlg_delfiles_run has opened the chooser. It fills seen by
    // reference, so the checks on it come after the run.
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_EQ(fc.ok_text, "&Löschen");
        EXPECT_EQ(fc.cancel_text, "&Beenden");
        EXPECT_EQ(fc.option_text, "Keine Warnung!");
        EXPECT_TRUE(fc.multiple);
        EXPECT_FALSE(fc.ok_enabled) << "nothing selected yet";
        for (int kind : {DELKIND_DOCUMENTS, DELKIND_BITMAPS, DELKIND_FONTS}) {
            fc.filter_index = index_of(kind);
            // Setting the index alone tells the dialog nothing; this call stands for the user's
            // choice and makes it move to the folder.
            fc.filter_changed();
            seen.push_back({fc.folder, fc.folder_locked});
        }
        // Ends on the documents, which are neither first nor last in the list, so the stored
        // number checked below cannot come out right by chance.
        fc.filter_index = index_of(DELKIND_DOCUMENTS);
        fc.filter_changed();
        // This file does not exist; for the button and the folder text the selection alone is
        // enough.
        fc.paths = {docs + "/a.mor"};
        fc.selection_changed(fc.paths.front());
        EXPECT_TRUE(fc.ok_enabled);
        EXPECT_EQ(fc.path_text, docs);
    });
    EXPECT_EQ(filedlg_delfiles_run(0), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].folder, docs);
    EXPECT_FALSE(seen[0].locked) << "documents may be looked for elsewhere";
    EXPECT_EQ(seen[1].folder, bitmaps);
    EXPECT_TRUE(seen[1].locked);
    EXPECT_EQ(seen[2].folder, fonts);
    EXPECT_TRUE(seen[2].locked);
    int stored = 0;
    ini_read_int("DelFiles", "Type", &stored, 0);
    EXPECT_EQ(stored, index_of(DELKIND_DOCUMENTS) + 1) << "the kind chosen last is kept";
}

TEST_F(DelFiles, DocumentsGoToTheTrashAfterTheQuestion)
{
    // A blank and a semicolon in the names check that neither is taken for a separator; the paths
    // are joined with line breaks.
    const std::vector<std::string> files = {doc("eins.mor"), doc("zwei mit blank.mor"), doc("drei;vier.mor")};
    ini_write_int("DelFiles", "Type", 0);
    ASSERT_EQ(filedlg_delfiles_setup(0, 0), 0);
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        fc.filter_index = index_of(DELKIND_DOCUMENTS);
        fc.filter_changed();
    });
    const std::string all = files[0] + "\n" + files[1] + "\n" + files[2];
    // "Nein" first: nothing goes; then "Ja"; then "&Beenden".
    xvt_headless_push_file(all.c_str());
    xvt_headless_push_file(all.c_str());
    answer({2, 1});
    EXPECT_EQ(filedlg_delfiles_run(0), 0);
    const std::vector<std::string> asked = questions();
    ASSERT_EQ(asked.size(), 2u) << "the dialog stayed open after the first OK";
    EXPECT_EQ(asked[0], "Sollen die 3 ausgewählten Dateien wirklich gelöscht werden ?");
    for (const std::string& f : files) EXPECT_FALSE(exists(f)) << f;
    // Stands after the checks on the files themselves, so those are made even where the tool is
    // missing.
    NEED_TOOL(run_tool::on_path("trash-list"), "trash-list (Debian package trash-cli)");
    int status = -1;
    const std::string listed =
        run_tool::run_output("XDG_DATA_HOME=" + run_tool::shell_quoted(root + "/data") + " trash-list", &status);
    ASSERT_EQ(status, 0) << listed;
    // Each line of trash-list ends in the full path after a date and a blank, so matching from
    // blank to line break excludes partial names.
    for (const std::string& f : files) EXPECT_NE(listed.find(" " + f + "\n"), std::string::npos) << listed;
}

// "Nein" to the question, also by Escape or the close box, changes
// nothing: the file stays, and so do the selection and "Löschen", which
// the same file chosen again keeps; a deletion takes "Löschen" off until
// the user chooses anew.
TEST_F(DelFiles, NoToTheQuestionLeavesTheDialogAsItWas)
{
    const std::string file = doc("eins.mor");
    ASSERT_EQ(filedlg_delfiles_setup(0, 0), 0);
    // One round of the play: whether the file is still there, the state of the button right after
    // the answer, and its state once the same file is chosen again.
    struct Seen {
        bool exists, ok_after, ok_chosen_again;
    };
    std::vector<Seen> seen;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        fc.filter_index = index_of(DELKIND_DOCUMENTS);
        fc.filter_changed();
        // The way that deletes stands last, since the other three need the file to be there still.
        const std::vector<std::function<void(WINDOW)>> ways = {
            [](WINDOW dlg) { xvt_headless_click_id(dlg, 1); },  // the default: "Nein"
            [](WINDOW dlg) { xvt_headless_key(dlg, K_ESC); },
            [](WINDOW dlg) { xvt_headless_close_box(dlg); },
            [](WINDOW dlg) { xvt_headless_click_id(dlg, 2); },  // "Ja"
        };
        fc.paths = {file};
        fc.selection_changed(file);
        for (const auto& way : ways) {
            // Must be queued before accepted is called, because the question opens within that
            // call and takes the step.
            xvt_headless_push_step(way);
            fc.accepted();
            // Noted before the next call, which may switch the button again.
            const bool ok_after = fc.ok_enabled;
            fc.selection_changed(file);
            seen.push_back({exists(file), ok_after, fc.ok_enabled});
        }
    });
    EXPECT_EQ(filedlg_delfiles_run(0), 0);
    EXPECT_EQ(questions().size(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].exists);
        EXPECT_TRUE(seen[i].ok_after) << "\"Löschen\" stays after \"Nein\"";
        EXPECT_TRUE(seen[i].ok_chosen_again);
    }
    EXPECT_FALSE(seen[3].exists);
    EXPECT_FALSE(seen[3].ok_after);
    EXPECT_FALSE(seen[3].ok_chosen_again) << "right after a deletion the OK state is left alone once";
}

TEST_F(DelFiles, WithoutWarningFontsAreDeletedAtOnce)
{
    ASSERT_EQ(filedlg_delfiles_setup(0, 0), 0);
    // The play only picks the kind and ticks the option; the file queued below is what the dialog
    // then gets as the user's OK.
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        fc.filter_index = index_of(DELKIND_FONTS);
        fc.filter_changed();
        fc.option_on = true;  // "Keine Warnung!"
    });
    xvt_headless_push_file((fonts + "/SAMPLE.FNT").c_str());
    EXPECT_EQ(filedlg_delfiles_run(0), 0);
    // No answer was queued, as no question is to appear.
    EXPECT_TRUE(questions().empty());
    EXPECT_FALSE(exists(fonts + "/SAMPLE.FNT"));
    char dir[FONT_DIRNAME_MAX + 1] = "";
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "SAMPLE.FNT", dir, 1), 0) << "the font manager no longer lists it";
}

TEST_F(DelFiles, TheSelectedFontsSampleIsPreviewed)
{
    // Written before the setup so that the chooser already opens with its preview on.
    ini_write_int("DelFiles", "SHOWPREVIEW", 1);
    ASSERT_EQ(filedlg_delfiles_setup(0, 0), 0);
    // Stays -1 if the play does not run or gets no preview area, since the ASSERT in there leaves
    // only the lambda. The check after the run then fails.
    int dark = -1;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_TRUE(fc.preview_on);
        fc.filter_index = index_of(DELKIND_FONTS);
        fc.filter_changed();
        fc.paths = {fonts + "/SAMPLE.FNT"};
        fc.selection_changed(fc.paths.front());
        int draws = 0;
        cairo_surface_t* area = xvt_headless_chooser_preview(&draws);
        ASSERT_NE(area, nullptr);
        // cairo requires a flush before the pixels are read directly.
        cairo_surface_flush(area);
        const unsigned char* px = cairo_image_surface_get_data(area);
        const int stride = cairo_image_surface_get_stride(area);
        dark = 0;
        // Counts dark pixels by one colour byte out of the four each pixel takes. Rows are found
        // by the stride, which may be longer than the width.
        for (int y = 0; y < cairo_image_surface_get_height(area); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(area); ++x) dark += px[y * stride + 4 * x + 1] < 128;
    });
    EXPECT_EQ(filedlg_delfiles_run(0), 0);
    EXPECT_GT(dark, 50) << "the sample's glyphs are black on white";
    int stored = 0;
    ini_read_int("DelFiles", "SHOWPREVIEW", &stored, 0);
    EXPECT_EQ(stored, 1);
}

}  // namespace
