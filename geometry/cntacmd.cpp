// Container operations of the outline commands.
#include "geometry/cntacmd.h"

#include "geometry/layerops.h"
#include "geometry/plane.h"
#include "geometry/pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double RAD_TO_DEG = 180.0 / M_PI;

// The comparison is bounded by the field, so a name that fills it without a closing zero still
// compares correctly.
bool same_name(PathLayer* a, PathLayer* b)
{
    return std::strncmp(a->colour.name, b->colour.name, sizeof(a->colour.name)) == 0;
}

// Moves the pools of layer `from` into layer `into` and frees `from`.
int fold_layer(OutlineContainer* c, int into, int from)
{
    // A failed append leaves the layer in its place. A successful fold shifts the later layers
    // down by one, which the merge loops below count on.
    const int rc = layr_append_layer(cnta_layer(c, into), cnta_layer(c, from), 1);
    if (rc < 0) return rc;
    return cnta_delete_layers(c, from, 1, 1);
}

// The point by which a pool's inside is tested: its first point when it is
// closed at the tolerance, its second when it is closed without its first;
// false when it is closed neither way.
bool test_point(PointPool* p, double tolerance, PathPoint* out)
{
    const PathPoint* d = pool_points(p);
    if (pool_point_count(p) > 2 && pool_is_closed(p, tolerance)) {
        *out = d[0];
        return true;
    }
    // One point more is required than above, because the loop is judged without its first point: a
    // three-point pool can pass only the first test.
    if (pool_point_count(p) > 3 && pool_is_closed_from_second(p, tolerance)) {
        *out = d[1];
        return true;
    }
    return false;
}

bool inside(PointPool* outer, const PathPoint& t)
{
    // Even-odd rule: 1 or 3 crossings of the ray mean inside, 0 or 2 outside. Pools of one or two
    // points enclose nothing.
    return pool_point_count(outer) > 2 && (pool_ray_crossings(outer, t.x, t.y) & 1) != 0;
}

// The new container's layer for a pool of the colour: the current one when
// the names agree, else a new one of that colour.
PathLayer* layer_for(OutlineContainer* piece, PathLayer* current, const ColorSpec& colour)
{
    // Only the current layer is compared, so a colour that comes back after another gets a second
    // layer: A, B, A makes three layers.
    if (current && std::strncmp(current->colour.name, colour.name, sizeof(colour.name)) == 0) return current;
    PathLayer* l = layr_new(4);
    if (!l) return nullptr;
    layr_set_colour(l, &colour);
    PathLayer* keep = l;
    if (cnta_append_layer(piece, &l) < 0) {
        layr_free(l);
        return nullptr;
    }
    return keep;
}

// Moves pool i of layer `from` into layer `to`.
bool move_pool(PathLayer* from, int i, PathLayer* to)
{
    PointPool* p = layr_pool(from, i);
    if (layr_append_pool(to, &p) < 0) return false;
    layr_remove_pools(from, i, 1);
    return true;
}

// The outer pool with every pool inside it, as a new container; null
// when memory runs out.
OutlineContainer* take_outermost(OutlineContainer* c, PathLayer* layer, PointPool* outer)
{
    OutlineContainer* piece = cnta_new(1);
    if (!piece) return nullptr;
    PathLayer* current = layer_for(piece, nullptr, layer->colour);
    // Looked up by pointer, because pieces taken earlier may have removed pools from this layer
    // and shifted the rest.
    const int at = [&] {
        for (int i = 0; i < layr_pool_count(layer); ++i)
            if (layr_pool(layer, i) == outer) return i;
        return -1;
    }();
    if (!current || at < 0 || !move_pool(layer, at, current)) {
        cnta_free(piece);
        return nullptr;
    }
    for (int l = 0; l < cnta_layer_count(c); ++l) {
        PathLayer* src = cnta_layer(c, l);
        // Backwards, because move_pool takes pool i out: only pools already looked at change their
        // index.
        for (int i = layr_pool_count(src) - 1; i >= 0; --i) {
            PointPool* q = layr_pool(src, i);
            if (pool_point_count(q) == 0) continue;
            PathPoint t;
            if (!test_point(q, CNTA_NEST_TOLERANCE, &t)) t = pool_points(q)[0];
            if (!inside(outer, t)) continue;
            PathLayer* to = layer_for(piece, current, src->colour);
            if (!to || !move_pool(src, i, to)) {
                cnta_free(piece);
                return nullptr;
            }
            current = to;
        }
    }
    return piece;
}

}  // namespace

