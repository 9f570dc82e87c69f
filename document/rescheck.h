// Missing fonts and files on opening: every object whose resources are not
// found is offered for replacement in its own dialog.
#pragma once

struct DocContext;
struct DocObject;

void obj_check_resources(DocContext* doc, DocObject* obj);
