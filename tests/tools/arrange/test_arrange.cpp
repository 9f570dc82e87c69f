// Automatic arrangement: the rectangles and their owning array, the nesting
// on a long panel (never an overlap, never outside the layout's width),
// the command in a document window with its undo step, menu state and
// failure message, the settings section read back by Python, and the
// settings dialog 158.
#include "../../support/ui_session.h"
#include "../../support/need_tool.h"
#include "../../support/run_tool.h"
#include "arrange_check.h"

#include "core/docrect.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "tools/arrange.h"
#include "ui/panel.h"
#include "ui/viewlayout.h"
#include "ui/viewtrack.h"

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

using arrange_check::Placed;

// ---------------------------------------------------------------- rectangles

TEST(DocRect, SizesCopiesAndTheOwningArray)
{
    CDocRect r;
    EXPECT_EQ(r.GetWidth(), 0.0);
    EXPECT_EQ(r.GetHeight(), 0.0);
    // The arguments are left, right, bottom, top: 30 - 10 and 25 - 5 both give 20. MoveTo then
    // takes the new left and bottom.
    r.SetRect(10, 30, 5, 25);
    EXPECT_EQ(r.GetWidth(), 20.0);
    EXPECT_EQ(r.GetHeight(), 20.0);
    r.MoveTo(1, 2);
    EXPECT_EQ(r.left, 1.0);
    EXPECT_EQ(r.bottom, 2.0);
    EXPECT_EQ(r.GetWidth(), 20.0) << "MoveTo keeps the size";
    r.SetFlags(2);
    r.SetId(7);
    CDocRect target;
    target.SetFlags(1);
    // Assignment takes over position and id but leaves the target's own flags, here 1 and not 2.
    // Code that needs the flags as well must set them separately.
    target = r;
    EXPECT_EQ(target.GetFlags(), 1) << "assignment does not carry the flags";
    EXPECT_EQ(target.GetId(), 7);
    CDocRect copy(r);
    EXPECT_EQ(copy.GetFlags(), 0) << "a copy starts without flags";
    EXPECT_EQ(copy.left, 1.0);

    CDocRectArray a;
    a.Add(new CDocRect(r));
    // The array has one element, so setting index 3 grows it to four and fills the gap with null.
    // GetSize counts the gaps too: a caller must expect null from GetAt inside the range and an
    // exception outside it.
    a.SetAtGrow(3, new CDocRect);  // 1 and 2 stay null
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.GetAt(1), nullptr);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    EXPECT_THROW(a.GetAt(4), std::out_of_range);
    // The destructor deletes the two real elements only (ASan watches).
}

// ---------------------------------------------------------------- nesting

struct Box {
    // The size before any turning. Boxes are matched to rectangles and to placed results by their
    // index.
    double w, h;
};

// Runs the arrangement on rectangles of these sizes; the placed layout.
std::vector<Placed> arrange(const std::vector<Box>& boxes, double layout, double spacing, bool may_turn,
                            CDocRectArray& a, int* result = nullptr)
{
    for (const Box& b : boxes) {
        auto* r = new CDocRect;
        r->SetRect(500, 500 + b.w, -70, -70 + b.h);  // anywhere: the result moves it
        r->SetFlags(may_turn ? DOCRECT_MAY_TURN : 0);
        a.Add(r);
    }
    // The result is the number of rectangles placed, or an error code with the rectangles left as
    // they were. The array belongs to the caller, so a test can still look at flags and sizes
    // afterwards.
    const int rc = arrange_optimize(&a, layout, spacing, 1);
    if (result) *result = rc;
    std::vector<Placed> out;
    for (int i = 0; i < a.GetSize(); ++i) {
        const CDocRect* r = a.GetAt(i);
        // Turning sets only the flag; the rectangle keeps its own width and height. The sides are
        // therefore exchanged here: 150 by 20 turned is checked as 20 wide and 150 high.
        const bool turned = r->GetFlags() & DOCRECT_TURNED;
        out.push_back({r->left, r->bottom, turned ? r->GetHeight() : r->GetWidth(),
                       turned ? r->GetWidth() : r->GetHeight()});
    }
    return out;
}

