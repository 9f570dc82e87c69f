// Not built yet: the little-endian packet writer for punching machines
// (language 31). Until it is, its hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(punch, drv31_job_init)
DRV_STUB_JOB(punch, drv31_job_end)
DRV_STUB_POINT(punch, drv31_move)
DRV_STUB_POINT(punch, drv31_draw)
DRV_STUB_ARC(punch, drv31_arc)
DRV_STUB_PEN(punch, drv31_pen_state)
DRV_STUB_PHASE(punch, drv31_phase)
DRV_STUB_OBJECT(punch, drv31_after_path)

const PlotLanguage punch_languages[] = {
    {.language = 31,
     .hooks = {.drv_job_init = drv31_job_init,
               .drv_job_end = drv31_job_end,
               .drv_move = drv31_move,
               .drv_draw = drv31_draw,
               .drv_arc = drv31_arc,
               .drv_pen_state = drv31_pen_state,
               .drv_phase = drv31_phase},
     .draw = {.after_path = drv31_after_path},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_punch_class = {"punch", punch_languages, int32_t(std::size(punch_languages)), nullptr};
