// The flyout palettes of the point editor's tools: which palette opens,
// where, and what choosing a cell does.
#include "digi_fixture.h"

#include "pointedit/diginput.h"
#include "ui/digipalette.h"
#include "tablet/tablet.h"
#include "ui/tool.h"

using namespace digi_test;

namespace {

// Opens the tool palettes at a fixed pointer position and works them without mouse events. SetUp()
// enters the editor with one square, which is loop 0, so a loop entered later is loop 1.
// cell_under_pointer() and choose() work on the top of the palette stack, so a palette must be
// open first; after a choice the tests read the tool, the interaction and the input state.
// TearDown() closes palettes still open, nested ones included, before the base fixture cleans up.
class DigiPalette : public DigiTest {
  protected:
    DocContext* d = nullptr;

    void SetUp() override
    {
        DigiTest::SetUp();
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, {{0x000000, {square(20, 20, 40)}}}, 0, 0);
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        xvt_headless_focus(d->window);
        // The pointer in the middle of the window.
        const RCT& c = d->view.client_rect;
        d->pointer_h = short((c.left + c.right) / 2);
        d->pointer_v = short((c.top + c.bottom) / 2);
    }
    void TearDown() override
    {
        while (tool_palette_top()) tool_palette_close(d);
        DigiTest::TearDown();
    }
    // The cell under the pointer of the top palette.
    int cell_under_pointer()
    {
        const PaletteSlot* s = tool_palette_top();
        // -2 means no palette is open; it cannot be mistaken for a cell index or for the -1 of an
        // empty cell.
        if (!s) return -2;
        // Cells are numbered row by row: in five columns, a pointer one and a half cells down and
        // two and a half across gives 1 * 5 + 2 = 7.
        return ((d->pointer_v - s->rect.top) / TOOL_CELL) * s->columns + (d->pointer_h - s->rect.left) / TOOL_CELL;
    }
    // Chooses the cell holding id in the top palette.
    void choose(int32_t id)
    {
        PaletteSlot* s = tool_palette_top();
        ASSERT_NE(s, nullptr);
        int at = -1;
        for (int i = 0; i < s->rows * s->columns; ++i)
            if (s->list[i] == id) at = i;
        // An id missing from the list leaves at on -1 and stops here, before the palette's click
        // handler could run with a wrong cell.
        ASSERT_GE(at, 0) << id;
        s->highlighted = at;
        s->click(d);
    }
};

TEST_F(DigiPalette, TheMainPaletteWithoutATablet)
{
    ASSERT_FALSE(tablet_record().settings.configured);
    digi_open_tool_palette(d);
    const PaletteSlot* s = tool_palette_top();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(d->interaction, IA_PALETTE);
    EXPECT_EQ(s->columns, 5);
    EXPECT_EQ(s->rows, 4);
    EXPECT_EQ(s->list[2 * 5 + 4], -1) << "row 3, column 5: no tablet cell";
    EXPECT_EQ(cell_under_pointer(), 0) << "the first cell under the pointer";
    choose(DIGI_TOOL_REFPOINT);
    EXPECT_EQ(tool_palette_top(), nullptr);
    EXPECT_EQ(d->tool, DIGI_TOOL_REFPOINT);
}

TEST_F(DigiPalette, ControlSwitchesToTheSelectionToolFirst)
{
    digi_switch_tool(d, DIGI_TOOL_MIRROR_LINE);
    // The key state is set directly in the document context. The test starts from another tool, so
    // that the switch to the selection tool can be seen.
    d->control_down = 1;
    digi_open_tool_palette(d);
    EXPECT_EQ(d->tool, DIGI_TOOL_SELECT);
    ASSERT_NE(tool_palette_top(), nullptr);
    EXPECT_EQ(tool_palette_top()->columns, 5) << "the main palette";
    d->control_down = 0;
}

TEST_F(DigiPalette, TheInputPaletteKeepsTheLoopInProgress)
{
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    d->pointer = DPoint{100, 100};
    ASSERT_EQ(digi_input_add(d, 1), 1);
    d->pointer = DPoint{100, 120};
    ASSERT_EQ(digi_input_add(d, 1), 1);
    digi_input_set_type(d, PT_ARC_END);
    digi_open_tool_palette(d);
    EXPECT_TRUE(digi_state()->input_flags & 0x4) << "the input line hides under the palette";
    EXPECT_EQ(cell_under_pointer(), PT_ARC_END + 3) << "the cell of the current type";
    choose(18);
    EXPECT_EQ(digi_state()->input_type, PT_SPLINE_CLOSED);
    EXPECT_EQ(digi_state()->input_loop, 1) << "the loop is still being entered";
    EXPECT_EQ(d->interaction, IA_POINT_INPUT);

    // Zoom: the line hides, the loop stays; tool 4 again resumes it.
    digi_open_tool_palette(d);
    choose(DIGI_TOOL_ZOOM);
    EXPECT_EQ(d->tool, DIGI_TOOL_ZOOM);
    EXPECT_EQ(digi_state()->input_loop, 1);
    EXPECT_TRUE(digi_state()->input_flags & 0x4);
    digi_switch_tool(d, DIGI_TOOL_INPUT);
    EXPECT_EQ(d->tool, DIGI_TOOL_INPUT);
    EXPECT_FALSE(digi_state()->input_flags & 0x4);
    EXPECT_EQ(d->interaction, IA_POINT_INPUT);
    EXPECT_EQ(digi_state()->input_loop, 1);
}

TEST_F(DigiPalette, RestingOnTheZoomCellOpensItsSubPalette)
{
    digi_open_tool_palette(d);
    PaletteSlot* s = tool_palette_top();
    ASSERT_NE(s, nullptr);
    // The zoom cell is the second of the first row.
    const PNT over{short(s->rect.top + TOOL_CELL / 2), short(s->rect.left + TOOL_CELL + TOOL_CELL / 2)};
    // PNT takes v before h: the point is half a cell down and one and a half cells across, the
    // middle of cell 1. Afterwards two palettes are stacked, with the sub-palette on top.
    digi_palette_hover(d, over);
    EXPECT_EQ(tool_palette_stack.depth, 2);
    EXPECT_EQ(tool_palette_top()->list[1], 82);
}

}  // namespace