TEST(ArrangeNesting, TwoObjectsFillThePageWidthInOneStrip)
{
    CDocRectArray a;
    int rc = 0;
    // An exact fit: grown by the spacing the two take 50 + 60 = 110, which is the layout's 100
    // plus the one spacing allowed beyond its edge. Counting the spacing at the right edge against
    // the 100 would force a second strip.
    const auto p = arrange({{40, 20}, {50, 20}}, 100, 10, false, a, &rc);
    ASSERT_EQ(rc, 2);
    EXPECT_EQ(arrange_check::layout_fault(p, 100, 10), "");
    EXPECT_NEAR(p[0].y, 0, 1e-9);
    EXPECT_NEAR(p[1].y, 0, 1e-9);
    EXPECT_NEAR(arrange_check::length_used(p, 10), 30, 1e-9) << "one strip of length 20 + 10";
    EXPECT_NEAR(std::min(p[0].x, p[1].x), 0, 1e-9);
    // Either order is accepted. With the first box on the left the other starts at 40 + 10 = 50;
    // with the second on the left the first starts at 50 + 10 = 60.
    EXPECT_NEAR(std::fabs(p[0].x - p[1].x), p[0].x < p[1].x ? 50 : 60, 1e-3);
    EXPECT_EQ(a.GetAt(0)->GetWidth(), 40.0) << "a rectangle keeps its own size";
}

TEST(ArrangeNesting, TurnsOnlyWhatMayTurnAndNeverASquare)
{
    {
        CDocRectArray a;
        int rc = 0;
        // 150 wide does not fit across 100: only turned.
        const auto p = arrange({{150, 20}, {30, 30}, {60, 60}}, 100, 5, true, a, &rc);
        ASSERT_EQ(rc, 3);
        EXPECT_EQ(arrange_check::layout_fault(p, 100, 5), "");
        // Lying flat it needs 150 + 5 against 100 + 5, upright only 20 + 5. The squares were also
        // allowed to turn, but that would gain nothing, so their flag must stay clear.
        EXPECT_TRUE(a.GetAt(0)->GetFlags() & DOCRECT_TURNED);
        EXPECT_FALSE(a.GetAt(1)->GetFlags() & DOCRECT_TURNED) << "a square is never turned";
        EXPECT_FALSE(a.GetAt(2)->GetFlags() & DOCRECT_TURNED);
    }
    {
        CDocRectArray a;
        int rc = 0;
        arrange({{150, 20}, {30, 30}}, 100, 5, false, a, &rc);
        // One rectangle that does not fit fails the whole call. The 30 by 30 box could have been
        // placed, yet it too stays at 500, where arrange() put it.
        EXPECT_EQ(rc, ARR_ERR_TOO_WIDE) << "without turning it cannot be placed";
        EXPECT_EQ(a.GetAt(0)->left, 500.0) << "nothing changed";
        EXPECT_EQ(a.GetAt(1)->left, 500.0);
    }
}

// Seeded random rectangles, with and without turning: never an overlap,
// never outside the width.
TEST(ArrangeNesting, RandomLayoutsAreSound)
{
    for (const bool turn : {false, true}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            // The generator starts anew for each seed, so both turning modes get the same boxes.
            // No side exceeds 120, so each box fits across 300 either way and all 25 must be
            // placed.
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> size(5, 120);
            std::vector<Box> boxes;
            for (int i = 0; i < 25; ++i) boxes.push_back({size(rng), size(rng)});
            CDocRectArray a;
            int rc = 0;
            const auto p = arrange(boxes, 300, 7.5, turn, a, &rc);
            ASSERT_EQ(rc, 25) << "seed " << seed;
            EXPECT_EQ(arrange_check::layout_fault(p, 300, 7.5), "") << "seed " << seed << " turn " << turn;
        }
    }
}

