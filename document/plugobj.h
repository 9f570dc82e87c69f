// Plug-in objects: document objects whose content belongs to a module,
// drawn, framed and edited through messages to the owner module.
#pragma once

#include <cstdint>

#include "document/plugin_api.h"

struct DocContext;
struct DocObject;

// Messages to the owner module: PLUGOBJ_... in core/msgcodes.h.

// Output flags of PlugObjDrawRec.
enum : int32_t {
    PLUGOBJ_OUT_JOB = 0x1,         // the document is an output copy (plot or print)
    PLUGOBJ_OUT_PRINT = 0x2,       // printing
    PLUGOBJ_OUT_POSTSCRIPT = 0x4,  // printing on a PostScript device
    PLUGOBJ_OUT_TURNED = 0x8,      // the output is turned by 90 degrees
};

// The draw record: the rectangle is in window pixels on screen, in
// millimetres of the printed page while printing (relative to the page's
// lower left corner), in world millimetres for other output.
struct PlugObjDrawRec {
    int32_t tag;  // 0x470C
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    int32_t out_flags;  // PLUGOBJ_OUT_*
    void* window;
    double top;
    double left;
    double bottom;
    double right;
    void* device;
    double rotation;
};

struct PlugObjFileRec {
    int32_t tag;  // 0x470B
    int32_t size;
    DocContext* doc;
    int32_t zero;
    const char* path;
    double top;
    double left;
    double bottom;
    double right;
};

void plugobj_defaults(DocContext* doc, DocObject* obj);
void plugobj_draw(DocContext* doc, DocObject* obj);
void plugobj_frame(DocObject* obj);
int32_t plugobj_deleted(DocContext* doc, DocObject* obj);
int32_t plugobj_loaded(DocContext* doc, DocObject* obj);
int32_t plugobj_check(DocContext* doc, DocObject* obj);
int32_t plugobj_edit(DocContext* doc, DocObject* obj);
// The record of PLUGOBJ_ASK_FILE, PLUGOBJ_ASK_PREVIEW and PLUGOBJ_CHANGED
// (tag MSGREC_MODULE).
struct PlugObjModuleRec {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    int32_t preview;  // 1 when a module answered PLUGOBJ_ASK_PREVIEW
    char* path;       // the chosen file's path, PLUGOBJ_PATH_SIZE characters, or null
    char* name;       // the object's (new) name
};

// Creates a plug-in object of the module through the placement dialog
// (dialog 143: position, size, the file when a module offers one): the
// object is selected, placed at once or, at position 0, 0, by the pointer,
// and its creation is recorded under action. value: the dialog title's
// string number (0 for the dialog's own); options: SR_NO_CONTENT hides the
// name line. path: in and out, PLUGOBJ_PATH_SIZE characters, or null. The
// object, or null when the dialog was cancelled.
DocObject* plugobj_create(DocContext* doc, int32_t module_id, int32_t options, char* path, intptr_t action,
                          int32_t value);
// The placement dialog of an existing plug-in object: 0 OK (the object
// takes the values, under one undo step), 1 cancelled, -10 no plug-in
// object.
int32_t plugobj_edit_attrs(DocContext* doc, DocObject* obj, int32_t options, char* path, intptr_t action,
                           int32_t value);
// The placement dialog's callback: the file choice through the owner
// module, the check on OK, the restore on Cancel.
struct SizeRequest;
int32_t plugobj_file_cb(SizeRequest* rq, int32_t code);
