// Not built yet: the settings dialogs.
#include "ui/setup.h"

#include "core/pending.h"

int16_t setup_general_dialog(DocContext*)
{
    PENDING_COMPONENT("setup");
    return 0;
}
