// Texts laid along a path and set on an arc: the glyph origins the render
// stage receives lie on the path at their distance along it (GEOS
// interpolates the same line string), turn with its segments, keep going
// along the last segment past its end; on an arc they lie on the circle.
#include "text_fixture.h"

#include "../support/geos_oracle.h"
#include "text/textarc.h"
#include "text/textpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace text_test;

constexpr double S = H / U;  // mm per font unit
constexpr double ADVANCE_H = 6000 * S;

struct Pt {
    double x, y;
};

class TextOnPath : public TextEnv {
  protected:
    // A text "HHHH…" on a path object with the flattened path `pts`; the
    // paths the text painter hands out while the path's capture is active.
    std::vector<std::vector<PathPoint>> lay(DocObject* text, const std::vector<Pt>& pts, int32_t word, double distance)
    {
        path_ = std::make_unique<DocObject>();
        path_->type = OBJ_VECTOR;
        path_->tail.sym.src_flags = word;
        path_->tail.sym.src_value = distance;
        path_->flags = OBJF_ONPATH;
        path_->partner = text;
        text_measure(text);
        text->flags |= OBJF_PATH | OBJF_HIDDEN;
        text->partner = path_.get();
        OutlineJob job{};
        EXPECT_EQ(draw_capture_begin(&doc, path_.get(), &job), 0);
        for (size_t i = 0; i < pts.size(); ++i)
            job.capture.points[i] = PathPoint{i ? PT_LINE : PT_MOVE, pts[i].x, pts[i].y};
        job.capture.count = int32_t(pts.size());
        draw_capture_end(&doc, path_.get(), &job, 0);
        auto out = paint(text);
        draw_capture_free(&doc, path_.get(), &job);
        return out;
    }

    GEOSGeometry* line(const std::vector<Pt>& pts)
    {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(geos.h(), unsigned(pts.size()), 2);
        for (size_t i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(geos.h(), s, unsigned(i), pts[i].x, pts[i].y);
        return GEOSGeom_createLineString_r(geos.h(), s);
    }
    Pt interpolate(const GEOSGeometry* l, double d)
    {
        GEOSGeometry* p = GEOSInterpolate_r(geos.h(), l, d);
        Pt r{};
        GEOSGeomGetX_r(geos.h(), p, &r.x);
        GEOSGeomGetY_r(geos.h(), p, &r.y);
        GEOSGeom_destroy_r(geos.h(), p);
        return r;
    }
    double length(const GEOSGeometry* l)
    {
        double len = 0;
        GEOSLength_r(geos.h(), l, &len);
        return len;
    }

    GeosOracle geos;
    std::unique_ptr<DocObject> path_;
};

const std::vector<Pt> ZIGZAG = {{10, 10}, {40, 10}, {40, 30}, {70, 50}, {100, 20}};

// Alignment and distance: every glyph's origin is the path's point at
// start offset + pen, moved by the distance to the left of the direction
// there; with the turn flag the glyph's base follows that direction.
TEST_F(TextOnPath, GlyphOriginsLieOnThePathAtTheirDistance)
{
    const struct {
        const char* what;
        int32_t word;
        double distance;
    } cases[] = {
        {"left, turning", TEXT_PATH_LEFT | TEXT_PATH_TURN, 0},
        {"centred, turning", TEXT_PATH_CENTRE | TEXT_PATH_TURN, 0},
        {"right, turning", TEXT_PATH_RIGHT | TEXT_PATH_TURN, 0},
        {"left, upright", TEXT_PATH_LEFT, 0},
        {"centred, 5 mm off the path", TEXT_PATH_CENTRE | TEXT_PATH_TURN, 5},
        {"right, upright, 2.5 mm off", TEXT_PATH_RIGHT, 2.5},
    };
    GEOSGeometry* l = line(ZIGZAG);
    const double L = length(l);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* t = make_text("HHHHHHHH");
        const auto paths = lay(t, ZIGZAG, k.word, k.distance);
        ASSERT_EQ(paths.size(), 8u);
        const double w = t->frame.right - t->frame.left;
        const int align = k.word & TEXT_PATH_ALIGN_MASK;
        const double start = align == TEXT_PATH_LEFT ? 0 : align == TEXT_PATH_CENTRE ? (L - w) / 2 : L - w;
        for (size_t i = 0; i < paths.size(); ++i) {
            const double d = start + double(i) * ADVANCE_H;
            const Pt p0 = interpolate(l, d), p1 = interpolate(l, d + ADVANCE_H);
            const double a = std::atan2(p1.y - p0.y, p1.x - p0.x);
            const Pt want{p0.x - std::sin(a) * k.distance, p0.y + std::cos(a) * k.distance};
            const PathPoint& origin = paths[i][0];
            EXPECT_NEAR(origin.x, want.x, 1e-6) << "glyph " << i;
            EXPECT_NEAR(origin.y, want.y, 1e-6) << "glyph " << i;
            // The glyph's base edge (its second point, 5 mm along it).
            const PathPoint& base = paths[i][1];
            const double turned = std::atan2(base.y - origin.y, base.x - origin.x);
            EXPECT_NEAR(turned, (k.word & TEXT_PATH_TURN) ? a : 0.0, 1e-9) << "glyph " << i;
            EXPECT_NEAR(std::hypot(base.x - origin.x, base.y - origin.y), 4800 * S, 1e-9);
        }
    }
    geos.free(l);
}

