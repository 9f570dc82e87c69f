// The in-place editor in a headless document window: the caret where the
// characters are, its blinking on the test clock, the inverted selection,
// and the characters the editor draws against what the text's own painter
// draws once editing has ended. Pixels are read back from PNG snapshots.
#include "tedit_fixture.h"

#include "core/tempfile.h"
#include "document/clip.h"
#include "document/undo.h"
#include "fonts/fontmgr.h"
#include "text/tedit.h"
#include "text/teditdraw.h"
#include "text/texttabs.h"
#include "ui/docwin.h"

using namespace docwin_test;

namespace {

constexpr double DEG = M_PI / 180.0;

class TeditWindow : public tedit_test::TeditSession {
  protected:
    // The window point of a point of the text frame: turned by the
    // object's rotation after its slant, about its position.
    PNT expected(const DocObject* o, double x, double y)
    {
        const double k = std::tan(-o->slant * DEG);
        const double dx = x - o->x + k * (y - o->y), dy = y - o->y;
        const double r = o->rotation * DEG;
        const DPoint p{o->y + std::sin(r) * dx + std::cos(r) * dy, o->x + std::cos(r) * dx - std::sin(r) * dy};
        return view_world_to_window(d, &p);
    }

    // Pixels of the drawing area that differ from a fresh paint of the
    // window, once the window painted what was waiting (the caret off in
    // both); with ruler_aside, the tab ruler's area as the fresh paint
    // draws it is left out (the ruler follows the text's new width at a
    // whole paint).
    int differ_from_fresh(bool ruler_aside = false)
    {
        paint_now(d);
        tedit_caret_force(d, 0);
        const PngPixels now = pixels(d->window);
        repaint(d);
        tedit_caret_force(d, 0);
        const PngPixels fresh = pixels(d->window);
        RCT ruler{0, 0, -1, -1};
        if (ruler_aside) text_tabs_area(&ruler);
        const RCT c = d->view.client_rect;
        int differ = 0;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                if (!(x >= ruler.left && x <= ruler.right && y >= ruler.top && y <= ruler.bottom))
                    differ += now.at(x, y) != fresh.at(x, y);
        return differ;
    }

