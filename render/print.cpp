// Not built yet: printing.
#include "render/print.h"

#include "core/pending.h"

void prn_page_setup(DocContext*)
{
    PENDING_COMPONENT("print");
}
