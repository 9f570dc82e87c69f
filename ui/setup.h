// The settings dialogs of the main window.
#pragma once

#include <cstdint>

struct DocContext;

// The general settings dialog ("E&instellungen..."): 1 when confirmed.
int16_t setup_general_dialog(DocContext* doc);

// The registration-mark layout that the mark dialog (189) edits.
struct MarkerParams {
    int32_t flags;  // MARKER_*
    int32_t count;  // marks along the job
    int32_t shape;  // 0 filled square, 1 cross
    double dist_x;  // distance between marks in x (mm)
    double dist_y;  // distance in y (mm)
};
enum : int32_t {
    MARKER_ASK_SHAPE = 0x1,  // the dialog asks for the shape instead of the count
    MARKER_LOAD = 0x2,       // load "MARKER_X", "MARKER_Y", "MARKER_COUNT", "MARKER_TYPE" first
    MARKER_NO_DIALOG = 0x4,  // no dialog: the values count as confirmed
};
// The mark dialog on the record: answers 0; g_dlg_ok says whether it was
// confirmed (the four keys are then written).
int16_t setup_marker_dialog(MarkerParams* params);
