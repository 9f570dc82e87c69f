// Symbol and point-data objects: the object-side operations on symbols
// (OBJ_LOGO, a logo of the logo directories drawn through the font
// manager's glyph interface) and point data (OBJ_VECTOR, geometry in the
// object's own point file of layout 0x400 or, with OBJF_OUTLINE, in an
// outline container the object holds), and the painters that draw both
// through the render stage, with the painter of the supplementary point
// file any object may carry.
//
// A point-data object owns its point file: logo_new_object creates it
// empty, logo_obj_store rewrites it, the object model deletes it with the
// object. A container attached with logo_obj_set_container belongs to the
// object; a symbol keeps the container of a layout-0x500 logo after its
// first drawing.
//
// A symbol or point file that is missing is reported once per document and
// file name (message 2012), not at every repaint; closing the document
// forgets what was reported (logo_init subscribes to the window messages).
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineContainer;
struct OutlineJob;
struct PathLayer;
struct ProgressWindow;

// "Symbol  '%s' nicht gefunden !"
constexpr int LOGO_STR_NOT_FOUND = 2012;

// Module start and end: the subscription that forgets the reported files
// of a closed document. 0.
int logo_init();
int logo_exit();

// Gives the object a point-file table of one entry (empty name, both words
// 0, index -1), replacing none it had. 0, or -10 without memory.
int logo_obj_alloc_ref(DocContext* doc, DocObject* obj);
// Creates an empty point-data object, makes it the only selected object,
// gives it a new temporary point file with an empty header and computes its
// frame, handles and box. 1, or 0 when the object or its file cannot be
// made (nothing is left behind).
int logo_new_object(DocContext* doc);
// Writes the layer (consumed) into the object's point file (layout 0x400).
// Flag 1 keeps the object's size. On success the object takes from the
// written header its size (also as reference size), reference box, point
// and path count, width factor 1.0 and OBJF_FLOATPOINTS; 0. Otherwise the
// writer's result (exchange/logo.h), -10 for a missing argument.
int logo_obj_store(DocContext* doc, DocObject* obj, PathLayer* layer, int flags, ProgressWindow* progress);
// Attaches the container (the object owns it from now on; one it held
// before is freed): OBJF_OUTLINE and OBJF_FLOATPOINTS, the colour of a
// single layer, OPM_COLOR for several, reference size = the object's size,
// reference box = the container's box, width factor 1.0. 0, -10.
int logo_obj_set_container(DocContext* doc, DocObject* obj, OutlineContainer* container);
// The container of a point-data object with OBJF_OUTLINE, else null.
OutlineContainer* logo_obj_get_container(DocContext* doc, DocObject* obj);
// Reads the object's point file (any layout; a layout-0x500 file gives the
// paths of all its layers) into a new layer: a path begins at every code 1
// and at the first record, codes keep their low four bits, 6-byte records
// become millimetres from the header's smallest x and y. Null when the
// file cannot be read or holds no points; when memory runs out the paths
// read so far.
PathLayer* logo_obj_read_layer(DocContext* doc, DocObject* obj);

// Painter of point-data objects.
void logo_draw_object(DocContext* doc, DocObject* obj);
// Draws the object's supplementary point file (layout 0x200, named in the
// object) through the render stage with the value as the job's part;
// nothing when the object names none or it cannot be opened.
void logo_draw_tempfile(DocContext* doc, DocObject* obj, int value);

// Shared with the symbol painter.
//
// True the first time the document reports that message for that name
// (until the document is closed).
bool logo_first_report(const DocContext* doc, const char* message, const char* name);
// Message 2012 with the name, once per document and name.
void logo_report_missing(DocContext* doc, const char* name);
// Draws the layers of the container through the begun job: each layer
// whose colour name is in the container's colour list (every layer when the
// list is empty) as a new output layer in its colour, the object wearing
// that colour meanwhile and the context's path_out told (for plotter output
// only when always_tell). The colour list is emptied afterwards: it filters
// one drawing.
void logo_draw_container(DocContext* doc, DocObject* obj, OutlineJob* job, OutlineContainer* source, bool always_tell);