// A text longer than its path keeps going along the last segment; centred
// on a short path, its first glyphs stand on the first segment's extension
// before the start.
TEST_F(TextOnPath, PastTheEndsTheGlyphsFollowTheEndSegments)
{
    const std::vector<Pt> SHORT = {{0, 0}, {10, 0}, {10, 10}};
    DocObject* t = make_text("HHHHHHHH");
    const auto paths = lay(t, SHORT, TEXT_PATH_CENTRE | TEXT_PATH_TURN, 0);
    ASSERT_EQ(paths.size(), 8u);
    const double w = t->frame.right - t->frame.left;
    const double start = (20 - w) / 2;
    ASSERT_LT(start, 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        const double d = start + double(i) * ADVANCE_H;
        Pt want{};
        if (d < 0)
            want = {d, 0};  // backwards along the first segment
        else if (d <= 10)
            want = {d, 0};
        else
            want = {10, d - 10};  // on the last segment, and beyond its end
        EXPECT_NEAR(paths[i][0].x, want.x, 1e-6) << "glyph " << i << " at " << d;
        EXPECT_NEAR(paths[i][0].y, want.y, 1e-6) << "glyph " << i << " at " << d;
    }
    EXPECT_GT(start + 7 * ADVANCE_H, 20) << "the last glyph lies past the end";
}

// The walk itself against GEOS along a path with a repeated point.
TEST_F(TextOnPath, TheWalkInterpolatesLikeGeos)
{
    const std::vector<Pt> pts = {{0, 0}, {3, 4}, {3, 4}, {9, 12}, {20, 12}};
    std::vector<PathPoint> rec;
    for (const Pt& p : pts) rec.push_back({PT_LINE, p.x, p.y});
    PathTextLayout l{};
    l.points = rec.data();
    l.count = int32_t(rec.size());
    GEOSGeometry* g = line(pts);
    for (double d : {0.0, 2.5, 5.0, 7.0, 14.999, 15.0, 21.0, 26.0}) {
        double x = 0, y = 0;
        ASSERT_EQ(text_path_point(&l, d, &x, &y), 0);
        const Pt want = interpolate(g, d);
        EXPECT_NEAR(x, want.x, 1e-9) << d;
        EXPECT_NEAR(y, want.y, 1e-9) << d;
    }
    double x = 0, y = 0;
    text_path_point(&l, 30, &x, &y);
    EXPECT_NEAR(x, 24, 1e-9);
    EXPECT_NEAR(y, 12, 1e-9);
    PathTextLayout none{};
    EXPECT_EQ(text_path_point(&none, 1, &x, &y), -1);
    geos.free(g);
}

// ------------------------------------------------------------------ arc

class TextOnArc : public TextOnPath {};

