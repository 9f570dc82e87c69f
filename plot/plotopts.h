// The plot window's options dialog (157: copy distances, segment overlaps
// and cuts, fill distance, return position, weeding) and the question
// whether to interrupt the running job (146).
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;
struct JobHold;

// The stop button during a job: the pen goes up while the question is
// asked; "Unterbrechen" sets plot_job().output.plot_abort and leaves the pen up,
// "Weitermachen" lowers the pen again when it was down.
void plotwin_interrupt();
long plotwin_interrupt_dlg_cb(WINDOW dlg, EVENT* ev);
// The question before the program ends while a job runs: for a plot the
// port's "Es werden noch Daten zum Plotter gesendet !  Unterbrechen ?",
// asked as the stop button's question is (the pen up meanwhile);
// "Unterbrechen" stops the job as the stop button does. For a print the
// print's own question. True when the job stops.
bool plot_job_stop_question(const JobHold& job);
// "Optionen...": the options dialog for the plot copy; 1 when confirmed.
// Whatever the outcome the weeding block follows the plot window's
// weeding settings and the preview is drawn anew.
int plotwin_options(DocContext* plot_copy);
long plotwin_options_dlg_cb(WINDOW dlg, EVENT* ev);
