// The colour-table popup: where it goes over its anchor and how many
// swatches a row holds, the name of the colour under the pointer, and a
// run of the popup on the headless toolkit: a click on a swatch chooses,
// a click between swatches does nothing, a click outside cancels.
#include "tools/ctabfull.h"
#include "core/arry.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

ArryHeader* table(int n)
{
    ArryHeader* t = arry_create(n + 1, int32_t(sizeof(ColorSpec)), 1);
    for (int i = 0; i < n; ++i) {
        ColorSpec c{};
        std::snprintf(c.name, sizeof c.name, "Farbe %d", i + 1);
        c.model = i % 3 == 0 ? COLOR_MODEL_CMYK : i % 3 == 1 ? COLOR_MODEL_RGB : COLOR_MODEL_UNSET;
        c.c = 255, c.m = (i * 20) % 256, c.y = 0;  // RGB components for the RGB ones
        arry_append(t, &c);
    }
    return t;
}

struct CTabFull : ::testing::Test {
    void SetUp() override { ASSERT_EQ(arry_init_module(), 0); }
    void TearDown() override { arry_cleanup_module(); }
};

}  // namespace

TEST_F(CTabFull, TheGridFitsTheAnchor)
{
    struct Case {
        int colours;
        int top;  // the anchor's top; the anchor runs from x 100 to 700
        int cols, rows, width, height, left, s;
    } cases[] = {
        {100, 600, 22, 5, 559, 174, 120, 24},
        {10, 600, 4, 3, 109, 124, 120, 24},
        {3, 600, 3, 1, 84, 74, 120, 24},
        // Near the screen's top: further left in steps of 50 down to the
        // least left (40), then swatches 2 pixels smaller a step until the
        // popup keeps 50 pixels from the top: 16 pixels, 37 columns.
        {100, 150, 37, 3, 638, 100, 40, 16},
    };
    for (const Case& c : cases) {
        ArryHeader* t = table(c.colours);
        CDlgCTabFull d;
        d.SetParams(100, c.top, 700, c.top + 30, 40);
        d.SetColorTable(t);
        const CTabFullLayout l = d.Layout();
        EXPECT_EQ(l.cols, c.cols) << c.colours << " at " << c.top;
        EXPECT_EQ(l.rows, c.rows) << c.colours;
        EXPECT_EQ(l.width, c.width) << c.colours;
        EXPECT_EQ(l.height, c.height) << c.colours;
        EXPECT_EQ(l.top + l.height, c.top + 2) << "its bottom 2 pixels below the anchor's top";
        EXPECT_EQ(l.left, c.left);
        EXPECT_EQ(l.s, c.s);
        arry_destroy(t);
    }
    ArryHeader* t = table(100);
    CDlgCTabFull high;
    high.SetParams(100, 60, 700, 90, 90);
    high.SetColorTable(t);
    const CTabFullLayout l = high.Layout();
    EXPECT_EQ(l.left, 90);
    EXPECT_LT(l.s, 24) << "the least left reached: the swatches shrink";
    EXPECT_TRUE(l.top >= 50 || l.s < 10);
    arry_destroy(t);
}

TEST_F(CTabFull, TheNameUnderThePointerAndWhatAClickDoes)
{
    ArryHeader* t = table(10);
    CDlgCTabFull d;
    d.SetParams(100, 600, 700, 630, 40);
    d.SetColorTable(t);
    d.BuildSwatches(d.Layout());
    ASSERT_EQ(d.swatches().size(), 10u);
    EXPECT_EQ(d.swatches()[5].rect.left, 1 * 25 + 5) << "column 1 of row 1";
    EXPECT_EQ(d.swatches()[5].rect.top, 1 * 25 + 40);
    EXPECT_EQ(d.NameAt(PNT{50, 10}), "Farbe 1:CMYK");
    EXPECT_EQ(d.NameAt(PNT{50, 35}), "Farbe 2:RGB");
    EXPECT_EQ(d.NameAt(PNT{50, 60}), "Farbe 3:RGB") << "model 0 reads as RGB";
    EXPECT_EQ(d.NameAt(PNT{64, 29}), "") << "between two swatches";
    EXPECT_EQ(d.HitTest(PNT{64, 29}), -1);
    arry_destroy(t);
}

TEST_F(CTabFull, ThePopupRunsOnTheToolkit)
{
    xvt_headless_open(1600, 1000);
    ArryHeader* t = table(10);
    // A click on the third swatch.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_mouse(dlg, E_MOUSE_MOVE, 5 + 2 * 25 + 10, 50);
        char name[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, CTABFULL_NAME), name, sizeof name);
        EXPECT_STREQ(name, "Farbe 3:RGB");
        xvt_headless_mouse(dlg, E_MOUSE_DOWN, 5 + 2 * 25 + 10, 50);
        xvt_headless_mouse(dlg, E_MOUSE_UP, 5 + 2 * 25 + 10, 50);
    });
    EXPECT_EQ(dlg_ctab_full(NULL_WIN, t, 100, 600, 700, 630, 40, 0, 0), 2);
    // Between swatches nothing happens; then a click outside cancels.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_mouse(dlg, E_MOUSE_UP, 29, 50);
        EXPECT_TRUE(xvt_vobj_is_valid(dlg));
        xvt_headless_mouse(dlg, E_MOUSE_UP, -20, 50);
    });
    EXPECT_EQ(dlg_ctab_full(NULL_WIN, t, 100, 600, 700, 630, 40, 0, 0), -1);
    // Escape leaves it without a choice.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_key(dlg, K_ESC); });
    EXPECT_EQ(dlg_ctab_full(NULL_WIN, t, 100, 600, 700, 630, 40, 0, 0), -1);
    // An empty table cancels at once.
    ArryHeader* none = table(0);
    EXPECT_EQ(dlg_ctab_full(NULL_WIN, none, 100, 600, 700, 630, 40, 0, 0), -1);
    EXPECT_TRUE(xvt_headless_faults().empty());
    arry_destroy(none);
    arry_destroy(t);
    xvt_headless_close();
}
