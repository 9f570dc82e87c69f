/*
 * Keeps copies of font files in a cache directory, each under an eight-digit base name that a list
 * entry ties to a font directory and font name. font_cache_start must run first: it reads the
 * settings, settles the directory and loads the index into the font manager's list.
 * font_cache_copy then has a driver on the bus make a copy and records it, font_cache_lookup finds
 * it, and font_cache_sweep deletes the oldest while a limit is exceeded. font_cache_end writes the
 * list back and frees it. Access to this shared state goes through fm(), which gives null once the
 * list is gone.
 */
#include "fonts/fontcache.h"

#include "core/appinfo.h"
#include "platform/os/bytes.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/log.h"
#include "core/sysutil.h"
#include "fonts/fontmgr.h"
#include "platform/os/charset.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

const char* const FONTCACHE_INDEX = "FNTCACHE.QFC";

namespace {

constexpr int STR_NO_CACHE_DIR = 2068;
constexpr int32_t MEGABYTE = 1048576;
constexpr size_t INDEX_READ_MAX = 64u << 20;  // an index beyond this is damaged
constexpr int CACHE_NAME_LENGTH = 8;

FontCacheClock g_clock = nullptr;

// The settings of the cache: one row a key, read at the start and written
// at the end; a value is held as value x scale.
struct CacheKey {
    const char* key;
    int32_t FontManager::*field;
    int32_t def;
    int32_t scale;
};
const CacheKey k_keys[] = {
    {"FONTCACHE_LIMIT", &FontManager::cache_limit, 5, MEGABYTE},
    {"FONTCACHE_MAXCOUNT", &FontManager::cache_maxcount, 100, 1},
    {"FONTCACHE_USAGE", &FontManager::cache_usage, FONTCACHE_NORMAL, 1},
};

int64_t now()
{
    return g_clock ? g_clock() : int64_t(std::time(nullptr));
}

FontManager* fm()
{
    FontManager* m = font_manager();
    return m && m->cache_list ? m : nullptr;
}

std::string dir_path()
{
    return fm() ? std::string(fm()->cache_dir.path) : std::string();
}

FontCacheEntry* payload(ListEntry* e)
{
    return static_cast<FontCacheEntry*>(list_payload(e));
}

// A base name the cache makes: eight digits.
bool is_cache_name(const std::string& base)
{
    if (base.size() != CACHE_NAME_LENGTH) return false;
    for (char c : base)
        if (c < '0' || c > '9') return false;
    return true;
}

// The files of the cache directory the cache may delete: plain, writable
// by the user (a read-only file stays), not hidden, no link.
bool deletable(const OsDirEntry& f)
{
    return f.regular && !f.is_link && (f.mode & 0200) && !f.name.empty() && f.name[0] != '.';
}

// The copies of an entry: files named its base name and any extension.
std::vector<OsDirEntry> files_of(const char* base)
{
    std::vector<OsDirEntry> files;
    os_find_files(dir_path().c_str(), (std::string(base) + ".*").c_str(), files);
    return files;
}

void remove_entry(ListEntry* e)
{
    // c points into the entry, so the files it names are deleted before the entry is. The entry
    // goes even when a read-only copy stays on disk.
    FontCacheEntry* c = payload(e);
    for (const OsDirEntry& f : files_of(c->file))
        if (deletable(f)) os_remove((dir_path() + "/" + f.name).c_str());
    list_remove(fm()->cache_list, e);
}

ListEntry* find_entry(int list, const char* dir_name, const char* name)
{
    if (!fm() || !name) return nullptr;
    // An empty dir_name stands for the list's default directory. font_cache_copy makes the same
    // replacement when it stores an entry, so both spellings find the same font. The names must
    // match exactly, case included.
    char key[FONT_DIRNAME_MAX + 1] = "";
    if (dir_name && *dir_name)
        std::snprintf(key, sizeof key, "%s", dir_name);
    else if (font_default_dir(list, key) != 0)
        return nullptr;
    for (ListEntry* e = list_first(fm()->cache_list); e; e = list_next(e)) {
        const FontCacheEntry* c = payload(e);
        if (!std::strcmp(c->dir_name, key) && !std::strcmp(c->font_name, name)) return e;
    }
    return nullptr;
}

int oldest_first(const void* a, const void* b)
{
    return static_cast<const FontCacheEntry*>(a)->time <= static_cast<const FontCacheEntry*>(b)->time ? -1 : 1;
}

// Refuses a text that does not fit instead of cutting it, since a shortened name would not match
// in find_entry. A field of 9 bytes takes 8 characters and the zero byte.
template <size_t N>
bool put(char (&field)[N], const char* text)
{
    size_t n = std::strlen(text);
    if (n >= N) return false;
    std::memcpy(field, text, n + 1);
    return true;
}

void tell_no_dir(const std::string& path)
{
    char fmt[256];
    sys_load_string(STR_NO_CACHE_DIR, fmt);
    std::string text = fmt[0] ? fmt : "Verzeichniss '%s' für Font-Cache kann nicht angelegt werden !";
    // The path is put in by hand and the finished text passed as an argument, so a percent sign in
    // the path is not taken for a format.
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    xvt_dm_post_warning("%s", text.c_str());
}

void write_entry(ByteWriter& w, const FontCacheEntry& c)
{
    w.le32(uint32_t(c.reserved));
    w.le64(uint64_t(c.time));
    w.le32(uint32_t(c.size));
    w.text(c.dir_name, sizeof c.dir_name);
    w.text(c.font_name, sizeof c.font_name);
    w.text(c.file, sizeof c.file);
}

bool read_entry(ByteSource& r, FontCacheEntry* c)
{
    uint32_t reserved, size;
    uint64_t time;
    std::string dir, font, file;
    if (!(r.le32(reserved) && r.le64(time) && r.le32(size) && r.text(dir, sizeof c->dir_name) &&
          r.text(font, sizeof c->font_name) && r.text(file, sizeof c->file)))
        return false;
    *c = FontCacheEntry{};
    c->reserved = int32_t(reserved);
    c->time = int64_t(time);
    c->size = int32_t(size);
    // The fields are zero-terminated inside their widths: a full field is cut.
    std::snprintf(c->dir_name, sizeof c->dir_name, "%s", dir.c_str());
    std::snprintf(c->font_name, sizeof c->font_name, "%s", font.c_str());
    std::snprintf(c->file, sizeof c->file, "%s", file.c_str());
    return true;
}

}  // namespace

