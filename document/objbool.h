// Boolean operations on outline objects: union, difference or
// intersection of the outlines of two document objects, layer against
// layer, the result replacing the first object's outline; the small
// object-wide helpers that prepare such objects (spline flattening, arc
// reduction, offset, nesting) and answer whether a point lies inside an
// object; the block shadow of an object and the corner trapping of two
// objects built on them.
#pragma once

#include "geometry/geom.h"
#include "geometry/layer.h"

#include <cstdint>
#include <vector>

struct ArryHeader;
struct DocContext;
struct DocObject;
struct LoopInfo;
struct OutlineContainer;
struct PointPool;
struct PoolCrossing;

// Flags of a boolean request.
enum : uint32_t {
    BOOLF_NO_MERGE = 0x1,        // the layers are not merged into one first
    BOOLF_SKIP_UNCROSSED = 0x2,  // a layer pair without crossing points gives no result layer
    BOOLF_MARK_ONLY = 0x8,       // only insert the crossing points; the first object keeps its outline
};

// Operations.
enum : int32_t {
    BOOL_UNION = 0,
    BOOL_DIFFERENCE = 1,
    BOOL_INTERSECTION = 2,
};

// The request of poly_bool_objects.
struct BoolObjectParams {
    DocContext* doc;  // carried along, not read
    uint32_t flags;
    int32_t op;
    int16_t spare0;
    int16_t negate_offset;  // the offset is negated (and stored back) before use
    int32_t spare1;
    double offset;  // the second object is offset by it before a difference; 0 for none
};

// Return codes of the object booleans.
enum : int {
    BOOL_ERR_CONTAINER = -10,  // the result container could not be made
    BOOL_ERR_LOOPS = -20,      // the loops of an outline could not be analysed (no memory)
    BOOL_ERR_OBJECT = -30,     // an object without an outline
};

// Combines the outlines of first and second by req->op; the result
// replaces the first object's outline. The second object's outline is
// changed too (flattened, oriented, merged for union and difference,
// crossing points inserted, offset when asked). 0 or a code above; on a
// failure the first object keeps its outline (which may hold crossing
// points already).
int poly_bool_objects(DocObject* first, DocObject* second, BoolObjectParams* req);

// Replaces every layer of the object's outline by its offset (the distance
// negated once per mirror flag), its pools united. 0; -10 when the outline
// has no layers; -20 when the distance is 0 or an offset fails (the layers
// done so far stay replaced).
int poly_offset_object(DocObject* obj, double distance);

// Flattens the spline runs of every pool in place: knots keep their codes,
// three generated points (code 15) lie between neighbouring knots. 0, -10
// without an outline, -3 when a pool could not be flattened (it stays as
// it was). With the progress flag the shared progress window shows the
// share of the pools done.
int geo_object_flatten_splines(DocObject* obj, int16_t progress);

// Replaces every pool by its reduced copy: codes rewritten as an open path,
// runs of sampled arc points become three-point arcs, generated spline
// points are dropped. 0, -10 without an outline, -3 out of memory.
int geo_object_reduce_arcs(DocObject* obj);

// The upward ray crossings of the point over every pool of the object's
// outline except pool `pool` of layer `layer`.
int geo_object_ray_crossings(DocObject* obj, PathPoint point, int32_t layer, int32_t pool);

// Sets the nesting levels of every layer (tolerance 1.5). 0, -10 for a
// null object, -20 without an outline.
int geo_object_set_nesting(DocObject* obj);

// The assembler of the pool booleans on outline objects (geometry/poolwalk
// on the objects' outlines): the keep rule, with *container the chosen
// side's object's outline (null for the plain rule); the crossings of
// every closed pool of the first object with every closed pool of the
// second (the number of records, or a negative code); and the result of op
// built from them into a new outline that replaces the first object's (0,
// -10 when it cannot be made, POOLW_NO_CONTINUATION when a walk could not
// be completed).
void poly_pool_keep_rule_objects(const PoolCrossing* rec, DocObject* first, DocObject* second, int32_t op,
                                 int32_t* direction, int32_t* side, OutlineContainer** container);
int poly_objects_pool_crossings(DocObject* first, LoopInfo* loops_first, DocObject* second, LoopInfo* loops_second,
                                ArryHeader** list, int32_t flags);
int poly_objects_pool_assemble(DocObject* first, LoopInfo* loops_first, DocObject* second, LoopInfo* loops_second,
                               ArryHeader* list, int32_t op, int32_t flags);

// The runs of marked segments around a closed loop (marks: one a segment),
// each handed to each(first segment, count) in order; a run over the
// loop's first segment is one run. Nothing when no segment or every
// segment is marked. False as soon as `each` answers false.
template <class Each>
bool loop_marked_runs(const std::vector<char>& marks, Each each)
{
    const int m = int(marks.size());
    int start = -1;
    for (int i = 0; i < m && start < 0; ++i)
        if (!marks[size_t(i)]) start = i;
    if (start < 0) return true;
    for (int k = 0; k < m;) {
        if (!marks[size_t((start + k) % m)]) {
            ++k;
            continue;
        }
        int len = 0;
        while (k + len < m && marks[size_t((start + k + len) % m)]) ++len;
        if (!each((start + k) % m, len)) return false;
        k += len;
    }
    return true;
}

// The direction angle of the vector (x, y) in [0, 2 pi).
double geo_vector_angle(double x, double y);

// The swept faces of the source moved along (dx, dy), as one layer in the
// shadow object's colour in a new outline of the shadow object. 0, -10 out
// of memory, -30 without a source outline.
int poly_shadow_faces(DocObject* source, DocObject* shadow, double dx, double dy);

// Collects copies of the source's pools and of their offset by -distance
// into the shadow's first layer. 0 or a negative code.
int poly_shadow_outline_merge(DocObject* source, DocObject* shadow, double distance);

// The block shadow of the source along (dx, dy) into the shadow object's
// outline, the source (with its offset outline by `distance`) cut out.
// 0 or a negative code.
int poly_shadow_objects(DocContext* doc, DocObject* source, DocObject* shadow, double dx, double dy, double distance,
                        int16_t outline);

// Cuts the first object's corners at the crossing points it shares with
// the second by req->offset, then unites the two layer by layer (layers
// paired by colour name). 0, or -10 when the result container cannot be
// made.
int poly_trap_objects(DocObject* first, DocObject* second, BoolObjectParams* req);
