// Not built yet: the engine's default writers and the HPGL writer set.
// Until they are, a job sends nothing but the description's own strings
// (through the binding's defaults), and the plot area is the settings'.
#include "plot/drivers/hpgl.h"

#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include <iterator>

DRV_STUB_JOB_INIT(hpgl, drv_job_init_default)
DRV_STUB_SEGMENT_END(hpgl, drv_segment_end_default)
DRV_STUB_JOB_INIT(hpgl, hpgl_job_init)
DRV_STUB_POINT(hpgl, hpgl_move)
DRV_STUB_POINT(hpgl, hpgl_draw)
DRV_STUB_POINT(hpgl, hpgl_draw_abs)
DRV_STUB_ARC(hpgl, hpgl_arc)
DRV_STUB_ARC(hpgl, hpgl_circle)

int16_t drv_query_area_default(DRect* out)
{
    PENDING_COMPONENT("hpgl");
    if (out) *out = DRect{plot_settings.height, 0, 0, plot_settings.width};
    plot_params.area_extra = 0;
    return 1;
}

int16_t hpgl_query_area(DRect* out)
{
    PENDING_COMPONENT("hpgl");
    return drv_query_area_default(out);
}

namespace {

// Language 1 asks the device for its area also without the plotter window
// when its area is the centred one (which needs no device).
void bind_hpgl(DocContext*, const PlotLanguage* row, DrvBinding* b)
{
    if (row->language == 1 && (drv_plotter_desc.flags & PDF_CENTRED_AREA)) b->ask_device = 1;
}

const PlotLanguage hpgl_languages[] = {
    {1,
     {.drv_job_init = hpgl_job_init, .drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_query_area = hpgl_query_area},
     {},
     DRV_CAPS_LINES},
    {23, {.drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_query_area = hpgl_query_area}, {}, DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_class = {"hpgl", hpgl_languages, int32_t(std::size(hpgl_languages)), bind_hpgl};
