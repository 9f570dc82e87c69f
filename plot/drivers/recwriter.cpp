// Not built yet: the path record writer (language 26). Until it is, its
// hooks send nothing; its curve runs are passed whole to its spline hook.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(recwriter, drv26_job_init)
DRV_STUB_JOB(recwriter, drv26_job_end)
DRV_STUB_JOB(recwriter, drv26_job_abort)
DRV_STUB_POINT(recwriter, drv26_move)
DRV_STUB_POINT(recwriter, drv26_draw)
DRV_STUB_SPLINE(recwriter, drv26_spline)
DRV_STUB_OBJECT(recwriter, drv26_object_begin)
DRV_STUB_OBJECT(recwriter, drv26_after_path)

const PlotLanguage recwriter_languages[] = {
    {.language = 26,
     .hooks = {.drv_job_init = drv26_job_init,
               .drv_job_end = drv26_job_end,
               .drv_job_abort = drv26_job_abort,
               .drv_move = drv26_move,
               .drv_draw = drv26_draw,
               .drv_spline = drv26_spline},
     .draw = {.spline_out = curve_run_passer, .object_begin = drv26_object_begin, .after_path = drv26_after_path},
     .caps = DRV_CAPS_NONE},
};

}  // namespace

const PlotDriverClass drv_recwriter_class = {"recwriter", recwriter_languages, int32_t(std::size(recwriter_languages)),
                                             nullptr};
