// Not built yet: the G-code cutter writer (language 27). Until it is, its
// hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(gcodecut, drv27_job_init)
DRV_STUB_JOB(gcodecut, drv27_job_end)
DRV_STUB_POINT(gcodecut, drv27_move)
DRV_STUB_POINT(gcodecut, drv27_draw)
DRV_STUB_ARC(gcodecut, drv27_arc)
DRV_STUB_PEN(gcodecut, drv27_pen_state)
DRV_STUB_PHASE(gcodecut, drv27_phase)

const PlotLanguage gcode_cut_languages[] = {
    {.language = 27,
     .hooks = {.drv_job_init = drv27_job_init,
               .drv_job_end = drv27_job_end,
               .drv_move = drv27_move,
               .drv_draw = drv27_draw,
               .drv_arc = drv27_arc,
               .drv_pen_state = drv27_pen_state,
               .drv_phase = drv27_phase},
     .caps = DRV_CAPS_ARCS,
     .quantum = 1.0,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_cut_class = {"gcodecut", gcode_cut_languages, int32_t(std::size(gcode_cut_languages)),
                                             nullptr};