void font_cache_set_clock(FontCacheClock clock)
{
    g_clock = clock;
}

// ---------------------------------------------------------------- life

int font_cache_start()
{
    FontManager* m = fm();
    if (!m) return 0;
    for (const CacheKey& k : k_keys) {
        int32_t v = k.def;
        ini_read_long(app_settings_section(), k.key, &v, k.def);
        // Clamps instead of overflowing: with the megabyte scale 5 becomes 5242880, while 3000
        // exceeds 2147483647 / 1048576 = 2047 and becomes INT32_MAX.
        m->*k.field = v > INT32_MAX / k.scale ? INT32_MAX : v < INT32_MIN / k.scale ? INT32_MIN : v * k.scale;
    }
    m->sweep_countdown = FONTCACHE_SWEEP_EVERY;
    char text[XVT_PATH_MAX] = "";
    ini_read_string(app_settings_section(), "FONTCACHE_PATH", text, sizeof text, "");
    // Only an absolute path counts; anything else (a path of another
    // system) gives the program's own cache directory.
    std::string path = text[0] == '/' ? std::string(text) : app_get_cache_dir() + "/FNTCACHE";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!os_dir_exists(path.c_str())) sys_make_dirs(path.c_str());
    if (!os_dir_exists(path.c_str()) || !xvt_fsys_convert_str_to_dir(path.c_str(), &m->cache_dir)) {
        std::snprintf(m->cache_dir.path, sizeof m->cache_dir.path, "%s", path.c_str());
        tell_no_dir(path);
        m->cache_usage = FONTCACHE_OFF;
    }
    font_cache_load();
    return 0;
}

int font_cache_end()
{
    FontManager* m = fm();
    if (!m) return 0;
    // Saving needs the list, so it comes before the freeing. The settings are divided by their
    // scale again below, 5242880 back to 5.
    font_cache_save();
    list_free(m->cache_list);
    m->cache_list = nullptr;
    const char* sec = app_settings_section();
    ini_batch_begin();
    ini_write_dir(sec, "FONTCACHE_PATH", &m->cache_dir);
    for (const CacheKey& k : k_keys) ini_write_long(sec, k.key, m->*k.field / k.scale);
    ini_batch_end();
    return 0;
}

// ---------------------------------------------------------------- index

