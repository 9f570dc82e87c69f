// Fit into shape: the refusals of the command, a square fitted into a
// circle path with its corners where the crossings rule puts them, the
// pair's undo and redo, the dialog's colour button, and the release
// through the ungroup command.
#include "objcmd_fixture.h"

#include "colour/colcmyk.h"
#include "document/group.h"
#include "document/shapefit.h"

#include <cmath>

using namespace objcmd_test;

namespace {

Ring circle_ring(double cx, double cy, double r, int n)
{
    Ring ring;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        ring.push_back({i ? PT_LINE : PT_MOVE, cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

class ShapeFit : public ObjFixture {
  protected:
    DocObject* path_object(const Ring& r, double x, double y)
    {
        return outline_object({layer_of({r}, colour_named("A", 0))}, x, y);
    }
    // A content of two paths (a square with a small square inside), so
    // that it is never taken for the shape.
    DocObject* content_square(double x, double y, double side)
    {
        return outline_object({layer_of({rect_ring(0, 0, side, side), rect_ring(1, 1, 2, 2)}, colour_named("B", 0xFF))},
                              x, y);
    }
    void select(std::vector<DocObject*> objs)
    {
        sel_clear(&doc, 0);
        for (DocObject* o : objs) sel_add(&doc, o, 0, 0);
    }
    // Runs the command, confirming its dialog with the defaults.
    int32_t fit()
    {
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
        const int32_t rc = xform_shapefit_cmd(&doc);
        if (xvt_headless_steps_left()) {
            // The dialog did not open: its step is dropped.
            xvt_headless_push_step(nullptr);
        }
        return rc;
    }
};

TEST_F(ShapeFit, RefusalsOfTheCommand)
{
    const struct {
        const char* what;
        int shape_points;  // 0: the "shape" is a text-like object without a path
        uint32_t content_opmask;
        bool shape_paired, content_paired, third;
        int32_t rc;
    } cases[] = {
        {"no path among them", 0, 0, false, false, false, FIT_ERR_SELECTION},
        {"three objects", 5, 0, false, false, true, FIT_ERR_SELECTION},
        {"101 points", 101, 0, false, false, false, FIT_ERR_SHAPE_POINTS},
        {"content refuses", 5, OPM_FIT, false, false, false, FIT_ERR_CONTENT_REFUSES},
        {"shape paired", 5, 0, true, false, false, FIT_ERR_SHAPE_PAIRED},
        {"content paired", 5, 0, false, true, false, FIT_ERR_CONTENT_PAIRED},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* shape =
            k.shape_points ? path_object(circle_ring(0, 0, 10, k.shape_points - 1), 0, 0) : obj_create(&doc, OBJ_FRAME);
        // The content: two paths, so that it is never taken for the shape.
        DocObject* content =
            outline_object({layer_of({rect_ring(0, 0, 1, 1), rect_ring(2, 0, 3, 1)}, colour_named("A", 0))}, 0, 0);
        content->opmask |= k.content_opmask;
        if (k.shape_paired) shape->flags |= OBJF_PAIR_MASTER;
        if (k.content_paired) content->flags |= OBJF_PAIR_MASTER;
        std::vector<DocObject*> sel{shape, content};
        if (k.third) sel.push_back(square(50, 50, 2));
        select(sel);
        const int beeps = xvt_headless_beeps();
        EXPECT_EQ(fit(), k.rc);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        EXPECT_EQ(doc.undo->count, 0);
        EXPECT_EQ(shape->partner, nullptr);
        EXPECT_FALSE(content->flags & OBJF_HIDDEN);
        shape->flags &= ~uint32_t(OBJF_PAIR_MASTER);
        content->flags &= ~uint32_t(OBJF_PAIR_MASTER);
        sel_clear(&doc, 0);
        while (doc.first_object) obj_unlink_free(&doc, doc.first_object, 0, 1);
    }
}

// A square fitted up and down into a circle: the corners of its left and
// right sides go to the two crossings of their vertical line with the
// circle path, 5 percent of the way in; the sides between them bend along.
TEST_F(ShapeFit, ASquareFittedIntoACircleMapsItsCornersByTheCrossings)
{
    const Ring circle = circle_ring(20, 20, 20, 36);
    DocObject* shape = path_object(circle, 100, 50);
    DocObject* content = content_square(7, 3, 10);
    select({shape, content});
    const std::string before = dump(shape) + dump(content);
    ASSERT_EQ(fit(), 0);
    EXPECT_TRUE(shape->flags & OBJF_FITTED);
    EXPECT_EQ(shape->fit_options, FIT_VERTICAL | 90);
    EXPECT_TRUE(content->flags & OBJF_HIDDEN);
    EXPECT_FALSE(sel_is_selected(&doc, content));

    // The crossings of a vertical line with the circle path (its box from
    // 0, 0 as the shape's frame), the lower and the upper one.
    auto crossings = [&](double x) {
        std::vector<double> ys;
        for (size_t i = 0; i + 1 < circle.size(); ++i) {
            const PathPoint& a = circle[i];
            const PathPoint& b = circle[i + 1];
            if (a.x == b.x) continue;
            if (!((a.x < b.x) ? (x >= a.x && x < b.x) : (x <= a.x && x > b.x))) continue;
            ys.push_back(a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y));
        }
        std::sort(ys.begin(), ys.end());
        return std::make_pair(ys.front(), ys.back());
    };
    const double A = 0.05, B = 0.9, W = 40;
    std::vector<PathPoint> corners;
    for (double s : {0.0, 1.0})
        for (double t : {0.0, 1.0}) {
            const double X = s * B * W + A * W;
            const auto [lo, hi] = crossings(X);
            corners.push_back({PT_LINE, 100 + X, 50 + lo + A * (hi - lo) + t * B * (hi - lo)});
        }

    // What the shape draws now: the mapped square.
    ASSERT_EQ(geo_convert_to_outline(&doc, shape, 0, GEO_OUTLINE_MARK | GEO_NO_UNDO, 1, 1, 1, 0), 1) << "capture only";
    EXPECT_TRUE(shape->flags & OBJF_FITTED) << "a capture only changes nothing";
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_FALSE(shape->flags & OBJF_FITTED);
    EXPECT_FALSE(content->flags & OBJF_HIDDEN);
    EXPECT_EQ(doc.current_object, shape) << "both selected, the shape first";
    EXPECT_TRUE(sel_is_selected(&doc, content));
    EXPECT_EQ(dump(shape) + dump(content), before);
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_TRUE(shape->flags & OBJF_FITTED);
    EXPECT_EQ(shape->partner, content);

    // Converted, the shape holds the mapped square in world coordinates.
    ASSERT_EQ(geo_convert_to_outline(&doc, shape, 0, GEO_OUTLINE_MARK | GEO_NO_UNDO, 1, 0, 0, 0), 1);
    const Rings rings = world_rings(shape);
    ASSERT_EQ(rings.size(), 2u);
    for (const PathPoint& c : corners) {
        double best = 1e300;
        for (const PathPoint& p : rings[0]) best = std::min(best, std::hypot(p.x - c.x, p.y - c.y));
        EXPECT_LT(best, 1e-9) << c.x << " " << c.y;
    }
    for (const PathPoint& p : rings[0]) {
        const auto [lo, hi] = crossings(p.x - 100);
        EXPECT_GE(p.y - 50, lo - 1e-9);
        EXPECT_LE(p.y - 50, hi + 1e-9);
    }
}

TEST_F(ShapeFit, TheColourButtonLeavesNoUndoStepAndCancelPutsTheColourBack)
{
    DocObject* shape = path_object(circle_ring(20, 20, 20, 12), 0, 0);
    DocObject* content = content_square(7, 3, 10);
    const uint32_t colour = shape->color;
    const std::string name = shape->color_spec.name;
    for (int button : {2, 1}) {
        SCOPED_TRACE(button == 2 ? "Abbrechen" : "OK");
        select({shape, content});
        const int32_t steps = doc.undo->count;
        // "Form anzeigen" on, then "Farbe" with a colour from the mixer,
        // then the button.
        xvt_headless_push_step([button](WINDOW dlg) {
            if (!xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 7))) xvt_headless_click_id(dlg, 7);
            xvt_headless_modifiers(false, true);
            xvt_headless_click_id(dlg, 8);
            xvt_headless_modifiers(false, false);
            EXPECT_EQ(xvt_headless_shown().back().rid, DLG_COLOR_MIXER);
            xvt_headless_click_id(dlg, button);
        });
        xvt_headless_push_step([](WINDOW mixer) {
            xvt_headless_type_id(mixer, 1005, "20");
            xvt_headless_click_id(mixer, 1);
        });
        xform_shapefit_cmd(&doc);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        if (button == 2) {
            EXPECT_EQ(shape->color, colour);
            EXPECT_EQ(name, shape->color_spec.name);
            EXPECT_EQ(doc.undo->count, steps) << "nothing done, nothing to undo";
        } else {
            EXPECT_NE(name, shape->color_spec.name) << "the mixer's colour";
            EXPECT_TRUE(shape->flags & OBJF_FITTED);
            EXPECT_EQ(doc.undo->count, steps + 1) << "the fit is one step";
        }
    }
}

TEST_F(ShapeFit, TheUngroupCommandReleasesTheFit)
{
    DocObject* shape = path_object(circle_ring(20, 20, 20, 12), 0, 0);
    DocObject* content = content_square(7, 3, 10);
    select({shape, content});
    ASSERT_EQ(fit(), 0);
    select({shape});
    ASSERT_EQ(grp_ungroup_command(&doc), 0);
    EXPECT_FALSE(shape->flags & OBJF_FITTED);
    EXPECT_FALSE(content->flags & (OBJF_HIDDEN | OBJF_FITSHAPE));
    EXPECT_TRUE(sel_is_selected(&doc, content));
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_TRUE(shape->flags & OBJF_FITTED);
    EXPECT_TRUE(content->flags & OBJF_HIDDEN);
}

}  // namespace
