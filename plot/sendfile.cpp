// Not built yet: sending files.
#include "plot/sendfile.h"

#include "core/pending.h"

int sendfile_dialog()
{
    PENDING_COMPONENT("sendfile");
    return 0;
}