// Rigid placement: above the arc every glyph's origin lies on the circle
// of the arc's radius around its centre, under it on the circle through
// the baselines (radius plus the ascent), so that the letter tops touch
// the arc; each glyph is turned to the tangent there.
TEST_F(TextOnArc, RigidGlyphOriginsLieOnTheCircle)
{
    const struct {
        const char* what;
        double angle;
        int32_t align;
        int vref;
    } cases[] = {
        {"above, left", 0.3, TEXT_ALIGN_LEFT, TEXT_VANCHOR_LAST_BASE},
        {"above, centred", 0.3, TEXT_ALIGN_CENTER, TEXT_VANCHOR_LAST_BASE},
        {"under, left", -0.3, TEXT_ALIGN_LEFT, TEXT_VANCHOR_FIRST_BASE},
        {"under, right", -0.3, TEXT_ALIGN_RIGHT, TEXT_VANCHOR_FIRST_BASE},
    };
    const double R = 50;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* t = make_text("HHHH");
        t->text_align = k.align;
        t->vref = TEXT_VANCHOR_TOP;
        text_measure(t);
        t->arc_radius = R;
        t->arc_angle = k.angle;
        const auto paths = paint(t);
        EXPECT_EQ(t->vref, k.vref) << "an arc forces the anchor";
        ASSERT_EQ(paths.size(), 4u);
        const bool under = k.angle < 0;
        const double b = under ? R + H : R;
        const Pt centre{std::fabs(b * std::sin(k.angle)), -b * std::cos(k.angle) * (under ? -1 : 1)};
        double previous = under ? -1e9 : 1e9;
        for (size_t i = 0; i < paths.size(); ++i) {
            const PathPoint& o = paths[i][0];
            // The glyph is turned to the chord its advance spans, half its
            // angle off the tangent at its start.
            const PathPoint& e = paths[i][1];
            const double a = std::atan2(e.y - o.y, e.x - o.x);
            // Under the arc the origin is lifted off the baseline's start
            // by the ascent, across the glyph's base.
            const Pt start = under ? Pt{o.x - H * std::sin(a), o.y + H * std::cos(a)} : Pt{o.x, o.y};
            const double r = std::hypot(start.x - centre.x, start.y - centre.y);
            EXPECT_NEAR(r, R, 1e-6) << "glyph " << i;
            const double radial = std::atan2(start.y - centre.y, start.x - centre.x);
            const double tangent = radial + (under ? M_PI_2 : -M_PI_2);
            EXPECT_NEAR(std::remainder(a - tangent, 2 * M_PI), (under ? 1 : -1) * ADVANCE_H / R / 2, 1e-9)
                << "glyph " << i;
            // Above the arc the text runs clockwise (left to right over
            // the top), under it anticlockwise.
            const double at = radial;
            if (under)
                EXPECT_GT(at, previous);
            else
                EXPECT_LT(at, previous);
            previous = at;
        }
        if (k.align == TEXT_ALIGN_CENTER) {
            // A centred text spans the same angle either side of the top.
            const double w = t->frame.right - t->frame.left;
            const double first = std::atan2(paths[0][0].y - centre.y, paths[0][0].x - centre.x);
            EXPECT_NEAR(first, M_PI_2 + w / R / 2, 1e-9);
        }
    }
}

// A glyph without advance is not placed; the layout answers -2 and the
// job stays as it was.
TEST_F(TextOnArc, AGlyphWithoutAdvanceIsNotPlaced)
{
    DocObject* t = make_text("H");
    t->arc_radius = 40;
    t->arc_angle = 0.5;
    OutlineJob job{};
    ArcTextLayout* l = text_arc_new(&doc, t, &job);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(job.arc_layout, l);
    EXPECT_TRUE(job.flags & OJF_MATRIX);
    job.offset_x = 3;
    job.offset_y = 4;
    l->advance = 0.0005;
    EXPECT_EQ(text_arc_place_char(l), -2);
    EXPECT_EQ(job.offset_x, 3);
    EXPECT_EQ(job.offset_y, 4);
    EXPECT_EQ(job.matrix[0], 1);
    text_arc_free(l);
    EXPECT_EQ(job.arc_layout, nullptr);
    double x = 0, y = 0;
    EXPECT_EQ(text_arc_map_point(&doc, 1, 2, &x, &y, &job), -10);
    EXPECT_EQ(text_arc_free(nullptr), 0);
}