TEST(ArrangeNesting, TurnedAngleStaysAboveMinus90UpTo90)
{
    const struct {
        double before, after;
    } cases[] = {{90, 0}, {45, -45}, {0, 90}, {-45, 45}, {-90, 0}};
    // Adding 90 and taking off 180 when the sum passes 90 gives each pair: 45 becomes 135 and then
    // -45, while 0 becomes 90 and stays. The half turn taken off leaves a rectangle's outline
    // unchanged.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(arrange_turn_angle(c.before), c.after) << c.before;
}

// ---------------------------------------------------------------- command

class ArrangeCommand : public ui_test::UiSession {
  protected:
    void before_menus() override { ASSERT_EQ(arrange_init(), 0); }
    void SetUp() override
    {
        UiSession::SetUp();
        // The settings go to a file in the scratch directory, whose name is known only after the
        // base SetUp. The page of 100 by 100 is what the expected positions below are worked out
        // from.
        ini = root + "/morvek.ini";
        ASSERT_EQ(ini_set_file(ini.c_str()), 0);
        d = new_doc();
        ASSERT_NE(d, nullptr);
        d->page_width = 100;
        d->page_height = 100;
    }
    void TearDown() override
    {
        // The arrangement is shut down first, while the ini file and the session are still there.
        arrange_exit();
        ini_free_file();
        UiSession::TearDown();
    }
    // A frame of the size with its lower left corner at (x, y), selected.
    DocObject* frame(double x, double y, double w, double h, double rotation = 0)
    {
        DocObject* o = obj_create(d, OBJ_FRAME);
        o->x = x, o->y = y, o->width = w, o->height = h, o->rotation = rotation;
        // The bounding box is derived from the fields, so it is recomputed once they are set; the
        // tests read it. Each call adds to the selection, so two calls give the command two
        // objects to work on.
        obj_recompute(d, o);
        sel_add(d, o, 1, 0);
        return o;
    }
    void f9()
    {
        // The command goes through the window's menu, not straight to the function. Pending events
        // are processed before returning, so the caller sees the finished result.
        xvt_headless_menu(d->window, ARRANGE_CMD_RUN);
        xvt_app_process_pending_events();
    }
    bool enabled(MENU_TAG id)
    {
        // The menu state is brought up to date first, else the answer would describe an earlier
        // selection.
        menu_update_state(d);
        return xvt_menu_is_item_enabled(d->window, id);
    }
    DocContext* d = nullptr;
    std::string ini;
};

TEST_F(ArrangeCommand, F9PlacesTheSelectionAndIsOneUndoStep)
{
    DocObject* a = frame(200, 300, 40, 20);
    DocObject* b = frame(-80, 40, 50, 20);
    EXPECT_TRUE(enabled(ARRANGE_CMD_RUN));
    f9();
    EXPECT_NEAR(a->bbox.bottom, 0, 1e-6);
    EXPECT_NEAR(b->bbox.bottom, 0, 1e-6);
    // The frames may not lie turned here, so their own sizes are used with the corners of their
    // bounding boxes. Across the page 40 + 10 + 50 fills the 100 exactly.
    std::vector<Placed> p = {{a->bbox.left, a->bbox.bottom, 40, 20}, {b->bbox.left, b->bbox.bottom, 50, 20}};
    EXPECT_EQ(arrange_check::layout_fault(p, 100, 10), "");
    EXPECT_TRUE(d->doc_flags & DOC_CAN_UNDO);
    ASSERT_EQ(undo_undo(d), 0);
    DocObject* a0 = obj_find(d, a->id);
    ASSERT_NE(a0, nullptr);
    EXPECT_NEAR(a0->x, 200, 1e-9) << "undo puts the objects back";
    EXPECT_NEAR(a0->y, 300, 1e-9);
}

