// Not built yet: the import command.
#include "exchange/impcmd.h"

#include "core/pending.h"

int imp_command(DocContext*)
{
    PENDING_COMPONENT("impcmd");
    return 0;
}
