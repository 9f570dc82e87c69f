// The path recorder (bodies arrive next).
#include "plot/pathrec.h"

PathRecorder* plot_pathrec = nullptr;

int plot_pathrec_begin(DocContext*, int32_t, int32_t)
{
    return -1;
}
int plot_pathrec_end(DocContext*)
{
    return -1;
}
int plot_pathrec_reset()
{
    return -1;
}
int plot_pathrec_add(DocContext*, int32_t, const DPoint*, int)
{
    return 0;
}
void plot_pathrec_move(DocContext*, DPoint*) {}
void plot_pathrec_draw(DocContext*, DPoint*) {}
