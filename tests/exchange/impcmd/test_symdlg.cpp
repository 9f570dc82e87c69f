// The symbol dialog and the symbol tool on a real logo file of the logo
// directory: the value computed for each choice, the width factor's
// limits, the height remembered in digitizer mode, the undo step of a
// change, and the tool's placement.
#include "../logo_env.h"

#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "exchange/sym.h"
#include "fonts/fontmgr.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "ui/viewdrag.h"
#include "../../support/plain_doc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace logo_test;

enum {
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_LOGOS = 4,
    ID_HEIGHT = 6,
    ID_WIDTH = 7,
    ID_FACTOR = 8,
    ID_X = 9,
    ID_NOMINAL_HEIGHT = 11,
    ID_NOMINAL_WIDTH = 12,
    ID_CALC_HEIGHT = 13,
    ID_CALC_FACTOR = 15,
    ID_GLYPH_NAME = 19,
    ID_GLYPHS = 20,
};

double field(WINDOW dlg, int id)
{
    char buf[64] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return std::atof(buf);
}

class SymDlg : public LogoEnv {
  protected:
    void SetUp() override
    {
        LogoEnv::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(logo_init(), 0);
        testdoc::plain_document(doc, 400, 200);
        undo_create(&doc);
        ASSERT_NE(doc.undo, nullptr);
        view_placing_action = 0;
        sym_height_memory().taken = 0;
        sym_pending_title = 0;
        // A logo 40 wide and 20 high.
        char name[] = "RECHTECK";
        const Path r{{PT_MOVE, 0, 0}, {PT_LINE, 40, 0}, {PT_LINE, 40, 20}, {PT_LINE, 0, 20}, {PT_LINE, 0, 0}};
        ASSERT_EQ(logo_write_points(layer_of({r}), name, "Morvek-Logos", LOGO_KIND_LIBRARY, nullptr, nullptr, 0), 0);
        ASSERT_EQ(font_scan_dirs(FONT_LIST_LOGOS), 0);
        xvt_headless_clear_shown();
    }
    void TearDown() override
    {
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_TRUE(xvt_headless_faults().empty()) << "every dialog closed by its own buttons";
        undo_destroy(&doc);
        while (doc.last_object) obj_unlink_free(&doc, doc.last_object, 0, 1);
        logo_exit();
        out_screen_exit();
        LogoEnv::TearDown();
    }

    // A selected symbol of the logo, `height` high, twice as wide.
    DocObject* symbol(double height)
    {
        DocObject* o = obj_create(&doc, OBJ_LOGO);
        std::strcpy(o->name, "RECHTECK");
        std::strcpy(o->style_name, "Morvek-Logos");
        o->x = 5;
        o->y = 7;
        o->height = height;
        o->width = 2 * height;
        o->width_factor = 1.0;
        obj_calc_frame(o);
        sel_clear(&doc, 0);
        sel_add(&doc, o, 1, 0);
        return o;
    }

    // The texts of the message boxes shown since the last call (program
    // text, Windows-1252).
    static std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind != SHOWN_DIALOG || s.rid == 9053) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }

    int undo_steps() const { return doc.undo ? doc.undo->count : 0; }

    DocRecord doc{};
};

TEST(SymRecompute, EachChoiceByItsFormula)
{
    // W width, H height, F factor; a advance, u units of the glyph.
    const struct {
        int32_t choice;
        double W, H, F, a, u;
        double want;  // the computed value
    } cases[] = {
        {SYM_CALC_HEIGHT, 80, 0, 2, 40, 20, 20 * 80 / (2.0 * 40)},
        {SYM_CALC_WIDTH, 0, 30, 1.5, 40, 20, 1.5 * (40 * 30) / 20.0},
        {SYM_CALC_FACTOR, 90, 30, 0, 40, 20, 20 * 90 / (40 * 30.0)},
        // A divisor of 0 gives 0.
        {SYM_CALC_HEIGHT, 80, 5, 0, 40, 20, 0},
        {SYM_CALC_HEIGHT, 80, 5, 1, 0, 20, 0},
        {SYM_CALC_WIDTH, 7, 30, 1, 40, 0, 0},
        {SYM_CALC_FACTOR, 90, 0, 3, 40, 20, 0},
        {SYM_CALC_FACTOR, 90, 30, 3, 0, 20, 0},
    };
    for (const auto& c : cases) {
        double W = c.W, H = c.H, F = c.F;
        sym_recompute(c.choice, &W, &H, &F, c.a, c.u);
        const double got[] = {H, W, F};
        EXPECT_NEAR(got[c.choice], c.want, 1e-12) << c.choice << " " << c.W << " " << c.H << " " << c.F;
        // The other two stay as they were.
        const double in[] = {c.H, c.W, c.F};
        for (int k = 0; k < 3; ++k)
            if (k != c.choice) {
                EXPECT_EQ(got[k], in[k]);
            }
    }
}

