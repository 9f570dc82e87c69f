// The event handler of every document window: offers each event to the
// window's filters (its event filter, the layout fields' value event,
// keyboard nudging, the property panels, the open-window list, the guide
// lines) and routes the rest by kind: life cycle and painting to the
// document-window functions, mouse events to the tool strip, the rulers
// and the pointer interactions by the current tool, keys to a few
// shortcuts, menu commands to the dispatcher.
//
// The mouse state machine: idle -> (press in the drawing area) pressed
// with press_pending -> (a move of more than 3 pixels either way) a drag:
// an interaction, a move, a handle operation or a rubber band -> (release)
// its end step -> idle. A release while press_pending is still set is a
// click. A double click selects and opens, and makes the next release do
// nothing.
//
// A window whose document the plot window is working on is busy: it
// ignores clicks, drags, double clicks, its close box, Tab, F2 and Enter,
// but paints and runs menu commands.
//
// User-interface thread only; the flags below serve all document windows
// at once.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

// Update events being handled; an update that arrives while it is above 0
// is not painted then: its area is invalidated again once the running
// paint has ended.
extern int16_t paint_nesting;
// The right button went down in a document window and has not come up.
extern int16_t right_button_down;
// A double click selected an object: the next release only clears it.
extern int16_t double_click_pending;
// The button went down in the drawing area and the pointer has not moved
// more than 3 pixels from there: a release now is a click.
extern int16_t press_pending;

// The pixels the pointer may move after a press and still click.
constexpr int DOC_CLICK_SLOP = 3;

// Receives every event of a document window; 0.
long app_doc_event_handler(WINDOW win, EVENT* ep);
