// Not built yet: the printer device. Until it is, every job start is
// refused, so nothing prints.
#include "platform/print/wprn.h"

#include "core/pending.h"

// Placeholder bodies for the printer hooks: each one names the same pending component, reads none
// of its arguments and keeps no state of its own between calls. The int results are fixed, 0
// everywhere except in wprn_flush, so callers see the same answer whatever they pass.
void wprn_setup()
{
    PENDING_COMPONENT("printdevice");
}

int wprn_begin_job(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_end_job(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_begin_copy(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_end_copy(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_begin_page(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_end_page(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_select_colour(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_add_point(const PathPoint*)
{
    PENDING_COMPONENT("printdevice");
    // 0 says the buffer is not full; a 1 here would report a full buffer although no point is
    // stored.
    return 0;
}

int wprn_flush(DocContext*, DocObject*, int16_t)
{
    PENDING_COMPONENT("printdevice");
    // 1 is the success value here, since 0 would report failed drawing.
    return 1;
}

void wprn_reset_points()
{
    PENDING_COMPONENT("printdevice");
}

void wprn_object_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("printdevice");
}

void wprn_object_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("printdevice");
}

// The RCT is left untouched, so it holds no result after the call.
void wprn_clip_band(const DRect*, const DRect*, int, RCT*)
{
    PENDING_COMPONENT("printdevice");
}

int wprn_ps_send(void*, const char*, int32_t)
{
    PENDING_COMPONENT("printdevice");
    // No bytes count as written, whatever the length passed.
    return 0;
}

int wprn_ps_page_begin(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

int wprn_ps_page_end(DocContext*)
{
    PENDING_COMPONENT("printdevice");
    return 0;
}

void wprn_progress(const char*)
{
    PENDING_COMPONENT("printdevice");
}
