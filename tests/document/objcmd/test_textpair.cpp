// Text on a path as a pair of objects and text on an arc through their
// dialogs: binding, changing and releasing a pair each undo and redo in
// one step; the refusals come before the dialog; the arc dialog records
// one undo step that puts every field back.
#include "objcmd_fixture.h"

#include "core/dlg.h"
#include "document/group.h"
#include "text/textarc.h"
#include "text/textpath.h"

#include <cmath>
#include <cstdio>
#include <functional>

using namespace objcmd_test;

namespace {

Ring polyline(int points)
{
    Ring r;
    for (int i = 0; i < points; ++i) r.push_back({i ? PT_LINE : PT_MOVE, double(i), double((i % 2) * 3)});
    return r;
}

class TextPair : public ObjFixture {
  protected:
    void select(std::vector<DocObject*> objs)
    {
        sel_clear(&doc, 0);
        for (DocObject* o : objs) sel_add(&doc, o, 0, 0);
    }
    // Runs the command with one dialog step.
    int run(std::function<void(WINDOW)> step)
    {
        static std::function<void(WINDOW)> g_step;
        g_step = std::move(step);
        xvt_headless_push_step([](WINDOW dlg) { g_step(dlg); });
        const int rc = text_path_cmd(&doc);
        EXPECT_EQ(xvt_headless_steps_left(), 0) << "the dialog opened";
        return rc;
    }
    std::string state(const DocObject* a, const DocObject* b)
    {
        return dump(a) + dump(b) + "\nselected=" + std::to_string(sel_is_selected(&doc, const_cast<DocObject*>(b)));
    }
};

TEST_F(TextPair, BindChangeAndReleaseEachUndoAndRedoInOneStep)
{
    DocObject* path = outline_object({layer_of({polyline(12)}, colour_named("A", 0xFF0000))}, 10, 20);
    DocObject* text = make(OBJ_TEXT, 3);
    select({path, text});
    path->color = 0x00A000;  // the path's own colour, the text's another
    text->color = 0x0000C0;
    std::snprintf(text->color_spec.name, sizeof text->color_spec.name, "RAL 5005");
    const std::string text_before = dump(text), path_before = dump(path);
    const uint32_t path_colour = path->color;

    // Bind: centred, 2.5 mm off the path, letters upright.
    ASSERT_EQ(run([](WINDOW dlg) {
                  xvt_headless_click_id(dlg, 5);
                  xvt_headless_type_id(dlg, 7, "2.5");
                  xvt_headless_click_id(dlg, 8);
                  xvt_headless_click_id(dlg, 1);
              }),
              0);
    EXPECT_EQ(path->flags & OBJF_ONPATH, uint32_t(OBJF_ONPATH));
    EXPECT_EQ(text->flags & (OBJF_PATH | OBJF_HIDDEN), uint32_t(OBJF_PATH | OBJF_HIDDEN));
    EXPECT_EQ(path->partner, text);
    EXPECT_EQ(text->partner, path);
    EXPECT_EQ(path->partner_id, text->id);
    EXPECT_EQ(path->tail.sym.src_flags, TEXT_PATH_CENTRE);
    EXPECT_DOUBLE_EQ(path->tail.sym.src_value, 2.5);
    EXPECT_EQ(path->color, text->color) << "the path takes the text's colour";
    EXPECT_FALSE(sel_is_selected(&doc, text));
    EXPECT_EQ(doc.undo->count, 1);
    EXPECT_EQ(doc.undo->entries[0].action, TEXT_PATH_ACT_BIND);
    const std::string bound = state(path, text);

    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_FALSE(path->flags & OBJF_ONPATH);
    EXPECT_FALSE(text->flags & (OBJF_PATH | OBJF_HIDDEN));
    EXPECT_EQ(path->partner, nullptr);
    EXPECT_TRUE(sel_is_selected(&doc, text)) << "the text is selected and visible again";
    EXPECT_EQ(path->color, path_colour) << "the path has its own colour again";
    EXPECT_EQ(dump(path), path_before);
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(state(path, text), bound);

    // Change the settings of the bound pair: right, turning, 0 mm.
    select({path});
    ASSERT_EQ(run([](WINDOW dlg) {
                  xvt_headless_click_id(dlg, 6);
                  xvt_headless_click_id(dlg, 8);
                  xvt_headless_type_id(dlg, 7, "0");
                  xvt_headless_click_id(dlg, 1);
              }),
              0);
    EXPECT_EQ(path->tail.sym.src_flags, TEXT_PATH_RIGHT | TEXT_PATH_TURN);
    EXPECT_EQ(path->tail.sym.src_value, 0);
    EXPECT_EQ(doc.undo->count, 2);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(path->tail.sym.src_flags, TEXT_PATH_CENTRE);
    EXPECT_DOUBLE_EQ(path->tail.sym.src_value, 2.5);
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(path->tail.sym.src_flags, TEXT_PATH_RIGHT | TEXT_PATH_TURN) << "redo reads past the old settings";
    EXPECT_EQ(path->tail.sym.src_value, 0);

    // Release through the ungroup command.
    select({path});
    grp_ungroup_command(&doc);
    EXPECT_FALSE(path->flags & OBJF_ONPATH);
    EXPECT_FALSE(text->flags & OBJF_HIDDEN);
    EXPECT_EQ(doc.undo->count, 3);
    EXPECT_EQ(doc.undo->entries[2].action, TEXT_PATH_ACT_UNBIND);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(path->tail.sym.src_flags, TEXT_PATH_RIGHT | TEXT_PATH_TURN);
    EXPECT_TRUE(text->flags & OBJF_HIDDEN);
    EXPECT_EQ(path->partner, text);
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_FALSE(path->flags & OBJF_ONPATH);
    EXPECT_EQ(text->partner, nullptr);

    // All the way back: a free pair again, the text selected, the path
    // as it was.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_FALSE(path->flags & OBJF_ONPATH);
    EXPECT_FALSE(text->flags & (OBJF_PATH | OBJF_HIDDEN));
    EXPECT_EQ(dump(text), text_before);
    EXPECT_EQ(dump(path), path_before);
    EXPECT_TRUE(sel_is_selected(&doc, text));
}

TEST_F(TextPair, RefusalsComeBeforeTheDialogAndCancelChangesNothing)
{
    const struct {
        const char* what;
        std::vector<PathLayer*> layers;
        int rc;
    } cases[] = {
        {"two path layers",
         {layer_of({polyline(3)}, colour_named("A", 0)), layer_of({polyline(3)}, colour_named("B", 0xFF))},
         TEXT_PATH_ERR_LAYERS},
        {"1001 points", {layer_of({polyline(1001)}, colour_named("A", 0))}, TEXT_PATH_ERR_POINTS},
        {"1000 points", {layer_of({polyline(1000)}, colour_named("A", 0))}, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* path = outline_object(k.layers, 0, 0);
        DocObject* text = make(OBJ_TEXT, 2);
        select({text, path});  // the path is found second as well
        const std::string before = state(path, text);
        // A refused command opens no dialog (one would be confirmed with
        // Enter when no step is given).
        if (k.rc == 1) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        EXPECT_EQ(text_path_cmd(&doc), k.rc);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_EQ(state(path, text), before);
        EXPECT_EQ(doc.undo->count, 0);
        sel_clear(&doc, 0);
        while (doc.first_object) obj_unlink_free(&doc, doc.first_object, 0, 1);
    }
}

// The arc dialog: a radius entered gives the whole angle from the frame
// width; "unter Bogen" hangs the object under the arc; OK records one undo
// step (32) that puts every field back.
TEST_F(TextPair, ArcDialogRecordsOneUndoStep)
{
    DocObject* text = make(OBJ_TEXT, 3);
    text->slant = 10;
    select({text});
    const std::string before = dump(text);
    const double width = text->frame.right - text->frame.left;
    ASSERT_GT(width, 0);
    static std::function<void(WINDOW)> g_step;
    g_step = [](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "100");
        xvt_headless_focus(xvt_win_get_ctl(dlg, 6));
        xvt_headless_click_id(dlg, 12);
        xvt_headless_click_id(dlg, 1);
    };
    xvt_headless_push_step([](WINDOW dlg) { g_step(dlg); });
    ASSERT_EQ(text_arc_dlg(&doc, text), 1);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_DOUBLE_EQ(text->arc_radius, 100);
    EXPECT_NEAR(text->arc_angle, -width / 100 / 2, 1e-12) << "under the arc the angle is negative";
    EXPECT_EQ(text->slant, 0);
    EXPECT_EQ(doc.undo->count, 1);
    EXPECT_EQ(doc.undo->entries[0].action, TEXT_ARC_ACT);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(dump(text), before);

    // Cancel leaves the object as it is.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(text_arc_dlg(&doc, text), 0);
    EXPECT_EQ(dump(text), before);
}

// The arc dialog on an object not yet on an arc opens where the object
// is: its own place, a radius of its width, the centre under it. OK as it
// opens, or with a new radius, sets the object on the arc at its place; a
// radius of 0 is refused with a message and the field shows the radius
// again.
TEST_F(TextPair, TheArcDialogOpensWhereTheObjectIs)
{
    constexpr int DLG_ARC = 133;
    const struct {
        const char* what;
        const char* radius;  // typed, or null
        bool refused;
    } entries[] = {
        {"as it opens", nullptr, false},
        {"radius 150", "150", false},
        {"radius 0", "0", true},
    };
    for (int type : {OBJ_TEXT, OBJ_VECTOR}) {
        for (const auto& k : entries) {
            SCOPED_TRACE(std::string(k.what) + (type == OBJ_TEXT ? ", text" : ", shape"));
            DocObject* o = type == OBJ_TEXT
                               ? make(OBJ_TEXT, 3)
                               : outline_object({layer_of({rect_ring(0, 0, 40, 10)}, colour_named("A", 0))}, 91, 41);
            select({o});
            const double x = o->x, y = o->y, width = o->frame.right - o->frame.left;
            static std::function<void(WINDOW)> g_step;
            static double shown_radius, shown_after;
            g_step = [&k](WINDOW dlg) {
                shown_radius = dlg_get_double(dlg, 4);
                if (k.radius) {
                    xvt_headless_type_id(dlg, 4, k.radius);
                    xvt_headless_focus(xvt_win_get_ctl(dlg, 6));
                }
                shown_after = dlg_get_double(dlg, 4);
                xvt_headless_click_id(dlg, 1);
            };
            xvt_headless_clear_shown();
            xvt_headless_push_step([](WINDOW dlg) { g_step(dlg); });
            ASSERT_EQ(text_arc_dlg(&doc, o), 1);
            EXPECT_NEAR(shown_radius, width, 0.0005) << "the radius shown";
            size_t messages = 0;
            for (const XvtShown& m : xvt_headless_shown()) messages += m.rid != DLG_ARC;
            EXPECT_EQ(messages, k.refused ? 1u : 0u);
            const double radius = k.radius && !k.refused ? 150 : width;
            EXPECT_NEAR(shown_after, radius, 0.0005);
            EXPECT_NEAR(o->x, x, 1e-9) << "at its place";
            EXPECT_NEAR(o->y, y, 1e-9);
            EXPECT_NEAR(o->arc_radius, radius, 1e-9);
            EXPECT_NEAR(o->arc_angle, width / radius / 2, 1e-9);
            EXPECT_NEAR(std::hypot(o->arc_centre.x - x, o->arc_centre.y - y), radius, 1e-9)
                << "the centre a radius from the place";
            obj_unlink_free(&doc, o, 0, 1);
            undo_reset(&doc);
        }
    }
}

}  // namespace

