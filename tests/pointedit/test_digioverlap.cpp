// "Überl&appung..." in the point editor: two selected loops replaced by
// their union, intersection or difference, one undo step; anything but
// two selected loops, or overfill with a negative distance, does nothing.
#include <cmath>

#include "digi_edit_fixture.h"
#include "pointedit/digiloopops.h"
#include "tools/trap.h"

using namespace digi_test;

namespace {

// Combines two selected squares with digi_overlap() and judges the result by area and loop count.
// area() uses the shoelace formula, which needs the closing point stored at the end of the loop; a
// 40 by 40 square gives 1600. total_area() adds absolute areas, so a hole would add to the sum
// instead of reducing it. Refused or cancelled calls are judged by comparing the loop table with a
// copy taken before.
double area(const Points& p)
{
    const Points r = real_points(p);
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    return std::fabs(a) / 2;
}

double total_area()
{
    double a = 0;
    for (const Points& p : all_loops()) a += area(p);
    return a;
}

class DigiOverlap : public DigiEdit {
  protected:
    void two_squares(double second_left)
    {
        edit({{0x000000, {square(20, 20, 40), square(second_left, 40, 40)}}});
        digi_select_all(d, 1);
    }
};

TEST_F(DigiOverlap, RulesGiveUnionIntersectionAndDifference)
{
    // The squares overlap in 20 by 20 = 400: the union is 1600 + 1600 - 400 = 2800 and the
    // difference 1600 - 400 = 1200, the same whichever square is kept.
    const struct Case {
        int16_t a, b;
        double area;
    } cases[] = {{0, 0, 2800}, {1, 1, 400}, {0, 1, 1200}};
    for (const Case& c : cases) {
        two_squares(40);
        const std::vector<Points> before = all_loops();
        OverlapParams p{d, c.a, c.b, 0};
        digi_overlap(d, &p);
        EXPECT_EQ(digi_state()->table.count, 1u) << c.a << c.b;
        EXPECT_NEAR(total_area(), c.area, 0.5) << c.a << c.b;
        expect_undo_redo(before);
        // Each round opens its own window through edit(), so this one leaves the editor and is
        // destroyed before the next.
        tool_select(d, 3);
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiOverlap, DisjointLoopsInsideEachOtherLeaveNothingAndUndoBringsThemBack)
{
    // The second square starts at x 100, past the first one's right edge at 60, so the
    // intersection is empty.
    two_squares(100);
    const std::vector<Points> before = all_loops();
    OverlapParams p{d, 1, 1, 0};
    digi_overlap(d, &p);
    EXPECT_EQ(digi_state()->table.count, 0u);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(table_difference(all_loops(), before), "");
}

TEST_F(DigiOverlap, ThreeLoopsOrANegativeOverfillDoNothing)
{
    edit({{0x000000, {square(20, 20, 40), square(40, 40, 40), square(60, 60, 40)}}});
    digi_select_all(d, 1);
    const int steps = d->undo->count;
    std::vector<Points> before = all_loops();
    OverlapParams p{d, 0, 0, 0};
    digi_overlap(d, &p);
    xvt_headless_clear_shown();
    digi_menu_command(d, 1541);
    EXPECT_TRUE(xvt_headless_shown().empty()) << "no dialog for three loops";
    EXPECT_EQ(table_difference(all_loops(), before), "");
    digi_select_loop(d, 2, 0, 0);
    // Taken again after loop 2 is deselected: two loops are now selected, so the negative distance
    // is what makes the call refuse.
    before = all_loops();
    OverlapParams over{d, 1, 0, -2};
    digi_overlap(d, &over);
    EXPECT_EQ(table_difference(all_loops(), before), "");
    EXPECT_EQ(d->undo->count, steps);
}

TEST_F(DigiOverlap, TheMenuAsksWithDialog154)
{
    two_squares(40);
    const std::vector<Points> before = all_loops();
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(digi_menu_command(d, 1541), 1);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().front().rid, 154);
    EXPECT_EQ(table_difference(all_loops(), before), "") << "cancelled";
}

}  // namespace
