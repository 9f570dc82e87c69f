#include "tools/sphere.h"

#include "core/pending.h"
#include "document/xform.h"

void sphere_begin(const DocObject*, Xform* xf)
{
    PENDING_COMPONENT("sphere");
    (void)xf;  // no mapping is prepared: the flag stays clear
}

void sphere_end(Xform* xf)
{
    PENDING_COMPONENT("sphere");
    if (xf) xf->flags &= ~XF_SPHERE;
}

void sphere_map_point(double x, double y, double* out_x, double* out_y, const Xform*)
{
    PENDING_COMPONENT("sphere");
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
}

int sphere_remove(DocContext*, DocObject*)
{
    PENDING_COMPONENT("sphere");
    return 0;
}

int sphere_command(DocContext*)
{
    PENDING_COMPONENT("sphere");
    return 0;
}
