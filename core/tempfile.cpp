// Not built yet: the working directories and temporary files. Until they
// exist no private temporary directory is known and no temporary file can
// be made.
#include "core/tempfile.h"

#include "core/pending.h"

#include <cstdio>

char app_dir_table[DIR_COUNT][256];
int32_t sys_temp_count = 0;

int sys_init_temp_dir()
{
    PENDING_COMPONENT("tempfile");
    return -1;
}

int sys_clean_temp_files()
{
    PENDING_COMPONENT("tempfile");
    return 0;
}

void sys_init_data_dirs()
{
    PENDING_COMPONENT("tempfile");
}

int sys_set_dir(int)
{
    PENDING_COMPONENT("tempfile");
    return 0;
}

int sys_create_temp_file(char* name_out)
{
    PENDING_COMPONENT("tempfile");
    if (name_out) name_out[0] = '\0';
    return -1;
}

void sys_add_default_ext(char*, int)
{
    PENDING_COMPONENT("tempfile");
}

void sys_make_short_name(char*, int, int)
{
    PENDING_COMPONENT("tempfile");
}

void sys_add_backslash(char* path)
{
    PENDING_COMPONENT("tempfile");
    if (!path) return;
    size_t n = 0;
    while (path[n]) ++n;
    if (n == 0 || path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = '\0';
    }
}

const char* sys_default_ext(int)
{
    PENDING_COMPONENT("tempfile");
    return "";
}
