// Not built yet: the signed-increment writer with paced output. Until it
// is, its hooks send nothing and the paced sender writes without pauses.
#include "plot/drivers/increment.h"

#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

DRV_STUB_SEND(increment, drv_send_paced)

namespace {

DRV_STUB_JOB_INIT(increment, drv29_job_init)
DRV_STUB_JOB(increment, drv29_job_end)
DRV_STUB_POINT(increment, drv29_move)
DRV_STUB_POINT(increment, drv29_draw)
DRV_STUB_ARC(increment, drv29_arc)
DRV_STUB_PEN(increment, drv29_pen_state)
DRV_STUB_PHASE(increment, drv29_phase)

const PlotLanguage increment_languages[] = {
    {.language = 29,
     .hooks = {.drv_job_init = drv29_job_init,
               .drv_job_end = drv29_job_end,
               .drv_move = drv29_move,
               .drv_draw = drv29_draw,
               .drv_arc = drv29_arc,
               .drv_pen_state = drv29_pen_state,
               .drv_phase = drv29_phase,
               .drv_send = drv_send_paced},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_increment_class = {"increment", increment_languages, int32_t(std::size(increment_languages)),
                                             nullptr};
