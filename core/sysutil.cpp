#include "core/sysutil.h"

#include "core/pending.h"

int sys_colorspec_fix_model(ColorSpec* spec)
{
    PENDING_COMPONENT("sysutil");
    return spec ? 0 : -10;
}
