// The path record writer (language 26): its records, little-endian field
// by field, with single-precision coordinates.
#pragma once

#include <cstdint>
#include <string>

// The job record: 0xFF, 0, the name's length + 20 (16 bits), the name (at
// most 104 characters), 20 zero bytes.
std::string recwriter_job_record(const char* name);
// The most points a path header can count (its 16-bit field).
constexpr int32_t RECWRITER_POINTS_MAX = 65535;
// The 35-byte path header with the number of points.
std::string recwriter_header(int32_t points);
// A 13-byte point record: the code's low byte, x, y and 2.0 as floats.
std::string recwriter_point(int32_t code, double x, double y);
