#include "plot/plotwin.h"

#include "core/pending.h"

PlotWindow plot_window{};

int16_t plot_window_open = 0;
int16_t print_mode = 0;

void plotpara_start(DocContext*)
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_refresh()
{
    PENDING_COMPONENT("plotwin");
}

DocContext* plotwin_job_context = nullptr;

DocContext* plotwin_job_doc()
{
    return plotwin_job_context;
}

DocContext* plotwin_doc()
{
    PENDING_COMPONENT("plotwin");
    return nullptr;
}

int plotwin_command(WINDOW, int)
{
    PENDING_COMPONENT("plotwin");
    return 0;
}

void plotwin_show_progress(int16_t)
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_invert_segment(int, int)
{
    PENDING_COMPONENT("plotwin");
}
