// Not built yet: the base-95 framed packet writer (language 28). Until it
// is, its hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(base95, drv28_job_init)
DRV_STUB_JOB(base95, drv28_job_end)
DRV_STUB_POINT(base95, drv28_move)
DRV_STUB_POINT(base95, drv28_draw)
DRV_STUB_SEGMENT_END(base95, drv28_segment_end)
DRV_STUB_PEN(base95, drv28_pen_state)

const PlotLanguage base95_languages[] = {
    // One hook ends and aborts the job.
    {.language = 28,
     .hooks = {.drv_job_init = drv28_job_init,
               .drv_job_end = drv28_job_end,
               .drv_job_abort = drv28_job_end,
               .drv_move = drv28_move,
               .drv_draw = drv28_draw,
               .drv_segment_end = drv28_segment_end,
               .drv_pen_state = drv28_pen_state},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_base95_class = {"base95", base95_languages, int32_t(std::size(base95_languages)), nullptr};
