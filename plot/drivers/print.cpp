// Printing as command language 5: the print mode binds its own hooks
// (plot/print/print.h); PostScript devices get their curve runs as
// Bezier segments, other printers as lines.
#include "plot/drivers/drvclass.h"
#include "plot/print/print.h"

#include <iterator>

namespace {

void bind_print(DocContext* ctx, const PlotLanguage*, DrvBinding* b)
{
    prn_bind_hooks(ctx);
    b->caps = (prn_job().record && prn_job().record->postscript) ? DRV_CAPS_POSTSCRIPT : DRV_CAPS_PRINTER;
}

const PlotLanguage print_languages[] = {
    {.language = 5, .caps = DRV_CAPS_PRINTER},
};

}  // namespace

const PlotDriverClass drv_print_class = {"print", print_languages, int32_t(std::size(print_languages)), bind_print};
