// Not built yet: tool selection and the end move. Until they are, no tool
// string is sent and the head stays where the job ended.
#include "plot/plottool.h"

#include "core/pending.h"

int plot_select_tool(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("plottool");
    return 0;
}

void plot_end_move(DocContext*)
{
    PENDING_COMPONENT("plottool");
}
