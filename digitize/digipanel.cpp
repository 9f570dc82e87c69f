// The point editor's property panel (not built yet: the colour of the
// selected loop is kept in the editor's record only).
#include "digitize/digipanel.h"

#include "core/pending.h"

void digi_panel_show_colour(DocContext*, int32_t)
{
    PENDING_COMPONENT("digipanel");
}
