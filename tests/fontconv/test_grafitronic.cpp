// Grafitronic logos written by the format's tables: DejaVu glyphs as
// polylines and curve segments against FreeType, arcs sampled every 15
// degrees, tangential joins, and damaged files.
#include "source_writers.h"

#include "fontconv/fconvfonts.h"
#include "fontconv/fconvlogos.h"

#include <gtest/gtest.h>

namespace {

using namespace fconv_test;
using namespace source_writers;
using namespace logo_sources;

constexpr double UNIT = 0.01;  // millimetres per FreeType unit in these fixtures

Segment arc_segment(float cx, float cy, float r, double a0, double sweep, bool ccw)
{
    Segment g{5, {}, {}};
    const double a1 = a0 + (ccw ? sweep : -sweep);
    g.arc[0] = float(cx + r * std::cos(a0));
    g.arc[1] = float(cy + r * std::sin(a0));
    g.arc[2] = float(cx + r * std::cos(a1));
    g.arc[3] = float(cy + r * std::sin(a1));
    g.arc[4] = cx;
    g.arc[5] = cy;
    g.arc[6] = ccw ? -r : r;
    g.arc[9] = float(sweep);
    return g;
}

// One object per contour: line runs as polylines, each curve as a curve
// segment with its leading points (one in the first segment, two later)
// and two extra end points, all of which the format skips.
std::vector<Object> glyph_objects(const ft_source::Glyph& gl)
{
    std::vector<Object> out;
    for (auto& c : gl.contours) {
        Object o;
        auto pt = [&](const ft_source::Pt& p) { return std::pair<float, float>(float(p.x * UNIT), float(p.y * UNIT)); };
        size_t i = 0;
        while (i + 1 < c.size()) {
            size_t j = i + 1;
            while (j < c.size() && c[j].kind == ft_source::CURVE) ++j;
            const bool curve = j > i + 1;
            Segment g{curve ? 6 : 4, {}, {}};
            if (curve) {
                // The first segment skips one point, later ones two; the
                // first segment's second point is the contour's start. A
                // curve after a curve meets it at a corner: a polyline of
                // that one point makes it one.
                if (!o.empty() && o.back().type == 6) o.push_back(Segment{4, {pt(c[i])}, {}});
                g.pts.push_back(pt(c[i]));
                g.pts.push_back(pt(c[i]));
                for (size_t k = i + 1; k <= j && k < c.size(); ++k) g.pts.push_back(pt(c[k]));
                g.pts.push_back(pt(c[std::min(j, c.size() - 1)]));
                g.pts.push_back(pt(c[std::min(j, c.size() - 1)]));
                o.push_back(g);
            } else if (!o.empty() && o.back().type == 4) {
                o.back().pts.push_back(pt(c[std::min(j, c.size() - 1)]));  // two polylines in a row are one
            } else {
                // A polyline starts at the corner, which the curve before
                // it ended with a curve point.
                g.pts.push_back(pt(c[i]));
                g.pts.push_back(pt(c[std::min(j, c.size() - 1)]));
                o.push_back(g);
            }
            i = j;
        }
        out.push_back(o);
    }
    return out;
}

class Grafi : public ConvEnv {
  protected:
    int run(const std::string& name, const std::string& data, std::string* why)
    {
        make_dir(root + "/src");
        spit(root + "/src/" + name, data);
        return fconv_grafitronic_logo((root + "/src/" + name).c_str(), (out + "/" + name + ".LGO").c_str(), why);
    }
    std::vector<GlyphPoint> temp_kinds(const std::string& name) { return driver_points(out + "/" + name + ".LGO"); }
};

TEST_F(Grafi, DejaVuGlyphsMatchFreeType)
{
    ft_source::Face face(ft_source::k_dejavu);
    ASSERT_TRUE(face.ok()) << ft_source::k_dejavu << " (fonts-dejavu-core)";
    for (char c : std::string("AOSe&")) {
        SCOPED_TRACE(std::string(1, c));
        const ft_source::Glyph g = face.glyph(static_cast<unsigned char>(c), 8);
        const std::string name = "G" + std::to_string(int(c));
        std::string why;
        ASSERT_EQ(run(name, grafitronic(glyph_objects(g)), &why), 0) << why;
        ASSERT_EQ(fconv_detect_type((root + "/src/" + name).c_str()), FCONV_TYPE_GRAFI_LOGO);
        std::vector<GlyphPoint> pts = driver_points(out + "/" + name + ".LGO");
        ASSERT_GT(pts.size(), 4u);
        EXPECT_LT(ft_source::area_difference(pts, ft_source::moved(g.fine, 0, 0, UNIT)), 0.01);
        const LgoHeader h = header_of(slurp(out + "/" + name + ".LGO"));
        EXPECT_EQ(h.path_count, g.contours.size());
        EXPECT_FLOAT_EQ(h.width, h.max_x - h.min_x);
    }
    EXPECT_TRUE(temp_files_left().empty());
}

TEST_F(Grafi, ArcsAreSampledEveryFifteenDegrees)
{
    struct Case {
        double sweep;
        size_t points;  // start, samples, end
        int sample_kind;
    };
    const Case cases[] = {{0.05, 3, 5}, {6.283185307179586, 26, 4}, {1.0, 2 + 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        std::string why;
        ASSERT_EQ(run("ARC", grafitronic({{arc_segment(50, 50, 20, 0.3, c.sweep, true)}}), &why), 0) << why;
        std::vector<GlyphPoint> p = driver_points(out + "/ARC.LGO");
        ASSERT_EQ(p.size(), c.points);
        EXPECT_EQ(p.front().code, 1);
        EXPECT_EQ(p.back().code, 2);
        for (size_t k = 1; k + 1 < p.size(); ++k) {
            EXPECT_EQ(p[k].code, c.sample_kind) << k;
            EXPECT_NEAR(std::hypot(p[k].x - 50, p[k].y - 50), 20, 1e-3) << k;
        }
    }
    // Two arcs meeting tangentially: kind 5 on both sides of the join.
    const Segment a = arc_segment(50, 50, 20, 0.0, 1.0, true);
    Segment b = arc_segment(50, 50, 20, 1.0, 1.0, true);
    std::string why;
    ASSERT_EQ(run("JOIN", grafitronic({{a, b}}), &why), 0) << why;
    std::vector<GlyphPoint> p = driver_points(out + "/JOIN.LGO");
    // start, 4 samples, the joint (end of a, start of b merged), 4 samples, end
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[5].code, 5);
    EXPECT_EQ(p[10].code, 2);
}

TEST_F(Grafi, CurveSegmentsAndObjects)
{
    // A curve of 5 points alone in its object: point 1 (the start) and
    // point 2 (the last segment's point c - 3).
    Segment curve{6, {{0, 0}, {10, 0}, {20, 10}, {30, 30}, {40, 40}}, {}};
    Segment other{4, {{5, 5}, {15, 5}, {15, 15}}, {}};
    std::string why;
    ASSERT_EQ(run("CURVE", grafitronic({{curve}, {other}}), &why), 0) << why;
    std::vector<GlyphPoint> p = driver_points(out + "/CURVE.LGO");
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].code, 1);
    EXPECT_FLOAT_EQ(p[0].x, 10);
    EXPECT_EQ(p[1].code, 2);
    EXPECT_FLOAT_EQ(p[1].x, 20);
    EXPECT_EQ(p[2].code, 1);
    EXPECT_EQ(header_of(slurp(out + "/CURVE.LGO")).path_count, 2);

    // An object of a single point followed by another: one path.
    Segment single{4, {{1, 1}}, {}};
    ASSERT_EQ(run("SINGLE", grafitronic({{single}, {other}}), &why), 0) << why;
    p = driver_points(out + "/SINGLE.LGO");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[0].x, 5);
    EXPECT_EQ(header_of(slurp(out + "/SINGLE.LGO")).path_count, 1);
    // Two objects whose first points coincide keep both paths.
    ASSERT_EQ(run("SAME", grafitronic({{other}, {other}}), &why), 0) << why;
    EXPECT_EQ(header_of(slurp(out + "/SAME.LGO")).path_count, 2);
}

TEST_F(Grafi, LyingFilesFailNamingTheFile)
{
    Segment line{4, {{0, 0}, {10, 0}, {10, 10}}, {}};
    const std::string good = grafitronic({{line}});
    std::string many = good, sweep = grafitronic({{arc_segment(0, 0, 5, 0, 1, true)}});
    many[128 + 4] = char(0x7F);  // 127 points claimed
    float huge = 1e30f;
    std::memcpy(&sweep[128 + 4 + 36], &huge, 4);
    std::string backwards = sweep;
    const float negative = -2e33f;
    std::memcpy(&backwards[128 + 4 + 36], &negative, 4);
    std::string objects = good;
    objects[96] = char(0x30);
    for (const std::string& data : {good.substr(0, 140), many, sweep, backwards, objects}) {
        std::string why;
        EXPECT_EQ(run("BAD", data, &why), FCONV_ERR_SOURCE);
        EXPECT_NE(why.find(root + "/src/BAD"), std::string::npos) << why;
        EXPECT_FALSE(exists(out + "/BAD.LGO"));
    }
    EXPECT_TRUE(temp_files_left().empty());
}

}  // namespace