// Each choice of the computed value, driven through the dialog; the
// change is one undo step that brings the old size back.
TEST_F(SymDlg, TypedValuesRecomputeTheChosenOneAndOkStoresThem)
{
    DocObject* o = symbol(10);
    double a = 0, u = 0, width = 0, height = 0, factor = 0;
    bool glyph_list_enabled = true, glyph_name_enabled = true;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_advance(200);  // the logo is loaded
        a = field(dlg, ID_NOMINAL_WIDTH);
        u = field(dlg, ID_NOMINAL_HEIGHT);
        glyph_list_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, ID_GLYPHS));
        glyph_name_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, ID_GLYPH_NAME));
        // Width computed (the default): a height of 30 gives the width.
        xvt_headless_type_id(dlg, ID_HEIGHT, "30");
        width = field(dlg, ID_WIDTH);
        // Height computed: a width of 120 gives the height.
        xvt_headless_click_id(dlg, ID_CALC_HEIGHT);
        xvt_headless_type_id(dlg, ID_WIDTH, "120");
        height = field(dlg, ID_HEIGHT);
        // Factor computed: height 30 and width 90.
        xvt_headless_click_id(dlg, ID_CALC_FACTOR);
        xvt_headless_type_id(dlg, ID_HEIGHT, "30");
        xvt_headless_type_id(dlg, ID_WIDTH, "90");
        factor = field(dlg, ID_FACTOR);
        xvt_headless_click_id(dlg, ID_OK);
    });
    EXPECT_EQ(sym_edit_object(&doc), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    ASSERT_GT(a, 0);
    ASSERT_GT(u, 0);
    EXPECT_NEAR(a / u, 2.0, 0.01) << "the logo is twice as wide as high";
    EXPECT_FALSE(glyph_list_enabled) << "a single logo has no glyph names";
    EXPECT_FALSE(glyph_name_enabled);
    EXPECT_NEAR(width, 1.0 * a * 30 / u, 0.001);
    EXPECT_NEAR(height, u * 120 / (1.0 * a), 0.001);
    EXPECT_NEAR(factor, 100 * u * 90 / (a * 30), 0.001);
    EXPECT_DOUBLE_EQ(o->height, 30);
    EXPECT_NEAR(o->width_factor, u * 90 / (a * 30), 1e-9);
    EXPECT_NEAR(o->width * o->width_factor, 90, 1e-9) << "the object's width is the shown width / factor";
    EXPECT_EQ(o->tail.sym.orig_width, a);
    EXPECT_EQ(o->tail.sym.orig_height, u);
    EXPECT_STREQ(doc.object_defaults.symbol_dir, "Morvek-Logos");
    EXPECT_TRUE(o->contour_dirty);
    ASSERT_EQ(undo_steps(), 1);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_DOUBLE_EQ(doc.current_object->height, 10);
    EXPECT_DOUBLE_EQ(doc.current_object->width, 20);
}

// The factor's limits: 10 % and 1000 % are accepted; 9.9 % and 1001 % are
// refused with string 2014, the dialog staying open; a width of 0 with
// string 2013.
TEST_F(SymDlg, FactorLimitsAndMissingSize)
{
    const std::string refused = "Breitenfaktor nicht im zugelassenen Bereich (10 .. 1000 %) !";
    const struct {
        const char* factor;
        bool accepted;
    } cases[] = {{"10", true}, {"1000", true}, {"9.9", false}, {"1001", false}, {"100", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        DocObject* o = symbol(10);
        bool still_open = false;
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_advance(200);
            xvt_headless_type_id(dlg, ID_FACTOR, c.factor);
            xvt_headless_click_id(dlg, ID_OK);
            still_open = xvt_vobj_is_valid(dlg);
            if (still_open) xvt_headless_click_id(dlg, ID_CANCEL);
        });
        EXPECT_EQ(sym_edit_object(&doc), c.accepted ? 1 : 0);
        EXPECT_EQ(still_open, !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(messages(), std::vector<std::string>{});
            EXPECT_NEAR(o->width_factor, std::atof(c.factor) / 100, 1e-9);
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{refused});
            EXPECT_EQ(o->width_factor, 1.0) << "a refused factor changes nothing";
        }
    }

    symbol(10);
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_advance(200);
        xvt_headless_click_id(dlg, ID_CALC_HEIGHT);
        xvt_headless_type_id(dlg, ID_WIDTH, "0");
        xvt_headless_click_id(dlg, ID_OK);
        xvt_headless_click_id(dlg, ID_CANCEL);
    });
    EXPECT_EQ(sym_edit_object(&doc), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Gr\xF6\xDF"
                                                   "e des Symbols nicht angegeben !"});
}

