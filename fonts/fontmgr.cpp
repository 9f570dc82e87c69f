#include "fonts/fontmgr.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/sysui.h"
#include "core/tempfile.h"
#include "fonts/drivers/glyphdrv.h"
#include "fonts/fontcache.h"
#include "platform/os/charset.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

FontManager* g_fm = nullptr;

constexpr int STR_FONTPATH = 4000;
constexpr int STR_LOGOPATH = 4001;
constexpr int STR_SCANNING = 2200;
constexpr int STR_NOT_DELETED = 2363;
constexpr int ARRAY_TYPE = 1;
constexpr int ENTRIES_START = 20;
constexpr size_t FILTERS_SIZE = 1024;
constexpr size_t VIRTUAL_DIRS_SIZE = 65536;
constexpr int16_t KIND_DRIVER_FONT = FONT_KIND_TEXT | FONT_KIND_OUTLINE;
// A directory changed less than this before its scan is scanned again at
// the next refresh (file systems keep times in steps of up to 2 s).
constexpr long long RECENT_CHANGE_NS = 3'000'000'000LL;

// The key base of a list's directories in the settings.
std::string key_base_of(int list)
{
    char base[256];
    sys_load_string(list == FONT_LIST_LOGOS ? STR_LOGOPATH : STR_FONTPATH, base);
    if (!base[0]) return list == FONT_LIST_LOGOS ? "LOGOPATH" : "FONTPATH";
    return base;
}

bool list_ok(int list)
{
    return list == FONT_LIST_FONTS || list == FONT_LIST_LOGOS;
}

ArryHeader* dirs_of(int list)
{
    return g_fm && list_ok(list) ? g_fm->dirs[list] : nullptr;
}

FontDir* dir_at(ArryHeader* dirs, int i)
{
    return static_cast<FontDir*>(arry_data(dirs)) + i;
}

FontEntry* entry_at(ArryHeader* entries, int i)
{
    return static_cast<FontEntry*>(arry_data(entries)) + i;
}

int font_entry_compare(const void* a, const void* b)
{
    return cp1252_casecmp(static_cast<const FontEntry*>(a)->name, static_cast<const FontEntry*>(b)->name);
}

