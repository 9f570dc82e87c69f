// Numbers stored by other programs, as native doubles.
#pragma once

#include <cstdint>

// A 4-byte Microsoft Binary Format single (bytes in storage order: three
// mantissa bytes, low first, the sign in bit 7 of the third, then the
// exponent byte).
double sys_mbf_to_double(const uint8_t* p);

// A 12-byte big-endian extended real (sign and 15-bit exponent, two unused
// bytes, 64-bit mantissa with its explicit integer bit) into *dest.
void sys_be_extended_to_double(const uint8_t* p, double* dest);
