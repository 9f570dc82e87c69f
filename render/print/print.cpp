// Print mode and the print job (bodies arrive next).
#include "render/print/print.h"

#include "core/pending.h"

// Defines the state of print mode, which starts switched off: prn_active is 0, prn_record is null
// and the hooks are all null. The functions here assign none of the three and answer with
// constants.
int16_t prn_active = 0;
PrintRecord* prn_record = nullptr;
PrintHooks prn_hooks = {};

void prn_start()
{
    PENDING_COMPONENT("print");
}

void prn_end()
{
    PENDING_COMPONENT("print");
}

void prn_bind_hooks(DocContext*)
{
    PENDING_COMPONENT("print");
}

// The 0 tells the caller that the job was not printed.
int16_t prn_print_job(DocContext*)
{
    PENDING_COMPONENT("print");
    return 0;
}

void prn_object_begin(DocContext*, DocObject*) {}
void prn_object_end(DocContext*, DocObject*) {}
void prn_print_layer(DocContext*, DocObject*) {}
int prn_draw_bitmap(ImageHandle, DRect*, const void*, int)
{
    return -20;
}
int prn_ps_spline(DocContext*, int32_t, int32_t, int16_t, double*)
{
    return 1;
}
int prn_job_abort(DocContext*)
{
    return 1;
}
void prn_printer_label() {}
int32_t prn_host_request(int32_t, void*, void*)
{
    return -1;
}
