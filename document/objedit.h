// The editing dialogs of the objects: one per object type.
#pragma once

struct DocContext;
struct DocObject;

// Opens the editing dialog of the object's type and redraws the object.
void obj_edit_dialog(DocContext* doc, DocObject* obj);
