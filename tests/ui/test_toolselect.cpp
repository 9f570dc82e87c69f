// Tool selection: what choosing each tool of an ordinary document window
// does (current and previous tool, cursor, flyout, menu command, beep, bus
// message, the components it hands over to), the quiet call, the text
// tool's dialog switch, the end of text and dimension editing, the context
// palettes of the right button with their sub-palettes, and the flyouts'
// picks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/appinfo.h"
#include "core/ini.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "text/tedit.h"
#include "tools/meas.h"
#include "tools/measset.h"
#include "tool_fixture.h"

using tool_test::commands;
using tool_test::tool_messages;

namespace {

class ToolSelect : public tool_test::ToolDoc {
  protected:
    // A frame object as the window's current object.
    DocObject* select_frame()
    {
        DocObject* obj = obj_create(doc, OBJ_FRAME);
        EXPECT_NE(obj, nullptr);
        sel_add(doc, obj, 1, 0);
        EXPECT_EQ(doc->current_object, obj);
        return obj;
    }
    void start(int32_t tool = TOOL_SELECT, int32_t previous = 0, int32_t submode = 0)
    {
        while (tool_palette_stack.depth > 0) tool_palette_close(doc);
        doc->tool = tool;
        docwin_of(doc)->previous_tool = previous;
        docwin_of(doc)->tool_submode = submode;
        doc->control_down = 0;
        forget();
    }
};

TEST_F(ToolSelect, EachToolOfTheTableDoesWhatItShould)
{
    struct Case {
        int32_t id;
        bool object, control;
        int32_t tool, previous;  // afterwards
        int cursor;              // -1: not checked
        int flyout;              // palettes open afterwards
        int beeps;
        MENU_TAG command;  // 0 none
    } cases[] = {
        {TOOL_SELECT, false, false, TOOL_SELECT, 0, -1, 0, 0, 0},  // current already: nothing
        {TOOL_ZOOM, false, false, TOOL_ZOOM, TOOL_SELECT, 128, 0, 0, 0},
        {TOOL_MEASURE, false, false, TOOL_MEASURE, TOOL_SELECT, 143, 0, 0, 0},
        {TOOL_FRAME, false, false, TOOL_FRAME, TOOL_SELECT, 130, 0, 0, 0},
        {TOOL_SLANT, false, false, TOOL_SLANT, TOOL_SELECT, 133, 0, 0, 0},
        {TOOL_ROTATE, false, false, TOOL_ROTATE, TOOL_SELECT, 131, 0, 0, 0},
        {TOOL_DISTORT, false, false, TOOL_DISTORT, TOOL_SELECT, 134, 1, 0, 0},
        {TOOL_MIRROR, true, false, TOOL_MIRROR, TOOL_SELECT, 0, 1, 0, 0},
        {TOOL_MIRROR, false, false, TOOL_SELECT, TOOL_SELECT, 0, 0, 1, 0},  // back at once, with a beep
        {TOOL_ALIGN, false, false, TOOL_ALIGN, TOOL_SELECT, 0, 1, 0, 0},
        {TOOL_DIMENSION, false, false, TOOL_DIMENSION, TOOL_SELECT, 155, 0, 0, 0},  // measuring mode (tests/tools/meas)
        {TOOL_DIGITIZE, false, false, TOOL_SELECT, 0, -1, 0, 0, 0},  // the editor (tests/pointedit)
        {TOOL_DIGITIZE, true, false, TOOL_SELECT, 0, -1, 0, 1, 0},  // no point data, no Control
        {TOOL_DIGITIZE, true, true, TOOL_SELECT, 0, -1, 0, 1, 0},   // converts (tests/document/objcmd)
        {TOOL_COLOUR, false, false, TOOL_SELECT, 0, -1, 0, 1, 0},
        {TOOL_COLOUR, true, false, TOOL_SELECT, 0, -1, 0, 0, 0},  // the colour dialog (tests/colour)
        {TOOL_CLEAR_ATTRIBUTES, false, false, TOOL_SELECT, 0, -1, 0, 0, 0},
        {TOOL_CLEAR_ATTRIBUTES, true, false, TOOL_SELECT, 0, -1, 0, 0, 0},  // resets (tests/document/objcmd)
        {TOOL_SYMBOL, false, false, TOOL_SELECT, 0, -1, 0, 0, 0},  // the symbol dialog (cancelled)
        {TOOL_BITMAP, false, false, TOOL_SELECT, 0, -1, 0, 0, 0},  // the bitmap dialog (cancelled)
        {TOOL_TEXT, false, false, TOOL_TEXT, TOOL_SELECT, CURSOR_IBEAM, 0, 0, 0},
        // A frame is no text: the editor refuses it with a beep, back to the previous tool.
        {TOOL_TEXT, true, false, TOOL_SELECT, TOOL_SELECT, -1, 0, 1, 0},
        {TOOL_TEXT, false, true, TOOL_SELECT, 0, -1, 0, 0, 0},  // the text dialog (cancelled)
        {TOOL_IMPORT, false, false, TOOL_SELECT, 0, -1, 0, 0, 275},
        {TOOL_EXPORT, false, false, TOOL_SELECT, 0, -1, 0, 0, 276},
        {58, false, false, TOOL_SELECT, 0, 0, 0, 0, 0},  // not in the strip: the cursor only
    };
    for (const Case& c : cases) {
        start();
        if (c.object) select_frame();
        doc->control_down = c.control;
        xvt_win_set_cursor(doc->window, 77);
        forget();
        const bool text_dialog = c.id == TOOL_TEXT && c.control && !c.object;
        if (text_dialog) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 26); });
        if (c.id == TOOL_SYMBOL || c.id == TOOL_BITMAP) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        EXPECT_EQ(tool_select(doc, c.id), 0) << c.id;
        EXPECT_EQ(xvt_headless_steps_left(), 0) << c.id;
        EXPECT_EQ(doc->tool, c.tool) << c.id;
        EXPECT_EQ(docwin_of(doc)->previous_tool, c.previous) << c.id;
        if (c.cursor >= 0) {
            EXPECT_EQ(xvt_win_get_cursor(doc->window), c.cursor) << c.id;
        }
        EXPECT_EQ(tool_palette_stack.depth, c.flyout) << c.id;
        EXPECT_EQ(beeps(), c.beeps) << c.id;
        if (c.command) {
            ASSERT_EQ(commands().size(), 1u) << c.id;
            EXPECT_EQ(commands()[0], c.command) << c.id;
        } else {
            EXPECT_TRUE(commands().empty()) << c.id;
        }
        EXPECT_FALSE((doc->kind & WINKIND_POINT_EDIT) && c.beeps) << c.id << ": a refusal goes no further";
        EXPECT_TRUE(tool_messages().empty()) << c.id;
        if (doc->current_object) obj_unlink_free(doc, nullptr, 0, 0);
    }
}