template <size_t N>
bool put(char (&field)[N], const std::string& text)
{
    if (text.size() >= N) return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// A directory record with a new, empty entry array; false when a text does
// not fit or the array cannot be made.
bool make_dir(FontDir* d, int32_t flags, const std::string& name, const std::string& path)
{
    *d = FontDir{};
    d->flags = flags;
    if (name.empty() || !put(d->name, name) || !put(d->path, path)) {
        log_printf("font directory \"%s\" skipped: name or path too long", name.c_str());
        return false;
    }
    d->entries = arry_create(ENTRIES_START, sizeof(FontEntry), ARRAY_TYPE);
    if (d->entries) arry_set_compare(d->entries, font_entry_compare);
    return d->entries != nullptr;
}

void append_dir(ArryHeader* dirs, FontDir* d)
{
    if (arry_append(dirs, d) != 0) arry_destroy(d->entries);
}

// One stored directory "flags,name,path" (the path may hold commas).
bool parse_stored_dir(const std::string& text, FontDir* d)
{
    size_t c1 = text.find(',');
    if (c1 == std::string::npos) return false;
    size_t c2 = text.find(',', c1 + 1);
    if (c2 == std::string::npos) return false;
    std::string flags = text.substr(0, c1), name = text.substr(c1 + 1, c2 - c1 - 1), path = text.substr(c2 + 1);
    if (flags.empty() || name.empty() || path.empty()) return false;
    return make_dir(d, int32_t(std::strtol(flags.c_str(), nullptr, 0)), name, path);
}

// What the program ships for a list (the files of <shipped>/Fonts or
// /Logos) copied into the user's own directory of the list: each file the
// directory lacks, whole or not at all. The user's files stay as they are.
void copy_shipped(const std::string& shipped, const std::string& own)
{
    std::vector<OsDirEntry> files;
    if (shipped.empty() || own.empty() || shipped == own || !os_list_dir(shipped.c_str(), files)) return;
    if (sys_make_data_dir(own.c_str()) != 0) return;
    for (const OsDirEntry& f : files) {
        const std::string from = shipped + "/" + f.name, to = own + "/" + f.name;
        if ((!f.regular && !f.is_link) || os_file_exists(to.c_str())) continue;
        std::string bytes;
        FILE* in = os_fopen(from.c_str(), "rb");
        char buf[16384];
        size_t n = 0;
        while (in && (n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
        const bool read = in && !std::ferror(in);
        if (in) std::fclose(in);
        if (!read || !os_replace_file(to.c_str(), bytes.data(), bytes.size()))
            log_printf("shipped file %s not copied to %s", from.c_str(), own.c_str());
    }
}

// The directory of a first start: the program's directory of the list in
// the user's data, which gets what the program ships for the list.
void add_default_dirs(int list, ArryHeader* dirs)
{
    const bool logos = list == FONT_LIST_LOGOS;
    std::string product = app_info ? app_get_product_name() : "Morvek";
    std::string kind = logos ? "Logos" : "Fonts";
    std::string own = app_dir_table[logos ? DIR_SYMBOLS : DIR_FONTS];
    FontDir d;
    if (make_dir(&d, 0, product + "-" + kind, own)) append_dir(dirs, &d);
    if (app_info && *app_get_default_dir()) copy_shipped(std::string(app_get_default_dir()) + "/" + kind, own);
}

// The settings key of a list's first directory.
const char* first_dir_key(int list)
{
    return list == FONT_LIST_LOGOS ? "SYMBOLDIR" : "FONTDIR";
}

// "FONTDIR" / "SYMBOLDIR" name the path of the list's first directory:
// when the user changed that key in the settings, the stored first
// directory takes its path, so that the change is neither lost nor written
// back over at the end.
void follow_user_dir(int list, ArryHeader* dirs)
{
    if (arry_count(dirs) == 0) return;
    char path[XVT_PATH_MAX] = "";
    ini_read_string(app_settings_section(), first_dir_key(list), path, int(sizeof path), "");
    FontDir* first = dir_at(dirs, 0);
    if (!path[0] || !std::strcmp(path, "@") || !std::strcmp(path, first->path)) return;
    log_printf("font list %d: the first directory \"%s\" follows %s to %s", list, first->name, first_dir_key(list),
               path);
    std::snprintf(first->path, sizeof first->path, "%s", path);
}

void free_dirs(ArryHeader* dirs)
{
    if (!dirs) return;
    for (int i = 0; i < arry_count(dirs); ++i) arry_destroy(dir_at(dirs, i)->entries);
    arry_destroy(dirs);
}

// Splits a ';'-separated text into its items.
std::vector<std::string> items_of(const char* text)
{
    std::vector<std::string> out;
    std::string t = text ? text : "";
    size_t at = 0;
    while (at <= t.size()) {
        size_t end = t.find(';', at);
        if (end == std::string::npos) end = t.size();
        if (end > at) out.push_back(t.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool add_entry(FontDir* d, const std::string& name, int dir_index, int16_t kind)
{
    FontEntry e{};
    if (!put(e.name, name)) {
        log_printf("font list: \"%s\" in %s skipped, the name is longer than %d characters", name.c_str(), d->path,
                   FONT_NAME_MAX);
        return false;
    }
    e.dir_index = dir_index;
    e.kind = kind;
    return arry_append(d->entries, &e) == 0;
}

bool has_entry(FontDir* d, const std::string& name)
{
    for (int k = 0; k < arry_count(d->entries); ++k)
        if (!cp1252_casecmp(entry_at(d->entries, k)->name, name.c_str())) return true;
    return false;
}

// The fonts of a directory that a driver provides.
void scan_virtual(FontDir* d, int index)
{
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = reinterpret_cast<intptr_t>(d->path);
    bus_broadcast(FONT_MSG_MATCH_DIR, &m, 0);
    BusSubscriber* driver = reinterpret_cast<BusSubscriber*>(m.p2);
    if (!driver) return;
    font_msg_init(&m);
    bus_send(driver, FONT_MSG_ENUM_SIZE, &m);
    if (m.p2 <= 0 || m.p2 > (intptr_t(1) << 26)) return;
    std::vector<char> names(size_t(m.p2) + 1, '\0');
    intptr_t size = m.p2;
    font_msg_init(&m);
    m.p2 = reinterpret_cast<intptr_t>(names.data());
    m.p3 = size;
    bus_send(driver, FONT_MSG_ENUM, &m);
    for (std::string name : items_of(names.data())) {
        size_t lead = name.find_first_not_of(' ');
        if (lead == std::string::npos) continue;
        name.erase(0, lead);
        if (!has_entry(d, name)) add_entry(d, name, index, KIND_DRIVER_FONT);
    }
}

// The files of a directory on disk that match the drivers' filters. Names
// are one whatever the case of their letters: of files whose names differ
// only so, the first in the sorted listing stands for all (the one a name
// in any case opens).
void scan_disk(FontDir* d, int index, const std::vector<std::pair<std::string, int16_t>>& filters)
{
    for (const auto& [pattern, kind] : filters) {
        std::vector<OsDirEntry> files;
        if (!os_find_files(d->path, pattern.c_str(), files)) return;
        for (const OsDirEntry& f : files) {
            // Plain and read-only files count; hidden files, directories and
            // devices do not.
            if (!f.regular || f.name.empty() || f.name[0] == '.' || has_entry(d, f.name)) continue;
            add_entry(d, f.name, index, kind);
        }
    }
}

std::vector<std::pair<std::string, int16_t>> parse_filters(const char* text)
{
    std::vector<std::pair<std::string, int16_t>> out;
    for (const std::string& item : items_of(text)) {
        size_t comma = item.find(',');
        int16_t kind = 0;
        if (comma != std::string::npos) kind = int16_t(std::strtol(item.c_str() + comma + 1, nullptr, 16));
        out.emplace_back(item.substr(0, comma), kind);
    }
    return out;
}

// The drivers' filters of a list, as patterns and kinds.
std::vector<std::pair<std::string, int16_t>> filters_of(int list)
{
    char text[FILTERS_SIZE];
    font_list_filters(list, text, sizeof text);
    return parse_filters(text);
}

// When the list of files of a directory on disk last changed (the time of
// the directory itself, also through a link to it); 0 when it is not there.
long long files_changed(const FontDir* d)
{
    return os_path_info((std::string(d->path) + "/.").c_str()).mtime_ns;
}

// The change time a scan keeps: a time within the last moments is not
// kept (0), since a file made in the same tick of the file system's clock
// leaves the time as it was; the next refresh then scans again.
long long kept_change(long long changed)
{
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return changed < now - RECENT_CHANGE_NS ? changed : 0;
}

// Rebuilds the entries of one directory, sorted; false without room for them.
bool scan_dir(FontDir* d, int index, const std::vector<std::pair<std::string, int16_t>>& filters)
{
    if (!d->entries && !(d->entries = arry_create(ENTRIES_START, sizeof(FontEntry), ARRAY_TYPE))) return false;
    arry_clear(d->entries);
    if (d->flags & FONTDIR_VIRTUAL) {
        scan_virtual(d, index);
    } else {
        d->scanned = kept_change(files_changed(d));  // before the listing: a change during it is seen next time
        scan_disk(d, index, filters);
    }
    arry_set_compare(d->entries, font_entry_compare);
    arry_sort(d->entries);
    return true;
}

// Name of a font as lists show it: cut at the first '.' for files.
std::string shown_name(const FontDir* d, const FontEntry* e)
{
    std::string n = e->name;
    if (!(d->flags & FONTDIR_VIRTUAL)) n = n.substr(0, n.find('.'));
    return n;
}

// Walks the glyph-name list of a font: selector 2 for its size, 3 for the
// names. 0 and the names, or -10, -20, -30.
int glyph_names(FontHandle* h, std::vector<std::string>* names)
{
    int size = font_get_info(FONT_INFO_NAMES_SIZE, h, nullptr);
    if (size <= 0 || !h) return -10;
    std::vector<char> buf;
    try {
        buf.assign(size_t(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return -20;
    }
    int count = font_get_info(FONT_INFO_NAMES, h, buf.data());
    if (count <= 0) return -30;
    size_t at = 0;
    for (int k = 0; k < count && at < size_t(size); ++k) {
        const char* p = buf.data() + at;
        at += std::strlen(p) + 1;
        while (*p == ' ') ++p;
        names->push_back(p);
    }
    return 0;
}

void fill_control(WINDOW ctl, FontDir* d, int16_t kind_mask)
{
    xvt_list_suspend(ctl);
    xvt_list_clear(ctl);
    for (int k = 0; d->entries && k < arry_count(d->entries); ++k) {
        FontEntry* e = entry_at(d->entries, k);
        if (e->kind & kind_mask) xvt_list_add(ctl, -1, shown_name(d, e).c_str());
    }
    xvt_list_resume(ctl);
}

}  // namespace

FontManager* font_manager()
{
    return g_fm;
}

bool font_name_is_plain(const char* name)
{
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// ---------------------------------------------------------------- life

int font_init()
{
    glyphdrv_register_all();
    if (g_fm) return 0;
    g_fm = new (std::nothrow) FontManager();
    if (!g_fm) return -1;
    for (int list : {FONT_LIST_FONTS, FONT_LIST_LOGOS}) {
        font_dirs_read(list, key_base_of(list).c_str());
        font_scan_dirs(list);
    }
    g_fm->cache_list = list_new(sizeof(FontCacheEntry));
    if (!g_fm->cache_list) return -20;
    font_cache_start();
    return 0;
}

int font_exit()
{
    if (g_fm) {
        for (int list : {FONT_LIST_FONTS, FONT_LIST_LOGOS}) {
            font_dirs_write(list, key_base_of(list).c_str());
            font_dirs_free(list);
        }
        font_cache_end();
        delete g_fm;
        g_fm = nullptr;
    }
    glyphdrv_unregister_all();
    glyphdrv_forget_reports();
    return 0;
}

// ---------------------------------------------------------------- lists

int font_dirs_read(int list, const char* key_base)
{
    if (!g_fm || !list_ok(list) || !key_base) return 0;
    std::string base = key_base;
    int count = 0;
    ini_read_int(app_settings_section(), (base + "_CNT").c_str(), &count, 0);
    ArryHeader* dirs = arry_create(count > 0 ? count + 1 : 2, sizeof(FontDir), ARRAY_TYPE);
    if (!dirs) return 0;
    if (count > 0) {
        std::vector<char> text(4096);
        for (int n = 1; n <= count; ++n) {
            std::string key = base + "_" + std::to_string(n);
            ini_read_string(app_settings_section(), key.c_str(), text.data(), int(text.size()), "");
            FontDir d;
            if (parse_stored_dir(text.data(), &d)) append_dir(dirs, &d);
        }
        follow_user_dir(list, dirs);
    } else {
        add_default_dirs(list, dirs);
    }
    font_dirs_add_virtual(list, dirs);
    free_dirs(g_fm->dirs[list]);
    g_fm->dirs[list] = dirs;
    return 0;
}

int font_dirs_add_virtual(int list, ArryHeader* dirs)
{
    if (!dirs) return 0;
    std::vector<char> text(VIRTUAL_DIRS_SIZE, '\0');
    FontDriverMsg m;
    font_msg_init(&m);
    m.p2 = reinterpret_cast<intptr_t>(text.data());
    m.p3 = list;
    m.p4 = intptr_t(text.size());
    bus_broadcast(FONT_MSG_VIRTUAL_DIRS, &m, 0);
    text.back() = '\0';
    for (const std::string& item : items_of(text.data())) {
        size_t comma = item.find(',');
        if (comma == std::string::npos) continue;
        FontDir d;
        if (make_dir(&d, FONTDIR_VIRTUAL, item.substr(comma + 1), item.substr(0, comma))) append_dir(dirs, &d);
    }
    return 0;
}

int font_dirs_write(int list, const char* key_base)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs || !key_base) return 0;
    std::string base = key_base;
    const char* sec = app_settings_section();
    ini_batch_begin();
    int stored = 0;
    for (int i = 0; i < arry_count(dirs); ++i) {
        const FontDir* d = dir_at(dirs, i);
        if (d->flags & FONTDIR_VIRTUAL) continue;
        std::string text = std::to_string(long(d->flags)) + "," + d->name + "," + d->path;
        ini_write_string(sec, (base + "_" + std::to_string(++stored)).c_str(), text.c_str());
    }
    ini_write_int(sec, (base + "_CNT").c_str(), stored);
    if (arry_count(dirs) > 0 && !(dir_at(dirs, 0)->flags & FONTDIR_VIRTUAL)) {
        const char* first = dir_at(dirs, 0)->path;
        ini_write_string(sec, first_dir_key(list), first);
        // The program's own record of the key says the same, so that the
        // settings' save does not write the old path back.
        char* entry = app_dir_table[list == FONT_LIST_LOGOS ? DIR_SYMBOLS : DIR_FONTS];
        const size_t len = std::strlen(first);
        if (len < sizeof app_dir_table[0]) std::memcpy(entry, first, len + 1);
    }
    ini_batch_end();
    return 0;
}

int font_dirs_free(int list)
{
    if (!g_fm || !list_ok(list)) return 0;
    free_dirs(g_fm->dirs[list]);
    g_fm->dirs[list] = nullptr;
    return 0;
}

int font_list_filters(int list, char* buffer, size_t size)
{
    if (!buffer || size == 0) return -10;
    std::memset(buffer, 0, size);
    FontDriverMsg m;
    font_msg_init(&m);
    m.p2 = reinterpret_cast<intptr_t>(buffer);
    m.p3 = list;
    m.p4 = intptr_t(size);
    bus_broadcast(FONT_MSG_FILTERS, &m, 0);
    buffer[size - 1] = '\0';
    return 0;
}

int font_scan_dirs(int list)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs) return 0;
    sys_wait_cursor();
    const auto filters = filters_of(list);
    WINDOW info = nullptr;
    for (int i = 0; i < arry_count(dirs); ++i) {
        FontDir* d = dir_at(dirs, i);
        if (!scan_dir(d, i, filters)) continue;
        if (!info && arry_count(d->entries) > FONT_SCAN_PROGRESS_AT) {
            info = dlg_info_open(STR_SCANNING);
            sys_wait_cursor();
        }
    }
    dlg_info_close(info);
    sys_normal_cursor();
    return 0;
}

namespace {

// Scans a directory again for the files that came or went; a font that
// stays keeps its entry as it was listed (the name in capitals and the
// kind font_add gave a font the program wrote itself).
void rescan_keeping(FontDir* d, int index, const std::vector<std::pair<std::string, int16_t>>& filters)
{
    std::vector<FontEntry> before;
    for (int k = 0; k < arry_count(d->entries); ++k) before.push_back(*entry_at(d->entries, k));
    if (!scan_dir(d, index, filters)) return;
    for (int k = 0; k < arry_count(d->entries); ++k) {
        FontEntry* e = entry_at(d->entries, k);
        const std::string name = shown_name(d, e);
        for (const FontEntry& b : before)
            if (!cp1252_casecmp(shown_name(d, &b).c_str(), name.c_str())) {
                *e = b;
                break;
            }
    }
    arry_sort(d->entries);
}

}  // namespace

int font_dirs_refresh(int list)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs) return 0;
    std::vector<std::pair<std::string, int16_t>> filters;
    int rebuilt = 0;
    for (int i = 0; i < arry_count(dirs); ++i) {
        FontDir* d = dir_at(dirs, i);
        if ((d->flags & FONTDIR_VIRTUAL) || !d->entries || files_changed(d) == d->scanned) continue;
        if (rebuilt == 0) filters = filters_of(list);
        rescan_keeping(d, i, filters);
        ++rebuilt;
    }
    return rebuilt;
}

// ---------------------------------------------------------------- lookups

int font_dir_find(int list, const char* dir_name)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs || !dir_name || !*dir_name) return -1;
    for (int i = 0; i < arry_count(dirs); ++i)
        if (!cp1252_casecmp(dir_at(dirs, i)->name, dir_name)) return i;
    return -1;
}

