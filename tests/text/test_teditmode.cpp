// The in-place editor's tab ruler and its sub-modes in a headless document
// window: stops placed, dragged and dragged off with the pointer, the tab
// dialog, the slant, line-spacing and move-and-scale frames with their
// drags, and the exclusive-or drawing that leaves the window as it was.
#include "tedit_fixture.h"

#include "core/arry.h"
#include "core/settings.h"
#include "document/undo.h"
#include "fonts/fontmgr.h"
#include "text/tedit.h"
#include "text/teditattr.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/teditmode.h"
#include "text/texttabs.h"
#include "ui/docwin.h"
#include "ui/teditpalette.h"
#include "ui/tool.h"

using namespace docwin_test;

namespace {

// These tests reach the editor at three depths: ruler events go straight to text_tabs_mouse, frame
// drags call press, drag and release functions with the pointer set by hand, and some send mouse
// events to the window. A drag reads its start from the window record's press_v and press_h and
// its present place from d->pointer; d->tool holds the sub-mode and d->interaction the drag under
// way. Where drawing matters, client() is taken before and after and the two copies must be equal.
class TeditModes : public tedit_test::TeditSession {
  protected:
    // The size is set in the constructor because GoogleTest runs it before SetUp. The fields
    // belong to the base class, so they are assigned in the body.
    TeditModes()
    {
        window_width = 700;
        window_height = 450;
    }

    // Opened in the editor and painted, ruler and all.
    TextEditState* edit(DocObject* o)
    {
        TextEditState* st = TeditSession::edit(o);
        // A null state is handed on unpainted, for the calling test to check.
        if (st) repaint(d);
        return st;
    }

    // Sets the fields only: nothing is drawn, and tests that compare pixels call
    // tedit_toggle_highlight themselves. The caret end is exclusive, so select(st, 1, 3) covers
    // characters 1 and 2.
    void select(TextEditState* st, int anchor, int caret)
    {
        st->anchor = anchor;
        st->caret = caret;
        st->flags |= TEDIT_SELECTION;
    }

    // One mouse event straight to the ruler.
    int ruler_mouse(EVENT_TYPE type, int h, int v)
    {
        EVENT ev{};
        ev.type = type;
        // PNT takes v before h, the reverse of this helper's parameters.
        ev.v.mouse.where = PNT{short(v), short(h)};
        return text_tabs_mouse(d->window, &ev);
    }

    // The ruler's rectangle (top, left, bottom, right) of an unturned text.
    RCT ruler_rect()
    {
        RCT a{};
        EXPECT_TRUE(text_tabs_area(&a));
        // The area includes the strip of kind buttons, 20 pixels high, above the ruler. It is cut
        // off here, so the tests reach the buttons at r.top - 10 and the ruler at r.top + 10.
        return RCT{short(a.top + 20), a.left, a.bottom, a.right};
    }

    // A press, a drag to and a release at window points, as the editor's
    // pointer tracking leaves them in the window record.
    void press_at(PNT p)
    {
        // The press is kept in whole pixels, so its world point can differ slightly from the one a
        // test asked for. Tests that need an exact distance convert press_v and press_h back and
        // add the distance to that.
        docwin_of(d)->press_v = p.v;
        docwin_of(d)->press_h = p.h;
        d->pointer = view_window_to_world(d, p);
    }
    void pointer_at(PNT p) { d->pointer = view_window_to_world(d, p); }

    // Copies the stops in the order of the array, so tests can check the sorting as well as the
    // values.
    std::vector<TabStop> stops(DocObject* o)
    {
        std::vector<TabStop> out;
        for (int32_t i = 0; i < text_tabs_count(o); ++i) {
            TabStop s{};
            text_tab_get(o->tail.text.tabs, i, &s);
            out.push_back(s);
        }
        return out;
    }

    // The pixels of the client area (the tool strip left out).
    std::vector<uint32_t> client()
    {
        const PngPixels px = pixels(d->window);
        const RCT c = d->view.client_rect;
        std::vector<uint32_t> out;
        // Rows follow one another without a gap, so row y starts at (y - c.top) times the width.
        // The drag test relies on this to cut out the lower part.
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) out.push_back(px.at(x, y));
        return out;
    }

    // A function of its own, since a failed ASSERT leaves only the function it stands in: the
    // calling loop still ends the editor and frees the object.
    void frames_come_and_go(double rotation);
};

bool same_tools(const DRAW_CTOOLS& a, const DRAW_CTOOLS& b)
{
    // Compared field by field, so padding bytes in the structs play no part.
    return a.pen.width == b.pen.width && a.pen.pat == b.pen.pat && a.pen.style == b.pen.style &&
           a.pen.color == b.pen.color && a.brush.pat == b.brush.pat && a.brush.color == b.brush.color &&
           a.mode == b.mode && a.fore_color == b.fore_color && a.back_color == b.back_color &&
           a.opaque_text == b.opaque_text;
}

// ------------------------------------------------------------ tab ruler

