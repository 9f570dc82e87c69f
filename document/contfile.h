// Contours of point files: the contour engine applied to the paths of an
// object that keeps its geometry as a point array or as a vector temporary
// file, for up to five distances at once, all resulting loops written into
// one contour file (a vector temporary file). Each distance is the layer
// offset of all the paths together (contour_offset_layer), as an object's
// contour in memory is made: the offset lines of the closed paths united
// by winding, so that loops of paths that lie close together or overlap
// give one outline.
#pragma once

#include "geometry/geom.h"

#include <cstdint>
#include <cstdio>

struct DocObject;

// Contours the object's paths: the points given (count of them), or with
// count -1 the points of the object's source point file (its current
// point-file reference). A path runs from a move to a close, to the point
// before the next move, or to the end; it is closed when its end lies
// within width / 240 of its start (in x and in y, the end then taken onto
// the start), else open. The corners are cut as the object's corner limit
// says. A single segment's contour is the segment moved by the distance.
// new_file: create the contour file (at the object's contour path,
// point_file, when one is set, else as a new temporary file whose name is
// stored there); else append to the contour file at that path. no_file
// and in_memory are not used. unite: the loops of the contour file are
// united afterwards. Clears the object's contour_dirty at the end.
// Failures leave no file or the file as far as it was written, and are
// logged.
void calcContour(DocObject* obj, const PathPoint* points, int32_t count, int16_t new_file, int16_t no_file,
                 int16_t in_memory, int16_t unite);

// The contour of a vector temporary file by one distance (corners limited
// to 30 degrees, tolerance 1.0) into a new contour file whose path goes to
// contour_path (256 bytes). Returns the contour file's point count, 0 when
// nothing could be made.
int32_t contour_tempfile(const char* source, char* contour_path, double distance, int16_t unite, void* window);
