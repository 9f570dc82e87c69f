// Corner trimming at crossings: where the outline of a first vector
// temporary file crosses that of a second, the first outline's corner next
// to each crossing is cut along the bisector of the two outlines' pieces
// that leave the crossing.
#pragma once

#include "geometry/layer.h"
#include "geometry/polycross.h"

#include <cstdint>

// Trims the outline of file A at its crossings with file B; cut rays are
// ray_length long. File A is rewritten with its trimmed outline, file B is
// left prepared, oriented and compacted. 0; -1 when file A cannot be read
// back into a layer; another negative code (polycross.h) when the
// operation was abandoned.
int32_t poly_trim_corners(const char* path_a, const char* path_b, double ray_length);

// The trimming on file A's outline held as a layer of one pool per loop of
// the file (in file order), with the crossing lists of the two files as the
// search and both classifications left them: inserts the crossing points,
// computes each cut direction and cuts. List A's records then give the
// pool index of their point (seg), the pool (other_loop) and the cut
// direction in radians (next_x). POLY_OK or a negative code.
int32_t poly_trim_layer(PathLayer* layer, PolyCrossList& list_a, const PolyCrossList& list_b, double ray_length);

// Cuts the corner at record i of list A (after the insertion): 1 when the
// cut ray meets the pool in the first search, 2 in the second, -1 or -2
// when it meets nothing.
int32_t poly_trim_corner(int32_t i, const PolyCrossList& list_a, PathLayer* layer, double ray_length);
