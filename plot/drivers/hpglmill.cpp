// Not built yet: the HPGL roll-feed and milling dialects (languages 3, 11
// and 38) with their option dialogs. Until they are, their own hooks do
// nothing; moves and draws are HPGL.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(hpglmill, drv3_job_init)
DRV_STUB_AREA(hpglmill, drv3_query_area)
DRV_STUB_SEGMENT_END(hpglmill, drv3_segment_end)

DRV_STUB_JOB_INIT(hpglmill, drv11_job_init)
DRV_STUB_AREA(hpglmill, drv11_query_area)
DRV_STUB_SEGMENT_END(hpglmill, drv11_segment_end)
DRV_STUB_PHASE(hpglmill, drv11_phase)
DRV_STUB_PATH_OUT(hpglmill, drv11_path_out)

DRV_STUB_JOB_INIT(hpglmill, drv38_job_init)
DRV_STUB_JOB(hpglmill, drv38_job_end)
DRV_STUB_PHASE(hpglmill, drv38_phase)

const PlotLanguage hpgl_mill_languages[] = {
    {.language = 3,
     .hooks = {.drv_job_init = drv3_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv3_query_area,
               .drv_segment_end = drv3_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 11,
     .hooks = {.drv_job_init = drv11_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv11_query_area,
               .drv_segment_end = drv11_segment_end,
               .drv_phase = drv11_phase},
     .draw = {.path_out = drv11_path_out},
     .caps = DRV_CAPS_LINES},
    // One hook ends and aborts the job.
    {.language = 38,
     .hooks = {.drv_job_init = drv38_job_init,
               .drv_job_end = drv38_job_end,
               .drv_job_abort = drv38_job_end,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv3_query_area,
               .drv_phase = drv38_phase},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_mill_class = {"hpglmill", hpgl_mill_languages, int32_t(std::size(hpgl_mill_languages)),
                                             nullptr};
