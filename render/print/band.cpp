// Not built yet: banded printing. Until it is, layers are not printed.
#include "render/print/band.h"

#include "core/pending.h"

void prn_band_layer(DocContext*, DocObject*, PathLayer*)
{
    PENDING_COMPONENT("printband");
}

int16_t prn_fill_question()
{
    PENDING_COMPONENT("printband");
    return 1;
}
