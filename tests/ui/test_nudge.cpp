// Keyboard nudging, alignment keys and mirroring of the selection.
#include "docwin_fixture.h"

#include "document/select.h"
#include "ui/viewdrag.h"

#include <cmath>
#include "ui/nudge.h"

using namespace docwin_test;

class Nudge : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    DocObject* obj = nullptr;

    void SetUp() override
    {
        DocWinTest::SetUp();
        d = window_doc(900, 600);
        ASSERT_NE(d, nullptr);
        d->page_width = 300;
        d->page_height = 200;
        d->margin_left = d->margin_right = d->margin_top = d->margin_bottom = 10;
        set_view(d, -20, -20, 1.0);
        obj = add_object(d, {box(20.4, 30.3, 60.4, 50.3)});
        ASSERT_NE(obj, nullptr);
        sel_add(d, obj, 1, 0);
        nudge_timer_stop();
    }
    void TearDown() override
    {
        nudge_timer_stop();
        DocWinTest::TearDown();
    }
    void key(int ch, bool control = false) { xvt_headless_key(d->window, ch, false, control); }
    double left() const { return obj->bbox.left; }
    double bottom() const { return obj->bbox.bottom; }
};

// Up then Enter moves 1 mm and lands on the 1 mm step; Control 10 mm.
TEST_F(Nudge, ArrowThenEnterMovesByTheStep)
{
    const double y0 = obj->y;
    key(K_UP);
    EXPECT_EQ(d->interaction, IA_NUDGE);
    EXPECT_EQ(obj->y, y0);  // only the preview so far
    key(K_ENTER);
    EXPECT_EQ(d->interaction, IA_NONE);
    EXPECT_DOUBLE_EQ(obj->y, std::round(y0 + 1));
    const double y1 = obj->y;
    key(K_UP, true);
    key(K_ENTER);
    EXPECT_DOUBLE_EQ(obj->y, y1 + 10);
    // The word-step keys move 10 mm sideways; Shift+Tab is no nudge.
    const double x1 = obj->x;
    key(K_WRIGHT);
    key(K_ENTER);
    EXPECT_DOUBLE_EQ(obj->x, std::round(x1 + 10));
    xvt_headless_key(d->window, K_BTAB, true);
    EXPECT_EQ(d->interaction, IA_NONE);
    // Any other key drops a pending preview without a change.
    key(K_DOWN);
    key('x');
    EXPECT_EQ(d->interaction, IA_NONE);
    key(K_ENTER);
    EXPECT_DOUBLE_EQ(obj->y, y1 + 10);
}

// The selection is 40 x 20 mm; the margin area 10..290 x 10..190.
TEST_F(Nudge, AlignmentKeys)
{
    struct Case {
        const char* what;
        std::vector<int> keys;
        long pause_ms;  // between the keys
        double left, bottom;  // NAN: unchanged
    };
    const double same = NAN;
    const Case cases[] = {
        {"7 once", {'7'}, 0, 10, 170},
        {"7 twice quickly: outside the top-left corner", {'7', '7'}, 100, -30, 190},
        {"7 twice slowly: inside twice", {'7', '7'}, 600, 10, 170},
        {"H once: outside left", {'H'}, 0, -30, same},
        {"H six times: outside left again", {'H', 'H', 'H', 'H', 'H', 'H'}, 0, -30, same},
        {"H three times: centred", {'H', 'H', 'H'}, 0, 130, same},
        {"B without texts: bottom", {'b'}, 0, same, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double x0 = obj->x, y0 = obj->y, l0 = left(), b0 = bottom();
        for (size_t i = 0; i < c.keys.size(); ++i) {
            if (i > 0 && c.pause_ms) xvt_headless_advance(c.pause_ms);
            key(c.keys[i]);
        }
        key(K_ENTER);
        EXPECT_NEAR(left(), std::isnan(c.left) ? l0 : c.left, 1e-9);
        EXPECT_NEAR(bottom(), std::isnan(c.bottom) ? b0 : c.bottom, 1e-9);
        // Back for the next case.
        view_move_selection(d, y0 - obj->y, x0 - obj->x, 0, 0);
        key('x');
        xvt_headless_advance(1000);
    }
}

// Mirroring skips an object that refuses it.
TEST_F(Nudge, MirrorSkipsObjectsThatRefuseIt)
{
    DocObject* stiff = add_object(d, {box(100, 100, 120, 120)});
    stiff->opmask |= OPM_MIRROR;
    sel_add(d, stiff, 0, 0);
    view_mirror_selection(d, 88);
    EXPECT_EQ(obj->mirror_x, 1);
    EXPECT_EQ(obj->mirror_y, 1);
    EXPECT_EQ(stiff->mirror_x, 0);
    EXPECT_EQ(stiff->mirror_y, 0);
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
    view_mirror_selection(d, 85);
    EXPECT_EQ(obj->mirror_x, 0);
}
