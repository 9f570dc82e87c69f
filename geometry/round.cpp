#include "geometry/round.h"

#include "core/pending.h"

int round_load_settings()
{
    PENDING_COMPONENT("round");
    return 0;
}

int round_save_settings()
{
    PENDING_COMPONENT("round");
    return 0;
}