// After F9 the window follows the objects: the scroll bars reach where
// they went (here above the page, where the second strip lies) and the
// status line shows where the current object went (its position and
// size, what a value typed there changes), not what it showed before
// (once left as it was).
TEST_F(ArrangeCommand, TheScrollBarsAndTheStatusLineFollow)
{
    DocObject* a = frame(200, 300, 90, 60);
    DocObject* b = frame(-80, 40, 90, 70);
    // The status line is filled with the old position before the command runs. Otherwise a line
    // that was never refreshed could not be told from one that was.
    menu_update_state(d);
    view_update_status(d);
    DocObject* cur = d->current_object;
    ASSERT_TRUE(cur == a || cur == b);
    const double x_before = cur->x, y_before = cur->y;
    f9();
    // Two widths of 90 cannot share a strip of 100. Whichever frame is lower, the upper one ends
    // at 60 + 10 + 70 = 140, above the page height.
    ASSERT_GT(std::max(a->bbox.top, b->bbox.top), d->page_height) << "two strips: the second above the page";
    // The ranges the command left are copied and then computed anew. If they are equal, the
    // command had already adapted them to the moved objects.
    const ViewScroll h = d->view.hscroll, v = d->view.vscroll;
    view_scroll_ranges(d);
    EXPECT_DOUBLE_EQ(h.min, d->view.hscroll.min);
    EXPECT_DOUBLE_EQ(h.step, d->view.hscroll.step);
    EXPECT_DOUBLE_EQ(v.min, d->view.vscroll.min);
    EXPECT_DOUBLE_EQ(v.step, d->view.vscroll.step) << "the vertical scroll range reaches the objects";
    PropPanel* p = docwin_of(d)->status_panel;
    ASSERT_NE(p, nullptr);
    auto number = [&](int32_t id) { return p->items[panel_find_item(p, id)].value.d; };
    ASSERT_EQ(d->current_object, cur);
    // Had the current object stayed where it was, the old numbers in the status line would pass
    // the checks below.
    ASSERT_TRUE(cur->x != x_before || cur->y != y_before) << "the current object went elsewhere";
    EXPECT_NEAR(number(STATUS_X), cur->x, 1e-9);
    EXPECT_NEAR(number(STATUS_Y), cur->y, 1e-9);
    EXPECT_NEAR(number(STATUS_W), cur->width, 1e-9);
    EXPECT_NEAR(number(STATUS_H), cur->height * cur->width_factor, 1e-9);
}

TEST_F(ArrangeCommand, TurnsAnObjectTooWideToLieFlat)
{
    arrange_settings()->flags = ARR_PAGE_WIDTH | ARR_MAY_TURN;
    DocObject* a = frame(0, 0, 20, 150, 90);  // 150 wide, 20 high as it stands
    DocObject* b = frame(300, 0, 30, 10);
    ASSERT_NEAR(a->bbox.right - a->bbox.left, 150, 1e-6);
    f9();
    EXPECT_NEAR(a->rotation, 0, 1e-9) << "90 degrees turned once more end at 0";
    EXPECT_NEAR(a->bbox.right - a->bbox.left, 20, 1e-6);
    std::vector<Placed> p = {{a->bbox.left, a->bbox.bottom, 20, 150}, {b->bbox.left, b->bbox.bottom, 30, 10}};
    // The object now stands 150 high on a page of 100. That is allowed, since only the width
    // limits this layout and its length is open.
    EXPECT_EQ(arrange_check::layout_fault(p, 100, 10), "");
}

TEST_F(ArrangeCommand, VerticalLayoutGoesAcrossThePageHeight)
{
    arrange_settings()->flags = ARR_PAGE_HEIGHT;
    DocObject* a = frame(200, 300, 20, 40);
    DocObject* b = frame(-80, 40, 20, 50);
    f9();
    // With the page height as the limit the roles of the axes are exchanged: objects stand above
    // one another in a strip and further strips would follow along x.
    EXPECT_NEAR(a->bbox.left, 0, 1e-6) << "one strip along x";
    EXPECT_NEAR(b->bbox.left, 0, 1e-6);
    EXPECT_NEAR(std::min(a->bbox.bottom, b->bbox.bottom), 0, 1e-6);
    EXPECT_NEAR(std::max(a->bbox.top, b->bbox.top), 100, 1e-6) << "40 + 10 + 50 fill the height";
}

