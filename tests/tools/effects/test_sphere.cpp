// The spherize effect: the mapping at the edges and the middle, the flag
// word around begin and end, the dialog's first and later uses and its
// range checks, the render stage drawing the mapped outline, and one undo
// step each for the effect and for "Auflösen".
#include "effects_fixture.h"

#include "core/dlg.h"
#include "document/group.h"
#include "document/select.h"
#include "document/xform.h"
#include "tools/effdlg.h"
#include "tools/sphere.h"

#include <algorithm>

using namespace effects_test;

namespace {

class Sphere : public EffectFixture {
  protected:
    DocObject* spherized(double w, double h, int px, int py, double bw, double bh)
    {
        DocObject* o = outline_object({layer_of({rect_ring(0, 0, w, h)}, colour_named("Blau", 0xFF))}, 10, 20);
        o->sphere = SPHERE_ON | px | (py << 8);
        o->sphere_width = bw;
        o->sphere_height = bh;
        recompute(&doc, o);
        return o;
    }
};

}  // namespace

TEST_F(Sphere, MappingAtTheEdgesAndTheMiddle)
{
    DocObject* o = spherized(40, 30, 80, 80, 40, 30);
    Xform xf{};
    xform_init(&xf);
    xf.flags |= XF_PRESCALE;
    const int32_t before = xf.flags;
    sphere_begin(o, &xf);
    EXPECT_EQ(xf.flags, before | XF_SPHERE);
    const double hx = 20, s = std::sin(0.4 * M_PI);
    const struct {
        double x, want;
    } cases[] = {{0, hx * (1 - s)}, {20, hx}, {40, hx * (1 + s)}};
    for (const auto& c : cases) {
        double x = c.x, y = 15;  // v = 0 in the middle of the height
        sphere_map_point(x, y, &x, &y, &xf);
        EXPECT_NEAR(x, c.want, 1e-9) << c.x;
        EXPECT_NEAR(y, 15, 1e-9);
    }
    for (int px : {20, 50, 95}) {
        o->sphere = SPHERE_ON | px | (80 << 8);
        sphere_begin(o, &xf);
        double x = 20, y = 15;
        sphere_map_point(x, y, &x, &y, &xf);
        EXPECT_NEAR(x, hx, 1e-9) << px;
    }
    sphere_end(&xf);
    EXPECT_EQ(xf.flags, before) << "only the sphere bit goes";
}

// The render stage draws the mapped outline: the square's corners land on
// the sphere's edges, its middle bulges.
TEST_F(Sphere, DrawnThroughTheRenderStage)
{
    DocObject* o = spherized(30, 30, 80, 80, 30, 30);
    const Rings got = drawn(o);
    ASSERT_FALSE(got.empty());
    double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
    for (const Ring& r : got)
        for (const PathPoint& p : r) {
            minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
        }
    const double s = std::sin(0.4 * M_PI);
    // Within the rows' widest extent, 15 (1 - s) to 15 (1 + s) at v = 0,
    // and nearly reaching it between the sampled points.
    EXPECT_LE(maxx - minx, 30 * s + 1e-9);
    EXPECT_GT(maxx - minx, 30 * s * 0.98);
    EXPECT_LE(maxy - miny, 30 * s + 1e-9);
    // Every corner of the square lands where the mapping puts it.
    for (double cx : {0.0, 30.0})
        for (double cy : {0.0, 30.0}) {
            const double u = cx * 0.8 * M_PI / 30 - 0.4 * M_PI, v = cy * 0.8 * M_PI / 30 - 0.4 * M_PI;
            const double wx = std::cos(v) * std::sin(u) * 15 + 15, wy = std::sin(v) * 15 + 15;
            bool found = false;
            for (const Ring& r : got)
                for (const PathPoint& p : r)
                    found = found || (std::fabs(p.x - (o->x + wx)) < 1e-6 && std::fabs(p.y - (o->y + wy)) < 1e-6);
            EXPECT_TRUE(found) << cx << "," << cy;
        }
    // The plain square would be 30 wide: the effect changed the drawing,
    // not the geometry.
    EXPECT_EQ(pool_point_count(layr_pool(cnta_layer(o->outline, 0), 0)), 5);
}

// First use: 80 %, 80 %, h = b = the height, tied; 19 % and 96 % are
// refused, 20 % and 95 % taken; one undo step. The second use shows the
// stored values untied; "Auflösen" removes the effect in one undo step.
TEST_F(Sphere, DialogUndoAndDissolve)
{
    DocObject* o = square(5, 5, 30);
    sel_add(&doc, o, 1, 0);
    const std::string before = snapshot();
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(dlg_get_int(dlg, SPHERE_CTL_PX), 80);
        EXPECT_EQ(dlg_get_int(dlg, SPHERE_CTL_PY), 80);
        EXPECT_NEAR(dlg_get_double(dlg, SPHERE_CTL_HEIGHT), 30, 1e-9);
        EXPECT_NEAR(dlg_get_double(dlg, SPHERE_CTL_WIDTH), 30, 1e-9);
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, SPHERE_CTL_EQUAL)));
        xvt_headless_type_id(dlg, SPHERE_CTL_PX, "19");
        xvt_headless_click_id(dlg, SPHERE_CTL_OK);
        EXPECT_TRUE(xvt_vobj_is_valid(dlg));
        xvt_headless_type_id(dlg, SPHERE_CTL_PX, "96");
        xvt_headless_click_id(dlg, SPHERE_CTL_OK);
        EXPECT_TRUE(xvt_vobj_is_valid(dlg));
        xvt_headless_type_id(dlg, SPHERE_CTL_PX, "20");
        xvt_headless_type_id(dlg, SPHERE_CTL_PY, "95");
        xvt_headless_type_id(dlg, SPHERE_CTL_WIDTH, "40");
        xvt_headless_click_id(dlg, SPHERE_CTL_OK);
    });
    const int beeps = xvt_headless_beeps();
    ASSERT_EQ(sphere_command(&doc), 0);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 2);
    o = doc.current_object;
    EXPECT_EQ(o->sphere, SPHERE_ON | 20 | (95 << 8));
    EXPECT_EQ(o->sphere_width, 40);
    EXPECT_EQ(o->sphere_height, 40) << "tied to the width";
    expect_one_undo_step(before);
    o = doc.first_object;
    sel_clear(&doc, 0);
    sel_add(&doc, o, 1, 0);

    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(dlg_get_int(dlg, SPHERE_CTL_PX), 20);
        EXPECT_NEAR(dlg_get_double(dlg, SPHERE_CTL_WIDTH), 40, 1e-9);
        EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, SPHERE_CTL_EQUAL)));
        xvt_headless_click_id(dlg, SPHERE_CTL_CANCEL);
    });
    EXPECT_EQ(sphere_command(&doc), 1);

    const std::string with_effect = snapshot();
    grp_ungroup_command(&doc);
    EXPECT_EQ(doc.first_object->sphere, 0);
    const std::string now = snapshot();
    EXPECT_EQ(now.substr(now.find("outline=")), with_effect.substr(with_effect.find("outline=")))
        << "the geometry is untouched";
    expect_one_undo_step(with_effect);

    doc.first_object->opmask |= OPM_SPHERE;
    EXPECT_EQ(sphere_command(&doc), -1);
    doc.first_object->opmask &= ~uint32_t(OPM_SPHERE);
    effdlg_fail_next_copy();
    xvt_headless_clear_shown();
    EXPECT_EQ(sphere_command(&doc), 1) << "no working copy: cancelled";
}
