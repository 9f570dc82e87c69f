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

int dlg_export_quality(int quality, int)
{
    PENDING_COMPONENT("dlgwrap");
    // Until the dialog exists the start value stands.
    return quality;
}
