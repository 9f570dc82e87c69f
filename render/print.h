// Printing on the printers of the system: the menu's entries into print
// mode (render/print/print.h) and the page set-up.
#pragma once

#include "render/print/print.h"

struct DocContext;

// Applies the printer's page to the document after the printer setup.
void prn_page_setup(DocContext* doc);
