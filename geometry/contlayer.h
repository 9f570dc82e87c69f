// The step of a layer offset that looks at the layer as a whole
// (offset.cpp): before the offset, the closed paths oriented by how they
// nest among each other. It first asks what it can answer cheaply (the
// paths' areas and boxes, one ray per path) and does its work only where
// that finds something to do.
#pragma once

#include "geometry/layer.h"

#include <vector>

// A hole that another outline covers whole (see contour_orient_closed).
constexpr int HOLE_COVERED = -2;

// Orients the closed pools of the layer (three points or more, ends within
// closed_tol) by how they nest: an outer path (inside an even number of
// the others) clockwise and a hole counter-clockwise, or the other way
// round when the rule is inverted. Without a rule given (rule_given
// false), the rule is the one the layer's outer paths follow by area:
// inverted when the area all the closed pools enclose together runs
// counter-clockwise (a mirrored object's paths, or a single path given
// that way round). A pool whose nesting is not the same all along it (it
// overlaps another rather than nesting), or that lies inside an odd
// number of others but not inside the same ones all along, stays as it
// runs. boxes holds a box round each pool's points; ccw gets
// for each pool whether it now runs counter-clockwise (false for the open
// ones). With `owner`, each hole (a closed pool that now runs against the
// rule) gets the pool number of the outline that holds it: of the pools
// that run as the rule's outlines and hold it all along, the one of least
// area, where the hole's outline crosses none of the pools round it;
// HOLE_COVERED where those pools fill its ground more than once (another
// outline covers the hole whole: the drawing shows no hole there); -1 for
// the outlines and for a hole that no one outline holds.
// Returns the rule used, true for inverted.
bool contour_orient_closed(PathLayer* layer, double closed_tol, bool rule_given, bool inverted,
                           const std::vector<DRect>& boxes, std::vector<char>& ccw,
                           std::vector<int>* owner = nullptr);

