#include "tools/align.h"

// The module keeps no state of its own: its start and end have nothing to
// do.
int align_init()
{
    return 0;
}

int align_exit()
{
    return 0;
}
