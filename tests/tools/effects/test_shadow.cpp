// Shadows: block and outline shadows of a square, an L, a ring and a
// letter against GEOS (the swept area minus the shape or its buffer, or
// united with the shape less its inner buffer), the runs over a loop's
// start, the dialog's refusals and memory, and one undo step.
#include "effects_fixture.h"

#include "core/dlg.h"
#include "document/select.h"
#include "tools/effdlg.h"
#include "tools/shadow.h"
#include "tools/trap.h"

#include "../../support/peer_shapes.h"

#include <functional>

using namespace effects_test;

namespace {

class Shadow : public EffectFixture {
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        shadow_reset_params();
    }
    // The shadow of the shape with the parameters, as world rings.
    DocObject* shadow_of(const Rings& shape, int mode, double dx, double dy, double distance)
    {
        DocObject* src = object_of(shape);
        sel_add(&doc, src, 1, 0);
        ShadowParams* p = shadow_params();
        *p = ShadowParams{&doc, int16_t(mode), dx, dy, distance};
        EXPECT_EQ(shadow_apply(&doc, src), 0);
        const auto objs = objects();
        return objs.size() == 2 ? objs[1] : nullptr;
    }
    GEOSGeometry* expected(const Rings& shape, int mode, double dx, double dy, double d)
    {
        GEOSGeometry* sw = swept(shape, dx, dy);
        GEOSGeometry* s = region(shape);
        GEOSGeometry* out = nullptr;
        if (mode == SHADOW_BLOCK) {
            GEOSGeometry* cut = d != 0 ? buffer(s, std::fabs(d)) : GEOSGeom_clone_r(geos.h(), s);
            out = GEOSDifference_r(geos.h(), sw, cut);
            geos.free(cut);
        } else {
            GEOSGeometry* inner = buffer(s, -std::fabs(d));
            out = GEOSDifference_r(geos.h(), sw, inner);
            geos.free(inner);
        }
        geos.free(sw);
        geos.free(s);
        return out;
    }
};

}  // namespace

TEST_F(Shadow, Direction)
{
    EXPECT_EQ(shadow_direction(0, 3), 1.5707963268);
    EXPECT_EQ(shadow_direction(0, -3), 4.7123889803850005);
    EXPECT_EQ(shadow_direction(0, 0), 4.7123889803850005);
    EXPECT_EQ(shadow_direction(2, 0), 0);
    EXPECT_EQ(shadow_direction(-2, 0), 3.14159265359);
    EXPECT_NEAR(shadow_direction(-1, -1), -3 * M_PI / 4, 1e-12);
}

TEST_F(Shadow, ShapesMatchGeos)
{
    struct Case {
        const char* what;
        Rings shape;
        int mode;
        double dx, dy, d;
    } cases[] = {
        {"square right, block", shape_square(), SHADOW_BLOCK, 10, 0, 0},
        {"square right, outline", shape_square(), SHADOW_OUTLINE, 10, 0, 2},
        {"square, block with gap", shape_square(), SHADOW_BLOCK, 4, -3, 1.5},
        {"square, negative gap", shape_square(), SHADOW_BLOCK, 4, -3, -1.5},
        {"L, block", shape_l(), SHADOW_BLOCK, 3, -2, 0},
        {"L, block up left", shape_l(), SHADOW_BLOCK, -5, 7, 0},
        {"L, outline", shape_l(), SHADOW_OUTLINE, 3, -2, 1},
        {"ring, block", shape_ring(), SHADOW_BLOCK, 3, -2, 0},
        {"ring, block with gap", shape_ring(), SHADOW_BLOCK, 5, -4, 1},
        {"ring, outline", shape_ring(), SHADOW_OUTLINE, 3, -2, 1.5},
        {"letter, block", shape_letter(), SHADOW_BLOCK, 2, -3, 0},
        {"letter, outline, negative width", shape_letter(), SHADOW_OUTLINE, 2, -3, -0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* sh = shadow_of(c.shape, c.mode, c.dx, c.dy, c.d);
        ASSERT_NE(sh, nullptr);
        EXPECT_EQ(sh->color, 0u) << "black";
        EXPECT_TRUE(sel_is_selected(&doc, sh));
        EXPECT_EQ(sel_count(&doc, 0), 1);
        expect_matches(world_rings(sh), expected(c.shape, c.mode, c.dx, c.dy, c.d));
        for (DocObject* o : objects()) obj_unlink_free(&doc, o, 0, 1);
        undo_destroy(&doc);
        undo_create(&doc);
    }
}

// The shadow of an object away from the origin stands at that object's
// position (as the status line and the file tell it), its shape where the
// swept area is, and its frame around that shape.
TEST_F(Shadow, TheShadowStandsWhereItLies)
{
    const double x = 40, y = 25;
    DocObject* src = object_of(shape_square(), x, y);
    sel_add(&doc, src, 1, 0);
    *shadow_params() = ShadowParams{&doc, int16_t(SHADOW_BLOCK), 4, -3, 0};
    ASSERT_EQ(shadow_apply(&doc, src), 0);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 2u);
    DocObject* sh = objs[1];
    EXPECT_DOUBLE_EQ(sh->x, src->x);
    EXPECT_DOUBLE_EQ(sh->y, src->y);
    Rings moved = shape_square();
    for (Ring& r : moved)
        for (PathPoint& p : r) p.x += x, p.y += y;
    const Rings world = world_rings(sh);
    expect_matches(world, expected(moved, SHADOW_BLOCK, 4, -3, 0));
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
    for (const Ring& r : world)
        for (const PathPoint& p : r)
            left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::min(bottom, p.y),
            top = std::max(top, p.y);
    EXPECT_NEAR(sh->frame.left, left, 1e-6);
    EXPECT_NEAR(sh->frame.right, right, 1e-6);
    EXPECT_NEAR(sh->frame.bottom, bottom, 1e-6);
    EXPECT_NEAR(sh->frame.top, top, 1e-6);
    EXPECT_NEAR(sh->width, right - left, 1e-6);
}

