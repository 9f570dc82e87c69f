#include "geometry/vecfile.h"
#include "tests/support/files.h"

#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Pts = std::vector<PathPoint>;

// A square loop from (x0, y0) with side s, clockwise (y up) unless ccw.
Pts square(double x0, double y0, double s, bool ccw, int32_t start = 1)
{
    Pts p;
    if (ccw)
        p = {{start, x0, y0}, {2, x0 + s, y0}, {2, x0 + s, y0 + s}, {2, x0, y0 + s}, {2, x0, y0}};
    else
        p = {{start, x0, y0}, {2, x0, y0 + s}, {2, x0 + s, y0 + s}, {2, x0 + s, y0}, {2, x0, y0}};
    return p;
}

Pts cat(Pts a, const Pts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class VecFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/vecfileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/loops.tmp";
    }
    void TearDown() override
    {
        if (f_) std::fclose(f_);
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    FILE* make(const Pts& pts)
    {
        if (f_) std::fclose(f_);
        f_ = os_fopen(path_.c_str(), "w+b");
        EXPECT_NE(f_, nullptr);
        EXPECT_EQ(vecfile_write(f_, pts.data(), int(pts.size())), 0);
        return f_;
    }
    // A file of raw bytes.
    FILE* make_raw(const std::vector<uint8_t>& bytes)
    {
        if (f_) std::fclose(f_);
        f_ = os_fopen(path_.c_str(), "w+b");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f_);
        std::fflush(f_);
        return f_;
    }
    Pts back()
    {
        Pts p;
        EXPECT_EQ(vecfile_read(f_, p), 0);
        return p;
    }
    std::vector<uint8_t> bytes()
    {
        std::fflush(f_);
        std::vector<uint8_t> b(size_t(os_file_size(path_.c_str())));
        std::fseek(f_, 0, SEEK_SET);
        EXPECT_EQ(std::fread(b.data(), 1, b.size(), f_), b.size());
        return b;
    }
    std::string dir_, path_;
    FILE* f_ = nullptr;
};

void expect_same(const Pts& got, const Pts& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, want[i].code) << "record " << i;
        EXPECT_EQ(got[i].x, want[i].x) << "record " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "record " << i;
    }
}

}  // namespace

TEST_F(VecFile, WrittenFileIsByteExactAndReadsBackIdentical)
{
    const Pts pts = {{1, -1.5, 2.0}, {2, 3.25, -4.0}, {0x10F, 0.0, 7.0}};
    make(pts);
    std::vector<uint8_t> b = bytes();
    ASSERT_EQ(b.size(), 90u + 3 * 20);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ssQQ");
    EXPECT_EQ(get_le16(&b[4]), 512);
    EXPECT_EQ(get_le32(&b[6]), 3u);
    const struct {
        size_t at;
        double want;
    } box[] = {{10, -1.5}, {18, -4.0}, {26, 3.25}, {34, 7.0}, {42, -1.5}, {50, 3.25}, {58, -4.0}, {66, 7.0}};
    for (auto c : box) EXPECT_EQ(get_le_f64(&b[c.at]), c.want) << "offset " << c.at;
    for (size_t i = 74; i < 90; ++i) EXPECT_EQ(b[i], 0) << "offset " << i;
    EXPECT_EQ(get_le32(&b[90 + 40]), 0x10Fu);
    EXPECT_EQ(get_le_f64(&b[90 + 20 + 4]), 3.25);
    EXPECT_EQ(get_le_f64(&b[90 + 20 + 12]), -4.0);

    VecFileHeader h;
    Pts got;
    ASSERT_EQ(vecfile_read(f_, got, &h), 0);
    expect_same(got, pts);
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(h.min_y, -4.0);

    // Written again from what was read: the same bytes.
    std::vector<uint8_t> first = b;
    make(got);
    EXPECT_EQ(bytes(), first);
}

