// The FDS point-text and SCANVEC import readers on files written here
// from their layouts: FDS paths of spline points closed, SCANVEC bulges as
// arcs, moves and lines, and SCANVEC headers whose offset or count do not
// fit the file.
#include "import_env.h"

#include "core/log.h"
#include "core/progress.h"
#include "geometry/geom.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using import_test::ImportEnv;
using import_test::P;
using import_test::Path;
using import_test::text_of;

// Millimetres per FDS unit.
constexpr double FDS_MM = 0.025;

class ImpFds : public ImportEnv {
  protected:
    std::vector<Path> read(const std::string& name, const std::string& bytes, int32_t type)
    {
        std::vector<Path> out = paths(name, bytes, type);
        expect_temp_empty();
        return out;
    }
};

// Eleven header lines, blank lines between them, and the dashed twelfth.
std::string fds_file(const std::string& records)
{
    std::string s;
    for (int i = 1; i <= 11; ++i) s += "header line " + std::to_string(i) + "\n\n";
    return s + "-------- --------\n" + records;
}

std::vector<int> codes_of(const Path& p)
{
    std::vector<int> out;
    for (const P& q : p) out.push_back(q.code);
    return out;
}

// A path of spline points only is closed when the next path starts or the
// file ends: PT_SPLINE_CLOSED up to its last point, which is straight. A
// straight point keeps the path open.
TEST_F(ImpFds, SplinePathsAreClosed)
{
    const struct {
        const char* what;
        const char* records;
        std::vector<std::vector<int>> codes;
    } cases[] = {
        {"12 14 14 14, then 12",
         "12 0 0\n14 400 0\n14 400 400\n14 0 400\n12 2000 0\n13 2400 0\n",
         {{PT_MOVE, PT_SPLINE_CLOSED, PT_SPLINE_CLOSED, PT_LINE}, {PT_MOVE, PT_LINE}}},
        {"12 14 14 14 at the end",
         "12 0 0\n14 400 0\n14 400 400\n14 0 400\n",
         {{PT_MOVE, PT_SPLINE_CLOSED, PT_SPLINE_CLOSED, PT_LINE}}},
        {"12 14 13 stays open",
         "12 0 0\n14 400 0\n13 400 400\n12 2000 0\n15 2400 0\n",
         {{PT_MOVE, PT_SPLINE, PT_LINE}, {PT_MOVE, PT_LINE}}},
        {"other codes are ignored", "12 0 0\n99 50 50\n13 400 0\n", {{PT_MOVE, PT_LINE}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<Path> paths = read("points.txt", fds_file(k.records), IMP_TYPE_FDS);
        ASSERT_EQ(paths.size(), k.codes.size()) << text_of(paths);
        for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(codes_of(paths[i]), k.codes[i]) << text_of(paths);
    }
    // Units of 0.025 mm.
    const std::vector<Path> paths = read("points.txt", fds_file("12 0 0\n13 400 0\n13 400 200\n"), IMP_TYPE_FDS);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 3u);
    EXPECT_NEAR(paths[0][2].x, 400 * FDS_MM, 1e-9);
    EXPECT_NEAR(paths[0][2].y, 200 * FDS_MM, 1e-9);
}

// --- SCANVEC --------------------------------------------------------------

struct Rec {
    float x, y, b;
};

// The header's count is the number of records.
constexpr int64_t COUNT_OF_RECORDS = INT64_MIN;

// A SCANVEC file: header, records at the offset, the count as given; the
// last cut bytes left off.
std::string scanvec(const std::vector<Rec>& recs, int32_t offset = 74, int64_t count = COUNT_OF_RECORDS, size_t cut = 0)
{
    std::string s(size_t(offset > 74 ? offset : 74), '\0');
    std::memcpy(&s[0], "SCANVEC!!", 10);
    uint8_t v[4];
    put_le32(v, uint32_t(offset));
    s.replace(10, 4, reinterpret_cast<char*>(v), 4);
    put_le32(v, uint32_t(count == COUNT_OF_RECORDS ? int64_t(recs.size()) : count));
    s.replace(50, 4, reinterpret_cast<char*>(v), 4);
    for (const Rec& r : recs) {
        uint8_t b[12];
        put_le_f32(b, r.x);
        put_le_f32(b + 4, r.y);
        put_le_f32(b + 8, r.b);
        s.append(reinterpret_cast<char*>(b), 12);
    }
    if (cut) s.resize(s.size() - cut);
    return s;
}

constexpr float MOVE = 7777.7f;

// Every point of the path but the first lies on the circle.
void expect_on_circle(const Path& p, double cx, double cy, double r)
{
    for (size_t i = 1; i < p.size(); ++i) EXPECT_NEAR(std::hypot(p[i].x - cx, p[i].y - cy), r, 1e-4) << "point " << i;
}

bool has_point(const Path& p, double x, double y)
{
    for (const P& q : p)
        if (std::fabs(q.x - x) < 1e-4 && std::fabs(q.y - y) < 1e-4) return true;
    return false;
}

// Bulges from (0, 0) to (10, 0): 180 turns below through (5, -5), -180
// above through (5, 5), 90 about (5, 5). Positions relative to the path's
// start, which the import moves with the drawing's lower left corner.
TEST_F(ImpFds, ScanvecBulgesAreArcs)
{
    const double r90 = 5 * std::sqrt(2.0);
    const struct {
        float b;
        double cx, cy, r;
        bool via;  // the arc passes through its lowest or highest point (5, cy -+ r)
    } cases[] = {
        {180, 5, 0, 5, true},
        {-180, 5, 0, 5, true},
        {90, 5, 5, r90, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.b);
        const std::vector<Path> paths = read("arc.vec", scanvec({{0, 0, MOVE}, {10, 0, k.b}}), IMP_TYPE_SCANVEC);
        ASSERT_EQ(paths.size(), 1u) << text_of(paths);
        const Path& p = paths[0];
        ASSERT_EQ(p.front().code, PT_MOVE);
        const double x0 = p[0].x, y0 = p[0].y;
        expect_on_circle(p, x0 + k.cx, y0 + k.cy, k.r);
        EXPECT_TRUE(has_point(p, x0 + 10, y0)) << "the arc ends at (10, 0)\n" << text_of(paths);
        if (k.via) {
            EXPECT_TRUE(has_point(p, x0 + 5, y0 + (k.b > 0 ? -5 : 5))) << text_of(paths);
        }
        // Counter-clockwise for a positive bulge: below the chord.
        for (size_t i = 1; i + 1 < p.size(); ++i) EXPECT_LT((p[i].y - y0) * k.b, 0) << "point " << i;
    }
}

// 7777.2 lies within 1 of 7777.7 and starts a path; 7776.6 does not and
// is an arc.
TEST_F(ImpFds, ScanvecMoveBulgeTolerance)
{
    for (float b : {7777.2f, 7776.6f}) {
        SCOPED_TRACE(b);
        const std::vector<Path> paths =
            read("moves.vec", scanvec({{0, 0, MOVE}, {10, 0, 0}, {20, 0, b}, {30, 0, 0}}), IMP_TYPE_SCANVEC);
        if (b > 7777) {
            ASSERT_EQ(paths.size(), 2u) << text_of(paths);
            EXPECT_EQ(codes_of(paths[1]), (std::vector<int>{PT_MOVE, PT_LINE}));
        } else {
            ASSERT_EQ(paths.size(), 1u) << text_of(paths);
            int splines = 0;
            for (const P& q : paths[0]) splines += q.code == PT_SPLINE;
            EXPECT_GT(splines, 3) << text_of(paths);
        }
    }
}

// Offsets and counts are checked against the file: an offset outside the
// file or inside the header, or a negative count, refuses the file with a
// line in the log naming it; a count beyond the file's records reads the
// records it holds and says so, in the log and in one message naming the
// file with the records it lacks.
TEST_F(ImpFds, ScanvecHeaderIsCheckedAgainstTheFile)
{
    xvt_headless_open(800, 600);
    const std::string log = root + "/log.txt";
    set_key("LOGFILE", log.c_str());
    ASSERT_EQ(StartLogFile(), 0);
    const std::vector<Rec> square = {{0, 0, MOVE}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const struct {
        const char* what;
        std::string bytes;
        int result;
        size_t points;
        const char* logged;  // what the log says about head.vec, or null
        const char* lost;    // what the message says is missing, or null
    } cases[] = {
        {"as written", scanvec(square), 0, 4, nullptr, nullptr},
        {"records further on", scanvec(square, 100), 0, 4, nullptr, nullptr},
        {"count beyond the file", scanvec(square, 74, 1000000), 0, 4, "gives 1000000 records but holds 4",
         "999996 Datensätze"},
        {"huge count", scanvec(square, 74, 0x7FFFFFFF), 0, 4, "gives 2147483647 records but holds 4",
         "2147483643 Datensätze"},
        {"last record cut short", scanvec(square, 74, COUNT_OF_RECORDS, 5), 0, 3, "gives 4 records but holds 3",
         "1 Datensätze"},
        {"offset behind the end", scanvec(square, 74 + 48 + 1, 4).substr(0, 74 + 48), IMP_CONV_SOURCE, 0,
         "records start at 123, outside the file's 122 bytes", nullptr},
        {"offset in the header", scanvec(square, 20), IMP_CONV_SOURCE, 0, "records start at 20", nullptr},
        {"negative offset", scanvec(square, -8), IMP_CONV_SOURCE, 0, "records start at -8", nullptr},
        {"negative count", scanvec(square, 74, -2), IMP_CONV_SOURCE, 0, "gives -2 records", nullptr},
        {"no records", scanvec({}), 0, 0, nullptr, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(StartLogFile(), 0);
        OutlineContainer* c = nullptr;
        ImportJob job = job_for(write_input("head.vec", k.bytes));
        ASSERT_EQ(imp_detect_type(&job), 0);
        ASSERT_EQ(job.type, IMP_TYPE_SCANVEC);
        EXPECT_EQ(imp_convert(&job, nullptr, &c), k.result);
        size_t points = 0;
        for (const Path& p : import_test::all_paths(c)) points += p.size();
        EXPECT_EQ(points, k.points);
        if (c) cnta_free(c);
        expect_temp_empty();
        const std::string text = test_files::slurp(log);
        if (k.logged) {
            EXPECT_NE(text.find(std::string("import: head.vec: the SCANVEC ")), std::string::npos) << text;
            EXPECT_NE(text.find(k.logged), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("head.vec"), std::string::npos) << text;
        }
        std::vector<std::string> shown;
        for (const XvtShown& m : xvt_headless_shown()) shown.push_back(m.text);
        xvt_headless_clear_shown();
        if (!k.lost) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("head.vec"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(std::string("Es fehlen: ") + k.lost), std::string::npos) << shown[0];
    }
    // The log file goes with the scratch directory.
    set_key("LOGFILE", "");
    StartLogFile();
    xvt_headless_close();
}

// Counts the calls and answers cancel at the tenth.
int g_calls = 0;
int cancel_at_ten(ProgressWindow*)
{
    return ++g_calls == 10 ? 0 : 1;
}

// The record pass reports its progress; cancelling ends it, and nothing
// of the conversion stays behind.
TEST_F(ImpFds, CancellingTheScanvecRecordPass)
{
    std::vector<Rec> recs;
    for (int i = 0; i < 5000; ++i) recs.push_back({float(i), float(i % 2), i % 10 ? 0.0f : MOVE});
    ImportJob job = job_for(write_input("long.vec", scanvec(recs)));
    ASSERT_EQ(imp_detect_type(&job), 0);
    g_calls = 0;
    job.progress = cancel_at_ten;
    ProgressWindow window{};
    OutlineContainer* c = nullptr;
    EXPECT_EQ(imp_convert(&job, &window, &c), IMP_CONV_CANCELLED);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(g_calls, 10);
    // One report per new percent from 0: the tenth is 9 %, far before the end.
    EXPECT_EQ(window.percent, 9);
    expect_temp_empty();
}

// A file shorter than the header, given to the reader as SCANVEC, is
// refused.
TEST_F(ImpFds, ScanvecShorterThanItsHeaderIsRefused)
{
    ImportJob job = job_for(write_input("short.vec", std::string("SCANVEC!!\0\0\0", 12)));
    job.type = IMP_TYPE_SCANVEC;
    OutlineContainer* c = nullptr;
    EXPECT_EQ(imp_convert(&job, nullptr, &c), IMP_CONV_SOURCE);
    EXPECT_EQ(c, nullptr);
    expect_temp_empty();
}

}  // namespace
