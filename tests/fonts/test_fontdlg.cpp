// The font dialogs on the headless toolkit: the directory list (145) and
// the choice of a font (161).
#include "../support/font_fixture.h"

#include "fonts/fontdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace font_test;

// Runs the modal font dialogs without a screen. A test queues a step before it calls
// font_paths_dlg or font_select_dlg; the step gets the dialog's window while that call is running,
// works the controls by their ids and ends with OK or Cancel. The call then returns 1 or 0, and
// the test compares the caller's array or buffers with what the step did. Faults noted by the
// headless toolkit fail the test in TearDown.
class FontDialogs : public FontEnv {
  protected:
    void TearDown() override
    {
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(xvt_headless_faults().empty()) << xvt_headless_faults().front();
        FontEnv::TearDown();
    }
    void SetUp() override
    {
        FontEnv::SetUp();
        write_font(fonts, "SAMPLE.FNT", sample_font());
        write_font(fonts, "OTHER.FNT", sample_font());
        ASSERT_EQ(font_init(), 0);
    }
    static std::string text(WINDOW dlg, int id)
    {
        char buf[600] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static std::vector<std::string> items(WINDOW dlg, int id)
    {
        std::vector<std::string> out;
        WINDOW l = xvt_win_get_ctl(dlg, id);
        char buf[300];
        // The one buffer serves each element, because push_back makes a string of its own from it.
        for (int i = 0; i < xvt_list_count_all(l); ++i) out.push_back(xvt_list_get_elt(l, i, buf, sizeof buf));
        return out;
    }
    static std::vector<std::string> names_of(ArryHeader* dirs)
    {
        std::vector<std::string> out;
        for (int i = 0; i < arry_count(dirs); ++i) {
            FontDir d;
            arry_get(dirs, i, &d);
            out.push_back(d.name);
        }
        return out;
    }
};

TEST_F(FontDialogs, PathsAreEditedMovedAndRefused)
{
    // An own copy of the directory list: the dialog edits this array, and the test destroys it at
    // the end.
    ArryHeader* dirs = font_dirs_copy(FONT_LIST_FONTS);
    std::vector<std::string> before = names_of(dirs);
    // The last entry must be the driver's directory, because the step leaves out exactly that one
    // when it builds the expected list.
    ASSERT_EQ(before.back(), "TrueType");
    std::string second = root + "/second";
    make_dir(second);
    // Beeps are compared with this starting count, as the counter may not be at zero.
    const int beeps = xvt_headless_beeps();
    xvt_headless_push_step([&](WINDOW dlg) {
        std::vector<std::string> shown(before.begin(), before.end() - 1);
        EXPECT_EQ(items(dlg, FPD_LIST), shown) << "without the drivers' directories";
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, FPD_DELETE)));
        // "Neu" with an empty name and path: refused when another is chosen.
        xvt_headless_click_id(dlg, FPD_NEW);
        EXPECT_EQ(items(dlg, FPD_LIST).size(), shown.size() + 1);
        xvt_headless_select(xvt_win_get_ctl(dlg, FPD_LIST), 0);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        // The refused choice puts the selection back on the new entry, whose index equals the
        // number of entries there were before it.
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, FPD_LIST)), int(shown.size()));
        xvt_headless_type_id(dlg, FPD_NAME, "Zweite");
        xvt_headless_type_id(dlg, FPD_PATH, (root + "/missing").c_str());
        // Asking for another new entry checks the current one first; the missing folder stops it,
        // so no second entry is added.
        xvt_headless_click_id(dlg, FPD_NEW);  // the path is refused
        EXPECT_EQ(xvt_headless_beeps(), beeps + 2);
        xvt_headless_type_id(dlg, FPD_PATH, second.c_str());
        EXPECT_EQ(items(dlg, FPD_LIST).back(), "Zweite");
        // Up moves it; the first one up changes nothing.
        xvt_headless_click_id(dlg, FPD_UP);
        EXPECT_EQ(items(dlg, FPD_LIST).front(), "Zweite");
        xvt_headless_click_id(dlg, FPD_UP);
        EXPECT_EQ(items(dlg, FPD_LIST).front(), "Zweite");
        EXPECT_EQ(text(dlg, FPD_PATH), second);
        // "Setzen": the folder chosen becomes the path.
        xvt_headless_push_file(fonts.c_str());
        // The answer is queued before the click because the folder dialog opens and closes inside
        // it.
        xvt_headless_click_id(dlg, FPD_SET);
        EXPECT_EQ(text(dlg, FPD_PATH), fonts);
        EXPECT_EQ(xvt_headless_shown().back().kind, SHOWN_DIR);
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    });
    ASSERT_EQ(font_paths_dlg(FONT_LIST_FONTS, dirs), 1);
    std::vector<std::string> after = names_of(dirs);
    EXPECT_EQ(after.front(), "Zweite");
    EXPECT_EQ(after.back(), "TrueType") << "the driver's directory comes back";
    // One directory was added, and the driver's, hidden in the dialog, is counted on both sides.
    EXPECT_EQ(after.size(), before.size() + 1);
    FontDir first{};
    arry_get(dirs, 0, &first);
    // The path is the one chosen through "Setzen", not the one typed before it.
    EXPECT_EQ(std::string(first.path), fonts);

    // Cancel after deleting: the array as it was.
    std::vector<std::string> kept = names_of(dirs);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, FPD_LIST), 0);
        xvt_headless_click_id(dlg, FPD_DELETE);
        // Deleting leaves no entry selected rather than moving on to the next.
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, FPD_LIST)), -1);
        xvt_headless_click_id(dlg, FONT_DLG_CANCEL);
    });
    EXPECT_EQ(font_paths_dlg(FONT_LIST_FONTS, dirs), 0);
    EXPECT_EQ(names_of(dirs), kept);
    arry_destroy(dirs);
}

