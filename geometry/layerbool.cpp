// Booleans of whole path layers.
#include "geometry/layerbool.h"

#include "core/arry.h"
#include "geometry/flatten.h"
#include "geometry/poolcross.h"

#include <cmath>
#include <vector>

namespace {

int count_of(PointPool* p)
{
    return p ? pool_query(p, POOLQ_COUNT, nullptr) : 0;
}
int pools_of(PathLayer* l)
{
    return l ? layr_query(l, LAYRQ_POOLS, nullptr) : 0;
}

PointPool* pool_at(PathLayer* l, int i)
{
    PointPool* p = nullptr;
    layr_get_pool(l, i, &p);
    return p;
}

bool same_pos(const PathPoint& a, const PathPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Consecutive points at exactly the same position are reduced to one.
void drop_repeats(PointPool* p)
{
    for (int i = count_of(p) - 1; i > 0; --i)
        if (same_pos(pool_points(p)[i - 1], pool_points(p)[i])) pool_delete_points(p, i - 1, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Union of the pools of a layer.

namespace {

void unite_pools(PathLayer** layer, int depth);

}  // namespace

void layr_unite_pools(PathLayer** layer)
{
    unite_pools(layer, 0);
}

namespace {

// Every union starts the layer over; the depth bounds that, so that pools
// whose union keeps giving back several pools cannot run on.
void unite_pools(PathLayer** layer, int depth)
{
    if (!layer || !*layer) return;
    PathLayer* l = *layer;
    PathLayer* copy = layr_clone(l);
    PathLayer* spare = layr_new(1);
    if (!copy || !spare || pools_of(copy) != pools_of(l)) {
        if (copy) layr_free(copy);
        if (spare) layr_free(spare);
        return;  // the layer stays as it was
    }
    layr_clear(l, 1);

    // A pool at a time: united with the first pool it overlaps or lies
    // in, after which the whole layer is united again.
    for (int pi = 0; pi < pools_of(copy); ++pi) {
        PointPool* p = pool_at(copy, pi);
        bool placed = false;
        for (int qi = 0; qi < pools_of(l) && !placed; ++qi) {
            PointPool* q = pool_at(l, qi);
            drop_repeats(q);
            layr_clear(spare, 1);
            PointPool* qa = pool_clone(q);
            PointPool* pb = pool_clone(p);
            PathLayer* res = nullptr;
            if (qa && pb) res = poly_combine_pools(&qa, &pb, spare, nullptr, POOLB_UNION, 0, 0, 0);
            if (qa) pool_free(qa);
            if (pb) pool_free(pb);
            if (!res) continue;
            const int nres = pools_of(res);
            if (pools_of(spare) == 0 && nres > 0) {
                // United, or q held p: q gives way to the result.
                layr_remove_pools(l, qi, 1);
                pool_free(q);
                for (int r = 0; r < nres; ++r) {
                    PointPool* c = pool_clone(pool_at(res, r));
                    if (c && layr_append_pool(l, &c) < 0) pool_free(c);
                }
                if (depth < 64) unite_pools(layer, depth + 1);
                placed = true;
            } else if (nres == 0 && pools_of(spare) > 0) {
                // p holds q: q is absorbed, p is still to be placed.
                layr_remove_pools(l, qi, 1);
                pool_free(q);
                --qi;
            }
            layr_free(res);
        }
        if (!placed) {
            PointPool* c = pool_clone(p);
            if (c && layr_append_pool(l, &c) < 0) pool_free(c);
        }
    }
    layr_free(copy);
    layr_free(spare);
    layr_update_bbox(l);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pairwise union of the clockwise pools.

PathLayer* layr_unite_overlapping(PathLayer* layer, int* count, int)
{
    if (!layer) return nullptr;
    PathLayer* out = layr_new(pools_of(layer) > 0 ? pools_of(layer) : 1);
    if (!out) return nullptr;
    out->colour = layer->colour;
    const int n = pools_of(layer);
    std::vector<char> taken(size_t(n), 0);
    double tol = 1.5;
    for (int i = 0; i < n; ++i) {
        if (taken[size_t(i)]) continue;
        taken[size_t(i)] = 1;
        PointPool* p = pool_at(layer, i);
        if (pool_orientation(p, &tol) != ORIENT_CW) continue;
        PointPool* cur = pool_clone(p);
        if (!cur) break;
        for (int j = i + 1; j < n; ++j) {
            if (taken[size_t(j)]) continue;
            PointPool* q = pool_at(layer, j);
            if (pool_orientation(q, &tol) != ORIENT_CW) continue;
            PointPool* qc = pool_clone(q);
            PointPool* trial = pool_clone(cur);
            PointPool* u = (qc && trial) ? poly_bool_two_pools(trial, qc, 0) : nullptr;
            if (qc) pool_free(qc);
            if (trial) pool_free(trial);
            if (!u) continue;
            pool_free(cur);
            cur = u;
            taken[size_t(j)] = 1;
            if (count) ++*count;
        }
        pool_mark_modified(cur);
        if (layr_append_pool(out, &cur) < 0) {
            pool_free(cur);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Crossing points of two layers.

int layr_insert_crossings(PathLayer** a, PathLayer** b, unsigned)
{
    if (!a || !b || !*a || !*b) return 0;
    ArryHeader* list = poly_pool_crossing_list();
    if (!list) return POOLX_NO_MEMORY;
    int rc = 0;
    for (int i = 0; i < pools_of(*a) && rc == 0; ++i) {
        PointPool* p = pool_at(*a, i);
        for (int j = 0; j < pools_of(*b) && rc == 0; ++j) {
            PointPool* q = pool_at(*b, j);
            if (p == q) continue;
            rc = pool_insert_crossings(p, q, &list);
            layr_set_pool(*b, j, &q);
        }
        layr_set_pool(*a, i, &p);
    }
    const int n = arry_count(list);
    arry_destroy(list);
    layr_update_bbox(*a);
    layr_update_bbox(*b);
    return rc < 0 ? rc : n;
}

// ---------------------------------------------------------------------------
// Assembly of the kept runs.

namespace {

constexpr double SIDE_PROBE = 1e-6;

int layer_parity(PathLayer* l, double x, double y)
{
    return poly_layer_ray_crossings(l, x, y) & 1;
}

// How the run starting with the segment s-e relates to the other layer:
// the other layer's parity on the filled side of the walked layer (in)
// and on its empty side (out). When both sides agree the run lies wholly
// inside or outside; when they differ it runs along the other outline.
struct RunSide {
    bool in;
    bool out;
};

RunSide run_side(PathLayer* own, PathLayer* other, const PathPoint& s, const PathPoint& e)
{
    const double mx = (s.x + e.x) / 2, my = (s.y + e.y) / 2;
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) {
        bool in = layer_parity(other, mx, my);
        return RunSide{in, in};
    }
    // Right of the direction of travel, then left.
    const double nx = dy / len * SIDE_PROBE, ny = -dx / len * SIDE_PROBE;
    const bool own_right = layer_parity(own, mx + nx, my + ny);
    const bool own_left = layer_parity(own, mx - nx, my - ny);
    if (own_right == own_left) {
        bool in = layer_parity(other, mx, my);
        return RunSide{in, in};
    }
    const double fx = own_right ? nx : -nx, fy = own_right ? ny : -ny;
    return RunSide{layer_parity(other, mx + fx, my + fy) != 0, layer_parity(other, mx - fx, my - fy) != 0};
}

// Whether a run is kept. keep_inside: the run's keep code asks for the
// parts inside the other layer. primary: the layer walked first (an edge
// both layers share on the same side is kept from it only). difference:
// the pair is one of a difference.
bool keep_run(const RunSide& r, bool keep_inside, bool primary, bool difference)
{
    if (r.in == r.out) return keep_inside ? r.in : !r.in;
    // Along the other outline.
    if (difference) return keep_inside ? false : !r.in;
    if (keep_inside) return r.in && primary;
    return !r.out && primary;
}

// The first segment of the pool from index i with two different points.
bool segment_from(PointPool* p, int i, bool cyclic, PathPoint* s, PathPoint* e)
{
    const int n = count_of(p);
    const PathPoint* d = pool_points(p);
    *s = d[i];
    for (int k = 1; k < n; ++k) {
        int j = i + k;
        if (j >= n) {
            if (!cyclic) return false;
            j -= n;
        }
        if (!same_pos(d[j], *s)) {
            *e = d[j];
            return true;
        }
    }
    return false;
}

bool finish_run(PointPool* run, PathLayer* out)
{
    if (count_of(run) < 2) {
        pool_free(run);
        return true;
    }
    PointPool* r = pool_copy_reduced(run, 0x15);
    if (!r) {
        pool_free(run);
        return false;
    }
    if (layr_append_pool(out, &r) < 0) {
        pool_free(r);
        return false;
    }
    return true;
}

bool append_distinct(PointPool* run, PathPoint p)
{
    const int n = count_of(run);
    if (n > 0 && same_pos(pool_points(run)[n - 1], p)) return true;
    if ((p.code & 0xFF) == PT_SPLINE_CLOSED) p.code = PT_SPLINE;
    return pool_append_point(run, &p) >= 0;
}

// The runs of one layer against the other into out. false when memory ran
// out.
bool assemble_walk(PathLayer* walked, PathLayer* other, int keep_self, int keep_other, bool primary, PathLayer* out)
{
    const bool keep_inside = keep_self != LAYRK_OUTSIDE;
    const bool difference = keep_self != keep_other;
    for (int pi = 0; pi < pools_of(walked); ++pi) {
        PointPool* c = pool_clone(pool_at(walked, pi));
        if (!c) return false;
        const int n = count_of(c);
        PathPoint* d = pool_points(c);
        int c0 = -1;
        for (int i = 0; i < n; ++i)
            if (d[i].code == PT_CROSSING) {
                c0 = i;
                break;
            }
        const bool closed = pool_is_closed(c, 1.5) != 0;
        if (c0 < 0) {
            // Without crossing points the pool is kept or left whole.
            // Judged by its first segment that does not run along the
            // other outline; when every segment does, by the first.
            PathPoint s{}, e{};
            bool keep = n > 0 && (layer_parity(other, d[0].x, d[0].y) != 0) == keep_inside;
            bool judged = false;
            for (int i = 0; i + 1 < n && !judged; ++i) {
                if (!segment_from(c, i, false, &s, &e)) break;
                const RunSide r = run_side(walked, other, s, e);
                if (r.in == r.out || i == 0) keep = keep_run(r, keep_inside, primary, difference);
                judged = r.in == r.out;
            }
            if (keep) {
                PointPool* r = pool_copy_reduced(c, 0x15);
                if (!r || layr_append_pool(out, &r) < 0) {
                    if (r) pool_free(r);
                    return false;
                }
            } else {
                pool_free(c);
            }
            continue;
        }
        // Every crossing point starts (1) or ends (6) a kept run; the
        // pool's own move and close codes delimit nothing. An open path's
        // first point starts its first run, its last point ends its last.
        std::vector<char> mark(size_t(n), 0);
        for (int j = 0; j < n; ++j) {
            const bool boundary = d[j].code == PT_CROSSING || (!closed && j == 0);
            if (!boundary) {
                const int kind = d[j].code & 0xFF;
                if (kind == PT_MOVE || kind == PT_CLOSE) d[j].code = PT_LINE;
                continue;
            }
            mark[size_t(j)] = 1;
            const int k = (j + 1) % n;
            if (k != j && same_pos(d[k], d[j]) && d[k].code == PT_CROSSING) {
                d[j].code = PT_CLOSE;
                continue;
            }
            PathPoint s{}, e{};
            bool keep = false;
            if (segment_from(c, j, closed, &s, &e))
                keep = keep_run(run_side(walked, other, s, e), keep_inside, primary, difference);
            d[j].code = keep ? PT_MOVE : PT_CLOSE;
        }
        if (!closed && n > 1 && !mark[size_t(n - 1)]) d[n - 1].code = PT_CLOSE;
        int m = n;
        if (closed && m > 1 && same_pos(d[0], d[m - 1]) && d[0].code == d[m - 1].code) {
            pool_delete_points(c, m - 1, 1);
            m = count_of(c);
            d = pool_points(c);
        }
        int start = -1;
        for (int i = 0; i < m; ++i)
            if (d[i].code == PT_MOVE) {
                start = i;
                break;
            }
        bool ok = true;
        if (start >= 0) {
            PointPool* run = nullptr;
            const int steps = closed ? m + 1 : m - start;
            for (int s = 0; s < steps && ok; ++s) {
                const int i = closed ? (start + s) % m : start + s;
                const bool last_step = closed && s == m;
                PathPoint p = d[i];
                if (p.code == PT_MOVE) {
                    if (run) {
                        // A kept run that goes on across a crossing point
                        // ends here; the next one starts here.
                        PathPoint q{PT_LINE, p.x, p.y};
                        ok = append_distinct(run, q) && finish_run(run, out);
                        run = nullptr;
                    }
                    if (last_step || !ok) break;
                    run = pool_new(8);
                    if (!run) {
                        ok = false;
                        break;
                    }
                    ok = append_distinct(run, p);
                } else if (run) {
                    const bool ends = p.code == PT_CLOSE;
                    if (!ends && (p.code & 0xFF) == PT_CROSSING) p.code = PT_LINE;
                    ok = append_distinct(run, p);
                    if (ends && ok) {
                        ok = finish_run(run, out);
                        run = nullptr;
                    }
                }
            }
            if (run) {
                if (ok)
                    ok = finish_run(run, out);
                else
                    pool_free(run);
            }
        }
        pool_free(c);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

PathLayer* layr_bool_assemble(PathLayer** a, PathLayer** b, int keep_a, int keep_b)
{
    if (!a || !b || !*a || !*b) return nullptr;
    PathLayer* out = layr_new(4);
    if (!out) return nullptr;
    out->colour = (*a)->colour;
    if (assemble_walk(*a, *b, keep_a, keep_b, true, out)) assemble_walk(*b, *a, keep_b, keep_a, false, out);
    layr_update_bbox(out);
    return out;
}
