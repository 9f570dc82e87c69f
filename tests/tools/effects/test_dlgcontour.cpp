// The extended contour dialog: what it enables and greys, its swatches,
// its stored position, the record it hands back, and the contour command
// that reaches it.
#include "../../document/objcmd/objcmd_fixture.h"
#include "tests/support/files.h"

#include "core/ini.h"
#include "tools/dlgcontour.h"

#include <unistd.h>

using namespace objcmd_test;

namespace {

class ContourDlg : public ObjFixture {
  protected:
    std::string ini_;
    void SetUp() override
    {
        ObjFixture::SetUp();
        std::string tmpl = test_files::temp_root() + "/morvek_cdlgXXXXXX";
        const int fd = mkstemp(tmpl.data());
        ASSERT_GE(fd, 0);
        close(fd);
        ini_ = tmpl;
        ini_set_file(ini_.c_str());
    }
    void TearDown() override
    {
        ini_free_file();
        unlink(ini_.c_str());
        ObjFixture::TearDown();
    }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
    // The colour in the middle of a swatch, as the user sees it.
    static COLOR swatch_middle(WINDOW dlg, int id, int dx = 0)
    {
        RCT r{};
        xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, id), &r);
        return xvt_headless_pixel(dlg, (r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2);
    }
    ContourSettings settings(uint32_t flags)
    {
        ContourSettings s{};
        s.context = &doc;
        s.flags = flags;
        s.corner_angle = 30;
        for (int i = 0; i < 6; ++i) s.entries[i].colour = colour_named("Rot", 0xFF0000);
        for (int i = 1; i <= 5; ++i) s.entries[i].distance = i * 0.5;
        return s;
    }
};

TEST_F(ContourDlg, NothingSelectedShowsNoDialog)
{
    ContourSettings s = settings(0);
    EXPECT_EQ(dlg_contour_ex(nullptr, &s), 2);
    EXPECT_EQ(dlg_contour_ex(&doc, &s), 2);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
}

