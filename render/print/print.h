// Print mode and the print job: printing reuses the plot machinery with
// command language 5, on a Windows-style printer, a PostScript device or a
// plug-in print driver.
#pragma once

#include <cstdint>

struct DocContext;

// 1 while the plot window prints instead of plotting.
extern int16_t prn_active;

// The record of print mode, while print mode is on (its further fields
// arrive with print mode itself).
struct PrintRecord {
    int16_t postscript;  // the device takes PostScript
    // What the print driver lets the plot window offer: rotating, automatic
    // feed, feed at job end, cut off, and the tool list (in this order).
    int16_t options[5];
};
// Null outside print mode.
extern PrintRecord* prn_record;

// The print job of a plot job in print mode on the plot document: 1 when
// every run was printed, 0 when the start hook refused or memory failed.
int16_t prn_print_job(DocContext* plot_doc);

// The driver binding of command language 5: the print hooks of the
// device.
void prn_bind_hooks(DocContext* ctx);
