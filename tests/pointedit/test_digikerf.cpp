// Lead-in flags of the point editor: the flag's direction (outside, inside,
// sharp corners), setting, replacing and removing flags on the selected
// closed loops, the collision check (touching is no collision, a flag end
// near a segment is) and clearing the marks when checking is switched off.
#include "digi_edit_fixture.h"

#include "pointedit/digikerf.h"
#include "pointedit/digistore.h"

#include <cmath>

namespace {

using namespace digi_test;

TEST(KerfFlagPoint, DirectionFollowsSideAndCorner)
{
    const PathPoint p0{PT_MOVE, 0, 0}, east{PT_LINE, 10, 0}, north{PT_LINE, 0, 10}, south{PT_LINE, 0, -10};
    const struct {
        PathPoint pn;
        int32_t flags;
        double angle, expected;  // degrees
    } cases[] = {
        {north, KERF_OUTSIDE, 45, 45},   // bisects the corner
        {north, KERF_INSIDE, 45, 225},   // inside: 360 - 90 = 270 is beyond 135
        {south, KERF_OUTSIDE, 45, 135},  // 270 beyond 135: 180 - 45 from the first edge
        {north, KERF_OUTSIDE, 100, 80},  // 90 beyond 80
    };
    for (const auto& c : cases) {
        const KerfStartSettings s{c.flags, 5, c.angle, 2};
        const PathPoint f = kerf_flag_point(p0, east, c.pn, s);
        EXPECT_EQ(f.code, PT_MOVE);
        EXPECT_NEAR(f.x, 5 * std::cos(c.expected * M_PI / 180), 1e-6) << c.expected;
        EXPECT_NEAR(f.y, 5 * std::sin(c.expected * M_PI / 180), 1e-6) << c.expected;
    }
}

class Kerf : public DigiEdit {
  protected:
    void SetUp() override
    {
        DigiEdit::SetUp();
        ASSERT_NE(kerf_settings(), nullptr);
        *kerf_settings() = KerfStartSettings{KERF_OUTSIDE, 5, 45, 2};
    }
    DigiLoop* loop(int i) { return digi_loop(digi_state()->object, i); }
    Points points(int i)
    {
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, i, &pts);
        Points out(pts, pts + loop(i)->count);
        digi_release_loop(digi_state()->object, idx, 0);
        return out;
    }
    void select_loop(int i) { loop(i)->flags |= DLF_SELECTED; }
};

TEST_F(Kerf, SetReplaceAndRemoveAFlag)
{
    edit({{0x000000, {square(20, 20, 40), square(100, 20, 40)}}});
    ASSERT_TRUE(loop(0)->flags & DLF_CLOSED);
    select_loop(0);
    const int steps = d->undo->count;
    EXPECT_EQ(kerf_command(d, KERF_CMD_TOGGLE), 1);
    EXPECT_EQ(d->undo->count, steps + 1) << "one undo step";
    Points p = points(0);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].code & 0xF, PT_MOVE);
    EXPECT_EQ(p[1].code & 0xF, PT_LINE);
    EXPECT_NEAR(p[0].x, 20 + 5 * std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(p[0].y, 20 + 5 * std::sqrt(0.5), 1e-6);
    EXPECT_TRUE(loop(0)->flags & DLF_LEADIN);
    EXPECT_EQ(points(1).size(), 5u) << "an unselected loop keeps its points";

    // Setting again on a flagged loop toggles it off; a flag set by the
    // editor's own call replaces the old one.
    kerf_settings()->length = 8;
    kerf_toggle_flag(d, digi_state()->object, 0, 1);
    p = points(0);
    ASSERT_EQ(p.size(), 6u) << "the old flag point was removed first";
    EXPECT_NEAR(p[0].x, 20 + 8 * std::sqrt(0.5), 1e-6);

    EXPECT_EQ(kerf_command(d, KERF_CMD_REMOVE), 1);
    p = points(0);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].code & 0xF, PT_MOVE);
    EXPECT_EQ(p[0].x, 20);
    EXPECT_FALSE(loop(0)->flags & DLF_LEADIN);
}

TEST_F(Kerf, TouchingIsNoCollisionButAnEndNearASegmentIs)
{
    edit({{0x000000, {square(20, 20, 40), square(100, 20, 40)}}});
    kerf_settings()->flags = KERF_OUTSIDE | KERF_CHECK;
    // The flag segment ends on the other square's corner: touching only.
    PathPoint f0{PT_MOVE, 90, 0}, f1{PT_LINE, 100, 20};
    EXPECT_EQ(kerf_check_all(d, 0, &f0, &f1), 1);
    // Crossing its edge.
    f0 = {PT_MOVE, 110, 30}, f1 = {PT_LINE, 80, 30};
    EXPECT_EQ(kerf_check_all(d, 0, &f0, &f1), 0);
    // Ending 1 mm beside its left edge, within the collision distance.
    f0 = {PT_MOVE, 99, 30}, f1 = {PT_LINE, 80, 30};
    EXPECT_EQ(kerf_check_all(d, 0, &f0, &f1), 0);
    kerf_settings()->min_distance = 0.5;
    EXPECT_EQ(kerf_check_all(d, 0, &f0, &f1), 1);
}

TEST_F(Kerf, CheckingOffClearsEveryMark)
{
    edit({{0x000000, {square(20, 20, 40), square(64, 20, 40), square(67, 25, 3)}}});
    kerf_settings()->flags = KERF_OUTSIDE | KERF_CHECK;
    kerf_settings()->length = 6;
    // The second square's flag leaves its start (64, 20) at 45 degrees and
    // ends 0.76 mm below the small square.
    select_loop(1);
    kerf_set_flags(d);
    ASSERT_TRUE(loop(1)->flags & DLF_LEADIN);
    Points p = points(1);
    EXPECT_TRUE(p[0].code & PTF_KERF_COLLISION) << "the flag ends within 2 mm of the small square";
    kerf_settings()->flags = KERF_OUTSIDE;
    kerf_options(d);  // the dialog answers cancel until it exists; checking is off
    p = points(1);
    EXPECT_FALSE(p[0].code & PTF_KERF_COLLISION);
}

}  // namespace
