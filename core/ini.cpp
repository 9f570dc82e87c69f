#include "core/ini.h"

#include "core/appinfo.h"
#include "core/sysutil.h"
#include "core/textfmt.h"
#include "platform/os/charset.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The settings file's path and the scratch text of the typed reads.
struct IniBlock {
    char path[512];
    char scratch[254];
};

IniBlock* g_ini = nullptr;
bool g_write_failure_told = false;

// The file as lines of program text.
struct IniText {
    std::vector<std::string> lines;
    bool crlf = false;  // the file used CR LF line ends
};

bool valid_utf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3, cp = c & 0x07;
        else
            return false;
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            uint8_t cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += n + 1;
    }
    return true;
}

// Splits the raw bytes of the file into lines of program text.
IniText parse_bytes(std::string_view raw)
{
    IniText t;
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    std::string text = valid_utf8(raw) ? utf8_to_cp1252(raw) : std::string(raw);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            t.crlf = true;
        }
        t.lines.push_back(std::move(line));
        pos = end + 1;
    }
    return t;
}

// A settings file is a few kilobytes; anything beyond this is no settings
// file and is neither read nor replaced.
constexpr long long k_max_file = 16 << 20;

enum class Load { Missing, Ok, Unreadable };

// Reads the whole settings file. A file that exists but cannot be read
// reads as empty, and must not be replaced by what a write would make of
// that.
Load load_file(const char* path, IniText& out)
{
    out = IniText();
    FILE* f = os_fopen(path, "rb");
    if (!f) return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Unreadable;
    std::string raw;
    char buf[8192];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        raw.append(buf, n);
        if ((long long)raw.size() > k_max_file) {
            ok = false;
            break;
        }
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (!ok) return Load::Unreadable;
    out = parse_bytes(raw);
    return Load::Ok;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// A section header's name, or false when the line is none.
bool section_of(const std::string& line, std::string_view& name)
{
    std::string_view s = trim(line);
    if (s.empty() || s.front() != '[') return false;
    s.remove_prefix(1);
    size_t close = s.find(']');
    name = trim(close == std::string_view::npos ? s : s.substr(0, close));
    return true;
}

// A key line's name and value, or false for comments, blank lines and lines
// without "=".
bool key_of(const std::string& line, std::string_view& key, std::string_view& value)
{
    std::string_view s = trim(line);
    if (s.empty() || s.front() == ';' || s.front() == '[') return false;
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(s.substr(0, eq));
    value = trim(s.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// The line range [first, end) of the first section of the name; first is
// the header line. False when the file has no such section.
bool find_section(const IniText& t, const char* section, size_t& first, size_t& end)
{
    for (size_t i = 0; i < t.lines.size(); ++i) {
        std::string_view name;
        if (!section_of(t.lines[i], name) || !same_name(name, section)) continue;
        first = i;
        end = i + 1;
        std::string_view other;
        while (end < t.lines.size() && !section_of(t.lines[end], other)) ++end;
        return true;
    }
    return false;
}

bool lookup(const IniText& t, const char* section, const char* key, std::string& value)
{
    size_t first, end;
    if (!find_section(t, section, first, end)) return false;
    for (size_t i = first + 1; i < end; ++i) {
        std::string_view k, v;
        if (key_of(t.lines[i], k, v) && same_name(k, key)) {
            value.assign(v);
            return true;
        }
    }
    return false;
}

// The bytes of the file: UTF-8 with the line ends the file had (LF for a
// new file).
std::string to_bytes(const IniText& t)
{
    std::string out;
    const char* eol = t.crlf ? "\r\n" : "\n";
    for (const std::string& line : t.lines) {
        out += cp1252_to_utf8(line);
        out += eol;
    }
    return out;
}

void tell_write_failure(const char* path)
{
    if (g_write_failure_told) return;
    g_write_failure_told = true;
    std::fprintf(stderr, "morvek7: the settings file %s cannot be written; settings are not saved\n",
                 cp1252_to_utf8(path).c_str());
}

// Replaces the file by the given bytes (os_replace_file), making its
// directory first when it is missing. On any failure the old file stays as
// it was.
bool replace_file(const char* path, const std::string& bytes)
{
    std::string p = path;
    size_t slash = p.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    if (slash != std::string::npos && !dir.empty() && !os_dir_exists(dir.c_str()) && sys_make_dirs(dir.c_str()) < 0)
        return false;
    return os_replace_file(path, bytes.data(), bytes.size());
}

// An open batch of changes: the file's text, written once at its end.
int g_batch_depth = 0;
bool g_batch_dirty = false;
bool g_batch_writable = false;
IniText g_batch;

// Reads the file, or the batch's text while a batch is open. False when
// the file may not be replaced (it exists but cannot be read).
bool current_text(IniText& t)
{
    if (g_batch_depth > 0) {
        t = g_batch;
        return g_batch_writable;
    }
    return load_file(g_ini->path, t) != Load::Unreadable;
}

// Stores the changed text: into the batch, or the file replaced at once.
void store_text(const IniText& t)
{
    if (g_batch_depth > 0) {
        g_batch = t;
        g_batch_dirty = true;
        return;
    }
    // A settings file that is a link (kept with other dotfiles) is replaced
    // where the link points, and the link stays (os_replace_file).
    if (!replace_file(g_ini->path, to_bytes(t))) tell_write_failure(g_ini->path);
}

// Changes one key of the file: sets it, or with a null value removes it
// (every line of that key in the section).
void change_key(const char* section, const char* key, const char* value)
{
    // Names that would change the file's structure are not written.
    if (!*section || !*key || std::strpbrk(section, "]\r\n") || std::strpbrk(key, "=\r\n") ||
        trim(key).size() != std::strlen(key) || trim(section).size() != std::strlen(section) || key[0] == ';' ||
        key[0] == '[')
        return;
    IniText t;
    if (!current_text(t)) {
        tell_write_failure(g_ini->path);
        return;
    }

    std::string line;
    if (value) {
        std::string v = value;
        for (char& c : v)
            if (c == '\r' || c == '\n') c = ' ';
        // Keep blanks at the ends and enclosing quotes through the next read.
        bool quote =
            !v.empty() && (is_blank(v.front()) || is_blank(v.back()) ||
                           (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()));
        line = std::string(key) + "=" + (quote ? "\"" + v + "\"" : v);
    }

    size_t first, end;
    if (!find_section(t, section, first, end)) {
        if (!value) return;  // nothing to remove
        if (!t.lines.empty() && !trim(t.lines.back()).empty()) t.lines.push_back("");
        t.lines.push_back(std::string("[") + section + "]");
        t.lines.push_back(line);
    } else {
        bool done = false;
        for (size_t i = first + 1; i < end;) {
            std::string_view k, v;
            if (key_of(t.lines[i], k, v) && same_name(k, key)) {
                if (value && !done) {
                    if (t.lines[i] == line) return;  // unchanged: leave the file alone
                    t.lines[i] = line;
                    done = true;
                } else if (!value) {
                    t.lines.erase(t.lines.begin() + long(i));
                    --end;
                    done = true;
                    continue;
                }
            }
            ++i;
        }
        if (!value && !done) return;
        if (value && !done) {
            // After the section's last non-blank line.
            size_t at = end;
            while (at > first + 1 && trim(t.lines[at - 1]).empty()) --at;
            t.lines.insert(t.lines.begin() + long(at), line);
        }
    }
    store_text(t);
}

// Reads a value as text into the scratch text, "NONE" when missing.
// False when no settings file is set.
bool read_scratch(const char* section, const char* key)
{
    if (!g_ini) return false;
    ini_read_string(section, key, g_ini->scratch, 254, "NONE");
    return true;
}

bool is_missing()
{
    return std::strcmp(g_ini->scratch, "NONE") == 0;
}

// "%d" / "%ld": blanks, a sign, at least one digit; the value saturates.
bool parse_long(const char* s, long long& out)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    if (*s < '0' || *s > '9') return false;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 100000000000LL) v = v * 10 + (*s - '0');
    out = neg ? -v : v;
    return true;
}

int32_t clamp32(long long v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// "%lf", independent of the locale: the parse stops at the first character
// that cannot continue the number (a decimal comma among them).
bool parse_double(const char* s, double& out)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
    if (*s == '+' && s[1] != '-') ++s;
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: what strtod would give.
        out = s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        size_t e = std::string_view(s, size_t(end - s)).find_first_of("eE");
        if (e != std::string_view::npos && s[e + 1] == '-') out = 0.0;
        return true;
    }
    return r.ec == std::errc();
}

}  // namespace

