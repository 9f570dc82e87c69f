// The settings dialogs of the export quality (150), the weeding lines
// (151) and the lead-in flags (182): each edits the values it was given
// and hands them back only after OK. One dialog object lives for one run;
// user-interface thread.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

enum : int {
    DLG_EXPORT_QUALITY = 150,
    DLG_WEEDING_LINES = 151,
    DLG_KERF_START = 182,
};

// "Ausgabequalität": the slider 1074 from "niedrig" to "hoch".
class CDlgExportQuality {
  public:
    enum : int { CTL_SLIDER = 1074, QUALITY_MAX = 9 };
    explicit CDlgExportQuality(int quality_ = 0) : quality(quality_) {}
    // 1 after OK (quality holds the slider's position), 0 after cancel.
    int DoModal();

    int32_t quality;  // 0 .. 9

  private:
    static long Handler(WINDOW dlg, EVENT* ev);
};

// "Entgitterungslinien": four check boxes for the flag bits 0 to 3 and the
// distances of all fields and of the other fields.
class CDlgWeedingLines {
  public:
    enum : int {
        CTL_BETWEEN_LINES = 1077,  // bit 0 "Zwischen Zeilen"
        CTL_LINE_MIDDLE = 1078,    // bit 1 "In Zeilenmitte"
        CTL_FRAME = 1080,          // bit 2 "Rahmen um Felder"
        CTL_EQUAL = 1079,          // bit 3 "Gleiche Linienabstände"
        CTL_DIST_ALL = 1003,
        CTL_DIST_OTHER = 1004,
    };
    int DoModal();

    int32_t check[4] = {0, 0, 0, 0};  // flag bits 0 .. 3
    double dist_all = 0;              // mm
    double dist_other = 0;            // mm

  private:
    static long Handler(WINDOW dlg, EVENT* ev);
};

// "Einstellungen Anschnittfahnen": outside or inside, length, angle and
// the overlap check with its minimum distance.
class CDlgKerfStartOptions {
  public:
    enum : int {
        CTL_OUTSIDE = 1084,
        CTL_INSIDE = 1083,
        CTL_LENGTH = 1003,
        CTL_ANGLE = 1004,
        CTL_CHECK_OVERLAP = 1085,
        CTL_MIN_DISTANCE = 1005,
    };
    // Flag bits of the lead-in record.
    enum : int32_t { KERF_OUTSIDE = 1, KERF_INSIDE = 2, KERF_CHECK_OVERLAP = 4 };

    // Inside when the flags hold 2, else outside; the overlap check when
    // they hold 4.
    void SetOptions(int32_t flags, double length_, double angle_, double min_distance_);
    // The flags made anew (1 or 2, plus 4); every pointer may be null.
    void GetOptions(int32_t* flags, double* length_, double* angle_, double* min_distance_) const;
    int DoModal();

    double angle = 45.0;
    double length = 5.0;
    int32_t side = 0;  // 0 outside, 1 inside
    int32_t check_overlap = 0;
    double min_distance = 2.0;

  private:
    static long Handler(WINDOW dlg, EVENT* ev);
};
