// Not built yet: the HPGL dialect hooks. Until they are, their own hooks
// do nothing; moves, draws, arcs and circles are HPGL.
#include "plot/drivers/hpgldial.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"
#include "plot/plotdef.h"

#include <iterator>

DRV_STUB_AREA(hpgldial, drv4_query_area)
DRV_STUB_SEGMENT_END(hpgldial, drv4_segment_end)

namespace {

DRV_STUB_AREA(hpgldial, drv6_query_area)
DRV_STUB_SEGMENT_END(hpgldial, drv6_segment_end)
DRV_STUB_JOB_INIT(hpgldial, drv7_job_init)
DRV_STUB_SEGMENT_END(hpgldial, drv7_segment_end)
DRV_STUB_AREA(hpgldial, drv8_query_area)
DRV_STUB_SEGMENT_END(hpgldial, drv8_segment_end)
DRV_STUB_SPEED(hpgldial, drv8_speed)
DRV_STUB_JOB_INIT(hpgldial, drv19_job_init)
DRV_STUB_SEGMENT_END(hpgldial, drv19_segment_end)
DRV_STUB_SEGMENT_END(hpgldial, drv37_segment_end)
DRV_STUB_SEGMENT_END(hpgldial, drv40_segment_end)
DRV_STUB_JOB_INIT(hpgldial, drv42_job_init)
DRV_STUB_PHASE(hpgldial, drv42_phase)
DRV_STUB_SEGMENT_END(hpgldial, drv47_segment_end)
DRV_STUB_SEGMENT_END(hpgldial, drv49_segment_end)
DRV_STUB_SEGMENT_END(hpgldial, drv50_segment_end)

// Language 40 draws circles itself when the main section's
// "ARISTO_CALC_CIRC" says so, and only where it draws arcs.
void bind_hpgl_dialect(DocContext*, const PlotLanguage* row, DrvBinding* b)
{
    if (row->language != 40 || !drv_hooks.drv_arc) return;
    int16_t circles = 0;
    ini_read_bool(g_ini_section ? g_ini_section : "", "ARISTO_CALC_CIRC", &circles, 0);
    if (!circles) return;
    drv_hooks.drv_circle = hpgl_circle;
    b->caps = DRV_CAPS_CIRCLES;
}

const PlotLanguage hpgl_dial_languages[] = {
    {.language = 4,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv4_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 6,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv6_query_area,
               .drv_segment_end = drv6_segment_end},
     .caps = DRV_CAPS_LINES,
     .flags = LANG_ASK_DEVICE},
    {.language = 7,
     .hooks = {.drv_job_init = drv7_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_segment_end = drv7_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 8,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_arc = hpgl_arc,
               .drv_query_area = drv8_query_area,
               .drv_segment_end = drv8_segment_end,
               .drv_speed = drv8_speed},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 19,
     .hooks = {.drv_job_init = drv19_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = hpgl_query_area,
               .drv_segment_end = drv19_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 37,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = hpgl_query_area,
               .drv_segment_end = drv37_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 40,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_arc = hpgl_arc,
               .drv_query_area = drv8_query_area,
               .drv_segment_end = drv40_segment_end,
               .drv_speed = drv8_speed},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 42,
     .hooks = {.drv_job_init = drv42_job_init, .drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_phase = drv42_phase},
     .caps = DRV_CAPS_LINES},
    {.language = 47,
     .hooks = {.drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = hpgl_query_area,
               .drv_segment_end = drv47_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 49,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv49_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 50,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv50_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_dial_class = {"hpgldial", hpgl_dial_languages, int32_t(std::size(hpgl_dial_languages)),
                                             bind_hpgl_dialect};