int ini_set_file(const char* path)
{
    IniBlock* b = new (std::nothrow) IniBlock();
    if (!b) return -1;
    std::snprintf(b->path, sizeof b->path, "%s", path ? path : "");
    ini_free_file();
    g_ini = b;
    g_write_failure_told = false;
    return 0;
}

int ini_batch_begin()
{
    if (!g_ini) return -10;
    if (g_batch_depth++ == 0) {
        g_batch_writable = load_file(g_ini->path, g_batch) != Load::Unreadable;
        g_batch_dirty = false;
    }
    return 0;
}

int ini_batch_end()
{
    if (!g_ini || g_batch_depth == 0) return -10;
    if (--g_batch_depth == 0 && g_batch_dirty) {
        g_batch_dirty = false;
        store_text(g_batch);
    }
    return 0;
}

int ini_free_file()
{
    if (g_batch_depth > 0) {
        g_batch_depth = 1;
        ini_batch_end();
    }
    delete g_ini;
    g_ini = nullptr;
    return 0;
}

const char* ini_get_file()
{
    return g_ini ? g_ini->path : nullptr;
}

int ini_open()
{
    int r = ini_set_file(app_get_ini_path());
    if (r != 0) return r;
    const char* shipped = app_get_default_dir();
    if (!os_file_exists(g_ini->path) && shipped && *shipped) {
        std::string def = std::string(shipped) + "/" + app_info->ini_name;
        FILE* f = os_fopen(def.c_str(), "rb");
        if (f) {
            std::string raw;
            char buf[8192];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) raw.append(buf, n);
            std::fclose(f);
            if (!replace_file(g_ini->path, raw)) tell_write_failure(g_ini->path);
        }
    }
    return 0;
}