// font_dir_check returns the id of the first field at fault, or 0 when both are good. The name is
// checked before the path, and a path must exist as well as be filled in.
TEST_F(FontDialogs, DirCheckNamesTheFieldToCorrect)
{
    FontDir d{};
    EXPECT_EQ(font_dir_check(d), FPD_NAME);
    std::snprintf(d.name, sizeof d.name, "X");
    EXPECT_EQ(font_dir_check(d), FPD_PATH);
    std::snprintf(d.path, sizeof d.path, "%s/none", root.c_str());
    EXPECT_EQ(font_dir_check(d), FPD_PATH);
    std::snprintf(d.path, sizeof d.path, "%s", fonts.c_str());
    EXPECT_EQ(font_dir_check(d), 0);
}

TEST_F(FontDialogs, SelectingAFontByListNameAndMode)
{
    // The buffers carry values both ways: they fill the dialog at the start and are rewritten only
    // on OK.
    char dir[FONT_DIRNAME_MAX + 1] = "Morvek-Fonts";
    char name[FONT_NAME_MAX + 1] = "";
    int mode = 0;
    char letter = 'A';
    xvt_headless_push_step([&](WINDOW dlg) {
        // Named as every font list names them: without the extension.
        EXPECT_EQ(items(dlg, FSD_LIST), (std::vector<std::string>{"OTHER", "SAMPLE"}));
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, FSD_MODE_PAIRS)));
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, FSD_LETTER)));
        xvt_headless_click_id(dlg, FONT_DLG_OK);  // no name: the message, the dialog stays
        EXPECT_EQ(xvt_headless_shown().back().text, "Es wurde keine Schriftart eingegeben !");
        xvt_headless_type_id(dlg, FSD_NAME, "NOTHERE");
        // A name that is not in the list clears the selection.
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, FSD_LIST)), -1);
        xvt_headless_type_id(dlg, FSD_NAME, "sample");
        // The match ignores case: "sample" finds SAMPLE at index 1.
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, FSD_LIST)), 1);
        xvt_headless_click_id(dlg, FSD_MODE_LETTER);
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, FSD_MODE_LETTER)));
        EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, FSD_MODE_PAIRS)));
        EXPECT_TRUE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, FSD_LETTER)));
        xvt_headless_type_id(dlg, FSD_LETTER, "QZ");
        // The field keeps only the first character typed.
        EXPECT_EQ(text(dlg, FSD_LETTER), "Q");
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    });
    ASSERT_EQ(font_select_dlg(dir, name, nullptr, &mode, &letter), 1);
    // The caller gets the spelling of the list, not the lower case that was typed.
    EXPECT_STREQ(name, "SAMPLE");
    EXPECT_STREQ(dir, "Morvek-Fonts");
    // Mode 0 showed the pairs button checked at the start; the letter button gives 2.
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(letter, 'Q');

    // Without modes they are hidden; a given name is shown and previewed
    // again 200 ms after the start. Cancel changes nothing.
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, FSD_MODE_FONT)));
        EXPECT_EQ(text(dlg, FSD_NAME), "SAMPLE");
        // Moves the toolkit's time on by the delay, so the preview comes due without real waiting.
        xvt_headless_advance(FONT_SELECT_PREVIEW_MS);
        xvt_headless_select(xvt_win_get_ctl(dlg, FSD_LIST), 0);
        EXPECT_EQ(text(dlg, FSD_NAME), "OTHER");
        xvt_headless_click_id(dlg, FONT_DLG_CANCEL);
    });
    EXPECT_EQ(font_select_dlg(dir, name, nullptr, nullptr, nullptr), 0);
    // The step had OTHER in the field when it cancelled, yet the caller's buffer keeps its old
    // name.
    EXPECT_STREQ(name, "SAMPLE");
}

}  // namespace
