// Not built yet: the plot job runner. Until it exists there is no progress.
#include "plot/plotjob.h"

#include "core/pending.h"

void plot_progress_step()
{
    PENDING_COMPONENT("plotjob");
}
