// Not built yet: the acknowledged line writer (language 14). Until it is,
// its hooks send nothing and its sender writes without waiting for the
// device's acknowledgement.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(ackline, drv14_job_init)
DRV_STUB_JOB(ackline, drv14_job_abort)
DRV_STUB_POINT(ackline, drv14_move)
DRV_STUB_POINT(ackline, drv14_draw)
DRV_STUB_ARC(ackline, drv14_arc)
DRV_STUB_SEND(ackline, drv14_send)
DRV_STUB_OBJECT(ackline, drv14_object_begin)
DRV_STUB_OBJECT(ackline, drv14_after_path)

const PlotLanguage ackline_languages[] = {
    {.language = 14,
     .hooks = {.drv_job_init = drv14_job_init,
               .drv_job_abort = drv14_job_abort,
               .drv_move = drv14_move,
               .drv_draw = drv14_draw,
               .drv_arc = drv14_arc,
               .drv_send = drv14_send},
     .draw = {.object_begin = drv14_object_begin, .after_path = drv14_after_path},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL | LANG_OWN_FIGURES},
};

}  // namespace

const PlotDriverClass drv_ackline_class = {"ackline", ackline_languages, int32_t(std::size(ackline_languages)),
                                           nullptr};