int font_dir_get(int list, const char* dir_name, FontDir* out, int fallback)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs || !out) return -10;
    int i = font_dir_find(list, dir_name);
    if (i < 0 && fallback && arry_count(dirs) > 0) i = 0;
    if (i < 0) return -10;
    *out = *dir_at(dirs, i);
    return 0;
}

int font_default_dir(int list, char* out)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs || !out || arry_count(dirs) < 1) return -10;
    std::memcpy(out, dir_at(dirs, 0)->name, sizeof(FontDir::name));
    return 0;
}

int font_dir_find_font(const FontDir* dir, const char* name, FontEntry* out)
{
    if (out) *out = FontEntry{};
    if (!dir) return -10;
    if (!name || !*name) return -20;
    if (!dir->entries) return -40;
    // The driver's directory "TrueType" (or a leading part of that name)
    // keeps the case of its font names.
    const bool keep_case = std::strncmp("TrueType", dir->name, std::strlen(dir->name)) == 0;
    const bool on_disk = !(dir->flags & FONTDIR_VIRTUAL);
    const size_t n = std::strlen(name);
    for (int k = 0; k < arry_count(dir->entries); ++k) {
        const FontEntry* e = entry_at(dir->entries, k);
        bool head = keep_case ? std::strncmp(e->name, name, n) == 0 : cp1252_ncasecmp(e->name, name, n) == 0;
        // The whole name, or (for files) the name without its extension.
        if (head && (e->name[n] == '\0' || (on_disk && e->name[n] == '.'))) {
            if (out) *out = *e;
            return 0;
        }
    }
    return -40;
}

