// The walk of the pool booleans from crossing to crossing: locating each
// crossing's point in a pool, choosing at a crossing which pool to follow
// and in which direction, copying the piece of a pool up to the next
// crossing; and the assembler of the same kind that works on whole
// outlines (every closed pool of one outline container crossed with every
// closed pool of another, the result built into a new container for the
// first; document/objbool offers it on outline objects).
#pragma once

#include "geometry/loopinfo.h"
#include "geometry/poolcross.h"

#include <cstdint>

struct OutlineContainer;

// Operation codes of the keep rules: 0 union, 1 difference, 2
// intersection; 4 the plain side rule.
constexpr int POOLW_PLAIN = 4;

// Return code of a walk that found no continuation.
constexpr int POOLW_NO_CONTINUATION = -50;

// Unless mode is 1, removes from the pool every point that follows a
// crossing point and equals it exactly; then stores into each record's
// index of side k (0 A, 1 B) the index of the first crossing point of the
// pool at exactly the record's position (a record not found keeps its
// index). 0, or -10 when the pool or the list is empty.
int poly_pool_index_crossings(ArryHeader* list, PointPool* pool, int32_t k, int32_t mode);

// The keep rule of the pool booleans: sets *direction to +1 and chooses
// *side (0 A, 1 B) for the operation, the reverse flag and the two loops'
// hole flags. Outputs that no rule sets keep their values.
void poly_pool_keep_rule(const PoolCrossing* rec, int32_t op, int16_t reverse, int16_t hole_a, int16_t hole_b,
                         int32_t* direction, int32_t* side);

// Appends to `result` the points of `pool` from the record's crossing on
// `side` up to the next crossing, stepping by `direction` and wrapping at
// the pool's ends; codes 15 and 16 are not copied, 1 and 6 become 2, 4
// becomes 5, and a point equal to the last appended one is not repeated.
// The reached crossing's record is marked used, stored back, copied to
// *out and its index put in *out_index. Returns 0, or
// POOLW_NO_CONTINUATION when a whole round of the pool meets no unused
// record (nothing is marked; the points copied so far stay).
int poly_pool_walk_piece(PoolCrossing* out, PointPool* pool, PointPool* result, ArryHeader* list,
                         const PoolCrossing* rec, int32_t* out_index, int32_t direction, int32_t side);

// The keep rule of the assembler of outlines; *container gets the chosen
// side's outline (null for the plain rule).
void poly_pool_keep_rule_containers(const PoolCrossing* rec, OutlineContainer* first, OutlineContainer* second,
                                    int32_t op, int32_t* direction, int32_t* side, OutlineContainer** container);

// Crossings of every closed pool of the first outline with every closed
// pool of the second, layer by layer, appended to *list (created when
// null); values are pool indices, owners layer indices. Flags bit 1: a
// pool is not paired with itself. A pair with a single crossing counts as
// none. The loop records' crossing counts grow. Returns the number of
// records in the list, or a negative code when memory ran out.
int poly_containers_pool_crossings(OutlineContainer* first, LoopInfo* loops_first, OutlineContainer* second,
                                   LoopInfo* loops_second, ArryHeader** list, int32_t flags);

// Builds the result of the operation op (0 union, 1 difference, 2
// intersection) from the crossing list and the uncrossed pools into a new
// outline that replaces *first. Flags bit 2: the uncrossed pools of the
// first outline are kept whatever their position. 0; -10 when the new
// outline cannot be made (nothing changes); POOLW_NO_CONTINUATION when a
// walk could not be completed (its loop is left out, the rest is
// assembled).
int poly_containers_pool_assemble(OutlineContainer** first, LoopInfo* loops_first, OutlineContainer* second,
                                  LoopInfo* loops_second, ArryHeader* list, int32_t op, int32_t flags);
