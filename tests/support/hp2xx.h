// HPGL read back by an independent reader, Debian's hp2xx: its HPGL mode
// normalises a stream into absolute PU/PD coordinates in plotter units,
// shifted so that the drawing's lower-left corner is 0,0. The helpers here
// run it (always with standard input from /dev/null) and turn its answer
// into the pen-down paths, and compare those with expected paths.
#pragma once

#include "files.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace hp2xx {

struct Pt {
    double x, y;
};
// One pen-down path: where the pen went down, then every point drawn.
using Path = std::vector<Pt>;

inline bool available()
{
    return run_tool::on_path("hp2xx");
}

// A private file name in the test's temporary directory.
inline std::string temp_name(const char* suffix)
{
    std::string tmpl = test_files::temp_root() + "/morvek-hpgl-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd >= 0) close(fd);
    std::remove(tmpl.c_str());
    return tmpl + suffix;
}

// Runs hp2xx in the mode on the stream; its exit code, its output file's
// bytes in *out.
inline int run(const std::string& hpgl, const char* mode, std::string* out)
{
    const std::string in = temp_name(".hpgl"), result = temp_name(mode[0] == 'p' ? ".png" : ".out");
    test_files::spit(in, hpgl);
    const std::string cmd =
        "hp2xx -q -t -m " + std::string(mode) + " -f " + result + " " + in + " </dev/null >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    if (out) *out = test_files::slurp(result);
    std::remove(in.c_str());
    std::remove(result.c_str());
    return rc;
}

// The pen-down paths of hp2xx's normalised HPGL ("PU x,y;" and "PD x,y;"
// commands); paths without a draw are dropped, and a path that hp2xx cut
// into pieces is one path again.
inline std::vector<Path> parse(const std::string& normalised)
{
    std::vector<Path> paths;
    Path current;
    bool drawn = false;
    auto flush = [&] {
        if (drawn && current.size() >= 2) paths.push_back(current);
        current.clear();
        drawn = false;
    };
    std::stringstream s(normalised);
    std::string cmd;
    while (std::getline(s, cmd, ';')) {
        if (cmd.size() < 3 || (cmd.compare(0, 2, "PU") != 0 && cmd.compare(0, 2, "PD") != 0)) continue;
        Pt p{};
        if (std::sscanf(cmd.c_str() + 2, "%lf,%lf", &p.x, &p.y) != 2) continue;
        if (cmd[1] == 'U') {
            // hp2xx cuts long paths into pieces that start where the last
            // one ended: those go on.
            if (drawn && std::fabs(current.back().x - p.x) < 1e-3 && std::fabs(current.back().y - p.y) < 1e-3) continue;
            flush();
            current.push_back(p);
        } else {
            if (current.empty()) current.push_back(p);
            current.push_back(p);
            drawn = true;
        }
    }
    flush();
    return paths;
}

// The stream as hp2xx reads it: its pen-down paths (an assertion fails
// when hp2xx cannot read it, or cannot render it as a PNG).
inline std::vector<Path> read_back(const std::string& hpgl)
{
    std::string normalised, png;
    EXPECT_EQ(run(hpgl, "hpgl", &normalised), 0) << hpgl;
    EXPECT_EQ(run(hpgl, "png", &png), 0) << hpgl;
    EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0) << "hp2xx renders a PNG";
    return parse(normalised);
}

// The paths moved so that their lower-left corner is 0,0 (what hp2xx does).
inline std::vector<Path> shifted(std::vector<Path> paths)
{
    double minx = HUGE_VAL, miny = HUGE_VAL;
    for (const Path& p : paths)
        for (const Pt& q : p) minx = std::min(minx, q.x), miny = std::min(miny, q.y);
    for (Path& p : paths)
        for (Pt& q : p) q.x -= minx, q.y -= miny;
    return paths;
}

inline std::string text(const std::vector<Path>& paths)
{
    std::ostringstream s;
    for (const Path& p : paths) {
        s << "[";
        for (const Pt& q : p) s << " (" << q.x << "," << q.y << ")";
        s << " ]\n";
    }
    return s.str();
}

// Same number of paths, each with the same points within tol in x and y.
inline ::testing::AssertionResult same_paths(const std::vector<Path>& got, const std::vector<Path>& want,
                                             double tol = 1.0)
{
    bool ok = got.size() == want.size();
    for (size_t i = 0; ok && i < got.size(); ++i) {
        ok = got[i].size() == want[i].size();
        for (size_t j = 0; ok && j < got[i].size(); ++j)
            ok = std::fabs(got[i][j].x - want[i][j].x) <= tol && std::fabs(got[i][j].y - want[i][j].y) <= tol;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "read back:\n" << text(got) << "expected:\n" << text(want);
}

}  // namespace hp2xx