PointPool* cnta_get_pool(OutlineContainer* c, int index, int* index_in_layer, PathLayer** layer)
{
    if (!c || index < 0) return nullptr;
    for (int l = 0; l < cnta_layer_count(c); ++l) {
        PathLayer* lay = cnta_layer(c, l);
        const int n = layr_pool_count(lay);
        // The index is reduced by each layer passed: with layers of 3 and 2 pools, index 4 becomes
        // 1 in the second layer.
        if (index < n) {
            if (index_in_layer) *index_in_layer = index;
            if (layer) *layer = lay;
            return layr_pool(lay, index);
        }
        index -= n;
    }
    return nullptr;
}

int cnta_merge_layers(OutlineContainer* c)
{
    // Layer 1 is folded each time, since the deletion brings the next one into its place. Without
    // the break a failing fold would be retried forever; the answer is 0 even then.
    while (cnta_layer_count(c) > 1)
        if (fold_layer(c, 0, 1) < 0) break;
    return 0;
}

int cnta_merge_same_colour(OutlineContainer* c)
{
    if (!c) return -10;
    if (cnta_layer_count(c) < 2) return -20;
    for (int i = 1; i < cnta_layer_count(c);) {
        int earlier = -1;
        for (int j = 0; j < i && earlier < 0; ++j)
            if (same_name(cnta_layer(c, j), cnta_layer(c, i))) earlier = j;
        // After a fold the next layer stands at i, so i stays. Names A, B, A, B: layer 2 goes into
        // 0, leaving A, B, B, then layer 2 into 1, leaving A, B. A layer that fails to fold is
        // stepped over.
        if (earlier >= 0 && fold_layer(c, earlier, i) == 0) continue;
        ++i;
    }
    return 0;
}

int cnta_merge_adjacent_colour(OutlineContainer* c)
{
    if (!c) return -10;
    if (cnta_layer_count(c) < 2) return -20;
    for (int i = 1; i < cnta_layer_count(c);) {
        if (same_name(cnta_layer(c, i - 1), cnta_layer(c, i)) && fold_layer(c, i - 1, i) == 0) continue;
        ++i;
    }
    return 0;
}

int cnta_reverse_layers(OutlineContainer* c)
{
    if (!c) return -10;
    const int n = cnta_layer_count(c);
    // Both pointers are read before either place is written. With an odd count the middle layer
    // stays where it is.
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        PathLayer* a = cnta_layer(c, i);
        PathLayer* b = cnta_layer(c, j);
        cnta_set_layer(c, i, &b);
        cnta_set_layer(c, j, &a);
    }
    return 0;
}

int cnta_divide_coords(OutlineContainer* c, double divisor)
{
    if (!c || divisor == 0) return -10;
    cnta_each_pool(
        c,
        [&](PointPool* p) {
            PathPoint* d = pool_points(p);
            for (int k = 0; k < pool_point_count(p); ++k) {
                d[k].x /= divisor;
                d[k].y /= divisor;
            }
            pool_mark_modified(p);
            pool_update_bbox(p);
        },
        [](PathLayer* lay, int) { layr_update_bbox(lay); });
    return 0;
}

int cnta_set_nesting(OutlineContainer* c, double tolerance)
{
    if (!c) return -10;
    for (int a = 0; PointPool* p = cnta_get_pool(c, a, nullptr, nullptr); ++a) {
        PathPoint t;
        if (!test_point(p, tolerance, &t)) {
            pool_set_level(p, -1);
            continue;
        }
        int level = 0;
        // The containing pool need not be closed: one that gets level -1 itself still raises the
        // level of what lies in it.
        for (int b = 0; PointPool* q = cnta_get_pool(c, b, nullptr, nullptr); ++b)
            if (q != p && inside(q, t)) ++level;
        pool_set_level(p, level);
    }
    return 0;
}

