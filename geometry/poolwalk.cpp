// The walk of the pool booleans and the object assembler built on it.
#include "geometry/poolwalk.h"

#include "core/arry.h"
#include "geometry/container.h"

#include <vector>

namespace {

// Turns crossing records into closed outlines. The crossing pass pairs closed pools, collects the
// records in one list, counts them per loop and looks up the point indices again once the pools
// have stopped growing. The assembler starts at an unused record, asks the keep rule for a pool
// and a direction, copies the piece up to the next crossing and repeats until it is back at its
// start; pools with a zero count are then kept or dropped whole. The used marks and stored indices
// are shared state, so pools must not gain or lose points between indexing and walking.
constexpr double LOOP_TOLERANCE = 1.5;

PoolCrossing* records(ArryHeader* list)
{
    return static_cast<PoolCrossing*>(arry_data(list));
}

int32_t side_index(const PoolCrossing& r, int side)
{
    return side == 0 ? r.index_a : r.index_b;
}
int32_t side_value(const PoolCrossing& r, int side)
{
    return side == 0 ? r.value_a : r.value_b;
}
int32_t side_owner(const PoolCrossing& r, int side)
{
    return side == 0 ? r.owner_a : r.owner_b;
}

// The side of the first of two marks that is set: first_side for the
// first, the other side for the second; false (the side untouched) when
// neither is.
bool first_marked_side(int first, int second, int32_t first_side, int32_t* side)
{
    if (first)
        *side = first_side;
    else if (second)
        *side = 1 - first_side;
    else
        return false;
    return true;
}

}  // namespace

int poly_pool_index_crossings(ArryHeader* list, PointPool* pool, int32_t k, int32_t mode)
{
    if (pool_point_count(pool) == 0 || !list || arry_count(list) == 0) return -10;
    if (mode != 1) {
        // The index stays put after a deletion, so a whole run of repeats behind one crossing
        // goes. With a crossing at (5,0) in slot 2 and plain points at (5,0) in slots 3 and 4,
        // both are deleted at i = 3 and the crossing stays.
        for (int i = 1; i < pool_point_count(pool);) {
            const PathPoint* d = pool_points(pool);
            if ((d[i - 1].code & 0xFF) == PT_CROSSING && d[i].x == d[i - 1].x && d[i].y == d[i - 1].y)
                pool_delete_points(pool, i, 1);
            else
                ++i;
        }
    }
    // Count and data are taken only after the deletions, which shift later points down; indices
    // found earlier would point too far.
    const int n = pool_point_count(pool);
    const PathPoint* d = pool_points(pool);
    PoolCrossing* r = records(list);
    for (int j = 0; j < arry_count(list); ++j) {
        for (int i = 0; i < n; ++i) {
            if ((d[i].code & 0xFF) == PT_CROSSING && d[i].x == r[j].x && d[i].y == r[j].y) {
                (k == 0 ? r[j].index_a : r[j].index_b) = i;
                break;
            }
        }
    }
    return 0;
}

// The marks say which outline lay inside the other just before and just after the crossing. The
// caller must preset *side, because a record without a deciding mark leaves it untouched.
void poly_pool_keep_rule(const PoolCrossing* rec, int32_t op, int16_t reverse, int16_t hole_a, int16_t hole_b,
                         int32_t* direction, int32_t* side)
{
    const int aB = rec->a_before_in_b, bA = rec->b_before_in_a;
    const int aA = rec->a_after_in_b, bAa = rec->b_after_in_a;
    const bool both_holes = hole_a && hole_b;
    *direction = 1;
    bool chosen = true;
    switch (op) {
    case 0:
        // Equal before marks cannot tell the sides apart, so the after marks decide, with the
        // opposite pick: A entering B (aA set) leaves B as the outer outline, side 1. With aB = 1
        // and bA = 0, A is just leaving B, so A is followed, side 0.
        chosen = aB == bA ? first_marked_side(aA, bAa, 1, side) : first_marked_side(aB, bA, 0, side);
        // Two holes turn the union's pick into the intersection's, because the area still open in
        // the result is only what both holes share.
        if (chosen && both_holes) *side = 1 - *side;
        break;
    case 1:
        if (reverse) {
            // The reverse pick swaps the marks (bA follows A, otherwise aB follows B), keeps the
            // direction at +1 and takes no account of the hole flags.
            first_marked_side(bA, aB, 0, side);
            break;
        }
        chosen = first_marked_side(aB, bA, 0, side);
        // bA set means B ran inside A before the crossing, so going backwards along B stays inside
        // A, where B bounds the difference.
        if (chosen && *side == 1) *direction = -1;
        // For aB = 1 the plain pick is side 0, direction 1. Two holes make it side 1, direction
        // -1; a hole in A alone gives side 0, direction -1.
        if (chosen && both_holes) {
            *side = 1 - *side;
            *direction = -*direction;
        } else if (chosen && hole_a) {
            *direction = -*direction;
        }
        break;
    case 2:
        chosen = first_marked_side(aB, bA, 1, side);
        if (chosen && both_holes) *side = 1 - *side;
        break;
    case POOLW_PLAIN:
        first_marked_side(aB, bA, 0, side);
        break;
    default:
        break;
    }
}

