// Not built yet: the line-oriented G-code writers (languages 32, 33, 36 and
// 41) with their milling job files and parameter dialogs. Until they are,
// their hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(gcodeline, drv32_job_init)
DRV_STUB_JOB(gcodeline, drv32_job_end)
DRV_STUB_POINT(gcodeline, drv32_move)
DRV_STUB_POINT(gcodeline, drv32_draw)
DRV_STUB_ARC(gcodeline, drv32_arc)
DRV_STUB_PEN(gcodeline, drv32_pen_state)
DRV_STUB_PHASE(gcodeline, drv32_phase)
DRV_STUB_POINT(gcodeline, drv33_move)
DRV_STUB_POINT(gcodeline, drv33_draw)
DRV_STUB_ARC(gcodeline, drv33_arc)
DRV_STUB_JOB_INIT(gcodeline, drv36_job_init)
DRV_STUB_JOB(gcodeline, drv36_job_end)
DRV_STUB_POINT(gcodeline, drv36_move)
DRV_STUB_POINT(gcodeline, drv36_draw)
DRV_STUB_ARC(gcodeline, drv36_arc)
DRV_STUB_PEN(gcodeline, drv36_pen_state)
DRV_STUB_PHASE(gcodeline, drv36_phase)
DRV_STUB_JOB_INIT(gcodeline, drv41_job_init)
DRV_STUB_JOB(gcodeline, drv41_job_end)
DRV_STUB_POINT(gcodeline, drv41_move)
DRV_STUB_POINT(gcodeline, drv41_draw)
DRV_STUB_ARC(gcodeline, drv41_arc)
DRV_STUB_PEN(gcodeline, drv41_pen_state)
DRV_STUB_PHASE(gcodeline, drv41_phase)

const PlotLanguage gcode_line_languages[] = {
    {.language = 32,
     .hooks = {.drv_job_init = drv32_job_init,
               .drv_job_end = drv32_job_end,
               .drv_move = drv32_move,
               .drv_draw = drv32_draw,
               .drv_arc = drv32_arc,
               .drv_pen_state = drv32_pen_state,
               .drv_phase = drv32_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 33,
     .hooks = {.drv_move = drv33_move, .drv_draw = drv33_draw, .drv_arc = drv33_arc},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 36,
     .hooks = {.drv_job_init = drv36_job_init,
               .drv_job_end = drv36_job_end,
               .drv_move = drv36_move,
               .drv_draw = drv36_draw,
               .drv_arc = drv36_arc,
               .drv_pen_state = drv36_pen_state,
               .drv_phase = drv36_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 41,
     .hooks = {.drv_job_init = drv41_job_init,
               .drv_job_end = drv41_job_end,
               .drv_move = drv41_move,
               .drv_draw = drv41_draw,
               .drv_arc = drv41_arc,
               .drv_pen_state = drv41_pen_state,
               .drv_phase = drv41_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_line_class = {"gcodeline", gcode_line_languages,
                                              int32_t(std::size(gcode_line_languages)), nullptr};
