// Container operations of the outline commands: pools found across the
// layers, layers merged, reordered and rescaled, nesting levels across the
// layers, a container split into its outermost loops with what they
// enclose, and containers and straight lines cut by one another.
//
// The containers are the caller's; the functions that answer a new
// container or layer hand it over to the caller.
#pragma once

#include "geometry/container.h"

#include <vector>

// Tolerance of the closedness test of geo_split_outermost.
constexpr double CNTA_NEST_TOLERANCE = 1.5;

// The pool at the running index across the layers in order, its index in
// its layer and its layer (either may be null); null when out of range.
PointPool* cnta_get_pool(OutlineContainer* cnta, int index, int* index_in_layer, PathLayer** layer);
// Moves the pools of every later layer into the first. 0.
int cnta_merge_layers(OutlineContainer* cnta);
// Moves every layer whose colour name equals that of an earlier layer into
// the earlier one. 0; -10 null, -20 a single layer.
int cnta_merge_same_colour(OutlineContainer* cnta);
// The same for a layer and the one directly before it only.
int cnta_merge_adjacent_colour(OutlineContainer* cnta);
// Reverses the order of the layers. 0; -10 null.
int cnta_reverse_layers(OutlineContainer* cnta);
// Divides x and y of every point by the divisor. 0; -10 null or a zero
// divisor.
int cnta_divide_coords(OutlineContainer* cnta, double divisor);
// The nesting level of every pool across all layers: the number of other
// pools of more than two points containing its test point (its first
// point when closed at the tolerance, its second when closed only without
// the first); -1 for pools closed neither way. 0; -10 null.
int cnta_set_nesting(OutlineContainer* cnta, double tolerance);
// One new container per outermost loop, holding it and every pool inside
// it (layers by colour), in the order of the outermost loops; the source
// keeps what no outermost loop encloses. 0; -10 null, -50 no outermost
// loop.
int geo_split_outermost(OutlineContainer* cnta, std::vector<OutlineContainer*>* out);
// The far side of the container cut along the line a-b (horizontal through
// a when a and b differ in x, else vertical through a; only a line through
// the inside of the container's box counts); the near side stays in the
// container. Null when nothing was cut off.
OutlineContainer* cnta_cut_line(OutlineContainer* cnta, PathPoint a, PathPoint b);
// Cuts the containers of the work list by every two-point pool of the line
// layer; every piece ends in the result list (the work list is emptied).
// 0; -10, -20, -30 for a missing argument.
int cnta_cut_by_lines(std::vector<OutlineContainer*>* work, std::vector<OutlineContainer*>* result, PathLayer* lines);
// Weeding lines: every line (the first and last point of each pool of at
// least two points of the line layer) cut where it crosses the outlines of
// the container, each piece stopping `gap` short of the outline; an odd
// last point is left uncut. A new layer of the pieces; null when an
// argument is missing or memory runs out.
PathLayer* cnta_cut_lines(PathLayer* lines, OutlineContainer* cnta, double gap);
