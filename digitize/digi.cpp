// Not built yet: the point editor. Until it exists the edited object keeps
// its box.
#include "digitize/digi.h"

#include "core/pending.h"

int digi_init()
{
    PENDING_COMPONENT("digi");
    return 0;
}

int digi_exit()
{
    PENDING_COMPONENT("digi");
    return 0;
}

void digi_object_bounds(DocContext*)
{
    PENDING_COMPONENT("digi");
}

void digi_point_history(DocContext*, int32_t* pos, int32_t* end)
{
    PENDING_COMPONENT("digi");
    if (pos) *pos = 0;
    if (end) *end = 0;
}

void digi_leave_on_close(DocContext*, int)
{
    PENDING_COMPONENT("digi");
}

int digi_get_extent_rect(DocContext*, DRect*)
{
    PENDING_COMPONENT("digi");
    return -10;
}

int16_t digi_menu_command(DocContext*, int16_t)
{
    PENDING_COMPONENT("digi");
    return 0;
}

int digi_toggle_mode(DocContext*)
{
    PENDING_COMPONENT("digi");
    return 0;
}

void digi_select_all(DocContext*, int)
{
    PENDING_COMPONENT("digi");
}

void digi_set_point_type(DocContext*, int)
{
    PENDING_COMPONENT("digi");
}

void digi_redraw(DocContext*)
{
    PENDING_COMPONENT("digi");
}

void digi_hide_input_line(DocContext*)
{
    PENDING_COMPONENT("digi");
}
