// Helpers the dimension-line module shares between its drawing
// (tools/measdraw.cpp) and its mode (tools/meas.cpp). Not for other
// components.
#pragma once

#include <cstdint>
#include <string>

#include "tools/measset.h"

// The label of a length: `digits` fractional digits, or the length cut to
// a whole number with 0 digits; no unit.
std::string meas_format_length(double length, int32_t digits);
// Appends the eight pins of an object (none for a group member or a hidden
// partner).
void meas_append_pins(CObjectPinPointsInfoArray* pins, const DocObject* obj);
// Closes the fonts the labels opened.
void meas_draw_exit();
