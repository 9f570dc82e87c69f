// Not built yet: the objects' editing dialogs. Until they exist a double
// click or Enter on an object opens nothing.
#include "document/objedit.h"

#include "core/pending.h"

void obj_edit_dialog(DocContext*, DocObject*)
{
    PENDING_COMPONENT("objedit");
}
