// The printer's page set-up from the menu: the chosen printer's page
// becomes the document's page and the status line names the printer.
#include "render/print.h"

#include "core/settings.h"
#include "platform/print/prndev.h"
#include "ui/doccontext.h"

void prn_page_setup(DocContext* doc)
{
    PrnDevInfo info;
    if (prndev_query(default_printer_name(), &info) && doc && info.page_width_mm >= 1 && info.page_height_mm >= 1) {
        doc->page_width = info.page_width_mm;
        doc->page_height = info.page_height_mm;
        doc->full_repaint = 1;
    }
    prn_printer_label();
}