// The square's right edge makes the only band; a loop whose first segment
// faces the offset gives one band for the run over its start, not two.
// A real letter outline with curves and a counter: DejaVu Sans "g" and
// "R" (Debian's fonts-dejavu-core) at 20 mm cap height, read by FreeType.
TEST_F(Shadow, TrueTypeLettersMatchGeos)
{
    const auto glyphs = peer_shapes::TextLine::make(peer_shapes::TEXT_FONT, "gR", 20, 0.01);
    if (glyphs.empty()) {
        if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") FAIL() << "DejaVu Sans is missing";
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    }
    Rings shape;
    for (const auto& g : glyphs) {
        Ring r;
        for (const auto& q : g) r.push_back({r.empty() ? PT_MOVE : PT_LINE, q.x, q.y});
        r.push_back({PT_LINE, r.front().x, r.front().y});
        shape.push_back(r);
    }
    struct Case {
        const char* what;
        int mode;
        double dx, dy, d;
    } cases[] = {
        {"block", SHADOW_BLOCK, 1.5, -1, 0},
        {"block with gap", SHADOW_BLOCK, 1.5, -1, 0.3},
        {"outline", SHADOW_OUTLINE, -1, -1.5, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* sh = shadow_of(shape, c.mode, c.dx, c.dy, c.d);
        ASSERT_NE(sh, nullptr);
        expect_matches(world_rings(sh), expected(shape, c.mode, c.dx, c.dy, c.d), 1e-5);
        for (DocObject* o : objects()) obj_unlink_free(&doc, o, 0, 1);
        undo_destroy(&doc);
        undo_create(&doc);
    }
}

TEST_F(Shadow, RunOverTheLoopStartIsOneBand)
{
    struct Case {
        const char* what;
        Ring ring;
        double dx, dy;
        int bands;
    } cases[] = {
        {"square right", poly_ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 10, 0, 1},
        {"starting on the facing edges", poly_ring({{10, 10}, {10, 0}, {0, 0}, {0, 10}}), 5, -5, 1},
        {"wrapping run", poly_ring({{10, 0}, {0, 0}, {0, 10}, {10, 10}}), 5, -5, 1},
        {"L down right", shape_l()[0], 3, -2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathLayer* src = layer_of({c.ring}, colour_named("Blau", 0xFF));
        PathLayer* out = layr_new(2);
        int bands = -1;
        ASSERT_TRUE(shadow_sweep_bands(src, out, &bands, c.dx, c.dy));
        EXPECT_EQ(bands, c.bands);
        EXPECT_EQ(layr_pool_count(out), c.bands);
        layr_free(src);
        layr_free(out);
    }
}

// Offset (0, 0) and an outline shadow of width 0 are refused with their
// messages and the dialog stays open; the values persist in the run; the
// command is one undo step that leaves the source as it was.
TEST_F(Shadow, DialogRefusalsPersistenceAndUndo)
{
    DocObject* src = object_of(shape_square(), 30, 40);
    sel_add(&doc, src, 1, 0);
    const std::string before = snapshot();
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, SHADOW_CTL_BLOCK))) << "starts as block shadow";
        xvt_headless_click_id(dlg, SHADOW_CTL_OK);  // 0, 0: refused
        xvt_headless_click_id(dlg, SHADOW_CTL_OUTLINE);
        xvt_headless_type_id(dlg, SHADOW_CTL_DX, "5");
        xvt_headless_click_id(dlg, SHADOW_CTL_OK);  // width 0: refused
        xvt_headless_type_id(dlg, SHADOW_CTL_DISTANCE, "-1");
        xvt_headless_click_id(dlg, SHADOW_CTL_OK);
    });
    for (int i = 0; i < 2; ++i) xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });
    ASSERT_EQ(shadow_command(&doc, src), 0);
    std::vector<std::string> messages;
    for (const XvtShown& s : xvt_headless_shown())
        if (s.rid != DLG_SHADOW) messages.push_back(s.text);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Falsche Schattengröße !");
    EXPECT_EQ(messages[1], "Falsche Konturgröße !");
    EXPECT_EQ(shadow_params()->mode, SHADOW_OUTLINE);
    EXPECT_EQ(shadow_params()->dx, 5);
    EXPECT_EQ(shadow_params()->distance, -1);
    ASSERT_EQ(objects().size(), 2u);
    expect_one_undo_step(before);

    // The next use shows the kept values; cancel changes nothing.
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, SHADOW_CTL_OUTLINE)));
        EXPECT_NEAR(dlg_get_double(dlg, SHADOW_CTL_DX), 5, 1e-9);
        xvt_headless_click_id(dlg, SHADOW_CTL_CANCEL);
    });
    const std::string now = snapshot();
    EXPECT_EQ(shadow_command(&doc, src), SHADOW_ERR_CANCELLED);
    EXPECT_EQ(snapshot(), now);
}