int16_t font_find(int list, const char* name, char* dir_name, int search_all)
{
    if (!name || !*name) return 0;
    FontDir d;
    if (font_dir_get(list, dir_name ? dir_name : "", &d, 1) != 0) return 0;
    if (font_dir_find_font(&d, name, nullptr) == 0) return 1;
    if (!search_all) return 0;
    ArryHeader* dirs = dirs_of(list);
    for (int i = 0; i < arry_count(dirs); ++i) {
        const FontDir* other = dir_at(dirs, i);
        if (font_dir_find_font(other, name, nullptr) != 0) continue;
        if (dir_name) std::memcpy(dir_name, other->name, sizeof(FontDir::name));
        return 1;
    }
    return 0;
}

int font_add(int list, const char* name, const char* dir_name, int16_t kind)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs) return -10;
    if (!font_name_is_plain(name) || std::strlen(name) > FONT_NAME_MAX) return -20;
    char dir[FONT_DIRNAME_MAX + 1] = "";
    if (dir_name) std::snprintf(dir, sizeof dir, "%s", dir_name);
    if (font_find(list, name, dir, 0) == 1) return 0;
    if (!dir_name || !*dir_name) return -50;
    for (int i = 0; i < arry_count(dirs); ++i) {
        FontDir* d = dir_at(dirs, i);
        if (std::strcmp(d->name, dir_name) != 0) continue;
        std::string upper = name;
        for (char& c : upper) c = char(cp1252_upper(uint8_t(c)));
        if (!d->entries || !add_entry(d, upper, i, kind)) return -20;
        arry_set_compare(d->entries, font_entry_compare);
        arry_sort(d->entries);
        return 0;
    }
    return -50;
}

