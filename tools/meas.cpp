#include "tools/meas.h"

#include "core/pending.h"

int meas_init()
{
    PENDING_COMPONENT("meas");
    return 0;
}

int meas_exit()
{
    PENDING_COMPONENT("meas");
    return 0;
}

void meas_doc_create(DocContext*)
{
    PENDING_COMPONENT("meas");
}

void meas_doc_free(DocContext*)
{
    PENDING_COMPONENT("meas");
}

int meas_on_message(uint32_t, void*, intptr_t)
{
    PENDING_COMPONENT("meas");
    return 0;
}

int meas_mode_enter(DocContext* doc)
{
    PENDING_COMPONENT("meas");
    return doc ? 0 : -10;
}

int meas_mode_leave(DocContext*)
{
    PENDING_COMPONENT("meas");
    return 0;
}

void meas_palette_pick(DocContext*)
{
    PENDING_COMPONENT("meas");
}

int meas_doc_write(int, DocContext*, uint32_t)
{
    PENDING_COMPONENT("meas");
    return 0;
}

int meas_doc_read(int, DocContext*)
{
    PENDING_COMPONENT("meas");
    return -1;
}