// A working copy that cannot be had closes the dialog as cancelled with a
// message; an object that gets no shadow (one that refuses it, a group
// among them; one fitted into a shape or set on a path) is told why, where
// once the command only beeped; no object is a beep.
TEST_F(Shadow, NoWorkingCopyAndRefusals)
{
    DocObject* src = object_of(shape_square());
    sel_add(&doc, src, 1, 0);
    const std::string before = snapshot();
    xvt_headless_clear_shown();
    effdlg_fail_next_copy();
    EXPECT_EQ(shadow_command(&doc, src), SHADOW_ERR_CANCELLED);
    EXPECT_EQ(snapshot(), before);
    bool told = false;
    for (const XvtShown& s : xvt_headless_shown())
        told = told || s.text.find("no memory for statics") != std::string::npos;
    EXPECT_TRUE(told);
    const int beeps = xvt_headless_beeps();
    const struct {
        const char* what;
        uint32_t opmask, flags;
        const char* told;
    } refusals[] = {
        {"refusing the shadow", OPM_SHADOW, 0, "bekommen keinen Schatten. Eine Gruppe bitte erst aufl"},
        {"on a path", 0, OBJF_ONPATH, "auf einem Pfad bekommt keinen Schatten"},
        {"fitted into a shape", 0, OBJF_FITTED, "im Formensatz"},
    };
    const uint32_t flags = src->flags, opmask = src->opmask;
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        xvt_headless_clear_shown();
        src->opmask = opmask | r.opmask;
        src->flags = flags | r.flags;
        xvt_headless_push_step([](WINDOW box) { xvt_headless_click_id(box, 1); });
        EXPECT_EQ(shadow_command(&doc, src), SHADOW_ERR_REFUSED);
        ASSERT_EQ(xvt_headless_shown().size(), 1u) << "no dialog, a message";
        EXPECT_NE(xvt_headless_shown()[0].text.find(r.told), std::string::npos) << xvt_headless_shown()[0].text;
        src->opmask = opmask;
        src->flags = flags;
        EXPECT_EQ(snapshot(), before) << "nothing made";
    }
    EXPECT_EQ(xvt_headless_beeps(), beeps);
    EXPECT_EQ(shadow_command(&doc, nullptr), SHADOW_ERR_REFUSED);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
}

// When the engine fails (here: the outline of the object cannot be had),
// the command ends with a message and the document and its undo stack stay
// as they were, for the shadow as for the overlap.
TEST_F(Shadow, EngineFailureLeavesTheDocumentUnchanged)
{
    DocObject* src = object_of(shape_l());
    DocObject* up = object_of(shape_square(), 2, 2);
    sel_add(&doc, src, 1, 0);
    *shadow_params() = ShadowParams{&doc, SHADOW_BLOCK, 3, -2, 0};
    const std::string before = snapshot();
    struct Case {
        const char* what;
        std::function<int()> run;
        int code;
    } cases[] = {
        {"shadow", [&] { return shadow_apply(&doc, src); }, SHADOW_ERR_GEOMETRY},
        {"overlap",
         [&] {
             OverlapParams p{&doc, 0, 1, 0};
             return trap_apply(&doc, src, up, &p);
         },
         TRAP_ERR_GEOMETRY},
        {"overfill",
         [&] {
             OverlapParams p{&doc, 1, 0, -1};
             return trap_apply(&doc, src, up, &p);
         },
         TRAP_ERR_GEOMETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xvt_headless_clear_shown();
        geo_capture_fail_at(1);
        EXPECT_EQ(c.run(), c.code);
        geo_capture_fail_at(0);
        EXPECT_EQ(snapshot(), before);
        ASSERT_FALSE(xvt_headless_shown().empty());
        EXPECT_NE(xvt_headless_shown().back().text.find("unverändert"), std::string::npos);
        EXPECT_NE(undo_undo(&doc), 0) << "nothing was recorded";
    }
}