int font_resolve_path(int list, const char* name, const char* dir_name, char** path)
{
    if (!path) return -10;
    *path = nullptr;
    if (!name || !*name) return -5;
    if (!font_name_is_plain(name)) return -15;
    std::string full;
    if (font_cache_lookup(list, dir_name, name, &full) != 0) {
        FontDir d;
        if (font_dir_get(list, dir_name ? dir_name : "", &d, 1) != 0 || !d.path[0]) return -20;
        full = d.path;
        if (full.back() != '/') full += '/';
        full += name;
    }
    *path = static_cast<char*>(std::malloc(full.size() + 1));
    if (!*path) return -10;
    std::memcpy(*path, full.c_str(), full.size() + 1);
    return 0;
}

bool font_file_path(int list, const char* name, const char* dir_name, const char* ext, std::string* out)
{
    char* path = nullptr;
    if (!out || font_resolve_path(list, name, dir_name ? dir_name : "", &path) != 0 || !path) return false;
    *out = glyphdrv_with_extension(path, ext);
    std::free(path);
    return true;
}

ArryHeader* font_dirs_copy(int list)
{
    ArryHeader* dirs = dirs_of(list);
    return dirs ? arry_clone(dirs) : nullptr;
}

ArryHeader* font_dirs_get(int list)
{
    return dirs_of(list);
}