TEST_F(TeditModes, RulerIsDrawnGreyAboveTheTextWithItsScaleAndMarkers)
{
    DocObject* o = add_text("A\tB", 30.0, 60.0, 10.0);
    o->tail.text.tabs = text_tabs_new();
    ASSERT_EQ(text_tab_set(o->tail.text.tabs, 0, TabStop{TAB_LEFT, 13.0, {}}), 0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    // The caret would add its own pixels to the picture; the flag and the forced update take it
    // off first.
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    const RCT r = ruler_rect();
    const PNT anchor = at(d, 30.0, 60.0);
    // The ruler starts at the left edge of the first character, while stop positions are measured
    // from the text's anchor. Window v grows downwards, so a smaller bottom means above the text.
    EXPECT_EQ(r.left, at(d, st->chars[0].left * 0.001, 60.0).h);
    EXPECT_LT(r.bottom, anchor.v);
    const PngPixels px = pixels(d->window);
    // The kind strip and the ruler are grey; the scale's ticks and labels
    // and the markers are dark on it.
    EXPECT_EQ(px.at(r.left + 100, r.top - 10) & 0xFFFFFF, 0xC8C8C8u);
    // The colour is compared as one number, so the red byte decides first; the ruler's grey
    // 0xC8C8C8 lies above the limit and the inverted 0x373737 below it.
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((px.at(x, y) & 0xFFFFFF) < 0x808080) ++dark;
    EXPECT_GT(dark, 20);
    // The left stop's marker: its stem and its foot to the right, inverted
    // grey (0x373737); nothing to its left.
    const int sx = anchor.h + int(std::lround(13.0 * d->view.scale_x));
    // Inverting the grey gives 0xFF - 0xC8 = 0x37 in each colour byte.
    EXPECT_EQ(px.at(sx, r.bottom - 8) & 0xFFFFFF, 0x373737u);
    EXPECT_EQ(px.at(sx + 2, r.bottom - 15) & 0xFFFFFF, 0x373737u);
    EXPECT_EQ(px.at(sx - 2, r.bottom - 15) & 0xFFFFFF, 0xC8C8C8u);
    // Each kind button shows its marker.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px.at(r.left + 10 + 20 * i, r.top - 8) & 0xFFFFFF, 0x373737u) << i;
}

// The ruler writes its labels with the unit's format from the settings, passing one floating-point
// number. Of these formats only "%.1f" fits that: "%s" and "%n" expect pointers, "%d" an int,
// "%.0f %f" two numbers, and a lone "%" is incomplete. The test passes when painting gets through
// with each of them and the ruler still has an area.
TEST_F(TeditModes, RulerLabelsTakeOnlyANumberFormatOfTheUnit)
{
    ASSERT_EQ(settings_init(), 0);
    ASSERT_NE(app_options, nullptr);
    constexpr size_t size = sizeof app_options->unit_format[0];
    const char* const cases[] = {"%.1f", "%s%s%n", "%d", "%.0f %f", "%"};
    DocObject* o = add_text("AHAHAHAHAHAHAH", 30.0, 60.0, 10.0);
    ASSERT_NE(edit(o), nullptr);
    for (const char* format : cases) {
        SCOPED_TRACE(format);
        // The text is copied through "%s", so its own percent signs are not interpreted here, and
        // it is cut to the field's size.
        std::snprintf(app_options->unit_format[0], size, "%s", format);
        repaint(d);  // a format that printf would misread must not reach it
        RCT a{};
        EXPECT_TRUE(text_tabs_area(&a));
    }
    settings_exit();
}

TEST_F(TeditModes, RulerTurnsWithTheText)
{
    DocObject* o = add_text("AHAHA", 80.0, 60.0, 10.0);
    o->rotation = 90.0;
    // Frame and bounding box are worked out from the rotation, so both are renewed before the
    // editor opens.
    obj_calc_frame(o);
    obj_calc_bbox(d, o);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    RCT a{};
    ASSERT_TRUE(text_tabs_area(&a));
    // Turned a quarter: the ruler runs upwards left of the text's anchor.
    const PNT anchor = at(d, 80.0, 60.0);
    // The area of a turned ruler is its upright bounding box: taller than wide after a quarter
    // turn.
    EXPECT_GT(a.bottom - a.top, a.right - a.left);
    EXPECT_LT(a.right, anchor.h);
    const PngPixels px = pixels(d->window);
    int grey = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x)
            if ((px.at(x, y) & 0xFFFFFF) == 0xC8C8C8) ++grey;
    EXPECT_GT(grey, 20 * 60);
}

// A press on a button in the strip starts placing a stop of that kind, movement carries it, and a
// release over the ruler adds it to the array and lays the text out. The position is the distance
// from the anchor: 95 pixels divided by the pixels per millimetre.
TEST_F(TeditModes, DraggingAKindButtonOntoTheRulerPlacesAStopAndLaysTheTextOut)
{
    const int32_t kinds[4] = {TAB_LEFT, TAB_CENTER, TAB_RIGHT, TAB_DECIMAL};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        DocObject* o = add_text("A\tBHAHAHAH", 30.0, 60.0, 10.0);
        TextEditState* st = edit(o);
        ASSERT_NE(st, nullptr);
        ASSERT_NE(o->tail.text.tabs, nullptr);  // the editor gives the text an empty array
        const RCT r = ruler_rect();
        const PNT anchor = at(d, 30.0, 60.0);
        const int x = anchor.h + 95;
        // Buttons are 20 pixels wide in the order of kinds, so 20 * i + 11 falls near the middle
        // of button i.
        EXPECT_EQ(ruler_mouse(E_MOUSE_DOWN, r.left + 20 * i + 11, r.top - 10), 1);
        EXPECT_EQ(text_tabs_mode(), TAB_RULER_PLACING | kinds[i]);
        EXPECT_EQ(ruler_mouse(E_MOUSE_MOVE, x - 30, r.top + 10), 1);
        EXPECT_EQ(ruler_mouse(E_MOUSE_MOVE, x, r.top + 10), 1);
        EXPECT_EQ(ruler_mouse(E_MOUSE_UP, x, r.top + 10), 1);
        const std::vector<TabStop> s = stops(o);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].kind, kinds[i]);
        const double mm = 95.0 / d->view.scale_x;
        EXPECT_NEAR(s[0].position, mm, 0.001);
        // Positions are cut, not rounded, to thousandths, so the stored value must equal its own
        // truncation exactly.
        EXPECT_EQ(s[0].position, std::trunc(s[0].position * 1000.0) / 1000.0);
        // Only a decimal stop carries a character to align on, and the comma is what it starts
        // with.
        EXPECT_EQ(s[0].decimal[0], kinds[i] == TAB_DECIMAL ? ',' : 0);
        EXPECT_EQ(text_tabs_mode() & (TAB_RULER_PLACING | TAB_RULER_DRAGGING), 0);
        if (kinds[i] == TAB_LEFT) {
            // Character 2 is the B after the tab; at a left stop its pen position is the anchor's
            // 30 mm plus the stop's.
            EXPECT_NEAR(st->chars[2].pen_x * 0.001, 30.0 + s[0].position, 0.002);
        }
        tedit_end(d);
        obj_unlink_free(d, o, 1, 1);
        // The object has just been freed, so the document must not go on pointing to it when the
        // next round adds another.
        d->current_object = nullptr;
    }
}

// The release is still answered with 1, since the ruler owned the drag, but no stop is added. The
// equal pictures show that the marker carried along was taken off again.
TEST_F(TeditModes, PlacingReleasedOffTheRulerAddsNothing)
{
    DocObject* o = add_text("A\tB", 30.0, 60.0, 10.0);
    ASSERT_NE(edit(o), nullptr);
    const RCT r = ruler_rect();
    const std::vector<uint32_t> before = client();
    ruler_mouse(E_MOUSE_DOWN, r.left + 11, r.top - 10);
    ruler_mouse(E_MOUSE_MOVE, r.left + 60, r.bottom + 40);
    EXPECT_EQ(ruler_mouse(E_MOUSE_UP, r.left + 60, r.bottom + 40), 1);
    EXPECT_EQ(text_tabs_count(o), 0);
    EXPECT_EQ(client(), before);
}

