// Not built yet: the document files' temporary-file services.
#include "docfile/docfile.h"

#include "core/pending.h"
#include "core/tempfile.h"
#include "platform/os/osfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

int doc_copy_file(const char* source, const char* target)
{
    constexpr size_t piece = 32767;
    FILE* in = os_fopen(source, "rb");
    if (!in) return -1;
    FILE* out = os_fopen(target, "wb");
    if (!out) {
        std::fclose(in);
        return -1;
    }
    std::vector<char> buf(piece);
    long long total = 0;
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf.data(), 1, piece, in);
        if (n > 0 && std::fwrite(buf.data(), 1, n, out) != n) ok = false;
        total += (long long)n;
        if (!ok || n < piece) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    return ok && total <= INT32_MAX ? (int)total : -1;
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
