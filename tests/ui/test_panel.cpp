// Property panels: records, the panel list, appending and finding items,
// the layout (rows, the right-hand group, items without room, hidden and
// collapsed items, docking), the accessors on valid and invalid panels, and
// the drawing with its changed-items mode.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "panel_fixture.h"

using panel_test::PanelWindow;

namespace {

// Packs a colour as 0xRRGGBB, the layout in which PngPixels::at returns a pixel, so rgb(64, 64,
// 64) is 0x404040. Nothing is masked: an argument above 255 would spill into the next channel.
constexpr uint32_t rgb(int r, int g, int b)
{
    return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

using Panels = PanelWindow;

TEST_F(Panels, NewPanelsJoinTheListAndFreedOnesLeaveIt)
{
    PropPanel* a = panel_new(win, 3, PANEL_DOCK_TOP, callback);
    PropPanel* b = panel_new(win, 0, PANEL_DOCK_BOTTOM, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(panel_list_first(), a);
    EXPECT_EQ(a->next, b);
    // PANEL_FRESH is added by panel_new itself and stays until the first append, which needs it to
    // give that item the wider gap.
    EXPECT_EQ(a->flags, PANEL_DOCK_TOP | PANEL_FRESH);
    // Three items were asked for, with ids equal to their indexes, and insertion starts behind
    // them at 3. An active index of -1 means that no text item has the focus.
    EXPECT_EQ(a->insert_at, 3);
    EXPECT_EQ(a->active, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a->items[i].id, i);
    char family[32] = "";
    xvt_font_get_family(a->font, family, sizeof family);
    EXPECT_STREQ(family, "courier");
    EXPECT_EQ(xvt_font_get_size(a->font), 8) << "a screen 1280 pixels wide";
    EXPECT_TRUE(panel_is_valid(a));
    EXPECT_EQ(panel_free(a), 0);
    // From here on a is a dangling address. It may be compared or passed to panel_is_valid, but
    // nothing may read through it.
    EXPECT_FALSE(panel_is_valid(a));
    ASSERT_EQ(destroyed().size(), 1u) << "told while its window exists";
    EXPECT_EQ(destroyed()[0], a);
    // Freeing the head must move the list's start to b and clear b's back link, or the list would
    // still lead into the freed record.
    EXPECT_EQ(panel_list_first(), b);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(panel_free(nullptr), 0);
    // Once the window has gone, nobody is told.
    xvt_vobj_destroy(win);
    panel_free(b);
    EXPECT_EQ(destroyed().size(), 1u);
}

TEST_F(Panels, AppendingInsertsAtTheInsertionIndexAndOnlyTheFirstGetsTheGap)
{
    PropPanel* p = panel_new(win, 0, PANEL_DOCK_TOP, nullptr);
    ASSERT_NE(p, nullptr);
    // The last argument is the gap. Both items ask for 2, so a different result for the first one
    // comes from the panel and not from the records.
    PropPanelItem a = item(PANEL_LABEL, 5, 0, 2), b = item(PANEL_LABEL, 6, 0, 2);
    // The append returns the new item's id, counted up from 0, and not its position. The two
    // differ as soon as something is inserted in front.
    EXPECT_EQ(panel_append_item(p, &a), 0);
    EXPECT_EQ(panel_append_item(p, &b), 1);
    EXPECT_EQ(p->items[0].gap, 6) << "the first item of a fresh panel";
    EXPECT_EQ(p->items[1].gap, 2);
    EXPECT_FALSE(p->flags & PANEL_FRESH);
    // Inserting at 0 pushes the older items one place along: the new item gets the next id, 2, at
    // index 0, and id 0 is then found at index 1. The insertion index moves on to 1, so a further
    // append would land behind the new item.
    p->insert_at = 0;
    PropPanelItem front = item(PANEL_INTEGER, 3);
    EXPECT_EQ(panel_append_item(p, &front), 2);
    EXPECT_EQ(p->items[0].id, 2);
    EXPECT_EQ(p->items[0].type, PANEL_INTEGER);
    EXPECT_EQ(p->insert_at, 1);
    EXPECT_EQ(panel_find_item(p, 2), 0);
    EXPECT_EQ(panel_find_item(p, 0), 1);
    // An insertion index of -1 means the end: with three items present the new one gets id 3 at
    // index 3.
    p->insert_at = -1;
    EXPECT_EQ(panel_append_item(p, &front), 3);
    EXPECT_EQ(p->items[3].id, 3);
    // This record was never entered in the panel list, so the append refuses it with -1 instead of
    // an id.
    PropPanel outside{};
    EXPECT_EQ(panel_append_item(&outside, &front), -1);
}

TEST_F(Panels, FindingSearchesFromTheIdInBothDirections)
{
    PropPanel* p = panel_new(win, 4, 0, nullptr);
    ASSERT_NE(p, nullptr);
    // Each id is out of place on purpose. Taking the id as the starting index, 1 lies one step to
    // the right (index 2), 2 lies two steps to the left (index 0), and 7 is beyond the four items
    // yet must be found at index 3.
    const int32_t ids[4] = {2, 0, 1, 7};
    for (int i = 0; i < 4; ++i) p->items[i].id = ids[i];
    struct Case {
        // The last three ids are in no item. 3 is a valid index, but index 3 holds id 7, so an
        // answer taken from the position alone would be wrong; -1 and 99 must not be used as
        // indexes at all.
        int32_t id, index;
    } cases[] = {{1, 2}, {2, 0}, {0, 1}, {7, 3}, {3, -1}, {-1, -1}, {99, -1}};
    for (const Case& c : cases) EXPECT_EQ(panel_find_item(p, c.id), c.index) << c.id;
}

TEST_F(Panels, RowsBreakAfterANewRowItemAndGiveTheHeight)
{
    const int H = row_height();
    PropPanel* p = panel_new(win, 0, PANEL_DOCK_TOP, nullptr);
    // The flag breaks the row before the item that carries it: B itself opens the second row and C
    // follows it there.
    PropPanelItem a = item(PANEL_LABEL, 5), b = item(PANEL_LABEL, 5, PITEM_NEW_ROW), c = item(PANEL_LABEL, 5);
    panel_append_item(p, &a);
    panel_append_item(p, &b);
    panel_append_item(p, &c);
    // Mode 0 lays the panel out. The item rectangles read below come from this pass, so it has to
    // follow every change of items or docking.
    panel_redraw(p, 0);
    RCT ra, rb, rc;
    panel_get_item_rect(p, 0, &ra);
    panel_get_item_rect(p, 1, &rb);
    panel_get_item_rect(p, 2, &rc);
    EXPECT_EQ(p->rect.top, 0);
    // The panel counts H + 2 for each of the two rows and 2 more, while the rows themselves stand
    // H apart. With H = 24 the panel is 54 high and B lies 24 below A.
    EXPECT_EQ(p->rect.bottom - p->rect.top, (H + 2) * 2 + 2);
    EXPECT_EQ(rb.top - ra.top, H) << "B starts row 2";
    EXPECT_EQ(rc.top, rb.top) << "C stays beside B";
    EXPECT_EQ(ra.left, 12) << "6 from the edge and the gap of the first item";
    EXPECT_EQ(rb.left, 6);
    EXPECT_EQ(rc.left, rb.right + 3);
    // The width is measured with the window's current font, so the panel's font has to be set
    // first. A label of 5 characters is five widths of H plus 4: with an H 7 pixels wide, 39.
    panel_set_font(win);
    const int wh = xvt_dwin_get_text_width(win, "H", 1);
    EXPECT_EQ(ra.right - ra.left, 5 * wh + 4);
    EXPECT_EQ(panel_count_placed(p, 0), 3);
    // Docked at the bottom, the panel ends at the window's bottom.
    p->flags = (p->flags & ~PANEL_DOCK_TOP) | PANEL_DOCK_BOTTOM;
    // Changing the docking flag moves nothing by itself; the new layout does. The height stays the
    // same and is now measured upwards from the window's bottom.
    panel_redraw(p, 0);
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    EXPECT_EQ(p->rect.bottom, client.bottom);
    EXPECT_EQ(p->rect.top, client.bottom - ((H + 2) * 2 + 2));
}

TEST_F(Panels, TheRightHandGroupStandsInOrderBeforeTheRightEdge)
{
    PropPanel* p = panel_new(win, 3, PANEL_DOCK_TOP, nullptr);
    const int widths[3] = {20, 30, 40};
    // The fields are set one by one, so the items keep the ids 0 to 2 that panel_new gave them and
    // can be looked up without renumbering.
    for (int i = 0; i < 3; ++i) {
        p->items[i].type = PANEL_PROGRESS;
        p->items[i].width = widths[i];
        p->items[i].flags = PITEM_RIGHT;
    }
    panel_redraw(p, 0);
    RCT r[3];
    for (int i = 0; i < 3; ++i) panel_get_item_rect(p, i, &r[i]);
    EXPECT_EQ(r[0].right - r[0].left, 20);
    EXPECT_EQ(r[1].left, r[0].right + 3);
    EXPECT_EQ(r[2].left, r[1].right + 3);
    // Counted back from the panel's right edge R, the third bar ends at R - 9 and starts at R -
    // 49, the second covers R - 82 to R - 52, and the first R - 105 to R - 85. The order on the
    // screen is still that of the items.
    EXPECT_EQ(r[2].right, p->rect.right - 9);
}

TEST_F(Panels, AnItemWithoutRoomIsMovedOffAndItsNeighboursStay)
{
    PropPanel* p = panel_new(win, 3, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_PROGRESS, 100);
    p->items[1] = item(PANEL_PROGRESS, 900);  // the window is 800 wide
    p->items[2] = item(PANEL_PROGRESS, 50, PITEM_NEW_ROW);
    // Assigning a whole record overwrites the id from panel_new, and item() leaves it at 0.
    // Without the renumbering the lookups by id below would not reach items 1 and 2.
    for (int i = 0; i < 3; ++i) p->items[i].id = i;
    panel_redraw(p, 0);
    EXPECT_FALSE(panel_get_item_flags(p, 0) & PITEM_UNPLACED);
    // The second bar would have to end at 6 + 100 + 3 + 900 = 1009, beyond the window's 800. The
    // third one has room because it opens a row of its own.
    EXPECT_TRUE(panel_get_item_flags(p, 1) & PITEM_UNPLACED);
    EXPECT_FALSE(panel_get_item_flags(p, 2) & PITEM_UNPLACED);
    RCT r0, r1, r2;
    panel_get_item_rect(p, 0, &r0);
    panel_get_item_rect(p, 1, &r1);
    panel_get_item_rect(p, 2, &r2);
    // The items were put into their slots directly and not appended, so the first one has no extra
    // gap and starts at 6 instead of 12.
    EXPECT_EQ(r0.left, 6);
    // An item without room still has a rectangle, but far outside the window. A caller has to look
    // at PITEM_UNPLACED to tell that it is not on the screen.
    EXPECT_LT(r1.left, -4000);
    EXPECT_LT(r1.top, -4000);
    EXPECT_EQ(r2.left, 6);
    EXPECT_GT(r2.top, r0.top);
    // The count starts at item 0 and ends at the first item without room: it is 1 although item 2
    // is placed.
    EXPECT_EQ(panel_count_placed(p, 0), 1);
}

TEST_F(Panels, HiddenItemsKeepTheirPlaceAndCollapsedOnesFreeIt)
{
    PropPanel* p = panel_new(win, 3, PANEL_DOCK_TOP, nullptr);
    for (int i = 0; i < 3; ++i) p->items[i] = item(PANEL_INTEGER, 4), p->items[i].id = i;
    // The hidden field needs a value with digits, or the search for ink below would find nothing
    // in any case.
    panel_set_item_int(p, 1, 4711);
    panel_redraw(p, 0);
    RCT before;
    panel_get_item_rect(p, 2, &before);
    panel_hide_item(p, 1, 1);
    panel_redraw(p, 0);
    panel_redraw(p, 1);
    RCT after, hidden;
    panel_get_item_rect(p, 2, &after);
    panel_get_item_rect(p, 1, &hidden);
    EXPECT_EQ(after.left, before.left);
    // An empty field: no digit drawn inside it.
    PngPixels px = shot();
    // Ink is a pixel that is exactly black. The search stays 3 pixels inside the field so that its
    // border does not count.
    int ink = 0;
    for (int y = hidden.top + 3; y < hidden.bottom - 3; ++y)
        for (int x = hidden.left + 3; x < hidden.right - 3; ++x) ink += px.at(x, y) == 0;
    EXPECT_EQ(ink, 0);
    // Hiding is taken back first, so that the shift measured next comes from collapsing alone.
    panel_hide_item(p, 1, 0);
    panel_collapse_item(p, 1, 1);
    panel_redraw(p, 0);
    panel_get_item_rect(p, 2, &after);
    // Collapsing frees the item's width and the 3 pixels to its neighbour: for a field 40 wide,
    // item 2 moves 43 to the left.
    EXPECT_EQ(after.left, before.left - (hidden.right - hidden.left) - 3);
    EXPECT_TRUE(panel_get_item_flags(p, 1) & PITEM_UNPLACED);
}

TEST_F(Panels, VerticalPanelsOffsetTheirItemsByFive)
{
    PropPanel* p = panel_new(win, 1, PANEL_DOCK_LEFT, nullptr);
    p->items[0] = item(PANEL_ICON_BUTTON, 0);
    panel_redraw(p, 0);
    const int H = row_height();
    // Integer division: with H = 24, m is 24 - 2 = 22 and the button starts 5 + 22 - 23 = 4 below
    // the panel's top. An odd H rounds the halved difference down, so the term must not be
    // rearranged.
    const int m = H - (H - 20) / 2;
    RCT r;
    panel_get_item_rect(p, 0, &r);
    EXPECT_EQ(r.top, p->rect.top + 5 + m - 23);
    // A vertical panel takes its width from its content and edges, 41 pixels here, not from the
    // window.
    EXPECT_EQ(p->rect.right - p->rect.left, 6 + 26 + 3 + 6);
}

TEST_F(Panels, AHiddenPanelIsAnEmptyRectangleAndDrawsNothing)
{
    PropPanel* p = panel_new(win, 1, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_LABEL, 5);
    panel_set_hidden(p, 1);
    panel_redraw(p, 0);
    EXPECT_TRUE(xvt_rect_is_empty(&p->rect));
    long drawn = panel_items_drawn;
    // The result 1 says that nothing was drawn, as for a panel that is not valid. The counter runs
    // on through all drawing, so it is compared with its value before the call.
    EXPECT_EQ(panel_redraw(p, 1), 1);
    EXPECT_EQ(panel_items_drawn, drawn);
}

TEST_F(Panels, AccessorsOnValidAndInvalidPanels)
{
    PropPanel* p = panel_new(win, 4, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_LABEL, 5);
    p->items[1] = item(PANEL_ICON_BUTTON, 0);
    p->items[2] = item(PANEL_NUMBER, 8, PITEM_HIDDEN);
    for (int i = 0; i < 3; ++i) p->items[i].id = i;
    // The text item is built in place in slot 3 and keeps the id 3 of that slot, which is why the
    // renumbering stops before it.
    TXEDIT tx = panel_make_text_item(p, &p->items[3], 10, 0);
    ASSERT_NE(tx, BAD_TXEDIT);

    panel_set_item_flags(p, 0, PITEM_TEXT_LEFT);
    // Setting replaces all flags of the item and does not add to them, so the value read back is
    // exactly the one given.
    EXPECT_EQ(panel_get_item_flags(p, 0), PITEM_TEXT_LEFT);
    panel_check_item(p, 1, 1);
    EXPECT_TRUE(panel_get_item_flags(p, 1) & PITEM_PRESSED);
    panel_check_item(p, 1, 0);
    EXPECT_FALSE(panel_get_item_flags(p, 1) & PITEM_PRESSED);
    // Enabling works on every item that is not hidden.
    EXPECT_EQ(panel_enable_item(p, -1, 0), 1);
    EXPECT_TRUE(panel_get_item_flags(p, 0) & PITEM_DISABLED);
    // The id -1 addresses all items, but the hidden one is passed over and keeps its state.
    EXPECT_FALSE(panel_get_item_flags(p, 2) & PITEM_DISABLED);
    EXPECT_TRUE(xvt_tx_get_attrs(tx) & TX_READONLY) << "a disabled text edit is read-only";
    // The result matches the state before the call: item 0 had just been disabled, so enabling it
    // returns 0.
    EXPECT_EQ(panel_enable_item(p, 0, 1), 0);
    panel_enable_item(p, 3, 1);
    EXPECT_FALSE(xvt_tx_get_attrs(tx) & TX_READONLY);
    panel_show_item_value(p, 0, 0);
    EXPECT_TRUE(panel_get_item_flags(p, 0) & PITEM_NO_VALUE);
    panel_show_item_value(p, -1, 1);
    EXPECT_FALSE(panel_get_item_flags(p, 0) & PITEM_NO_VALUE);

    panel_set_item_text(p, 0, "Ein Text, viel zu lang fuer das Feld");
    // The text has 36 characters and the item stores the first 19 with a terminator. A longer text
    // is cut, not refused.
    EXPECT_EQ(std::strlen(p->items[0].value.text), 19u);
    panel_set_item_double(p, 2, 2.5);
    EXPECT_EQ(p->items[2].value.d, 2.5);
    char buf[64];
    panel_item_format(&p->items[2], buf, sizeof buf);
    EXPECT_STREQ(buf, "2.500");
    panel_set_item_image(p, 1, 58);
    EXPECT_EQ(p->items[1].value.i, 58);
    // Text edits: the text replaced, read back with commas as points.
    panel_set_text(p, 3, "12,75");
    EXPECT_STREQ(panel_get_text(p, 3, buf, sizeof buf), "12.75");
    EXPECT_DOUBLE_EQ(panel_get_text_double(p, 3), 12.75);
    panel_set_text_int(p, 3, -40);
    EXPECT_EQ(panel_get_text_int(p, 3), -40);
    // For a text item the number goes into the edit as text with three decimals, so 1/3 reads back
    // as 0.333 and not as the value given.
    panel_set_item_double(p, 3, 1.0 / 3);
    EXPECT_STREQ(panel_get_text(p, 3, buf, sizeof buf), "0.333");
    EXPECT_EQ(panel_get_text(p, 0, buf, sizeof buf), nullptr) << "not a text edit";
    // Missing ids read nothing.
    EXPECT_EQ(panel_get_item_flags(p, 42), 0u);
    RCT r{1, 2, 3, 4};
    EXPECT_EQ(panel_get_item_rect(p, 42, &r), 0);

    // A panel that is not in the list: nothing changes, nothing is read.
    PropPanel stray{};
    // The stray panel points to a real item, so that a setter which skipped the validity check
    // would leave a visible change in stray_item.
    PropPanelItem stray_item = item(PANEL_LABEL, 5);
    stray.items = &stray_item;
    stray.count = 1;
    EXPECT_EQ(panel_is_valid(&stray), 0);
    panel_set_item_flags(&stray, 0, PITEM_DISABLED);
    panel_enable_item(&stray, -1, 0);
    panel_hide_item(&stray, 0, 1);
    panel_collapse_item(&stray, 0, 1);
    panel_show_item_value(&stray, 0, 0);
    panel_set_item_int(&stray, 0, 9);
    EXPECT_EQ(stray_item.flags, 0u);
    EXPECT_EQ(stray_item.value.i, 0);
    EXPECT_EQ(panel_get_item_flags(&stray, 0), 0u);
    EXPECT_EQ(panel_get_item_rect(&stray, 0, &r), 0);
    // -1 keeps an invalid panel apart from a valid one with no item placed.
    EXPECT_EQ(panel_count_placed(&stray, 0), -1);
    EXPECT_EQ(panel_redraw(&stray, 1), 1);
    EXPECT_EQ(panel_redraw(nullptr, 0), 1);
    // -10 stands for an invalid panel; a valid panel without the item or without an open edit
    // answers -20.
    EXPECT_EQ(panel_edit_open(&stray, 0), -10);
    EXPECT_EQ(panel_edit_close(&stray), -10);
}

TEST_F(Panels, ChangedItemsModeDrawsOnlyWhatChanged)
{
    PropPanel* p = panel_new(win, 6, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_LABEL, 8);
    p->items[1] = item(PANEL_NUMBER, 8);
    p->items[2] = item(PANEL_ICON_BUTTON, 0, PITEM_TOGGLE);
    p->items[3] = item(PANEL_PROGRESS, 60);
    p->items[4] = item(PANEL_INTEGER, 4, PITEM_HIDDEN);
    for (int i = 0; i < 5; ++i) p->items[i].id = i;
    panel_make_text_item(p, &p->items[5], 6, 0);
    panel_redraw(p, 0);
    long n = panel_items_drawn;
    panel_redraw(p, 1);
    // Mode 1 draws all six items whether they changed or not, and the hidden one counts as well
    // because its empty field is drawn.
    EXPECT_EQ(panel_items_drawn - n, 6) << "everything, the hidden field as an empty one";

    // The cases run in this order on one panel and build on each other. The repeated text needs
    // the "neu" set before it, and the value 12 given to the hidden item is drawn once that item
    // is shown.
    struct Case {
        const char* what;
        void (*change)(PropPanel*);
        long drawn;
    } cases[] = {
        {"nothing", [](PropPanel*) {}, 0},
        {"a label's text", [](PropPanel* q) { panel_set_item_text(q, 0, "neu"); }, 1},
        {"the same text again", [](PropPanel* q) { panel_set_item_text(q, 0, "neu"); }, 0},
        {"a number", [](PropPanel* q) { panel_set_item_double(q, 1, 3.25); }, 1},
        {"a button pressed", [](PropPanel* q) { panel_check_item(q, 2, 1); }, 1},
        {"a bar's percentage", [](PropPanel* q) { panel_set_item_int(q, 3, 40); }, 1},
        {"a hidden item's value", [](PropPanel* q) { panel_set_item_int(q, 4, 12); }, 0},
        {"the hidden item shown", [](PropPanel* q) { panel_hide_item(q, 4, 0); }, 1},
        {"a text edit's text", [](PropPanel* q) { panel_set_text(q, 5, "7"); }, 0},
        {"a disabled button", [](PropPanel* q) { panel_enable_item(q, 2, 0); }, 1},
        {"two at once",
         [](PropPanel* q) {
             // Both values must differ from those left by earlier cases, 40 for the bar and 3.25
             // for the number, or nothing would be redrawn.
             panel_set_item_int(q, 3, 41);
             panel_set_item_double(q, 1, 1);
         },
         2},
    };
    for (const Case& c : cases) {
        c.change(p);
        // The counter is read after the change, so the difference covers the mode 2 pass alone.
        n = panel_items_drawn;
        panel_redraw(p, 2);
        EXPECT_EQ(panel_items_drawn - n, c.drawn) << c.what;
    }
}

// Drawing only what changed leaves the panel as a full drawing shows it:
// no digits of a longer value beside a shorter one (once "35.000.000"),
// the old content of an item hidden since, no edge of a neighbour that a
// redrawn button overlaps, no picture under the next one, and nothing of
// what stood where items stood before the panel was laid out again.
TEST_F(Panels, ChangedItemsModeLeavesWhatAFullDrawingShows)
{
    PropPanel* p = panel_new(win, 6, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_IMAGE, 0);
    p->items[1] = item(PANEL_NUMBER, 4);
    p->items[2] = item(PANEL_NUMBER, 4);
    p->items[3] = item(PANEL_ICON_BUTTON, 0);
    // This button overlaps the one before it, so redrawing item 3 alone would paint over its edge.
    p->items[4] = item(PANEL_ICON_BUTTON, 0, PITEM_OVERLAP);
    p->items[5] = item(PANEL_SWATCH, 0);
    for (int i = 0; i < 6; ++i) p->items[i].id = i;
    p->items[0].value.i = 1;
    p->items[3].value.i = 60;
    p->items[4].value.i = 58;
    p->items[5].value.i = 0x2050A0;
    panel_redraw(p, 0);
    panel_redraw(p, 1);
    struct Case {
        const char* what;
        void (*change)(PropPanel*);
    } cases[] = {
        {"a long value, then a short one",
         [](PropPanel* q) {
             // The long value has to reach the screen before the short one replaces it. Without
             // the drawing in between there would be no old digits to leave behind.
             panel_set_item_double(q, 1, -123456.789);
             panel_redraw(q, 2);
             panel_set_item_double(q, 1, 35);
         }},
        {"a number hidden", [](PropPanel* q) { panel_hide_item(q, 2, 1); }},
        {"the swatch hidden", [](PropPanel* q) { panel_hide_item(q, 5, 1); }},
        {"the first of two overlapping buttons pressed", [](PropPanel* q) { panel_check_item(q, 3, 1); }},
        {"another picture", [](PropPanel* q) { panel_set_item_image(q, 0, 3); }},
        {"the picture hidden and shown again",
         [](PropPanel* q) {
             panel_hide_item(q, 0, 1);
             panel_redraw(q, 2);
             panel_hide_item(q, 0, 0);
         }},
        {"an item collapsed, the rest moved along (as a tool's own row does)",
         [](PropPanel* q) {
             panel_set_item_double(q, 2, 35000.5);
             panel_redraw(q, 2);
             // The layout moves the following items to the left without a full drawing. The mode 2
             // pass in the loop then has to clear the places where they stood.
             panel_collapse_item(q, 0, 1);
             panel_redraw(q, 0);
         }},
        {"the item back, the rest moved again",
         [](PropPanel* q) {
             panel_collapse_item(q, 0, 0);
             panel_redraw(q, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(p);
        panel_redraw(p, 2);
        // The picture after mode 2 is taken before the full drawing, which would wipe out any
        // remains and make the comparison pass every time.
        const PngPixels changed = shot();
        panel_redraw(p, 1);
        EXPECT_TRUE(changed.rgb == shot().rgb);
    }
}

TEST_F(Panels, AProgressBarAboveAHundredIsFull)
{
    PropPanel* p = panel_new(win, 1, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_PROGRESS, 120);
    panel_set_item_int(p, 0, 150);
    char text[16];
    panel_item_format(&p->items[0], text, sizeof text);
    // The value 150 is limited for display: the text says 100 % and the bar below fills the field
    // without running over it.
    EXPECT_STREQ(text, "100 %");
    panel_redraw(p, 0);
    panel_redraw(p, 1);
    RCT r;
    panel_get_item_rect(p, 0, &r);
    PngPixels px = shot();
    const int y = r.top + 3;
    EXPECT_EQ(px.at(r.left + 3, y), rgb(64, 64, 64));
    EXPECT_EQ(px.at(r.right - 3, y), rgb(64, 64, 64)) << "the bar reaches the right end";
    // The lowest byte, blue, separates text from bar: white lies above 0xC0, the bar's grey is 64.
    int white = 0;
    for (int yy = r.top + 2; yy < r.bottom - 2; ++yy)
        for (int x = r.left + 2; x < r.right - 2; ++x) white += (px.at(x, yy) & 0xFF) > 0xC0;
    EXPECT_GT(white, 10) << "the white text on the bar";
    // A negative value draws no bar.
    panel_set_item_int(p, 0, -5);
    panel_redraw(p, 2);
    px = shot();
    EXPECT_NE(px.at(r.left + 3, y), rgb(64, 64, 64));
}

// A bar hidden when its work ends, finished or aborted at 22 %, shows
// its empty field, as one that never ran: nothing of the last share stays.
TEST_F(Panels, AHiddenProgressBarShowsItsEmptyField)
{
    PropPanel* p = panel_new(win, 1, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_PROGRESS, 120, PITEM_HIDDEN);
    panel_redraw(p, 0);
    panel_redraw(p, 1);
    // The reference is the field of a bar that was hidden from the start and so never drew a
    // share.
    const PngPixels never = shot();
    for (int mode : {2, 1}) {
        SCOPED_TRACE(mode == 2 ? "drawn as changed" : "drawn whole");
        panel_hide_item(p, 0, 0);
        panel_set_item_int(p, 0, 22);
        panel_redraw(p, 2);
        // Without a visible share the comparison after hiding would prove nothing, so the test
        // stops here if the running bar looks like the empty field.
        ASSERT_FALSE(shot().rgb == never.rgb) << "the running bar shows its share";
        panel_hide_item(p, 0, 1);
        panel_redraw(p, mode);
        EXPECT_TRUE(shot().rgb == never.rgb);
    }
}

TEST_F(Panels, IconButtonsDrawTheirPanelIconOnAButtonFace)
{
    PropPanel* p = panel_new(win, 2, PANEL_DOCK_TOP, nullptr);
    p->items[0] = item(PANEL_ICON_BUTTON, 0);
    p->items[1] = item(PANEL_ICON_BUTTON, 0, PITEM_PRESSED);
    // Item 0 already has the id 0 that item() leaves, so the second button alone needs its own.
    p->items[1].id = 1;
    panel_set_item_image(p, 0, 59);
    panel_set_item_image(p, 1, 59);
    panel_redraw(p, 0);
    panel_redraw(p, 1);
    RCT r0, r1;
    panel_get_item_rect(p, 0, &r0);
    panel_get_item_rect(p, 1, &r1);
    PngPixels px = shot();
    EXPECT_EQ(px.at(r0.left + 3, r0.top + 2), rgb(242, 242, 242)) << "released face";
    EXPECT_EQ(px.at(r1.left + 3, r1.top + 2), rgb(229, 244, 252)) << "pressed face";
    // Icon pixels are recognised by a red channel below 0x60 = 96, far from the released face's
    // 242. The 6 pixels left out on each side keep the button's edges out of the count.
    int ink = 0;
    for (int y = r0.top + 6; y < r0.bottom - 6; ++y)
        for (int x = r0.left + 6; x < r0.right - 6; ++x) ink += ((px.at(x, y) >> 16) & 0xFF) < 0x60;
    EXPECT_GT(ink, 10) << "the save icon";
}

}  // namespace
