// Not built yet: the letter-command writers. Until they are, their hooks
// send nothing.
#include "plot/drivers/letter.h"

#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvstub.h"

#include <iterator>

DRV_STUB_AREA(letter, drv13_query_area)
DRV_STUB_SEGMENT_END(letter, drv13_segment_end)
DRV_STUB_SEGMENT_END(letter, drv18_segment_end)

namespace {

DRV_STUB_POINT(letter, drv13_move)
DRV_STUB_POINT(letter, drv13_draw)
DRV_STUB_POINT(letter, drv24_move)
DRV_STUB_POINT(letter, drv24_draw)
DRV_STUB_SEGMENT_END(letter, drv24_segment_end)

const PlotLanguage letter_languages[] = {
    {.language = 13,
     .hooks = {.drv_move = drv13_move,
               .drv_draw = drv13_draw,
               .drv_query_area = drv13_query_area,
               .drv_segment_end = drv13_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 18,
     .hooks = {.drv_move = drv13_move, .drv_draw = drv13_draw, .drv_segment_end = drv18_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 24,
     .hooks = {.drv_move = drv24_move, .drv_draw = drv24_draw, .drv_segment_end = drv24_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_letter_class = {"letter", letter_languages, int32_t(std::size(letter_languages)), nullptr};
