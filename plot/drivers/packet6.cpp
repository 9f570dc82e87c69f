// Not built yet: the six-byte packet writers (languages 9 and 15). Until
// they are, their hooks send nothing. Job start and end are the defaults;
// the media feed is theirs unless the main section's "PLOTFEED_MANUAL" asks
// for the default prompt.
#include "core/appinfo.h"
#include "core/ini.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

namespace {

DRV_STUB_POINT(packet6, drv9_move)
DRV_STUB_POINT(packet6, drv9_draw)
DRV_STUB_AREA(packet6, drv9_query_area)
DRV_STUB_SEGMENT_END(packet6, drv9_segment_end)
DRV_STUB_POINT(packet6, drv15_move)
DRV_STUB_POINT(packet6, drv15_draw)
DRV_STUB_AREA(packet6, drv15_query_area)

void bind_packet6(DocContext*, const PlotLanguage*, DrvBinding*)
{
    int manual = 0;
    ini_read_int(g_ini_section ? g_ini_section : "", "PLOTFEED_MANUAL", &manual, 0);
    if (manual >= 1) drv_hooks.drv_segment_end = drv_segment_end_default;
}

const PlotLanguage packet6_languages[] = {
    {.language = 9,
     .hooks = {.drv_move = drv9_move,
               .drv_draw = drv9_draw,
               .drv_query_area = drv9_query_area,
               .drv_segment_end = drv9_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 15,
     .hooks = {.drv_move = drv15_move,
               .drv_draw = drv15_draw,
               .drv_query_area = drv15_query_area,
               .drv_segment_end = drv9_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_packet6_class = {"packet6", packet6_languages, int32_t(std::size(packet6_languages)),
                                           bind_packet6};
