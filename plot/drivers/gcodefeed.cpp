// Not built yet: the feed-controlled G-code writer with handshake
// (language 48). Until it is, its hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(gcodefeed, drv48_job_init)
DRV_STUB_JOB(gcodefeed, drv48_job_end)
DRV_STUB_POINT(gcodefeed, drv48_move)
DRV_STUB_POINT(gcodefeed, drv48_draw)
DRV_STUB_ARC(gcodefeed, drv48_arc)
DRV_STUB_PEN(gcodefeed, drv48_pen_state)
DRV_STUB_PHASE(gcodefeed, drv48_phase)

const PlotLanguage gcode_feed_languages[] = {
    // One hook ends and aborts the job.
    {.language = 48,
     .hooks = {.drv_job_init = drv48_job_init,
               .drv_job_end = drv48_job_end,
               .drv_job_abort = drv48_job_end,
               .drv_move = drv48_move,
               .drv_draw = drv48_draw,
               .drv_arc = drv48_arc,
               .drv_pen_state = drv48_pen_state,
               .drv_phase = drv48_phase},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_feed_class = {"gcodefeed", gcode_feed_languages,
                                              int32_t(std::size(gcode_feed_languages)), nullptr};
