// Contours of point files: the loops of every distance in one contour
// file, checked against GEOS buffers with mitred corners.
#include "document/contfile.h"
#include "tests/support/files.h"

#include "geometry/contour.h"

#include "geometry/vecfile.h"
#include "core/tempfile.h"
#include "../../support/env_var.h"
#include "objfix.h"
#include "platform/os/osfile.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

using namespace objbool_test;

namespace {

class ContourFileTest : public BoolTest {
  protected:
    void SetUp() override
    {
        BoolTest::SetUp();
        std::string tmpl = test_files::temp_root() + "/mvkcontXXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        for (const std::string& f : files_) os_remove(f.c_str());
        rmdir(dir_.c_str());
        BoolTest::TearDown();
    }
    std::string file(const char* name)
    {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string dir_;
    std::vector<std::string> files_;
};

// An object whose outline comes from one point file.
struct FileObject {
    DocObject o{};
    LogoRef ref{};
    explicit FileObject(const std::string& path)
    {
        point_at(path);
        o.logo_refs = &ref;
        o.logo_ref_count = 1;
    }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    void point_at(const std::string& path) { std::snprintf(ref.file, sizeof ref.file, "%s", path.c_str()); }
};

std::vector<PathPoint> points_of(const Rings& rings)
{
    std::vector<PathPoint> v;
    for (const Pts& r : rings)
        for (size_t i = 0; i < r.size(); ++i)
            v.push_back(PathPoint{i == 0 ? PT_MOVE : PT_LINE, r[i].first, r[i].second});
    return v;
}

Rings read_loops(const std::string& path, int* count = nullptr)
{
    Rings loops;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return loops;
    std::vector<PathPoint> pts;
    VecFileHeader h;
    EXPECT_EQ(vecfile_read(f, pts, &h), 0);
    std::fclose(f);
    if (count) *count = h.count;
    for (const PathPoint& p : pts) {
        if (pt_kind(p.code) == PT_MOVE || loops.empty()) loops.emplace_back();
        loops.back().push_back({p.x, p.y});
    }
    return loops;
}

GEOSGeometry* buffered(const Geos& g, const Rings& rings, double d)
{
    GEOSGeometry* r = g.region(rings);
    GEOSGeometry* b = GEOSBufferWithStyle_r(g.h(), r, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 10);
    g.free(r);
    return b;
}

DocObject* contour_object(DocObject* o, const std::string& path, std::initializer_list<double> dists)
{
    o->width = 240;  // tolerance 1
    o->contour_corner_limit = 1;
    o->contour_corner_angle = 30;
    o->contour_dirty = 1;
    int k = 0;
    for (double d : dists) o->contour_dist[k++] = d;
    std::snprintf(o->point_file, sizeof o->point_file, "%s", path.c_str());
    return o;
}

// The contour engine's own loops for the rings.
Rings engine_contour(const Rings& rings, double d)
{
    PathLayer* l = make_layer(rings);
    OffsetParams req{};
    req.flags = OFFS_CORNERS;
    req.layer = l;
    req.distance = d;
    req.corner_limit = 30;
    Rings out;
    if (contour_offset_layer(&req) == 0) {
        out = layer_rings(req.layer);
        layr_free(req.layer);
    }
    layr_free(l);
    return out;
}

// A square with a V notch: the outward contour crosses itself in the notch.
Pts u_shape()
{
    return closed({{0, 0}, {0, 10}, {4, 10}, {5, 6}, {6, 10}, {10, 10}, {10, 0}});
}

}  // namespace

TEST_F(ContourFileTest, TwoDistancesGoIntoOneFile)
{
    Rings src{rect(0, 0, 20, 20)};
    std::vector<PathPoint> pts = points_of(src);
    DocObject o{};
    const std::string out = file("contour.tmp");
    calcContour(contour_object(&o, out, {1, 3}), pts.data(), int32_t(pts.size()), 1, 0, 0, 0);
    EXPECT_EQ(o.contour_dirty, 0);
    int count = 0;
    Rings loops = read_loops(out, &count);
    ASSERT_EQ(loops.size(), 2u);
    int sum = 0;
    for (const Pts& l : loops) sum += int(l.size());
    EXPECT_EQ(count, sum);
    Geos g;
    const double d[2] = {1, 3};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(d[k]);
        GEOSGeometry* e = buffered(g, src, d[k]);
        expect_region(g, {loops[size_t(k)]}, e, 1e-6);
        g.free(e);
    }
}