    // Bars across the place of a text and of its tab ruler: what lies
    // beneath the text being edited.
    static std::vector<Path> bars_beneath()
    {
        std::vector<Path> bars;
        for (double y = 50.0; y < 100.0; y += 3.0) bars.push_back(box(20.0, y, 140.0, y + 1.0));
        return bars;
    }
};

// ------------------------------------------------------------------- caret

TEST_F(TeditWindow, CaretStandsAtLineStartsEndsAndAfterTabsOfARotatedSlantedText)
{
    DocObject* o = add_text("AH\r\n\tA", 100.0, 150.0);
    o->rotation = 30.0;
    o->slant = 15.0;
    ObjTextTail& t = o->tail.text;
    t.tabs = text_tabs_new();
    TabStop stop{0, 30.0, {','}};
    ASSERT_EQ(text_tab_set(t.tabs, 0, stop), 0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    t.runs[0].slant = 20.0;  // the run's own italics
    tedit_layout(d, o, -1, -1);
    const double h = 10.0, tr = std::tan(20.0 * DEG);
    const double base1 = 150.0 - 15.0;
    struct Case {
        int caret;
        double x, y;  // text frame, mm
    };
    const Case cases[] = {
        {0, 100.0, 150.0},                       // line start
        {2, st->chars[1].right * 0.001, 150.0},  // line end: right of H
        {3, 100.0, base1},                       // second line's start
        {4, 130.0, base1},                       // after the tab: its stop
        {5, st->chars[4].right * 0.001, base1},  // end of the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        st->caret = c.caret;
        st->flags &= ~TEDIT_SELECTION;
        tedit_place_caret(d);
        const PNT lo = expected(o, c.x - 0.3 * h * tr, c.y - 0.3 * h);
        const PNT hi = expected(o, c.x + 1.2 * h * tr, c.y + 1.2 * h);
        EXPECT_NEAR(st->caret_line[0], lo.h, 1);
        EXPECT_NEAR(st->caret_line[1], lo.v, 1);
        EXPECT_NEAR(st->caret_line[2], hi.h, 1);
        EXPECT_NEAR(st->caret_line[3], hi.v, 1);
        EXPECT_NEAR(st->caret_dx, c.x - 100.0, 0.002);
        EXPECT_NEAR(st->caret_dy, 150.0 - c.y, 0.002);
    }
}

TEST_F(TeditWindow, CaretBlinksOnTheClockAndHidesBesideASelection)
{
    DocObject* o = add_text("HA", 30.0, 40.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    repaint(d);
    // The middle of the caret line.
    const int mh = (st->caret_line[0] + st->caret_line[2]) / 2, mv = (st->caret_line[1] + st->caret_line[3]) / 2;
    auto shown = [&] { return (st->flags & TEDIT_CARET_DRAWN) != 0; };
    auto pixel = [&] { return xvt_headless_pixel(d->window, mh, mv); };
    const long t0 = xvt_headless_now();
    EXPECT_TRUE(shown());
    const COLOR with = pixel();
    xvt_headless_advance(400);
    EXPECT_FALSE(shown());
    const COLOR without = pixel();
    EXPECT_NE(with, without);
    xvt_headless_advance(400);
    EXPECT_TRUE(shown());
    EXPECT_EQ(pixel(), with);
    EXPECT_EQ(xvt_headless_now() - t0, 800);

    tedit_select_all(d, 1);
    EXPECT_FALSE(shown());
    for (int i = 0; i < 3; ++i) {
        xvt_headless_advance(400);
        EXPECT_FALSE(shown()) << "tick " << i;
    }
    tedit_select_all(d, 0);
    xvt_headless_advance(400);
    xvt_headless_advance(400);
    EXPECT_TRUE(shown());

    // Losing the focus erases the caret (now at the end of the text);
    // getting it back shows it.
    const int eh = (st->caret_line[0] + st->caret_line[2]) / 2, ev = (st->caret_line[1] + st->caret_line[3]) / 2;
    const COLOR drawn = xvt_headless_pixel(d->window, eh, ev);
    EVENT e{};
    e.type = E_FOCUS;
    e.v.active = false;
    tedit_event_filter(d, &e);
    EXPECT_FALSE(shown());
    EXPECT_NE(xvt_headless_pixel(d->window, eh, ev), drawn);
    e.v.active = true;
    tedit_event_filter(d, &e);
    EXPECT_TRUE(shown());
    EXPECT_EQ(xvt_headless_pixel(d->window, eh, ev), drawn);
}

// --------------------------------------------------------------- selection

TEST_F(TeditWindow, SelectingAndDeselectingRestoresEveryPixel)
{
    DocObject* o = add_text("AHA\r\n\r\nA,H", 30.0, 60.0);
    o->rotation = 12.0;
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    paint_now(d);
    tedit_caret_force(d, 0);
    st->flags |= TEDIT_CARET_HIDDEN;
    const PngPixels before = pixels(d->window);
    tedit_select_all(d, 1);
    const PngPixels selected = pixels(d->window);
    EXPECT_NE(selected.rgb, before.rgb);
    // The empty line is highlighted 0.8 x the height wide.
    RCT r{};
    tedit_selection_rect(d, o, 6, 6, &r);
    EXPECT_GT(r.right, r.left);
    tedit_select_all(d, 0);
    st->flags |= TEDIT_CARET_HIDDEN;
    tedit_caret_force(d, 0);
    const PngPixels after = pixels(d->window);
    // The drawing area; the editor's status panel shows the caret moved.
    const RCT c = d->view.client_rect;
    int differ = 0;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            if (after.at(x, y) != before.at(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
}

// ----------------------------------------------------------------- drawing

TEST_F(TeditWindow, EditorDrawsTheTextAsItsPainterDoes)
{
    for (double rotation : {0.0, 25.0}) {
        SCOPED_TRACE(rotation);
        DocObject* o = add_text("AHA\r\nH1,2", 30.0, 45.0, 20.0);
        o->rotation = rotation;
        obj_calc_frame(o);
        obj_calc_bbox(d, o);
        TextEditState* st = edit(o);
        ASSERT_NE(st, nullptr);
        repaint(d);
        const int ch[2] = {st->caret_line[0], st->caret_line[2]};
        const int cv[2] = {st->caret_line[1], st->caret_line[3]};
        const PngPixels editing = pixels(d->window);
        // The tab ruler stands above the text while it is edited and goes
        // with the editor.
        RCT ruler{};
        ASSERT_TRUE(text_tabs_area(&ruler));
        ASSERT_EQ(tedit_end(d), 1);
        sel_clear(d, 0);
        repaint(d);
        const PngPixels painted_px = pixels(d->window);
        ASSERT_EQ(editing.width, painted_px.width);
        int differ = 0, ink = 0, grey = 0;
        for (int y = std::max<int>(ruler.top, 0); y < std::min<int>(ruler.bottom, painted_px.height); ++y)
            for (int x = std::max<int>(ruler.left, 0); x < std::min<int>(ruler.right, painted_px.width); ++x)
                if ((painted_px.at(x, y) & 0xFFFFFF) == 0xC8C8C8) ++grey;
        // (The box of a turned ruler also holds edges of the letters.)
        if (rotation == 0.0) {
            EXPECT_EQ(grey, 0);
        }
        const int left = std::min(ch[0], ch[1]) - 2, right = std::max(ch[0], ch[1]) + 2;
        const int top = std::min(cv[0], cv[1]) - 2, bottom = std::max(cv[0], cv[1]) + 2;
        const RCT client = d->view.client_rect;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x) {
                if (x >= left && x <= right && y >= top && y <= bottom) continue;
                if (x >= ruler.left && x <= ruler.right && y >= ruler.top && y <= ruler.bottom) continue;
                if ((painted_px.at(x, y) & 0xFFFFFF) == 0) ++ink;
                if (editing.at(x, y) != painted_px.at(x, y)) ++differ;
            }
        EXPECT_GT(ink, 500);
        EXPECT_EQ(differ, 0);
        obj_unlink_free(d, o, 1, 1);
        d->current_object = nullptr;
    }
}

// Every undo and redo inside the editor paints what the text now is: the
// window equals a fresh paint of it after lines typed, a line end joined
// and the alignment changed are undone and redone, also where other
// objects lie beneath the text and its ruler (no white box over them).
TEST_F(TeditWindow, UndoAndRedoPaintWhatTheTextNowIs)
{
    enum Kind { LINES, JOINED, ALIGNED };
    struct Edit {
        const char* what;
        Kind kind;
    } const edits[] = {{"lines typed", LINES}, {"a line end deleted", JOINED}, {"the alignment", ALIGNED}};
    for (const bool beneath : {false, true})
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.what) + (beneath ? ", over bars" : ""));
            DocObject* bars = beneath ? add_object(d, bars_beneath()) : nullptr;
            DocObject* o = add_text("AHA\r\nH", 30.0, 60.0);
            TextEditState* st = edit(o);
            ASSERT_NE(st, nullptr);
            st->caret = 3;  // the end of the first line
            tedit_place_caret(d);
            repaint(d);
            if (e.kind == LINES) type("\rHAH\rAHA");
            if (e.kind == JOINED) key(K_DEL);
            if (e.kind == ALIGNED) tedit_set_alignment(d, TEXT_ALIGN_RIGHT);
            for (const MENU_TAG step : {UNDO_MENU_UNDO, UNDO_MENU_REDO, UNDO_MENU_UNDO}) {
                SCOPED_TRACE(step == UNDO_MENU_UNDO ? "undone" : "redone");
                command(step);
                EXPECT_EQ(differ_from_fresh(), 0) << "pixels differ from a fresh paint";
            }
            ASSERT_EQ(tedit_end(d), 1);
            sel_clear(d, 0);
            obj_unlink_free(d, o, 1, 1);
            if (bars) obj_unlink_free(d, bars, 1, 1);
            d->current_object = nullptr;
            repaint(d);
        }
}

// A paste puts the whole text it holds on the screen at once, laid out as
// the editor lays out the whole text: a word, lines, 2,000 characters in
// lines, and a paste after another one, at the end and inside a line.
TEST_F(TeditWindow, APasteIsLaidOutAndDrawnWholeAtOnce)
{
    std::string many;
    for (int line = 0; line < 40; ++line) {
        if (line) many += "\r\n";
        for (int i = 0; i < 48; ++i) many += "AH,1"[(line + i) % 4];
    }
    struct Case {
        const char* what;
        std::vector<std::string> pastes;
        int caret;  // where the first paste goes; -1: the end
    } const cases[] = {
        {"a word", {"HAH"}, -1},
        {"lines", {"AH\r\nHA\r\nH1"}, -1},
        {"2,000 characters in lines", {many}, -1},
        {"a paste after a paste", {"HAHA", "12,A"}, -1},
        {"lines inside a line", {"A\r\nHH"}, 1},
    };
    for (const bool beneath : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (beneath ? ", over bars" : ""));
            DocObject* bars = beneath ? add_object(d, bars_beneath()) : nullptr;
            DocObject* o = add_text("AH\r\nH", 30.0, 60.0);
            TextEditState* st = edit(o);
            ASSERT_NE(st, nullptr);
            st->caret = k.caret < 0 ? 2 : k.caret;
            tedit_place_caret(d);
            repaint(d);
            for (const std::string& p : k.pastes) {
                clip_put_text(p);
                command(523);          // "&Einfügen"
                std::string held = p;  // as the editor holds it: line ends single CRs
                for (size_t at; (at = held.find("\r\n")) != std::string::npos;) held.erase(at + 1, 1);
                ASSERT_NE(std::string(st->text, size_t(st->count)).find(held), std::string::npos) << "pasted";
                const std::vector<TextEditChar> shown(st->chars, st->chars + st->count);
                tedit_layout(d, o, -1, -1);
                int moved = 0;
                for (int i = 0; i < st->count; ++i) {
                    const TextEditChar &a = shown[size_t(i)], &b = st->chars[i];
                    moved += a.pen_x != b.pen_x || a.baseline != b.baseline || a.left != b.left || a.right != b.right ||
                             a.top != b.top || a.bottom != b.bottom;
                }
                EXPECT_EQ(moved, 0) << "characters laid out elsewhere than the whole text's layout puts them";
                EXPECT_EQ(differ_from_fresh(true), 0) << "pixels differ from a fresh paint";
            }
            ASSERT_EQ(tedit_end(d), 1);
            sel_clear(d, 0);
            obj_unlink_free(d, o, 1, 1);
            if (bars) obj_unlink_free(d, bars, 1, 1);
            d->current_object = nullptr;
            repaint(d);
        }
}

