// The plot window's options dialog (weeding, copy distances, segment
// overlaps and cuts) and the question whether to interrupt the running
// job.
#pragma once

struct DocContext;

// The stop button during a job.
void plotwin_interrupt();
// "Optionen...": the options dialog for the plot copy; 1 when confirmed.
int plotwin_options(DocContext* plot_copy);
