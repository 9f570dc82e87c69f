#include "docfile/doclayout.h"

#include "core/pending.h"

int doc_layout_init()
{
    PENDING_COMPONENT("doclayout");
    return 0;
}

int doc_layout_exit()
{
    PENDING_COMPONENT("doclayout");
    return 0;
}

int doc_layout_apply_field(DocContext*, EVENT*)
{
    PENDING_COMPONENT("doclayout");
    return 0;
}

int doc_layout_dialog(DocContext*)
{
    PENDING_COMPONENT("doclayout");
    return 1;
}
