// Not built yet: the template-driven G-code writer (languages 44 and 52).
// Until it is, its hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(gcodetpl, drv44_job_init)
DRV_STUB_JOB(gcodetpl, drv44_job_end)
DRV_STUB_POINT(gcodetpl, drv44_move)
DRV_STUB_POINT(gcodetpl, drv44_draw)
DRV_STUB_ARC(gcodetpl, drv44_arc)
DRV_STUB_PEN(gcodetpl, drv44_pen_state)
DRV_STUB_PHASE(gcodetpl, drv44_phase)

constexpr PlotDriverHooks drv44_hooks = {.drv_job_init = drv44_job_init,
                                         .drv_job_end = drv44_job_end,
                                         .drv_move = drv44_move,
                                         .drv_draw = drv44_draw,
                                         .drv_arc = drv44_arc,
                                         .drv_pen_state = drv44_pen_state,
                                         .drv_phase = drv44_phase};

// Both languages are the one writer.
const PlotLanguage gcode_tpl_languages[] = {
    {.language = 44, .hooks = drv44_hooks, .caps = DRV_CAPS_ARCS, .flags = LANG_ARCS_OPTIONAL},
    {.language = 52, .hooks = drv44_hooks, .caps = DRV_CAPS_ARCS, .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_tpl_class = {"gcodetpl", gcode_tpl_languages, int32_t(std::size(gcode_tpl_languages)),
                                             nullptr};