// Bent mode: points on the baseline go onto the circle of radius R at the
// angle their distance spans; points above it move outwards above the arc
// and inwards under it, so that under the arc the letter tops (ascent)
// lie on the radius.
TEST_F(TextOnArc, BentPointsFollowTheCircle)
{
    for (double angle : {0.4, -0.4}) {
        SCOPED_TRACE(angle);
        DocObject* t = make_text("HHHH");
        text_measure(t);
        ASSERT_DOUBLE_EQ(t->tail.text.top_factor, 1.0) << "the ascent is the character height";
        t->flags |= OBJF_ARC_BENT;
        t->arc_radius = 30;
        t->arc_angle = angle;
        OutlineJob job{};
        ArcTextLayout* l = text_arc_new(&doc, t, &job);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(job.flags & OJF_INTERPOLATE);
        EXPECT_FALSE(job.flags & OJF_MATRIX);
        const bool under = angle < 0;
        const double b = under ? 30 + H : 30;
        const Pt centre{std::fabs(b * std::sin(angle)), -b * std::cos(angle) * (under ? -1 : 1)};
        for (double x : {0.0, 5.0, 12.5}) {
            for (double y : {0.0, H, 3.0}) {
                double X = 0, Y = 0;
                ASSERT_EQ(text_arc_map_point(&doc, x, y, &X, &Y, &job), 0);
                const double r = std::hypot(X - centre.x, Y - centre.y);
                EXPECT_NEAR(r, under ? 30 + H - y : 30 + y, 1e-9) << x << "," << y;
                const double at = std::atan2(Y - centre.y, X - centre.x);
                const double want = under ? M_PI + x / 30 + l->start_angle : M_PI - (x / 30 + l->start_angle);
                EXPECT_NEAR(std::remainder(at - want, 2 * M_PI), 0, 1e-9) << x << "," << y;
            }
        }
        text_arc_free(l);
    }
}

// The dialog's values on a text already on an arc: radius and whole angle
// follow the frame width; the start and end angles lie either side of the
// middle; the position sits on the circle around the kept centre.
TEST_F(TextOnArc, DialogValuesFollowTheRules)
{
    DocObject* t = make_text("HHHH");
    text_measure(t);
    t->arc_angle = 0.3;
    t->arc_radius = 50;
    ArcDlgValues v = text_arc_values(t);
    EXPECT_EQ(v.radius, 50);
    EXPECT_TRUE(v.above);
    EXPECT_TRUE(v.fixed);
    v.width = 157.08;
    text_arc_set_radius(&v, 100);
    EXPECT_NEAR(v.total, 1.5708, 1e-9);
    text_arc_set_total(&v, M_PI);
    EXPECT_NEAR(v.radius, 157.08 / M_PI, 1e-9);
    text_arc_set_centre(&v, 20, 30);
    v.middle = 0;
    text_arc_place(&v, false);
    EXPECT_NEAR(v.pos_x, 20 + v.radius * std::cos(M_PI / 2 + M_PI / 2), 1e-9);
    EXPECT_NEAR(v.pos_y, 30 + v.radius * std::sin(M_PI), 1e-9);
    EXPECT_NEAR(text_arc_start(&v), M_PI / 2, 1e-12);
    EXPECT_NEAR(text_arc_end(&v), -M_PI / 2, 1e-12);
    text_arc_set_start(&v, 1.0);
    EXPECT_NEAR(v.middle, 1.0 - M_PI / 2, 1e-12);
    text_arc_set_side(&v, false);
    EXPECT_NEAR(text_arc_start(&v), v.middle - M_PI / 2, 1e-12);
    text_arc_set_end(&v, 0.5);
    EXPECT_NEAR(v.middle, 0.5 - M_PI / 2, 1e-12);
    // Under the arc the position lies on radius plus the lift.
    EXPECT_NEAR(std::hypot(v.pos_x - v.centre_x, v.pos_y - v.centre_y), v.radius + v.lift, 1e-9);
    // Not fixed: a new radius moves the centre, the position stays.
    v.fixed = false;
    const double px = v.pos_x, py = v.pos_y;
    text_arc_set_radius(&v, 80);
    EXPECT_EQ(v.pos_x, px);
    EXPECT_EQ(v.pos_y, py);
    EXPECT_NEAR(std::hypot(v.pos_x - v.centre_x, v.pos_y - v.centre_y), 80 + v.lift, 1e-9);

    // OK stores rotation and a negative arc angle under the arc; slant goes.
    t->slant = 12;
    text_arc_apply(nullptr, t, v);
    EXPECT_NEAR(t->arc_angle, -v.total / 2, 1e-12);
    EXPECT_NEAR(t->rotation, (v.middle + M_PI) * 57.2957795131, 1e-6);
    EXPECT_EQ(t->slant, 0);
    EXPECT_EQ(t->arc_radius, 80);
    EXPECT_FALSE(t->flags & OBJF_ARC_BENT);
    EXPECT_NEAR(t->x, v.pos_x, 1e-9);
}

}  // namespace
