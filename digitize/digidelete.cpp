// Deleting selected runs: built with the editor's deleting tools; until
// then nothing is deleted.
#include "digitize/digidelete.h"

#include "core/pending.h"

void digi_delete_groups(DocContext*, int, DRect*)
{
    PENDING_COMPONENT("digidelete");
}
