// The point editor's two rectangles: the editor frame of the edited
// object (the box that becomes the object's position and size when the
// loops are written back; taken from the margin guides, undoable, checked
// before the object is stored) and the scale frame of tool 7 around the
// selected loops, whose eight handles are dragged to scale them.
//
// Stored form of the frame undo entry: mark 1, the frame before; mark 2,
// the frame after; each a 48-byte block of six little-endian doubles
// (bottom, left, top, right and two further values copied unchanged).
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct UndoEntry;

constexpr int32_t DIGI_UNDO_SCALE = 18;     // "Skalieren"
constexpr int32_t DIGI_UNDO_FIT_SIZE = 61;  // "Größe anpassen"
constexpr int DIGI_STR_BAD_FRAME = 2059;    // "Ungültige Größeneinstellung !"
constexpr int DIGI_STR_SCALE_TITLE = 2328;  // "Punkte umgrößern..."
constexpr int DIGI_FRAME_STORED_SIZE = 48;
// Object flag set when the frame has a width or height of exactly 0.
constexpr uint32_t DIGI_OBJF_FLAT_FRAME = 0x4;
// A handle is hit within this many pixels.
constexpr int DIGI_HANDLE_PIXELS = 12;

// The editor frame.
int digi_fit_size(DocContext* doc);
void digi_undo_frame(DocContext* doc, int after);
int16_t digi_undo_restore_frame(DocContext* doc, UndoEntry* entry, int mode);
// 1 when the frame is valid; 0 after message 2059.
int16_t digi_check_frame(DocContext* doc);

// The scale frame: computed around the selected loops (1 when one is
// selected) and drawn in exclusive-or mode (drawing twice erases).
int16_t digi_scale_frame_calc(DocContext* doc);
int16_t digi_scale_frame_draw(DocContext* doc, int erase);
// A handle drag: begin on handle (column, row), 0 left/bottom, 1 middle,
// 2 right/top; the scaling itself with its undo entry.
void digi_scale_begin(DocContext* doc, int column, int row);
int digi_scale_apply(DocContext* doc, double old_x, double old_y, double new_x, double new_y, double fx, double fy);
// The position-and-size dialog on the frame: -1 without a drawn frame.
int digi_scale_dialog(DocContext* doc);
// The undo hook while tool 7 is current.
void digi_scale_hook(DocContext* doc, int32_t code, UndoEntry* entry);

// Pointer handling of tool 7 (state 11 while a handle is dragged).
int digi_scale_press(DocContext* doc);
void digi_scale_drag(DocContext* doc);
void digi_scale_release(DocContext* doc);
// Tool 7 chosen (hook installed, frame computed) or left.
void digi_scale_tool(DocContext* doc, int chosen);
// The current factors of a handle drag (1, 1 without one).
void digi_scale_factors(double* sx, double* sy);
