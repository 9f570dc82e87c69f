// Corner trimming at crossings.
#include "geometry/polytrim.h"

#include "geometry/loopinfo.h"
#include "geometry/polybool.h"
#include "geometry/polywalk.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double PI = 3.14159265359;
constexpr double TWO_PI = 6.28318530718;

int32_t pool_count(PointPool* p)
{
    return pool_query(p, 2, nullptr);
}

double normalised(double a)
{
    if (a > TWO_PI) return a - TWO_PI;
    if (a < 0) return a + TWO_PI;
    return a;
}

}  // namespace

int32_t poly_trim_corner(int32_t i, const PolyCrossList& list_a, PathLayer* layer, double ray_length)
{
    const PolyCrossing& r = list_a.rec[(size_t)i];
    PointPool* pool = nullptr;
    if (layr_get_pool(layer, r.other_loop, &pool) < 0 || !pool) return -1;
    const int32_t n = pool_count(pool);
    const int32_t s = r.seg;
    if (s < 0 || s >= n || n < 2) return -1;
    PathPoint* pts = pool_points(pool);
    const PathPoint x = pts[s];
    const double phi = r.next_x;
    const PathPoint e{PT_LINE, x.x + ray_length * std::cos(phi), x.y + ray_length * std::sin(phi)};
    const double bx0 = std::min(x.x, e.x), bx1 = std::max(x.x, e.x);
    const double by0 = std::min(x.y, e.y), by1 = std::max(x.y, e.y);
    const bool backwards = r.inside != 0;

    // Tests the segment from point `from` to point `to` (in walking order).
    auto hits = [&](int32_t from, int32_t to, PathPoint* h) {
        const PathPoint& a = pts[from];
        const PathPoint& b = pts[to];
        if (std::max(a.x, b.x) < bx0 || std::min(a.x, b.x) > bx1 || std::max(a.y, b.y) < by0 ||
            std::min(a.y, b.y) > by1)
            return false;
        // A ray meets the outline somewhere else than at its own start.
        return poly_segment_cross(x, e, a, b, h) == 1 && (std::fabs(h->x - x.x) > 1e-7 || std::fabs(h->y - x.y) > 1e-7);
    };
    // Puts the hit in place of point k, keeping the loop closed.
    auto place = [&](int32_t k, const PathPoint& h) {
        pts[k] = PathPoint{PT_LINE, h.x, h.y};
        if (k == 0) {
            pts[n - 1] = PathPoint{PT_LINE, h.x, h.y};
            pts[0].code = PT_MOVE;
        }
        if (k == n - 1) pts[0] = PathPoint{PT_MOVE, h.x, h.y};
    };
    auto drop = [&](int32_t j) {
        if (j >= 0 && j < n) pts[j].code = PT_SPLINE_FILL;
    };

    PathPoint h{0, 0, 0};
    // First search: from the crossing on to the end of the pool (backwards:
    // to its start).
    if (!backwards) {
        for (int32_t cur = s + 1; cur <= n - 1; ++cur)
            if (hits(cur - 1, cur, &h)) {
                int32_t k = cur - 1;
                place(k, h);
                for (int32_t j = s + 1; j < k; ++j) drop(j);
                pool_mark_modified(pool);
                return 1;
            }
    } else {
        for (int32_t cur = s - 1; cur >= 0; --cur)
            if (hits(cur + 1, cur, &h)) {
                int32_t k = cur + 1;
                place(k, h);
                for (int32_t j = s - 1; j > k; --j) drop(j);
                pool_mark_modified(pool);
                return 1;
            }
    }
    // Second search: the rest of the loop, round its end.
    if (!backwards) {
        for (int32_t cur = 1; cur <= s - 1; ++cur)
            if (hits(cur - 1, cur, &h)) {
                int32_t k = cur - 1;
                place(k, h);
                // From k back to s, round the start of the pool; the ends
                // that now hold the hit stay.
                for (int32_t j = k - 1; j >= 0; --j) drop(j);
                for (int32_t j = n - 1; j > s; --j)
                    if (!(k == 0 && j == n - 1)) drop(j);
                pool_mark_modified(pool);
                return 2;
            }
    } else {
        for (int32_t cur = n - 2; cur >= s + 1; --cur)
            if (hits(cur + 1, cur, &h)) {
                int32_t k = cur + 1;
                place(k, h);
                for (int32_t j = k + 1; j <= n - 1; ++j)
                    if (!(k == n - 1 && j == 0)) drop(j);
                for (int32_t j = 0; j < s; ++j)
                    if (!(k == n - 1 && j == 0)) drop(j);
                pool_mark_modified(pool);
                return 2;
            }
    }
    // -2 when the second search had anything to look at.
    return (backwards ? s <= n - 3 : s >= 2) ? -2 : -1;
}

