// Segments listed by bands of one axis, for rays that run along the other
// axis: a ray upwards from (x, y) can only cross the segments whose x
// extent holds x, and those are listed in the band of x. Every segment is
// listed in each band that its extent meets; the bands are many (about
// one for two segments) unless long segments would be listed too often.
#pragma once

#include "geometry/geom.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// extent(i, lo, hi) gives segment i's extent along the axis, false to
// leave it out; query(v, f) calls f(i) for every segment listed in the
// band of v (each once).
class SegmentBands {
  public:
    template <class Extent>
    void build(size_t n, Extent extent, double bands_per_segment = 0.5)
    {
        // The extents are asked once; the passes below read them here.
        std::vector<double> ea, eb;
        std::vector<int32_t> listed;
        ea.reserve(n);
        eb.reserve(n);
        listed.reserve(n);
        lo_ = GEO_BIG;
        double hi = -GEO_BIG;
        double spans = 0;  // the extents' sum
        for (size_t i = 0; i < n; ++i) {
            double a, b;
            if (!extent(i, a, b)) continue;
            ea.push_back(a);
            eb.push_back(b);
            listed.push_back(int32_t(i));
            lo_ = std::min(lo_, a);
            hi = std::max(hi, b);
            spans += b - a;
        }
        if (lo_ > hi) {
            lo_ = 0;
            hi = 1;
        }
        const size_t m = listed.size();
        size_t nb = std::clamp<size_t>(size_t(double(n) * bands_per_segment), 1, size_t(1) << 20);
        // Each piece's first and last band.
        std::vector<int32_t> b0(m), b1(m);
        // Long pieces are listed in many bands: fewer bands when the lists
        // would grow far beyond the pieces.
        for (;;) {
            n_ = int32_t(nb);  // band() clamps to the bands being tried
            width_ = (hi - lo_) / double(nb);
            if (!(width_ > 0)) width_ = 1;
            per_ = 1 / width_;
            // Every piece is listed in at least extent / width bands: when
            // that alone is too many, the bands are too many.
            if (nb > 1 && 0.99 * spans / width_ > double(4 * n + 64)) {
                nb /= 2;
                continue;
            }
            size_t total = 0;
            for (size_t k = 0; k < m; ++k) {
                b0[k] = band(ea[k]);
                b1[k] = band(eb[k]);
                total += size_t(b1[k] - b0[k] + 1);
            }
            if (total <= 4 * n + 64 || nb == 1) break;
            nb /= 2;
        }
        n_ = int32_t(nb);
        start_.assign(nb + 1, 0);
        for (size_t k = 0; k < m; ++k)
            for (int32_t b = b0[k]; b <= b1[k]; ++b) ++start_[size_t(b) + 1];
        for (size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
        items_.assign(size_t(start_.back()), 0);
        std::vector<int32_t> at(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < m; ++k)
            for (int32_t b = b0[k]; b <= b1[k]; ++b) items_[size_t(at[size_t(b)]++)] = listed[k];
    }
    template <class F>
    void query(double v, F f) const
    {
        if (items_.empty()) return;
        const int32_t k = band(v);
        for (int32_t j = start_[size_t(k)]; j < start_[size_t(k) + 1]; ++j) f(items_[size_t(j)]);
    }

    // Whether v and w fall in one band (their queries list the same
    // segments).
    bool same_band(double v, double w) const { return items_.empty() || band(v) == band(w); }

    // How many segments the band of v lists.
    size_t listed(double v) const
    {
        if (items_.empty()) return 0;
        const int32_t k = band(v);
        return size_t(start_[size_t(k) + 1] - start_[size_t(k)]);
    }

  private:
    int32_t band(double v) const
    {
        const double c = (v - lo_) * per_;
        if (!(c >= 0)) return 0;
        if (c >= n_) return n_ - 1;
        return int32_t(c);
    }
    double lo_ = 0, width_ = 1, per_ = 1;  // per_: bands per unit
    int32_t n_ = 1;
    std::vector<int32_t> start_, items_;
};
