// The links of the document's object list: taking an object out, putting
// it before another or at the end, and two objects exchanging places.
// Nothing else changes (no redraw, no undo record, no event).
#pragma once

struct DocContext;
struct DocObject;

// Takes o out of the list; its own links are cleared.
void obj_list_remove(DocContext* doc, DocObject* o);
// Puts o before `at`, at the end for null.
void obj_list_insert_before(DocContext* doc, DocObject* o, DocObject* at);
// Exchanges the places of a and b in the list (neighbours or not).
void obj_list_exchange(DocContext* doc, DocObject* a, DocObject* b);
