// The contour of point files (the point editor's contour of its paths, the
// overlap tool's contour of a loop) on traced pictures: a logo with
// lettering, a ring, a triangle and a slotted bar, a star in a ring, clean
// block capitals as a large sign is traced, script lettering and signs
// drawn from seeds, traced by our tracer and by potrace, at the distances
// a sign maker contours with, inwards too. The loops of the contour file
// are the loops the layer offset gives for the same outlines in memory,
// point for point, and they enclose GEOS's mitred buffer of the outlines:
// the same area up to a sliver along the outline and as many loops (one
// contour round each outline region: no stray loop, no spike, no loop of
// one letter's contour lying over another's). The outlines come to the
// contour as an array, as a point file, and as the overlap tool's file.
#include "../../support/geos_oracle.h"
#include "../../support/pools.h"
#include "../../support/temp_dir.h"
#include "../../support/traced_shapes.h"
#include "../../support/traced_suite.h"

#include "../../support/contour_judge.h"
#include "document/contfile.h"
#include "document/contobj.h"
#include "document/object.h"
#include "geometry/contour.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testpools::layer_rings;
using traced_shapes::Picture;

constexpr double GRID = 0.01;
// Loops smaller than this (mm^2) are slivers no tool cuts; both sides count
// the loops above it.
constexpr double COUNTED_LOOP = 1e-3;
// GEOS's mitre limit, and the corner angle of the objects (whole degrees)
// nearest the one below which GEOS cuts a mitre: the engine cuts the
// corners sharper than it 1.5 times the distance from the corner point,
// where GEOS puts the cut.
constexpr double MITRE = 1.5;
constexpr int32_t CORNER_ANGLE = 84;
const double distances[] = {1.5, 2.0, 3.0, -0.5};

using testpools::Rings;

std::vector<PathPoint> points_of(PathLayer* l)
{
    std::vector<PathPoint> v;
    for (int i = 0; i < layr_pool_count(l); i++) {
        PointPool* p = layr_pool(l, i);
        for (int k = 0; k < pool_point_count(p); k++)
            v.push_back(PathPoint{k == 0 ? PT_MOVE : PT_LINE, pool_points(p)[k].x, pool_points(p)[k].y});
    }
    return v;
}

Rings read_contour_file(const std::string& path)
{
    Rings loops;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return loops;
    std::vector<PathPoint> pts;
    VecFileHeader h;
    EXPECT_EQ(vecfile_read(f, pts, &h), 0);
    std::fclose(f);
    EXPECT_EQ(size_t(h.count), pts.size());
    for (const PathPoint& p : pts) {
        if (pt_kind(p.code) == PT_MOVE || loops.empty()) loops.emplace_back();
        loops.back().push_back({p.x, p.y});
    }
    return loops;
}

// The loops of the layer offset in memory, with the corners cut as the
// object's corner limit cuts them.
Rings in_memory(PathLayer* src, double d, int32_t angle)
{
    OffsetParams req{};
    req.flags = OFFS_CORNERS;
    req.layer = layr_clone(src);
    req.distance = d;
    req.corner_limit = angle;
    PathLayer* work = req.layer;
    EXPECT_EQ(contour_offset_layer(&req), 0);
    layr_free(work);
    if (!req.layer) return {};
    Rings out = layer_rings(req.layer);
    layr_free(req.layer);
    out.erase(std::remove_if(out.begin(), out.end(), [](const auto& r) { return r.size() < 2; }), out.end());
    return out;
}

class ContourFiles : public traced_shapes::TracedSuite<ContourFiles> {
  public:
    static std::vector<traced_shapes::TracedSource> sources();

