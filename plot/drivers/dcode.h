// The D-code writers (languages 16, 20 and 51): the point record of
// language 20, which the tests read byte by byte.
#pragma once

#include <cstdint>

// A point record: the code's low byte, a zero byte, x and y as VAX
// F_floating values.
constexpr int DCODE_RECORD_SIZE = 10;

// v rounded to a single float (beyond its range: the largest one) in the
// VAX F_floating byte order: with b0..b3 the little-endian bytes of the
// IEEE single, b2, b3 + 1, b0, b1; 0.0 is four zero bytes.
void dcode_vax_float(double v, char out[4]);
void dcode_record(int32_t code, double x, double y, char out[DCODE_RECORD_SIZE]);
