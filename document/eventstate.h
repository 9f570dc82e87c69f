// The state of the document windows' event handling that outlives one
// event: one record for all windows (there is one pointer), kept by the
// window's event handler (ui/docevent.cpp) and by the editors that take a
// window's pointer events themselves (the in-place text editor, the point
// editor).
//
// The pointer's gesture: idle -> (a press in the drawing area) pressed with
// press_pending -> (a move of more than DOC_CLICK_SLOP pixels either way)
// a drag -> (the release) idle. A release while press_pending is still set
// is a click. A double click that selected something makes the next
// release do nothing.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocEventState {
    // Update events being handled; an update that arrives while it is
    // above 0 is not painted then: its area is invalidated again once the
    // running paint has ended.
    int16_t paint_nesting = 0;
    // The right button went down in a document window and has not come up.
    int16_t right_button_down = 0;
    // A double click selected an object: the next release only clears it.
    int16_t double_click_pending = 0;
    // The button went down in the drawing area and the pointer has not
    // moved more than DOC_CLICK_SLOP pixels from there: a release now is a
    // click.
    int16_t press_pending = 0;
};

// The record.
DocEventState& doc_events();

// The pixels the pointer may move after a press and still click.
constexpr int DOC_CLICK_SLOP = 3;
