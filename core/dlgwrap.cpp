// Not built yet: the class dialogs. Until they exist the dialog answers
// cancel and nothing changes.
#include "core/dlgwrap.h"

#include "core/pending.h"

int dlg_contour_ex(DocContext*, ContourSettings*)
{
    PENDING_COMPONENT("dlgwrap");
    return 2;
}

int dlg_weeding_lines(WeedLinesSettings*)
{
    PENDING_COMPONENT("dlgwrap");
    return 1;
}

int dlg_optimize_options(DocContext* doc, RectOptimizerSettings* settings)
{
    if (!doc) return -10;
    if (!settings) return -20;
    PENDING_COMPONENT("dlgwrap");
    return 0;
}

int dlg_kerf_start_options(DocContext* doc, KerfStartSettings* settings)
{
    if (!doc) return -10;
    if (!settings) return -20;
    PENDING_COMPONENT("dlgwrap");
    return 0;
}
