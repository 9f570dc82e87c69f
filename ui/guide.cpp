#include "ui/guide.h"

#include "core/pending.h"

int guide_init()
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_exit()
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_list_new(DocContext*)
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_list_free(DocContext*)
{
    PENDING_COMPONENT("guide");
    return -30;
}

int guide_has_margin_guides(DocContext*)
{
    PENDING_COMPONENT("guide");
    return -20;
}

int guide_add_margin_guides(DocContext*)
{
    PENDING_COMPONENT("guide");
    return -10;
}

int guide_move_margin_guides(DocContext*, double, double, double, double, int)
{
    PENDING_COMPONENT("guide");
    return -10;
}

int guide_margin_box(DocContext*, DRect*)
{
    PENDING_COMPONENT("guide");
    return -20;
}

int guide_set_object_frame(DocContext*, double, double, double, double)
{
    PENDING_COMPONENT("guide");
    return -10;
}

int guide_dialog(DocContext*)
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_mouse(WINDOW, EVENT*)
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_list_write(int, DocContext*, uint32_t)
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_list_read(int, DocContext*)
{
    PENDING_COMPONENT("guide");
    return -1;
}