int font_dirs_set(int list, ArryHeader* dirs)
{
    if (!dirs) return -10;
    if (!dirs_of(list)) return -20;
    // The new records without entries (they belong to the caller or to the
    // old list); the old list goes, then the list is read back and scanned.
    ArryHeader* fresh = arry_create(arry_count(dirs) + 1, sizeof(FontDir), ARRAY_TYPE);
    if (!fresh) return -20;
    for (int i = 0; i < arry_count(dirs); ++i) {
        FontDir d = *dir_at(dirs, i);
        d.entries = nullptr;
        arry_append(fresh, &d);
    }
    free_dirs(g_fm->dirs[list]);
    g_fm->dirs[list] = fresh;
    std::string base = key_base_of(list);
    font_dirs_write(list, base.c_str());
    arry_destroy(fresh);
    g_fm->dirs[list] = nullptr;
    font_dirs_read(list, base.c_str());
    font_scan_dirs(list);
    return 0;
}

int font_list_write(int list, const char* path)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs) return -30;
    if (!path || !*path) return -20;
    std::string text;
    for (int i = 0; i < arry_count(dirs); ++i) {
        const FontDir* d = dir_at(dirs, i);
        for (int k = 0; d->entries && k < arry_count(d->entries); ++k) {
            text += std::to_string(long(d->flags)) + "," + d->name + "," + d->path + "," +
                    shown_name(d, entry_at(d->entries, k)) + "\r\n";
        }
    }
    return os_replace_file(path, text.data(), text.size()) ? 0 : -20;
}

