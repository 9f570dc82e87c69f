// Logo files: point files with the 90-byte header of version 512 and
// 20-byte point records (the stored form of geometry/vecfile), read into
// and written from path layers by their name.
#pragma once

#include "geometry/layer.h"
#include "geometry/vecfile.h"

#include <cstdint>

constexpr int LOGO_HEADER_SIZE = VECFILE_HEADER_SIZE;

// Reads the point records of the file into a new layer: a new pool starts
// at the first record and at every record of kind 1, the first record's
// code set to 1; records are copied in file order with their codes. With a
// header output (90 bytes) the file's header is copied there. A relative
// path names a file in the temporary directory. Null when the file cannot
// be opened, is no point file of version 512 or holds fewer records than
// its header claims, or when no layer can be had; when memory runs out
// later the paths read so far are returned.
PathLayer* logo_read(const char* path, uint8_t* header);

// Writes the layer as a point file, one pool after the other, the first
// point of every pool with code 1. Flag 2: code-15 points are removed from
// each pool first, a pool that was closed within 0.001 and no longer is
// gets its first point appended with code 2, and each pool's last point
// gets code 2. Flag 1: the layer is freed afterwards (also on failure).
// Flag 8: a relative path is taken as it stands, otherwise it names a file
// in the temporary directory. The header (the caller's 90 bytes, or one
// made with the count and box of the records) gets the number of records
// written. The loop starts are then marked by direction (1 clockwise, 129
// counter-clockwise). An existing file is overwritten in place, a missing
// one created. 0; -1 when the file can be neither opened nor created, -2
// when a write failed, -3 when memory ran out.
int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags);

struct DocContext;
struct DocObject;

// Painter of point-data objects (with shape fit and text on a path).
void logo_draw_object(DocContext* doc, DocObject* obj);
// Draws the object's temporary point file through the render stage; part
// selects the character or part; nothing when the file cannot be opened.
void logo_draw_tempfile(DocContext* doc, DocObject* obj, int part);
