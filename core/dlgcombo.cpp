// Not built yet: the owner-drawn drop-down lists. Until they exist no
// control is made, and calls on a control do nothing.
#include "core/dlgcombo.h"

#include "core/pending.h"

OwnerDrawList* dlg_combo_create(WINDOW, int, int, int, int, XVT_FNTID, int32_t)
{
    PENDING_COMPONENT("combo");
    return nullptr;
}

int dlg_combo_destroy(OwnerDrawList*)
{
    PENDING_COMPONENT("combo");
    return 0;
}

int dlg_combo_get_sel(OwnerDrawList*)
{
    PENDING_COMPONENT("combo");
    return -1;
}

int dlg_combo_set_items(OwnerDrawList*, const OwnerDrawItem*, int)
{
    PENDING_COMPONENT("combo");
    return 0;
}

void dlg_combo_set_sel(OwnerDrawList*, int)
{
    PENDING_COMPONENT("combo");
}

void dlg_combo_redraw(OwnerDrawList*)
{
    PENDING_COMPONENT("combo");
}

void dlg_combo_show(OwnerDrawList*, int)
{
    PENDING_COMPONENT("combo");
}

void dlg_combo_enable(OwnerDrawList*, int)
{
    PENDING_COMPONENT("combo");
}

void dlg_combo_move(OwnerDrawList*, long, long)
{
    PENDING_COMPONENT("combo");
}

int dlg_combo_mouse_down(WINDOW, EVENT*)
{
    PENDING_COMPONENT("combo");
    return 0;
}
