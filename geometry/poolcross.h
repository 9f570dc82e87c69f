// Booleans of closed paths held in memory as point pools: the crossing
// engine that finds where two pools truly cross (one outline passing from
// inside the other to outside), inserts every crossing into both pools as a
// crossing point (code 16) and describes it in a crossing record; the union
// of two overlapping pools; and the union, difference or intersection of a
// pool with the pools of a second pool (or of its offset).
#pragma once

#include "geometry/geom.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <cstdint>

struct ArryHeader;
struct DocContext;
struct OutlineContainer;

// One crossing of two pools, the element of a crossing array
// (arry_create(1, sizeof(PoolCrossing), 1)).
struct PoolCrossing {
    int32_t seq;               // 0 when made; numbered when copied into a walk list
    double y, x;               // the crossing point
    double guide_y, guide_x;   // 0, or the guide point of the offset walk
    int32_t index_a, index_b;  // index of the crossing point in pool A and in pool B
    int32_t value_a, value_b;  // caller's values of the two sides
    int32_t owner_a, owner_b;  // caller's owner tokens of the two sides
    int32_t a_before_in_b;     // the point just before the crossing on A lies inside B
    int32_t b_before_in_a;
    int32_t a_after_in_b;
    int32_t b_after_in_a;
    int32_t used;  // set by the walker when it passes the crossing
};

constexpr int32_t POOLX_ARRAY_TYPE = 1;

// Return codes of the crossing engine.
enum : int {
    POOLX_EMPTY_A = -10,
    POOLX_EMPTY_B = -20,
    POOLX_NO_MEMORY = -30,
};

// Modes of poly_combine_pools.
enum : int {
    POOLB_UNION = 0,
    POOLB_DIFFERENCE = 1,
    POOLB_INTERSECTION = 2,
};

// A new, empty crossing array; null when out of memory.
ArryHeader* poly_pool_crossing_list();

// Appends one record per true crossing of pool A and pool B to *list
// (created when null) and inserts the crossing points into both pools.
// With outline containers given (the outlines the pools belong to) the
// inside probes ask the containers (mode bit 0: without the probe's own
// pool, named by its owner as layer and value as pool) instead of the
// pools. With endpoint_filter 1 a record whose point is a vertex of A
// lying on B is removed afterwards where another record holds the same
// point (each crossing is kept once). 0; POOLX_EMPTY_A, POOLX_EMPTY_B for
// an empty pool; POOLX_NO_MEMORY when the list or a pool could not grow
// (what was inserted so far stays).
int poly_pool_crossings(OutlineContainer* outline_a, PointPool* a, int32_t value_a, int32_t owner_a,
                        OutlineContainer* outline_b, PointPool* b, int32_t value_b, int32_t owner_b, ArryHeader** list,
                        int mode, int endpoint_filter);

// Inserts every crossing point of the two pools into both (code 16) and
// records each (point only), without deciding whether the outlines truly
// cross there. Nothing happens when the boxes do not overlap or a and b
// are the same pool. 0, or POOLX_NO_MEMORY.
int pool_insert_crossings(PointPool* a, PointPool* b, ArryHeader** list);

// A new pool holding the union outline of two overlapping closed pools,
// or null when their boxes do not overlap, they cross fewer than two times,
// a walk could not be completed or memory ran out. Both pools keep their
// inserted crossing points.
PointPool* poly_bool_two_pools(PointPool* a, PointPool* b, int mode);

// Combines pool *a with the pools of a copy of pool *b (or, for a
// difference with a distance and a zero low half of flags, of b's offset):
// mode 0 union, 1 difference a minus b, 2 intersection. Returns a new layer
// of the result pools (null only when not even that could be made); pools
// that stay apart go into `separate` (may be null: then they are freed).
// *a is replaced by its reduced form without crossing points; *b keeps
// its shape. Option bit 0: pools that do not cross are treated as lying
// apart, without a containment test. A walk that cannot be completed drops
// its loop. *err (may be null) gets 0 or the first failure code: -5 no
// memory, -50 a walk that could not be completed, -60 an offset that
// failed.
PathLayer* poly_combine_pools(PointPool** a, PointPool** b, PathLayer* separate, DocContext* doc, int mode,
                              uint32_t flags, double distance, uint32_t options, int* err = nullptr);

// The offset of one pool as a new layer (inner corners bevelled, outer
// corners sharper than 30 degrees cut); null when it failed.
PathLayer* poly_offset_pool(PointPool* pool, double distance);

// The upward ray crossings of the point over every segment of the pool
// (a pool closed within 1.5 also over the gap between its last and first
// point). Unlike the pool query this never passes over the first segment:
// after crossing points went in, the second point of a closed pool often
// lies near its last one.
int poly_ray_crossings(PointPool* pool, double x, double y);
// The same summed over every pool of a layer, and of a container.
int poly_layer_ray_crossings(PathLayer* layer, double x, double y);
int poly_container_ray_crossings(OutlineContainer* c, double x, double y);
// The same over every pool of a container except pool `pool` of layer
// `layer`.
int poly_container_ray_crossings_except(OutlineContainer* c, double x, double y, int32_t layer, int32_t pool);

// 1 when the point lies inside the pool: an odd number of upward ray
// crossings, or on the outline; complemented for a counter-clockwise pool.
int poly_point_in_pool(PointPool* pool, double x, double y);
