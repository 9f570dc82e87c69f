// Not built yet: the path collectors. Until they exist there is no
// collector to hand over and no print job runs.
#include "render/out.h"

#include "core/pending.h"

PrintJobState print_job_state = {};

OutlineContainer* out_plot_paths()
{
    PENDING_COMPONENT("out");
    return nullptr;
}

OutlineContainer* out_dc_paths()
{
    PENDING_COMPONENT("out");
    return nullptr;
}
