// Files of the working directories (see workfile.h).
#include "core/workfile.h"

#include "core/dlg.h"
#include "core/log.h"
#include "core/tempfile.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The piece sizes also serve as the end test of the copy loops: a read that gives less than a full
// piece is the last one.
constexpr size_t COPY_FILE_PIECE = 32767;
constexpr size_t COPY_DIR_PIECE = 1024;

std::string join(const char* dir, const std::string& name)
{
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

// Accepts a bare name or a full path and reduces both to a file directly in the temporary
// directory; anything else returns before a removal is tried. The count goes down only after a
// successful removal and stops at zero.
void doc_remove_tempfile(const char* name)
{
    if (!name || !*name) return;
    const std::string dir = app_dir_table[DIR_TEMP];
    if (dir.empty()) return;
    std::string path;
    if (name[0] == '/') {
        // A full path only when it lies in the temporary directory itself.
        path = name;
        // The search for a further slash starts right behind the directory's text, so the table
        // entry has to end in one: with "/tmp/w/", "/tmp/w/a" passes and "/tmp/w/s/a" is refused.
        if (path.compare(0, dir.size(), dir) != 0 || path.find('/', dir.size()) != std::string::npos) return;
    } else {
        if (std::strchr(name, '/')) return;
        path = join(dir.c_str(), name);
    }
    if (os_remove(path.c_str()) == 0) {
        log_trace("del tf (%d) %s", sys_temp_count, name);
        if (sys_temp_count > 0) --sys_temp_count;
    } else if (log_flags().debug) {
        log_trace("ERR del tf (%d) %s", sys_temp_count, name);
        dlg_message("ERR del tf (%d) %s", int(sys_temp_count), name);
    }
}

namespace {

// The name with "." and the extension unless it holds them (without
// regard to case).
std::string with_kind_ext(const char* name, const char* ext)
{
    // Only the copies are lowered, so the result keeps the case of the name: for "sym", "Logo.SYM"
    // stays as it is and "Logo" becomes "Logo.sym".
    std::string n = name, low = name, want = std::string(".") + ext;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (low.find(want) == std::string::npos) n += std::string(".") + ext;
    return n;
}

}  // namespace

// Opens the source before making the destination, so a missing source creates nothing. For the
// temporary kind dest is output only and may be null; for the other kinds it also supplies the new
// name, and a null or empty one gives -2.
int doc_copy_to_dir(int kind, const char* source, char* dest)
{
    if (!source || !*source || kind < DOC_KIND_FONT || kind > DOC_KIND_TABLE) return -1;
    const char* dir = app_dir_table[kind];
    const char* ext = sys_default_ext(kind);
    const std::string from = with_kind_ext(source, ext);
    const std::string from_path = from[0] == '/' ? from : join(dir, from);
    FILE* in = os_fopen(from_path.c_str(), "rb");
    if (!in) return -1;
    FILE* out = nullptr;
    char made[32] = "";
    if (kind == DOC_KIND_TEMP) {
        const int fd = sys_create_temp_file(made);
        out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        // Once fdopen succeeds the stream owns the descriptor; when it fails, both the descriptor
        // and the file already made must be given up here.
        if (fd >= 0 && !out) {
            ::close(fd);
            doc_remove_tempfile(made);
        }
    } else if (dest && *dest) {
        const std::string to = with_kind_ext(dest, ext);
        out = os_fopen((to[0] == '/' ? to : join(dir, to)).c_str(), "wb");
        if (out) std::snprintf(dest, DOC_FILE_NAME_MAX, "%s", to.c_str());
    }
    if (!out) {
        std::fclose(in);
        return -2;
    }
    int rc = 0;
    char buf[COPY_DIR_PIECE];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, in);
        if (n > 0 && std::fwrite(buf, 1, n, out) != n) {
            rc = -4;
            break;
        }
        // A source of 2500 bytes is read as 1024, 1024 and 452; one of 2048 needs a third read
        // that gives 0. A read error also ends the loop here, and ferror tells it apart below.
        if (n < sizeof buf) break;
    }
    if (std::ferror(in)) rc = -4;
    std::fclose(in);
    // Closing flushes the last buffered bytes, so a full disk may show only now.
    if (std::fclose(out) != 0 && rc == 0) rc = -4;
    // The temporary file survives only when its name reaches the caller; after an error, or
    // without dest, nobody could delete it later.
    if (kind == DOC_KIND_TEMP) {
        if (rc == 0 && dest)
            std::snprintf(dest, DOC_FILE_NAME_MAX, "%s", made);
        else
            doc_remove_tempfile(made);
    }
    return rc;
}

int doc_copy_file(const char* source, const char* target)
{
    FILE* in = os_fopen(source, "rb");
    if (!in) return -1;
    FILE* out = os_fopen(target, "wb");
    if (!out) {
        std::fclose(in);
        return -1;
    }
    std::vector<char> buf(COPY_FILE_PIECE);
    long long total = 0;
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, COPY_FILE_PIECE, in);
        if (n > 0 && std::fwrite(buf.data(), 1, n, out) != n) ok = false;
        // Summed in 64 bits because the result is an int: 40000 bytes count as 32767 + 7233, and a
        // total above INT32_MAX gives -1.
        total += (long long)n;
        if (!ok || n < COPY_FILE_PIECE) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    // fclose stands first so that the target is closed even when ok is already false.
    ok = std::fclose(out) == 0 && ok;
    return ok && total <= INT32_MAX ? int(total) : -1;
}

bool doc_file_exists(const char* path)
{
    // The test is a real open, so a file that exists but may not be read counts as absent.
    if (!path || !*path) return false;
    FILE* f = os_fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