// The left stop goes from 10 mm past the right stop at 30 mm, so their order in the array swaps.
// Later steps therefore find the right stop at index 0.
TEST_F(TeditModes, DraggingAStopMovesItAndDraggingItOffDeletesIt)
{
    DocObject* o = add_text("A\tB\tC\r\nHAHAHAHAHAHA", 30.0, 60.0, 10.0);
    o->tail.text.tabs = text_tabs_new();
    text_tab_set(o->tail.text.tabs, 0, TabStop{TAB_LEFT, 10.0, {}});
    text_tab_set(o->tail.text.tabs, 1, TabStop{TAB_RIGHT, 30.0, {}});
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const RCT r = ruler_rect();
    const PNT anchor = at(d, 30.0, 60.0);
    const double px = d->view.scale_x;
    const int x10 = anchor.h + int(std::lround(10.0 * px));
    ASSERT_NEAR(st->chars[2].pen_x * 0.001, 40.0, 0.002);
    // Hovering within 4 pixels selects the stop and shows cursor 153.
    ruler_mouse(E_MOUSE_MOVE, x10 + 3, r.top + 10);
    EXPECT_EQ(text_tabs_selected(), 0);
    EXPECT_TRUE(text_tabs_mode() & TAB_RULER_HOVER);
    EXPECT_EQ(xvt_win_get_cursor(d->window), TAB_RULER_CURSOR);
    // What lies below the text, where the dragged stop's line runs (as
    // long as the page's diagonal).
    d->page_width = 210.0;
    d->page_height = 297.0;
    const int below = at(d, 30.0, 60.0 - 25.0).v;
    auto lower = [&]() {
        const std::vector<uint32_t> all = client();
        const RCT c = d->view.client_rect;
        // Everything from the row 25 mm below the anchor to the end of the picture; max keeps the
        // start inside it if that row lies above the client area.
        return std::vector<uint32_t>(all.begin() + std::max(0, below - c.top) * (c.right - c.left), all.end());
    };
    const std::vector<uint32_t> lower_before = lower();
    // Dragged 40 pixels to the right, past the other stop: moved and sorted.
    EXPECT_EQ(ruler_mouse(E_MOUSE_DOWN, x10 + 3, r.top + 10), 1);
    ruler_mouse(E_MOUSE_MOVE, x10 + 23, r.top + 10);
    // The stop was gripped 3 pixels beside its centre and keeps that offset: pressed at x10 + 3
    // and released at x10 + 43 plus 20 mm, it moves by 40 pixels plus 20 mm and lands 40 pixels
    // beyond 30 mm.
    ruler_mouse(E_MOUSE_MOVE, x10 + 43 + int(std::lround(20 * px)), r.top + 10);
    EXPECT_EQ(ruler_mouse(E_MOUSE_UP, x10 + 43 + int(std::lround(20 * px)), r.top + 10), 1);
    std::vector<TabStop> s = stops(o);
    // The long line drawn under the dragged stop must be gone after the release, with the pixels
    // below the text as before.
    EXPECT_EQ(lower(), lower_before);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, TAB_RIGHT);
    EXPECT_EQ(s[1].kind, TAB_LEFT);
    EXPECT_NEAR(s[1].position, 10.0 + (40 + std::lround(20 * px)) / px, 0.01);
    // The text follows: B no longer stands at the left stop's old place.
    EXPECT_GT(std::fabs(st->chars[2].pen_x * 0.001 - 40.0), 1.0);
    // Leaving the stop restores the cursor.
    ruler_mouse(E_MOUSE_MOVE, r.left + 2, r.bottom + 50);
    EXPECT_EQ(text_tabs_selected(), -1);
    EXPECT_NE(xvt_win_get_cursor(d->window), TAB_RULER_CURSOR);
    // The right stop dragged off the ruler is deleted.
    const int x30 = anchor.h + int(std::lround(30.0 * px));
    ruler_mouse(E_MOUSE_MOVE, x30, r.top + 12);
    ASSERT_EQ(text_tabs_selected(), 0);
    ruler_mouse(E_MOUSE_DOWN, x30, r.top + 12);
    ruler_mouse(E_MOUSE_MOVE, x30, r.bottom + 80);
    EXPECT_EQ(ruler_mouse(E_MOUSE_UP, x30, r.bottom + 80), 1);
    s = stops(o);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, TAB_LEFT);
}

// The end is pulled out by 150 pixels and back to 40 within one drag; the ruler keeps the largest
// extent, 150, and a repaint does not reset it.
TEST_F(TeditModes, TheRulerLengthensAtItsRightEndAndNeverShortens)
{
    DocObject* o = add_text("AH", 30.0, 60.0, 10.0);
    ASSERT_NE(edit(o), nullptr);
    const RCT r = ruler_rect();
    // Two pixels inside the right end the ruler reports its end and not a stop, so the press that
    // follows drags the length.
    ruler_mouse(E_MOUSE_MOVE, r.right - 2, r.top + 10);
    EXPECT_TRUE(text_tabs_mode() & TAB_RULER_HOVER_END);
    EXPECT_EQ(text_tabs_selected(), -1);
    EXPECT_EQ(ruler_mouse(E_MOUSE_DOWN, r.right - 2, r.top + 10), 1);
    ruler_mouse(E_MOUSE_MOVE, r.right + 150, r.top + 10);
    ruler_mouse(E_MOUSE_MOVE, r.right + 40, r.top + 10);
    EXPECT_EQ(ruler_mouse(E_MOUSE_UP, r.right + 40, r.top + 10), 1);
    EXPECT_EQ(ruler_rect().right, r.right + 150);
    repaint(d);
    EXPECT_EQ(ruler_rect().right, r.right + 150);
}

// ------------------------------------------------------------ tab dialog

