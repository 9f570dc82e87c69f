#include "colour/colmatch.h"

#include "core/pending.h"

int col_match_init()
{
    PENDING_COMPONENT("colmatch");
    return 0;
}

int col_match_exit()
{
    PENDING_COMPONENT("colmatch");
    return 0;
}
