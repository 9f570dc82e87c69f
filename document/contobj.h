// The contour attribute of objects: the contour lines an object with its
// additional contours on shows and outputs beside its outline, made by the
// contour engine (geometry/contour.h) from the object's five distances
// whenever the render stage draws it, so they follow every change.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineContainer;
struct PathLayer;

// Replaces each layer of the container by the object's outline (when it
// keeps it) plus its contour lines at its contour distances divided by
// `divisor` (0 counts as 1), scaled with the groups that hold the object
// and negated once per mirror flag. 0, -10 without a container, -20 when
// a contour cannot be made (the layers not yet done stay as they were).
int contour_object_outlines(DocContext* doc, DocObject* obj, OutlineContainer* cnta, double divisor,
                            uint32_t job_flags);

// The same for one layer: a new layer, or null when a contour cannot be
// made.
PathLayer* contour_object_layer(DocContext* doc, DocObject* obj, PathLayer* layer, double divisor);

// The sort order of the five distances: ascending, values below 0.001 in
// magnitude count as 0 and sort after every other (they are set to 0).
int contour_distance_compare(const void* a, const void* b);

// Dialog 136 "Kontur" and its controls.
enum : int {
    DLG_CONTOUR_OBJECT = 136,
    CONTDLG_OK = 1,
    CONTDLG_CANCEL = 2,
    CONTDLG_DIST_FIRST = 4,  // 4 to 8: the five distances
    CONTDLG_DIST_LAST = 8,
    CONTDLG_OWN = 9,          // "Orginal Kontur"
    CONTDLG_ADDITIONAL = 10,  // "zusätzl. Konturen"
    CONTDLG_CORNERS = 11,     // "spitze Ecken abschneiden"
    CONTDLG_ANGLE = 12,       // "Grenzwinkel:"
    CONTDLG_LOOPS = 14,       // "Looprichtung kontrollieren"
    CONTDLG_MERGE = 18,       // "Kontur verschmelzen"
};

// Dialog 136 on the first selected object: its five distances and contour
// switches. A selected object that refuses contours: a beep, nothing
// else. 1 after OK (the object changed under one undo record), else 0.
int contour_object_dlg(DocContext* doc);
long get_contour_cb(WINDOW dlg, EVENT* ev);
