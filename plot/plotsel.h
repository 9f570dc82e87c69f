// The plotter selection and settings dialogs, and the question asked when
// the plot window or the program closes while data is still going to the
// plotter.
#pragma once

#include <cstdint>

struct DocContext;

// The plotter settings dialog (resource 134) for the document: nonzero
// when confirmed.
int plotter_settings_dialog(DocContext* doc);

// Whether closing may go on: 1 when neither the plotter's channel nor the
// file sender's is open, or when the user chose "Unterbrechen" (the
// plotter's channel is then abort-closed, else the file sending stopped);
// 0 for "Weitermachen".
int16_t plot_query_still_sending(DocContext* ctx);
