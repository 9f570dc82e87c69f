// Loop information of outlines and orientation of their pools.
#include "geometry/loopinfo.h"

#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"

#include <cstdlib>

namespace {

constexpr double NESTING_TOLERANCE = 1.5;

LoopInfo* new_infos(int n)
{
    if (n <= 0) return nullptr;
    // The zeroed records matter: pool_loopinfo writes neither hole nor crossings, and sets no
    // first point for an empty pool, so those fields stay 0.
    return static_cast<LoopInfo*>(std::calloc(size_t(n), sizeof(LoopInfo)));
}

// Turns the pool round when its direction disagrees with its record;
// true when it was reversed.
bool orient_pool(PointPool* pool, LoopInfo& info, int invert, int keep)
{
    const int o = pool_orientation(pool, nullptr);
    bool reverse = (o == ORIENT_CCW && !info.hole) || (o == ORIENT_CW && info.hole);
    if (keep) reverse = false;
    // With invert alone, a clockwise outer loop agrees with its record and is therefore reversed;
    // once counter-clockwise it disagrees, and a second call leaves it alone. With keep and invert
    // together every pool is reversed on each call, whatever its orientation.
    if (invert) reverse = !reverse;
    if (!reverse) return false;
    pool_reverse(pool);
    // Reversal makes the old last point the first one; count, box and hole flag do not depend on
    // the direction and stay valid.
    PathPoint first{};
    if (pool_query(pool, POOLQ_COUNT, nullptr) > 0) {
        pool_get_point(pool, 0, &first);
        info.first_x = first.x;
        info.first_y = first.y;
    }
    return true;
}

// Orients the pools of one layer against infos[*running ...]; stores the
// reversed ones back so the layer's box is recomputed. True when any pool
// changed.
bool orient_layer(PathLayer* layer, LoopInfo* infos, int* running, int invert, int keep)
{
    bool changed = false;
    const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
    for (int i = 0; i < pools; ++i) {
        PointPool* pool = layr_pool(layer, i);
        // The index moves on for every pool, reversed or not, so the records must lie in the order
        // the builder wrote them.
        if (orient_pool(pool, infos[(*running)++], invert, keep)) {
            layr_set_pool(layer, i, &pool);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void loopinfo_free(LoopInfo* infos)
{
    std::free(infos);
}

int pool_loopinfo(PointPool* pool, int pool_index, int layer_index, int running, LoopInfo* infos, double tolerance)
{
    LoopInfo& li = infos[running];
    li.first = pool_index;
    li.pool = pool_index;
    li.layer = layer_index;
    li.count = pool_query(pool, POOLQ_COUNT, nullptr);
    if (li.count > 0) {
        PathPoint p{};
        pool_get_point(pool, 0, &p);
        li.first_x = p.x;
        li.first_y = p.y;
    }
    DRect box{};
    pool_query(pool, POOLQ_BBOX, &box);
    li.min_x = box.left;
    li.max_x = box.right;
    li.min_y = box.bottom;
    li.max_y = box.top;
    li.closed = int16_t(pool_query(pool, POOLQ_CLOSED, &tolerance));
    // The level is only read here, so layr_set_nesting must have run on the layer since its pools
    // last changed.
    li.level = pool_query(pool, POOLQ_LEVEL, nullptr);
    return 0;
}

int geo_object_loopinfos(OutlineContainer* outline, LoopInfo** out, double tolerance)
{
    *out = nullptr;
    if (!outline) return 0;
    LoopInfo* infos = new_infos(cnta_query(outline, CNTAQ_POOLS, nullptr));
    if (!infos) return 0;
    int running = 0;
    const int layers = cnta_query(outline, CNTAQ_LAYERS, nullptr);
    for (int l = 0; l < layers; ++l) {
        PathLayer* layer = cnta_layer(outline, l);
        // Nesting uses its own tolerance, not the caller's: with a tolerance of 0.1, a pool whose
        // ends lie 1 apart is recorded as not closed but can still count as closed for the levels.
        layr_set_nesting(layer, NESTING_TOLERANCE);
        const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int i = 0; i < pools; ++i) {
            PointPool* pool = layr_pool(layer, i);
            pool_loopinfo(pool, i, l, running, infos, tolerance);
            // Level 0 is an outer loop, level 1 a hole in it, level 2 an island inside that hole
            // and so an outer loop again.
            infos[running].hole = int16_t((infos[running].level & 1) != 0);
            // The index runs on across layers: after a first layer of 3 pools, pool 0 of the next
            // layer gets record 3.
            ++running;
        }
    }
    *out = infos;
    return 1;
}

int layr_loopinfos(PathLayer* layer, LoopInfo** out, int layer_index, double tolerance)
{
    *out = nullptr;
    if (!layer) return -10;
    const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
    LoopInfo* infos = new_infos(pools);
    if (!infos) return -20;
    layr_set_nesting(layer, NESTING_TOLERANCE);
    for (int i = 0; i < pools; ++i) {
        PointPool* pool = layr_pool(layer, i);
        pool_loopinfo(pool, i, layer_index, i, infos, tolerance);
        int crossings = 0;
        for (int j = 0; j < pools; ++j) {
            if (j == i) continue;
            PointPool* other = layr_pool(layer, j);
            // Needs the first point that pool_loopinfo has just stored. Each pool is tested
            // against all others, so the work grows with the square of the pool count.
            crossings += pool_ray_crossings(other, infos[i].first_x, infos[i].first_y);
        }
        infos[i].hole = int16_t(crossings & 1);
    }
    *out = infos;
    return 0;
}

int geo_object_orient(OutlineContainer* outline, LoopInfo* infos, int invert, int keep)
{
    if (!outline) return -10;
    // Starts at the first record and is shared by all layers, matching geo_object_loopinfos. A
    // null infos is never read when the outline has no pools.
    int running = 0;
    const int layers = cnta_query(outline, CNTAQ_LAYERS, nullptr);
    for (int l = 0; l < layers; ++l) {
        PathLayer* layer = cnta_layer(outline, l);
        if (orient_layer(layer, infos, &running, invert, keep)) cnta_set_layer(outline, l, &layer);
    }
    return 0;
}

int layr_orient_loops(PathLayer* layer, LoopInfo* infos, int invert, int keep)
{
    if (!layer) return -10;
    int running = 0;
    // The result can be dropped: reversed pools are already stored in the layer, and there is no
    // container to update.
    orient_layer(layer, infos, &running, invert, keep);
    return 0;
}
