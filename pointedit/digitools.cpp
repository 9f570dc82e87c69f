// The point editor's tools that are not built yet: their palette actions
// do nothing.
#include "pointedit/digitools.h"

#include "core/pending.h"

void digi_point_dialog(DocContext*)
{
    PENDING_COMPONENT("digipointdlg");
}
void digi_cad_dialog(DocContext*)
{
    PENDING_COMPONENT("digicad");
}
void digi_set_cad_shape(DocContext*, int)
{
    PENDING_COMPONENT("digicad");
}
void digi_frame_dialog(DocContext*)
{
    PENDING_COMPONENT("digiframe");
}
void digi_guide_make_axis(DocContext*, int, int)
{
    PENDING_COMPONENT("digiguide");
}
void digi_guide_reset(DocContext*, int)
{
    PENDING_COMPONENT("digiguide");
}
void digi_project_to_line(DocContext*)
{
    PENDING_COMPONENT("digiguide");
}
void digi_corner_apply(DocContext*)
{
    PENDING_COMPONENT("digicorner");
}
void digi_run_apply(DocContext*)
{
    PENDING_COMPONENT("digicorner");
}
int digi_align_command(DocContext*, int32_t)
{
    PENDING_COMPONENT("digiguide");
    return 0;
}
// Round corners and fitting the editor frame to the margin guides.
int digi_round_corners(DocContext*)
{
    PENDING_COMPONENT("digi");
    return 0;
}
int digi_fit_size(DocContext*, int)
{
    PENDING_COMPONENT("digi");
    return 0;
}
