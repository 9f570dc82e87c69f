// The registration-mark writers (languages 43 and 45): the mark block of
// an open plot window and its listener on the bus; a module's job request
// sets the marks through EV_PLOT_JOB_REQUEST (plot/jobrequest.h).
#pragma once

#include "core/bus.h"
#include "plot/jobrequest.h"

#include <cstdint>

struct DocContext;
struct PropPanel;

// One per open plot window of a mark language (PlotParams writer record).
struct MarkBlock {
    BusSubscriber* subscription;
    int16_t marks_on;    // marks are used for this job
    int16_t turned;      // inside a segment with marks and swapped axes
    int16_t menu_item;   // "Summagraphics Marker..." in the plot window's menu
    PropPanel* panel;    // the plot window's side panel
    int32_t panel_item;  // the check item "Marker anfahren"
    char label[128];
    int32_t count;                 // 2 .. 64
    double dist_x, dist_y;         // 30 .. 1300 mm
    double shift;                  // Y shift of the cut: the margin with marks, else 0
    double margin;                 // MARKER_SIZE + MARKER_DOC_DIST
};

// The mark listener (subscribed with the block as its user value).
int regmark_listener(uint32_t code, void* data, intptr_t block);
