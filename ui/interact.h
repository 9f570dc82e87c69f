// Interactive and numeric transforms of the selection in a document
// window: rotation, slant, scaling and distortion.
#pragma once

struct DocContext;
struct DocObject;

// Rotates the selection by an angle the user enters ("&Drehen...").
void rotate_by_value_cmd(DocContext* doc);
// Slants the selection by an angle the user enters ("&Kursiv...").
void slant_by_value_cmd(DocContext* doc);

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
