// The plot floor's slots (see plotserve.h).
#include "plot/plotserve.h"

#include "document/docservice.h"
#include "plot/plot.h"
#include "plot/plotseg.h"
#include "plot/plotsend.h"

namespace {

int plot_by_tool()
{
    return plot_job().output.tool_mode;
}

int plot_turned()
{
    return plot_job().output.axis_swap;
}

}  // namespace

void plot_serve_document()
{
    DocServices& s = doc_services();
    s.plot_next = plot_next_object;
    s.plot_by_tool = plot_by_tool;
    s.plot_object = plot_object;
    s.plot_output_point = plot_output_point;
    s.plot_turned = plot_turned;
}

void plot_serve_end()
{
    DocServices& s = doc_services();
    s.plot_next = nullptr;
    s.plot_by_tool = nullptr;
    s.plot_object = nullptr;
    s.plot_output_point = nullptr;
    s.plot_turned = nullptr;
}
