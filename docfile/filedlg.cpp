#include "docfile/filedlg.h"

#include "core/pending.h"

int filedlg_init()
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_setup(int, int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_run(int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_free(int, int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}