TEST_F(VecFile, ShortOrLyingFilesAreRefused)
{
    make(square(0, 0, 10, false));
    const std::vector<uint8_t> good = bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int want;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}, VECFILE_ERR_READ});
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 60), VECFILE_ERR_READ});
    cases.push_back({"last record cut", std::vector<uint8_t>(good.begin(), good.end() - 1), VECFILE_ERR_COUNT});
    std::vector<uint8_t> lying = good;
    put_le32(&lying[6], 6);
    cases.push_back({"count beyond the end", lying, VECFILE_ERR_COUNT});
    std::vector<uint8_t> negative = good;
    put_le32(&negative[6], 0x80000000u);
    cases.push_back({"negative count", negative, VECFILE_ERR_COUNT});
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic, VECFILE_ERR_FORMAT});
    std::vector<uint8_t> version = good;
    put_le16(&version[4], 1024);
    cases.push_back({"wrong version", version, VECFILE_ERR_FORMAT});

    for (const Case& c : cases) {
        make_raw(c.data);
        Pts got;
        EXPECT_EQ(vecfile_read(f_, got), c.want) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
        if (c.want == VECFILE_ERR_FORMAT) continue;  // the loop operations do not look at magic and version
        EXPECT_EQ(geo_tempfile_mark_loops(f_, -1, nullptr), c.want) << c.what;
        LoopInfo* li = reinterpret_cast<LoopInfo*>(1);
        EXPECT_EQ(loopinfos(f_, &li, 1, 0.001), 0) << c.what;
        EXPECT_EQ(li, nullptr) << c.what;
        EXPECT_EQ(geo_tempfile_compact(f_), c.want) << c.what;
    }
    // An explicit count beyond the file is refused too.
    make(square(0, 0, 10, false));
    EXPECT_EQ(geo_tempfile_mark_loops(f_, 6, nullptr), VECFILE_ERR_COUNT);
}

TEST_F(VecFile, MarkLoopsByDirection)
{
    // A counter-clockwise square, then a clockwise one whose start code
    // carries stray flag bits.
    make(cat(square(0, 0, 10, true), square(20, 0, 10, false, 0x4081)));
    int loops = 0;
    ASSERT_EQ(geo_tempfile_mark_loops(f_, -1, &loops), 1);
    EXPECT_EQ(loops, 2);
    Pts p = back();
    EXPECT_EQ(p[0].code, 129);
    EXPECT_EQ(p[5].code, 1);
    EXPECT_EQ(p[5].x, 20.0);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(p[size_t(i)].code, 2);

    // Without a loop start the file stays as it was.
    make({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}});
    std::vector<uint8_t> before = bytes();
    ASSERT_EQ(geo_tempfile_mark_loops(f_, -1, &loops), 1);
    EXPECT_EQ(loops, 0);
    EXPECT_EQ(bytes(), before);
}

TEST_F(VecFile, LoopInfosOfNestedLoops)
{
    // Outer square, a square inside it (both clockwise, start 1), a square
    // beside them marked as a hole, and an open path.
    Pts inner = square(2, 2, 4, false);
    inner.back().x += 0.0005;  // closed within 0.001: snapped onto its start
    Pts pts = cat(cat(square(0, 0, 10, false), inner), square(20, 0, 5, true, 129));
    pts = cat(pts, {{1, 40, 0}, {2, 45, 0}, {2, 45, 5}});
    make(pts);
    LoopInfo* li = nullptr;
    ASSERT_EQ(loopinfos(f_, &li, 4, 0.001), 1);
    ASSERT_NE(li, nullptr);
    struct Want {
        int first, count, level, hole, closed;
        double minx, maxx, miny, maxy;
    } want[] = {
        {0, 5, 0, 0, 1, 0, 10, 0, 10},
        {5, 5, 1, 0, 1, 2, 6, 2, 6},
        {10, 5, 0, 0x80, 1, 20, 25, 0, 5},
        {15, 3, 0, 0, 0, 40, 45, 0, 5},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(li[i].first, want[i].first);
        EXPECT_EQ(li[i].count, want[i].count);
        EXPECT_EQ(li[i].level, want[i].level);
        EXPECT_EQ(li[i].hole, want[i].hole);
        EXPECT_EQ(li[i].closed, want[i].closed);
        EXPECT_EQ(li[i].min_x, want[i].minx);
        EXPECT_EQ(li[i].max_x, want[i].maxx);
        EXPECT_EQ(li[i].min_y, want[i].miny);
        EXPECT_EQ(li[i].max_y, want[i].maxy);
        EXPECT_EQ(li[i].layer, 0);
        EXPECT_EQ(li[i].crossings, 0);
    }
    EXPECT_EQ(li[1].first_x, 2.0);
    loopinfo_free(li);
    Pts p = back();
    EXPECT_EQ(p[9].code, 2);
    EXPECT_EQ(p[9].x, 2.0);    // snapped exactly
    EXPECT_EQ(p[17].x, 45.0);  // the open path keeps its end

    // Another number of loops than expected is refused.
    for (int expect : {3, 5}) {
        li = reinterpret_cast<LoopInfo*>(1);
        EXPECT_EQ(loopinfos(f_, &li, expect, 0.001), 0) << expect;
        EXPECT_EQ(li, nullptr);
    }
    // No stream: a zeroed array.
    ASSERT_EQ(loopinfos(nullptr, &li, 2, 0.001), 1);
    EXPECT_EQ(li[1].count, 0);
    loopinfo_free(li);
    EXPECT_EQ(loopinfos(f_, &li, 0, 0.001), 0);
}