int geo_split_outermost(OutlineContainer* c, std::vector<OutlineContainer*>* out)
{
    if (!c || !out) return -10;
    // The tolerance must be the one take_outermost uses, so that both judge a closed pool by the
    // same point. A level 0 pool has no other pool around that point, so another loop's piece
    // cannot take it.
    cnta_set_nesting(c, CNTA_NEST_TOLERANCE);
    struct Outer {
        PathLayer* layer;
        PointPool* pool;
    };
    // The loops are gathered as pointers before anything moves, because each move shifts the
    // running indexes. The layer pointers stay valid, since source layers lose pools but are not
    // deleted.
    std::vector<Outer> outers;
    for (int a = 0;; ++a) {
        PathLayer* layer = nullptr;
        PointPool* p = cnta_get_pool(c, a, nullptr, &layer);
        if (!p) break;
        if (p->level == 0) outers.push_back({layer, p});
    }
    if (outers.empty()) return -50;
    std::vector<OutlineContainer*> pieces;
    for (const Outer& o : outers) {
        OutlineContainer* piece = take_outermost(c, o.layer, o.pool);
        if (!piece) {
            for (OutlineContainer* k : pieces) cnta_free(k);
            return -20;
        }
        pieces.push_back(piece);
    }
    // The pieces are handed over last loop first: loops A, B, C come out as C, B, A. Nothing is
    // added to out until all pieces exist.
    std::reverse(pieces.begin(), pieces.end());
    for (OutlineContainer* piece : pieces) {
        for (int l = 0; l < cnta_layer_count(piece); ++l) {
            LayerRequest req{LAYRO_SORT, cnta_layer(piece, l)};
            layr_orient(&req, 0.01);
        }
        cnta_query(piece, CNTAQ_BBOX, &piece->bbox);
        out->push_back(piece);
    }
    return 0;
}

OutlineContainer* cnta_cut_line(OutlineContainer* c, PathPoint a, PathPoint b)
{
    if (!c) return nullptr;
    DRect box{};
    if (cnta_query(c, CNTAQ_BBOX, &box) < 0) return nullptr;
    PathPoint p0 = a, p1 = a;
    // Any difference in x makes the line horizontal at a.y, however steep a-b is. The ends go one
    // unit beyond the box to span it: with left 0 and right 100, a = (20, 30) and b = (60, 35)
    // give (-1, 30) to (101, 30). A line on the box's edge cuts nothing.
    if (a.x != b.x) {
        if (!(a.y > box.bottom && a.y < box.top)) return nullptr;
        p0.x = box.left - 1;
        p1.x = box.right + 1;
    } else {
        if (!(a.x > box.left && a.x < box.right)) return nullptr;
        p0.y = box.bottom - 1;
        p1.y = box.top + 1;
    }
    OutlineContainer* far = nullptr;
    for (int l = 0; l < cnta_layer_count(c); ++l) {
        PathLayer* cut = layr_cut_at_line(cnta_layer(c, l), p0, p1);
        if (!cut) continue;
        layr_set_colour(cut, &cnta_layer(c, l)->colour);
        if (!far) far = cnta_new(1);
        if (!far || cnta_append_layer(far, &cut) < 0) {
            layr_free(cut);
            continue;
        }
    }
    return far;
}

int cnta_cut_by_lines(std::vector<OutlineContainer*>* work, std::vector<OutlineContainer*>* result, PathLayer* lines)
{
    if (!work) return -10;
    if (!result) return -20;
    if (!lines) return -30;
    // The list works as a queue: the near side of each cut stays in c for the remaining lines,
    // while the far side joins the end and meets all the lines in its own turn.
    while (!work->empty()) {
        OutlineContainer* c = work->front();
        work->erase(work->begin());
        for (int i = 0; i < layr_pool_count(lines); ++i) {
            PointPool* line = layr_pool(lines, i);
            if (pool_point_count(line) != 2) continue;
            const PathPoint* d = pool_points(line);
            OutlineContainer* far = cnta_cut_line(c, d[0], d[1]);
            if (!far) continue;
            if (cnta_layer_count(far) > 0)
                work->push_back(far);
            else
                cnta_free(far);
        }
        result->push_back(c);
    }
    return 0;
}

