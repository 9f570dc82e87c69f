// Not built yet: the options and interrupt dialogs. Until they are, the
// stop button interrupts the job without asking, and the options dialog
// changes nothing.
#include "plot/plotopts.h"

#include "core/pending.h"
#include "plot/plot.h"

void plotwin_interrupt()
{
    PENDING_COMPONENT("plotopts");
    plot_output.abort = 1;
}

int plotwin_options(DocContext*)
{
    PENDING_COMPONENT("plotopts");
    return 0;
}
