// Objects of the effects: results put in the place of the objects they
// replace, in one undo list.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct DocContext;
struct DocObject;
struct OutlineContainer;

// The object below o in the list that is not a group member (null at the
// bottom).
DocObject* effobj_below(DocObject* o);
// A new outline object of the container (world millimetres, consumed)
// directly above `after` (at the bottom for null), in the colour of
// `like`; null when it cannot be made.
DocObject* effobj_new_result(DocContext* doc, OutlineContainer* c, DocObject* like, DocObject* after);
// One undo list of the action: the objects of `leave` are recorded as
// deleted (a group with its members; all before any goes, so that each
// keeps its list index) and freed; each container of `make` (null ones
// are skipped) becomes a new object in the colour of its paired object,
// above `after`, selected and recorded as created.
void effobj_replace(DocContext* doc, int32_t action, const std::vector<DocObject*>& leave,
                    const std::vector<std::pair<OutlineContainer*, DocObject*>>& make, DocObject* after);
