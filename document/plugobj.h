// Plug-in objects: document objects whose content belongs to a module,
// drawn, framed and edited through messages to the owner module.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Messages to the owner module: PLUGOBJ_... in core/msgcodes.h.

struct PlugObjDrawRec {
    int32_t tag;  // 0x470C
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    int32_t out_flags;  // 1 output job, 2 printing, 4 print option, 8 rotated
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
DocObject* plugobj_create(DocContext* doc, int32_t module_id, int32_t options, char* path, int32_t action,
                          int32_t value);
int32_t plugobj_edit_attrs(DocContext* doc, DocObject* obj, int32_t options, char* path, int32_t action, int32_t value);
int32_t plugobj_file_cb(void* dialog, void* event);
