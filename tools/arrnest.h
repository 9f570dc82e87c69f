// The nesting behind the automatic arrangement: rectangular parts on long
// panels, laid out by libnest2d (Clipper geometry, NLopt optimiser). The
// only module that sees the library; it works in whole micrometres.
//
// A panel's width axis is the parts' x axis, its length axis their y axis.
// Parts never overlap and stay inside the panel's width; every part either
// gets a place or the run fails as a whole.
#pragma once

#include <cstdint>
#include <vector>

// One part: its size across (width) and along (length) the panel, in
// millimetres, and whether it may be turned by 90 degrees.
struct NestPart {
    double width;
    double length;
    bool turnable;
};

// Where a part went: its corner nearest the panel's corner along the width
// and the length (millimetres; parts on a further panel lie behind the
// length used on the panels before), its size as placed and whether the
// library turned it.
struct NestPlacement {
    double width_at;
    double length_at;
    double placed_width;
    double placed_length;
    bool turned;
    int32_t panel;
};

// Results of nest_parts.
enum : int {
    NEST_OK = 0,
    NEST_TOO_WIDE = -1,    // a part is wider than the panel in every allowed turn
    NEST_FAILED = -2,      // the library failed or left a part without a place
    NEST_BAD_INPUT = -3,   // no parts, a size not above 0, a panel not above 0
};

struct NestRun {
    double panel_width;         // mm
    double panel_length;        // mm
    double max_seconds;         // the library stops searching after this
    int32_t bad_part = -1;      // out: the part of NEST_TOO_WIDE
    int32_t panels_used = 0;    // out
    double length_used = 0;     // out: mm along the length, all panels
};

// Lays the parts out; out gets one placement per part in the parts' order.
// Nothing of out is valid unless NEST_OK is returned.
int nest_parts(const std::vector<NestPart>& parts, NestRun& run, std::vector<NestPlacement>& out);
