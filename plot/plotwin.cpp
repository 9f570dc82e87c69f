#include "plot/plotwin.h"

#include "core/pending.h"
#include "plot/tooltab.h"

#include <algorithm>
#include <cstring>

PlotWindow plot_window{};

int16_t plot_window_open = 0;
int16_t print_mode = 0;

double plot_media_x = 0, plot_media_y = 0;
double plot_total_x = 0, plot_total_y = 0;
int plot_pages = 1;
int16_t plot_show_objects = 1;

void plotwin_show_values()
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_redraw_panels()
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_drag_items(const int32_t*, int, bool)
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_show_drag_values(DocContext*, int32_t)
{
    PENDING_COMPONENT("plotwin");
}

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

int plotwin_list_names(const ToolListItem* items, int count, int first, char* buf, int size)
{
    if (!buf || size < 1) return -1;
    int pos = 0, n = 0;
    buf[0] = 0;
    for (int i = std::max(first, 0); items && i < count; ++i) {
        const char* name = items[i].text;
        const int len = int(strnlen(name, sizeof items[i].text));
        if (pos + len + 2 >= size) return -1;
        std::memcpy(buf + pos, name, size_t(len));
        pos += len;
        buf[pos++] = 0;
        ++n;
    }
    buf[pos] = 0;
    return n;
}
