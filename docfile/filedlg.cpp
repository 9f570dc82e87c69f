#include "docfile/filedlg.h"

#include "core/pending.h"

int filedlg_init()
{
    PENDING_COMPONENT("filedlg");
    return 0;
}
