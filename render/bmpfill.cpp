// The bitmap-fill module: placeholder until the fill is built below.
#include "render/bmp.h"

int bmp_fill_init()
{
    return 0;
}

int bmp_fill_exit()
{
    return 0;
}
