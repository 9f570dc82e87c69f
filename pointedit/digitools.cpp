// The point editor's tools that are not built yet: their palette actions
// do nothing.
#include "pointedit/digitools.h"

#include "core/pending.h"

void digi_close_loop(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
}
void digi_join_cmd(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
}
void digi_reverse_loops_cmd(DocContext*)
{
    PENDING_COMPONENT("digidirection");
}
void digi_start_point_cmd(DocContext*)
{
    PENDING_COMPONENT("digiloopops");
}
void digi_order_command(DocContext*, int32_t)
{
    PENDING_COMPONENT("digiorder");
}