// A file refused for holding more loops than expected is left as it was:
// nothing of one loop may be written over the points of another.
// The nesting levels against the ray test over every loop: random loops
// on a coarse lattice (first points on the x of other loops' vertices and
// on their edges, vertical edges, loops inside loops), some left open,
// some with a start that is not a vertex of the lattice.
TEST_F(VecFile, LoopLevelsMatchTheRayOverEveryLoop)
{
    std::mt19937 rng(53);
    int nested = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const int loops = 5 + int(rng() % 60);
        const double grid = round % 3 == 0 ? 1.0 : 0.37;
        Pts pts;
        std::vector<std::pair<size_t, size_t>> range;  // first, count of each loop
        for (int l = 0; l < loops; ++l) {
            const double cx = double(rng() % 40) * grid, cy = double(rng() % 40) * grid;
            const int n = 3 + int(rng() % 12);
            const size_t first = pts.size();
            for (int k = 0; k < n; ++k) {
                // A star-ish walk round the centre; radii on the lattice.
                const double a = 2 * M_PI * k / n;
                const double r = double(1 + rng() % 12) * grid;
                pts.push_back({k == 0 ? PT_MOVE : PT_LINE, cx + std::round(r * std::cos(a) / grid) * grid,
                               cy + std::round(r * std::sin(a) / grid) * grid});
            }
            if (rng() % 7) pts.push_back({PT_LINE, pts[first].x, pts[first].y});  // else open
            range.push_back({first, pts.size() - first});
        }
        make(pts);
        LoopInfo* li = nullptr;
        ASSERT_EQ(loopinfos(f_, &li, loops, 0.001), 1);
        ASSERT_NE(li, nullptr);
        // Every closed loop's outline against the first point of every
        // other closed loop, as the upward ray counts it.
        std::vector<int> level(size_t(loops), 0);
        for (int s = 0; s < loops; ++s) {
            if (!li[s].closed) continue;
            for (int l = 0; l < loops; ++l) {
                if (l == s || !li[l].closed) continue;
                const double x0 = li[l].first_x, y0 = li[l].first_y;
                int hits = 0;
                for (size_t k = 1; k < range[size_t(s)].second; ++k) {
                    const PathPoint& p = pts[range[size_t(s)].first + k - 1];
                    const PathPoint& q = pts[range[size_t(s)].first + k];
                    if (p.x == q.x || !((p.x >= x0 && x0 > q.x) || (p.x < x0 && x0 <= q.x))) continue;
                    if (y0 < p.y + (x0 - p.x) * (q.y - p.y) / (q.x - p.x)) ++hits;
                }
                if (hits & 1) ++level[size_t(l)];
            }
        }
        for (int l = 0; l < loops; ++l) {
            EXPECT_EQ(li[l].level, level[size_t(l)]) << "loop " << l;
            nested += level[size_t(l)] > 0;
        }
        loopinfo_free(li);
    }
    EXPECT_GT(nested, 100) << "the inputs nest loops";
}

// A file put in another's place: the old one gone without a trace, or,
// when the new one cannot take the place, back as it was.
TEST_F(VecFile, ReplaceKeepsTheOldFileWhenTheNewOneCannotGo)
{
    auto write = [](const std::string& p, const std::string& text) {
        FILE* g = std::fopen(p.c_str(), "wb");
        ASSERT_NE(g, nullptr);
        std::fputs(text.c_str(), g);
        std::fclose(g);
    };
    auto read = [](const std::string& p) {
        std::string b;
        FILE* g = std::fopen(p.c_str(), "rb");
        for (int c; g && (c = std::fgetc(g)) != EOF;) b.push_back(char(c));
        if (g) std::fclose(g);
        return b;
    };
    const std::string target = dir_ + "/b.tmp", fresh = dir_ + "/r.tmp";
    write(target, "old");
    write(fresh, "new");
    EXPECT_EQ(geo_tempfile_replace(fresh.c_str(), target.c_str()), 0);
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(os_file_exists(fresh.c_str()));
    EXPECT_FALSE(os_file_exists((target + ".old~").c_str()));

    // No such new file: the old one stays in its place.
    EXPECT_NE(geo_tempfile_replace(fresh.c_str(), target.c_str()), 0);
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(os_file_exists((target + ".old~").c_str()));

    // No old file: the new one simply takes the name.
    std::remove(target.c_str());
    write(fresh, "newer");
    EXPECT_EQ(geo_tempfile_replace(fresh.c_str(), target.c_str()), 0);
    EXPECT_EQ(read(target), "newer");
    std::remove(target.c_str());
}

