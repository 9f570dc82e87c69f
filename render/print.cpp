// Not built yet: printing.
#include "render/print.h"

#include "core/pending.h"

void prn_start()
{
    PENDING_COMPONENT("print");
}

void prn_page_setup(DocContext*)
{
    PENDING_COMPONENT("print");
}

void prn_end()
{
    PENDING_COMPONENT("print");
}
