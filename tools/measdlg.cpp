#include "tools/measdlg.h"

#include "core/pending.h"
#include "tools/measset.h"

int meas_properties_dialog(DocContext*, CMeasurements*, CMeasurementElement*)
{
    PENDING_COMPONENT("measdlg");
    return 0;
}

void CMeasurements::LoadDefaults()
{
    PENDING_COMPONENT("measdlg");
}

void CMeasurements::SaveDefaults()
{
    PENDING_COMPONENT("measdlg");
}
