// The object types whose work lives on the floors above document/: one
// class row per type (text, frame, symbol, point data, bitmap). The floor
// that owns a type fills its row at its start and empties it at its exit
// (obj_type_register); code in document/ reaches a type's work only
// through its row. An empty slot, or a type without a row, is "no such
// service": the caller does nothing for that object.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct DRect;
struct PointPool;

struct ObjTypeClass {
    // The object's frame from its content (obj_calc_frame).
    void (*frame)(DocObject* obj);
    // Draws the object through the document's drawing callbacks (obj_draw).
    void (*paint)(DocContext* doc, DocObject* obj);
    // Text: a copy's own line and run arrays (the copy holds none yet);
    // an array that could not be had stays null.
    void (*copy_arrays)(DocObject* copy, const DocObject* src);
    // Text: the baselines of its lines into the pool, top line first, as
    // points at the text's x (obj_text_baselines).
    void (*baselines)(DocObject* obj, PointPool* pool);
    // Text in the in-place editor: the box of the text being edited.
    void (*edit_bbox)(DRect* box, DocContext* doc, DocObject* obj);
    // Text on a path: binds the text to the path (a cloned pair).
    void (*bind_path)(DocContext* doc, DocObject* path, DocObject* text, int redraw);
    // Text on a path: releases the current pair (Ungroup).
    int (*unbind_path)(DocContext* doc);

    // ---- editing and resizing (object commands, groups)
    // The type's own dialog on the current object (obj_edit): nonzero when
    // the object was changed. Empty: 0.
    int16_t (*edit)(DocContext* doc);
    // Text on a path: the settings of the text along the path, opened from
    // the path's object (the current object): nonzero when changed. Empty: 0.
    int16_t (*edit_path)(DocContext* doc);
    // Text: rescales the object from its saved frame to a new one (a group
    // resized around it); edge_handle lets the width factor follow the new
    // proportions, anchor_correction keeps the anchor. Empty: nothing.
    void (*scale_to_frame)(DocObject* obj, const DRect& saved, const DRect& frame, int16_t edge_handle,
                           int16_t anchor_correction);
};

// Fills the row of an object type (OBJ_FRAME .. OBJ_PLUGIN); null empties
// it. The row is copied.
void obj_type_register(int32_t type, const ObjTypeClass* cls);
// The row of a type: an all-empty row for a type nobody serves.
const ObjTypeClass& obj_type_class(int32_t type);
