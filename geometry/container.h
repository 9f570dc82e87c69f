// Outline containers: the whole geometry of one outline, a list of path
// layers (one per colour) and the colours a painter assigned to it. The
// geometry of outline objects in documents, undo records, logo files and
// temporary files; stored in a byte form of its own.
#pragma once

#include "core/colour.h"
#include "geometry/geom.h"
#include "geometry/layer.h"

#include <cstdint>
#include <type_traits>

struct ArryHeader;

constexpr int32_t CNTA_MAGIC = 0x434E5441;  // "ATNC" in memory and in files
constexpr int32_t CNTA_VERSION = 1;

// cnta_query selectors.
enum : int {
    CNTAQ_LAYERS = 1,
    CNTAQ_BBOX = 2,
    CNTAQ_POINTS = 3,
    CNTAQ_COLOURS = 4,  // the colour array into arg (ArryHeader**)
    CNTAQ_ATTRIBUTE = 5,
    CNTAQ_POOLS = 6,
    CNTAQ_RAY_CROSSINGS = 7,
};

// The record of one container; layers is an array of PathLayer pointers
// and colours an array of ColorSpec records, both owned by the container.
struct FlattenParams;

struct OutlineContainer {
    int32_t magic;
    int32_t version;
    int32_t type;
    int32_t attribute;
    DRect bbox;
    ArryHeader* layers;
    ArryHeader* colours;
    int32_t user;
};

// Size of the stored head in front of the layers.
constexpr int CNTA_STORED_HEAD = 52;

OutlineContainer* cnta_new(int capacity);
int cnta_free(OutlineContainer* cnta);
OutlineContainer* cnta_clone(OutlineContainer* cnta);
int cnta_set_user(OutlineContainer* cnta, int value);
int cnta_get_user(OutlineContainer* cnta);
int cnta_set_attribute(OutlineContainer* cnta, int value);

// Layers; indices from 0 are the caller's to keep in range.
int cnta_append_layer(OutlineContainer* cnta, PathLayer** p);
int cnta_get_layer(OutlineContainer* cnta, int i, PathLayer** out);
// Typed access: the number of layers (0 for a null container) and layer i
// (null when there is none).
int cnta_layer_count(OutlineContainer* cnta);
PathLayer* cnta_layer(OutlineContainer* cnta, int i);
int cnta_set_layer(OutlineContainer* cnta, int i, PathLayer** p);
int cnta_delete_layers(OutlineContainer* cnta, int i, int n, int free);
int cnta_find_layer(OutlineContainer* cnta, PathLayer* layer);

// Where a visited pool stands.
struct PoolPlace {
    PathLayer* layer;  // the pool's layer
    int layer_index;   // that layer's index in the container
    int pool_index;    // the pool's index in its layer
};

// The pool visitor: calls visit(pool, place), or visit(pool), for every
// pool of every layer of the container (none for a null container), layer
// by layer in order, and after_layer(layer, layer_index) when a layer's
// pools are done (the place for layr_update_bbox). Null layers and pools
// are passed over. A visit that returns bool stops the walk with false;
// cnta_each_pool then returns false (after_layer is not called for the
// layer it stopped in). The visit may replace its pool in the layer
// (layr_set_pool at place.pool_index) but neither adds nor removes layers
// or pools.
template <class Visit, class AfterLayer>
bool cnta_each_pool(OutlineContainer* cnta, Visit&& visit, AfterLayer&& after_layer);
template <class Visit>
bool cnta_each_pool(OutlineContainer* cnta, Visit&& visit)
{
    return cnta_each_pool(cnta, visit, [](PathLayer*, int) {});
}

// Colours.
int cnta_clear_colours(OutlineContainer* cnta);
int cnta_add_colour(OutlineContainer* cnta, const ColorSpec* c);

int cnta_query(OutlineContainer* cnta, int selector, void* arg);

// The layer operations applied to every layer.
int cnta_translate(OutlineContainer* cnta, double dx, double dy);
int cnta_rotate(OutlineContainer* cnta, PathPoint centre, double angle);
int cnta_clear_point_flags(OutlineContainer* cnta);
int cnta_length(OutlineContainer* cnta, double* straight, double* curved);
// Adds the covered area of every layer (each layer is oriented and sorted
// first) to *area (may be null); stops at the first failing layer and
// returns its code.
int cnta_area(OutlineContainer* cnta, double* area);
// Flattens the curves of every layer with the request (its source and
// result are set per pool); stops at the first failing layer.
int cnta_flatten(OutlineContainer* cnta, FlattenParams* request);

// Boxes of the coloured layers.
DRect* cnta_colour_bbox(DRect* out, OutlineContainer* cnta);
DRect* cnta_colour_layers_bbox(DRect* out, OutlineContainer* cnta, ColorSpec colour);
// A new array of the layers' colours in layer order; null for a null or
// empty container or when out of memory.
ArryHeader* cnta_layer_colours(OutlineContainer* cnta);

// Stored form. cnta_write with fd -1 writes nothing and returns the size
// of the stored form; otherwise 0, or -1 when the write failed.
// cnta_read returns a new container, or null when the descriptor holds no
// complete, consistent container; cnta_read_exch reads the same form.
int64_t cnta_write(OutlineContainer* cnta, int fd);
OutlineContainer* cnta_read(int fd);
OutlineContainer* cnta_read_exch(int fd);

template <class Visit, class AfterLayer>
bool cnta_each_pool(OutlineContainer* cnta, Visit&& visit, AfterLayer&& after_layer)
{
    for (int l = 0; l < cnta_layer_count(cnta); ++l) {
        PathLayer* layer = cnta_layer(cnta, l);
        if (!layer) continue;
        for (int i = 0; i < layr_pool_count(layer); ++i) {
            PointPool* pool = layr_pool(layer, i);
            if (!pool) continue;
            const PoolPlace place{layer, l, i};
            constexpr bool with_place = std::is_invocable_v<Visit&, PointPool*, const PoolPlace&>;
            auto call = [&] {
                if constexpr (with_place)
                    return visit(pool, place);
                else
                    return visit(pool);
            };
            using R = decltype(call());
            static_assert(std::is_void_v<R> || std::is_same_v<R, bool>, "a pool visit returns void or bool");
            if constexpr (std::is_void_v<R>)
                call();
            else if (!call())
                return false;
        }
        after_layer(layer, l);
    }
    return true;
}
