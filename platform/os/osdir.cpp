/*
 * Lists, searches and inspects directories, opens and creates files, and finds the user's folders,
 * the kind of medium a path is on and the process's start time through Linux calls. Paths go
 * through os_path_to_native on their way to the system and results through os_path_from_native on
 * their way back, so callers work in the program's own text. os_list_dir feeds both the pattern
 * search and the lookup without regard to case, and it shares take_stat with os_path_info, so both
 * describe a symbolic link as itself. Failure comes back as -1, false, empty text or a fallback
 * such as the home directory.
 */
#include "platform/os/osdir.h"

#include "platform/os/charset.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

int os_mkdir(const char* path, unsigned mode)
{
    // No system call runs for an empty path, so errno is set by hand to what the kernel reports
    // for one.
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    return ::mkdir(os_path_to_native(path).c_str(), (mode_t)mode) == 0 ? 0 : -1;
}

int os_rmdir(const char* path)
{
    if (!path || !*path) return -1;
    return ::rmdir(os_path_to_native(path).c_str()) == 0 ? 0 : -1;
}

// The kind, permission bits, owner and time of last change of a stat
// record, into a directory entry or a path's info.
template <typename Info>
static void take_stat(Info& info, const struct stat& st)
{
    info.regular = S_ISREG(st.st_mode);
    info.is_dir = S_ISDIR(st.st_mode);
    info.is_link = S_ISLNK(st.st_mode);
    // Keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission bits, and
    // cuts off the file type.
    info.mode = st.st_mode & 07777;
    info.uid = st.st_uid;
    // The cast comes before the multiplication so that the product is formed in long long whatever
    // the width of time_t.
    info.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// Entries come in the order readdir gives them, which is not sorted. A directory that cannot be
// opened leaves the list empty.
bool os_list_dir(const char* path, std::vector<OsDirEntry>& out)
{
    out.clear();
    if (!path || !*path) return false;
    std::string native = os_path_to_native(path);
    DIR* d = ::opendir(native.c_str());
    if (!d) return false;
    // The descriptor belongs to the directory stream: closedir ends it too, so it must not be
    // closed separately.
    int fd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        struct stat st;
        // The name is looked up relative to the open directory, which needs no joined path and
        // holds even if the directory is renamed meanwhile. An entry deleted since readdir saw it
        // is left out.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        OsDirEntry ent;
        ent.name = os_path_from_native(e->d_name);
        take_stat(ent, st);
        out.push_back(std::move(ent));
    }
    ::closedir(d);
    return true;
}

