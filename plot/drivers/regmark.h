// The registration-mark writers (languages 43 and 45): the mark block of
// an open plot window, its listener on the bus, and the record by which a
// module's job request sets the marks (EV_PLOT_JOB_REQUEST).
#pragma once

#include "core/bus.h"

#include <cstdint>

struct DocContext;
struct PropPanel;

// The record of EV_PLOT_JOB_REQUEST (tag MSGREC_MODULE) as far as the
// mark writers read it.
struct PlotJobRequestMsg {
    int32_t tag;   // MSGREC_MODULE
    int32_t size;  // sizeof
    DocContext* doc;
    int32_t zero;
    int32_t marks_on;  // registration marks used
    int32_t count;     // marks along the job
    double dist_x;     // distances between marks (mm)
    double dist_y;
};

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
