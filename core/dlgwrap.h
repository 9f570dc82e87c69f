// Wrappers of the dialogs built as classes: each runs its dialog modally
// with a plain settings record, which gets the values back after OK.
#pragma once

#include <cstdint>

struct DocContext;
struct ContourSettings;
struct BusSubscriber;

// The automatic arrangement's record (one per program, tools/arrange.h);
// the settings dialog touches flags, width, height and spacing.
struct RectOptimizerSettings {
    int32_t flags;                // ARR_... of tools/arrange.h
    double width;                 // given layout width, mm ("Width")
    double height;                // given layout height, mm ("Height")
    double spacing;               // gap between the objects, mm ("Dist")
    BusSubscriber* subscription;  // the module's bus subscription
    int16_t settings_command;     // 794 once the menu bar is built, else 0
    int16_t arrange_command;      // 793 once the menu bar is built, else 0
};

// The point editor's lead-in flag settings (section "KerfStart").
struct KerfStartSettings {
    int32_t flags;        // 0x1 outside, 0x2 inside, 0x4 check for collisions
    double length;        // mm
    double angle;         // degrees
    double min_distance;  // collision distance, mm
};

// The arrangement's settings dialog (158) on the record's flags, height,
// width and spacing, which get the dialog's values after OK. 0 after OK
// and after cancel, -10 without a document, -20 without a record.
int dlg_optimize_options(DocContext* doc, RectOptimizerSettings* settings);

// The lead-in flag settings dialog (182) on flags, length, angle and
// minimum distance, which get the dialog's values after OK. 0 after OK
// and after cancel, -10 without a document, -20 without a record.
int dlg_kerf_start_options(DocContext* doc, KerfStartSettings* settings);

// The extended contour dialog for the document's selected object: 1 after
// OK (the record then holds the dialog's values), 2 after cancel or
// without a document or selection.
int dlg_contour_ex(DocContext* doc, ContourSettings* settings);

// The weeding-lines settings the plot options hand to their dialog.
struct WeedLinesSettings {
    int32_t weed_type;
    int32_t weed_flags;              // bits 0x1 .. 0x8 are the dialog's
    double dist_per_obj;             // mm
    double dist_around_obj;          // mm
};
// The weeding-lines dialog (151): 0 after OK (flags bits 0x1 to 0x8 and
// both distances updated), nonzero after cancel.
int dlg_weeding_lines(WeedLinesSettings* settings);
