// The tool strip and the flyout palettes: the active list by window kind,
// the strip hit test, button faces read back from PNG snapshots, cursors,
// the current tool's one-step memory, palette placement, hover, closing
// results, the depth limit and the background put back under a palette.
#include "ui/tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolkit/backend.h"
#include "tool_fixture.h"

namespace {

// The value has the form 0xRRGGBB with a zero top byte, which is the form the snapshot pixels are
// compared in: rgb(229, 244, 252) gives 0xE5F4FC. Components are not masked, so each must lie in
// 0..255 or it spills into its neighbour.
constexpr uint32_t rgb(int r, int g, int b)
{
    return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

// Two ways of reading the window back: shot() for checking single points through px.at(x, y),
// pixels() for comparing the whole client area with ==. Mind the argument order: px.at takes x
// first, while PNT and RCT put the vertical coordinate first.
class ToolStrip : public tool_test::ToolDoc {
  protected:
    // The window's pixels as the user sees them, saved as PNG and read back
    // with libpng.
    PngPixels shot()
    {
        // Each call overwrites the same file, so a test that needs two states keeps the returned
        // PngPixels. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value; after a failed save the test goes on with whatever was
        // read.
        std::string path = root + "/shot.png";
        EXPECT_TRUE(xvt_headless_save_png(doc->window, path.c_str()));
        PngPixels px;
        std::string err;
        EXPECT_TRUE(png_read_pixels(path, px, &err)) << err;
        return px;
    }

    // The client pixels straight from the toolkit, to compare whole areas.
    std::vector<uint32_t> pixels()
    {
        // Cairo requires the flush before its memory is read directly, or pending drawing could be
        // missing from the data. A row may be padded, so rows are found by the stride in bytes and
        // not by width times four. The mask drops the top byte, which carries no colour, so that
        // it cannot make equal pictures differ.
        cairo_surface_t* s = xvt_win_surface(doc->window);
        cairo_surface_flush(s);
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        std::vector<uint32_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
        return out;
    }

    // Bands are 8 pixels high and alternate by (y / 8) % 2, so rows 0 to 7 are blue and rows 8 to
    // 15 red. The hollow pen keeps outlines from adding a third colour at the seams. The last band
    // may reach below the client area.
    void paint_background()
    {
        // Stripes, so that anything left behind shows.
        RCT client;
        xvt_vobj_get_client_rect(doc->window, &client);
        xvt_dwin_set_std_cpen(doc->window, STD_PEN_HOLLOW);
        for (int y = 0; y < client.bottom; y += 8) {
            CBRUSH b{PAT_SOLID, (y / 8) % 2 ? XVT_MAKE_COLOR(200, 60, 40) : XVT_MAKE_COLOR(30, 120, 200)};
            xvt_dwin_set_cbrush(doc->window, &b);
            RCT band{(short)y, 0, (short)(y + 8), client.right};
            xvt_dwin_draw_rect(doc->window, &band);
        }
    }
};

// The same id can have different positions, or none, depending on the kind bits: TOOL_SELECT is
// first in a plain document window and absent while text is edited. Positions count from 1 and -1
// means not in the list, so a result must be checked before it is used to index a table.
TEST_F(ToolStrip, ActiveListFollowsTheWindowKind)
{
    struct Case {
        uint32_t kind;
        int32_t tool;
        int index;
    } cases[] = {
        {WINKIND_DOCUMENT, TOOL_SELECT, 1},
        {WINKIND_DOCUMENT, TOOL_ALIGN, 14},
        {WINKIND_DOCUMENT, TOOL_COLOUR, -1},  // only in the all-tools palette
        {WINKIND_DOCUMENT | WINKIND_POINT_EDIT, 58, 13},
        {WINKIND_DOCUMENT | WINKIND_POINT_EDIT, TOOL_EMPTY, 15},
        {WINKIND_DOCUMENT | WINKIND_TEXT_EDIT, 66, 11},
        {WINKIND_DOCUMENT | WINKIND_TEXT_EDIT, TOOL_SELECT, -1},
        // The point editor wins over the text editor.
        {WINKIND_DOCUMENT | WINKIND_POINT_EDIT | WINKIND_TEXT_EDIT, 12, 12},
    };
    for (const Case& c : cases) {
        doc->kind = c.kind;
        EXPECT_EQ(tool_index(doc, c.tool), c.index) << c.kind << " " << c.tool;
    }
    // The search itself takes any list with its length. A null list answers -1 even when the
    // length given is 3.
    EXPECT_EQ(list_find_index(tool_list_textedit, TOOL_TEXTEDIT_COUNT, 63), 4);
    EXPECT_EQ(list_find_index(tool_list_textedit, TOOL_TEXTEDIT_COUNT, 99), -1);
    EXPECT_EQ(list_find_index(nullptr, 3, 1), -1);
}

// The position is v / 36 + 1: 35 gives 1, 36 gives 2, 503 gives 14 and 504 gives 15. The result is
// not clamped to the list, so the caller has to compare it with the count. The call also has a
// side effect, storing Shift and Control of the event in the document.
TEST_F(ToolStrip, HitIndexCountsCellsFromTheStripTopAndKeepsTheModifiers)
{
    struct Case {
        short v;
        bool shift, control;
        int position;
    } cases[] = {{0, false, false, 1},
                 {35, true, false, 1},
                 {36, false, true, 2},
                 {503, false, false, 14},
                 {504, false, false, 15}};  // below the last of 14 tools
    for (const Case& c : cases) {
        EVENT ev{};
        ev.type = E_MOUSE_DOWN;
        ev.v.mouse.where = PNT{c.v, 10};
        ev.v.mouse.shift = c.shift;
        ev.v.mouse.control = c.control;
        EXPECT_EQ(tool_hit_index(doc, &ev), c.position) << c.v;
        EXPECT_EQ(doc->shift_down, c.shift);
        EXPECT_EQ(doc->control_down, c.control);
    }
    int count = 0;
    tool_active_list(doc, &count);
    EXPECT_EQ(count, 14) << "a press at position 15 finds no tool";
}

// Every face has two vertical gradients that meet at the middle row. For the face from row 100 to
// 138 the middle is 119, so row 118 ends the upper half and row 119 starts the lower one. Pressing
// changes the colours of both halves and swaps the edges: grey at the top and left with white
// below, instead of white at the top and left with dark grey below.
TEST_F(ToolStrip, ButtonFacesShowTheirGradientsAtTheTopAndBottomOfEachHalf)
{
    struct Case {
        int16_t pressed;
        uint32_t upper_top, upper_bottom, lower_top, lower_bottom;
        uint32_t top_edge, left_edge, bottom_edge;
    } cases[] = {
        {1, rgb(229, 244, 252), rgb(196, 229, 246), rgb(152, 209, 239), rgb(104, 179, 219), rgb(160, 160, 160),
         rgb(160, 160, 160), rgb(255, 255, 255)},
        {0, rgb(242, 242, 242), rgb(235, 235, 235), rgb(221, 221, 221), rgb(207, 207, 207), rgb(255, 255, 255),
         rgb(255, 255, 255), rgb(105, 105, 105)},
    };
    for (const Case& c : cases) {
        // A 38 x 38 face as a strip cell paints it: from 100, 200 to 138, 238.
        RCT r{100, 200, 138, 238};
        tool_draw_button_face(doc->window, c.pressed, 0, &r);
        PngPixels px = shot();
        const int mid = 100 + 38 / 2;
        // Three columns, near the left edge, in the middle and near the right edge, must agree,
        // which shows that the colour changes only from row to row. Rows 102 and 135 lie two
        // pixels inside the first and last rows, clear of the edge lines.
        for (int x : {202, 220, 235}) {
            EXPECT_EQ(px.at(x, 102), c.upper_top) << c.pressed << " x " << x;
            EXPECT_EQ(px.at(x, mid - 1), c.upper_bottom) << c.pressed << " x " << x;
            EXPECT_EQ(px.at(x, mid), c.lower_top) << c.pressed << " x " << x;
            EXPECT_EQ(px.at(x, 135), c.lower_bottom) << c.pressed << " x " << x;
        }
        EXPECT_EQ(px.at(220, 100), c.top_edge) << c.pressed;
        EXPECT_EQ(px.at(200, 120), c.left_edge) << c.pressed;
        // Row 137 is the last one painted, because the bottom of the rectangle, 138, is exclusive.
        EXPECT_EQ(px.at(220, 137), c.bottom_edge) << c.pressed;
        // The disabled state looks the same in the classic face.
        tool_draw_button_face(doc->window, c.pressed, 1, &r);
        PngPixels again = shot();
        EXPECT_EQ(again.at(220, 102), c.upper_top);
    }
}

TEST_F(ToolStrip, StripShowsEveryToolWithTheCurrentOnePressed)
{
    // Only the field is set here, so the pressed cell and the cursor checked below must both come
    // from tool_draw_strip.
    doc->tool = TOOL_ZOOM;
    tool_draw_strip(doc);
    PngPixels px = shot();
    // Cell p spans 36 (p - 1) .. 36 p and is painted one pixel wider on
    // every side; the left gradient column at x 2 is clear of the icon.
    auto upper_top = [&](int p) { return px.at(2, 36 * (p - 1) + 1); };
    EXPECT_EQ(upper_top(1), rgb(242, 242, 242)) << "selection released";
    EXPECT_EQ(upper_top(2), rgb(229, 244, 252)) << "zoom pressed";
    // The zoom cell spans rows 36 to 72 and is painted from 35 to 73. Row 70 is therefore 35 rows
    // into the face, the same place as row 135 in the face starting at 100, where the lower
    // gradient ends.
    EXPECT_EQ(px.at(2, 36 + 34), rgb(104, 179, 219));
    for (int p = 3; p <= 14; ++p) EXPECT_EQ(upper_top(p), rgb(242, 242, 242)) << p;
    // Each cell carries its icon: some ink in the middle of every cell.
    for (int p = 1; p <= 14; ++p) {
        // Ink is counted by the blue byte in the 20 by 20 pixels at the middle of the cell. The
        // gradient colours of both faces have blue values of 207 or more, well above the limit of
        // 0x90 (144), so the face itself adds nothing to the count.
        int ink = 0;
        for (int y = 36 * (p - 1) + 8; y < 36 * p - 8; ++y)
            for (int x = 8; x < 28; ++x) ink += (px.at(x, y) & 0xFF) < 0x90;
        EXPECT_GT(ink, 4) << "cell " << p;
    }
    // Below the last cell the strip is a plain button-face area.
    EXPECT_EQ(px.at(18, 530), rgb(240, 240, 240));
    EXPECT_EQ(xvt_win_get_cursor(doc->window), 128) << "the zoom cursor";
}

TEST_F(ToolStrip, EveryToolIdHasAnIconAndAMissingIconLeavesTheCellUndrawn)
{
    // The range runs past both ends of the usual ids on purpose of the lookup: whatever id is
    // given, the icon number returned must be one that can be drawn, and 0 is the success result.
    for (int id = -1; id <= 106; ++id) {
        int icon = tool_icon_id(id);
        EXPECT_EQ(tool_draw_cell(doc->window, icon, PNT{200, 300}, PNT{236, 336}, 0, 0), 0) << id;
    }
    EXPECT_EQ(tool_icon_id(36), TOOL_BLANK_ICON);
    EXPECT_EQ(tool_icon_id(106), TOOL_BLANK_ICON);
    EXPECT_EQ(tool_icon_id(43), 129) << "rotation shares its icon with tool 8";
    // The cell is asked for in the pressed state, so a face painted before the icon lookup failed
    // would show in the comparison. The failure has to be found before anything is drawn.
    std::vector<uint32_t> before = pixels();
    EXPECT_EQ(tool_draw_cell(doc->window, 999, PNT{200, 400}, PNT{236, 436}, 1, 0), -20);
    EXPECT_TRUE(pixels() == before);
}

// The cursor depends on the kind, the tool, the sub-mode and the window's descriptor table
// together. The kind decides the tool's position, and the table and count must belong to the same
// list. For the distortion tool the sub-mode is added to the first cursor: 134 for 0, 136 for 2.
TEST_F(ToolStrip, CursorFollowsTheToolAndItsSubMode)
{
    struct Case {
        uint32_t kind;
        const ToolDescriptor* table;
        int count;
        int32_t tool, submode;
        int cursor;
    } cases[] = {
        {WINKIND_DOCUMENT, tool_descriptors, 14, TOOL_SELECT, 0, CURSOR_ARROW},
        {WINKIND_DOCUMENT, tool_descriptors, 14, TOOL_TEXT, 0, CURSOR_IBEAM},
        {WINKIND_DOCUMENT, tool_descriptors, 14, TOOL_MEASURE, 0, 143},
        {WINKIND_DOCUMENT, tool_descriptors, 14, TOOL_DISTORT, 0, 134},
        {WINKIND_DOCUMENT, tool_descriptors, 14, TOOL_DISTORT, 2, 136},
        {WINKIND_DOCUMENT, tool_descriptors, 14, TOOL_DISTORT, -1, 0},  // no sub-mode: the plain cursor
        {WINKIND_DOCUMENT | WINKIND_POINT_EDIT, tool_descriptors_digitize, 15, TOOL_DIGI_CORNER, 53, 253},
        {WINKIND_DOCUMENT | WINKIND_POINT_EDIT, tool_descriptors_digitize, 15, TOOL_DIGI_CORNER, 54, 254},
        {WINKIND_DOCUMENT | WINKIND_POINT_EDIT, tool_descriptors_digitize, 15, 58, 0, 149},
        {WINKIND_DOCUMENT | WINKIND_TEXT_EDIT, tool_descriptors_textedit, 11, 63, 0, 150},
    };
    for (const Case& c : cases) {
        doc->kind = c.kind;
        docwin_of(doc)->tool_table = c.table;
        docwin_of(doc)->tool_count = c.count;
        doc->tool = c.tool;
        docwin_of(doc)->tool_submode = c.submode;
        // Cursor 77 is a marker that no case expects. It shows that each cursor was really set by
        // the call and not left from the case before.
        xvt_win_set_cursor(doc->window, 77);
        tool_set_cursor(doc);
        EXPECT_EQ(xvt_win_get_cursor(doc->window), c.cursor) << c.tool << "/" << c.submode;
    }
    // A tool outside the active list, or a position beyond the table,
    // leaves the cursor.
    doc->kind = WINKIND_DOCUMENT;
    // The last case left the text editor's table in place, so table and count are put back to
    // match the plain document kind.
    docwin_of(doc)->tool_table = tool_descriptors;
    docwin_of(doc)->tool_count = 14;
    doc->tool = TOOL_DIMENSION_VARIANT;
    xvt_win_set_cursor(doc->window, 77);
    tool_set_cursor(doc);
    EXPECT_EQ(xvt_win_get_cursor(doc->window), 77);
    // The alignment tool is at position 14, so a count of 13 puts it just beyond the table
    // although the active list still contains it.
    doc->tool = TOOL_ALIGN;
    docwin_of(doc)->tool_count = 13;
    tool_set_cursor(doc);
    EXPECT_EQ(xvt_win_get_cursor(doc->window), 77);
}

// There is one remembered tool, not a stack. After pushing slant and then rotation, slant is
// remembered and the tool before it is lost. A pop copies the remembered tool back without
// exchanging the two, so a second pop stays on slant and does not return to rotation.
TEST_F(ToolStrip, PushRemembersOneToolAndTwoPopsGoNoFurther)
{
    tool_draw_strip(doc);
    tool_push(doc, TOOL_SLANT);
    tool_push(doc, TOOL_ROTATE);
    EXPECT_EQ(doc->tool, TOOL_ROTATE);
    EXPECT_EQ(docwin_of(doc)->previous_tool, TOOL_SLANT);
    // The strip is not drawn again by the test after the first line, so the new faces show that
    // push and pop repaint the cells themselves.
    PngPixels px = shot();
    EXPECT_EQ(px.at(2, 36 * 10 + 1), rgb(229, 244, 252)) << "rotation (position 11) pressed";
    EXPECT_EQ(px.at(2, 36 * 9 + 1), rgb(242, 242, 242)) << "slant released";
    tool_pop(doc);
    EXPECT_EQ(doc->tool, TOOL_SLANT);
    tool_pop(doc);
    EXPECT_EQ(doc->tool, TOOL_SLANT);
    EXPECT_EQ(docwin_of(doc)->previous_tool, TOOL_SLANT);
    px = shot();
    EXPECT_EQ(px.at(2, 36 * 9 + 1), rgb(229, 244, 252));
    EXPECT_EQ(px.at(2, 36 * 10 + 1), rgb(242, 242, 242));
    EXPECT_EQ(xvt_win_get_cursor(doc->window), 133);
}

// Cells are 36 pixels, and a palette's rectangle measures 36 times its cells less 1. With the
// pointer at 300, 400 the anchor cell is centred by subtracting 18, giving 282, 382. Anchor 7 in
// five columns is row 1, column 2, so the origin moves back by 36 and 72 to 246, 310. Anchor -1
// starts 18 below the pointer instead. Near a border the palette is shifted, not shrunk, to keep
// top at 1 or more, left at 38 or more, and right and bottom at least 2 short of the client's.
TEST_F(ToolStrip, PalettesArePlacedAndKeptInsideTheClientRectangle)
{
    const RCT& client = doc->view.client_rect;
    // The widest unshifted case ends at column 561, so a narrower window would move it and spoil
    // the expected numbers.
    ASSERT_GT(client.right, 600);
    struct Case {
        const char* what;
        int flags, anchor, columns, rows;
        short v, h;  // the pointer
        RCT expect;
    } cases[] = {
        {"beside the alignment button", TOOL_PALETTE_AT_STRIP, TOOL_ALIGN, 3, 3, 0, 0, {468, 37, 575, 144}},
        {"first cell under the pointer", 0, 0, 5, 3, 300, 400, {282, 382, 389, 561}},
        {"cell 7 under the pointer", 0, 7, 5, 3, 300, 400, {246, 310, 353, 489}},
        {"just below the pointer", 0, -1, 2, 1, 300, 400, {318, 382, 353, 453}},
        {"near the left edge", 0, 0, 2, 1, 300, 40, {282, 38, 317, 109}},
        {"near the top edge", 0, 0, 2, 1, 5, 400, {1, 382, 36, 453}},
        {"near the right edge",
         0,
         0,
         4,
         1,
         300,
         (short)(client.right - 10),
         {282, (short)(client.right - 145), 317, (short)(client.right - 2)}},
        {"near the bottom edge",
         0,
         0,
         2,
         1,
         (short)(client.bottom - 10),
         400,
         {(short)(client.bottom - 37), 382, (short)(client.bottom - 2), 453}},
    };
    for (const Case& c : cases) {
        doc->pointer_v = c.v;
        doc->pointer_h = c.h;
        ASSERT_EQ(tool_palette_open(doc, nullptr, c.anchor, c.columns, c.rows, c.flags, tool_palette_hover, nullptr), 0)
            << c.what;
        const RCT& r = tool_palette_top()->rect;
        EXPECT_EQ(r.top, c.expect.top) << c.what;
        EXPECT_EQ(r.left, c.expect.left) << c.what;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.what;
        EXPECT_EQ(r.right, c.expect.right) << c.what;
        EXPECT_EQ(doc->interaction, IA_PALETTE);
        EXPECT_EQ(doc->button_down, 1);
        // Closing inside the loop matters: a palette opened while another is open is placed on the
        // parent's highlighted cell and not by the pointer.
        tool_palette_close(doc);
        EXPECT_EQ(doc->interaction, IA_NONE);
    }
}

// Cell 7 starts at 318, 454, so its centre is 336, 472. The flags choose which corner of the
// sub-palette touches that point: without flags it extends down and right, LEFT makes it end at
// column 471, and UP makes it end at row 335. The pointer position stored in the document plays no
// part.
TEST_F(ToolStrip, SubPalettesSitOnTheCentreOfTheParentsHighlightedCell)
{
    struct Case {
        int flags;
        RCT expect;
    } cases[] = {
        {0, {336, 472, 371, 615}},
        {TOOL_PALETTE_LEFT, {336, 328, 371, 471}},
        {TOOL_PALETTE_UP, {300, 472, 335, 615}},
        {TOOL_PALETTE_UP | TOOL_PALETTE_LEFT, {300, 328, 335, 471}},
    };
    doc->pointer_v = 300;
    doc->pointer_h = 400;
    ASSERT_EQ(tool_palette_open(doc, tool_list_palette, 0, 5, 3, 0, tool_palette_hover, nullptr), 0);
    // Cell 7: row 1, column 2.
    tool_palette_hover(doc, PNT{282 + 36 + 10, 382 + 72 + 10});
    ASSERT_EQ(tool_palette_top()->highlighted, 7);
    // The parent is hovered only once, so each new sub-palette relies on the parent keeping its
    // highlighted cell 7 while the one before was open and closed.
    for (const Case& c : cases) {
        ASSERT_EQ(tool_palette_open(doc, nullptr, 0, 4, 1, c.flags, tool_palette_hover, nullptr), 0);
        const RCT& r = tool_palette_top()->rect;
        EXPECT_EQ(r.top, c.expect.top) << c.flags;
        EXPECT_EQ(r.left, c.expect.left) << c.flags;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.flags;
        EXPECT_EQ(r.right, c.expect.right) << c.flags;
        tool_palette_close(doc);
        EXPECT_EQ(doc->interaction, IA_PALETTE) << "the parent is still open";
    }
}

// The cell is row times columns plus column, and the list turns it into a tool. Offset 40, 80 in
// five columns is row 1, column 2, so cell 7, which holds 40. Without a list the cell number
// itself is the answer: 50, 110 in four columns is 1 * 4 + 3 = 7. The answer -1 stands for an
// empty cell, a pointer outside and a tablet button 16 alike.
TEST_F(ToolStrip, ClosingAnswersTheHighlightedTool)
{
    static const int32_t with_gaps[4] = {38, -1, 40, -1};
    struct Case {
        const char* what;
        const int32_t* list;
        int columns, rows;
        std::vector<PNT> moves;  // offsets from the palette's top-left corner
        int32_t tablet_button;
        int32_t result;
    } cases[] = {
        {"a tool", tool_list_palette, 5, 3, {{40, 80}}, 0, 40},
        {"the last move counts", tool_list_palette, 5, 3, {{40, 80}, {5, 5}}, 0, TOOL_SELECT},
        {"edges belong to the palette", tool_list_palette, 5, 3, {{107, 179}}, 0, TOOL_ALIGN},
        {"an empty cell", with_gaps, 4, 1, {{10, 80}, {10, 40}}, 0, -1},
        {"moved out again", tool_list_palette, 5, 3, {{10, 10}, {10, 200}}, 0, -1},
        {"no list: the cell index", nullptr, 4, 2, {{50, 110}}, 0, 7},
        {"tablet button 16", tool_list_palette, 5, 3, {{40, 80}}, 16, -1},
    };
    doc->pointer_v = 300;
    doc->pointer_h = 400;
    for (const Case& c : cases) {
        ASSERT_EQ(tool_palette_open(doc, c.list, 0, c.columns, c.rows, 0, tool_palette_hover, nullptr), 0);
        PaletteSlot* s = tool_palette_top();
        for (PNT m : c.moves) tool_palette_hover(doc, PNT{(short)(s->rect.top + m.v), (short)(s->rect.left + m.h)});
        doc->tablet_button = c.tablet_button;
        EXPECT_EQ(tool_palette_close(doc), c.result) << c.what;
        // Closing replaces the cell number in the slot with the answer, so afterwards highlighted
        // holds a tool id when there was a list. The slot is read by index because it is no longer
        // the top of the stack.
        EXPECT_EQ(tool_palette_stack.slots[0].highlighted, c.result) << c.what;
        // The button stays in the document until it is cleared and would otherwise cancel the
        // choice of a later palette.
        doc->tablet_button = 0;
    }
}

TEST_F(ToolStrip, AFourthPaletteIsRefused)
{
    doc->pointer_v = 300;
    doc->pointer_h = 400;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(tool_palette_open(doc, tool_list_palette, 0, 5, 3, 0, tool_palette_hover, nullptr), 0);
        // Highlighting the first cell gives the next palette a parent cell to sit on.
        tool_palette_hover(doc,
                           PNT{(short)(tool_palette_top()->rect.top + 5), (short)(tool_palette_top()->rect.left + 5)});
    }
    EXPECT_EQ(tool_palette_stack.depth, 3);
    // A refused opening leaves the stack as it was, so the caller must not close a palette for it,
    // or it would close the third one.
    EXPECT_EQ(tool_palette_open(doc, nullptr, 0, 2, 1, 0, tool_palette_hover, nullptr), -1);
    EXPECT_EQ(tool_palette_stack.depth, 3);
    for (int i = 3; i > 1; --i) {
        tool_palette_close(doc);
        EXPECT_EQ(doc->interaction, IA_PALETTE);
    }
    tool_palette_close(doc);
    EXPECT_EQ(tool_palette_stack.depth, 0);
    EXPECT_EQ(doc->interaction, IA_NONE);
    // Closing with nothing open also answers -1, the same as nothing chosen, and must not take the
    // depth below 0. Only the depth tells the two apart.
    EXPECT_EQ(tool_palette_close(doc), -1) << "nothing open";
    EXPECT_EQ(tool_palette_stack.depth, 0);
}

TEST_F(ToolStrip, TheBackgroundComesBackPixelForPixel)
{
    paint_background();
    tool_draw_strip(doc);
    const std::vector<uint32_t> before = pixels();
    doc->pointer_v = 300;
    doc->pointer_h = 400;
    ASSERT_EQ(tool_palette_open(doc, tool_list_palette, 0, 5, 3, 0, tool_palette_hover, nullptr), 0);
    const RCT top = tool_palette_top()->rect;
    PngPixels open = shot();
    EXPECT_EQ(open.at(top.left - 1, top.top + 50), 0u) << "the black frame";
    EXPECT_EQ(open.at(top.left + 2, top.top + 1), rgb(242, 242, 242)) << "a released cell";
    // Highlights come and go; a sub-palette opens over the first palette.
    tool_palette_hover(doc, PNT{(short)(top.top + 40), (short)(top.left + 80)});
    PngPixels lit = shot();
    // Highlighting inverts the colours, so 0xF2F2F2 becomes 0x0D0D0D. The point is two columns and
    // one row inside cell 7, on its face and clear of the icon.
    EXPECT_EQ(lit.at(top.left + 74, top.top + 37), 0xFFFFFFu - rgb(242, 242, 242)) << "inverted";
    // Moving to the first cell has to undo the inversion of cell 7 and also sets where the
    // sub-palette will sit. That one overlaps the parent, so what it covers includes parent
    // pixels.
    tool_palette_hover(doc, PNT{(short)(top.top + 5), (short)(top.left + 5)});
    ASSERT_EQ(tool_palette_open(doc, tool_grid_zoom, 0, 4, 1, TOOL_PALETTE_UP, tool_palette_hover, nullptr), 0);
    tool_palette_hover(doc,
                       PNT{(short)(tool_palette_top()->rect.top + 5), (short)(tool_palette_top()->rect.left + 50)});
    // Without this check the final comparison would also pass if nothing had been drawn at all.
    EXPECT_FALSE(pixels() == before);
    // The sub-palette closes first. In the other order, the parent's pixels lying under it would
    // be put back last and stay on the window.
    tool_palette_close(doc);
    tool_palette_close(doc);
    EXPECT_TRUE(pixels() == before);
}

TEST_F(ToolStrip, AnEmptyCellShowsTheBlankIconAndIdsBelowMinusOneNothing)
{
    static const int32_t list[3] = {TOOL_SELECT, -1, -2};
    paint_background();
    tool_draw_grid(doc, list, PNT{100, 100}, 3, 1);
    PngPixels px = shot();
    EXPECT_EQ(px.at(102, 101), rgb(242, 242, 242)) << "the tool's face";
    EXPECT_EQ(px.at(138, 101), rgb(242, 242, 242)) << "the empty cell's face";
    int ink = 0;
    // The middle of the second cell, which starts at column 136, is compared with column 144 of
    // the same row. The gradient changes only between rows, so any difference along a row would be
    // icon ink.
    for (int y = 108; y < 128; ++y)
        for (int x = 144; x < 164; ++x) ink += px.at(x, y) != px.at(144, y);
    EXPECT_EQ(ink, 0) << "the blank icon is empty";
    // Rows 110 and 300 both fall in odd stripes (13 and 37) and so have the same background
    // colour. Row 300 is outside the grid, which makes it a reference for an untouched third cell.
    EXPECT_EQ(px.at(190, 110), px.at(190, 300)) << "an id below -1 leaves the window";
}

}  // namespace
