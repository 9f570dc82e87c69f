// The file booleans read each file once and prepare, measure and orient it
// in memory: file A must end up byte for byte as the file steps (spline
// preparation, loop information, orientation) leave it, and the held
// result writer must write the same bytes as the direct one.
#include "boolfix.h"

#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "geometry/polywalk.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geobool_test;

namespace {

std::string bytes_of(const std::string& path)
{
    std::string b;
    FILE* g = os_fopen(path.c_str(), "rb");
    for (int c; g && (c = std::fgetc(g)) != EOF;) b.push_back(char(c));
    if (g) std::fclose(g);
    return b;
}

bool write_points(const std::string& path, const std::vector<PathPoint>& pts)
{
    FILE* f = os_fopen(path.c_str(), "w+b");
    if (!f) return false;
    const bool ok = vecfile_write(f, pts.data(), int(pts.size())) == 0;
    return std::fclose(f) == 0 && ok;
}

// A closed spline loop drawn counter-clockwise, a square inside it drawn
// clockwise (both against the rule), a loop whose end lies near but not on
// its start, an open path and a point without a kind.
std::vector<PathPoint> mixed_file(bool splines)
{
    std::vector<PathPoint> pts{{PT_MOVE, 40, 0}};
    for (int i = 1; i <= 8; ++i) {
        const double a = i * M_PI / 4;
        pts.push_back({splines ? PT_SPLINE_CLOSED : PT_LINE, 40 * std::cos(a), 40 * std::sin(a)});
        if (splines && i == 5) pts.push_back({PT_CROSSING, 1, 1});
    }
    pts.back() = {splines ? PT_SPLINE_CLOSED : PT_LINE, 40, 0};
    for (const PathPoint& p : std::vector<PathPoint>{
             {PT_MOVE, -5, -5}, {PT_LINE, -5, 5}, {PT_LINE, 5, 5}, {PT_LINE, 5, -5}, {PT_LINE, -5, -5}})
        pts.push_back(p);
    for (const PathPoint& p : std::vector<PathPoint>{
             {PT_MOVE, 60, 0}, {PT_LINE, 60, 10}, {PT_LINE, 70, 10}, {PT_LINE, 70, 0}, {PT_LINE, 60.4, 0.3}})
        pts.push_back(p);
    for (const PathPoint& p : std::vector<PathPoint>{{PT_MOVE, 80, 0}, {PT_LINE, 90, 5}, {PT_LINE, 100, 0}})
        pts.push_back(p);
    return pts;
}

// The file steps on their own: preparation, loop information (ends
// snapped), orientation by the rule.
void file_steps(const std::string& path, int16_t rule)
{
    int32_t loops = 0;
    ASSERT_EQ(draw_tempfile(path.c_str(), &loops, 0), POLY_OK);
    FILE* f = os_fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    LoopInfo* infos = nullptr;
    ASSERT_EQ(loopinfos(f, &infos, loops, 1.5), 1);
    EXPECT_EQ(geo_tempfile_orient(&f, path.c_str(), infos, loops, rule, 0), 1);
    loopinfo_free(infos);
    if (f) std::fclose(f);
}

TEST(FileForms, FileAKeepsThePreparedAndOrientedFormOfTheFileSteps)
{
    const struct {
        bool splines;
        int16_t rule_a, rule_b;
    } cases[] = {{true, 0, 0}, {true, 1, 1}, {true, 0, 1}, {true, 1, 0}, {false, 0, 0}, {false, 1, 1}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string a = dir.file("a.tmp"), b = dir.file("b.tmp"), ref = dir.file("ref.tmp");
        ASSERT_TRUE(write_points(a, mixed_file(c.splines)));
        ASSERT_TRUE(write_points(ref, mixed_file(c.splines)));
        ASSERT_TRUE(write_shape(b, {{rect(-20, -20, 20, 20)}}));
        file_steps(ref, c.rule_a);
        const int32_t rc = poly_bool_files(a.c_str(), b.c_str(), c.rule_a, c.rule_b);
        EXPECT_TRUE(rc == POLY_OK || rc == POLY_ERR_OPEN_LOOP) << rc;
        EXPECT_EQ(bytes_of(a), bytes_of(ref)) << "splines " << c.splines << " rules " << c.rule_a << c.rule_b;
    }
}

TEST(FileForms, AFileWhoseOnlyChangeIsASnappedEndIsWrittenInPlace)
{
    TempDir dir;
    const std::string a = dir.file("a.tmp"), b = dir.file("b.tmp"), ref = dir.file("ref.tmp");
    const std::vector<PathPoint> pts{
        {PT_MOVE, 0, 0}, {PT_LINE, 0, 10}, {PT_LINE, 10, 10}, {PT_LINE, 10, 0}, {PT_LINE, 0.5, 0.2}};
    ASSERT_TRUE(write_points(a, pts));
    ASSERT_TRUE(write_points(ref, pts));
    // Bytes after the records (a file the count does not cover) stay.
    for (const std::string& p : {a, ref}) {
        FILE* f = os_fopen(p.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fputs("tail", f);
        std::fclose(f);
    }
    ASSERT_TRUE(write_shape(b, {{rect(5, 5, 20, 20)}}));
    file_steps(ref, 0);
    ASSERT_EQ(poly_bool_files(a.c_str(), b.c_str(), 0, 0), POLY_OK);
    EXPECT_EQ(bytes_of(a), bytes_of(ref));
}

// The writer's sequence of the repeat test: repeats, a spline point taken
// back, a move, shifted points; long enough to fill several held runs.
void write_sequence()
{
    CopyParams cp;
    for (int k = 0; k < 70000; ++k) {
        const double x = k * 0.5;
        poly_put_point(k % 1000 == 0 ? PT_MOVE : PT_LINE, x, 0, &cp);
        poly_put_point(PT_LINE, x + 5e-9, 0, &cp);
        if (k % 7 == 0) {
            poly_put_point(PT_SPLINE, x + 0.25, 1, &cp);
            poly_put_point(PT_LINE, x + 0.25, 1 + 5e-9, &cp);
        }
    }
}

TEST(FileForms, HeldResultRecordsAreTheRecordsWrittenDirectly)
{
    TempDir dir;
    std::string bytes[2];
    for (int held = 0; held < 2; ++held) {
        const std::string p = dir.file(held ? "held.tmp" : "direct.tmp");
        FILE* f = os_fopen(p.c_str(), "w+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(poly_write_header(f, 0, POLY_EMPTY_MIN, POLY_EMPTY_MIN, POLY_EMPTY_MAX, POLY_EMPTY_MAX), POLY_OK);
        PolyEngineState& e = poly_engine();
        e.result = f;
        e.result_points = 0;
        e.write_error = false;
        e.min_x = e.min_y = POLY_EMPTY_MIN;
        e.max_x = e.max_y = POLY_EMPTY_MAX;
        if (held) poly_result_hold(f);
        write_sequence();
        if (held) {
            EXPECT_EQ(poly_result_release(), POLY_OK);
        }
        EXPECT_FALSE(e.write_error);
        EXPECT_EQ(poly_write_header(f, e.result_points, e.min_x, e.min_y, e.max_x, e.max_y), POLY_OK);
        e.result = nullptr;
        std::fclose(f);
        bytes[held] = bytes_of(p);
    }
    EXPECT_GT(bytes[0].size(), size_t(VECFILE_HEADER_SIZE + 70000 * VECFILE_RECORD_SIZE));
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

}  // namespace
