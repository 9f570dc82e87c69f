// The point editor's loop order tool (tool 58): labels with each visible
// loop's number, new numbers given by clicking loops one after the other,
// and the palette's commands that apply, reverse, swap or move the
// numbered loops. Its state exists only while the tool is current.
//
// Undo record (action 19), little-endian: before the first mark one int32
// per loop, the position it is moved to; after it the int32 count of
// numbered loops and one int32 per loop, its new number or -1.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct UndoEntry;

constexpr int32_t DIGI_UNDO_ORDER = 19;  // "Loopreihenfolge"
// Palette buttons of the tool.
enum : int32_t {
    DIGI_ORDER_APPLY = 23,
    DIGI_ORDER_RESET = 24,
    DIGI_ORDER_APPLY_TOO = 59,
    DIGI_ORDER_TO_END = 60,
    DIGI_ORDER_SWAP = 61,
    DIGI_ORDER_REVERSE = 62,
};

// The tool's state.
struct LoopOrderState {
    XVT_FNTID font = nullptr;      // "fixed", 10 points
    RCT own_box{}, new_box{};      // label boxes relative to a loop's first point
    PNT own_text{}, new_text{};    // text positions, likewise
    int32_t digits = 1;            // field width of the numbers
    std::vector<int32_t> numbers;  // new 0-based position per loop, -1 none
    int32_t numbered = 0;
};

// The state while tool 58 is current; null otherwise.
LoopOrderState* digi_order_state();

// 1 when the tool could begin (points deselected, numbering reset), 0
// without memory.
int16_t digi_order_begin(DocContext* doc);
void digi_order_end(DocContext* doc);
void digi_order_reset(DocContext* doc);
// Draws the labels of one loop or, with -1, of all visible loops.
void digi_order_draw(DocContext* doc, int loop);
// A press with the tool: the loop under the pointer gets the next number
// or loses its own.
void digi_order_press(DocContext* doc);
// Enter applies; 1 when the key was taken.
int digi_order_key(DocContext* doc, int key);
void digi_order_apply(DocContext* doc);
// Moves the loops numbered 0..count-1 to the front in that order, the
// others behind them as they stood; layers follow the new neighbours. 1,
// 0 (with a beep) for count 0.
int digi_reorder_loops(DocContext* doc, const int32_t* numbers, int count);
int16_t digi_order_undo(DocContext* doc, UndoEntry* entry, int mode);
