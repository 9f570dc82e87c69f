/*
 * Keeps a list of cached previews in step with the .qpf files of one directory. Init reads the
 * settings, builds the list from the directory and trims it; after that bmp_preview_get looks the
 * source up, reads its cache file, and falls back on decoding the source and storing the result. A
 * store writes the file first and lists it afterwards, so that the entry carries the finished
 * file's name and size. Reading updates the time of last use in memory, and that time reaches the
 * file when the entry is dropped or the list is closed. The functions share `state`, which lives
 * from init to exit.
 */
#include "render/bitmaps/bmppreview.h"
#include "render/bmphost.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/log.h"
#include "core/sysutil.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int STR_NO_PREVIEW_DIR = 2066;
constexpr int32_t DEFAULT_LIMIT_MB = 200;
constexpr int32_t DEFAULT_SIZE_KB = 500;
constexpr const char* DEFAULT_DIR_NAME = "BMPPVIEW";
// Up to which share of the total limit trimming deletes, in tenths.
constexpr int64_t TRIM_TO_TENTHS = 9;

// The list is made by bmp_preview_scan and freed by bmp_preview_close_all, also when the cache is
// disabled. The limit is in bytes, 200 << 20 = 209715200 by default; 64 bits are needed because
// 2048 MB would already overflow an int32.
struct PreviewCacheState {
    ListHeader* entries = nullptr;
    int64_t total_limit = int64_t(DEFAULT_LIMIT_MB) << 20;
    // Kept without a trailing slash, except for the root directory, because cache_path puts one
    // between it and the file name.
    std::string dir;
    // Set by init and cleared when the directory cannot be made. The list may exist while this is
    // 0, so functions that work on cache files test this flag and not just `state`.
    int enabled = 0;
};

PreviewCacheState* state = nullptr;

// The settings as read at init and written at exit.
struct PreviewKeys {
    int32_t limit_mb;
    int32_t size_kb;
    char path[255];
};
// In use only at both ends: open_directory converts these values to bytes in `state` and
// `size_limit`, and exit fills them again from there. A change made here in between has no effect
// and is overwritten at exit.
PreviewKeys keys;

void* keys_record()
{
    return &keys;
}

const IniKey preview_keys[] = {
    ini_long("BMPPREVIEW_LIMIT", INI_FIELD(PreviewKeys, limit_mb), DEFAULT_LIMIT_MB),
    ini_long("BMPPREVIEW_SIZE", INI_FIELD(PreviewKeys, size_kb), DEFAULT_SIZE_KB),
    ini_text("BMPPREVIEW_PATH", INI_FIELD(PreviewKeys, path), int32_t(sizeof(PreviewKeys::path)), ""),
};
const IniTable preview_table = ini_table(preview_keys, keys_record);
const IniTable* const preview_tables[] = {&preview_table};
// Read by bmp_load on any thread.
std::atomic<int64_t> size_limit{int64_t(DEFAULT_SIZE_KB) << 10};

bool spec_path(const FILE_SPEC* fs, std::string& out)
{
    out = sys_spec_path(fs);
    return !out.empty();
}

std::string cache_path(const char* name)
{
    return state->dir + "/" + name;
}