// "zusätzliche Kontur" off greys the distances and the swatches (paler,
// struck through); "Kontur als eigenes Objekt" off greys only the swatches.
TEST_F(ContourDlg, SwitchesEnableAndGrey)
{
    sel_add(&doc, square(0, 0, 10), 1, 0);
    ContourSettings s = settings(CONT_ADDITIONAL | CONT_AS_OBJECTS | 0x100);
    struct Seen {
        bool edits, swatches;
        COLOR middle, off_diagonal;
    } all_on{}, no_additional{}, no_objects{};
    auto look = [](WINDOW dlg, Seen* out) {
        out->edits = true, out->swatches = true;
        for (int line = 1; line <= 5; ++line) {
            out->edits = out->edits && enabled(dlg, CDlgContourEx::CTL_DIST_FIRST + line - 1);
            out->swatches = out->swatches && enabled(dlg, CDlgContourEx::Swatch(line)) &&
                            enabled(dlg, CDlgContourEx::ColourButton(line)) && enabled(dlg, CDlgContourEx::Name(line));
        }
        out->middle = swatch_middle(dlg, CDlgContourEx::Swatch(1));
        out->off_diagonal = swatch_middle(dlg, CDlgContourEx::Swatch(1), 3);
    };
    xvt_headless_push_step([&](WINDOW dlg) {
        look(dlg, &all_on);
        xvt_headless_click_id(dlg, CDlgContourEx::CTL_ADDITIONAL);
        look(dlg, &no_additional);
        xvt_headless_click_id(dlg, CDlgContourEx::CTL_ADDITIONAL);
        xvt_headless_click_id(dlg, CDlgContourEx::CTL_AS_OBJECTS);
        look(dlg, &no_objects);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(dlg_contour_ex(&doc, &s), 1);
    EXPECT_TRUE(all_on.edits && all_on.swatches);
    EXPECT_EQ(all_on.middle, XVT_MAKE_COLOR(255, 0, 0));
    EXPECT_FALSE(no_additional.edits);
    EXPECT_FALSE(no_additional.swatches);
    EXPECT_EQ(no_additional.middle, COLOR_BLACK) << "the diagonal stroke crosses the middle";
    EXPECT_EQ(no_additional.off_diagonal, XVT_MAKE_COLOR(255, 125, 125)) << "paler by 125";
    EXPECT_TRUE(no_objects.edits);
    EXPECT_FALSE(no_objects.swatches);
    // The record: bit 2 now off, the other bits as they were.
    EXPECT_EQ(s.flags, uint32_t(CONT_ADDITIONAL | 0x100));
    EXPECT_EQ(s.corner_angle, 30);
    EXPECT_DOUBLE_EQ(s.entries[3].distance, 1.5);
}

TEST_F(ContourDlg, DistancesAndAngleComeBackAfterOk)
{
    sel_add(&doc, square(0, 0, 10), 1, 0);
    ContourSettings s = settings(CONT_ADDITIONAL);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, CDlgContourEx::CTL_DIST_FIRST, "2,25");
        xvt_headless_type_id(dlg, CDlgContourEx::CTL_ANGLE, "45");
        xvt_headless_click_id(dlg, CDlgContourEx::CTL_ORIGINAL);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(dlg_contour_ex(&doc, &s), 1);
    EXPECT_DOUBLE_EQ(s.entries[1].distance, 2.25);
    EXPECT_EQ(s.corner_angle, 45);
    EXPECT_EQ(s.flags, uint32_t(CONT_ADDITIONAL | CONT_ORIGINAL));

    // A distance that is not a number keeps the dialog open; cancel leaves
    // the record.
    const ContourSettings kept = s;
    bool stayed = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, CDlgContourEx::CTL_DIST_FIRST + 2, "1..2");
        xvt_headless_click_id(dlg, 1);
        stayed = xvt_win_get_ctl(dlg, 1) != NULL_WIN;
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(dlg_contour_ex(&doc, &s), 2);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(std::memcmp(&s, &kept, sizeof s), 0);
}

// A stored position of 0 leaves the dialog where the resource puts it; a
// stored one moves it there, and closing stores where it was.
TEST_F(ContourDlg, StoredPosition)
{
    sel_add(&doc, square(0, 0, 10), 1, 0);
    ContourSettings s = settings(0);
    RCT first{}, second{};
    ini_write_int("DialogPos", "204_x", 0);
    ini_write_int("DialogPos", "204_y", 300);
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_vobj_get_outer_rect(dlg, &first);
        xvt_headless_click_id(dlg, 2);
    });
    dlg_contour_ex(&doc, &s);
    int x = 0, y = 0;
    ini_read_int("DialogPos", "204_x", &x, -1);
    ini_read_int("DialogPos", "204_y", &y, -1);
    EXPECT_EQ(x, first.left) << "closing stores the position";
    EXPECT_EQ(y, first.top);
    ini_write_int("DialogPos", "204_x", 40);
    ini_write_int("DialogPos", "204_y", 50);
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_vobj_get_outer_rect(dlg, &second);
        xvt_headless_click_id(dlg, 2);
    });
    dlg_contour_ex(&doc, &s);
    EXPECT_EQ(second.left, 40);
    EXPECT_EQ(second.top, 50);
    EXPECT_NE(first.top, 300) << "a zero in either key leaves the resource's place";
}

// The contour command opens the dialog and applies what it returns.
TEST_F(ContourDlg, TheContourCommandAppliesTheDialog)
{
    DocObject* o = square(0, 0, 10);
    sel_add(&doc, o, 1, 0);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, CDlgContourEx::CTL_ADDITIONAL);
        xvt_headless_type_id(dlg, CDlgContourEx::CTL_DIST_FIRST, "1.5");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(contour_cmd(&doc), 0);
    EXPECT_EQ(o->contour_on, 1);
    EXPECT_DOUBLE_EQ(o->contour_dist[0], 1.5);
}

}  // namespace
