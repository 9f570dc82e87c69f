// A uniform grid over straight segments (segment k runs from point k to
// point k + 1 of a point array), so that a segment or a point meets only
// the segments near it: the crossings of two files, the distance of a
// point from a path.
#pragma once

#include "geometry/geom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

class SegGrid {
  public:
    bool build(const std::vector<PathPoint>& pts, const std::vector<int32_t>& segs)
    {
        if (segs.empty()) return true;
        minx_ = miny_ = GEO_BIG;
        double maxx = -GEO_BIG, maxy = -GEO_BIG;
        for (int32_t k : segs) {
            for (int d = 0; d < 2; ++d) {
                const PathPoint& p = pts[k + d];
                minx_ = std::min(minx_, p.x);
                miny_ = std::min(miny_, p.y);
                maxx = std::max(maxx, p.x);
                maxy = std::max(maxy, p.y);
            }
        }
        if (!std::isfinite(minx_) || !std::isfinite(maxx) || !std::isfinite(miny_) || !std::isfinite(maxy)) {
            // Unusable coordinates: everything in one cell.
            nx_ = ny_ = 1;
            minx_ = miny_ = 0;
            cw_ = ch_ = 1;
        } else {
            double w = maxx - minx_, h = maxy - miny_;
            double cells = std::max<double>(1, (double)segs.size());
            double side = std::sqrt(std::max(w * h, 1e-300) / cells);
            if (!(side > 0)) side = std::max(w, h) / cells;
            nx_ = (int32_t)std::clamp(w / (side > 0 ? side : 1) + 1, 1.0, 4096.0);
            ny_ = (int32_t)std::clamp(h / (side > 0 ? side : 1) + 1, 1.0, 4096.0);
            cw_ = w > 0 ? w / nx_ : 1;
            ch_ = h > 0 ? h / ny_ : 1;
        }
        try {
            std::vector<int32_t> cnt((size_t)nx_ * ny_ + 1, 0);
            for (int32_t k : segs) {
                int32_t x0, x1, y0, y1;
                cells_of(pts[k], pts[k + 1], x0, x1, y0, y1);
                for (int32_t cy = y0; cy <= y1; ++cy)
                    for (int32_t cx = x0; cx <= x1; ++cx) ++cnt[(size_t)cy * nx_ + cx + 1];
            }
            for (size_t i = 1; i < cnt.size(); ++i) cnt[i] += cnt[i - 1];
            start_ = cnt;
            items_.resize((size_t)cnt.back());
            for (int32_t k : segs) {
                int32_t x0, x1, y0, y1;
                cells_of(pts[k], pts[k + 1], x0, x1, y0, y1);
                for (int32_t cy = y0; cy <= y1; ++cy)
                    for (int32_t cx = x0; cx <= x1; ++cx) items_[(size_t)cnt[(size_t)cy * nx_ + cx]++] = k;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Calls f(k) once for each segment whose cells meet the box of a..b.
    template <class F>
    void query(PathPoint a, PathPoint b, std::vector<uint32_t>& stamp, uint32_t mark, F f) const
    {
        find(a, b, stamp, mark, [&](int32_t k) {
            f(k);
            return false;
        });
    }

    // Whether pred(k) holds for a segment whose cells meet the box of
    // a..b: asks each such segment once, until one answers true.
    template <class P>
    bool find(PathPoint a, PathPoint b, std::vector<uint32_t>& stamp, uint32_t mark, P pred) const
    {
        if (items_.empty()) return false;
        int32_t x0, x1, y0, y1;
        cells_of(a, b, x0, x1, y0, y1);
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cx = x0; cx <= x1; ++cx) {
                size_t c = (size_t)cy * nx_ + cx;
                for (int32_t j = start_[c]; j < start_[c + 1]; ++j) {
                    int32_t k = items_[(size_t)j];
                    if (stamp[(size_t)k] == mark) continue;
                    stamp[(size_t)k] = mark;
                    if (pred(k)) return true;
                }
            }
        return false;
    }

  private:
    int32_t cell(double v, double lo, double size, int32_t n) const
    {
        double c = (v - lo) / size;
        if (!(c >= 0)) return 0;  // also NaN
        if (c >= n) return n - 1;
        return (int32_t)c;
    }
    void cells_of(PathPoint a, PathPoint b, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) const
    {
        // A cell border a rounding step away still finds the segment: widen
        // by a small margin.
        double mx = cw_ * 1e-6, my = ch_ * 1e-6;
        x0 = cell(std::min(a.x, b.x) - mx, minx_, cw_, nx_);
        x1 = cell(std::max(a.x, b.x) + mx, minx_, cw_, nx_);
        y0 = cell(std::min(a.y, b.y) - my, miny_, ch_, ny_);
        y1 = cell(std::max(a.y, b.y) + my, miny_, ch_, ny_);
    }

    double minx_ = 0, miny_ = 0, cw_ = 1, ch_ = 1;
    int32_t nx_ = 1, ny_ = 1;
    std::vector<int32_t> start_;
    std::vector<int32_t> items_;
};