TEST_F(ContourFileTest, SelfCrossingOffsetIsTrimmedAfterAShortLoop)
{
    // A loop that shrinks to nothing, then the U: the U is still trimmed.
    Rings src{closed({{50, 50}, {50, 50}}), u_shape()};
    std::vector<PathPoint> pts = points_of(src);
    DocObject o{};
    const std::string out = file("u.tmp");
    calcContour(contour_object(&o, out, {2}), pts.data(), int32_t(pts.size()), 1, 0, 0, 0);
    Rings loops = read_loops(out);
    Rings u_loops;
    for (const Pts& l : loops)
        if (l.size() > 3) u_loops.push_back(l);
    // Trimmed as the contour engine trims it: no loop of the notch's
    // crossing stretch is left.
    EXPECT_EQ(u_loops, engine_contour({u_shape()}, 2));
    EXPECT_FALSE(u_loops.empty());
    Geos g;
    GEOSGeometry* e = buffered(g, {u_shape()}, 2);
    expect_region(g, u_loops, e, 1e-6);
    g.free(e);
}

TEST_F(ContourFileTest, OpenPathsAreContouredAsOpen)
{
    // A single segment, and an open angle whose end lies far from its start.
    Rings src{{{0, 0}, {10, 0}}, {{20, 0}, {20, 10}, {30, 10}}};
    std::vector<PathPoint> pts = points_of(src);
    DocObject o{};
    const std::string out = file("open.tmp");
    calcContour(contour_object(&o, out, {1}), pts.data(), int32_t(pts.size()), 1, 0, 0, 0);
    Rings loops = read_loops(out);
    ASSERT_EQ(loops.size(), 2u);
    // The segment, moved 1 to its left (up), untrimmed.
    ASSERT_EQ(loops[0].size(), 2u);
    EXPECT_NEAR(loops[0][0].second, 1, 1e-9);
    EXPECT_NEAR(loops[0][1].second, 1, 1e-9);
    // The angle: its ends offset along their own segments' normals, no
    // closing corner.
    const Pts& a = loops[1];
    EXPECT_NEAR(a.front().first, 19, 1e-9);
    EXPECT_NEAR(a.front().second, 0, 1e-9);
    EXPECT_NEAR(a.back().first, 30, 1e-9);
    EXPECT_NEAR(a.back().second, 11, 1e-9);
}

TEST_F(ContourFileTest, AppendsAndUnites)
{
    Rings first{rect(0, 0, 10, 10)}, second{rect(8, 0, 18, 10)};
    std::vector<PathPoint> p1 = points_of(first), p2 = points_of(second);
    DocObject o{};
    const std::string out = file("app.tmp");
    calcContour(contour_object(&o, out, {1}), p1.data(), int32_t(p1.size()), 1, 0, 0, 0);
    calcContour(&o, p2.data(), int32_t(p2.size()), 0, 0, 0, 1);
    Rings loops = read_loops(out);
    Geos g;
    GEOSGeometry* a = buffered(g, first, 1);
    GEOSGeometry* b = buffered(g, second, 1);
    GEOSGeometry* u = GEOSUnion_r(g.h(), a, b);
    expect_region(g, loops, u, 1e-6);
    g.free(a);
    g.free(b);
    g.free(u);
}

TEST_F(ContourFileTest, PointsFromTheSourceFile)
{
    const std::string in = file("src.tmp");
    std::vector<PathPoint> pts = points_of({u_shape()});
    FILE* f = os_fopen(in.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vecfile_write(f, pts.data(), int(pts.size())), 0);
    std::fclose(f);
    FileObject src(in);
    const std::string out = file("fromfile.tmp");
    calcContour(contour_object(&src.o, out, {2}), nullptr, -1, 1, 0, 0, 0);
    EXPECT_EQ(read_loops(out), engine_contour({u_shape()}, 2));

    // A missing source file makes no contour file.
    src.point_at(dir_ + "/missing.tmp");
    const std::string none = file("none.tmp");
    calcContour(contour_object(&src.o, none, {2}), nullptr, -1, 1, 0, 0, 0);
    EXPECT_FALSE(os_file_exists(none.c_str()));
}

