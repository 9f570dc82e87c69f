// Overlap and trapping of two objects ("Überl&appung..."): of the two
// selected objects the one earlier in the object list is the lower one.
// "Silhouette" makes the lower object the union of both and deletes the
// upper one; "Innen" the common area, the upper deleted; "Überlappung"
// cuts the upper object (grown by a distance, or shrunk with
// "Unterfüllen") out of the lower one; "Überfüllen" cuts it out and grows
// the upper object into the lower one by the distance. The results are
// outline objects in the place of the objects they replace, one layer per
// colour of the lower object; the whole change is one undo step.
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;

// Dialog 154 and its controls; bitmaps of its pictures.
enum : int {
    DLG_OVERLAP = 154,
    OVERLAP_CTL_OK = 1,
    OVERLAP_CTL_CANCEL = 2,
    OVERLAP_CTL_SILHOUETTE = 4,
    OVERLAP_CTL_OVERLAP = 5,
    OVERLAP_CTL_INSIDE = 6,
    OVERLAP_CTL_DISTANCE = 7,
    OVERLAP_CTL_UNDERFILL = 9,
    OVERLAP_CTL_OVERFILL = 10,
    OVERLAP_CTL_PICTURE = 1000,  // 1000 to 1003
    OVERLAP_BITMAP_FIRST = 200,  // 200 to 203
};

// Undo actions ("Überlappung", "Silhouette", "Innen").
enum : int32_t {
    TRAP_ACT_OVERLAP = 36,
    TRAP_ACT_SILHOUETTE = 37,
    TRAP_ACT_INSIDE = 38,
};

// Return codes.
enum : int {
    TRAP_ERR_LOWER_LAYERS = -10,  // overfill: the lower object has not one colour
    TRAP_ERR_UPPER_LAYERS = -20,  // the upper object has not one colour
    TRAP_ERR_REFUSED = -30,       // an object is missing or refuses
    TRAP_ERR_CANCELLED = -40,     // the dialog was not confirmed
    TRAP_ERR_GEOMETRY = -50,      // the engine failed: nothing was changed
};

// The dialog's record. Rules are the kernel's side rules: a piece of a
// file is kept when its class (1 inside the other, 0 outside) equals the
// rule: (0, 0) union, (1, 1) intersection, (0, 1) lower minus upper, (1, 0)
// overfill.
struct OverlapParams {
    DocContext* document;
    int16_t rule_a;   // lower object
    int16_t rule_b;   // upper object
    double distance;  // millimetres; negative for "Unterfüllen" and "Überfüllen"
};

// Combines the two objects by the record's rules without a dialog. 0 or a
// code above (the document is then unchanged).
int trap_apply(DocContext* doc, DocObject* a, DocObject* b, const OverlapParams* params);
// The overfill variant (distance below 0). 0, TRAP_ERR_LOWER_LAYERS,
// TRAP_ERR_UPPER_LAYERS or TRAP_ERR_GEOMETRY.
int trap_overfill(DocContext* doc, DocObject* lower, DocObject* upper, double distance);

// The command: dialog 154, then the combination. 0 or a code above.
int trap_command(DocContext* doc, DocObject* obj, DocObject* second);
// Dialog 154 on an OverlapParams record (its data pointer); the record is
// filled when the dialog is confirmed, which ends its run with OK.
long overlap_dlg_cb(WINDOW dlg, EVENT* ev);
