#include "tools/photocut.h"

// The module keeps no state of its own: its start and end have nothing to
// do.
int photocut_init()
{
    return 0;
}

int photocut_exit()
{
    return 0;
}
