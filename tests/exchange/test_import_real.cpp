// Imports checked against independent readers from Debian: the DXF files
// of LibreCAD's library and drawings written by ezdxf, compared with what
// ezdxf reads from them; HPGL files of hp2xx's test set and a stream of
// our own, compared with hp2xx's rendering of them.
#include "../support/png_pixels.h"
#include "../support/run_tool.h"
#include "import_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using import_test::ImportEnv;

const char* const LIBRARY = "/usr/share/librecad/library";
const char* const HP_TESTS = "/usr/share/doc/hp2xx/hp-tests";
const char* const PYTHON = "/usr/bin/python3";

using import_test::drawn_lines;
using import_test::Line;
using import_test::Pt;
using run_tool::run_output;
using run_tool::shell_quoted;

bool is_dir(const std::string& path)
{
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// Every file under dir whose name ends in suffix (any case), sorted.
void find_files(const std::string& dir, const std::string& suffix, std::vector<std::string>* out)
{
    for (const std::string& name : import_test::dir_entries(dir)) {
        const std::string path = dir + "/" + name;
        if (is_dir(path)) {
            find_files(path, suffix, out);
            continue;
        }
        if (name.size() < suffix.size()) continue;
        std::string end = name.substr(name.size() - suffix.size());
        std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (end == suffix) out->push_back(path);
    }
    std::sort(out->begin(), out->end());
}

// The points the import wrote (knots of the spline runs, corners).
std::vector<Pt> written_points(OutlineContainer* c)
{
    std::vector<Pt> out;
    for (const import_test::Path& p : import_test::all_paths(c))
        for (const import_test::P& q : p) out.push_back({q.x, q.y});
    return out;
}

struct Box {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    void add(const Pt& p)
    {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool empty() const { return x0 > x1; }
};

Box box_of(const std::vector<Line>& lines)
{
    Box b;
    for (const Line& l : lines)
        for (const Pt& p : l) b.add(p);
    return b;
}

double length_of(const std::vector<Line>& lines)
{
    double s = 0;
    for (const Line& l : lines)
        for (size_t i = 1; i < l.size(); ++i) s += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
    return s;
}

double segment_distance(const Pt& a, const Pt& b, const Pt& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// The segments of lines in a grid of cells, for the distance of a point to
// the nearest of them.
class SegmentGrid {
  public:
    SegmentGrid(const std::vector<Line>& lines, double cell) : cell_(cell)
    {
        for (const Line& l : lines) {
            if (l.size() == 1) add({l[0], l[0]});
            for (size_t i = 1; i < l.size(); ++i) add({l[i - 1], l[i]});
        }
    }
    // Distance from p to the nearest segment, or HUGE_VAL when none lies
    // within a cell.
    double distance(const Pt& p) const
    {
        double best = HUGE_VAL;
        const long cx = key(p.x), cy = key(p.y);
        for (long i = cx - 1; i <= cx + 1; ++i)
            for (long j = cy - 1; j <= cy + 1; ++j) {
                const auto it = cells_.find({i, j});
                if (it == cells_.end()) continue;
                for (size_t s : it->second) best = std::min(best, segment_distance(segs_[s].a, segs_[s].b, p));
            }
        return best;
    }

  private:
    struct Seg {
        Pt a, b;
    };
    long key(double v) const { return long(std::floor(v / cell_)); }
    void add(const Seg& s)
    {
        const size_t index = segs_.size();
        segs_.push_back(s);
        const long x0 = key(std::min(s.a.x, s.b.x)), x1 = key(std::max(s.a.x, s.b.x));
        const long y0 = key(std::min(s.a.y, s.b.y)), y1 = key(std::max(s.a.y, s.b.y));
        // Long segments are few; their cells along the box are enough.
        for (long i = x0; i <= x1; ++i)
            for (long j = y0; j <= y1; ++j)
                if ((x1 - x0 + 1) * (y1 - y0 + 1) <= 4096 || segment_distance(s.a, s.b, centre(i, j)) < 2 * cell_)
                    cells_[{i, j}].push_back(index);
    }
    Pt centre(long i, long j) const { return {(i + 0.5) * cell_, (j + 0.5) * cell_}; }

    double cell_;
    std::vector<Seg> segs_;
    std::map<std::pair<long, long>, std::vector<size_t>> cells_;
};

// ezdxf's flattened entities of each file.
std::map<std::string, std::vector<Line>> ezdxf_read(const std::vector<std::string>& files)
{
    std::map<std::string, std::vector<Line>> out;
    std::string cmd = std::string(PYTHON) + " " +
                      shell_quoted(std::string(MORVEK_SOURCE_DIR) + "/tests/exchange/dxf_oracle.py") + " flatten";
    for (const std::string& f : files) cmd += " " + shell_quoted(f);
    int status = 0;
    const std::string text = run_output(cmd, &status);
    EXPECT_EQ(status, 0) << "ezdxf could not be run";
    std::istringstream in(text);
    std::string row, current;
    while (std::getline(in, row)) {
        if (row.compare(0, 2, "F ") == 0) {
            current = row.substr(2);
            out[current];
        } else if (row.compare(0, 2, "X ") == 0) {
            ADD_FAILURE() << "ezdxf cannot read " << row.substr(2);
        } else if (row.compare(0, 2, "E ") == 0 && !current.empty()) {
            std::istringstream values(row.substr(2));
            Line l;
            Pt p{};
            while (values >> p.x >> p.y) l.push_back(p);
            out[current].push_back(l);
        }
    }
    return out;
}

class ImportReal : public ImportEnv {
  protected:
    // Detects and converts the file where it lies: 0 with the container in
    // *out; the detected type in *type.
    int import_file(const std::string& path, OutlineContainer** out, int32_t* type)
    {
        *out = nullptr;
        ImportJob job = job_for(path);
        const int detected = imp_detect_type(&job);
        *type = job.type;
        if (detected != 0) return detected;
        return imp_convert(&job, nullptr, out);
    }

    // The imported DXF file and ezdxf's reading of it agree: the bounding
    // boxes within 0.05 mm, the total lengths within 0.5 %, and every
    // written point within 0.05 mm of one of ezdxf's entities.
    void compare_dxf(const std::string& path, const std::vector<Line>& oracle)
    {
        SCOPED_TRACE(path);
        OutlineContainer* c = nullptr;
        int32_t type = 0;
        ASSERT_EQ(import_file(path, &c, &type), 0);
        EXPECT_EQ(type, IMP_TYPE_DXF);
        const std::vector<Line> ours = drawn_lines(c);
        const std::vector<Pt> knots = written_points(c);
        cnta_free(c);
        const Box a = box_of(ours), b = box_of(oracle);
        ASSERT_EQ(a.empty(), b.empty()) << ours.size() << " paths imported, ezdxf reads " << oracle.size();
        if (a.empty()) return;
        // The import moved the drawing's lower left corner to 0, 0.
        EXPECT_NEAR(a.x0, 0, 0.05);
        EXPECT_NEAR(a.y0, 0, 0.05);
        EXPECT_NEAR(a.x1 - a.x0, b.x1 - b.x0, 0.05);
        EXPECT_NEAR(a.y1 - a.y0, b.y1 - b.y0, 0.05);
        const double la = length_of(ours), lb = length_of(oracle);
        EXPECT_NEAR(la, lb, 0.005 * lb);

        std::vector<Line> moved = oracle;
        for (Line& l : moved)
            for (Pt& p : l) p.x -= b.x0, p.y -= b.y0;
        const SegmentGrid grid(moved, std::max(1.0, std::max(b.x1 - b.x0, b.y1 - b.y0) / 500));
        int off = 0;
        Pt worst{};
        double worst_d = 0;
        for (const Pt& p : knots) {
            const double d = grid.distance(p);
            if (d <= 0.05) continue;
            ++off;
            if (d > worst_d) worst_d = d, worst = p;
        }
        EXPECT_EQ(off, 0) << off << " of " << knots.size() << " points lie off ezdxf's entities, farthest "
                          << (worst_d == HUGE_VAL ? -1 : worst_d) << " at " << worst.x << ", " << worst.y;
    }
};

// Every DXF file of the library, folder by folder, is taken as DXF and
// imports without error.
class LibraryImports : public ImportReal, public ::testing::WithParamInterface<const char*> {};

TEST_P(LibraryImports, EveryFileImports)
{
    const std::string dir = std::string(LIBRARY) + "/" + GetParam();
    std::vector<std::string> files;
    find_files(dir, ".dxf", &files);
    ASSERT_FALSE(files.empty()) << "librecad-data is not installed: " << dir;
    int failed = 0;
    for (const std::string& f : files) {
        OutlineContainer* c = nullptr;
        int32_t type = 0;
        const int rc = import_file(f, &c, &type);
        if (rc != 0 || type != IMP_TYPE_DXF) {
            ADD_FAILURE() << f << ": result " << rc << ", type " << type;
            ++failed;
        }
        if (c) cnta_free(c);
    }
    EXPECT_EQ(failed, 0);
    expect_temp_empty();
}

INSTANTIATE_TEST_SUITE_P(Folders, LibraryImports,
                         ::testing::Values("algoritm", "block", "elektro", "kinetics", "misc", "plan", "power_station",
                                           "sheets", "templates"));

// The misc and sheets folders, and every 40th file of the rest, agree with
// ezdxf.
TEST_F(ImportReal, LibraryAgreesWithEzdxf)
{
    std::vector<std::string> all, chosen;
    find_files(LIBRARY, ".dxf", &all);
    ASSERT_FALSE(all.empty()) << "librecad-data is not installed";
    int rest = 0;
    for (const std::string& f : all) {
        const bool always = f.find("/misc/") != std::string::npos || f.find("/sheets/") != std::string::npos;
        if (always || rest++ % 40 == 0) chosen.push_back(f);
    }
    const auto oracle = ezdxf_read(chosen);
    for (const std::string& f : chosen) {
        const auto it = oracle.find(f);
        if (it == oracle.end()) continue;  // reported by ezdxf_read
        compare_dxf(f, it->second);
    }
}

// Drawings that ezdxf writes, of every entity kind the import reads, with
// bulges, closed and open, in the old and the newer layout.
TEST_F(ImportReal, DrawingsWrittenByEzdxf)
{
    std::vector<std::string> files;
    for (const char* version : {"R12", "R2000", "R2018"}) {
        const std::string path = root + "/ezdxf-" + version + ".dxf";
        int status = 0;
        run_output(std::string(PYTHON) + " " +
                       shell_quoted(std::string(MORVEK_SOURCE_DIR) + "/tests/exchange/dxf_oracle.py") + " write " +
                       shell_quoted(path) + " " + version,
                   &status);
        ASSERT_EQ(status, 0) << "ezdxf could not write " << version;
        files.push_back(path);
    }
    const auto oracle = ezdxf_read(files);
    for (const std::string& f : files) {
        const auto it = oracle.find(f);
        ASSERT_NE(it, oracle.end());
        ASSERT_GE(it->second.size(), 7u) << f;
        compare_dxf(f, it->second);
    }
    expect_temp_empty();
}

// --- HPGL against hp2xx's rendering -------------------------------------

bool dark(uint32_t rgb)
{
    return (rgb & 0xFFFFFFu) != 0xFFFFFFu;
}

// The share of the dark pixels of a that have a dark pixel of b within 2
// pixels.
double covered(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h)
{
    long all = 0, near = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!a[size_t(y) * w + x]) continue;
            ++all;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (dx * dx + dy * dy > 4 || u < 0 || v < 0 || u >= w || v >= h) continue;
                    found = b[size_t(v) * w + u] != 0;
                }
            if (found) ++near;
        }
    return all ? double(near) / double(all) : 1.0;
}

