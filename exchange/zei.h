// The records of the allied plot file (.ZEI), written by its export writer
// (exchange/expzei.cpp, the type-8 row of the export class table). Each call
// appends the record's bytes (16-bit values signed, little-endian).
#pragma once

#include "geometry/geom.h"

#include <cstdint>
#include <vector>

using ZeiBytes = std::vector<uint8_t>;

// The 162-byte layer header: layer number, colour text "000001" and the
// colour's name in 20 characters, width and height texts "%6u" (only the
// leading characters of what does not fit).
void zei_layer_header(ZeiBytes& out, int layer_number, const char* colour_name, int width, int height);
// 301, the width, 0.
void zei_start_record(ZeiBytes& out, int width);
// The path record of n points (nothing for none); the current position
// (mm) moves by each truncated step.
void zei_path(ZeiBytes& out, const PathPoint* points, int n, double* x, double* y);
// 0, 0, 0, 110, " 214".
void zei_layer_end(ZeiBytes& out);
// 110, " 216".
void zei_file_end(ZeiBytes& out);
// Zero bytes that bring a file of `total` bytes (out's included) to a
// multiple of 512.
void zei_pad(ZeiBytes& out, int64_t total);
