#include "docfile/filedlg.h"

#include "core/pending.h"
#include "platform/os/ostrash.h"

int filedlg_init()
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_recycle_files(const char* path)
{
    if (!path || !*path) return -10;
    return os_trash_file(path) == 0 ? 0 : -20;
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
