// Wrappers of the settings dialogs built as classes: each runs its dialog
// modally with a plain settings record, which gets the values back only
// after OK.
#pragma once

#include <cstdint>

struct DocContext;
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

// The arrangement's settings dialog (158, tools/arrange.h) on the record's
// flags, height, width and spacing, which get the dialog's values after
// OK. 0 after OK and after cancel, -10 without a document, -20 without a
// record.
int dlg_optimize_options(DocContext* doc, RectOptimizerSettings* settings);

// The output quality of an export, 0 to 9 (a start value above 9 shows 9):
// the new quality after OK, -1 after cancel. The second argument is not
// used.
int dlg_export_quality(int quality, long unused = 0);

// The weeding-lines settings the plot options hand to their dialog.
struct WeedLinesSettings {
    int32_t weed_type;       // not touched
    int32_t weed_flags;      // bits 0x1 .. 0x8 are the dialog's, the others stay
    double dist_per_obj;     // mm, the distance of the other fields
    double dist_around_obj;  // mm, the distance of all fields
};
// The weeding-lines dialog (151): 0 after OK (flags bits 0x1 to 0x8 and
// both distances updated), -1 after cancel with the record unchanged.
int dlg_weeding_lines(WeedLinesSettings* settings);

// The lead-in flag settings of the point editor (settings section
// "KerfStart").
struct KerfStartSettings {
    int32_t flags;        // 1 outside, 2 inside, 4 check for overlaps
    double length;        // mm
    double angle;         // degrees
    double min_distance;  // mm
};
// The lead-in flag dialog (182). 0 after OK (the record holds the dialog's
// values; the flags are made anew: 1 or 2, plus 4) and after cancel (the
// record unchanged); -10 without a document, -20 without a record.
int dlg_kerf_start_options(DocContext* doc, KerfStartSettings* settings);