TEST_F(ToolSelect, TheModuleToolIsBroadcast)
{
    DocObject* obj = select_frame();
    start();
    tool_select(doc, TOOL_MODULE);
    ASSERT_EQ(tool_messages().size(), 1u);
    const auto& m = tool_messages()[0];
    EXPECT_EQ(m.tag, MSGREC_TOOL);
    EXPECT_EQ(m.size, (int32_t)sizeof(MsgToolRec));
    EXPECT_EQ(m.doc, doc);
    EXPECT_EQ(m.object, obj);
    EXPECT_EQ(m.tool, TOOL_MODULE);
    EXPECT_EQ(doc->tool, TOOL_SELECT);
}

TEST_F(ToolSelect, TheDistortionToolQuietlyAndAgain)
{
    // Quiet: current without a flyout, the sub-mode kept.
    start(TOOL_SELECT, 0, 2);
    tool_select(doc, -TOOL_DISTORT);
    EXPECT_EQ(doc->tool, TOOL_DISTORT);
    EXPECT_EQ(docwin_of(doc)->tool_submode, 2);
    EXPECT_EQ(tool_palette_stack.depth, 0);
    EXPECT_EQ(xvt_win_get_cursor(doc->window), 136);
    // Chosen again while current: the flyout opens again and the sub-mode
    // starts at 0.
    tool_select(doc, TOOL_DISTORT);
    EXPECT_EQ(docwin_of(doc)->tool_submode, 0);
    EXPECT_EQ(tool_palette_stack.depth, 1);
    EXPECT_EQ(tool_palette_top()->list, tool_grid_distort);
    // The flyout stands beside the distortion button (position 12).
    EXPECT_EQ(tool_palette_top()->rect.top, 36 * 11);
    EXPECT_EQ(tool_palette_top()->rect.left, 37);
    // Its choice sets the sub-mode; the tool stays.
    move_in_top(10, 80);
    release();
    EXPECT_EQ(docwin_of(doc)->tool_submode, 2);
    EXPECT_EQ(doc->tool, TOOL_DISTORT);
    // Chosen again while current, the distortion tool is its own previous
    // tool: nothing chosen keeps it.
    tool_select(doc, TOOL_DISTORT);
    EXPECT_EQ(docwin_of(doc)->previous_tool, TOOL_DISTORT);
    move_in_top(10, 200);
    release();
    EXPECT_EQ(doc->tool, TOOL_DISTORT);
    // Chosen from another tool, nothing chosen goes back to that one.
    start(TOOL_FRAME);
    tool_select(doc, TOOL_DISTORT);
    move_in_top(10, 200);
    release();
    EXPECT_EQ(doc->tool, TOOL_FRAME);
    EXPECT_EQ(docwin_of(doc)->tool_submode, 0);
}