TEST_F(TeditModes, TabDialogEditsStopsAndANegativePositionBeepsAndKeepsTheOld)
{
    // The pushed step runs while text_tabs_dlg has the dialog open, so it must be queued before
    // the call, and its clicks on 1 or 2 end the dialog. Findings go into captured variables to be
    // checked afterwards.
    DocObject* o = add_text("A\tB", 30.0, 60.0, 10.0);
    o->tail.text.tabs = text_tabs_new();
    text_tab_set(o->tail.text.tabs, 0, TabStop{TAB_LEFT, 10.0, {}});
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const int beeps = xvt_headless_beeps();
    std::string title, radio8, label19;
    bool hidden = false, decimal_enabled = true;
    xvt_headless_push_step([&](WINDOW dlg) {
        char buf[128];
        title = xvt_vobj_get_title(dlg, buf, sizeof buf);
        radio8 = xvt_vobj_get_title(xvt_win_get_ctl(dlg, 8), buf, sizeof buf);
        label19 = xvt_vobj_get_title(xvt_win_get_ctl(dlg, 19), buf, sizeof buf);
        hidden = !xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 9)) && !xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 10)) &&
                 !xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 18));
        WINDOW list = xvt_win_get_ctl(dlg, 4);
        ASSERT_EQ(xvt_list_count_all(list), 1);
        EXPECT_STREQ(xvt_list_get_elt(list, 0, buf, sizeof buf), "x: 10.000");
        xvt_headless_select(list, 0);
        // Read while the stop is still a left one; after the click on control 8 it is decimal and
        // field 12 takes a character.
        decimal_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 12));
        // Each refused entry beeps once and leaves the old value: -5 keeps position 10, and "ab"
        // keeps the dot typed before it. That makes the two beeps counted below.
        xvt_headless_type_id(dlg, 11, "-5");  // refused
        xvt_headless_click_id(dlg, 8);        // decimal
        xvt_headless_type_id(dlg, 12, ".");
        xvt_headless_type_id(dlg, 12, "ab");  // refused
        xvt_headless_click_id(dlg, 15);       // a new right stop after it
        xvt_headless_click_id(dlg, 7);
        xvt_headless_type_id(dlg, 11, "40");
        EXPECT_EQ(xvt_list_count_all(list), 2);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(text_tabs_dlg(d), 0);
    EXPECT_EQ(title, "Tabulator...");
    EXPECT_EQ(radio8, "dezimal");
    EXPECT_EQ(label19, "X:");
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(decimal_enabled);  // a left stop has no decimal character
    EXPECT_EQ(xvt_headless_beeps() - beeps, 2);
    const std::vector<TabStop> s = stops(o);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, TAB_DECIMAL);
    EXPECT_EQ(s[0].position, 10.0);
    EXPECT_EQ(s[0].decimal[0], '.');
    EXPECT_EQ(s[1].kind, TAB_RIGHT);
    EXPECT_EQ(s[1].position, 40.0);
    (void)st;
}

// The dialog works on the text's stops, so Cancel has to restore them, here even after all were
// deleted. OK keeps the entry, cut to thousandths (25.12345 becomes 25.123), and moves the
// characters behind the tabs.
TEST_F(TeditModes, TabDialogCancelPutsTheStopsBackAndOkLaysTheTextOut)
{
    DocObject* o = add_text("A\tB", 30.0, 60.0, 10.0);
    o->tail.text.tabs = text_tabs_new();
    text_tab_set(o->tail.text.tabs, 0, TabStop{TAB_LEFT, 10.0, {}});
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_click_id(dlg, 17);  // all deleted
        xvt_headless_click_id(dlg, 2);
    });
    text_tabs_dlg(d);
    ASSERT_EQ(stops(o).size(), 1u);
    EXPECT_EQ(stops(o)[0].position, 10.0);
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 0);
        xvt_headless_type_id(dlg, 11, "25.12345");
        xvt_headless_click_id(dlg, 1);
    });
    text_tabs_dlg(d);
    ASSERT_EQ(stops(o).size(), 1u);
    EXPECT_EQ(stops(o)[0].position, 25.123);
    EXPECT_NEAR(st->chars[2].pen_x * 0.001, 30.0 + 25.123, 0.002);
    // A double click on a hovered stop opens the dialog as well.
    const RCT r = ruler_rect();
    const int x = at(d, 30.0 + 25.123, 60.0).h;
    // The double click acts on the stop that is selected by hovering, so the movement has to come
    // first.
    ruler_mouse(E_MOUSE_MOVE, x, r.top + 10);
    bool opened = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        opened = true;
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(ruler_mouse(E_MOUSE_DBL, x, r.top + 10), 1);
    EXPECT_TRUE(opened);
    EXPECT_NE(xvt_win_get_cursor(d->window), TAB_RULER_CURSOR);
}

// The checks run in order: no document gives -10, no current object -20, and an object that is not
// open in the editor -30.
TEST_F(TeditModes, TabDialogAnswersItsErrors)
{
    EXPECT_EQ(text_tabs_dlg(nullptr), -10);
    d->current_object = nullptr;
    EXPECT_EQ(text_tabs_dlg(d), -20);
    DocObject* o = add_text("A", 30.0, 60.0);
    d->current_object = o;
    EXPECT_EQ(text_tabs_dlg(d), -30);
    d->current_object = nullptr;
}

// ------------------------------------------------------------ sub-modes

TEST_F(TeditModes, FramesAreDrawnInExclusiveOrAndLeaveWindowAndToolsAsTheyWere)
{
    for (double rotation : {0.0, 35.0}) {
        SCOPED_TRACE(rotation);
        frames_come_and_go(rotation);
        tedit_end(d);
        obj_unlink_free(d, d->first_object, 1, 1);
        d->current_object = nullptr;
    }
}

