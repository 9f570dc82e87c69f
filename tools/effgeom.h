// Geometry the effects share: an object's outline as flattened world
// loops, and the kernel's union, offset and boolean on whole path layers
// (the object booleans run on outline objects of their own that hold the
// layers). All layers are in world millimetres; closed loops follow the
// kernel's orientation rule (outer loops clockwise, holes counter-clockwise,
// y up).
#pragma once

#include "document/objbool.h"
#include "geometry/layer.h"

#include <vector>

struct DocContext;
struct DocObject;
struct OutlineContainer;

// The loop tolerance of the effects' loop tables.
constexpr double EFFGEOM_LOOP_TOLERANCE = 1.5;

// The outline of a copy of the object in world millimetres, one layer per
// colour, curves flattened finely, loops oriented. The object is not
// changed. Null when the object cannot be converted or memory ran out.
OutlineContainer* effgeom_world_outline(DocContext* doc, DocObject* obj);
// The same with every layer merged into one.
PathLayer* effgeom_world_loops(DocContext* doc, DocObject* obj);

// Flattens the curves of the layer in place and orients its loops.
bool effgeom_flatten_orient(PathLayer* layer);

// The corners of a closed pool: its points without the closing repeat.
std::vector<PathPoint> effgeom_loop_corners(PointPool* pool);
// Reverses the pool when it runs counter-clockwise.
void effgeom_make_clockwise(PointPool* pool);

// The union of the layer's loops (the layer is consumed). Null when
// memory ran out.
PathLayer* effgeom_unite(PathLayer* layer);
// A new layer with the offset of the layer's loops by distance (positive
// grows), united. Null on failure.
PathLayer* effgeom_offset(PathLayer* layer, double distance);
// op (BOOL_UNION, BOOL_DIFFERENCE a - b, BOOL_INTERSECTION) of the two
// layers, both consumed; the result in a's colour. Null on failure.
PathLayer* effgeom_boolean(PathLayer* a, PathLayer* b, int32_t op);
// A new container of the one layer (consumed). Null when memory ran out.
OutlineContainer* effgeom_single(PathLayer* layer);
constexpr int EFFECT_MSG_FAILED = 4190;