int32_t poly_trim_layer(PathLayer* layer, PolyCrossList& list_a, const PolyCrossList& list_b, double ray_length)
{
    if (!layer) return POLY_ERR_LOOPS;
    const int32_t npools = layr_query(layer, LAYRQ_POOLS, nullptr);
    std::vector<PointPool*> pools;
    std::vector<int32_t> start;  // file index of each pool's first point, as the pools grow
    try {
        pools.resize((size_t)std::max(0, npools));
        start.resize((size_t)std::max(0, npools) + 1);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    start[0] = 0;
    for (int32_t j = 0; j < npools; ++j) {
        if (layr_get_pool(layer, j, &pools[(size_t)j]) < 0 || !pools[(size_t)j]) return POLY_ERR_LOOPS;
        start[(size_t)j + 1] = start[(size_t)j] + pool_count(pools[(size_t)j]);
    }

    // The crossing points go into the pools; records are in ascending file
    // order, so every insertion moves the later records by one.
    int32_t inserted = 0;
    for (PolyCrossing& c : list_a.rec) {
        int32_t seg = c.seg + inserted;
        auto it = std::upper_bound(start.begin(), start.end(), seg);
        int32_t j = (int32_t)(it - start.begin()) - 1;
        if (j < 0 || j >= npools) return POLY_ERR_LOOPS;
        int32_t local = seg - start[(size_t)j];
        PathPoint p{PT_LINE, c.x + 1e-8, c.y + 1e-8};
        if (c.seg_dist != 0) {
            if (pool_insert_points(pools[(size_t)j], local + 1, &p, 1) < 0) return POLY_ERR_MEMORY;
            ++local;
            ++inserted;
            for (size_t k = (size_t)j + 1; k < start.size(); ++k) ++start[k];
        } else if (pool_set_point(pools[(size_t)j], local, &p) < 0) {
            return POLY_ERR_MEMORY;
        }
        c.seg = local;
        c.other_loop = j;
    }

    // The cut direction: halfway between the piece of A and the piece of B
    // that leave the crossing, on the side the corner lies.
    for (int32_t i = 0; i < list_a.count(); ++i) {
        PolyCrossing& c = list_a.rec[(size_t)i];
        const PolyCrossing& p = list_b.rec[(size_t)poly_crossing_partner(list_a, list_b, i)];
        double a1 = std::atan2(c.next_y - c.y, c.next_x - c.x) + (c.inside ? PI : 0);
        double a2 = std::atan2(p.next_y - p.y, p.next_x - p.x) + (p.inside ? 0 : PI);
        a1 = normalised(a1);
        a2 = normalised(a2);
        double bis;
        if (c.inside) {
            if (a2 < a1) a2 += TWO_PI;
            bis = a1 + (a2 - a1) / 2;
        } else {
            if (a2 > a1) a1 += TWO_PI;
            bis = a1 - (a1 - a2) / 2;
        }
        c.next_x = bis;
    }

    for (int32_t i = 0; i < list_a.count(); ++i) {
        if (poly_trim_corner(i, list_a, layer, ray_length) < 0) {
            // The ray meets nothing: the outline runs through unchanged.
            const PolyCrossing& c = list_a.rec[(size_t)i];
            PointPool* pool = pools[(size_t)c.other_loop];
            pool_points(pool)[c.seg].code = PT_SPLINE_FILL;
        }
    }
    return POLY_OK;
}

namespace {

// File A read back as a layer of one pool per loop, and written from it.
PathLayer* read_layer(const char* path)
{
    FILE* f = os_fopen(path, "rb");
    if (!f) return nullptr;
    PathLayer* layer = vecfile_read_layer(f, nullptr);
    std::fclose(f);
    return layer;
}

int write_layer(const char* path, PathLayer* layer)
{
    FILE* f = os_fopen(path, "r+b");
    if (!f) f = os_fopen(path, "w+b");
    if (!f) return -1;
    int rc = vecfile_write_layer(f, nullptr, layer, true);
    if (std::fclose(f) != 0 && rc == 0) rc = -2;
    return rc;
}

}  // namespace

int32_t poly_trim_corners(const char* path_a, const char* path_b, double ray_length)
{
    int32_t na = 0, nb = 0;
    int32_t rc = draw_tempfile(path_a, &na, 0);
    if (rc == POLY_OK) rc = draw_tempfile(path_b, &nb, 0);
    if (rc != POLY_OK) return rc;

    FILE* fa = os_fopen(path_a, "r+b");
    FILE* fb = os_fopen(path_b, "r+b");
    LoopInfo* la = nullptr;
    LoopInfo* lb = nullptr;
    PolyCrossList list_a, list_b;
    auto finish = [&](int32_t code) {
        if (fa) std::fclose(fa);
        if (fb) std::fclose(fb);
        loopinfo_free(la);
        loopinfo_free(lb);
        return code;
    };
    if (!fa || !fb) return finish(POLY_ERR_FILES);
    if ((na > 0 && loopinfos(fa, &la, na, 1.5) != 1) || (nb > 0 && loopinfos(fb, &lb, nb, 1.5) != 1))
        return finish(POLY_ERR_LOOPS);
    if ((na > 0 && geo_tempfile_orient(&fa, path_a, la, na, 0, 0) != 1) ||
        (nb > 0 && geo_tempfile_orient(&fb, path_b, lb, nb, 0, 0) != 1))
        return finish(POLY_ERR_FILES);
    int32_t n = 0;
    if ((rc = poly_find_crossings(fa, la, na, -1, fb, lb, nb, -1, list_a, list_b, &n, 0)) != POLY_OK ||
        (rc = poly_classify_crossings(fa, la, na, -1, list_a, fb, lb, nb, -1, 0, 0)) != POLY_OK ||
        (rc = poly_classify_crossings(fb, lb, nb, -1, list_b, fa, la, na, -1, 0, 0)) != POLY_OK)
        return finish(rc);
    std::fclose(fa);
    fa = nullptr;

    PathLayer* layer = read_layer(path_a);
    if (!layer) {
        geo_tempfile_compact(fb);
        return finish(-1);
    }
    rc = poly_trim_layer(layer, list_a, list_b, ray_length);
    if (rc != POLY_OK) {
        layr_free(layer);
        return finish(rc);
    }
    // The removed points are dropped as the layer goes back to the file.
    if (write_layer(path_a, layer) != 0) rc = POLY_ERR_WRITE;
    layr_free(layer);
    int c = geo_tempfile_compact(fb);
    if (c < 0 && rc == POLY_OK) rc = POLY_ERR_WRITE;
    return finish(rc);
}