class ImportHpgl : public ImportReal {
  protected:
    // The HPGL file (decompressed when it ends in .gz) imported and stroked
    // one pixel wide at the scale of hp2xx's PNG of it: each picture's dark
    // pixels lie within 2 pixels of the other's, 95 % of them at least.
    void compare_hpgl(const std::string& source)
    {
        SCOPED_TRACE(source);
        std::string path = source;
        int status = 0;
        if (source.size() > 3 && source.compare(source.size() - 3, 3, ".gz") == 0) {
            path = root + "/plot.hp";
            test_files::spit(path, run_output("gzip -dc " + shell_quoted(source), &status));
            ASSERT_EQ(status, 0);
        }
        const std::string png = root + "/hp2xx.png";
        run_output("hp2xx -q -m png -f " + shell_quoted(png) + " " + shell_quoted(path) + " >/dev/null 2>&1", &status);
        ASSERT_EQ(status, 0) << "hp2xx cannot render the file";
        PngPixels theirs;
        std::string error;
        ASSERT_TRUE(png_read_pixels(png, theirs, &error)) << error;
        const int w = theirs.width, h = theirs.height;
        std::vector<uint8_t> b(size_t(w) * h);
        int bx0 = w, by0 = h, bx1 = -1, by1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (dark(theirs.at(x, y))) {
                    b[size_t(y) * w + x] = 1;
                    bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
                }
        ASSERT_GE(bx1, bx0) << "hp2xx drew nothing";

        OutlineContainer* c = nullptr;
        int32_t type = 0;
        ASSERT_EQ(import_file(path, &c, &type), 0);
        EXPECT_EQ(type, IMP_TYPE_HPGL);
        const std::vector<Line> ours = drawn_lines(c);
        cnta_free(c);
        const Box box = box_of(ours);
        ASSERT_FALSE(box.empty());

        // One scale for both axes, from the larger extent; the drawing's
        // corners on hp2xx's.
        const double ow = box.x1 - box.x0, oh = box.y1 - box.y0;
        const double s = ow >= oh ? (bx1 - bx0) / ow : (by1 - by0) / oh;
        std::vector<uint8_t> a(size_t(w) * h);
        auto plot = [&](double x, double y) {
            const long u = std::lround(bx0 + (x - box.x0) * s), v = std::lround(by1 - (y - box.y0) * s);
            if (u >= 0 && v >= 0 && u < w && v < h) a[size_t(v) * w + size_t(u)] = 1;
        };
        for (const Line& l : ours) {
            if (l.size() == 1) plot(l[0].x, l[0].y);
            for (size_t i = 1; i < l.size(); ++i) {
                const double len = std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y) * s;
                const int steps = std::max(1, int(std::ceil(len * 2)));
                for (int k = 0; k <= steps; ++k) {
                    const double t = double(k) / steps;
                    plot(l[i - 1].x + t * (l[i].x - l[i - 1].x), l[i - 1].y + t * (l[i].y - l[i - 1].y));
                }
            }
        }
        EXPECT_GE(covered(a, b, w, h), 0.95) << "our strokes near hp2xx's";
        EXPECT_GE(covered(b, a, w, h), 0.95) << "hp2xx's strokes near ours";
        expect_temp_empty();
    }
};

