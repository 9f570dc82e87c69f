// Operations on whole path layers.
#pragma once

#include "geometry/layer.h"

// Sets the nesting level of every pool: a closed pool gets the number of
// other closed pools that contain its test point (its first point, or its
// second when it is closed only from there); once any closed pool exists,
// every open pool gets -1. Returns the largest level (0 when there is
// none), -10 for a null layer.
int layr_set_nesting(PathLayer* layer, double tolerance);
