// Not built yet: the plain point writers (languages 30, 35 and 39). Until
// they are, their hooks send nothing.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"
#include "plot/drivers/letter.h"

#include <iterator>

namespace {

DRV_STUB_POINT(points, drv30_move)
DRV_STUB_POINT(points, drv30_draw)
DRV_STUB_JOB_INIT(points, drv35_job_init)
DRV_STUB_POINT(points, drv35_move)
DRV_STUB_POINT(points, drv35_draw)
DRV_STUB_PHASE(points, drv35_phase)
DRV_STUB_OBJECT(points, drv35_object_begin)
DRV_STUB_OBJECT(points, drv35_after_path)
DRV_STUB_POINT(points, drv39_move)
DRV_STUB_POINT(points, drv39_draw)

const PlotLanguage points_languages[] = {
    {.language = 30, .hooks = {.drv_move = drv30_move, .drv_draw = drv30_draw}, .caps = DRV_CAPS_LINES},
    {.language = 35,
     .hooks = {.drv_job_init = drv35_job_init,
               .drv_move = drv35_move,
               .drv_draw = drv35_draw,
               .drv_segment_end = drv18_segment_end,
               .drv_phase = drv35_phase},
     .draw = {.object_begin = drv35_object_begin, .after_path = drv35_after_path},
     .caps = DRV_CAPS_LINES},
    {.language = 39, .hooks = {.drv_move = drv39_move, .drv_draw = drv39_draw}, .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_points_class = {"points", points_languages, int32_t(std::size(points_languages)), nullptr};