int font_cache_parse_index(const uint8_t* data, size_t size, ListHeader* entries)
{
    if (!entries) return -20;
    while (ListEntry* e = list_first(entries)) list_remove(entries, e);
    BufferReader r(data, size);
    uint32_t magic = 0, version = 0, count = 0;
    if (!(r.le32(magic) && r.le32(version) && r.le32(count))) return -20;
    if (magic != FONTCACHE_MAGIC || version != uint32_t(FONTCACHE_VERSION) || count > INT32_MAX ||
        !r.fits(count, FONTCACHE_ENTRY_SIZE))
        return -20;
    for (uint32_t i = 0; i < count; ++i) {
        FontCacheEntry c;
        if (!read_entry(r, &c)) {
            while (ListEntry* e = list_first(entries)) list_remove(entries, e);
            return -20;
        }
        // The base name later serves as search pattern and path for deleting files, so only eight
        // digits are admitted.
        if (!is_cache_name(c.file) || !c.dir_name[0] || !c.font_name[0]) {
            log_printf("font cache: index entry \"%s\" dropped", c.file);
            continue;
        }
        list_append(entries, &c);
    }
    return 0;
}

int font_cache_load()
{
    FontManager* m = fm();
    if (!m) return -10;
    std::string path = dir_path() + "/" + FONTCACHE_INDEX;
    int result = 0;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) {
        result = -10;
    } else {
        std::vector<uint8_t> data;
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= INDEX_READ_MAX)
            data.insert(data.end(), buf, buf + n);
        std::fclose(f);
        // With these two settings the list stays empty, and the forced sweep below then deletes
        // the copies of earlier runs as unnamed.
        if (m->cache_usage != FONTCACHE_OFF && m->cache_usage != FONTCACHE_START_EMPTY) {
            result =
                data.size() > INDEX_READ_MAX ? -20 : font_cache_parse_index(data.data(), data.size(), m->cache_list);
            if (result != 0) log_printf("font cache: the index %s is damaged, its entries are dropped", path.c_str());
        }
    }
    // The order must be set before the sweep, whose list_sort uses it. The forced sweep also
    // deletes the index file just read, as no entry names it, and font_cache_save writes it again.
    // A run that ends without saving therefore leaves copies that the next start deletes.
    list_set_compare(m->cache_list, oldest_first);
    font_cache_sweep(1);
    return result;
}

int font_cache_save()
{
    FontManager* m = fm();
    if (!m) return -10;
    ByteWriter w;
    w.le32(FONTCACHE_MAGIC);
    w.le32(FONTCACHE_VERSION);
    // Holds the place of the count at byte 8, behind two 4-byte values; the number is known only
    // once the list is drained. Entries are removed as they are written, so the list is empty
    // afterwards even when the file cannot be written.
    w.le32(0);
    uint32_t written = 0;
    while (ListEntry* e = list_first(m->cache_list)) {
        write_entry(w, *payload(e));
        list_remove(m->cache_list, e);
        ++written;
    }
    w.patch_le32(8, written);
    std::string path = dir_path() + "/" + FONTCACHE_INDEX;
    int result =
        os_dir_exists(dir_path().c_str()) && os_replace_file(path.c_str(), w.data().data(), w.size()) ? 0 : -10;
    // The list is empty by now, so the sweep finds no named file and deletes the copies along with
    // the index just written.
    if (m->cache_usage == FONTCACHE_CLEAR_AT_EXIT) font_cache_sweep(1);
    return result;
}

// ---------------------------------------------------------------- sweep

int font_cache_sweep(int16_t force)
{
    FontManager* m = fm();
    if (!m) return 0;
    // Unforced calls only count down until the counter reaches zero, so the cache may exceed its
    // limits between sweeps. A forced call runs at once and starts the count anew.
    if (--m->sweep_countdown > 0 && !force) return 0;
    m->sweep_countdown = FONTCACHE_SWEEP_EVERY;
    if (force) {
        // Stray files of the cache's own: no entry names them.
        std::vector<OsDirEntry> files;
        os_list_dir(dir_path().c_str(), files);
        for (const OsDirEntry& f : files) {
            if (!deletable(f)) continue;
            std::string base = f.name.substr(0, f.name.find_last_of('.'));
            bool own = is_cache_name(base) || !cp1252_casecmp(f.name.c_str(), FONTCACHE_INDEX);
            if (!own) continue;
            bool named = false;
            for (ListEntry* e = list_first(m->cache_list); e && !named; e = list_next(e))
                named = !cp1252_casecmp(payload(e)->file, base.c_str());
            if (!named) os_remove((dir_path() + "/" + f.name).c_str());
        }
        // Entries whose files are gone.
        for (ListEntry* e = list_first(m->cache_list); e;) {
            ListEntry* next = list_next(e);
            if (files_of(payload(e)->file).empty()) list_remove(m->cache_list, e);
            e = next;
        }
    }
    int64_t total = 0;
    int32_t count = 0;
    for (ListEntry* e = list_first(m->cache_list); e; e = list_next(e)) {
        total += payload(e)->size;
        ++count;
    }
    if (total <= m->cache_limit && count <= m->cache_maxcount) return 0;
    list_sort(m->cache_list);
    // With a limit of 5242880, three copies of 2097152 bytes make 6291456; the oldest goes and
    // 4194304 remains. The list_first test ends the loop when a limit cannot be met, such as a
    // negative one.
    while ((total > m->cache_limit || count > m->cache_maxcount) && list_first(m->cache_list)) {
        ListEntry* oldest = list_first(m->cache_list);
        total -= payload(oldest)->size;
        --count;
        remove_entry(oldest);
    }
    return 0;
}