// The files of hp2xx's test set whose commands lie within what the reader
// reads: pens moved and drawn in absolute coordinates with pens and
// velocities chosen (which only switch the coordinate modes off). The
// other files label, fill, hatch, scale, rotate, widen or dash, or put
// blanks between coordinates.
TEST_F(ImportHpgl, TestFilesAgreeWithHp2xx)
{
    for (const char* name : {"colors.hp", "acad.hp.gz", "inter.hp.gz"})
        compare_hpgl(std::string(HP_TESTS) + "/" + name);
}

// A stream of every command the reader reads: relative and absolute moves
// and lines, arcs about absolute and relative centres in both directions,
// circles about the current point, after which the pen stands at the
// centre again.
TEST_F(ImportHpgl, EveryCommandAgreesWithHp2xx)
{
    const std::string path = write_input(
        "commands.plt", "IN;SP1;PU0,0;PD4000,0,4000,2000;PR-1000,1000,-1000,-1000;PA0,2000,0,0;"
                        "PU6000,1000;PD;AA6000,2000,-180;AR0,-1000,90;PU;PA9000,3000;CI800;PU9000,3000;PD10000,3000;"
                        "PU2000,4000;PD;AR1000,0,270;PR500,500;PU;PA2000,6000;PD;AA2000,5500,360;"
                        "PU;PA12000,3000;CI500;PD12500,4000;PU0,0;\n");
    compare_hpgl(path);
}

}  // namespace