namespace {

// The crossings of one line (on y = y0 after the rotation) with the
// outlines of the rotated copy, with the line's two ends, sorted by x.
std::vector<PathPoint> crossings_on(OutlineContainer* copy, const PathPoint& p0, const PathPoint& p1)
{
    std::vector<PathPoint> pts{PathPoint{PT_LINE, p0.x, p0.y}, PathPoint{PT_LINE, p1.x, p1.y}};
    const double y0 = p0.y;
    cnta_each_pool(copy, [&](PointPool* p) {
        PathPoint* d = pool_points(p);
        const int n = pool_point_count(p);
        // Points on the line move off it, so that every crossing is strict.
        for (int k = 0; k < n; ++k)
            if (std::fabs(d[k].y - y0) < 0.01) d[k].y += d[k].y < y0 ? -0.01 : 0.01;
        for (int k = 1; k < n; ++k) {
            const PathPoint& s = d[k - 1];
            const PathPoint& e = d[k];
            // Both ends on one side means no crossing. Past this test the two y values differ, so
            // the division cannot be by zero. With y0 = 5, an edge from (0, 2) to (6, 8) crosses
            // at x = 0 + 3 * 6 / 6 = 3.
            if ((s.y < y0) == (e.y < y0)) continue;
            const double x = s.x + (y0 - s.y) * (e.x - s.x) / (e.y - s.y);
            if (x < std::min(p0.x, p1.x) || x > std::max(p0.x, p1.x)) continue;
            pts.push_back(PathPoint{PT_LINE, x, y0});
        }
    });
    std::sort(pts.begin(), pts.end(), [](const PathPoint& a, const PathPoint& b) { return a.x < b.x; });
    return pts;
}

}  // namespace

PathLayer* cnta_cut_lines(PathLayer* lines, OutlineContainer* c, double gap)
{
    if (!lines || !c) return nullptr;
    PathLayer* result = layr_new(4);
    if (!result) return nullptr;
    for (int i = 0; i < layr_pool_count(lines); ++i) {
        PointPool* line = layr_pool(lines, i);
        const int n = pool_point_count(line);
        if (n < 2) continue;
        const PathPoint p0 = pool_points(line)[0];
        PathPoint p1 = pool_points(line)[n - 1];
        double a = 0;
        geo_point_angle(&p0, &p1, &a);
        a *= RAD_TO_DEG;
        OutlineContainer* copy = cnta_clone(c);
        if (!copy) {
            layr_free(result);
            return nullptr;
        }
        // Turned about the line's start by the opposite of its angle, the line lies level at p0.y,
        // and its crossings can be ordered by x alone.
        cnta_rotate(copy, p0, -a);
        {
            // The end point is turned by way of a one-point pool; its y is then set to p0.y to
            // remove any rounding left by the turn.
            PointPool* tmp = pool_new(1);
            if (!tmp) {
                cnta_free(copy);
                layr_free(result);
                return nullptr;
            }
            pool_append_point(tmp, &p1);
            pool_rotate(tmp, p0, -a);
            p1 = pool_points(tmp)[0];
            p1.y = p0.y;
            pool_free(tmp);
        }
        const std::vector<PathPoint> pts = crossings_on(copy, p0, p1);
        cnta_free(copy);
        PointPool* out = pool_new(int(pts.size()));
        if (!out) {
            layr_free(result);
            return nullptr;
        }
        // Pairs in order; with an odd count the last pair runs on to the
        // line's end, uncut.
        const size_t pairs = pts.size() / 2;
        // With gap 2, a line from 0 to 100 crossed at 30 and 70 gives the points 0, 30, 70, 100
        // and the pieces 0 to 28 and 72 to 100. The line's own ends get no gap. A single crossing
        // at 30 leaves one pair, 0 to 100.
        for (size_t k = 0; k < pairs; ++k) {
            PathPoint s = pts[2 * k];
            PathPoint e = (k + 1 == pairs) ? pts.back() : pts[2 * k + 1];
            if (k > 0) s.x += gap;
            if (k + 1 < pairs) e.x -= gap;
            // A piece used up by its gaps is dropped: 40 to 43 with gap 2 on both sides would run
            // from 42 to 41.
            if (e.x <= s.x) continue;
            s.code = PT_MOVE;
            e.code = PT_LINE;
            pool_append_point(out, &s);
            pool_append_point(out, &e);
        }
        pool_rotate(out, p0, a);
        if (pool_point_count(out) == 0 || layr_append_pool(result, &out) < 0) pool_free(out);
    }
    return result;
}
