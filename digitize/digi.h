// The point editor: what other components call.
#pragma once

struct DocContext;

// The union of all loop bounds of the edited object into its box.
void digi_object_bounds(DocContext* doc);
// The point editor's own point history: position and end.
#include <cstdint>
void digi_point_history(DocContext* doc, int32_t* pos, int32_t* end);

// Start and end of the point editor; 0.
int digi_init();
int digi_exit();

struct DRect;
// Leaves the point editor when its window closes (flag 1).
void digi_leave_on_close(DocContext* doc, int closing);
// The extent of the edited symbol: 0 or more with the box, negative
// without one.
int digi_get_extent_rect(DocContext* doc, DRect* out);
// A menu command in point-editor mode: 1 taken, 0 for the ordinary
// handling.
int16_t digi_menu_command(DocContext* doc, int16_t command);

// Enters the point editor for the window's current object, or leaves it
// when the window is in the point editor; 0.
int digi_toggle_mode(DocContext* doc);
// Selects (1) or deselects (0) all loops and points of the edited object.
void digi_select_all(DocContext* doc, int select);
// Gives every selected point of the edited object the point type.
void digi_set_point_type(DocContext* doc, int type);

// Draws the object under point editing into its window.
void digi_redraw(DocContext* doc);
// Removes the editor's rubber input line (when it is shown) before a
// repaint.
void digi_hide_input_line(DocContext* doc);
