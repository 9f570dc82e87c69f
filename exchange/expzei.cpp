// Not built yet: the writer of the allied plot file (.ZEI).
#include "core/pending.h"
#include "exchange/expwriters.h"

void zei_setup(ExportDriver*)
{
    PENDING_COMPONENT("expzei");
}
