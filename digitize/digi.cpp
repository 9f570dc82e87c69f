// The point editor's tools that are not built yet. Until they exist the
// editor's commands, picks and drags do nothing.
#include "digitize/digi.h"

#include "core/pending.h"

void digi_point_history(DocContext*, int32_t* pos, int32_t* end)
{
    PENDING_COMPONENT("digiundo");
    if (pos) *pos = 0;
    if (end) *end = 0;
}

// The menu commands keep the editor's old component name, which the menu
// tests look for.
int16_t digi_menu_command(DocContext*, int16_t)
{
    PENDING_COMPONENT("digi");
    return 0;
}

void digi_select_all(DocContext*, int)
{
    PENDING_COMPONENT("digisel");
}

void digi_set_point_type(DocContext*, int)
{
    PENDING_COMPONENT("digitype");
}

void digi_hide_input_line(DocContext*)
{
    PENDING_COMPONENT("digiinput");
}

int digi_pick(DocContext*)
{
    PENDING_COMPONENT("digisel");
    return -1;
}

void digi_select_loop(DocContext*, int)
{
    PENDING_COMPONENT("digisel");
}

void digi_clear_point_selection(DocContext*)
{
    PENDING_COMPONENT("digisel");
}

int digi_drag_begin(DocContext*)
{
    PENDING_COMPONENT("digimove");
    return 0;
}

void digi_drag_track(DocContext*)
{
    PENDING_COMPONENT("digimove");
}

void digi_drag_finish(DocContext*)
{
    PENDING_COMPONENT("digimove");
}

void digi_apply_pending(DocContext*, DocObject*)
{
    PENDING_COMPONENT("digimove");
}

void digi_start_point(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
}
