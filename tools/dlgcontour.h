// The extended contour dialog (204, "Kontur") of the contour command: up to
// five contour lines with their distances and colours, the original
// outline, contours as objects of their own, cut corners, the loop
// direction and merging. It keeps its window position in the settings
// section "DialogPos". User-interface thread.
#pragma once

#include "document/outlinecmd.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

constexpr int DLG_CONTOUR_EX = 204;

class CDlgContourEx {
  public:
    enum : int {
        CTL_ORIGINAL = 9,      // bit 0
        CTL_ADDITIONAL = 10,   // bit 1
        CTL_AS_OBJECTS = 16,   // bit 2
        CTL_CUT_CORNERS = 11,  // bit 3
        CTL_LOOP_DIR = 14,     // bit 4
        CTL_MERGE = 18,        // bit 5
        CTL_ROUND = 15,        // bit 6 (beyond the right edge)
        CTL_ANGLE = 12,
        CTL_DIST_FIRST = 4,  // 4 .. 8, lines 1 .. 5
        CTL_SWATCH_OWN = 23,
        CTL_NAME_OWN = 27,
        TIMER_ID = 1232,
        TIMER_MS = 500,
    };
    // The controls of line i (1 .. 5): colour button, swatch, name.
    static int ColourButton(int line);
    static int Swatch(int line);
    static int Name(int line);

    // Takes bits 0 to 6, the limit angle and the distances of lines 1 to 5
    // from the record, and keeps a working copy of it.
    void SetContourData(const ContourSettings* settings);
    // Bits 0 to 6 (the other bits of the flag word stay), the distances and
    // the angle into the working copy, which is then copied to the record.
    void GetContourData(ContourSettings* settings);
    // Reads the controls, sets the check boxes, enables the distances
    // (with "zusätzliche Kontur") and the colours (with that and "Kontur
    // als eigenes Objekt") and repaints the swatches.
    void UpdateControls();
    // 1 after OK, 0 after cancel.
    int DoModal();

    uint8_t check[7] = {0, 0, 0, 0, 0, 0, 0};
    double distance[5] = {0, 0, 0, 0, 0};
    int32_t angle = 0;
    ContourSettings data{};
    long timer = -1;
    WINDOW dlg = NULL_WIN;

  private:
    static long Handler(WINDOW dlg, EVENT* ev);
    void Control(int id);
    bool Exchange(bool save);
    void PaintSwatches();
};

// Runs the dialog for the document's current object with the record: 1
// after OK (the record holds the dialog's values), 2 after cancel, without
// a document or without a current object.
int dlg_contour_ex(DocContext* doc, ContourSettings* settings);