TEST_F(ToolSelect, TheTextToolsDialogSettingSwapsWithControl)
{
    struct Case {
        int setting;
        bool control;
        bool dialog;
    } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {1, true, false}};
    ASSERT_EQ(ini_open(), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(ini_write_int(app_get_ini_section(), "TEXTTOOL_DIALOG", c.setting), 0);
        start();
        doc->control_down = c.control;
        if (c.dialog) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 26); });
        xvt_headless_clear_shown();
        tool_select(doc, TOOL_TEXT);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        bool shown = false;
        for (const XvtShown& s : xvt_headless_shown()) shown = shown || s.rid == 152;
        EXPECT_EQ(shown, c.dialog) << c.setting << c.control;
        EXPECT_EQ(doc->tool, c.dialog ? TOOL_SELECT : TOOL_TEXT) << c.setting << c.control;
    }
    ini_close();
}

TEST_F(ToolSelect, OnlyAnotherToolThanZoomEndsTextAndDimensionEditing)
{
    struct Case {
        int32_t current, chosen;
        const char* ends;  // or null
    } cases[] = {
        {TOOL_TEXT, TOOL_ZOOM, nullptr},
        {TOOL_TEXT, TOOL_SELECT, "tedit"},
        {TOOL_DIMENSION, TOOL_ZOOM, nullptr},
        {TOOL_DIMENSION, TOOL_DIMENSION_VARIANT, nullptr},
        {TOOL_DIMENSION, TOOL_FRAME, "meas"},
        {TOOL_DIMENSION_VARIANT, TOOL_SELECT, "meas"},
    };
    for (const Case& c : cases) {
        // With the text tool a text is being edited in place.
        DocObject* text = nullptr;
        if (c.current == TOOL_TEXT) {
            text = obj_create(doc, OBJ_TEXT);
            text->tail.text.text = strdup("A");
            text->height = 10.0;
            text->width_factor = 1.0;
            sel_clear(doc, 0);
            sel_add(doc, text, 1, 0);
            ASSERT_EQ(tedit_start(doc), 1);
        }
        start(c.current, TOOL_SELECT);
        // With a dimension tool measuring mode is on.
        const bool dimension = c.current == TOOL_DIMENSION || c.current == TOOL_DIMENSION_VARIANT;
        if (dimension) {
            ASSERT_EQ(meas_mode_enter(doc), 0);
        }
        tool_select(doc, c.chosen);
        if (text) {
            EXPECT_EQ(tedit_is_open(), c.ends == nullptr) << c.current << " -> " << c.chosen;
            if (tedit_is_open()) tedit_end(doc);
            obj_unlink_free(doc, text, 0, 1);
            doc->current_object = nullptr;
        } else if (dimension) {
            EXPECT_EQ(doc->measurements->active, c.ends ? 0 : 1) << c.current << " -> " << c.chosen;
            meas_mode_leave(doc);
        }
    }
    // Outside an ordinary document window dimension editing is left alone.
    doc->kind = WINKIND_PLOT_DOCUMENT;
    start(TOOL_DIMENSION, TOOL_SELECT);
    ASSERT_EQ(meas_mode_enter(doc), 0);
    tool_select(doc, TOOL_FRAME);
    EXPECT_EQ(doc->measurements->active, 1);
    meas_mode_leave(doc);
    tool_select(doc, TOOL_DIMENSION);
    EXPECT_EQ(doc->measurements->active, 0);
    doc->kind = WINKIND_DOCUMENT;
}

