// Not built yet: the document files' temporary-file services.
#include "docfile/docfile.h"

#include "core/pending.h"
#include "core/tempfile.h"
#include "platform/os/osfile.h"

#include <cstring>
#include <string>

void doc_remove_tempfile(const char* name)
{
    PENDING_COMPONENT("docfile");
    // Until the document files exist the file is at least removed from the
    // private temporary directory, so nothing is left behind.
    if (!name || !*name || std::strchr(name, '/')) return;
    std::string path = std::string(app_dir_table[DIR_TEMP]) + name;
    if (app_dir_table[DIR_TEMP][0] && os_remove(path.c_str()) == 0 && sys_temp_count > 0) sys_temp_count--;
}

int doc_copy_to_dir(int, const char*, char* dest)
{
    PENDING_COMPONENT("docfile");
    if (dest) dest[0] = 0;
    return -1;
}

int doc_save_object_points(DocObject*, int, int)
{
    PENDING_COMPONENT("docfile");
    return 0;
}

int doc_load_object_points(DocObject*, int, int)
{
    PENDING_COMPONENT("docfile");
    return 0;
}

int doc_read(FILE*, DocContext*, int)
{
    PENDING_COMPONENT("docfile");
    return 0;
}

int doc_is_legacy_sign(const char*)
{
    PENDING_COMPONENT("docfile");
    return 0;
}

int doc_read_legacy(FILE*, DocContext*)
{
    PENDING_COMPONENT("docfile");
    return 0;
}