int ini_close()
{
    return ini_free_file();
}

int ini_remove_leftovers()
{
    return g_ini ? os_replace_remove_leftovers(g_ini->path) : 0;
}

int ini_read_string(const char* section, const char* key, char* buffer, int size, const char* def)
{
    if (!g_ini) return -10;
    if (!buffer || size <= 0) return 0;
    std::string value;
    IniText t;
    bool found = false;
    if (section && key) {
        if (g_batch_depth > 0)
            found = lookup(g_batch, section, key, value);
        else
            found = load_file(g_ini->path, t) == Load::Ok && lookup(t, section, key, value);
    }
    if (!found) value = def ? def : "";
    size_t n = value.size() < size_t(size - 1) ? value.size() : size_t(size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return 0;
}

int ini_read_string_in(const char* path, const char* section, const char* key, char* buffer, int size,
                       const char* def)
{
    if (!buffer || size <= 0) return 0;
    std::string value;
    IniText t;
    const bool found = path && section && key && load_file(path, t) == Load::Ok && lookup(t, section, key, value);
    if (!found) value = def ? def : "";
    size_t n = value.size() < size_t(size - 1) ? value.size() : size_t(size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return 0;
}

int ini_write_string(const char* section, const char* key, const char* text)
{
    if (!g_ini) return -10;
    if (!section || !key) return 0;
    change_key(section, key, text && *text ? text : nullptr);
    return 0;
}

int ini_read_int(const char* section, const char* key, int* out, int def)
{
    if (!out) return -1;
    *out = def;
    if (!g_ini) return 0;
    char text[64];
    ini_read_string(section, key, text, sizeof text, "");
    if (!*text) return 0;  // missing or empty: the default
    long long v;
    *out = parse_long(text, v) ? clamp32(v) : 0;
    return 0;
}

int ini_write_int(const char* section, const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ini_write_string(section, key, text);
    return 0;
}

int ini_write_long(const char* section, const char* key, int32_t value)
{
    return ini_write_int(section, key, value);
}

int ini_read_bool(const char* section, const char* key, int16_t* out, int16_t def)
{
    if (!read_scratch(section, key) || is_missing()) {
        if (out) *out = def;
        return -1;
    }
    long long v;
    if (out) *out = parse_long(g_ini->scratch, v) && v > 0 ? 1 : 0;
    return 0;
}

int ini_read_long(const char* section, const char* key, int32_t* out, int32_t def)
{
    if (!read_scratch(section, key) || is_missing()) {
        if (out) *out = def;
        return -1;
    }
    long long v;
    if (out && parse_long(g_ini->scratch, v)) *out = clamp32(v);
    return 0;
}

int ini_read_double(const char* section, const char* key, double* out, double def)
{
    if (!read_scratch(section, key) || is_missing()) {
        if (out) *out = def;
        return -1;
    }
    double v;
    if (out && parse_double(g_ini->scratch, v)) *out = v;
    return 0;
}

int ini_write_bool(const char* section, const char* key, int16_t flag)
{
    ini_write_string(section, key, flag ? "1" : "0");
    return 0;
}

int ini_write_double(const char* section, const char* key, double value)
{
    // "%lf" without the locale's decimal comma.
    char text[400];
    auto r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    *r.ptr = '\0';
    ini_write_string(section, key, text);
    return 0;
}

int ini_read_dir(const char* section, const char* key, DIRECTORY* out, const DIRECTORY* def)
{
    if (!out) return -1;
    if (read_scratch(section, key) && !is_missing() && xvt_fsys_convert_str_to_dir(g_ini->scratch, out)) return 0;
    if (def)
        *out = *def;
    else
        std::memset(out, 0, sizeof *out);
    return -1;
}

int ini_write_dir(const char* section, const char* key, DIRECTORY* dir)
{
    if (!dir) return 0;
    int save_all = 0;
    ini_read_int(section, "SAVE_ALL_PATH", &save_all, 0);
    if (save_all == 0 && strnlen(dir->path, sizeof dir->path) > 1 && os_path_on_removable_media(dir->path) && app_info)
        xvt_fsys_convert_str_to_dir(app_get_save_dir(), dir);
    char text[XVT_PATH_MAX + 1];
    if (!xvt_fsys_convert_dir_to_str(dir, text, sizeof text) || !text[0])
        std::snprintf(text, sizeof text, "%s", app_info ? app_get_save_dir() : "");
    ini_write_string(section, key, text);
    return 0;
}

int ini_read_filespec(const char* section, const char* key, FILE_SPEC* out, const FILE_SPEC* def)
{
    if (!out) return -1;
    if (read_scratch(section, key) && !is_missing() && g_ini->scratch[0]) {
        FILE_SPEC fs;
        if (sys_path_to_filespec(g_ini->scratch, &fs) == 0) {
            *out = fs;
            return 0;
        }
    }
    if (def)
        *out = *def;
    else
        std::memset(out, 0, sizeof *out);
    return -1;
}

int ini_write_filespec(const char* section, const char* key, const FILE_SPEC* fs)
{
    if (!fs) return 0;
    char text[XVT_PATH_MAX + SZ_FNAME + 4];
    if (sys_filespec_to_path(fs, text, 0) == 0) ini_write_string(section, key, text);
    return 0;
}

// ---------------------------------------------------------------------------
// Key tables

namespace {

struct Row {
    const IniTable* table;
    const IniKey* key;
    void* record;
};

// The rows of the tables in the order a fresh section gets them: a table's
// rows one after the other, a row with `after` (and those behind it) after
// the key it names, at the end when no row has that name.
std::vector<Row> walk_order(const IniTable* const* tables, size_t n)
{
    std::vector<Row> order;
    for (size_t t = 0; t < n; ++t) {
        const IniTable* table = tables[t];
        if (!table) continue;
        void* record = table->record ? table->record() : nullptr;
        if (table->record && !record) continue;
        size_t pos = order.size();
        for (size_t i = 0; i < table->count; ++i) {
            const IniKey& k = table->keys[i];
            if (k.after) {
                pos = order.size();
                for (size_t j = 0; j < order.size(); ++j)
                    if (std::strcmp(order[j].key->name, k.after) == 0) pos = j + 1;
            }
            order.insert(order.begin() + std::ptrdiff_t(pos), Row{table, &k, record});
            ++pos;
        }
    }
    return order;
}

size_t element_size(const IniKey& k)
{
    switch (k.type) {
    case INI_T_FLAG:
        return sizeof(int16_t);
    case INI_T_DOUBLE:
        return sizeof(double);
    case INI_T_TEXT:
        return size_t(k.size);
    case INI_T_DIR:
        return sizeof(DIRECTORY);
    case INI_T_FILESPEC:
        return sizeof(FILE_SPEC);
    case INI_T_HOOK:
        return 0;
    default:
        return sizeof(int32_t);
    }
}

void* value_of(const Row& r, int index)
{
    const IniKey& k = *r.key;
    char* base = k.address  ? static_cast<char*>(k.address)
                 : r.record ? static_cast<char*>(r.record) + k.offset
                            : nullptr;
    return base ? base + size_t(index) * element_size(k) : nullptr;
}

std::string text_value(const IniKey& k, const void* v)
{
    const char* t = static_cast<const char*>(v);
    return std::string(t, strnlen(t, size_t(k.size > 0 ? k.size - 1 : 0)));
}

// Reads a number of the reader's type over the value it had (INI_KEEP)
// or over the key's default, and stores it in the field's type; true when
// the key was there.
template <class Stored, class Value>
bool read_number(void* v, bool keep, double def, int (*read)(const char*, const char*, Value*, Value), const char* sec,
                 const char* name)
{
    Stored* p = static_cast<Stored*>(v);
    const Value d = keep ? Value(*p) : Value(def);
    Value x = d;
    const bool found = read(sec, name, &x, d) == 0;
    *p = x;
    return found;
}

// Reads one value; true when the key was there, as far as its type tells.
bool read_value(const char* sec, const char* name, const IniKey& k, void* v)
{
    const bool keep = (k.access & INI_KEEP) != 0;
    switch (k.type) {
    case INI_T_INT:
    case INI_T_SWITCH: {
        int32_t* p = static_cast<int32_t*>(v);
        const int d = keep ? *p : int(k.def);
        int x = d;
        ini_read_int(sec, name, &x, d);
        *p = k.type == INI_T_SWITCH ? (x > 0) : x;
        return true;
    }
    case INI_T_FLAG:
        return read_number<int16_t>(v, keep, k.def, ini_read_bool, sec, name);
    case INI_T_FLAG32:
        return read_number<int32_t>(v, keep, k.def, ini_read_bool, sec, name);
    case INI_T_LONG:
        return read_number<int32_t>(v, keep, k.def, ini_read_long, sec, name);
    case INI_T_DOUBLE:
        return read_number<double>(v, keep, k.def, ini_read_double, sec, name);
    case INI_T_TEXT: {
        const std::string d = keep ? text_value(k, v) : std::string(k.def_text ? k.def_text : "");
        ini_read_string(sec, name, static_cast<char*>(v), k.size, d.c_str());
        return true;
    }
    case INI_T_DIR: {
        // A folder of the user's files: by default the documents folder.
        // A folder of the program (the default of earlier versions, which
        // installed wrote <prefix>/bin) holds none of them and counts as
        // not given.
        DIRECTORY def{};
        xvt_fsys_convert_str_to_dir(os_documents_dir().c_str(), &def);
        DIRECTORY* dir = static_cast<DIRECTORY*>(v);
        if (ini_read_dir(sec, name, dir, &def) != 0) return false;
        if (!app_is_program_folder(dir->path)) return true;
        *dir = def;
        return false;
    }
    case INI_T_FILESPEC:
        return ini_read_filespec(sec, name, static_cast<FILE_SPEC*>(v), nullptr) == 0;
    case INI_T_HOOK:
        break;
    }
    return false;
}

void write_value(const char* sec, const char* name, const IniKey& k, void* v)
{
    switch (k.type) {
    case INI_T_INT:
        ini_write_int(sec, name, *static_cast<int32_t*>(v));
        break;
    case INI_T_SWITCH:
        ini_write_int(sec, name, *static_cast<int32_t*>(v) ? 1 : 0);
        break;
    case INI_T_FLAG:
        ini_write_bool(sec, name, *static_cast<int16_t*>(v));
        break;
    case INI_T_FLAG32:
        ini_write_bool(sec, name, int16_t(*static_cast<int32_t*>(v) != 0));
        break;
    case INI_T_LONG:
        ini_write_long(sec, name, *static_cast<int32_t*>(v));
        break;
    case INI_T_DOUBLE:
        ini_write_double(sec, name, *static_cast<double*>(v));
        break;
    case INI_T_TEXT:
        ini_write_string(sec, name, text_value(k, v).c_str());
        break;
    case INI_T_DIR:
        ini_write_dir(sec, name, static_cast<DIRECTORY*>(v));
        break;
    case INI_T_FILESPEC: {
        const FILE_SPEC* fs = static_cast<const FILE_SPEC*>(v);
        if (fs->name[0])
            ini_write_filespec(sec, name, fs);
        else
            ini_write_string(sec, name, "");
        break;
    }
    case INI_T_HOOK:
        break;
    }
}

// Calls fn(name, element value) for the key or each element of its list.
template <class Fn>
void each_element(const Row& r, Fn fn)
{
    const IniKey& k = *r.key;
    if (k.count <= 0) {
        fn(k.name, value_of(r, 0));
        return;
    }
    for (int i = 0; i < k.count; ++i) {
        char name[64];
        textfmt_format(name, sizeof name, k.name, "%d", k.first + i);
        fn(name, value_of(r, i));
    }
}

}  // namespace

void ini_load_keys(const char* section, const IniTable* const* tables, size_t n, int arg)
{
    for (const Row& r : walk_order(tables, n)) {
        const IniKey& k = *r.key;
        if (k.access & INI_WRITE_ONLY) continue;
        each_element(r, [&](const char* name, void* value) {
            IniWalk walk{section, arg, false, value, name};
            const IniAnswer a = k.hook ? k.hook(INI_LOADING, k, walk) : INI_GO_ON;
            if (a == INI_SKIP) return;
            if (a == INI_GO_ON) walk.found = read_value(section, name, k, value);
            if (k.hook) k.hook(INI_LOADED, k, walk);
        });
    }
    for (size_t t = 0; t < n; ++t)
        if (tables[t] && tables[t]->loaded && (!tables[t]->record || tables[t]->record())) tables[t]->loaded(arg);
}

void ini_save_keys(const char* section, const IniTable* const* tables, size_t n, int arg)
{
    for (const Row& r : walk_order(tables, n)) {
        const IniKey& k = *r.key;
        if (k.access & INI_READ_ONLY) continue;
        each_element(r, [&](const char* name, void* value) {
            IniWalk walk{section, arg, false, value, name};
            const IniAnswer a = k.hook ? k.hook(INI_SAVING, k, walk) : INI_GO_ON;
            if (a == INI_GO_ON) write_value(section, name, k, value);
        });
    }
}
