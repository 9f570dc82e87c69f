// The six-byte packet writers (languages 9 and 15): the reader of their
// device's area answer, which the fuzz target and the tests call too.
#pragma once

#include <cstdint>

// The two 16-bit numbers of an area answer line of length bytes: four
// characters '@' + nibble each, most significant first, at offsets 2..5
// and 6..9. False (nothing stored) for a line shorter than ten bytes.
bool packet6_decode_area(const char* line, int length, uint16_t* first, uint16_t* second);
