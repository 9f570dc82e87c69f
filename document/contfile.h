// Contours of point files: the contour engine applied to the paths of an
// object that keeps its geometry as a point array or as a vector temporary
// file, for up to five distances at once, all resulting loops written into
// one contour file (a vector temporary file).
#pragma once

#include "geometry/geom.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct DocObject;

// One loop of the raw offsets of one distance.
struct ContourLoopRec {
    int32_t first;   // index of its first raw point
    int32_t last;    // index of its last raw point
    int16_t valid;   // 1
    int16_t closed;  // the source loop closes within the tolerance
    int16_t ccw;     // the source loop runs counter-clockwise
};

// The raw offsets of one distance, with the last point written.
struct ContourRaw {
    std::vector<PathPoint> points;
    PathPoint last{};
};

// Appends one raw offset point, or with index >= 0 rewrites that point;
// each point also goes to the debug trace. false when memory ran out.
bool contour_put_point(ContourRaw& raw, int32_t code, double x, double y, int32_t index = -1);

// Trims every loop of the table and appends the kept loops to the contour
// file (positioned at its end). side: the distance is positive; tolerance:
// the partner search distance. Returns the number of points written (or a
// negative code when a write failed or memory ran out); the number of
// loops written goes to *loops (may be null). A loop too short to trim is
// passed over; the later loops are trimmed all the same.
int calc_intersect(const ContourRaw& raw, FILE* contour, const std::vector<ContourLoopRec>& table, bool side,
                   double tolerance, int* loops);

// Contours the object's paths: the points given (count of them), or with
// count -1 the points of the object's source point file (its current
// point-file reference). new_file: create the contour file (at the
// object's contour path, point_file, when one is set, else as a new
// temporary file whose name is stored there); else append to the contour
// file at that path. no_file and in_memory are not used. unite: the loops
// of the contour file are united afterwards. Clears the object's
// contour_dirty at the end. Failures leave no file or the file as far as it
// was written, and are logged.
void calcContour(DocObject* obj, const PathPoint* points, int32_t count, int16_t new_file, int16_t no_file,
                 int16_t in_memory, int16_t unite);

// The contour of a vector temporary file by one distance (corners limited
// to 30 degrees, tolerance 1.0) into a new contour file whose path goes to
// contour_path (256 bytes). Returns the contour file's point count, 0 when
// nothing could be made.
int32_t contour_tempfile(const char* source, char* contour_path, double distance, int16_t unite, void* window);
