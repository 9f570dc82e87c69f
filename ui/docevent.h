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
// The flags of the gesture, which serve all document windows at once, are
// document/eventstate.h's record.
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

// Receives every event of a document window; 0.
long app_doc_event_handler(WINDOW win, EVENT* ep);
