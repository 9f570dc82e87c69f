// The record of the property panels' messages on the bus
// (PANEL_MSG_ITEM_CHANGED, PANEL_MSG_DESTROY) and of the plot window's
// EV_PLOT_PANEL_BEGIN.
#pragma once

#include <cstdint>

struct PropPanel;

struct MsgWindowRec {
    int32_t tag;   // MSGREC_WINDOW
    int32_t size;  // sizeof
    void* data;    // the panel window's data: its DocContext for document windows
    int32_t zero;
    PropPanel* panel;
    int32_t item;
    int16_t value;  // the new state of a toggle, 1 for a click
    int16_t control;
    int16_t shift;
};
