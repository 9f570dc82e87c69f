// Loop information of outlines and orientation of their pools.
#include "geometry/loopinfo.h"

#include <cstdlib>

void loopinfo_free(LoopInfo* infos)
{
    std::free(infos);
}
