// Path layers: the paths of one colour of an outline, an ordered set of
// point pools with a box, an auxiliary clipping box, a user value and a
// colour. Every live layer is kept in a registry; a layer has a stored
// form inside container files, documents, undo records and logo files.
#pragma once

#include "core/colour.h"
#include "geometry/geom.h"
#include "geometry/pool.h"

#include <cstdint>

struct ArryHeader;
struct ListHeader;

constexpr int32_t LAYR_MAGIC = 0x4C415952;  // "RYAL" in memory and in files
constexpr int32_t LAYR_VERSION = 1;

// Layer flags.
enum : uint32_t {
    LAYRF_BBOX_STALE = 0x2,
    LAYRF_BBOX_FIXED = 0x100,
    LAYRF_AUX_BOX = 0x200,
};

// layr_query selectors.
enum : int {
    LAYRQ_BBOX = 1,
    LAYRQ_POOLS = 2,
    LAYRQ_POINTS = 4,
    LAYRQ_OPEN_POOLS = 5,
    LAYRQ_POINTS_ALL = 6,
    LAYRQ_RAY_CROSSINGS = 7,
    LAYRQ_RAY_CROSSINGS_STRICT = 8,
    LAYRQ_AUX_BOX = 9,
};

// The record of one layer; pools is an array of PointPool pointers that
// the layer owns.
struct PathLayer {
    int32_t magic;
    int32_t version;
    uint32_t flags;
    ArryHeader* pools;
    DRect bbox;
    DRect aux_box;
    int32_t user;
    ColorSpec colour;
};

// Size of the stored head in front of the pools.
constexpr int LAYR_STORED_HEAD = 175;

// The module record, one per process.
struct LayrModule {
    int32_t reserved0;
    int32_t refcount;
    ListHeader* registry;
    int32_t reserved1;
};

// Module (reference counted; holds one reference of the pool module).
int layr_init();
int layr_exit();
LayrModule* layr_module();

// Life.
PathLayer* layr_new(int capacity);
int layr_free(PathLayer* layer);
int layr_reserve(PathLayer* layer, int capacity);
PathLayer* layr_clone(PathLayer* layer);
// Flag 1 frees every pool first.
int layr_clear(PathLayer* layer, unsigned flags);

// Pools; indices from 0 are the caller's to keep in range.
int layr_get_pool(PathLayer* layer, int i, PointPool** out);
// Typed access: the number of pools (0 for a null layer) and pool i (null
// when there is none).
int layr_pool_count(PathLayer* layer);
PointPool* layr_pool(PathLayer* layer, int i);
int layr_append_pool(PathLayer* layer, PointPool** p);
// A new pool of the n points appended to the layer; false when out of
// memory (the layer as it was).
bool layr_append_points(PathLayer* layer, const PathPoint* pts, int n);
int layr_insert_pools(PathLayer* layer, int i, PointPool** p);
int layr_set_pool(PathLayer* layer, int i, PointPool** p);
int layr_remove_pools(PathLayer* layer, int i, int n);
int layr_append_layer(PathLayer* layer, PathLayer* other, int move);
int layr_append_layer_offset(PathLayer* layer, PathLayer* other, int move, double dx, double dy);

// Attributes.
int layr_set_bbox(PathLayer* layer, const DRect* box);
int layr_set_aux_box(PathLayer* layer, const DRect* box);
int layr_test_flags(PathLayer* layer, uint32_t mask);
int layr_set_flags(PathLayer* layer, uint32_t mask);
int layr_clear_flags(PathLayer* layer, uint32_t mask);
int layr_set_user(PathLayer* layer, int value);
int layr_get_user(PathLayer* layer);
int layr_set_colour(PathLayer* layer, const ColorSpec* c);
int layr_get_colour(PathLayer* layer, ColorSpec* out);
int layr_update_bbox(PathLayer* layer);
int layr_clear_point_flags(PathLayer* layer);
int layr_query(PathLayer* layer, int selector, void* arg);

// The pool operations applied to every pool of the layer.
int layr_rotate(PathLayer* layer, PathPoint centre, double angle);
int layr_translate(PathLayer* layer, double dx, double dy);
int layr_length(PathLayer* layer, double* straight, double* curved);
int layr_drop_close_points(PathLayer* layer, double distance);

// Stored form. layr_write with fd -1 writes nothing and returns the size
// of the stored form; otherwise 0, or -1 when the write failed.
// layr_read returns a new registered layer, or null when the descriptor
// holds no complete, consistent layer.
int64_t layr_write(PathLayer* layer, int fd);
PathLayer* layr_read(int fd);
