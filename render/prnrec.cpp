// The print record (see prnrec.h).
#include "render/prnrec.h"

namespace {
PrintJob g_print_job;
}  // namespace

PrintJob& prn_job()
{
    return g_print_job;
}