// The record the piece starts from is not marked here. A loop's first record therefore stays open
// until a later piece arrives at it, which is how a walk finds its way back to the start.
int poly_pool_walk_piece(PoolCrossing* out, PointPool* pool, PointPool* result, ArryHeader* list,
                         const PoolCrossing* rec, int32_t* out_index, int32_t direction, int32_t side)
{
    const int n = pool_point_count(pool);
    if (n == 0 || !list) return POOLW_NO_CONTINUATION;
    const int other = 1 - side;
    int32_t idx = side_index(*rec, side);
    const int32_t value = side_value(*rec, side), owner = side_owner(*rec, side);
    const int step = direction < 0 ? -1 : 1;
    // One whole round of the pool, and the start point once more, is as
    // far as a piece can reach.
    for (int steps = 0; steps <= n; ++steps) {
        idx += step;
        // Wraps for either direction: with n = 4, index 3 steps forward to 0 and index 0 steps
        // back to 3.
        if (idx < 0) idx = n - 1;
        if (idx >= n) idx = 0;
        PathPoint p = pool_points(pool)[idx];
        p.code &= 0xFF;
        if (p.code == PT_CROSSING) {
            PoolCrossing* r = records(list);
            const int m = arry_count(list);
            const float fx = float(p.x), fy = float(p.y);
            for (int j = 0; j < m; ++j) {
                // A used record does not stop the piece. If no open record matches, the crossing
                // point is passed over without being copied.
                if (r[j].used) continue;
                const bool own =
                    side_owner(r[j], side) == owner && side_value(r[j], side) == value && side_index(r[j], side) == idx;
                // When an outline is crossed with itself, the pool being walked may stand on the
                // record's other side. Between two different outlines, the same owner and value
                // can name different pools, so this match also asks for equal coordinates,
                // compared as floats.
                const bool crossed = side_owner(r[j], other) == owner && side_value(r[j], other) == value &&
                                     side_index(r[j], other) == idx && float(r[j].x) == fx && float(r[j].y) == fy;
                if (own || crossed) {
                    r[j].used = 1;
                    *out = r[j];
                    if (out_index) *out_index = j;
                    return 0;
                }
            }
            continue;
        }
        if (p.code == PT_SPLINE_FILL) continue;
        // The piece lands in the middle of a loop whose own move and close points the assembler
        // writes, so those codes must not be carried over.
        if (p.code == PT_MOVE || p.code == PT_CLOSE) p.code = PT_LINE;
        if (p.code == PT_SPLINE_CLOSED) p.code = PT_SPLINE;
        const int rn = pool_point_count(result);
        // This also swallows the joint of a closed pool, where the last point repeats the first.
        if (rn > 0) {
            const PathPoint& last = pool_points(result)[rn - 1];
            if (last.x == p.x && last.y == p.y) continue;
        }
        if (pool_append_point(result, &p) < 0) return POOLX_NO_MEMORY;
    }
    return POOLW_NO_CONTINUATION;
}