TEST_F(VecFile, LoopinfosLeavesARefusedFileUntouched)
{
    make(cat(cat(square(0, 0, 10, false), square(20, 0, 10, false)), square(40, 0, 10, false)));
    const std::vector<uint8_t> before = bytes();
    for (int expect : {1, 2}) {
        LoopInfo* li = nullptr;
        EXPECT_EQ(loopinfos(f_, &li, expect, 0.001), 0) << expect;
        EXPECT_EQ(li, nullptr);
        EXPECT_EQ(bytes(), before) << expect;
    }
}

TEST_F(VecFile, OrientReversesTheInnerOfTwoClockwiseSquares)
{
    const Pts outer = square(0, 0, 10, false), inner = square(2, 2, 4, false);
    make(cat(outer, inner));
    LoopInfo* li = nullptr;
    ASSERT_EQ(loopinfos(f_, &li, 2, 0.001), 1);
    ASSERT_EQ(geo_tempfile_orient(&f_, path_.c_str(), li, 2, 0, 0), 1);
    ASSERT_NE(f_, nullptr);
    EXPECT_EQ(li[0].hole, 0);
    EXPECT_NE(li[1].hole, 0);
    Pts p = back();
    ASSERT_EQ(p.size(), 10u);
    expect_same(Pts(p.begin(), p.begin() + 5), outer);
    // The inner square runs the other way, from code 1 to code 2.
    Pts want = {{1, 2, 2}, {2, 6, 2}, {2, 6, 6}, {2, 2, 6}, {2, 2, 2}};
    expect_same(Pts(p.begin() + 5, p.end()), want);
    // Marking the directions agrees: the inner one is now counter-clockwise.
    ASSERT_EQ(geo_tempfile_mark_loops(f_, -1, nullptr), 1);
    p = back();
    EXPECT_EQ(p[0].code, 1);
    EXPECT_EQ(p[5].code, 129);

    // Keep and invert together reverse every loop.
    ASSERT_EQ(geo_tempfile_orient(&f_, path_.c_str(), li, 2, 1, 1), 1);
    p = back();
    EXPECT_EQ(p[1].x, 10.0);  // outer now starts (0,0) -> (10,0)
    EXPECT_EQ(p[6].y, 6.0);   // inner back to (2,2) -> (2,6)
    loopinfo_free(li);

    // A loop range beyond the file leaves the file as it was.
    std::vector<uint8_t> before = bytes();
    LoopInfo bad{};
    bad.first = 8;
    bad.count = 5;
    EXPECT_EQ(geo_tempfile_orient(&f_, path_.c_str(), &bad, 1, 1, 0), VECFILE_ERR_COUNT);
    EXPECT_EQ(bytes(), before);
}

TEST_F(VecFile, OrientLongLoopInChunks)
{
    // A clockwise polygon of 5000 points marked as a hole at level 0 is
    // reversed across several buffer loads.
    Pts pts;
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * 3.14159265358979 * i / (n - 1);
        pts.push_back({i == 0 ? 129 : 2, 100 * std::cos(a), 100 * std::sin(a)});
    }
    make(pts);
    LoopInfo* li = nullptr;
    ASSERT_EQ(loopinfos(f_, &li, 1, 0.001), 1);
    ASSERT_EQ(geo_tempfile_orient(&f_, path_.c_str(), li, 1, 0, 0), 1);
    Pts p = back();
    ASSERT_EQ(p.size(), size_t(n));
    EXPECT_EQ(p[0].code, 1);
    EXPECT_EQ(p[size_t(n - 1)].code, 2);
    for (int i = 1; i < n - 1; ++i) {
        ASSERT_EQ(p[size_t(i)].x, pts[size_t(n - 1 - i)].x) << i;
        ASSERT_EQ(p[size_t(i)].code, 2);
    }
    loopinfo_free(li);
}

TEST_F(VecFile, CompactDropsFillerRecordsInPlace)
{
    Pts pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({i == 3 || i == 4 || i == 8 ? 15 : (i == 6 ? 0x10F : 0x8102), double(i), 0});
    make(pts);
    const long long size = os_file_size(path_.c_str());
    ASSERT_EQ(geo_tempfile_compact(f_), 7);
    Pts p = back();
    ASSERT_EQ(p.size(), 7u);
    const double xs[] = {0, 1, 2, 5, 6, 7, 9};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(p[i].x, xs[i]);
        EXPECT_EQ(p[i].code, xs[i] == 6 ? 15 : 2);
    }
    EXPECT_EQ(os_file_size(path_.c_str()), size);  // not shortened
}