TEST_F(TeditWindow, RedrawFromTheLastOf200LinesTouchesOnlyThatLine)
{
    std::string s;
    for (int i = 0; i < 200; ++i) s += i ? "\r\nAH" : "AH";
    DocObject* o = add_text(s.c_str(), 40.0, 3000.0, 1.0);
    set_view(d, 0.0, 2700.0, 1.0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const int last_start = 199 * 3;
    const std::vector<TextEditChar> before(st->chars, st->chars + st->count);
    // A change in the last line lays out that line only.
    for (int i = 0; i < last_start; ++i) st->chars[i].units = -1.0f;
    tedit_layout(d, o, last_start + 1, last_start + 1);
    for (int i = 0; i < last_start; ++i) ASSERT_EQ(st->chars[i].units, -1.0f) << i;
    for (int i = 0; i < last_start; ++i) st->chars[i].units = before[size_t(i)].units;
    // Its redraw draws that line's glyphs and nothing else.
    tedit_caret_force(d, 0);
    st->flags |= TEDIT_CARET_HIDDEN;
    const RCT client = d->view.client_rect;
    xvt_dwin_set_std_cpen(d->window, STD_PEN_WHITE);
    xvt_dwin_set_std_cbrush(d->window, STD_BRUSH_WHITE);
    xvt_dwin_draw_rect(d->window, &client);
    tedit_redraw(d, o, last_start, -2);
    const TextLine& l = o->tail.text.lines[199];
    const RCT line =
        view_world_to_window_rect(d, DRect{l.top * 0.001, l.left * 0.001, l.bottom * 0.001, l.right * 0.001});
    const PngPixels px = pixels(d->window);
    int inside = 0, outside = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x) {
            if ((px.at(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            if (x >= line.left - 1 && x <= line.right + 1 && y >= line.top - 1 && y <= line.bottom + 1)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

}  // namespace

namespace {

// A text whose characters were all removed is deleted when editing ends;
// one undo step brings it back as it was.
TEST_F(TeditWindow, EndingWithOnlyLineEndsDeletesTheTextUndoably)
{
    DocObject* o = add_text("HA\r\nA", 30.0, 40.0);
    const int32_t id = o->id;
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->text[0] = '\r';  // what deleting every character leaves
    st->text[1] = 0;
    st->count = 1;
    ASSERT_EQ(tedit_end(d), 1);
    EXPECT_FALSE(tedit_is_open());
    EXPECT_EQ(d->kind & WINKIND_TEXT_EDIT, 0u);
    for (DocObject* p = d->first_object; p; p = p->next) EXPECT_NE(p->id, id);
    ASSERT_EQ(undo_undo(d), 0);
    DocObject* back = nullptr;
    for (DocObject* p = d->first_object; p; p = p->next)
        if (p->type == OBJ_TEXT) back = p;
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->tail.text.text, "HA\r\nA");
    EXPECT_EQ(back->tail.text.editor, nullptr);
}

}  // namespace

namespace {

// A text on an arc loses its arc in the editor: the user is asked first.
TEST_F(TeditWindow, GraphicModificationsAreDroppedOnlyWhenTheUserAgrees)
{
    DocObject* o = add_text("HA", 30.0, 40.0);
    o->arc_angle = 0.5;
    for (int button : {2, 1}) {
        SCOPED_TRACE(button);
        xvt_headless_clear_shown();
        xvt_headless_push_step([&](WINDOW dlg) { xvt_headless_click_id(dlg, button); });
        TextEditState* st = edit(o);
        bool asked = false;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find("Grafische Modifikationen") != std::string::npos) asked = true;
        EXPECT_TRUE(asked);
        if (button == 2) {
            EXPECT_EQ(st, nullptr);
            EXPECT_EQ(o->arc_angle, 0.5);
            EXPECT_EQ(o->tail.text.editor, nullptr);
        } else {
            ASSERT_NE(st, nullptr);
            EXPECT_EQ(o->arc_angle, 0.0);
            ASSERT_EQ(tedit_end(d), 1);
            EXPECT_STREQ(o->tail.text.text, "HA");
        }
    }
}

}  // namespace

namespace {

// A text straightened (its arc, free form or perspective dropped on the
// user's yes) marks the document at once, while the editor is open: its
// window's close asks whether to save (once the mark came only when the
// editor was left, and a close in between lost the change without a
// question). Leaving the editor without a key typed: the change is one
// undo step, the document stays marked; undo brings the modification back.
TEST_F(TeditWindow, AStraightenedTextIsAStepThatMarksTheDocument)
{
    struct Case {
        const char* what;
        void (*modify)(DocObject*);
        bool (*kept)(const DocObject*);
    } const cases[] = {
        {"an arc", [](DocObject* o) { o->arc_angle = 0.5; }, [](const DocObject* o) { return o->arc_angle == 0.5; }},
        {"a free form", [](DocObject* o) { o->freeform = 1; }, [](const DocObject* o) { return o->freeform == 1; }},
        {"a perspective", [](DocObject* o) { o->perspective = 1; },
         [](const DocObject* o) { return o->perspective == 1; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* o = add_text("HA", 30.0, 40.0);
        k.modify(o);
        docwin_set_modified(d, 0);
        const int steps = d->undo->count;
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
        ASSERT_NE(edit(o), nullptr);
        EXPECT_TRUE(d->doc_flags & DOC_MODIFIED) << "straightened, the document is not marked";
        char title[256] = "";
        xvt_vobj_get_title(d->window, title, sizeof title);
        EXPECT_NE(std::string(title).find('*'), std::string::npos) << title;
        xvt_headless_clear_shown();
        xvt_headless_push_answer(XVT_ANSWER_ESCAPE);
        const WINDOW win = d->window;
        xvt_headless_close_box(win);
        ASSERT_TRUE(xvt_vobj_is_valid(win)) << "closed without a question";
        bool asked = false;
        for (const XvtShown& s : xvt_headless_shown()) asked = asked || s.kind == SHOWN_ASK;
        EXPECT_TRUE(asked) << "the close asks whether to save";
        ASSERT_EQ(tedit_end(d), 1);
        EXPECT_FALSE(k.kept(o)) << "the modification was dropped";
        EXPECT_EQ(d->undo->count, steps + 1);
        EXPECT_TRUE(d->doc_flags & DOC_MODIFIED) << "a step on the undo list without the document's mark";
        ASSERT_EQ(undo_undo(d), 0);
        EXPECT_TRUE(k.kept(o)) << "undo brings the modification back";
        sel_clear(d, 0);
        obj_unlink_free(d, o, 1, 1);
        d->current_object = nullptr;
    }
}

}  // namespace
