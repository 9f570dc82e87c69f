#include "core/log.h"

#include "core/pending.h"

int log_trace(const char* format, ...)
{
    (void)format;
    PENDING_COMPONENT("log");
    return 1;
}
