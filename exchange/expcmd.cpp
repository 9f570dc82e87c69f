// Not built yet: the export command.
#include "exchange/expcmd.h"

#include "core/pending.h"

int exp_command(DocContext*)
{
    PENDING_COMPONENT("expcmd");
    return 0;
}