TEST_F(ArrangeCommand, OneObjectDoesNothingAndTheCommandIsDisabled)
{
    DocObject* a = frame(200, 300, 40, 20);
    EXPECT_FALSE(enabled(ARRANGE_CMD_RUN));
    // The function is called directly because the menu item is disabled; it has to guard itself as
    // well. It answers 0 for too few objects, -10 without a document and -20 without settings.
    EXPECT_EQ(arrange_auto_run(d, arrange_settings()), 0);
    EXPECT_NEAR(a->x, 200, 1e-9);
    EXPECT_FALSE(d->doc_flags & DOC_CAN_UNDO);
    EXPECT_EQ(undo_undo(d), -1) << "no undo step";
    EXPECT_EQ(arrange_auto_run(nullptr, arrange_settings()), -10);
    EXPECT_EQ(arrange_auto_run(d, nullptr), -20);
}

TEST_F(ArrangeCommand, APartThatCannotBePlacedMovesNothingAndSaysSo)
{
    arrange_settings()->flags = ARR_PAGE_WIDTH;  // no turning
    // The first frame needs 150 + 10 against 100 + 10 and may not turn. The second would fit, but
    // must stay at 300 all the same.
    DocObject* a = frame(10, 20, 150, 20);
    DocObject* b = frame(300, 0, 30, 10);
    xvt_headless_clear_shown();
    // The answer is queued before the command, because the message box takes it while f9() is
    // still running. The list of shown boxes is cleared first, so that its last entry comes from
    // this run.
    xvt_headless_push_answer(1);
    f9();
    EXPECT_NEAR(a->x, 10, 1e-9);
    EXPECT_NEAR(b->x, 300, 1e-9);
    EXPECT_EQ(undo_undo(d), -1) << "no undo step";
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_NE(xvt_headless_shown().back().text.find("breiter als die Vorgabe"), std::string::npos)
        << xvt_headless_shown().back().text;
}

TEST_F(ArrangeCommand, SettingsAreReadAtStartAndWrittenAtTheEnd)
{
    {
        // The inner block closes the stream, so the text is in the file before the start message
        // makes the settings read it.
        std::ofstream f(ini);
        f << "[RectOptimizer]\nFlags=20\nDist=2.5\n";
    }
    bus_broadcast(APP_MSG_STARTED, nullptr, 0);
    RectOptimizerSettings* s = arrange_settings();
    EXPECT_EQ(s->flags, 20);
    EXPECT_EQ(s->spacing, 2.5);
    // Width is not in the file, so the 500 already held stays. The same goes for Height, which is
    // nevertheless written at the end.
    EXPECT_EQ(s->width, 500.0) << "a missing key keeps the value held";
    s->width = 1234.5;
    bus_broadcast(APP_MSG_CLOSING, nullptr, 0);
    NEED_TOOL(run_tool::on_path("python3"), "python3");
    int status = 0;
    // A separate parser reads the file, so a mistake shared by the program's own reader and writer
    // would show. Setting optionxform to str keeps the case of the keys, which configparser would
    // otherwise lower; the printed list also fixes their order.
    const std::string out = run_tool::run_output(
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1]);"
        " s=c['RectOptimizer']; print(list(s.keys()), int(s['Flags']), float(s['Dist']), float(s['Height']),"
        " float(s['Width']))\" " + run_tool::shell_quoted(ini),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "['Flags', 'Dist', 'Height', 'Width'] 20 2.5 500.0 1234.5\n");
}

// ---------------------------------------------------------------- dialog

