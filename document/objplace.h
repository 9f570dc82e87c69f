// Placing a new object: the inserting commands of the floors below the
// user interface run their dialog through view_place_new_object.
#pragma once

#include <cstdint>
#include <functional>

struct DocContext;
struct DocObject;

// The undo action under which placed objects are recorded as created by
// the move that ends their placing; the inserting command sets it. An
// action number, or the address of a module's name text (kept by the host).
extern intptr_t view_placing_action;

// Inserts a new object of the type through its dialog (dialog answers 0
// for cancel): made current and selected alone (unless Shift is held),
// the dialog run while the document is placing. Cancelled, the object
// goes again and the modified mark is as it was. Confirmed, accepted (may be empty) takes it first; at a
// position other than 0, 0 it is drawn and its creation recorded at once
// under action, at 0, 0 the pointer places it and the drop records the
// creation. The selection tool is made current (doc_select_tool) and the menu
// state set afterwards. The dialog's answer.
int16_t view_place_new_object(DocContext* doc, int32_t type, intptr_t action,
                              const std::function<int16_t(DocContext*)>& dialog,
                              const std::function<void(DocObject*)>& accepted);

// A placement begun with Shift held adds its object to the selection: the
// selection of before is set aside while the new object is made and
// placed (nothing but what the placement made follows the pointer, lands
// or goes again), and given back, after the new object, when the
// placement ends: landed, recorded at once, or taken back. Nothing when
// none was set aside.
void view_place_give_back_selection(DocContext* doc);

// New objects waiting for their place (the document placing, the objects
// lying relative to the page's origin, the first at 0, 0) follow the
// pointer's moves until the button comes up, where they land: the pointer's
// place is their offset, whatever was pressed before. Every command that
// leaves objects to the pointer asks for it at its end.
void view_follow_pointer(DocContext* doc);