TEST_F(ContourFileTest, TemporaryFileInThePrivateTemporaryDirectory)
{
    // The contour file is made in the program's private temporary
    // directory; here that directory lives inside the test's own folder.
    const std::string runtime = dir_ + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    EnvVar runtime_dir("XDG_RUNTIME_DIR", runtime.c_str());
    ASSERT_EQ(sys_init_temp_dir(), 0);

    const std::string in = file("t.tmp");
    std::vector<PathPoint> pts = points_of({rect(0, 0, 10, 10)});
    FILE* f = os_fopen(in.c_str(), "w+b");
    ASSERT_EQ(vecfile_write(f, pts.data(), int(pts.size())), 0);
    std::fclose(f);
    char path[256] = "x";
    int32_t n = contour_tempfile(in.c_str(), path, 1, 0, nullptr);
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(path).rfind(runtime, 0), 0u) << path;
    Rings loops = read_loops(path);
    os_remove(path);
    ASSERT_EQ(loops.size(), 1u);
    double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
    for (auto& p : loops[0]) {
        minx = std::min(minx, p.first);
        maxx = std::max(maxx, p.first);
        miny = std::min(miny, p.second);
        maxy = std::max(maxy, p.second);
    }
    // A square grown by 1 mm with mitred corners.
    EXPECT_NEAR(minx, -1, 1e-6);
    EXPECT_NEAR(maxx, 11, 1e-6);
    EXPECT_NEAR(miny, -1, 1e-6);
    EXPECT_NEAR(maxy, 11, 1e-6);

    rmdir((runtime + "/morvek7").c_str());
    rmdir(runtime.c_str());
    app_dir_table[DIR_TEMP][0] = '\0';
}

// Outlines with notches, slots and holes, grown and shrunk, against GEOS.
TEST_F(ContourFileTest, ContoursMatchGeosBuffers)
{
    struct C {
        const char* name;
        Rings rings;
        double d;
    };
    const C table[] = {
        {"notch grown", {u_shape()}, 2},
        {"slot closed", {closed({{0, 0}, {0, 10}, {4, 10}, {4, 3}, {7, 3}, {7, 10}, {10, 10}, {10, 0}})}, 2},
        {"square with hole grown", {rect(0, 0, 20, 20), rect(6, 6, 14, 14, true)}, 1.5},
        {"square with hole shrunk", {rect(0, 0, 20, 20), rect(6, 6, 14, 14, true)}, -1.5},
        {"hole closed up", {rect(0, 0, 20, 20), rect(9, 9, 11, 11, true)}, 2},
    };
    Geos g;
    for (const C& c : table) {
        SCOPED_TRACE(c.name);
        std::vector<PathPoint> pts = points_of(c.rings);
        DocObject o{};
        const std::string out = file("table.tmp");
        calcContour(contour_object(&o, out, {c.d}), pts.data(), int32_t(pts.size()), 1, 0, 0, 0);
        GEOSGeometry* e = buffered(g, c.rings, c.d);
        expect_region(g, read_loops(out), e, 1e-6);
        g.free(e);
        files_.pop_back();
        os_remove(out.c_str());
    }
}

// The contour of a letter "O", united: the counter stays a hole.
TEST_F(ContourFileTest, UnitedContourOfAnOKeepsItsCounter)
{
    Pts outer, counter;
    for (int k = 0; k <= 48; ++k) {
        const double a = 2 * M_PI * (k % 48) / 48;
        outer.push_back({10 + 10 * std::cos(-a), 12 + 12 * std::sin(-a)});  // clockwise
        counter.push_back({10 + 6 * std::cos(a), 12 + 8 * std::sin(a)});    // against it
    }
    const Rings o_letter{outer, counter};
    std::vector<PathPoint> pts = points_of(o_letter);
    DocObject o{};
    const std::string out = file("o.tmp");
    calcContour(contour_object(&o, out, {1}), pts.data(), int32_t(pts.size()), 1, 0, 0, 1);
    Rings loops = read_loops(out);
    EXPECT_EQ(loops.size(), 2u) << "the outline and its counter";
    Geos g;
    GEOSGeometry* e = buffered(g, o_letter, 1);
    expect_region(g, loops, e, 1e-6);
    g.free(e);
}

