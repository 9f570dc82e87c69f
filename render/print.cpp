// The printer's page set-up from the menu: the chosen printer's page
// becomes the document's page and the status line names the printer.
#include "render/print.h"

#include "render/print/wprn.h"
#include "document/doccontext.h"

void prn_page_setup(DocContext* doc)
{
    wprn_setup();
    const double w = wprn_page_width(), h = wprn_page_height();
    if (doc && w >= 1 && h >= 1) {
        doc->page_width = w;
        doc->page_height = h;
        doc->full_repaint = 1;
    }
    prn_printer_label();
}
