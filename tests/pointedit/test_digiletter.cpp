// Letters of own fonts from the point editor: the drawn loops written into
// a new font through the letter dialog, read back as new loops, and the
// reading undone and redone.
#include <sys/stat.h>

#include "digi_edit_fixture.h"
#include "fonts/fontinfo.h"
#include "fonts/fontmgr.h"
#include "fonts/letterdlg.h"
#include "pointedit/digiletter.h"

using namespace digi_test;

namespace {

class DigiLetter : public DigiEdit {
  protected:
    void SetUp() override
    {
        DigiEdit::SetUp();
        fonts = root + "/digiletter-fonts";
        mkdir(fonts.c_str(), 0700);
        std::remove((fonts + "/EIGEN.FNT").c_str());
        saved = app_dir_table[DIR_FONTS];
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", fonts.c_str());
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override
    {
        font_exit();
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", saved.c_str());
        DigiEdit::TearDown();
    }
    // The letter dialog answered with OK, then the questions with "Ja".
    static void ok_then_yes(int questions)
    {
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
        for (int i = 0; i < questions; ++i)
            xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    }
    std::string fonts, saved;
};

TEST_F(DigiLetter, AStoredLetterReadsBackAsTheDrawnLoopsWithUndo)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_state()->frame = DRect{60, 20, 20, 60};
    const std::vector<Points> drawn = all_loops();
    LetterParams* p = digi_letter_params();
    std::snprintf(p->font_name, sizeof p->font_name, "EIGEN");
    p->character = 'E';
    xvt_headless_modifiers(false, true);  // Control: the frame as it is
    ok_then_yes(1);                       // "Neue Schrift anlegen ?"
    EXPECT_EQ(digi_menu_command(d, 1546), 1);
    xvt_headless_modifiers(false, false);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    FntFile f;
    std::string why;
    ASSERT_TRUE(fnt_read_file((fonts + "/EIGEN.FNT").c_str(), &f, &why)) << why;
    const FntCharRecord& r = f.index[FntCharMap['E']];
    EXPECT_EQ(r.point_count, 5);
    EXPECT_EQ(r.advance, 32000);  // f = 32000 / 40

    // Read back at the same place and size: the same points, selected.
    p->x = 20;
    p->y = 20;
    ok_then_yes(0);
    EXPECT_EQ(digi_menu_command(d, 1545), 1);
    ASSERT_EQ(digi_state()->table.count, 2u);
    const Points a = real_points(drawn[0]), b = real_points(loop_points(1));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1.0 / 800) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1.0 / 800) << i;
        EXPECT_TRUE(b[i].code & PTF_SELECTED);
    }
    expect_undo_redo(drawn);
}

TEST_F(DigiLetter, AFrameTurnedInsideOutIsRefused)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_state()->frame = DRect{60, 60, 20, 20};  // right left of left
    xvt_headless_modifiers(false, true);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });  // the message
    EXPECT_EQ(fnt_store_letter(d), -1);
    xvt_headless_modifiers(false, false);
}

}  // namespace