// ---------------------------------------------------------------- entries

int font_cache_lookup(int list, const char* dir_name, const char* name, std::string* out)
{
    ListEntry* e = find_entry(list, dir_name, name);
    if (!e) return -10;
    // The path carries no extension. The entry's time stays as it is, so a lookup does not
    // postpone its removal.
    if (out) *out = dir_path() + "/" + payload(e)->file;
    return 0;
}

int font_cache_remove(int list, const char* dir_name, const char* name)
{
    if (ListEntry* e = find_entry(list, dir_name, name)) remove_entry(e);
    return 0;
}

int font_cache_new_name(std::string* out)
{
    if (!out) return -10;
    if (!fm()) return -30;
    const long start = os_tick_count();
    for (int k = 0; k < FONTCACHE_NAME_TRIES; ++k) {
        // The tick count, and the following numbers while those are taken.
        char name[32];
        // Eight digits, as is_cache_name demands: tick count 1234567890 gives 34567890, and
        // 99999999 is followed by 00000000. No file is created here, so the name counts as taken
        // only once one exists.
        std::snprintf(name, sizeof name, "%08ld", (start + k) % 100000000L);
        if (!files_of(name).empty()) continue;
        *out = dir_path() + "/" + name;
        return 0;
    }
    return -30;
}

int font_cache_copy(int list, const char* name, const char* dir_name)
{
    FontManager* m = fm();
    if (!m || m->cache_usage == FONTCACHE_OFF) return -10;
    if (!font_name_is_plain(name) || std::strlen(name) >= sizeof(FontCacheEntry::font_name)) return -15;
    if (find_entry(list, dir_name, name)) return -20;
    FontDir dir;
    if (font_dir_get(list, dir_name ? dir_name : "", &dir, 1) != 0 || !(dir.flags & FONTDIR_CACHED) || !dir.path[0])
        return -20;
    std::string source = std::string(dir.path) + "/" + name, target;
    if (font_cache_new_name(&target) != 0) return -30;

    // The message carries bare pointers, so source and target must live until the broadcast
    // returns. A positive result means a copy was made, and p4 is then read as its size.
    FontDriverMsg msg;
    font_msg_init(&msg);
    msg.p0 = reinterpret_cast<intptr_t>(source.c_str());
    msg.p2 = reinterpret_cast<intptr_t>(target.c_str());
    if (bus_broadcast(FONT_MSG_CACHE, &msg, BUS_STOP_FIRST) <= 0) return -40;

    FontCacheEntry c{};
    c.time = now();
    c.size = msg.p4 > INT32_MAX ? INT32_MAX : int32_t(msg.p4);
    bool named = put(c.font_name, name) && put(c.file, target.substr(target.find_last_of('/') + 1).c_str());
    if (dir_name && *dir_name)
        named = named && put(c.dir_name, dir_name);
    else
        named = named && font_default_dir(list, c.dir_name) == 0;
    // Without an entry nothing would name the files just made, so they are deleted here.
    if (!named || !list_append(m->cache_list, &c)) {
        std::string base = target.substr(target.find_last_of('/') + 1);
        for (const OsDirEntry& f : files_of(base.c_str()))
            if (deletable(f)) os_remove((dir_path() + "/" + f.name).c_str());
        return -20;
    }
    // Runs after the entry is listed, so the new copy counts towards the limits. If a sweep is due
    // and this copy alone exceeds the size limit, it goes too; 0 does not promise that it is still
    // there.
    font_cache_sweep(0);
    return 0;
}
