// The outline commands: outline objects (OBJ_VECTOR with OBJF_OUTLINE)
// split into one object per layer or per outermost loop, cut into pieces
// along straight lines, and the contour command, which sets an object's
// contour attribute or turns its contour lines into objects of their own.
//
// Undo: splitting, dissolving and cutting are one list record of action
// 64 ("Auflösen") each: the new objects as created, the original as
// deleted. The contour command records action 15: an object record of the
// contour fields, or a list record of the contour objects and the copy of
// the original (created) and the original (deleted).
//
// User-interface thread only.
#pragma once

#include "core/colour.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineContainer;
struct PathLayer;

// Undo actions.
enum : int32_t {
    OUTL_ACT_CONTOUR = 15,
    OUTL_ACT_SPLIT = 64,
};

// Check boxes of the contour dialog (ContourSettings::flags).
enum : uint32_t {
    CONT_ORIGINAL = 0x1,         // "Orginal Kontur": the original outline is drawn
    CONT_ADDITIONAL = 0x2,       // "zusätzliche Kontur": the distances count
    CONT_AS_OBJECTS = 0x4,       // "Kontur als eigenes Objekt"
    CONT_CUT_CORNERS = 0x8,      // "spitze Ecken abschneiden"
    CONT_LOOP_DIRECTION = 0x10,  // "Looprichtung kontrollieren"
    CONT_MERGE = 0x20,           // "Kontur verschmelzen"
    CONT_ROUND_CORNERS = 0x40,   // "Ecken abrunden" (contours as objects get round corners)
};

// One entry of the contour settings: a distance and its colour.
struct ContourEntry {
    double distance;
    ColorSpec colour;
};

// What the contour command hands the contour dialog and gets back.
struct ContourSettings {
    DocContext* context;
    uint32_t flags;
    int32_t corner_angle;     // "Grenzwinkel", degrees
    ContourEntry entries[6];  // 0: the object's own colour; 1-5 the contours
};

// Copies a whole record or one entry; 1, or 0 for a null pointer.
int contour_copy_settings(const ContourSettings* source, ContourSettings* target);
int contour_copy_entry(const ContourEntry* source, ContourEntry* target);
// The order of the contour distances: distances below 0.001 in magnitude
// count as 0 and go last, the others ascending (a qsort comparison).
int contour_cmp_distance(const void* a, const void* b);

// Splits an outline object into one object per layer, each in its layer's
// colour at its place. 0; -10 no document, -20 no object, -30 no
// container, -40 no layer.
int32_t geo_split_by_layers(DocContext* doc, DocObject* obj);
// Dissolves an outline object into one object per outermost loop (with the
// loops inside it). 0; -10 no document or the split failed, -20 no object,
// -30 no container, -50 fewer than two loops.
int32_t geo_dissolve_elements(DocContext* doc, DocObject* obj);
// Cuts an outline object along the two-point lines of the layer (in the
// coordinates of its container; a line with two ends of different x is
// taken as horizontal, else vertical); the pieces become objects at the
// object's place and the object goes. Lines that miss it leave it as it
// is. The layer is freed. 0.
int32_t geo_cut_object_by_lines(DocContext* doc, DocObject* obj, PathLayer* lines, int32_t unused);
// A new outline object holding the container (its own from now on), at
// the position {y, x} when given; null when it cannot be made (the
// container is then freed).
DocObject* geo_new_outline_object(DocContext* doc, OutlineContainer* container, const double* position);
// Makes a newly made object the only one selected, draws it and records
// its making as one undo step of the action; the document is modified.
void geo_take_new_object(DocContext* doc, DocObject* obj, intptr_t action);

// The contour settings of an object as the dialog shows them.
void contour_settings_of(DocContext* doc, const DocObject* obj, ContourSettings* out);
// Applies settings the dialog returned to the object (steps of the command
// after OK). 0; -10 no document, -20 no object.
int32_t contour_apply(DocContext* doc, DocObject* obj, const ContourSettings* settings);
// "K&ontur...": the contour dialog for the selection's head, then
// contour_apply. 0; -10 no document, -20 no selected object.
int32_t contour_cmd(DocContext* doc);
