// Not built yet: the plotter selection and settings dialogs. Until they
// are, the settings dialog is never confirmed.
#include "plot/plotsel.h"

#include "core/pending.h"

int plotter_settings_dialog(DocContext*)
{
    PENDING_COMPONENT("plotsel");
    return 0;
}