// Folds ASCII letters alone, so in os_name_matches an accented letter matches just its own case,
// unlike in os_path_any_case.
static unsigned char ascii_fold(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

bool os_name_matches(const char* pattern, const char* name)
{
    if (!pattern || !name) return false;
    // Greedy match with one back-track point: the last '*' seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        // Tested before the literal comparison, so that a '*' in the name cannot use up the
        // pattern's '*' as a plain character.
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && ascii_fold((unsigned char)*pattern) == ascii_fold((unsigned char)*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // The last star takes one character more and the rest of the pattern starts over. With
            // "*.TXT" and "a.b.txt" the first dot matches, 'b' fails against 'T', and the star
            // grows until it covers "a.b". Earlier stars need no retry, since the last one can
            // absorb whatever they could.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so nothing but stars may be left: "a*" matches "a", "a?" does not.
    return *pattern == '\0';
}

// Directories and other kinds are returned as well; a caller that wants files checks the regular
// flag. A null pattern matches nothing, which gives an empty list and still true.
bool os_find_files(const char* dir, const char* pattern, std::vector<OsDirEntry>& out)
{
    std::vector<OsDirEntry> all;
    out.clear();
    if (!os_list_dir(dir, all)) return false;
    std::string base = os_path_to_native(dir);
    for (OsDirEntry& e : all) {
        if (!os_name_matches(pattern, e.name.c_str())) continue;
        if (e.is_link) {
            struct stat st;
            // A link to a file counts as regular here, and a broken link stays in the list with
            // the flag false. The other fields still describe the link itself.
            e.regular = ::stat((base + "/" + os_path_to_native(e.name)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        out.push_back(std::move(e));
    }
    // Sorted by byte value, so capitals come before small letters and the result does not depend
    // on the order in the directory.
    std::sort(out.begin(), out.end(), [](const OsDirEntry& a, const OsDirEntry& b) { return a.name < b.name; });
    return true;
}

// Corrects the last component alone; the directories before it must be spelled as they are on
// disk. An exact match wins, and without any match the path comes back as given.
std::string os_path_any_case(const char* path)
{
    std::string want = path ? path : "";
    if (want.empty() || os_path_info(want.c_str()).exists) return want;
    const size_t slash = want.find_last_of('/');
    // "a.txt" is searched in ".", "/a.txt" in "/", and "d/a.txt" in "d".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : want.substr(0, slash);
    const std::string name = want.substr(slash == std::string::npos ? 0 : slash + 1);
    std::vector<OsDirEntry> entries;
    if (name.empty() || !os_list_dir(dir.c_str(), entries)) return want;
    const OsDirEntry* best = nullptr;
    // Of several spellings the smallest by byte value is taken, "README" before "readme", so the
    // choice is the same on each call.
    for (const OsDirEntry& e : entries)
        if (cp1252_casecmp(e.name.c_str(), name.c_str()) == 0 && (!best || e.name < best->name)) best = &e;
    if (!best) return want;
    return slash == std::string::npos ? best->name : want.substr(0, slash + 1) + best->name;
}

OsPathInfo os_path_info(const char* path)
{
    OsPathInfo info;
    struct stat st;
    // lstat does not follow a final link, so a broken link still counts as existing.
    if (!path || !*path || ::lstat(os_path_to_native(path).c_str(), &st) != 0) return info;
    info.exists = true;
    take_stat(info, st);
    return info;
}

int os_chmod(const char* path, unsigned mode)
{
    if (!path || !*path) return -1;
    return ::chmod(os_path_to_native(path).c_str(), (mode_t)mode) == 0 ? 0 : -1;
}

int os_open(const char* path, int flags, unsigned mode)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // Close-on-exec keeps the descriptor from leaking into programs started later. The mode
    // matters just when the flags create a file.
    return ::open(os_path_to_native(path).c_str(), flags | O_CLOEXEC, (mode_t)mode);
}

// The template needs six X right before the suffix, and suffix_len counts bytes of the native
// form. The text is replaced by the real name on success and stays unchanged on failure.
int os_mkstemp(std::string& templ, int suffix_len)
{
    std::string native = os_path_to_native(templ);
    // The call writes the chosen name into its argument, so it gets a writable, zero-terminated
    // copy.
    std::vector<char> buf(native.begin(), native.end());
    buf.push_back('\0');
    int fd = ::mkostemps(buf.data(), suffix_len, O_CLOEXEC);
    if (fd >= 0) templ = os_path_from_native(buf.data());
    return fd;
}

std::string os_executable_path()
{
    // readlink adds no terminator; the extra byte leaves room for it.
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    buf[n] = '\0';
    return os_path_from_native(buf);
}

std::string os_getenv(const char* name)
{
    const char* v = name ? std::getenv(name) : nullptr;
    return v ? os_path_from_native(v) : std::string();
}

std::string os_home_dir()
{
    std::string home = os_getenv("HOME");
    if (!home.empty()) return home;
    struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? os_path_from_native(pw->pw_dir) : std::string();
}

// A folder of user-dirs.dirs by its key ("PICTURES": XDG_PICTURES_DIR),
// else the home directory.
static std::string user_dir(const char* which)
{
    const std::string home = os_home_dir();
    std::string config = os_getenv("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    FILE* f = os_fopen((config + "/user-dirs.dirs").c_str(), "r");
    std::string dir;
    char line[1024];
    // A line XDG_PICTURES_DIR="$HOME/Bilder" (or an absolute path).
    const std::string key = std::string("XDG_") + which + "_DIR=\"";
    // A file that could not be opened skips the loop, and the first line with a usable value ends
    // it.
    while (f && dir.empty() && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key.c_str(), key.size()) != 0) continue;
        std::string value = line + key.size();
        value = value.substr(0, value.find('"'));
        // The home directory is already in the program's text, so just the rest is converted:
        // "$HOME/Bilder" with home "/home/u" gives "/home/u/Bilder".
        if (value.compare(0, 5, "$HOME") == 0)
            dir = home + os_path_from_native(value.substr(5));
        else if (!value.empty() && value[0] == '/')
            dir = os_path_from_native(value);
    }
    if (f) std::fclose(f);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // A folder that is configured but does not exist gives the home directory too.
    return !dir.empty() && os_dir_exists(dir.c_str()) ? dir : home;
}

std::string os_pictures_dir()
{
    return user_dir("PICTURES");
}

std::string os_documents_dir()
{
    return user_dir("DOCUMENTS");
}

unsigned os_user_id()
{
    return (unsigned)::getuid();
}

// The mount entry that holds a path: the longest mount point that is a
// prefix of the resolved path, from /proc/self/mountinfo.
static bool mount_of(const std::string& real, std::string& fstype, unsigned& maj, unsigned& min)
{
    FILE* f = std::fopen("/proc/self/mountinfo", "r");
    if (!f) return false;
    size_t best = 0;
    bool found = false;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        unsigned id, parent, ma, mi;
        char root[1024], mnt[1024];
        if (std::sscanf(line, "%u %u %u:%u %1023s %1023s", &id, &parent, &ma, &mi, root, mnt) != 6) continue;
        std::string m = mnt;
        // The slash check keeps "/mnt/usb" from claiming "/mnt/usb2/x".
        bool prefix = m == "/" || real == m ||
                      (real.size() > m.size() && real.compare(0, m.size(), m) == 0 && real[m.size()] == '/');
        // An equal length passes on purpose: a later mount on the same point hides the earlier
        // one, so the last entry wins.
        if (!prefix || m.size() < best) continue;
        // The number of optional fields before the separator varies, so the file system type is
        // found by " - " and not by its position.
        const char* sep = std::strstr(line, " - ");
        char type[256] = "";
        if (!sep || std::sscanf(sep + 3, "%255s", type) != 1) continue;
        best = m.size();
        fstype = type;
        maj = ma;
        min = mi;
        found = true;
    }
    std::fclose(f);
    return found;
}

static bool sysfs_flag(const std::string& file)
{
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return false;
    int c = std::fgetc(f);
    std::fclose(f);
    return c == '1';
}

bool os_path_on_removable_media(const char* path)
{
    if (!path || !*path) return false;
    char* real = ::realpath(os_path_to_native(path).c_str(), nullptr);
    if (!real) return false;
    // Kept in native form, because mount_of compares it byte by byte with the kernel's table.
    std::string r = real;
    std::free(real);
    std::string type;
    unsigned maj = 0, min = 0;
    if (!mount_of(r, type, maj, min)) return false;
    // Optical file systems count as removable whatever the device's flag says.
    if (type == "iso9660" || type == "udf") return true;
    if (maj == 0) return false;  // no block device (tmpfs, proc, network ...)
    // A partition's own directory lacks the flag; its disk has it one level up.
    std::string dev = "/sys/dev/block/" + std::to_string(maj) + ":" + std::to_string(min);
    // The device entry is a symbolic link, so ".." leads to the parent of its target, which for a
    // partition is the disk.
    return sysfs_flag(dev + "/removable") || sysfs_flag(dev + "/../removable");
}

int os_chdir(const char* path)
{
    if (!path || !*path) return -1;
    return ::chdir(os_path_to_native(path).c_str()) == 0 ? 0 : -1;
}

std::string os_system_temp_dir()
{
    std::string t = os_getenv("TMPDIR");
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    // A relative directory would change its meaning with the working directory, so it is refused.
    if (t.empty() || t[0] != '/') t = "/tmp";
    return t;
}

int os_mkdtemp(std::string& templ)
{
    std::string native = os_path_to_native(templ);
    std::vector<char> buf(native.begin(), native.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return -1;
    templ = os_path_from_native(buf.data());
    return 0;
}

// Milliseconds on a clock that setting the system time does not move; useful for differences, not
// as a date.
long os_tick_count()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The process's start from the kernel: its start in clock ticks after the
// boot (field 22 of /proc/self/stat) plus the boot time in whole seconds
// (/proc/stat), which errs early, never late.
static long long start_from_proc()
{
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');  // the command name may hold blanks
    if (!p) return -1;
    unsigned long long ticks = 0;
    // Fields 3 to 21 come before the start time.
    for (int field = 3; field <= 22 && p; ++field) {
        // Each round moves to the blank before the field, starting from the parenthesis that ends
        // field 2; in round 22 the number begins right after it.
        p = std::strchr(p + 1, ' ');
        if (p && field == 22) ticks = std::strtoull(p + 1, nullptr, 10);
    }
    if (!p) return -1;
    f = std::fopen("/proc/stat", "r");
    if (!f) return -1;
    long long boot = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "btime ", 6) == 0) boot = std::atoll(line + 6);
    std::fclose(f);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (boot < 0 || hz <= 0) return -1;
    // Whole seconds and the remainder are scaled apart, so the tick count is never multiplied by a
    // billion. At 100 ticks a second, 12345 ticks give 123 s and 45 * 10000000 = 450000000 ns.
    return boot * 1000000000LL + (long long)(ticks / (unsigned long long)hz) * 1000000000LL +
           (long long)(ticks % (unsigned long long)hz) * (1000000000LL / hz);
}

// Taken while the program loads, for a system without /proc.
static const long long g_loaded_ns = [] {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}();

long long os_process_start_ns()
{
    // Worked out once, so later calls return the same value even if the system clock is set in
    // between.
    static const long long start = [] {
        long long t = start_from_proc();
        // A start later than the loading of the program cannot be right, so the load time replaces
        // it, as it does when /proc gave nothing.
        return t > 0 && t <= g_loaded_ns ? t : g_loaded_ns;
    }();
    return start;
}

// Resolves links and dots, which requires that the path exists; otherwise the result is empty.
std::string os_real_path(const char* path)
{
    if (!path || !*path) return {};
    char* real = ::realpath(os_path_to_native(path).c_str(), nullptr);
    if (!real) return {};
    std::string r = os_path_from_native(real);
    std::free(real);
    return r;
}
