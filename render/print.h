// Printing on the printers of the system: print mode and the page set-up.
#pragma once

struct DocContext;

// Enters print mode for the next plot-window job.
void prn_start();
// Applies the printer's page to the document after the printer setup.
void prn_page_setup(DocContext* doc);
// Leaves print mode (the plotter's description and settings come back);
// nothing outside print mode.
void prn_end();