// Drawing in exclusive or is undone by drawing the same thing again, so a frame drawn once too
// often or too seldom leaves wrong pixels. The pictures before, during and after a sub-mode catch
// both, and the drawing tools must come back unchanged as well.
void TeditModes::frames_come_and_go(double rotation)
{
    DocObject* o = add_text("AHA\r\nHAH\r\nAAH", 30.0, 90.0, 10.0);
    o->rotation = rotation;
    obj_calc_frame(o);
    obj_calc_bbox(d, o);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(st, 1, 9);
    tedit_toggle_highlight(d);
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    const std::vector<uint32_t> before = client();
    DRAW_CTOOLS tools_before{};
    xvt_dwin_get_draw_ctools(d->window, &tools_before);
    for (int mode : {TEDIT_TOOL_SLANT, TEDIT_TOOL_SPACING, TEDIT_TOOL_FIT}) {
        SCOPED_TRACE(mode);
        tedit_set_submode(d, mode);
        EXPECT_EQ(d->tool, mode);
        EXPECT_TRUE(st->flags & TEDIT_CARET_BLOCKED);
        EXPECT_NE(client(), before);
        tedit_set_submode(d, TEDIT_TOOL_EDIT);
        EXPECT_FALSE(st->flags & TEDIT_CARET_BLOCKED);
        // Back in plain editing the caret is no longer blocked and may show, so it is hidden again
        // before pixels are compared.
        st->flags |= TEDIT_CARET_HIDDEN;
        tedit_caret_force(d, 0);
        EXPECT_EQ(client(), before);
        DRAW_CTOOLS now{};
        xvt_dwin_get_draw_ctools(d->window, &now);
        EXPECT_TRUE(same_tools(now, tools_before));
    }
    // A repaint of the window keeps the frame on screen once.
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    const std::vector<uint32_t> slanted = client();
    // The repaint clears the window; drawing the frame twice afterwards would cancel it out, and
    // not drawing it would lose it. Either would differ from the picture taken before.
    repaint(d);
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    EXPECT_EQ(client(), slanted);
    tedit_set_submode(d, TEDIT_TOOL_EDIT);
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    EXPECT_EQ(client(), before);
    // The zoom tool keeps the frame; back from it the frame is there once.
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    tedit_set_submode(d, TEDIT_TOOL_ZOOM);
    EXPECT_EQ(client(), slanted);
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    EXPECT_EQ(client(), slanted);
    tedit_set_submode(d, TEDIT_TOOL_EDIT);
    // From slant straight to move and scale: the slant frame goes, the
    // other comes.
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    tedit_set_submode(d, TEDIT_TOOL_FIT);
    const std::vector<uint32_t> fit = client();
    tedit_set_submode(d, TEDIT_TOOL_EDIT);
    tedit_set_submode(d, TEDIT_TOOL_FIT);
    // The first picture was reached through the slant sub-mode, the second from plain editing. Any
    // rest of the slant frame would make them differ.
    EXPECT_EQ(client(), fit);
}

// The three sub-modes can be entered without a selection, but there is no frame to grip: each
// press answers 0, beeps once and starts no interaction.
TEST_F(TeditModes, FrameSubModesWithoutSelectionShowNothingAndPressesBeep)
{
    DocObject* o = add_text("AHA", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->flags &= ~TEDIT_SELECTION;
    const int beeps = xvt_headless_beeps();
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    EXPECT_EQ(tedit_slant_press(d), 0);
    tedit_set_submode(d, TEDIT_TOOL_FIT);
    EXPECT_EQ(tedit_fit_press(d), 0);
    tedit_set_submode(d, TEDIT_TOOL_SPACING);
    EXPECT_EQ(tedit_spacing_press(d), 0);
    EXPECT_EQ(xvt_headless_beeps() - beeps, 3);
    EXPECT_EQ(d->interaction, IA_NONE);
}

TEST_F(TeditModes, SlantHandleDragSetsTheSlantOfTheSelectionAndUndoesInOneStep)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(st, 1, 3);
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    // The frame's handle is at the right edge and the higher top of the two selected characters.
    // Edges are stored in thousandths of a millimetre.
    const double left = st->chars[1].left * 0.001, right = st->chars[2].right * 0.001;
    const double top = std::max(st->chars[1].top, st->chars[2].top) * 0.001;
    const double bottom = std::min(st->chars[1].bottom, st->chars[2].bottom) * 0.001;
    (void)left;
    struct Case {
        double dx;  // the pointer's offset from the pivot, mm (up by the box height)
        double expect;
    };
    // The slant is the angle between the vertical and the line to the pointer, in degrees, 57.29…
    // being 180 divided by pi. In a box 10 mm high, 3 mm sideways would give about 16.7 degrees.
    // The zero case comes first and leaves the box upright, so the handle's place worked out
    // before the loop still holds for the second.
    const Case cases[] = {{0.0, 0.0}, {3.0, std::atan2(3.0, top - bottom) * 57.2957795131}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        press_at(at(d, right, top));
        ASSERT_EQ(tedit_slant_press(d), 1);
        ASSERT_EQ(d->interaction, IA_SLANT);
        // DPoint takes y before x. The drag is led halfway first; the slant after the release must
        // come from the last pointer alone and not from the sum of the movements.
        d->pointer = DPoint{top, right + c.dx / 2};
        tedit_slant_drag(d);
        d->pointer = DPoint{top, right + c.dx};
        tedit_slant_drag(d);
        tedit_slant_release(d);
        EXPECT_EQ(d->interaction, IA_NONE);
        const ObjTextTail& t = o->tail.text;
        const TextAttr& run = t.runs[st->chars[1].run];
        EXPECT_NEAR(run.slant, c.expect, 1e-9);
        EXPECT_EQ(st->chars[1].run, st->chars[2].run);
        // Character 0 lies outside the selection, so it stays upright in a run of its own.
        EXPECT_EQ(t.runs[st->chars[0].run].slant, 0.0);
    }
    EXPECT_GT(o->tail.text.runs[st->chars[1].run].slant, 5.0);
    // The last drag is one step back.
    ASSERT_GE(undo_undo(d), 0);
    st = tedit_state(d);
    EXPECT_EQ(o->tail.text.runs[st->chars[1].run].slant, 0.0);
}