namespace {

// A vector graphic set on an arc through the dialog is always bent: its
// bottom edge lies on the arc's circle around the centre the dialog
// stored, its top edge on the circle its height further out, its sides
// between.
TEST_F(TextPair, AGraphicOnAnArcIsBentOntoTheCircle)
{
    DocObject* sq = outline_object({layer_of({rect_ring(0, 0, 40, 10)}, colour_named("A", 0))}, 20, 30);
    select({sq});
    static std::function<void(WINDOW)> g_step;
    g_step = [](WINDOW dlg) {
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 23))) << "only texts choose";
        xvt_headless_type_id(dlg, 4, "50");
        xvt_headless_focus(xvt_win_get_ctl(dlg, 6));
        xvt_headless_click_id(dlg, 1);
    };
    xvt_headless_push_step([](WINDOW dlg) { g_step(dlg); });
    ASSERT_EQ(text_arc_dlg(&doc, sq), 1);
    EXPECT_TRUE(sq->flags & OBJF_ARC_BENT);
    EXPECT_NEAR(sq->arc_angle, 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(sq->arc_radius, 50);
    recompute(&doc, sq);
    const Rings rings = drawn(sq);
    ASSERT_FALSE(rings.empty());
    int on_arc = 0, on_top = 0;
    for (const Ring& r : rings)
        for (const PathPoint& p : r) {
            const double d = std::hypot(p.x - sq->arc_centre.x, p.y - sq->arc_centre.y);
            // The sides run across the band between the two circles.
            EXPECT_GT(d, 50 - 1e-6);
            EXPECT_LT(d, 60 + 1e-6);
            if (std::fabs(d - 50) < 1e-6) ++on_arc;
            if (std::fabs(d - 60) < 1e-6) ++on_top;
        }
    EXPECT_GE(on_arc, 3) << "the bottom edge is subdivided along the arc";
    EXPECT_GE(on_top, 3);
}

}  // namespace

namespace {

// The distance is entered in the document's unit (here inch).
TEST_F(TextPair, TheDistanceIsInTheDocumentsUnit)
{
    DocObject* path = outline_object({layer_of({polyline(4)}, colour_named("A", 0))}, 0, 0);
    DocObject* text = make(OBJ_TEXT, 2);
    select({path, text});
    doc.unit = 1;
    ASSERT_EQ(run([](WINDOW dlg) {
                  xvt_headless_type_id(dlg, 7, "1");
                  xvt_headless_click_id(dlg, 1);
              }),
              0);
    EXPECT_NEAR(path->tail.sym.src_value, 25.4, 1e-6);
    doc.unit = 0;
}

}  // namespace
