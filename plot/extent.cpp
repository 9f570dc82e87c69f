// Not built yet: the plotted-extent table. Until it exists there is no
// table: every object is plotted in the one pass and nothing is clipped.
#include "plot/extent.h"

#include "core/pending.h"

void plot_extent_add(DocContext*, DocObject*, const float*, int, int)
{
    PENDING_COMPONENT("extent");
}

int plot_extent_check(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("extent");
    return 0;
}

int plot_extent_clip(DRect* out, DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("extent");
    if (out) *out = DRect{GEO_BIG, -GEO_BIG, -GEO_BIG, GEO_BIG};
    return -10;
}

int plot_extent_begin(DocContext*)
{
    PENDING_COMPONENT("extent");
    return 0;
}

int plot_extent_end()
{
    PENDING_COMPONENT("extent");
    return 0;
}

int plot_extent_pass_begin(DocContext*, int, int, int)
{
    PENDING_COMPONENT("extent");
    return 0;
}

int plot_extent_feed(DocContext*, int, int)
{
    PENDING_COMPONENT("extent");
    return 1;
}
