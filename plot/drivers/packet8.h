// The eight-byte packet writer (language 10): its packets, their checksum
// and the mantissa/exponent form of its tangents.
#pragma once

#include <cstdint>

constexpr int PACKET8_SIZE = 8;       // letter and two numbers
constexpr int PACKET8_WIRE_SIZE = 9;  // with the checksum

// The sum of the eight bytes modulo 256; with complement (RINT5 of the
// settings) and a sum above 127, its two's complement.
uint8_t packet8_checksum(const uint8_t packet[PACKET8_SIZE], bool complement);
// v as mantissa x 2^exponent: the mantissa scaled into 16383..32767 (0 for
// 0, exponent -127), rounded, with v's sign.
void packet8_mantissa(double v, int16_t* mantissa, int8_t* exponent);
// The integer layout: a as 32 bits, the low 24 bits of b, little-endian.
void packet8_int(char letter, int64_t a, int64_t b, uint8_t out[PACKET8_SIZE]);
// The float layout: mantissa (16 bits), exponent, a zero byte, mantissa,
// exponent.
void packet8_float(char letter, double a, double b, uint8_t out[PACKET8_SIZE]);