// Handle 0 sits at the middle of the top edge, 1 at the top right corner and 2 at the middle of
// the right edge. The width factor is relative to the size: pulling only the height to 1.5 times
// needs a width factor of 1 / 1.5 so that the characters stay as wide as they were, while the
// corner scales both and leaves the factor at 1.
TEST_F(TeditModes, ScaleHandlesMakeCharactersHigherWiderOrBoth)
{
    struct Case {
        int handle;
        double grow;         // the drag in the box's width or height
        double size, width;  // factors expected
    };
    // A drag that would turn the box inside out changes nothing.
    const Case cases[] = {{0, 0.5, 1.5, 1.0 / 1.5}, {1, 0.5, 1.5, 1.0}, {2, 0.5, 1.0, 1.5}, {2, -2.0, 1.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle * 10 + c.grow);
        DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
        TextEditState* st = edit(o);
        ASSERT_NE(st, nullptr);
        select(st, 0, 4);
        tedit_set_submode(d, TEDIT_TOOL_FIT);
        // The limits start far outside so that the first character replaces them; the loop then
        // leaves the box that encloses all four.
        double top = -1e9, bottom = 1e9, left = 1e9, right = -1e9;
        for (int i = 0; i < 4; ++i) {
            top = std::max(top, st->chars[i].top * 0.001), bottom = std::min(bottom, st->chars[i].bottom * 0.001);
            left = std::min(left, st->chars[i].left * 0.001), right = std::max(right, st->chars[i].right * 0.001);
        }
        const double w = right - left, h = top - bottom;
        const DPoint handle[3] = {{top, (left + right) / 2}, {top, right}, {(top + bottom) / 2, right}};
        press_at(at(d, handle[c.handle].x, handle[c.handle].y));
        ASSERT_EQ(tedit_fit_press(d), 1);
        ASSERT_EQ(d->interaction, IA_SCALE);
        // Growth counts in box sizes: 0.5 adds half the width, and -2.0 carries the right edge a
        // full width past the left one.
        const double tx = handle[c.handle].x + (c.handle == 0 ? 0.0 : w * c.grow);
        const double ty = handle[c.handle].y + (c.handle == 2 ? 0.0 : h * c.grow);
        pointer_at(at(d, tx, ty));
        tedit_scale_drag(d);
        // The pointer's exact world point, not its pixel.
        d->pointer = DPoint{
            ty + (view_window_to_world(d, PNT{docwin_of(d)->press_v, docwin_of(d)->press_h}).y - handle[c.handle].y),
            tx + (view_window_to_world(d, PNT{docwin_of(d)->press_v, docwin_of(d)->press_h}).x - handle[c.handle].x)};
        tedit_scale_release(d);
        const TextAttr& run = o->tail.text.runs[st->chars[0].run];
        EXPECT_NEAR(run.size_factor, 10.0 * c.size, 0.05);
        EXPECT_NEAR(run.width_factor, c.width, 0.01);
        // One step back gives the characters their size again.
        if (c.grow > 0) {
            ASSERT_GE(undo_undo(d), 0);
            const TextAttr& back = o->tail.text.runs[tedit_state(d)->chars[0].run];
            EXPECT_EQ(back.size_factor, 10.0);
            EXPECT_EQ(back.width_factor, 1.0);
        }
        tedit_end(d);
        obj_unlink_free(d, o, 1, 1);
        d->current_object = nullptr;
    }
}

// The movement is split into parts along and across the turned text before Shift drops the
// smaller. At 30 degrees, 8 mm along and 3 mm across are about 5.4 mm in world x and 6.6 mm in
// world y, so comparing the world parts would keep the wrong one. The expected offsets are 8 and 0
// with Shift, 8 and 3 without.
TEST_F(TeditModes, MoveWithShiftKeepsOnlyTheLargerComponentInTheTextFrame)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
        o->rotation = 30.0;
        obj_calc_frame(o);
        obj_calc_bbox(d, o);
        TextEditState* st = edit(o);
        ASSERT_NE(st, nullptr);
        select(st, 1, 3);
        tedit_set_submode(d, TEDIT_TOOL_FIT);
        // The press in the middle of the box, the drag 8 mm along and 3 mm
        // across the text.
        const double mx = (st->chars[1].left + st->chars[2].right) * 0.0005;
        const double my = (st->chars[1].bottom + st->chars[2].top) * 0.0005;
        const double c = std::cos(30.0 * M_PI / 180.0), s = std::sin(30.0 * M_PI / 180.0);
        // Turns a point of the unturned text by 30 degrees about the anchor (30, 90) and gives it
        // as y, x.
        auto world = [&](double x, double y) {
            return DPoint{90.0 + s * (x - 30.0) + c * (y - 90.0), 30.0 + c * (x - 30.0) - s * (y - 90.0)};
        };
        const DPoint p0 = world(mx, my);
        press_at(view_world_to_window(d, &p0));
        // The point the press really stands for after rounding to a pixel. Measured from there,
        // the drag is 8 and 3 mm to within 1e-6.
        const DPoint press = view_window_to_world(d, PNT{docwin_of(d)->press_v, docwin_of(d)->press_h});
        ASSERT_EQ(tedit_fit_press(d), 1);
        ASSERT_EQ(d->interaction, IA_MOVE);
        d->shift_down = shift;
        d->pointer = DPoint{press.y + s * 8.0 + c * 3.0, press.x + c * 8.0 - s * 3.0};
        tedit_move_drag(d);
        tedit_move_release(d);
        d->shift_down = 0;
        const TextAttr& run = o->tail.text.runs[st->chars[1].run];
        EXPECT_NEAR(run.x_offset, 8.0, 1e-6);
        EXPECT_NEAR(run.y_offset, shift ? 0.0 : 3.0, 1e-6);
        EXPECT_EQ(o->tail.text.runs[st->chars[0].run].x_offset, 0.0);
        tedit_end(d);
        obj_unlink_free(d, o, 1, 1);
        d->current_object = nullptr;
    }
}

TEST_F(TeditModes, LineSpacingHandleScalesTheSpacingOfTheSelectedLinesInOneUndoStep)
{
    DocObject* o = add_text("AHA\r\nHAH\r\nAAH\r\nHHH", 30.0, 120.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    ObjTextTail& t = o->tail.text;
    const double spacing = t.lines[1].spacing;
    ASSERT_GT(spacing, 0.0);
    select(st, 5, 10);  // lines 1 and 2
    tedit_set_submode(d, TEDIT_TOOL_SPACING);
    EXPECT_NEAR(d->measure[0], spacing, 1e-9);
    const double base0 = t.lines[0].baseline * 0.001, base2 = t.lines[2].baseline * 0.001;
    // Handle 1 on the last line's baseline pulled down by half the distance.
    press_at(at(d, st->origin_x * 0.001, base2));
    ASSERT_EQ(tedit_spacing_press(d), 1);
    ASSERT_EQ(d->interaction, TEDIT_IA_SPACING);
    const DPoint p = view_window_to_world(d, PNT{docwin_of(d)->press_v, docwin_of(d)->press_h});
    const double dist = base0 - base2;
    d->pointer = DPoint{p.y - dist * 0.5, p.x};
    tedit_spacing_drag(d);
    EXPECT_NEAR(d->measure[0], spacing * 1.5, 1e-6);
    tedit_spacing_release(d);
    EXPECT_NEAR(t.lines[1].spacing, spacing * 1.5, 1e-6);
    EXPECT_NEAR(t.lines[2].spacing, spacing * 1.5, 1e-6);
    EXPECT_NEAR(t.lines[3].spacing, spacing, 1e-9);
    EXPECT_NEAR(t.lines[2].baseline * 0.001, base0 - 3.0 * spacing, 0.002);
    ASSERT_GE(undo_undo(d), 0);
    // The object is asked for again after undo and redo; the reference t from before is not used
    // any more.
    EXPECT_NEAR(tedit_object(d)->tail.text.lines[2].spacing, spacing, 1e-9);
    ASSERT_GE(undo_redo(d), 0);
    EXPECT_NEAR(tedit_object(d)->tail.text.lines[2].spacing, spacing * 1.5, 1e-6);
}

TEST_F(TeditModes, NumericLineSpacingOnTheFirstLineWithoutSelectionDoesNothing)
{
    DocObject* o = add_text("AHA\r\nHAH", 30.0, 120.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->flags &= ~TEDIT_SELECTION;
    st->caret = 1;
    const double spacing = o->tail.text.lines[1].spacing;
    xvt_headless_clear_shown();
    tedit_spacing_dialog(d);
    EXPECT_TRUE(xvt_headless_shown().empty());
    EXPECT_EQ(o->tail.text.lines[1].spacing, spacing);
    // On the second line the entry sets it.
    st->caret = 6;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "20");
        xvt_headless_click_id(dlg, 1);
    });
    tedit_spacing_dialog(d);
    EXPECT_NEAR(o->tail.text.lines[1].spacing, 20.0, 1e-9);
}

