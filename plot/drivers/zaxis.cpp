// Not built yet: the three-axis binary writer with curve speed control
// (language 25). Until it is, its hooks send nothing and its curve runs
// are flattened into lines.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(zaxis, drv25_job_init)
DRV_STUB_JOB(zaxis, drv25_job_end)
DRV_STUB_POINT(zaxis, drv25_move)
DRV_STUB_POINT(zaxis, drv25_draw)
DRV_STUB_PEN(zaxis, drv25_pen_state)
DRV_STUB_PHASE(zaxis, drv25_phase)
DRV_STUB_SPLINE(zaxis, drv25_spline)
DRV_STUB_SPLINE_OUT(zaxis, drv25_spline_out)

const PlotLanguage zaxis_languages[] = {
    // One hook ends and aborts the job; curve runs reach the writer whole.
    {.language = 25,
     .hooks = {.drv_job_init = drv25_job_init,
               .drv_job_end = drv25_job_end,
               .drv_job_abort = drv25_job_end,
               .drv_move = drv25_move,
               .drv_draw = drv25_draw,
               .drv_pen_state = drv25_pen_state,
               .drv_phase = drv25_phase,
               .drv_spline = drv25_spline},
     .draw = {.spline_out = drv25_spline_out},
     .caps = DRV_CAPS_NONE},
};

}  // namespace

const PlotDriverClass drv_zaxis_class = {"zaxis", zaxis_languages, int32_t(std::size(zaxis_languages)), nullptr};
