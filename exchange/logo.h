// Logo files: point files with the 90-byte header of version 512 and
// 20-byte point records, read into and written from path layers.
#pragma once

#include "geometry/layer.h"

#include <cstdint>

constexpr int LOGO_HEADER_SIZE = 90;

// Reads the point records of the file into a new layer: a new pool starts
// at the first record and at every record of kind 1, the first record's
// code set to 1; records are copied in file order with their codes. With a
// header output (90 bytes) the file's header is copied there. Null when the
// file cannot be opened or memory runs out.
PathLayer* logo_read(const char* path, uint8_t* header);

// Writes the layer as a point file, one pool after the other, the first
// point of every pool with code 1. Flag 2: code-15 points are removed from
// each pool first, a pool that was closed within 0.001 and no longer is
// gets its first point appended with code 2, and each pool's last point
// gets code 2. Flag 1: the layer is freed afterwards. The loop starts are
// then marked by direction. 0, or -1 when the file cannot be created.
int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags);

struct DocContext;
struct DocObject;

// Painter of point-data objects (with shape fit and text on a path).
void logo_draw_object(DocContext* doc, DocObject* obj);
