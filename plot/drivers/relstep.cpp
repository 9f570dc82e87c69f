// Not built yet: the relative-step and numeric-code writers (languages 2,
// 12, 22 and 34). Until they are, their hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB(relstep, drv2_job_end)
DRV_STUB_POINT(relstep, drv2_move)
DRV_STUB_POINT(relstep, drv2_draw)
DRV_STUB_ARC(relstep, drv2_arc)
DRV_STUB_SEGMENT_END(relstep, drv2_segment_end)
DRV_STUB_POINT(relstep, drv12_move)
DRV_STUB_POINT(relstep, drv12_draw)
DRV_STUB_SEGMENT_END(relstep, drv12_segment_end)
DRV_STUB_JOB_INIT(relstep, drv22_job_init)
DRV_STUB_POINT(relstep, drv22_move)
DRV_STUB_POINT(relstep, drv22_draw)
DRV_STUB_JOB_INIT(relstep, drv34_job_init)
DRV_STUB_POINT(relstep, drv34_move)
DRV_STUB_POINT(relstep, drv34_draw)
DRV_STUB_PHASE(relstep, drv34_phase)

const PlotLanguage relstep_languages[] = {
    {.language = 2,
     .hooks = {.drv_job_end = drv2_job_end,
               .drv_move = drv2_move,
               .drv_draw = drv2_draw,
               .drv_arc = drv2_arc,
               .drv_segment_end = drv2_segment_end},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 12,
     .hooks = {.drv_move = drv12_move, .drv_draw = drv12_draw, .drv_segment_end = drv12_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 22,
     .hooks = {.drv_job_init = drv22_job_init, .drv_move = drv22_move, .drv_draw = drv22_draw},
     .caps = DRV_CAPS_LINES,
     .quantum = 0.001},
    // Curve runs reach the context's spline output, which flattens them.
    {.language = 34,
     .hooks =
         {.drv_job_init = drv34_job_init, .drv_move = drv34_move, .drv_draw = drv34_draw, .drv_phase = drv34_phase},
     .caps = DRV_CAPS_NONE},
};

}  // namespace

const PlotDriverClass drv_relstep_class = {"relstep", relstep_languages, int32_t(std::size(relstep_languages)),
                                           nullptr};
