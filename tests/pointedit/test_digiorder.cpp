// The loop order tool of the point editor: new numbers by clicking, the
// palette's commands, layers following the new neighbours, and the order
// back after undo and again after redo.
#include "digi_edit_fixture.h"
#include "pointedit/digiorder.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

class DigiOrder : public DigiEdit {
  protected:
    // Loops A, B, C: squares at x 20, 80 and 140 (B in another colour
    // when asked).
    void three(uint32_t b_colour = 0x000000)
    {
        if (b_colour == 0)
            edit({{0x000000, {square(20, 20, 40), square(80, 20, 40), square(140, 20, 40)}}});
        else
            edit({{0x000000, {square(20, 20, 40)}},
                  {b_colour, {square(80, 20, 40)}},
                  {0x000000, {square(140, 20, 40)}}});
        ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_LOOP_ORDER), 1);
        ASSERT_NE(digi_order_state(), nullptr);
    }
    // Clicks the left edge of the loop that starts at x.
    void click_loop(double x)
    {
        d->pointer = wp(x, 40);
        digi_order_press(d);
    }
    // The loops by their left edge: "A" at 20, "B" at 80, "C" at 140.
    static std::string order_now()
    {
        std::string s;
        for (uint32_t i = 0; i < digi_state()->table.count; ++i) s += char('A' + int(xs(int(i))[0] - 20) / 60);
        return s;
    }
};

TEST_F(DigiOrder, ClickingCThenAAndApplyingGivesCAB)
{
    three();
    click_loop(140);
    click_loop(20);
    EXPECT_EQ(digi_order_state()->numbers, (std::vector<int32_t>{1, -1, 0}));
    const std::vector<Points> before = all_loops();
    xvt_headless_key(d->window, K_ENTER);
    EXPECT_EQ(order_now(), "CAB");
    EXPECT_EQ(digi_order_state()->numbered, 0) << "the numbering starts again";
    expect_undo_redo(before);
    EXPECT_EQ(order_now(), "CAB");
}

TEST_F(DigiOrder, ClickingANumberedLoopAgainClosesTheGap)
{
    three();
    click_loop(20);
    click_loop(80);
    click_loop(140);
    click_loop(20);
    EXPECT_EQ(digi_order_state()->numbers, (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(digi_order_state()->numbered, 2);
}

TEST_F(DigiOrder, PaletteCommandsMoveSwapAndReverse)
{
    const struct Case {
        std::vector<double> clicks;
        int32_t button;
        const char* order;
    } cases[] = {
        {{20}, DIGI_ORDER_TO_END, "BCA"},    {{}, DIGI_ORDER_REVERSE, "CBA"},
        {{20, 140}, DIGI_ORDER_SWAP, "CBA"}, {{20}, DIGI_ORDER_SWAP, "ABC"},  // one numbered loop: refused
        {{}, DIGI_ORDER_TO_END, "ABC"},                                       // none numbered: refused
        {{80, 20}, DIGI_ORDER_APPLY, "BAC"},
    };
    for (const Case& c : cases) {
        three();
        for (double x : c.clicks) click_loop(x);
        digi_order_command(d, c.button);
        EXPECT_EQ(order_now(), c.order) << c.button;
        tool_select(d, 3);
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiOrder, LoopsOfOneColourShareALayerOnlyAsNeighbours)
{
    three(0x00FF00);
    EXPECT_NE(digi_state()->table.loops[0].layer, digi_state()->table.loops[2].layer);
    // A and C become neighbours: one layer.
    click_loop(20);
    click_loop(140);
    digi_order_command(d, DIGI_ORDER_APPLY);
    ASSERT_EQ(order_now(), "ACB");
    EXPECT_EQ(digi_state()->table.loops[0].layer, digi_state()->table.loops[1].layer);
    // Apart again: C gets a layer of its own.
    click_loop(140);
    click_loop(80);
    click_loop(20);
    digi_order_command(d, DIGI_ORDER_APPLY);
    ASSERT_EQ(order_now(), "CBA");
    EXPECT_NE(digi_state()->table.loops[0].layer, digi_state()->table.loops[2].layer);
    // The loops leave the editor in their colours.
    tool_select(d, 3);
    const std::vector<Points> pools = pools_of(logo_obj_get_container(d, d->current_object));
    EXPECT_EQ(pools.size(), 3u);
}

TEST_F(DigiOrder, LeavingTheToolEndsItsState)
{
    three();
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_SELECT), 1);
    EXPECT_EQ(digi_order_state(), nullptr);
}

}  // namespace
