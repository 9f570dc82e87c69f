// The point editor's construction aids: the reference point of tool 8,
// the mirror line of tool 9 and the projection line of tool 10 (infinite
// lines through two points), and the alignment box of tool 46. All are
// drawn over the view in exclusive-or mode, so drawing one twice removes
// it; they live in the editor's record and are reset on entry (the box
// keeps its last value).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "pointedit/digistore.h"

struct DocContext;

// Interaction states of the window while an aid is dragged.
constexpr int32_t DIGI_IA_REFPOINT = 18;
constexpr int32_t DIGI_IA_GUIDE = 19;
// The pixel box within which a mark or point is grabbed or snapped, and
// the distance within which a line is grabbed as a whole.
constexpr int DIGI_GRAB_PIXELS = 12;
constexpr int DIGI_LINE_GRAB_PIXELS = 8;
// Lines: 0 the mirror line (tool 9), 1 the projection line (tool 10).
enum : int { DIGI_LINE_MIRROR = 0, DIGI_LINE_PROJECTION = 1 };
// Palette codes of the alignment box: H..N align, ] sets the box, _ is
// accepted without effect.
constexpr int32_t DIGI_ALIGN_FIRST = 'H';
constexpr int32_t DIGI_ALIGN_LAST = 'N';
constexpr int32_t DIGI_ALIGN_SET_BOX = ']';
constexpr int32_t DIGI_ALIGN_NOTHING = '_';

// Reference point (tool 8): press 1 when its mark was grabbed (state 18).
int digi_refpoint_press(DocContext* doc);
void digi_refpoint_drag(DocContext* doc);
void digi_refpoint_draw(DocContext* doc);
// Release of a reference point drag: state 0.
void digi_drag_end(DocContext* doc);

// Guide lines: press 1 when grabbed (state 19); for tool 10 the test
// position is the press position `at` (world), else the pointer.
int digi_guide_press(DocContext* doc, int tool, DPoint at);
void digi_guide_drag(DocContext* doc);
void digi_guide_release(DocContext* doc);
void digi_guide_draw(DocContext* doc, int line);
// The two points where the infinite line crosses the clip rectangle: the
// bottom crossing first (for a horizontal line the left one).
void digi_guide_clip(const DigiLine& line, DPoint out[2], const DRect& clip);
// The position of the first shown loop point within 12 pixels of the
// pointer: 1 when found.
int digi_snap_point(DocContext* doc, DPoint* out);

// Alignment box.
void digi_align_box_set(DocContext* doc, int from_frame);
void digi_align_selection(DocContext* doc, int32_t code);
void digi_align_box_draw(DocContext* doc);

// Draws (or removes) the aid of the current tool: tool 8 the reference
// point, 9 and 10 their lines, 46 the box. The repaint and the tool switch
// call it.
void digi_aids_draw(DocContext* doc, int32_t tool);
// The line's angle in degrees folded into (-90, 90).
double digi_guide_angle(const DigiLine& line);