// Only the before marks are read here, without hole flags. For aB = 1 an intersection continues on
// B, staying inside both outlines, while the other operations continue on A, which is leaving B.
// With neither mark set the caller's side stands.
void poly_pool_keep_rule_containers(const PoolCrossing* rec, OutlineContainer* first, OutlineContainer* second,
                                    int32_t op, int32_t* direction, int32_t* side, OutlineContainer** container)
{
    const int aB = rec->a_before_in_b, bA = rec->b_before_in_a;
    *direction = 1;
    if (op == 2) {
        if (aB)
            *side = 1;
        else if (bA)
            *side = 0;
    } else {
        if (aB) {
            *side = 0;
        } else if (bA) {
            *side = 1;
            if (op == 1) *direction = -1;
        }
    }
    if (container) *container = op == POOLW_PLAIN ? nullptr : *side == 0 ? first : second;
}

// ---------------------------------------------------------------------------
// The assembler of outlines.

namespace {

PointPool* pool_of(OutlineContainer* c, int layer, int i)
{
    return layr_pool(cnta_layer(c, layer), i);
}

// Index of the loop record of pool i of layer `layer` in the records
// built layer by layer for the whole container.
int loop_index(OutlineContainer* c, int layer, int i)
{
    // With 3 pools in layer 0 and 2 in layer 1, pool 1 of layer 1 gets 3 + 1 = 4. keep_uncrossed
    // counts in the same order, and the two must agree or the crossing counts land on the wrong
    // loops.
    int base = 0;
    for (int l = 0; l < layer; ++l) {
        PathLayer* pl = cnta_layer(c, l);
        base += pl ? layr_query(pl, LAYRQ_POOLS, nullptr) : 0;
    }
    return base + i;
}

int find_crossing_point(PointPool* p, double x, double y)
{
    const int n = pool_point_count(p);
    const PathPoint* d = pool_points(p);
    for (int i = 0; i < n; ++i)
        if ((d[i].code & 0xFF) == PT_CROSSING && d[i].x == x && d[i].y == y) return i;
    return -1;
}

void remove_point_at(PointPool* p, double x, double y)
{
    int i = find_crossing_point(p, x, y);
    if (i >= 0) pool_delete_points(p, i, 1);
}

// The crossings of one layer of each outline.
int layers_pool_crossings(OutlineContainer* first, int la, LoopInfo* loops_first, OutlineContainer* second, int lb,
                          LoopInfo* loops_second, ArryHeader* list, int32_t flags)
{
    PathLayer* a = cnta_layer(first, la);
    PathLayer* b = cnta_layer(second, lb);
    if (!a || !b) return 0;
    const int na = layr_query(a, LAYRQ_POOLS, nullptr);
    const int nb = layr_query(b, LAYRQ_POOLS, nullptr);
    const int mode = first == second ? 1 : 0;
    for (int i = 0; i < na; ++i) {
        PointPool* p = pool_of(first, la, i);
        if (!p || !pool_is_closed(p, LOOP_TOLERANCE)) continue;
        for (int j = 0; j < nb; ++j) {
            if ((flags & 0x2) && first == second && la == lb && i == j) continue;
            PointPool* q = pool_of(second, lb, j);
            if (!q || q == p || !pool_is_closed(q, LOOP_TOLERANCE)) continue;
            ArryHeader* tmp = poly_pool_crossing_list();
            if (!tmp) return POOLX_NO_MEMORY;
            int rc = poly_pool_crossings(first, p, i, la, second, q, j, lb, &tmp, mode, 0);
            const int n = arry_count(tmp);
            // A walk needs a second crossing to come back, so a single one cannot form a loop. Its
            // points are taken out again and the pair adds nothing to the counts, which lets both
            // pools still pass as uncrossed.
            if (n == 1) {
                PoolCrossing r{};
                arry_get(tmp, 0, &r);
                remove_point_at(p, r.x, r.y);
                remove_point_at(q, r.x, r.y);
            } else if (n > 1) {
                for (int k = 0; k < n; ++k) {
                    PoolCrossing r{};
                    arry_get(tmp, k, &r);
                    // seq becomes the record's position in the shared list and so is unique over
                    // all pairs; containers_pool_step compares it to notice the end of a loop.
                    r.seq = arry_count(list);
                    if (arry_append(list, &r) < 0) {
                        arry_destroy(tmp);
                        return POOLX_NO_MEMORY;
                    }
                }
                if (loops_first) loops_first[loop_index(first, la, i)].crossings += n;
                if (loops_second) loops_second[loop_index(second, lb, j)].crossings += n;
            }
            arry_destroy(tmp);
            // Checked last, so that records found before memory ran out are already in the list
            // and counted.
            if (rc == POOLX_NO_MEMORY) return rc;
        }
    }
    return 0;
}

}  // namespace

