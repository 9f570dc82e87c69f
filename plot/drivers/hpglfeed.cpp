// Not built yet: the HPGL dialects with their own feed and area query
// (languages 17, 21 and 46). Until they are, their own hooks do nothing;
// moves, draws and arcs are HPGL.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_AREA(hpglfeed, drv17_query_area)
DRV_STUB_SEGMENT_END(hpglfeed, drv17_segment_end)
DRV_STUB_SEGMENT_END(hpglfeed, drv21_segment_end)
DRV_STUB_AREA(hpglfeed, drv46_query_area)
DRV_STUB_SEGMENT_END(hpglfeed, drv46_segment_end)

const PlotLanguage hpgl_feed_languages[] = {
    {.language = 17,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv17_query_area,
               .drv_segment_end = drv17_segment_end},
     .caps = DRV_CAPS_LINES,
     .flags = LANG_ASK_DEVICE},
    {.language = 21,
     .hooks = {.drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_arc = hpgl_arc, .drv_segment_end = drv21_segment_end},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 46,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw_abs,
               .drv_query_area = drv46_query_area,
               .drv_segment_end = drv46_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_feed_class = {"hpglfeed", hpgl_feed_languages, int32_t(std::size(hpgl_feed_languages)),
                                             nullptr};
