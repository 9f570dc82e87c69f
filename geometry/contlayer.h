// The steps of a layer offset that look at the layer as a whole
// (contour.cpp): before the offset, the closed paths oriented by how they
// nest among each other; after an inward offset, the loops made to read
// as the offset region by non-zero winding where they meet. Each step
// first asks what it can answer cheaply (the paths' areas and boxes, one
// ray per path) and does its work only where that finds something to do.
#pragma once

#include "geometry/layer.h"

#include <vector>

// Orients the closed pools of the layer (three points or more, ends within
// closed_tol) by how they nest: an outer path (inside an even number of
// the others) clockwise and a hole counter-clockwise, or the other way
// round when the rule is inverted. Without a rule given (rule_given
// false), the rule is the one the layer's outer paths follow by area:
// inverted when they mostly run counter-clockwise (a mirrored object's
// paths, or a single path given that way round). A pool whose nesting is
// not the same all along it (it overlaps another rather than nesting)
// stays as it runs. boxes holds a box round each pool's points; ccw gets
// for each pool whether it now runs counter-clockwise (false for the open
// ones). Returns the rule used, true for inverted.
bool contour_orient_closed(PathLayer* layer, double closed_tol, bool rule_given, bool inverted,
                           const std::vector<DRect>& boxes, std::vector<char>& ccw);

// The loops of an inward offset, each trimmed on its own, wind round the
// offset region once against the rule's holes (clockwise for the plain
// rule), but where the contour of a hole meets another loop or lies
// outside every outline's contour they would also enclose ground that
// belongs to no contour. Such groups of loops (loops whose boxes meet) are
// united into the outline of the region they leave together; the loops
// of other groups stay as they are. Pools marked POOLF_NOT_OFFSET and
// open pools are left alone. ccw tells for each pool whether it runs
// counter-clockwise. false when memory ran out.
bool contour_settle_inward(PathLayer* result, double closed_tol, bool inverted, const std::vector<char>& ccw);