// A name of the cache directory this module may open: no directory part.
bool plain_name(const char* name)
{
    // cache_path joins the name to the directory unchecked, and the result is deleted or opened
    // for writing, so a name with a slash would reach files outside the cache.
    return name && *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// Written field by field because the stored block has no gaps: 4 + 8 + 4 + 8 + 256 = 280 bytes.
// The struct in memory is normally padded for alignment, so copying it whole would shift the
// fields.
void put_info(uint8_t* p, const PreviewInfo& in)
{
    put_le32(p, uint32_t(in.reserved));
    put_le64(p + 4, uint64_t(in.last_use));
    put_le32(p + 12, uint32_t(in.source_size));
    put_le64(p + 16, uint64_t(in.source_mtime));
    std::memcpy(p + 24, in.source_path, PREVIEW_PATH_SIZE);
}

PreviewInfo get_info(const uint8_t* p)
{
    PreviewInfo in{};
    in.reserved = int32_t(get_le32(p));
    in.last_use = int64_t(get_le64(p + 4));
    in.source_size = int32_t(get_le32(p + 12));
    in.source_mtime = int64_t(get_le64(p + 16));
    std::memcpy(in.source_path, p + 24, PREVIEW_PATH_SIZE);
    // A file may hold 256 bytes without a NUL; ending the text here lets the scan use the path as
    // a C string.
    in.source_path[PREVIEW_PATH_SIZE - 1] = 0;
    return in;
}

bool write_info_at(FILE* f, const PreviewInfo& info)
{
    uint8_t block[PREVIEW_INFO_SIZE];
    put_info(block, info);
    // Overwrites the block in place at offset 12. Its length is fixed, so the image that starts at
    // 292 is not disturbed.
    return std::fseek(f, PREVIEW_HEADER_SIZE, SEEK_SET) == 0 && std::fwrite(block, 1, sizeof block, f) == sizeof block;
}

// The 12-byte header; false when it is not this cache's (magic or version).
bool read_header(ByteSource& in)
{
    uint8_t magic[4];
    int32_t version = 0;
    uint32_t isize = 0;
    if (!in.bytes(magic, 4) || !in.le_i32(version) || !in.le32(isize)) return false;
    return std::memcmp(magic, PREVIEW_MAGIC, 4) == 0 && version == PREVIEW_VERSION;
}

ListEntry* entry_of_path(const std::string& path)
{
    // Covers calls before init as well as the time after bmp_preview_close_all, when the state
    // still exists but the list is gone.
    if (!state || !state->entries) return nullptr;
    for (ListEntry* e = list_first(state->entries); e; e = list_next(e))
        if (bmp_preview_match(static_cast<BitmapPreviewEntry*>(list_payload(e)), path.c_str())) return e;
    return nullptr;
}

// The start of a cache file's name: the source's name without directory,
// cut at its first '.', then to 4 characters.
std::string name_stem(const std::string& source)
{
    // "/pics/holiday.large.bmp" gives "holi" and "/pics/a.bmp" gives "a". A name that starts with
    // a dot gives an empty stem, and the cache file's name is then just the number and the
    // extension.
    size_t slash = source.rfind('/');
    std::string n = slash == std::string::npos ? source : source.substr(slash + 1);
    n = n.substr(0, n.find('.'));
    return n.substr(0, 4);
}

// Creates a new cache file for the stem; its name goes to `name`. The
// descriptor, or -1.
int create_cache_file(const std::string& stem, char* name)
{
    uint32_t tick = uint32_t(os_tick_count());
    for (int tries = 0; tries < 4096; tries++, tick++) {
        // The number has at least four hex digits and at most eight, so the longest name is 4 + 8
        // + 4 = 16 characters and fits PREVIEW_NAME_SIZE with its NUL.
        std::snprintf(name, PREVIEW_NAME_SIZE, "%s%04x.qpf", stem.c_str(), tick);
        // O_EXCL makes the test for an existing file and the creation one step, so a preview
        // already stored under this name is not overwritten.
        int fd = os_open(cache_path(name).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try with the next number; other errors, such
        // as a missing directory, would repeat for each name.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string message_with_path(int id, const std::string& path)
{
    char text[256];
    sys_load_string(id, text);
    std::string s = text;
    // The path is put in by hand and the caller prints the result through "%s", so a percent sign
    // in the path is not taken for a format.
    size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, path);
    return s;
}

// Reads the settings and makes the cache directory.
void open_directory()
{
    ini_load_keys(app_settings_section(), preview_tables, 1, 0);
    state->total_limit = int64_t(keys.limit_mb) * (int64_t(1) << 20);
    // From KB to bytes: 500 becomes 512000. bmp_preview_exit divides by the same 1024.
    size_limit = int64_t(keys.size_kb) * 1024;
    // strnlen keeps the read inside the field even if the text fills it without a NUL.
    std::string dir(keys.path, strnlen(keys.path, sizeof keys.path));
    if (dir.empty()) dir = std::string(app_info ? app_get_data_dir() : ".") + "/" + DEFAULT_DIR_NAME;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    state->dir = dir;
    if (!os_dir_exists(dir.c_str())) sys_make_dirs(dir.c_str());
    // The result of sys_make_dirs is not used; looking again decides whether the directory is
    // there.
    if (!os_dir_exists(dir.c_str())) {
        dlg_message("%s", message_with_path(STR_NO_PREVIEW_DIR, dir).c_str());
        state->enabled = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

int bmp_preview_init()
{
    // A second init first closes the running cache, which writes its changed entries and settings,
    // so open_directory then reads the current values.
    if (state) bmp_preview_exit();
    state = new (std::nothrow) PreviewCacheState;
    if (!state) return -1;
    state->enabled = 1;
    if (list_init_module() != 0) {
        delete state;
        state = nullptr;
        return -1;
    }
    // The order matters: the scan needs the directory chosen here, and trimming needs the list and
    // sizes that the scan collects.
    open_directory();
    bmp_preview_scan();
    bmp_preview_trim();
    bmp_host_init();
    return 0;
}

int bmp_preview_exit()
{
    bmp_host_exit();
    if (!state) return 0;
    // Must come before the state is deleted, because writing the changed entries back needs the
    // list, the directory and the enabled flag.
    bmp_preview_close_all();
    keys.limit_mb = int32_t(state->total_limit / (int64_t(1) << 20));
    keys.size_kb = int32_t(size_limit.load() / 1024);
    std::snprintf(keys.path, sizeof keys.path, "%s", state->dir.c_str());
    ini_batch_begin();
    ini_save_keys(app_settings_section(), preview_tables, 1, 0);
    ini_batch_end();
    list_cleanup_module();
    delete state;
    state = nullptr;
    // The limit can be read without a state, so it returns to its value before init.
    size_limit = int64_t(DEFAULT_SIZE_KB) << 10;
    return 0;
}

int64_t bmp_preview_size_limit()
{
    return size_limit.load();
}

int bmp_preview_enabled()
{
    return state && state->enabled ? 1 : 0;
}

const char* bmp_preview_dir()
{
    return state ? state->dir.c_str() : "";
}

int bmp_preview_count()
{
    return state && state->entries ? state->entries->count : 0;
}

int64_t bmp_preview_total()
{
    // Sums the sizes noted in the entries without asking the disk. Each is an int32, but together
    // they can pass 2 GB, hence the 64-bit sum.
    int64_t sum = 0;
    if (!state || !state->entries) return 0;
    for (ListEntry* e = list_first(state->entries); e; e = list_next(e))
        sum += static_cast<BitmapPreviewEntry*>(list_payload(e))->size;
    return sum;
}

// ---------------------------------------------------------------- queries

bool bmp_preview_match(const BitmapPreviewEntry* entry, const char* path)
{
    // Stored paths end with a NUL within the 256 bytes, so a path of 256 or more characters
    // differs at that NUL at the latest and cannot match by its beginning alone.
    return entry && path && std::strncmp(entry->info.source_path, path, PREVIEW_PATH_SIZE) == 0;
}

BitmapPreviewEntry* bmp_preview_find(const FILE_SPEC* fs)
{
    std::string path;
    if (!spec_path(fs, path)) return nullptr;
    return static_cast<BitmapPreviewEntry*>(list_payload(entry_of_path(path)));
}

int bmp_preview_status(const FILE_SPEC* fs)
{
    std::string path;
    long long mtime = 0;
    if (!spec_path(fs, path) || !os_file_mtime(path.c_str(), &mtime)) return PREVIEW_SOURCE_MISSING;
    int status = 0;
    if (const BitmapPreviewEntry* e = bmp_preview_find(fs)) {
        status |= PREVIEW_CACHED;
        // Equal times count as unchanged; the source must be strictly newer than the time noted
        // when the preview was made.
        if (mtime > e->info.source_mtime) status |= PREVIEW_STALE;
    }
    // With the default limit the threshold is 2 * 512000 = 1024000 bytes, and a file of exactly
    // that size does not get the bit yet.
    if (os_file_size(path.c_str()) > 2 * bmp_preview_size_limit()) status |= PREVIEW_SOURCE_LARGE;
    return status;
}

int bmp_preview_compare(const void* a, const void* b)
{
    // The times are compared and not subtracted, since a 64-bit difference may not fit the int
    // result.
    int64_t x = static_cast<const BitmapPreviewEntry*>(a)->info.last_use;
    int64_t y = static_cast<const BitmapPreviewEntry*>(b)->info.last_use;
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---------------------------------------------------------------- entries

void bmp_preview_touch(const FILE_SPEC* fs, BitmapPreviewEntry* entry)
{
    // With an entry given, the specification is not looked at, which is why bmp_preview_read may
    // pass null for it.
    if (!entry) entry = bmp_preview_find(fs);
    if (!entry) return;
    entry->flags |= PREVIEW_ENTRY_CHANGED;
    entry->info.last_use = int64_t(std::time(nullptr));
}

int bmp_preview_put_entry(const FILE_SPEC* fs, const BitmapPreviewEntry* entry)
{
    if (!state || !state->enabled || !state->entries) return -2;
    std::string path;
    if (!entry || !spec_path(fs, path)) return -1;
    // Replacing in place keeps a source from being listed twice. During a scan this also settles
    // two cache files of one source: the later one read takes the entry and the earlier file is
    // deleted.
    if (ListEntry* e = entry_of_path(path)) {
        auto* old = static_cast<BitmapPreviewEntry*>(list_payload(e));
        // the replaced preview's file would be left behind unknown
        if (std::strncmp(old->name, entry->name, PREVIEW_NAME_SIZE) != 0) bmp_preview_delete_file(old->name);
        *old = *entry;
        return 0;
    }
    return list_append(state->entries, entry) ? 0 : -1;
}

int bmp_preview_write_info(BitmapPreviewEntry* entry)
{
    if (!state || !state->enabled) return -2;
    if (!entry || !(entry->flags & PREVIEW_ENTRY_CHANGED)) return 1;
    if (!plain_name(entry->name)) return -3;
    FILE* f = os_fopen(cache_path(entry->name).c_str(), "r+b");
    if (!f) return -3;
    bool ok = write_info_at(f, entry->info);
    // The file is closed whatever happened before, and the close counts as part of the write,
    // because buffered data may fail to reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return -3;
    // Cleared only after success, so an entry whose write failed stays marked and a later call
    // tries again.
    entry->flags &= ~PREVIEW_ENTRY_CHANGED;
    return 0;
}

int bmp_preview_delete_file(const char* name)
{
    if (!state || !state->enabled) return -2;
    if (!plain_name(name)) return -1;
    return os_remove(cache_path(name).c_str()) == 0 ? 0 : -2;
}

static int drop_entry(ListEntry* e, int delete_file)
{
    auto* entry = static_cast<BitmapPreviewEntry*>(list_payload(e));
    // The file is dealt with before list_remove, because its name is read from the entry's own
    // payload. For an unchanged entry bmp_preview_write_info returns without opening the file.
    if (delete_file)
        bmp_preview_delete_file(entry->name);
    else
        bmp_preview_write_info(entry);
    list_remove(state->entries, e);
    return 0;
}

int bmp_preview_drop(const FILE_SPEC* fs, int delete_file)
{
    if (!state || !state->enabled) return -2;
    std::string path;
    ListEntry* e = spec_path(fs, path) ? entry_of_path(path) : nullptr;
    if (!e) return -1;
    return drop_entry(e, delete_file);
}

int bmp_preview_close_all()
{
    if (!state || !state->entries) return 0;
    while (ListEntry* e = list_first(state->entries)) {
        // In a disabled cache there is nothing to write back, so the entry just leaves the list.
        // Both branches remove the first entry, which is what ends the loop.
        if (state->enabled)
            drop_entry(e, 0);
        else
            list_remove(state->entries, e);
    }
    list_free(state->entries);
    state->entries = nullptr;
    return 0;
}

// ---------------------------------------------------------------- files

int bmp_preview_write_file(const FILE_SPEC* fs, ImageHandle image, BitmapPreviewEntry* entry)
{
    if (!state || !state->enabled || !entry) return -2;
    std::string path;
    long long mtime = 0;
    // At most 255 characters are accepted, so that the copy below, which includes the NUL, fits
    // the 256 bytes of the info block.
    if (!spec_path(fs, path) || path.size() >= size_t(PREVIEW_PATH_SIZE)) return -1;
    long long size = os_file_size(path.c_str());
    if (size < 0 || !os_file_mtime(path.c_str(), &mtime)) return -1;
    std::memcpy(entry->info.source_path, path.c_str(), path.size() + 1);
    entry->info.source_size = int32_t(std::min<long long>(size, INT32_MAX));
    entry->info.source_mtime = mtime;

    int fd = create_cache_file(name_stem(path), entry->name);
    FILE* f = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (!f) {
        // Once fdopen succeeds the stream owns the descriptor and fclose closes it; this covers
        // the case where only the descriptor exists.
        if (fd >= 0) close(fd);
        log_printf("bmp_preview_write_file: cannot create a cache file in %s", state->dir.c_str());
        return -2;
    }
    log_printf("OriginalFileName = %s", path.c_str());
    log_printf("CacheFileName = %s", entry->name);
    uint8_t head[PREVIEW_IMAGE_OFFSET];
    std::memcpy(head, PREVIEW_MAGIC, 4);
    put_le32(head + 4, uint32_t(PREVIEW_VERSION));
    put_le32(head + 8, uint32_t(PREVIEW_INFO_SIZE));
    // The file carries time 0 until its image is complete. If writing is cut short, a later scan
    // that accepts the file sorts it as the oldest, first in line for trimming.
    entry->info.last_use = 0;
    put_info(head + PREVIEW_HEADER_SIZE, entry->info);
    bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head && bmp_write_dib(f, image) == 0;
    entry->info.last_use = int64_t(std::time(nullptr));
    entry->info.reserved = 0;
    // Taken before write_info_at seeks back to offset 12; afterwards the position would no longer
    // tell the file's size.
    long end = std::ftell(f);
    ok = ok && end > 0 && write_info_at(f, entry->info);
    ok = std::fclose(f) == 0 && ok;
    entry->size = int32_t(std::min<long>(end, INT32_MAX));
    if (!ok) {
        os_remove(cache_path(entry->name).c_str());
        log_printf("bmp_preview_write_file: cannot write %s", entry->name);
        return -2;
    }
    return 0;
}

ImageHandle bmp_preview_read_path(const char* path, PreviewInfo* info)
{
    FILE* f = path ? os_fopen(path, "rb") : nullptr;
    if (!f) return -1;
    ImageHandle image = -1;
    FileReader in(f);
    uint8_t head[PREVIEW_HEADER_SIZE];
    uint8_t block[PREVIEW_INFO_SIZE];
    // the magic makes a cache file; the stored info size says where the
    // image starts
    if (in.bytes(head, sizeof head) && std::memcmp(head, PREVIEW_MAGIC, 4) == 0) {
        // With the usual block of 280 bytes the image starts at 292. The sum is made in 64 bits so
        // that a huge stored size cannot wrap round to a small offset.
        uint64_t image_at = PREVIEW_HEADER_SIZE + uint64_t(get_le32(head + 8));
        if (info && get_le32(head + 8) >= uint32_t(PREVIEW_INFO_SIZE) && in.bytes(block, sizeof block))
            *info = get_info(block);
        // Position plus remaining bytes is the file's length, so an offset beyond the end is
        // refused before seeking. The DIB is then read from the same stream, at the place the seek
        // left it.
        if (image_at <= in.position() + in.remaining() && in.seek(image_at)) image = bmp_read_dib(f);
    }
    std::fclose(f);
    return image;
}

ImageHandle bmp_preview_read_file(const BitmapPreviewEntry* entry)
{
    if (!state || !state->enabled || !entry || !plain_name(entry->name)) return -1;
    return bmp_preview_read_path(cache_path(entry->name).c_str(), nullptr);
}

// ---------------------------------------------------------------- the directory

// Takes one file of the cache directory into the list, or deletes it.
static void scan_file(const std::string& name)
{
    std::string full = cache_path(name.c_str());
    // Opened for update although it is only read here, so a file that cannot be written is passed
    // over and neither listed nor deleted.
    FILE* f = os_fopen(full.c_str(), "r+b");
    if (!f) return;
    FileReader in(f);
    uint64_t length = in.remaining();
    uint8_t block[PREVIEW_INFO_SIZE];
    bool valid = read_header(in) && in.bytes(block, sizeof block);
    std::fclose(f);
    if (!valid) {
        os_remove(full.c_str());
        return;
    }
    // Zeroed first, so the flags start clear and the entry is not written back until something
    // touches it.
    BitmapPreviewEntry entry{};
    entry.info = get_info(block);
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.size = int32_t(std::min<uint64_t>(length, INT32_MAX));
    if (!os_file_exists(entry.info.source_path)) {
        os_remove(full.c_str());
        return;
    }
    FILE_SPEC fs;
    if (xvt_fsys_convert_str_to_fspec(entry.info.source_path, &fs)) bmp_preview_put_entry(&fs, &entry);
}

static bool is_cache_name(const std::string& n)
{
    // Five characters are the least that leave one before ".qpf". Names of 20 or more are skipped,
    // because scan_file copies the name with its NUL into a field of 20 bytes.
    if (n.size() < 5 || n.size() >= size_t(PREVIEW_NAME_SIZE)) return false;
    std::string ext = n.substr(n.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".qpf";
}

int bmp_preview_scan()
{
    if (!state) return -2;
    // The list is made before the enabled test, so a disabled cache has an empty list and the
    // functions that walk it need no special case.
    if (!state->entries) state->entries = list_new(int32_t(sizeof(BitmapPreviewEntry)));
    if (!state->entries) return -1;
    list_set_compare(state->entries, bmp_preview_compare);
    if (!state->enabled) return -2;
    std::vector<OsDirEntry> files;
    if (!os_list_dir(state->dir.c_str(), files)) return 0;
    for (const OsDirEntry& d : files)
        if (d.regular && is_cache_name(d.name)) scan_file(d.name);
    return 0;
}

int bmp_preview_trim()
{
    if (!state || !state->entries) return 0;
    int64_t sum = bmp_preview_total();
    if (sum < state->total_limit) return 0;
    // Trimming goes below the limit so that the next store does not start it again at once: with
    // 200 MB it begins at 209715200 bytes and stops at 188743680 or less.
    int64_t target = state->total_limit * TRIM_TO_TENTHS / 10;
    // Puts the least recently used entry first, so the loop can keep taking the head of the list.
    list_sort(state->entries);
    while (sum > target) {
        ListEntry* e = list_first(state->entries);
        if (!e) break;
        sum -= static_cast<BitmapPreviewEntry*>(list_payload(e))->size;
        drop_entry(e, 1);
    }
    return 0;
}

// ---------------------------------------------------------------- previews

int bmp_preview_store(const FILE_SPEC* fs, ImageHandle image)
{
    if (!state || !state->enabled) return 0;
    if (image < 0) return -1;
    // Runs before the new file exists, so the fresh preview is not a candidate. That file may lift
    // the sum over the limit until the next store or init trims again.
    bmp_preview_trim();
    BitmapPreviewEntry entry{};
    int rc = bmp_preview_write_file(fs, image, &entry);
    if (rc < 0) return rc;
    if (bmp_preview_put_entry(fs, &entry) < 0) {
        // Without an entry the file would lie in the directory unlisted, uncounted by trimming,
        // until the next scan.
        bmp_preview_delete_file(entry.name);
        return -1;
    }
    return 0;
}

ImageHandle bmp_preview_read(const FILE_SPEC* fs, int)
{
    if (!state || !state->enabled) return -1;
    BitmapPreviewEntry* entry = bmp_preview_find(fs);
    if (!entry) return -1;
    ImageHandle image = bmp_preview_read_file(entry);
    bmp_preview_touch(nullptr, entry);
    return image;
}

ImageHandle bmp_preview_get(const FILE_SPEC* fs, int flags)
{
    // The stale bit plays no part here: an existing preview is returned even if the source is
    // newer, and bmp_preview_rebuild is the call that replaces it.
    if (bmp_preview_status(fs) & PREVIEW_CACHED) {
        ImageHandle image = bmp_preview_read(fs, flags);
        if (image >= 0) return image;
    }
    // Reached without an entry, where this does nothing, or after a cache file failed to read; its
    // file and entry then go before a new one is made.
    bmp_preview_drop(fs, 1);
    ImageHandle image = bmp_load(fs, flags | BMP_LOAD_PREVIEW);
    // The result of storing is ignored, because the caller gets the decoded image whether or not
    // it could be cached.
    if (image >= 0) bmp_preview_store(fs, image);
    return image;
}

int bmp_preview_rebuild(const FILE_SPEC* fs)
{
    if (!fs) return -10;
    bmp_preview_drop(fs, 1);
    ImageHandle image = bmp_load(fs, BMP_LOAD_PREVIEW);
    if (image >= 0) {
        bmp_preview_store(fs, image);
        // Storing does not take the image over, and unlike bmp_preview_get this function hands it
        // to nobody, so it is freed here.
        bmp_free(image);
    }
    return 0;
}