TEST_F(ToolSelect, ContextPalettesFollowTheCurrentTool)
{
    struct Case {
        int32_t tool;
        bool control;
        int32_t first_cell;
        int columns, rows;
        int32_t tool_after;
    } cases[] = {
        {TOOL_SELECT, false, TOOL_SELECT, 5, 3, TOOL_SELECT},
        {TOOL_SLANT, false, TOOL_SELECT, 4, 1, TOOL_SLANT},
        {TOOL_ROTATE, false, TOOL_SELECT, 4, 1, TOOL_ROTATE},
        {TOOL_DISTORT, false, TOOL_SELECT, 3, 1, TOOL_DISTORT},
        {TOOL_DIMENSION, false, TOOL_SELECT, 4, 1, TOOL_DIMENSION},
        {TOOL_MEASURE, false, TOOL_SELECT, 2, 1, TOOL_MEASURE},
        {TOOL_MEASURE, true, TOOL_SELECT, 5, 3, TOOL_SELECT},  // Control: the selection tool first
    };
    for (const Case& c : cases) {
        start(c.tool, TOOL_SELECT);
        doc->control_down = c.control;
        doc->pointer_v = 300;
        doc->pointer_h = 400;
        EXPECT_EQ(tool_context_palette(doc), 1);
        ASSERT_EQ(tool_palette_stack.depth, 1) << c.tool;
        PaletteSlot* s = tool_palette_top();
        EXPECT_EQ(s->columns, c.columns) << c.tool;
        EXPECT_EQ(s->rows, c.rows) << c.tool;
        EXPECT_EQ(s->list[0], c.first_cell);
        EXPECT_EQ(s->open_subpalette, -1);
        EXPECT_EQ(s->move, tool_palette_all_hover);
        EXPECT_EQ(doc->tool, c.tool_after) << c.tool;
        // The default palette starts just below the pointer, the others centre
        // their first cell under it.
        EXPECT_EQ(s->rect.top, c.columns == 2 ? 318 : 282) << c.tool;
    }
}

TEST_F(ToolSelect, AllToolsPaletteOpensSubPalettesAndActsOnTheirCells)
{
    struct Case {
        int cell;  // of the all-tools palette
        int32_t owner;
        int sub_cell, sub_columns;
        MENU_TAG command;
        int32_t tool, submode;
        const char* effect;  // "mirrored" (the second flag), "aligned" (centred), or null
    } cases[] = {
        {1, TOOL_ZOOM, 0, 4, 0, TOOL_ZOOM, 0, nullptr},
        {1, TOOL_ZOOM, 1, 4, 1027, TOOL_SELECT, 0, nullptr},
        {1, TOOL_ZOOM, 3, 4, 1026, TOOL_SELECT, 0, nullptr},
        {12, TOOL_DISTORT, 1, 3, 0, TOOL_DISTORT, 1, nullptr},
        {13, TOOL_MIRROR, 2, 4, 0, TOOL_SELECT, 0, "mirrored"},
        {14, TOOL_ALIGN, 4, 3, 0, TOOL_SELECT, 0, "aligned"},
    };
    for (const Case& c : cases) {
        start();
        DocObject* frame = select_frame();
        frame->x = 3;
        obj_recompute(doc, frame);
        forget();
        doc->pointer_v = 300;
        doc->pointer_h = 500;
        tool_context_palette(doc);
        move_in_top((short)(36 * (c.cell / 5) + 10), (short)(36 * (c.cell % 5) + 10));
        ASSERT_EQ(tool_palette_stack.depth, 2) << c.owner;
        EXPECT_EQ(tool_palette_stack.slots[0].open_subpalette, c.owner);
        EXPECT_EQ(tool_palette_top()->move, tool_subpalette_hover);
        move_in_top((short)(36 * (c.sub_cell / c.sub_columns) + 10), (short)(36 * (c.sub_cell % c.sub_columns) + 10));
        release();
        EXPECT_EQ(tool_palette_stack.depth, 0) << c.owner;
        EXPECT_EQ(doc->interaction, IA_NONE);
        if (c.command) {
            ASSERT_EQ(commands().size(), 1u) << c.owner;
            EXPECT_EQ(commands()[0], c.command);
        }
        EXPECT_EQ(doc->tool, c.tool) << c.owner << "/" << c.sub_cell;
        EXPECT_EQ(docwin_of(doc)->tool_submode, c.submode) << c.owner << "/" << c.sub_cell;
        const bool mirrored = frame->mirror_y == 1 && frame->mirror_x == 0;
        const double centre_x = doc->margin_left + (doc->page_width - doc->margin_right - doc->margin_left) / 2;
        const bool aligned = std::abs((frame->bbox.left + frame->bbox.right) / 2 - centre_x) < 1e-6;
        EXPECT_EQ(mirrored, c.effect && std::string(c.effect) == "mirrored") << c.owner;
        if (c.effect && std::string(c.effect) == "aligned") {
            EXPECT_TRUE(aligned);
        }
        obj_unlink_free(doc, nullptr, 0, 0);
    }
}

