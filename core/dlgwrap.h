// Wrappers of the dialogs built as classes: each runs its dialog modally
// with a plain settings record, which gets the values back after OK.
#pragma once

#include <cstdint>

struct DocContext;
struct ContourSettings;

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

// The output quality dialog (150 "Ausgabequalität", a slider 0 to 9) with
// the start value: the chosen quality 0 .. 9 after OK, -1 after cancel. The
// second argument is ignored.
int dlg_export_quality(int quality, int unused);
