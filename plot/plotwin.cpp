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
    const auto name = [items](int i) {
        return std::string_view(items[i].text, strnlen(items[i].text, sizeof items[i].text));
    };
    return plotwin_pack_names(first, items ? count : 0, name, buf, size);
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