TEST_F(ToolSelect, LeavingASubPaletteBackIntoItsParentClosesIt)
{
    start();
    doc->doc_flags &= ~DOC_MODIFIED;
    doc->pointer_v = 300;
    doc->pointer_h = 500;
    tool_context_palette(doc);
    const RCT parent = tool_palette_top()->rect;
    move_in_top(10, 46);  // the zoom cell
    ASSERT_EQ(tool_palette_stack.depth, 2);
    // Back over the parent's zoom cell: the sub-palette stays.
    move_to(PNT{(short)(parent.top + 12), (short)(parent.left + 40)});
    EXPECT_EQ(tool_palette_stack.depth, 2);
    // Over another cell of the parent: it closes, the parent stays.
    move_to(PNT{(short)(parent.top + 12), (short)(parent.left + 12)});
    EXPECT_EQ(tool_palette_stack.depth, 1);
    EXPECT_EQ(tool_palette_top()->open_subpalette, -1);
    // The next move over the parent highlights there again.
    move_to(PNT{(short)(parent.top + 12), (short)(parent.left + 12)});
    EXPECT_EQ(tool_palette_top()->highlighted, 0);
    // Over the alignment cell its sub-palette opens, to the left.
    move_to(PNT{(short)(parent.top + 80), (short)(parent.left + 150)});
    ASSERT_EQ(tool_palette_stack.depth, 2);
    EXPECT_EQ(tool_palette_top()->rect.right, parent.left + 144 + 18 - 1);
    // Released outside every palette: all close, nothing happens.
    move_to(PNT{(short)(parent.bottom + 200), (short)(parent.left + 12)});
    release();
    EXPECT_EQ(tool_palette_stack.depth, 0);
    EXPECT_EQ(doc->tool, TOOL_SELECT);
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(doc->doc_flags & DOC_MODIFIED);
}

TEST_F(ToolSelect, AllToolsPaletteChoosesATool)
{
    start();
    doc->pointer_v = 300;
    doc->pointer_h = 500;
    tool_context_palette(doc);
    move_in_top(46, 10);  // row 1, column 0: the frame tool
    release();
    EXPECT_EQ(tool_palette_stack.depth, 0);
    EXPECT_EQ(doc->tool, TOOL_FRAME);
    EXPECT_EQ(docwin_of(doc)->previous_tool, TOOL_SELECT);
}

TEST_F(ToolSelect, TheTransformPalettesNumericCellOpensTheMatchingDialog)
{
    struct Case {
        int32_t tool;
        MENU_TAG command;
    } cases[] = {{TOOL_SLANT, 770}, {TOOL_ROTATE, 769}};
    for (const Case& c : cases) {
        start(c.tool, TOOL_SELECT);
        doc->pointer_v = 300;
        doc->pointer_h = 500;
        tool_context_palette(doc);
        move_in_top(10, 82);  // cell 2: 52
        release();
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0], c.command);
        EXPECT_EQ(doc->tool, c.tool);
    }
    // Its other cells choose tools.
    start(TOOL_ROTATE, TOOL_FRAME);
    tool_context_palette(doc);
    move_in_top(10, 10);
    release();
    EXPECT_EQ(doc->tool, TOOL_SELECT);
}

TEST_F(ToolSelect, MirrorAndAlignmentFlyoutsActAndReturnToThePreviousTool)
{
    struct Case {
        int32_t tool;
        short dv, dh;
        const char* effect;  // "mirrored", "aligned" or null
    } cases[] = {
        {TOOL_MIRROR, 10, 46, "mirrored"},  // the first flag
        {TOOL_ALIGN, 46, 46, "aligned"},    // centred on the margins
        {TOOL_ALIGN, 10, 400, nullptr},     // nothing chosen
    };
    for (const Case& c : cases) {
        start(TOOL_FRAME);
        DocObject* frame = select_frame();
        frame->x = 3;
        obj_recompute(doc, frame);
        forget();
        doc->doc_flags &= ~DOC_MODIFIED;
        tool_select(doc, c.tool);
        ASSERT_EQ(tool_palette_stack.depth, 1);
        EXPECT_EQ(doc->tool, c.tool);
        move_in_top(c.dv, c.dh);
        release();
        EXPECT_EQ(doc->tool, TOOL_FRAME) << c.tool;
        const std::string effect = c.effect ? c.effect : "";
        EXPECT_EQ(frame->mirror_x == 1, effect == "mirrored") << c.tool;
        EXPECT_EQ((doc->doc_flags & DOC_MODIFIED) != 0, !effect.empty()) << c.tool;
        if (effect == "aligned") {
            const double centre_x = doc->margin_left + (doc->page_width - doc->margin_right - doc->margin_left) / 2;
            EXPECT_NEAR((frame->bbox.left + frame->bbox.right) / 2, centre_x, 1e-6);
        }
        obj_unlink_free(doc, nullptr, 0, 0);
    }
}

}  // namespace