// Both tools halve the size and set an offset from the old one: at size 10, superscript gives size
// 5 raised by 7.5, subscript size 5 lowered by 2.5. Without a selection just st->attr changes, and
// the runs of the text stay as they are.
TEST_F(TeditModes, SubAndSuperscriptWithoutSelectionChangeOnlyWhatIsTypedNext)
{
    DocObject* o = add_text("AHA", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->flags &= ~TEDIT_SELECTION;
    const int runs = o->tail.text.run_count;
    const double size = st->attr.size_factor;
    tedit_set_submode(d, TEDIT_TOOL_SUPERSCRIPT);
    EXPECT_NEAR(st->attr.size_factor, size * 0.5, 1e-12);
    EXPECT_NEAR(st->attr.y_offset, size * 0.75, 1e-12);
    EXPECT_EQ(o->tail.text.run_count, runs);
    EXPECT_EQ(o->tail.text.runs[0].size_factor, size);
    // With a selection the characters take it.
    select(st, 0, 2);
    // Superscript has left half the size in st->attr; it is put back so that the factors expected
    // below start from the full size. The raised offset stays, and subscript must replace it, not
    // add to it.
    st->attr.size_factor = size;
    tedit_set_submode(d, TEDIT_TOOL_SUBSCRIPT);
    EXPECT_NEAR(o->tail.text.runs[st->chars[0].run].y_offset, -size * 0.25, 1e-12);
    EXPECT_NEAR(o->tail.text.runs[st->chars[0].run].size_factor, size * 0.5, 1e-12);
    EXPECT_EQ(o->tail.text.runs[st->chars[2].run].size_factor, size);
}

// Characters 2 and 3 get a slant and so a run of their own. Taking over the attributes before the
// selection makes them equal to the first run again, and equal neighbours are joined into one.
TEST_F(TeditModes, TakingThePrecedingAttributesCopiesTheRunBeforeTheSelection)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(st, 2, 4);
    st->attr.slant = 12.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_NE(st->chars[0].run, st->chars[2].run);
    select(st, 2, 4);
    tedit_set_submode(d, TEDIT_TOOL_PREV_ATTRS);
    EXPECT_EQ(o->tail.text.runs[st->chars[2].run].slant, 0.0);
    EXPECT_EQ(o->tail.text.run_count, 1);
}

TEST_F(TeditModes, AnActionOnTheSelectionLeavesItsHighlightShownOnce)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(st, 0, 2);
    // The highlight inverts pixels, so an action that takes it off and puts it on must do so in
    // pairs; one toggle too many would show here as a changed picture.
    tedit_toggle_highlight(d);
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    const std::vector<uint32_t> before = client();
    // The attributes before a selection at the start are its own: applied
    // again they change nothing on screen.
    tedit_set_submode(d, TEDIT_TOOL_PREV_ATTRS);
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    EXPECT_EQ(client(), before);
    // The tool acts once and hands back to plain editing, so it does not remain as a sub-mode.
    EXPECT_EQ(d->tool, TEDIT_TOOL_EDIT);
}

// Character 1 has a slant of 10 and the others have 0. As no single value fits them all, the field
// opens empty, and the number typed there replaces both.
TEST_F(TeditModes, NumericSlantOfAMixedSelectionStartsEmptyAndSetsEveryRun)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(st, 1, 2);
    st->attr.slant = 10.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    select(st, 0, 4);
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    std::string shown = "?";
    // Choosing the attribute tool opens the dialog at once, so the step has to be waiting
    // beforehand.
    xvt_headless_push_step([&](WINDOW dlg) {
        char buf[64];
        shown = xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), buf, sizeof buf);
        xvt_headless_type_id(dlg, 4, "-7.5");
        xvt_headless_click_id(dlg, 1);
    });
    // The attribute tool in the slant sub-mode is its numeric entry.
    tedit_set_submode(d, TEDIT_TOOL_ATTRS);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(d->tool, TEDIT_TOOL_SLANT);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o->tail.text.runs[st->chars[i].run].slant, -7.5) << i;
    // Without a selection the entry only beeps.
    tedit_set_submode(d, TEDIT_TOOL_EDIT);
    st->flags &= ~TEDIT_SELECTION;
    const int beeps = xvt_headless_beeps();
    tedit_slant_dialog(d);
    EXPECT_EQ(xvt_headless_beeps() - beeps, 1);
}

