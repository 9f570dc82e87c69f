// Not built yet: the registration-mark writers (languages 43 and 45).
// Until they are, their own hooks send nothing; the area queries and feeds
// are those of languages 13 and 4.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"
#include "plot/drivers/hpgldial.h"
#include "plot/drivers/letter.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(regmark, drv43_job_init)
DRV_STUB_POINT(regmark, drv43_move)
DRV_STUB_POINT(regmark, drv43_draw)
DRV_STUB_PHASE(regmark, drv43_phase)
DRV_STUB_JOB_INIT(regmark, drv45_job_init)
DRV_STUB_POINT(regmark, drv45_move)
DRV_STUB_POINT(regmark, drv45_draw)

const PlotLanguage regmark_languages[] = {
    // The device answers on its port: it reads the marks.
    {.language = 43,
     .hooks = {.drv_job_init = drv43_job_init,
               .drv_move = drv43_move,
               .drv_draw = drv43_draw,
               .drv_query_area = drv13_query_area,
               .drv_segment_end = drv13_segment_end,
               .drv_phase = drv43_phase},
     .caps = DRV_CAPS_LINES,
     .flags = LANG_ANSWERING_PORT},
    {.language = 45,
     .hooks = {.drv_job_init = drv45_job_init,
               .drv_move = drv45_move,
               .drv_draw = drv45_draw,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv4_segment_end,
               .drv_phase = drv43_phase},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_regmark_class = {"regmark", regmark_languages, int32_t(std::size(regmark_languages)),
                                           nullptr};
