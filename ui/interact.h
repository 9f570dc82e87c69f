// Interactive and numeric transforms of the selection in a document
// window: rotation, slant, scaling and distortion.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Rotates the selection by an angle the user enters ("&Drehen...").
void rotate_by_value_cmd(DocContext* doc);
// Slants the selection by an angle the user enters ("&Kursiv...").
void slant_by_value_cmd(DocContext* doc);

// The frame that dragging handle (0 top-left ... 7 left, clockwise) of the
// object from the saved frame by the pointer's travel since the press
// gives: corners keep the proportions along the dominant axis and never
// turn the frame inside out, edges move alone and stop where the width
// factor would pass 10 or 0.1.
DRect view_scale_frame(DocContext* doc, DocObject* obj, const DRect& saved, int handle);

// The interactive transforms of the current object, started, tracked and
// ended by the window's event handler; each begin sets its interaction
// state and does nothing for a locked object.
void view_scale_begin(DocContext* doc, DocObject* obj);
void view_scale_track(DocContext* doc, DocObject* obj);
void view_scale_end(DocContext* doc, DocObject* obj);
void view_rotate_begin(DocContext* doc, DocObject* obj);
void view_rotate_track(DocContext* doc, DocObject* obj);
void view_rotate_end(DocContext* doc, DocObject* obj);
void view_slant_begin(DocContext* doc, DocObject* obj);
void view_slant_track(DocContext* doc, DocObject* obj);
void view_slant_end(DocContext* doc, DocObject* obj);
void view_arc_begin(DocContext* doc, DocObject* obj);
void view_arc_track(DocContext* doc, DocObject* obj);
void view_arc_end(DocContext* doc, DocObject* obj);
void view_corners_begin(DocContext* doc, DocObject* obj);
void view_corners_track(DocContext* doc, DocObject* obj);
void view_corners_end(DocContext* doc, DocObject* obj);
void view_perspective_begin(DocContext* doc, DocObject* obj);
void view_perspective_track(DocContext* doc, DocObject* obj);
void view_perspective_end(DocContext* doc, DocObject* obj);
