// Not built yet: the D-code writers (languages 16, 20 and 51). Until they
// are, their hooks send nothing and the point records of language 20 are
// flattened into lines.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_JOB_INIT(dcode, drv16_job_init)
DRV_STUB_POINT(dcode, drv16_move)
DRV_STUB_POINT(dcode, drv16_draw)
DRV_STUB_ARC(dcode, drv16_arc)
DRV_STUB_SEGMENT_END(dcode, drv16_segment_end)
DRV_STUB_PHASE(dcode, drv16_phase)
DRV_STUB_SPLINE_OUT(dcode, drv20_spline_out)
DRV_STUB_OBJECT(dcode, drv20_object_begin)
DRV_STUB_OBJECT(dcode, drv20_after_path)
DRV_STUB_POINT(dcode, drv51_move)
DRV_STUB_POINT(dcode, drv51_draw)
DRV_STUB_ARC(dcode, drv51_arc)
DRV_STUB_PHASE(dcode, drv51_phase)

const PlotLanguage dcode_languages[] = {
    {.language = 16,
     .hooks = {.drv_job_init = drv16_job_init,
               .drv_move = drv16_move,
               .drv_draw = drv16_draw,
               .drv_arc = drv16_arc,
               .drv_segment_end = drv16_segment_end,
               .drv_phase = drv16_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    // Language 16's writer in its point-record form: the move command
    // serves as move and draw.
    {.language = 20,
     .hooks = {.drv_job_init = drv16_job_init,
               .drv_move = drv16_move,
               .drv_draw = drv16_move,
               .drv_segment_end = drv16_segment_end,
               .drv_phase = drv16_phase},
     .draw = {.spline_out = drv20_spline_out, .object_begin = drv20_object_begin, .after_path = drv20_after_path},
     .caps = DRV_CAPS_NONE,
     .flags = LANG_NO_SMOOTH},
    {.language = 51,
     .hooks = {.drv_move = drv51_move, .drv_draw = drv51_draw, .drv_arc = drv51_arc, .drv_phase = drv51_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_dcode_class = {"dcode", dcode_languages, int32_t(std::size(dcode_languages)), nullptr};