TEST_F(ArrangeCommand, DialogShowsTheGivenFieldOfItsChoiceAndBuildsTheFlags)
{
    CDlg_OptimizeOptions dlg;
    // The order is flags, height, width, spacing, the same as in GetOptions: 300 is the height and
    // 700 the width.
    dlg.SetOptions(ARR_GIVEN_WIDTH | ARR_MAY_TURN, 300, 700, 4);
    bool seen = false;
    // DoModal returns only when the dialog closes, so the steps are queued beforehand and run
    // inside it. The `seen` flag proves that they ran, since the checks in them would otherwise be
    // skipped unnoticed.
    xvt_headless_push_step([&](WINDOW w) {
        seen = true;
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 1081)));
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 1082)));
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(w, 1003)));
        EXPECT_TRUE(xvt_vobj_is_visible(xvt_win_get_ctl(w, 1004)));
        xvt_headless_click_id(w, 1080);
        EXPECT_TRUE(xvt_vobj_is_visible(xvt_win_get_ctl(w, 1003)));
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(w, 1004)));
        // The comma is the decimal sign in the field, so this has to come back as 12.5.
        xvt_headless_type_id(w, 1003, "12,5");
        xvt_headless_click_id(w, 1082);  // no turning
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(seen);
    int32_t flags = 0;
    double h = 0, w = 0, s = 0;
    dlg.GetOptions(&flags, &h, &w, &s);
    // Choosing the height replaces the width choice, and the second click on 1082 takes the
    // turning flag away, so one flag is left. The hidden width field still hands back its 700.
    EXPECT_EQ(flags, ARR_GIVEN_HEIGHT);
    EXPECT_EQ(h, 12.5);
    EXPECT_EQ(w, 700.0);
    EXPECT_EQ(s, 4.0);
}

TEST_F(ArrangeCommand, DialogRefusesATextThatIsNoNumber)
{
    CDlg_OptimizeOptions dlg;
    dlg.SetOptions(ARR_PAGE_WIDTH, 300, 700, 4);
    xvt_headless_push_step([&](WINDOW w) {
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 1079)));
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(w, 1003)));
        xvt_headless_type_id(w, 1005, "zehn");
        // The refusal shows a message, and its answer must be waiting before the click. The dialog
        // then stays open, so it needs the click on 2 to end; without that DoModal would not
        // return.
        xvt_headless_push_answer(1);
        xvt_headless_click_id(w, 1);
        EXPECT_TRUE(xvt_vobj_is_valid(w)) << "the dialog stays open";
        xvt_headless_click_id(w, 2);
    });
    EXPECT_EQ(dlg.DoModal(), 0);
    double s = 0;
    // Null is accepted for values the caller does not want. The spacing is still 4 because neither
    // the refused text nor a cancelled dialog may change it.
    dlg.GetOptions(nullptr, nullptr, nullptr, &s);
    EXPECT_EQ(s, 4.0);
    bool told = false;
    for (const auto& shown : xvt_headless_shown()) told |= shown.text.find("Zahl") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace

namespace {

TEST_F(ArrangeCommand, TraceBoxesNameTheStepsWhenSwitchedOn)
{
    // The switch is read from the program's own ini section, which is why this test needs the
    // fixture's scratch file although it opens no document command.
    ASSERT_EQ(ini_write_int(app_get_ini_section(), "OPTIMIZER_SHOWMESSAGES", 1), 0);
    xvt_headless_clear_shown();
    // More answers than the seven boxes expected, so an additional box would appear in the
    // comparison and not wait for an answer.
    for (int i = 0; i < 10; ++i) xvt_headless_push_answer(1);
    CDocRectArray a;
    int rc = 0;
    arrange({{40, 20}, {50, 20}}, 100, 10, false, a, &rc);
    EXPECT_EQ(rc, 2);
    std::vector<std::string> texts;
    for (const XvtShown& s : xvt_headless_shown()) texts.push_back(s.text);
    const std::vector<std::string> want = {"Menu Optimize",       "Calling COM object with settings",
                                           "Copying panel data to COM", "Copying part data to COM",
                                           "Just before optimize", "Just after optimize", "E2E completed"};
    // Comparing whole lists fixes the number and order of the boxes as well as their texts.
    EXPECT_EQ(texts, want);
}

}  // namespace