// Outside the digitizer every dialog starts with the object's height; in
// digitizer mode the height confirmed last is kept for the next symbol.
TEST_F(SymDlg, RememberedHeightOnlyInDigitizerMode)
{
    for (const bool digitizer : {false, true}) {
        SCOPED_TRACE(digitizer ? "digitizer" : "document");
        sym_height_memory().taken = 0;
        if (digitizer) doc.kind |= WINKIND_POINT_EDIT;
        symbol(10);
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_advance(200);
            xvt_headless_type_id(dlg, ID_HEIGHT, "30");
            xvt_headless_click_id(dlg, ID_OK);
        });
        ASSERT_EQ(sym_edit_object(&doc), 1);
        symbol(12);
        double shown = 0;
        xvt_headless_push_step([&](WINDOW dlg) {
            shown = field(dlg, ID_HEIGHT);
            xvt_headless_click_id(dlg, ID_CANCEL);
        });
        EXPECT_EQ(sym_edit_object(&doc), 0);
        EXPECT_DOUBLE_EQ(shown, digitizer ? 30 : 12);
        doc.kind &= ~uint32_t(WINKIND_POINT_EDIT);
    }
}

// A pending title is taken once.
TEST_F(SymDlg, PendingTitleIsTakenOnce)
{
    symbol(10);
    sym_pending_title = 2210;
    std::string titles[2];
    for (std::string& title : titles) {
        xvt_headless_push_step([&](WINDOW dlg) {
            char buf[128] = "";
            xvt_vobj_get_title(dlg, buf, sizeof buf);
            title = buf;
            xvt_headless_click_id(dlg, ID_CANCEL);
        });
        sym_edit_object(&doc);
    }
    EXPECT_EQ(titles[0], "QuickPlot Symbol...");
    EXPECT_EQ(titles[1], "Symbole");
    EXPECT_EQ(sym_pending_title, 0);
}

// The tool: without a position the new symbol waits for the pointer and
// nothing is recorded yet; with one it is placed and recorded as created;
// a cancelled dialog leaves nothing.
TEST_F(SymDlg, ToolPlacesOrLeavesThePlacementToThePointer)
{
    doc.object_defaults.width_factor = 1.0;
    auto run = [&](const char* x, bool ok) {
        xvt_headless_push_step([=](WINDOW dlg) {
            xvt_headless_select(xvt_win_get_ctl(dlg, ID_LOGOS), 0);
            xvt_headless_type_id(dlg, ID_HEIGHT, "20");
            xvt_headless_type_id(dlg, ID_X, x);
            xvt_headless_click_id(dlg, ok ? ID_OK : ID_CANCEL);
        });
        return sym_tool(&doc);
    };
    EXPECT_EQ(run("0", false), 0);
    EXPECT_EQ(doc.object_count, 0);
    EXPECT_EQ(doc.placing, 0);

    EXPECT_EQ(run("0", true), 1);
    ASSERT_EQ(doc.object_count, 1);
    EXPECT_EQ(doc.placing, 1) << "waits for the pointer";
    EXPECT_EQ(view_placing_action, int32_t(SYM_ACT_INSERT));
    EXPECT_EQ(undo_steps(), 0);
    EXPECT_STREQ(doc.current_object->name, "RECHTECK");
    EXPECT_NEAR(doc.current_object->width, 40, 0.01);
    doc.placing = 0;
    view_placing_action = 0;

    EXPECT_EQ(run("25", true), 1);
    ASSERT_EQ(doc.object_count, 2);
    EXPECT_EQ(doc.placing, 0);
    EXPECT_DOUBLE_EQ(doc.current_object->x, 25);
    EXPECT_EQ(undo_steps(), 1);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(doc.object_count, 1) << "undo removes the placed symbol";
}

}  // namespace

namespace {

// The dialog's place is stored under "DialogPos" when it closes and taken
// again by the next one.
TEST_F(SymDlg, PositionIsRememberedBetweenDialogs)
{
    symbol(10);
    xvt_headless_push_step([](WINDOW dlg) {
        RCT r{};
        ASSERT_TRUE(xvt_vobj_get_outer_rect(dlg, &r));
        RCT moved{80, 100, short(80 + r.bottom - r.top), short(100 + r.right - r.left)};
        xvt_vobj_move(dlg, &moved);
        xvt_headless_click_id(dlg, ID_CANCEL);
    });
    sym_edit_object(&doc);
    RCT again{};
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_vobj_get_outer_rect(dlg, &again);
        xvt_headless_click_id(dlg, ID_CANCEL);
    });
    sym_edit_object(&doc);
    EXPECT_EQ(again.left, 100);
    EXPECT_EQ(again.top, 80);
}

}  // namespace
