// Print mode's slots (see prnmode.h).
#include "plot/prnmode.h"

// The slots come into being at the first call with null pointers, so they can be tested before
// being filled.
PrintModeSlots& prn_mode()
{
    static PrintModeSlots s{};
    return s;
}

void prn_mode_start()
{
    if (prn_mode().start) prn_mode().start();
}

void prn_mode_end()
{
    if (prn_mode().end) prn_mode().end();
}

int16_t prn_mode_run(DocContext* plot_doc)
{
    return prn_mode().run ? prn_mode().run(plot_doc) : 0;
}
