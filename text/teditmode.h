// The sub-modes of the in-place text editor: the switch between the tools
// of the text-edit strip and the three character frames (slant, line spacing, move and scale) with their pointer
// drags and numeric entries.
//
// A frame sub-mode owns one frame record from the switch into it until the
// switch out of it. Frames are drawn in exclusive or, so drawing one twice
// erases it; the drawing tools of the window are restored afterwards. The
// sub-modes write their figures into the window's status values
// (DocContext::measure), which the editor's panel shows.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// Tools of the text-edit strip (sub-modes and actions).
enum : int32_t {
    TEDIT_TOOL_ZOOM = 2,
    TEDIT_TOOL_CLOSE = 3,
    TEDIT_TOOL_COLOUR = 37,
    TEDIT_TOOL_SLANT = 42,
    TEDIT_TOOL_PREV_ATTRS = 51,
    TEDIT_TOOL_ATTRS = 52,
    TEDIT_TOOL_SPACING = 63,
    TEDIT_TOOL_SUBSCRIPT = 64,
    TEDIT_TOOL_SUPERSCRIPT = 65,
    TEDIT_TOOL_ALIGN = 66,
    TEDIT_TOOL_EDIT = 67,
    TEDIT_TOOL_FIT = 68,
    // Items of the alignment palette: left, centre, right, block.
    TEDIT_TOOL_ALIGN_LEFT = 69,
    TEDIT_TOOL_ALIGN_CENTRE = 70,
    TEDIT_TOOL_ALIGN_RIGHT = 71,
    TEDIT_TOOL_ALIGN_BLOCK = 98,
};

// The window's interaction state during a line-spacing drag (the slant,
// move and scale drags use IA_SLANT, IA_MOVE and IA_SCALE).
constexpr int32_t TEDIT_IA_SPACING = 5;

// Flags of a frame record.
enum : int32_t {
    TEDIT_FRAME_SHOWN = 0x1,
    TEDIT_FRAME_DRAGGING = 0x2,
    TEDIT_FRAME_NO_MOVE = 0x4,
};

// ------------------------------------------------------------ the switch

// Switches the editor to a tool of its strip (or performs its action).
// The palettes of the sub-modes are window code (ui/teditpalette.h),
// reached through the editor's window slots (text/teditinput.h).
void tedit_set_submode(DocContext* doc, int tool);

// ------------------------------------------------------------ actions

// Halves the current attributes' size and moves their baseline down
// (sub 1) or up (sub 0); the selection is not touched.
void tedit_sub_super(DocContext* doc, int sub);
// The colour dialog for the current attributes, applied to the selection
// when confirmed.
void tedit_choose_colour(DocContext* doc);
// The attributes of the run before the selection, applied to it.
void tedit_take_prev_attrs(DocContext* doc);

// ------------------------------------------------------------ slant

int tedit_slant_begin(DocContext* doc);
void tedit_slant_end(DocContext* doc);
void tedit_slant_frame(DocContext* doc);
void tedit_slant_draw(DocContext* doc, int recompute);
int tedit_slant_press(DocContext* doc);
void tedit_slant_drag(DocContext* doc);
void tedit_slant_release(DocContext* doc);
void tedit_slant_dialog(DocContext* doc);

// ------------------------------------------------------------ line spacing

int tedit_spacing_begin(DocContext* doc);
void tedit_spacing_end(DocContext* doc);
void tedit_spacing_handles(DocContext* doc);
void tedit_spacing_draw(DocContext* doc, int recompute);
int tedit_spacing_press(DocContext* doc);
void tedit_spacing_drag(DocContext* doc);
void tedit_spacing_release(DocContext* doc);
void tedit_spacing_dialog(DocContext* doc);

// ------------------------------------------------------------ move and scale

int tedit_fit_begin(DocContext* doc);
void tedit_fit_end(DocContext* doc);
void tedit_fit_frame(DocContext* doc);
void tedit_fit_draw(DocContext* doc, int recompute);
int tedit_fit_press(DocContext* doc);
void tedit_move_drag(DocContext* doc);
void tedit_move_release(DocContext* doc);
void tedit_scale_drag(DocContext* doc);
void tedit_scale_release(DocContext* doc);

// ------------------------------------------------------------ the editor's calls

// Draws the frame of the current sub-mode again (after a full redraw of
// the text).
void tedit_submode_redraw(DocContext* doc);
// Takes the frame of the current sub-mode off the screen before the window
// repaints (the repaint's full redraw of the text draws it anew).
void tedit_submode_hide(DocContext* doc);
// Frees the frame of a running sub-mode without drawing (the editor
// closes).
void tedit_submode_free(DocContext* doc);
