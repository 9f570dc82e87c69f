// Not built yet: the corner-marking PU/PD writer (language 53). Until it
// is, its hooks send nothing. It always draws its arcs itself and sends
// through the paced sender of language 29.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"
#include "plot/drivers/increment.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(corner, drv53_job_init)
DRV_STUB_POINT(corner, drv53_move)
DRV_STUB_POINT(corner, drv53_draw)
DRV_STUB_ARC(corner, drv53_arc)
DRV_STUB_PHASE(corner, drv53_phase)

const PlotLanguage corner_languages[] = {
    {.language = 53,
     .hooks = {.drv_job_init = drv53_job_init,
               .drv_move = drv53_move,
               .drv_draw = drv53_draw,
               .drv_arc = drv53_arc,
               .drv_phase = drv53_phase,
               .drv_send = drv_send_paced},
     .caps = DRV_CAPS_ARCS},
};

}  // namespace

const PlotDriverClass drv_corner_class = {"corner", corner_languages, int32_t(std::size(corner_languages)), nullptr};
