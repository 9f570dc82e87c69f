// The point editor's loop operations that are not built yet: their
// commands do nothing.
#include "pointedit/digiloopops.h"

#include "core/pending.h"
#include "pointedit/digi.h"

int digi_read_symbol(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
    return -10;
}

int digi_write_symbol(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
    return -10;
}
