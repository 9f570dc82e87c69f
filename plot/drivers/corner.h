// The corner-marking PU/PD writer (language 53): how it classifies the
// corners of a path before sending it.
#pragma once

#include <cstdint>

// Marks in a point's code: the turn is below the lower limit ("IE") or
// above the upper one ("AE").
constexpr int32_t CORNER_MARK_INSIDE = 0x100;
constexpr int32_t CORNER_MARK_OUTSIDE = 0x200;

// The limits of a straightness tolerance in degrees (RINT1 of the
// settings): 180 - tolerance but at most 175, 180 + tolerance but at least
// 185.
void corner_limits(int32_t tolerance, double* low, double* high);
// The mark of a corner between the directions a and b (degrees): the turn
// b - a in 0..360 against the limits; 0 for none.
int32_t corner_mark(double a_deg, double b_deg, double low, double high);