  protected:
    void SetUp() override
    {
        dir_ = test_files::make_scratch_dir("contfiles");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { test_files::remove_scratch_dir(dir_); }

    // An object of the outlines' width whose contour is d, corners cut at
    // the angle, its contour file at `name` in the test's folder.
    DocObject object(PathLayer* l, double d, int32_t angle, const char* name)
    {
        DocObject o{};
        DRect box{};
        layr_update_bbox(l);
        layr_query(l, LAYRQ_BBOX, &box);
        o.width = box.right - box.left;
        o.contour_dist[0] = d;
        o.contour_on = 1;
        o.contour_corner_limit = 1;
        o.contour_corner_angle = angle;
        o.contour_dirty = 1;
        std::snprintf(o.point_file, sizeof o.point_file, "%s/%s", dir_.c_str(), name);
        return o;
    }

    // What GEOS says of the contour's loops: none beyond a sliver off its
    // mitred buffer of the outlines, and as many loops.
    void expect_geos_buffer(const traced_shapes::TracedOutlines& t, const Rings& loops, double d)
    {
        const GeosOracle& geos = *geos_;
        GEOSGeometry* want = geos.mitred_buffer(t.polygon, d, MITRE);
        GEOSGeometry* ours = geos.nonzero_region(loops);
        const double area = geos.area(want);
        double length = 0;
        GEOSLength_r(geos.h(), want, &length);
        EXPECT_LT(geos.xor_area(ours, want), 1e-4 * (area + std::fabs(d) * length) + 1e-3)
            << "area " << geos.area(ours) << ", GEOS " << area;
        EXPECT_EQ(geos.loops(ours, COUNTED_LOOP), geos.loops(want, COUNTED_LOOP)) << loops.size() << " paths";
        geos.free(ours);
        geos.free(want);
    }

    std::string dir_;
};

std::vector<traced_shapes::TracedSource> ContourFiles::sources()
{
    using namespace traced_shapes;
    std::vector<TracedSource> s = {
        {"logo, our tracer", [] { return traced_layer(logo_picture(3, 1, 20, 5), 300, 20, GRID); }},
        {"logo, potrace", [] { return potrace_layer(logo_picture(3, 1, 20, 6), 300, GRID); }},
        {"star logo, our tracer", [] { return traced_layer(star_logo_picture(3, 1, 20, 7), 300, 20, GRID); }},
        {"GROSS, a clean trace",
         [] { return traced_layer(lettering_picture("DejaVu Sans", true, false, 500, "GROSS", 0, 0, 1), 300, 20, GRID); }},
        {"script, potrace", [] { return potrace_layer(script_picture(3, 1, 20, 8), 300, GRID); }},
        {"circle, ellipse and Ag&, our tracer",
         [] { return traced_layer(circle_ellipse_ag_picture(1, 20, 9), 300, 20, GRID); }},
    };
    // Signs drawn from fixed seeds, each tracer in turn.
    for (unsigned seed : {21u, 22u, 23u, 24u}) {
        const bool ours = seed % 2 == 1;
        s.push_back({"sign " + std::to_string(seed) + (ours ? ", our tracer" : ", potrace"), [seed, ours] {
                         const Picture p = sign_picture(seed, {"DejaVu Sans", "DejaVu Serif"}, 2.5, 1, 20);
                         return ours ? traced_layer(p, 300, 20, GRID) : potrace_layer(p, 300, GRID);
                     }});
    }
    return s;
}

// The outlines handed over as a point array (the point editor's contour
// of its paths).
TEST_F(ContourFiles, AnArrayOfTracedOutlinesAsInMemoryAndAsGeosHasIt)
{
    for (const traced_shapes::TracedOutlines& t : traced_) {
        SCOPED_TRACE(t.name);
        std::vector<PathPoint> pts = points_of(t.layer);
        for (double d : distances) {
            SCOPED_TRACE("distance " + std::to_string(d));
            DocObject o = object(t.layer, d, CORNER_ANGLE, "array.tmp");
            calcContour(&o, pts.data(), int32_t(pts.size()), 1, 0, 0, 0);
            const Rings made = read_contour_file(o.point_file), memory = in_memory(t.layer, d, CORNER_ANGLE);
            EXPECT_TRUE(made == memory) << made.size() << " loops in the file, " << memory.size() << " in memory";
            expect_geos_buffer(t, made, d);
            os_remove(o.point_file);
        }
    }
}

// The outlines in a point file (an object's own points, as the contour of
// an object kept as a point file reads them), two distances into one
// contour file; and the overlap tool's contour of the file, its corners
// cut at 30 degrees.
TEST_F(ContourFiles, APointFileAsItsArrayAndTheOverlapToolsContourAsInMemory)
{
    for (const traced_shapes::TracedOutlines& t : traced_) {
        SCOPED_TRACE(t.name);
        std::vector<PathPoint> pts = points_of(t.layer);
        const std::string source = dir_ + "/source.tmp";
        FILE* f = os_fopen(source.c_str(), "w+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(vecfile_write(f, pts.data(), int(pts.size())), 0);
        std::fclose(f);

        DocObject o = object(t.layer, 1.5, CORNER_ANGLE, "fromfile.tmp");
        o.contour_dist[1] = 3.0;
        LogoRef ref{};
        std::snprintf(ref.file, sizeof ref.file, "%s", source.c_str());
        o.logo_refs = &ref;
        o.logo_ref_count = 1;
        calcContour(&o, nullptr, -1, 1, 0, 0, 0);
        Rings both = in_memory(t.layer, 1.5, CORNER_ANGLE), larger = in_memory(t.layer, 3.0, CORNER_ANGLE);
        both.insert(both.end(), larger.begin(), larger.end());
        EXPECT_TRUE(read_contour_file(o.point_file) == both);
        os_remove(o.point_file);

        char contour[256] = "";
        const int32_t n = contour_tempfile(source.c_str(), contour, 2.0, 0, nullptr);
        EXPECT_GT(n, 0);
        const Rings made = read_contour_file(contour);
        EXPECT_TRUE(made == in_memory(t.layer, 2.0, 30)) << made.size() << " loops";
        os_remove(contour);
        os_remove(source.c_str());
    }
}

// The contour attribute of a traced object, and with it "Kontur als eigenes
// Objekt" (the outline capture of a copy that wears the attribute), on the
// outlines as the tracer gives them: spline runs from its curve fit. At
// the distances a sign maker contours a logo with, and with the contour
// dialog's corner limit (30 degrees), the contour round each picture is
// the one GEOS makes of the outlines flattened finely: as many loops, no
// stretch nearer the outlines than the distance (no spike into a gap, no
// chord through a counter, no loop over a letter), none beyond a corner's
// mitre, no area beyond the slivers of the buffers' corners.
TEST(TracedObjectContours, TheAttributeOnTheTracersSplineRunsAsGeosHasIt)
{
    using namespace traced_shapes;
    ASSERT_GE(layr_init(), 0);
    const struct {
        const char* name;
        Picture picture;
    } pictures[] = {
        {"logo", logo_picture(3, 1, 20, 5)},
        {"star logo", star_logo_picture(3, 1, 20, 7)},
        {"circle, ellipse and Ag&", circle_ellipse_ag_picture(1, 20, 9)},
        {"GROSS, a clean trace", lettering_picture("DejaVu Sans", true, false, 500, "GROSS", 0, 0, 1)},
    };
    GeosOracle geos;
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        PathLayer* splines = traced_layer(p.picture, 300, 20, 0, 0);
        PathLayer* fine = traced_layer(p.picture, 300, 20, 0, 32);
        const Rings outlines = layer_rings(fine);
        for (double d : {1.5, 2.0, 3.0}) {
            SCOPED_TRACE("distance " + std::to_string(d));
            DocObject o{};
            o.contour_on = 1;
            o.contour_mode = 0;
            o.contour_dist[0] = d;
            o.contour_corner_limit = 1;
            o.contour_corner_angle = 30;
            PathLayer* made = contour_object_layer(nullptr, &o, splines, 0);
            ASSERT_NE(made, nullptr);
            // The spline runs as the render stage flattens them for the cutter.
            Rings contour;
            for (int i = 0; i < layr_pool_count(made); i++) {
                FlattenParams req{};
                req.flags = FLAT_SPLINES | FLAT_SPLINE_FIXED;
                req.source = layr_pool(made, i);
                req.spline_code = req.arc_code = req.circle_code = PT_LINE;
                req.spline_steps = 32;
                PointPool* flat = pool_flatten(&req);
                PointPool* use = flat ? flat : layr_pool(made, i);
                contour.push_back(testpools::pool_pts(use));
                if (flat && flat != layr_pool(made, i)) pool_free(flat);
            }
            layr_free(made);
            const contour_judge::Judgement j = contour_judge::judge(geos, outlines, contour, d, 30);
            for (const std::string& f : j.faults()) ADD_FAILURE() << f << " (" << contour.size() << " paths)";
        }
        layr_free(splines);
        layr_free(fine);
    }
    layr_exit();
}

}  // namespace
