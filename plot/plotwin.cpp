// The plot job's side of the plot window: the documents it works on, the
// names of the tool table's lists, and the calls up into the window
// through its slots (filled by ui/plotwin).
#include "plot/plotwin.h"

#include "plot/override.h"
#include "plot/plot.h"
#include "plot/tooltab.h"

#include <algorithm>
#include <cstring>

DocContext* plotwin_job_doc()
{
    return plot_job().job_context;
}

DocContext* plotwin_doc()
{
    return plot_job().window.plot_copy;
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

// ---------------------------------------------------------------- the slots

PlotWindowSlots& plot_window()
{
    static PlotWindowSlots slots{};
    return slots;
}

#define PLOT_WINDOW_CALL(answer, slot, call, params, args, none) \
    answer call params                                          \
    {                                                           \
        return plot_window().slot ? plot_window().slot args : none; \
    }
PLOT_WINDOW_SLOTS(PLOT_WINDOW_CALL)
#undef PLOT_WINDOW_CALL