// "Looprichtung kontrollieren": a hole drawn the wrong way round is turned
// before the contour, so it shrinks with the grown outline.
TEST_F(ContourFileTest, LoopDirectionCheckTurnsAWrongHole)
{
    Rings wrong{rect(0, 0, 20, 20), rect(6, 6, 14, 14)};  // both clockwise
    std::vector<PathPoint> pts = points_of(wrong);
    DocObject o{};
    o.flags2 = OBJF2_LOOP_CHECK;
    const std::string out = file("check.tmp");
    calcContour(contour_object(&o, out, {1.5}), pts.data(), int32_t(pts.size()), 1, 0, 0, 0);
    Geos g;
    GEOSGeometry* e = buffered(g, wrong, 1.5);
    expect_region(g, read_loops(out), e, 1e-6);
    g.free(e);
}

namespace {

std::string bytes_of(const std::string& path)
{
    std::string b;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return b;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.append(buf, n);
    std::fclose(f);
    return b;
}

void write_points(const std::string& path, const std::vector<PathPoint>& pts)
{
    FILE* f = os_fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vecfile_write(f, pts.data(), int(pts.size())), 0);
    std::fclose(f);
}

}  // namespace

// The contour of a point file first brings the file into the orientation
// rule exactly as the file operations do (loop starts marked by direction,
// loop ends snapped onto their starts, wrongly drawn loops turned round),
// and then contours what the file holds.
TEST_F(ContourFileTest, ContourOfAPointFileOrientsTheFileAsTheFileOperationsDo)
{
    const std::string runtime = dir_ + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    EnvVar runtime_dir("XDG_RUNTIME_DIR", runtime.c_str());
    ASSERT_EQ(sys_init_temp_dir(), 0);

    // An outline; a hole drawn the same way round whose end misses its
    // start by less than the closing tolerance; an island in the hole
    // drawn counter-clockwise; an open stroke.
    Pts hole = rect(6, 6, 14, 14);
    hole.back().first += 0.5;
    const Rings rings{rect(0, 0, 20, 20), hole, rect(8, 8, 12, 12, true), {{30, 0}, {30, 10}, {35, 12}}};
    const std::string src = file("src.tmp"), ref = file("ref.tmp"), drawn = file("drawn.tmp");
    for (const std::string& p : {src, ref, drawn}) write_points(p, points_of(rings));

    // The file operations on the reference copy.
    FILE* f = os_fopen(ref.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    int loops = 0;
    LoopInfo* infos = nullptr;
    ASSERT_EQ(geo_tempfile_mark_loops(f, -1, &loops), 1);
    ASSERT_EQ(loopinfos(f, &infos, loops, 1.5), 1);
    ASSERT_EQ(geo_tempfile_orient(&f, ref.c_str(), infos, loops, 0, 0), 1);
    loopinfo_free(infos);
    std::fclose(f);

    char path[256] = "";
    const int32_t n = contour_tempfile(src.c_str(), path, 1, 0, nullptr);
    EXPECT_GT(n, 0);
    EXPECT_EQ(bytes_of(src), bytes_of(ref));
    EXPECT_NE(bytes_of(src), bytes_of(drawn)) << "the hole is turned round";

    // The contour is that of the oriented file.
    FileObject oriented(ref);
    const std::string expected = file("expected.tmp");
    calcContour(contour_object(&oriented.o, expected, {1}), nullptr, -1, 1, 0, 0, 0);
    FILE* c = os_fopen(expected.c_str(), "r+b");
    ASSERT_NE(c, nullptr);
    geo_tempfile_mark_loops(c, -1, nullptr);
    std::fclose(c);
    const std::string made = bytes_of(path);
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(made, bytes_of(expected));
    os_remove(path);

    rmdir((runtime + "/morvek7").c_str());
    rmdir(runtime.c_str());
    app_dir_table[DIR_TEMP][0] = '\0';
}