// The same actions as in the tests above, but sent as events to the window, which has to pass a
// press on the strip to the ruler and one on the handle to the slant drag.
TEST_F(TeditModes, ThePointerOfTheWindowPlacesAStopAndSlantsTheSelection)
{
    DocObject* o = add_text("A\tBHAHAHAH", 30.0, 60.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    xvt_headless_focus(d->window);
    const RCT r = ruler_rect();
    const int x = at(d, 30.0, 60.0).h + 80;
    // The right stop is the third button, pixels 40 to 59 of the strip, so 51 hits it.
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, short(r.left + 51), short(r.top - 10));  // right stop
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(x), short(r.top + 10));
    xvt_headless_mouse(d->window, E_MOUSE_UP, short(x), short(r.top + 10));
    ASSERT_EQ(stops(o).size(), 1u);
    EXPECT_EQ(stops(o)[0].kind, TAB_RIGHT);
    // Characters 3 and 4 slanted by dragging the frame's handle.
    select(st, 3, 5);
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    // Read after the stop was placed, since that moved the characters behind the tab and the
    // handle with them.
    const double right = std::max(st->chars[3].right, st->chars[4].right) * 0.001;
    const double top = std::max(st->chars[3].top, st->chars[4].top) * 0.001;
    const PNT handle = at(d, right, top);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, handle.h, handle.v);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(handle.h + 6), handle.v);
    EXPECT_EQ(d->interaction, IA_SLANT);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(handle.h + 12), handle.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, short(handle.h + 12), handle.v);
    EXPECT_EQ(d->interaction, IA_NONE);
    EXPECT_GT(o->tail.text.runs[st->chars[3].run].slant, 5.0);
    EXPECT_EQ(o->tail.text.runs[st->chars[0].run].slant, 0.0);
}

// A cancelled colour choice leaves the text with its single run. A confirmed one is stored with
// red in the highest of the three bytes: 200, 10, 20 becomes 0xC80A14. The mask leaves out the
// byte above them.
TEST_F(TeditModes, TheColourToolColoursTheSelectionWhenConfirmed)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(st, 1, 3);
    xvt_headless_push_color(COLOR_INVALID);  // cancelled
    tedit_set_submode(d, TEDIT_TOOL_COLOUR);
    EXPECT_EQ(o->tail.text.run_count, 1);
    xvt_headless_push_color(XVT_MAKE_COLOR(200, 10, 20));
    tedit_set_submode(d, TEDIT_TOOL_COLOUR);
    EXPECT_EQ(o->tail.text.runs[st->chars[1].run].colour_value & 0xFFFFFF, 0xC80A14u);
    EXPECT_EQ(o->tail.text.runs[st->chars[0].run].colour_value, uint32_t(COL_PACKED_BLACK));
    EXPECT_EQ(o->tail.text.runs[st->chars[3].run].colour_value, uint32_t(COL_PACKED_BLACK));
}

// The palette depends on the sub-mode: ten cells in plain editing, three while slanting. The tests
// set highlighted by hand, as the pointer would, and click then acts on that cell.
TEST_F(TeditModes, ContextPaletteOfTheSubModeAndAlignmentPick)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    d->pointer_v = 200;
    d->pointer_h = 200;
    tedit_context_palette(d);
    PaletteSlot* top = tool_palette_top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->columns * top->rows, 10);
    EXPECT_EQ(d->interaction, IA_PALETTE);
    top->highlighted = 4;  // 68
    top->click(d);
    EXPECT_EQ(tool_palette_top(), nullptr);
    EXPECT_EQ(d->tool, TEDIT_TOOL_FIT);
    tedit_set_submode(d, TEDIT_TOOL_SLANT);
    tedit_context_palette(d);
    top = tool_palette_top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->columns * top->rows, 3);
    top->highlighted = 0;
    top->click(d);
    EXPECT_EQ(d->tool, TEDIT_TOOL_EDIT);
    // Hovering the alignment item opens its flyout; its pick aligns.
    tedit_context_palette(d);
    top = tool_palette_top();
    ASSERT_NE(top, nullptr);
    // The second row and fifth column, 18 pixels into the cell; PNT again takes v first.
    const PNT align_cell{short(top->rect.top + TOOL_CELL + 18), short(top->rect.left + 4 * TOOL_CELL + 18)};
    tedit_palette_hover(d, align_cell);
    ASSERT_EQ(tool_palette_stack.depth, 2);
    EXPECT_EQ(tool_palette_stack.slots[0].open_subpalette, TEDIT_TOOL_ALIGN);
    tedit_palette_hover(d, align_cell);  // the same item: nothing more opens
    ASSERT_EQ(tool_palette_stack.depth, 2);
    PaletteSlot* flyout = tool_palette_top();
    flyout->highlighted = 1;  // centre
    // One pick in the flyout closes both levels of the stack, not just its own.
    flyout->click(d);
    EXPECT_EQ(tool_palette_stack.depth, 0);
    EXPECT_EQ(st->alignment, TEXT_ALIGN_CENTER);
    // The alignment tool opens its palette; the pick sets the alignment
    // and returns to the tool before.
    tedit_set_submode(d, TEDIT_TOOL_ALIGN);
    top = tool_palette_top();
    ASSERT_NE(top, nullptr);
    top->highlighted = 2;  // right
    top->click(d);
    EXPECT_EQ(st->alignment, TEXT_ALIGN_RIGHT);
    EXPECT_EQ(d->tool, TEDIT_TOOL_EDIT);
}

// The editor reaches its palettes and its strip's tool memory through its
// window slots: with them empty (a lower floor alone) the tools still
// switch, but nothing opens a palette or draws on the strip.
TEST_F(TeditModes, WithoutTheWindowSlotsTheToolsSwitchWithoutPalettes)
{
    DocObject* o = add_text("AHAH", 30.0, 90.0, 10.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    // The accessor hands out the shared slots themselves, so a copy is kept and written back;
    // otherwise they would stay empty for whatever uses the editor next.
    const TeditWindowSlots kept = tedit_window();
    tedit_window().context_palette = nullptr;
    tedit_window().align_palette = nullptr;
    tedit_window().take_tool = nullptr;
    tedit_set_submode(d, TEDIT_TOOL_FIT);
    EXPECT_EQ(d->tool, TEDIT_TOOL_FIT);
    tedit_set_submode(d, TEDIT_TOOL_ALIGN);
    // Without a palette there is no pick that would return to the tool before, so the alignment
    // tool stays set.
    EXPECT_EQ(d->tool, TEDIT_TOOL_ALIGN);
    EXPECT_EQ(tool_palette_top(), nullptr);
    d->pointer_v = 200;
    d->pointer_h = 200;
    tedit_window_context_palette(d);
    EXPECT_EQ(tool_palette_top(), nullptr);
    EXPECT_NE(d->interaction, IA_PALETTE);
    tedit_window() = kept;
    // Filled again, the alignment tool opens its palette.
    tedit_set_submode(d, TEDIT_TOOL_EDIT);
    tedit_set_submode(d, TEDIT_TOOL_ALIGN);
    ASSERT_NE(tool_palette_top(), nullptr);
    // Closes the palette opened just above, so the test does not end with one on the stack.
    EXPECT_EQ(tool_palette_close(d), -1);
}

}  // namespace