int poly_containers_pool_crossings(OutlineContainer* first, LoopInfo* loops_first, OutlineContainer* second,
                                   LoopInfo* loops_second, ArryHeader** list, int32_t flags)
{
    if (!list) return POOLX_NO_MEMORY;
    if (!*list && !(*list = poly_pool_crossing_list())) return POOLX_NO_MEMORY;
    if (!first || !second) return arry_count(*list);
    const int la = cnta_query(first, CNTAQ_LAYERS, nullptr);
    const int lb = cnta_query(second, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < la; ++i)
        for (int j = 0; j < lb; ++j) {
            int rc = layers_pool_crossings(first, i, loops_first, second, j, loops_second, *list, flags);
            if (rc < 0) return rc;
        }
    // The points moved while later crossings went in: index them now.
    PoolCrossing* r = records(*list);
    // A crossing stored at index 3 sits at 4 once a later pair inserts a point at index 2. A point
    // that is not found leaves the record's index as it was.
    for (int k = 0; k < arry_count(*list); ++k) {
        PointPool* p = pool_of(first, r[k].owner_a, r[k].value_a);
        PointPool* q = pool_of(second, r[k].owner_b, r[k].value_b);
        int ia = p ? find_crossing_point(p, r[k].x, r[k].y) : -1;
        int ib = q ? find_crossing_point(q, r[k].x, r[k].y) : -1;
        if (ia >= 0) r[k].index_a = ia;
        if (ib >= 0) r[k].index_b = ib;
    }
    return arry_count(*list);
}