int font_next_glyph_char(FontHandle* h, int step, int* code)
{
    if (!h || !code) return -10;
    auto clamp = [](int c) { return c < 32 ? 32 : c > 255 ? 255 : c; };
    int c = clamp(*code + step);
    bool accepted = false;
    for (;;) {
        char ch[2] = {char(c), '\0'};
        GlyphInfo gi{};
        accepted = glyph_get_info(h, ch, &gi) == 0 && gi.xmax - gi.xmin >= 0.01f && gi.ymax - gi.ymin >= 0.01f;
        if (accepted) break;
        c += step <= -1 ? -1 : 1;
        if (c < 33 || c > 254) break;
    }
    *code = clamp(c);
    return accepted ? 0 : -20;
}

int font_delete(int list, const char* name, const char* dir_name, int flags)
{
    font_cache_remove(list, dir_name, name);
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = reinterpret_cast<intptr_t>(name);
    m.p2 = reinterpret_cast<intptr_t>(dir_name);
    m.p3 = list;
    m.p4 = flags;
    if (bus_broadcast(FONT_MSG_DELETE, &m, BUS_STOP_FIRST) <= 0) {
        char text[256];
        sys_load_string(STR_NOT_DELETED, text);
        xvt_dm_post_warning("%s", text[0] ? text : "Datei konnte nicht gelöscht werden!");
        return -20;
    }
    FontDir d;
    FontEntry e;
    int at = -1;
    if (font_dir_get(list, dir_name ? dir_name : "", &d, 1) == 0 && font_dir_find_font(&d, name, &e) == 0)
        at = arry_find(d.entries, font_entry_compare, &e);
    if (at < 0 || arry_delete(d.entries, at, 1) != 0) xvt_dm_post_warning("%s", "Fehler!");
    return 0;
}

// ---------------------------------------------------------------- controls

int16_t font_list_dirs(WINDOW list_ctl, int list)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs) return -10;
    return int16_t(font_list_dirs_of(list_ctl, dirs));
}

int font_list_dirs_of(WINDOW list_ctl, ArryHeader* dirs)
{
    if (!dirs || !list_ctl) return -10;
    xvt_list_suspend(list_ctl);
    for (int i = 0; i < arry_count(dirs); ++i) xvt_list_add(list_ctl, -1, dir_at(dirs, i)->name);
    xvt_list_resume(list_ctl);
    return 0;
}

int font_fill_list(WINDOW list_ctl, int list, int dir_index, int16_t kind_mask)
{
    ArryHeader* dirs = dirs_of(list);
    if (!dirs || !list_ctl || dir_index < 0 || dir_index >= arry_count(dirs)) return -10;
    font_dirs_refresh(list);
    fill_control(list_ctl, dir_at(dirs, dir_index), kind_mask);
    return 0;
}

int font_fill_combo(WINDOW combo, int list, int dir_index, int16_t kind_mask)
{
    return font_fill_list(combo, list, dir_index, kind_mask);
}

int font_fill_glyph_names(WINDOW list_ctl, FontHandle* h)
{
    std::vector<std::string> names;
    int r = glyph_names(h, &names);
    if (r != 0) return r;
    for (const std::string& n : names) xvt_list_add(list_ctl, -1, n.c_str());
    return 0;
}

int font_match_glyph_name(FontHandle* h, const char* text)
{
    std::vector<std::string> names;
    int r = glyph_names(h, &names);
    if (r != 0) return r;
    size_t n = text ? std::strlen(text) : 0;
    for (const std::string& name : names)
        if (name.compare(0, n, text ? text : "", n) == 0 && name.size() >= n) return int(n);
    return 0;
}
