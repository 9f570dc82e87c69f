#include "plot/sendfile.h"

#include "core/pending.h"

SendFileState* sendfile_state = nullptr;
WINDOW sendfile_dialog = NULL_WIN;

// Not built yet: the file sender. Until it exists no file is read.
void sendfile_refill()
{
    PENDING_COMPONENT("sendfile");
}

int sendfile_command()
{
    PENDING_COMPONENT("sendfile");
    return 0;
}
