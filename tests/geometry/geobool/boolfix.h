// Shapes for the tests of the polygon engine on files: writing them as
// vector temporary files, reading results back, and the same operation in
// GEOS as the independent oracle.
#pragma once

#include "geometry/geom.h"
#include "tests/support/files.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include "../../support/geos_oracle.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace geobool_test {

struct XY {
    double x, y;
};
using Ring = std::vector<XY>;       // without the closing point
using Polygon = std::vector<Ring>;  // outer ring, then holes
using Shape = std::vector<Polygon>;

inline Ring rect(double x0, double y0, double x1, double y1)
{
    return Ring{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// A private directory for one test's files, removed with its files.
class TempDir {
  public:
    TempDir()
    {
        std::string tmpl = test_files::temp_root() + "/mvkboolXXXXXX";
        dir_ = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    }
    ~TempDir()
    {
        for (const std::string& f : files_) os_remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string file(const std::string& name)
    {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    std::vector<std::string> files_;
};

// The points of the shape, every ring a closed loop: a move, lines, and
// the first point again.
inline std::vector<PathPoint> points_of(const Shape& s, bool reverse_rings = false)
{
    std::vector<PathPoint> pts;
    for (const Polygon& p : s)
        for (Ring r : p) {
            if (reverse_rings) std::reverse(r.begin(), r.end());
            for (size_t i = 0; i <= r.size(); ++i) {
                const XY& q = r[i % r.size()];
                pts.push_back(PathPoint{i == 0 ? PT_MOVE : PT_LINE, q.x, q.y});
            }
        }
    return pts;
}

// Writes the shape as a vector temporary file, every ring a closed loop
// with its direction marked in the start code, as the program's writers
// leave them.
inline bool write_shape(const std::string& path, const Shape& s, bool reverse_rings = false)
{
    const std::vector<PathPoint> pts = points_of(s, reverse_rings);
    FILE* f = os_fopen(path.c_str(), "w+b");
    if (!f) return false;
    bool ok = vecfile_write(f, pts.data(), (int)pts.size()) == 0 && geo_tempfile_mark_loops(f, -1, nullptr) == 1;
    std::fclose(f);
    return ok;
}

// The loops of a vector temporary file, each with its closing point.
inline std::vector<std::vector<PathPoint>> read_loops(const std::string& path)
{
    std::vector<std::vector<PathPoint>> loops;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return loops;
    std::vector<PathPoint> pts;
    vecfile_read(f, pts);
    std::fclose(f);
    for (const PathPoint& p : pts) {
        if ((p.code & 0xF) == PT_MOVE || loops.empty()) loops.emplace_back();
        loops.back().push_back(p);
    }
    return loops;
}

// Signed area, clockwise positive (y up).
inline double loop_area(const std::vector<PathPoint>& l)
{
    double s = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const PathPoint& a = l[i];
        const PathPoint& b = l[(i + 1) % l.size()];
        s += (a.x - b.x) * (a.y + b.y);
    }
    return -s / 2;
}

inline bool inside_loops(const std::vector<std::vector<PathPoint>>& loops, double x, double y)
{
    return rings_parity_inside(loops, x, y);
}

// GEOS, reentrant API.
class Geos : public GeosOracle {
  public:
    // Is every polygon of the shape valid on its own (simple rings)?
    bool valid(const Shape& s) const
    {
        for (const Polygon& p : s) {
            GEOSGeometry* g = raw(Shape{p});
            bool ok = g && GEOSisValid_r(h_, g) == 1;
            if (g) GEOSGeom_destroy_r(h_, g);
            if (!ok) return false;
        }
        return true;
    }

    GEOSGeometry* make(const Shape& s) const
    {
        GEOSGeometry* g = raw(s);
        if (!g) return nullptr;
        // Shapes of several polygons may overlap: their union is the shape.
        GEOSGeometry* u = GEOSUnaryUnion_r(h_, g);
        GEOSGeom_destroy_r(h_, g);
        return u;
    }

  private:
    GEOSGeometry* raw(const Shape& s) const
    {
        std::ostringstream w;
        w.precision(17);
        w << "MULTIPOLYGON(";
        for (size_t i = 0; i < s.size(); ++i) {
            w << (i ? ",(" : "(");
            for (size_t j = 0; j < s[i].size(); ++j) {
                w << (j ? ",(" : "(");
                const Ring& r = s[i][j];
                for (size_t k = 0; k <= r.size(); ++k)
                    w << (k ? "," : "") << r[k % r.size()].x << " " << r[k % r.size()].y;
                w << ")";
            }
            w << ")";
        }
        w << ")";
        return read(w.str());
    }
};

enum class Op { Union, Intersection, AminusB, BminusA };

inline void rules_of(Op op, int16_t* a, int16_t* b)
{
    switch (op) {
    case Op::Union:
        *a = 0;
        *b = 0;
        break;
    case Op::Intersection:
        *a = 1;
        *b = 1;
        break;
    case Op::AminusB:
        *a = 0;
        *b = 1;
        break;
    case Op::BminusA:
        *a = 1;
        *b = 0;
        break;
    }
}

inline GEOSGeometry* geos_op(const Geos& g, Op op, const GEOSGeometry* a, const GEOSGeometry* b)
{
    switch (op) {
    case Op::Union:
        return GEOSUnion_r(g.h(), a, b);
    case Op::Intersection:
        return GEOSIntersection_r(g.h(), a, b);
    case Op::AminusB:
        return GEOSDifference_r(g.h(), a, b);
    case Op::BminusA:
        return GEOSDifference_r(g.h(), b, a);
    }
    return nullptr;
}

}  // namespace geobool_test
