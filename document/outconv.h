// Outline conversion: any object (text, symbol, sign frame, placed
// document, group, point data) turned into plain geometry by drawing it
// through the render stage with the capture output (OUT_CAPTURE): instead
// of being drawn, the layers the painters produce are collected into an
// outline container, and the object becomes an outline object (OBJ_VECTOR
// with OBJF_OUTLINE) holding it. The same capture, fed point by point,
// writes the outline of an object or of the selection into a point file.
//
// One capture at a time: the running conversion publishes it so that the
// render stage's end of each object (cnta_collect_layers) reaches it.
// Undo: the conversion is one list record (action 44) of the objects
// before it (deleted) and the outline object after it (created).
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DRect;
struct OutlineContainer;
struct DocContext;
struct DocObject;

// Flags of geo_convert_to_outline and geo_write_outline_file (0x1 and 0x2
// are accepted and ignored by the conversion).
enum : int32_t {
    GEO_FILE_1024 = 0x1,        // geo_write_outline_file: layout 0x400 (else 0x200)
    GEO_ANY_OBJECT = 0x4,       // no refusal for OPM_OUTLINE; bitmaps and plug-in objects as their frame
    GEO_OUTLINE_MARK = 0x8,     // the collected container becomes the object's outline
    GEO_NO_UNDO = 0x10,         // no undo record
    GEO_KEEP_SELECTION = 0x20,  // the selection's handles and head stay alone
    GEO_NO_CURSOR = 0x40,       // no wait cursor
    GEO_NOT_SELECTED = 0x80,    // the object is not added to the selection
};

// The undo action of the conversion ("Punktdaten erzeugen").
constexpr int32_t GEO_ACT_CONVERT = 44;

// Copies the non-empty layers of the container into the running capture
// (the render stage's end of each object while OUT_CAPTURE is set). 0; -10
// when no capture runs, -20 when a copy cannot be had (the capture then
// counts as failed).
int cnta_collect_layers(OutlineContainer* cnta);

// Converts the object (null: the selected objects, merged into the first
// one unless keep_others) into an outline object. The points are moved by
// the lower left corner of their box, which becomes the object's position
// (with zero_origin they keep their place and the position is 0, 0);
// neighbouring layers of one colour are merged. With capture_only the
// object stays as it is. 1 when done; 0 when refused (no document,
// OPM_OUTLINE without GEO_ANY_OBJECT, nothing to convert, or memory for the
// capture ran out), the objects then unchanged.
int32_t geo_convert_to_outline(DocContext* doc, DocObject* obj, int32_t unused, int32_t flags, int32_t zero_origin,
                               int32_t capture_only, int32_t keep_others, int32_t unused2);

// Writes the outline of the object (null: the selected objects) into a new
// temporary point file, layout 0x400 with its path index (GEO_FILE_1024)
// or 0x200, points moved by the lower left corner of their box unless
// zero_origin. Consecutive moves keep only the last, repeated spline
// points are dropped, a path's last point is a draw. The file's name goes
// to name_out (256 bytes). Unless no_redraw the object is made the
// selection head. 1 when a file was written; 0 when refused, when nothing
// was drawn or a write failed (no file is then left).
int32_t geo_write_outline_file(DocContext* doc, DocObject* obj, char* name_out, int32_t flags, int32_t zero_origin,
                               int32_t no_redraw, int32_t unused, int32_t mark);
// The name of the last written outline file (empty before the first).
const char* geo_last_outline_file();

// For tests: the n-th allocation of the following captures fails (1 the
// first); 0 lets them all succeed.
void geo_capture_fail_at(int n);

// The box of the outline the object draws, captured as the conversion
// captures it: its curves as drawn (within res), its contour lines as the
// document shows them, wherever the object's painter puts them (a text's
// letters beyond its frame: round letters' overshoot, a right-hand
// anchor). The document and the object stay as they are. False when the
// object draws nothing (a bitmap, a plug-in object, an empty text) or
// memory ran out; *box is then unchanged.
bool obj_drawn_box(DocContext* doc, DocObject* obj, double res, DRect* box);

// The straight and curved lengths of the object's outline and the area it
// encloses, measured on a converted copy that is freed again (the document
// keeps exactly its objects). Each out pointer may be null. 0; -10 without
// document, -20 without object.
int32_t obj_measure_outline(DocContext* doc, DocObject* obj, double* straight, double* curved, double* area);