namespace {

// One walk step: the side and direction at the record, the piece of the
// chosen pool up to the next crossing, and the point at that crossing.
int containers_pool_step(OutlineContainer* first, OutlineContainer* second, ArryHeader* list, PoolCrossing* cur,
                         int32_t op, int32_t start_seq, PointPool* out, bool* closed)
{
    int32_t dir = 1, side = 0;
    OutlineContainer* c = nullptr;
    poly_pool_keep_rule_containers(cur, first, second, op, &dir, &side, &c);
    PointPool* p = side == 0 ? pool_of(first, cur->owner_a, cur->value_a) : pool_of(second, cur->owner_b, cur->value_b);
    if (!p) return POOLW_NO_CONTINUATION;
    PoolCrossing next{};
    int32_t idx = 0;
    int rc = poly_pool_walk_piece(&next, p, out, list, cur, &idx, dir, side);
    if (rc < 0) return rc;
    *closed = next.seq == start_seq;
    // The walk piece stops before the crossing point without copying it, so it is added here, as
    // the closing point when the loop is back at its first record.
    PathPoint pt{*closed ? PT_CLOSE : PT_LINE, next.x, next.y};
    if (pool_append_point(out, &pt) < 0) return POOLX_NO_MEMORY;
    *cur = next;
    return 0;
}

// The first point speaks for the whole pool only when nothing crosses it, so pools with a crossing
// count are sorted out before this is asked. An odd ray count means inside; without another
// outline the pool counts as outside.
bool keep_whole(PointPool* p, OutlineContainer* other, bool want_inside)
{
    if (pool_point_count(p) == 0) return false;
    const PathPoint first = pool_points(p)[0];
    const bool inside = other && (poly_container_ray_crossings(other, first.x, first.y) & 1);
    return inside == want_inside;
}

// A copy without generated spline points, closed spline knots open.
PointPool* kept_copy(PointPool* p)
{
    PointPool* c = pool_new(pool_point_count(p) > 0 ? pool_point_count(p) : 1);
    if (!c) return nullptr;
    for (int i = 0; i < pool_point_count(p); ++i) {
        PathPoint q = pool_points(p)[i];
        if ((q.code & 0xFF) == PT_SPLINE_FILL) continue;
        if ((q.code & 0xFF) == PT_SPLINE_CLOSED) q.code = PT_SPLINE;
        if (pool_append_point(c, &q) < 0) {
            pool_free(c);
            return nullptr;
        }
    }
    return c;
}

// The running number must advance for skipped pools too, which is why it steps in the loop header.
// A caller without loop records gets every pool tested.
bool keep_uncrossed(OutlineContainer* own, LoopInfo* loops, OutlineContainer* other, bool want_inside, bool always,
                    PathLayer* out)
{
    const int nl = cnta_query(own, CNTAQ_LAYERS, nullptr);
    int running = 0;
    for (int l = 0; l < nl; ++l) {
        PathLayer* layer = cnta_layer(own, l);
        const int np = layer ? layr_query(layer, LAYRQ_POOLS, nullptr) : 0;
        for (int i = 0; i < np; ++i, ++running) {
            if (loops && loops[running].crossings != 0) continue;
            PointPool* p = pool_of(own, l, i);
            if (!p || !(always || keep_whole(p, other, want_inside))) continue;
            PointPool* c = kept_copy(p);
            if (!c) return false;
            // After a failed append the copy still belongs to this function; on success the layer
            // holds it.
            if (layr_append_pool(out, &c) < 0) {
                pool_free(c);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Walked loops come first, whole pools second. The walks leave their used marks in the list, so
// the same list cannot be assembled a second time as it stands.
int poly_containers_pool_assemble(OutlineContainer** first, LoopInfo* loops_first, OutlineContainer* second,
                                  LoopInfo* loops_second, ArryHeader* list, int32_t op, int32_t flags)
{
    if (!first || !*first || !second) return -10;
    OutlineContainer* c = cnta_new(1);
    if (!c) return -10;
    PathLayer* layer = layr_new(4);
    if (!layer) {
        cnta_free(c);
        return -10;
    }
    if (PathLayer* l0 = cnta_layer(*first, 0)) layer->colour = l0->colour;

    int result = 0;
    const int n = list ? arry_count(list) : 0;
    for (int i = 0; i < n; ++i) {
        PoolCrossing cur{};
        arry_get(list, i, &cur);
        if (cur.used) continue;
        PointPool* loop = pool_new(8);
        if (!loop) {
            result = POOLX_NO_MEMORY;
            break;
        }
        PathPoint start{PT_MOVE, cur.x, cur.y};
        int rc = pool_append_point(loop, &start) < 0 ? POOLX_NO_MEMORY : 0;
        bool closed = false;
        const int32_t start_seq = cur.seq;
        // Each successful step uses up one record, so n bounds the walk. Two squares crossing
        // twice give records 0 and 1: the loop starts at 0, reaches 1, returns to 0 and closes
        // after two steps.
        for (int steps = 0; rc == 0 && !closed && steps <= n; ++steps)
            rc = containers_pool_step(*first, second, list, &cur, op, start_seq, loop, &closed);
        if (rc == 0 && !closed) rc = POOLW_NO_CONTINUATION;
        // The records a dropped loop has passed stay marked, so later starts do not try them
        // again. Only lack of memory ends the run, and the first failure code is the one reported.
        if (rc < 0) {
            pool_free(loop);
            if (result == 0) result = rc;
            if (rc == POOLX_NO_MEMORY) break;
            continue;
        }
        pool_update_bbox(loop);
        pool_mark_modified(loop);
        if (layr_append_pool(layer, &loop) < 0) {
            pool_free(loop);
            result = POOLX_NO_MEMORY;
            break;
        }
    }

    // Pools of the first outline must lie inside the second only for an intersection. Pools of the
    // second must lie inside the first for a difference, where they edge what is cut out, and for
    // an intersection, but outside it for a union.
    bool ok = keep_uncrossed(*first, loops_first, second, op == 2, (flags & 0x4) != 0, layer);
    // With the same outline on both sides a second pass could add its pools twice.
    if (ok && *first != second) ok = keep_uncrossed(second, loops_second, *first, op != 0, false, layer);
    if (!ok && result == 0) result = POOLX_NO_MEMORY;

    if (cnta_append_layer(c, &layer) < 0) {
        layr_free(layer);
        cnta_free(c);
        return -10;
    }
    // Released only now, because both passes above still read it. If second is the same outline it
    // goes too, and the caller must continue with *first.
    cnta_free(*first);
    *first = c;
    return result;
}
