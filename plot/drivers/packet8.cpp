// Not built yet: the eight-byte packet writer (language 10). Until it is,
// its hooks send nothing; its curve runs are passed whole to its spline
// hook.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(packet8, drv10_job_init)
DRV_STUB_JOB(packet8, drv10_job_end)
DRV_STUB_POINT(packet8, drv10_move)
DRV_STUB_POINT(packet8, drv10_draw)
DRV_STUB_SEGMENT_END(packet8, drv10_segment_end)
DRV_STUB_SPLINE(packet8, drv10_spline)
DRV_STUB_SEND(packet8, drv10_send)

const PlotLanguage packet8_languages[] = {
    {.language = 10,
     .hooks = {.drv_job_init = drv10_job_init,
               .drv_job_end = drv10_job_end,
               .drv_move = drv10_move,
               .drv_draw = drv10_draw,
               .drv_segment_end = drv10_segment_end,
               .drv_spline = drv10_spline,
               .drv_send = drv10_send},
     .draw = {.spline_out = curve_run_passer},
     .caps = DRV_CAPS_NONE},
};

}  // namespace

const PlotDriverClass drv_packet8_class = {"packet8", packet8_languages, int32_t(std::size(packet8_languages)),
                                           nullptr};
