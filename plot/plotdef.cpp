#include "plot/plotdef.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/log.h"
#include "platform/os/osfile.h"
#include "plot/plot.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {
PlotterTable g_plotters;
}  // namespace

PlotterTable& drv_plotters()
{
    return g_plotters;
}

namespace {

// ---------------------------------------------------------------- the key table

enum KeyType { KEY_INT = 1, KEY_DOUBLE = 2, KEY_STRING = 4, KEY_LONG = 6, KEY_CHAR = 10 };

struct DefKey {
    const char* name;
    int type;
};

// The keys in their order: the order is the key number of the tag code
// (type x 256 + number).
const DefKey def_keys[] = {
    {"PLOTTERMAX", KEY_INT},
    {"POOLLEN", KEY_INT},
    {"NAME", KEY_STRING},
    {"MAGIC", KEY_LONG},
    {"ID", KEY_INT},
    {"FLAGS", KEY_LONG},
    {"WIDTH", KEY_DOUBLE},
    {"HEIGHT", KEY_DOUBLE},
    {"RESOLUTION", KEY_DOUBLE},
    {"QUALFAKT", KEY_DOUBLE},
    {"DEFSPEED", KEY_INT},
    {"DEFACCEL", KEY_INT},
    {"PENCOUNT", KEY_INT},
    {"CMDLANGUAGE", KEY_INT},
    {"BAUDRATE", KEY_INT},
    {"DATABITS", KEY_INT},
    {"STOPBITS", KEY_INT},
    {"PARITY", KEY_INT},
    {"PORT", KEY_INT},
    {"XONCHAR", KEY_CHAR},
    {"XOFFCHAR", KEY_CHAR},
    {"OPTIONS", KEY_INT},
    {"OPTIONSDEFAULT", KEY_INT},
    {"RINT1", KEY_INT},
    {"RINT2", KEY_INT},
    {"RINT3", KEY_INT},
    {"RINT4", KEY_INT},
    {"RINT5", KEY_INT},
    {"RINT6", KEY_INT},
    {"STRINIT", KEY_STRING},
    {"STRINITCUT", KEY_STRING},
    {"STRINITDRAW", KEY_STRING},
    {"STREND", KEY_STRING},
    {"STRABORT", KEY_STRING},
    {"STRPENUP", KEY_STRING},
    {"STRPENDOWN", KEY_STRING},
    {"STRSETPEN", KEY_STRING},
    {"STRSPEED1", KEY_STRING},
    {"STRSPEED2", KEY_STRING},
    {"STRSPEED3", KEY_STRING},
    {"STRACCEL1", KEY_STRING},
    {"STRACCEL2", KEY_STRING},
    {"STRACCEL3", KEY_STRING},
    {"XOFFSET", KEY_DOUBLE},
    {"YOFFSET", KEY_DOUBLE},
    {"STRSPOOLEXT", KEY_STRING},
    {"STRSPEED1DRAW", KEY_STRING},
    {"STRSPEED2DRAW", KEY_STRING},
    {"STRSPEED3DRAW", KEY_STRING},
    {"STRSPEED1CUT", KEY_STRING},
    {"STRSPEED2CUT", KEY_STRING},
    {"STRSPEED3CUT", KEY_STRING},
    {"TIMEOUT", KEY_LONG},
    {"STRPENNAME", KEY_STRING},
    {"STRSPECIAL", KEY_STRING},
    {"CNTSPECIAL", KEY_INT},
    {"DEFTOOL", KEY_INT},
    {"DBLCNT", KEY_INT},
    {"DBLVAL", KEY_DOUBLE},
    {"MAXRAD_ARC", KEY_DOUBLE},
    {"MINRAD_ARC", KEY_DOUBLE},
    {"PORTTYPE", KEY_INT},
    {"COMFLAGS", KEY_INT},
    {"PLOTOFFSETX", KEY_DOUBLE},
    {"PLOTOFFSETY", KEY_DOUBLE},
    {"PLOTOFFSETZ", KEY_DOUBLE},
    {"USB_DRIVER", KEY_INT},
};
constexpr int KEY_COUNT = int(sizeof def_keys / sizeof def_keys[0]);
static_assert(KEY_COUNT == 67);

// Key numbers, in the order of def_keys.
enum {
    K_PLOTTERMAX,
    K_POOLLEN,
    K_NAME,
    K_MAGIC,
    K_ID,
    K_FLAGS,
    K_WIDTH,
    K_HEIGHT,
    K_RESOLUTION,
    K_QUALFAKT,
    K_DEFSPEED,
    K_DEFACCEL,
    K_PENCOUNT,
    K_CMDLANGUAGE,
    K_BAUDRATE,
    K_DATABITS,
    K_STOPBITS,
    K_PARITY,
    K_PORT,
    K_XONCHAR,
    K_XOFFCHAR,
    K_OPTIONS,
    K_OPTIONSDEFAULT,
    K_RINT1,
    K_RINT2,
    K_RINT3,
    K_RINT4,
    K_RINT5,
    K_RINT6,
    K_STRINIT,
    K_STRINITCUT,
    K_STRINITDRAW,
    K_STREND,
    K_STRABORT,
    K_STRPENUP,
    K_STRPENDOWN,
    K_STRSETPEN,
    K_STRSPEED1,
    K_STRSPEED2,
    K_STRSPEED3,
    K_STRACCEL1,
    K_STRACCEL2,
    K_STRACCEL3,
    K_XOFFSET,
    K_YOFFSET,
    K_STRSPOOLEXT,
    K_STRSPEED1DRAW,
    K_STRSPEED2DRAW,
    K_STRSPEED3DRAW,
    K_STRSPEED1CUT,
    K_STRSPEED2CUT,
    K_STRSPEED3CUT,
    K_TIMEOUT,
    K_STRPENNAME,
    K_STRSPECIAL,
    K_CNTSPECIAL,
    K_DEFTOOL,
    K_DBLCNT,
    K_DBLVAL,
    K_MAXRAD_ARC,
    K_MINRAD_ARC,
    K_PORTTYPE,
    K_COMFLAGS,
    K_PLOTOFFSETX,
    K_PLOTOFFSETY,
    K_PLOTOFFSETZ,
    K_USB_DRIVER,
    K_LAST_INDEX_KEY = K_ID,  // the index pass knows keys 0..4
    K_LAST = K_USB_DRIVER,
};

int tag_of(int key)
{
    return def_keys[key].type * 256 + key;
}
int key_of(int tag)
{
    return tag & 0xFF;
}

// ---------------------------------------------------------------- limits

constexpr int LINE_MAX = 1023;    // significant characters of a line
constexpr int KEY_MAX = 31;       // significant characters of a key
constexpr int NUMBER_MAX = 20;    // characters of a number value read
constexpr int PLOTTERS_MIN = 10;  // PLOTTERMAX is clamped to these
constexpr int PLOTTERS_MAX = 128;
constexpr int POOL_DEFAULT = 1024;
// What a description may plausibly ask for; more is a conversion error.
constexpr int POOL_LIMIT = 1 << 20;
constexpr int PENS_LIMIT = 1000;
constexpr int SPECIAL_LIMIT = 1000;
constexpr int DOUBLES_LIMIT = 1000;

// ---------------------------------------------------------------- the file

std::string def_path()
{
    if (!app_info || !*app_get_default_dir()) return std::string();
    return std::string(app_get_default_dir()) + "/plotter.def";
}

// The file read through a buffer, knowing the position after every byte.
class DefStream {
  public:
    explicit DefStream(FILE* f) : f_(f) {}
    ~DefStream()
    {
        if (f_) std::fclose(f_);
    }
    DefStream(const DefStream&) = delete;
    DefStream& operator=(const DefStream&) = delete;

    int get()
    {
        if (at_ == len_) {
            base_ += long(len_);
            len_ = std::fread(buf_, 1, sizeof buf_, f_);
            at_ = 0;
            if (len_ == 0) return EOF;
        }
        return buf_[at_++];
    }
    long tell() const { return base_ + long(at_); }
    bool seek(long pos)
    {
        if (pos < 0 || std::fseek(f_, pos, SEEK_SET) != 0) return false;
        base_ = pos;
        len_ = at_ = 0;
        return true;
    }

  private:
    FILE* f_;
    unsigned char buf_[1024];
    size_t len_ = 0, at_ = 0;
    long base_ = 0;
};

FILE* open_def()
{
    const std::string path = def_path();
    return path.empty() ? nullptr : os_fopen(path.c_str(), "rb");
}

// One line as the file holds it: up to a CR or LF or LINE_MAX characters.
// The length, -1 at the end of the file. A last line without a line break
// is a line like any other.
int read_raw_line(DefStream& s, char* buf)
{
    int n = 0, c = 0;
    while (n < LINE_MAX && (c = s.get()) != EOF) {
        if (c == '\r' || c == '\n') return n;
        buf[n++] = char(c);
    }
    return (n == 0 && c == EOF) ? -1 : n;
}

// A ";" outside double quotes ends the line.
int cut_comment(const char* line, int n)
{
    bool quoted = false;
    for (int i = 0; i < n; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) return i;
    }
    return n;
}

// The index in brackets after a key: decimal, 1 without brackets, 0 for
// "[0]" or a non-numeric index, -1 for one too large for any table.
int key_index(const char* key_text, int n)
{
    const char* open = static_cast<const char*>(std::memchr(key_text, '[', size_t(n)));
    if (!open) return 1;
    char digits[16];
    const int len = std::min(int(key_text + n - (open + 1)), int(sizeof digits) - 1);
    std::memcpy(digits, open + 1, size_t(len));
    digits[len] = 0;
    errno = 0;
    const long v = std::strtol(digits, nullptr, 10);
    if (errno == ERANGE || v > PENS_LIMIT + SPECIAL_LIMIT + DOUBLES_LIMIT || v < -1) return -1;
    return int(v);
}

// The key number of the text before "=": cut at "[" and at its first
// blank, at most KEY_MAX characters, compared without case; -1 when it is
// none of keys 0..last_key.
int key_number(const char* text, int n, int last_key)
{
    int len = 0;
    while (len < n && len < KEY_MAX && text[len] != '[' && text[len] != ' ' && text[len] != '\t') ++len;
    char upper[KEY_MAX + 1];
    for (int i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
    }
    upper[len] = 0;
    for (int k = 0; k <= last_key; ++k)
        if (int(std::strlen(def_keys[k].name)) == len && std::memcmp(def_keys[k].name, upper, size_t(len)) == 0)
            return k;
    return -1;
}

// The next line with a known key among 0..last_key: its tag code, the value
// text (after the "=", comment cut) moved to the start of buf with its
// length, and the key's index. -1 at the end of the file.
int drv_def_read_line(DefStream& s, char* buf, int* length, int last_key, int* index)
{
    for (;;) {
        int n = read_raw_line(s, buf);
        if (n < 0) return -1;
        int start = 0;
        while (start < n && buf[start] == ' ') ++start;
        n = start + cut_comment(buf + start, n - start);
        const char* eq = static_cast<const char*>(std::memchr(buf + start, '=', size_t(n - start)));
        if (!eq) continue;
        const int key_len = int(eq - (buf + start));
        const int key = key_number(buf + start, key_len, last_key);
        if (key < 0) continue;
        *index = key_index(buf + start, key_len);
        const int value = int(eq + 1 - buf);
        *length = n - value;
        std::memmove(buf, buf + value, size_t(*length));
        buf[*length] = 0;
        return tag_of(key);
    }
}

// ---------------------------------------------------------------- numbers

// The first NUMBER_MAX characters of a value, zero-terminated.
void number_text(const char* value, int length, char* out)
{
    const int n = std::clamp(length, 0, NUMBER_MAX);
    std::memcpy(out, value, size_t(n));
    out[n] = 0;
}

// A whole number as "%i" reads it (decimal, 0x hexadecimal, leading-0
// octal); values up to 0xFFFFFFFF wrap into 32 bits as bit patterns.
bool parse_int(const char* value, int length, int32_t* out)
{
    char text[NUMBER_MAX + 1];
    number_text(value, length, text);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
    *out = int32_t(uint32_t(uint64_t(v)));
    return true;
}

// A number as "%lf" reads it; only finite values.
bool parse_double(const char* value, int length, double* out)
{
    char text[NUMBER_MAX + 1];
    number_text(value, length, text);
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    if (*p == '+') ++p;
    double v = 0;
    const auto r = std::from_chars(p, text + std::strlen(text), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// ---------------------------------------------------------------- the pool

// Blocks of the pool: a 16-bit length just before the data, the data and
// a closing zero; data start on 8 bytes, so doubles can live there. The
// first block is the shared empty string; the description's length
// counts what lies behind it.
constexpr int POOL_ALIGN = 8;
constexpr int POOL_HEAD = POOL_ALIGN;  // room of the shared empty string

unsigned char* pool_buf = nullptr;
int32_t pool_cap = 0;   // bytes of pool_buf
int32_t pool_next = 0;  // first free byte
int32_t pool_len = POOL_DEFAULT;
const char* empty_string = nullptr;

// The tables the description points to; owned here.
const char** pen_select_tab = nullptr;
const char** pen_name_tab = nullptr;
const char** speed_tab = nullptr;
const char** accel_tab = nullptr;
const char** special_tab = nullptr;

void pool_reset()
{
    pool_next = 0;
    empty_string = nullptr;
    if (!pool_buf) return;
    std::memset(pool_buf, 0, size_t(pool_cap));
    // The shared empty string: length 0 at bytes 6 and 7, its zero at 8.
    empty_string = reinterpret_cast<const char*>(pool_buf + POOL_HEAD);
    pool_next = POOL_HEAD + 1;
}

void free_tables()
{
    for (const char*** t : {&pen_select_tab, &pen_name_tab, &speed_tab, &accel_tab, &special_tab}) {
        delete[] * t;
        *t = nullptr;
    }
}

// A table of n entries, all unset; null when it cannot be had.
const char** new_table(int n)
{
    return n > 0 ? new (std::nothrow) const char*[size_t(n)]() : nullptr;
}

}  // namespace

char* drv_pool_alloc(const char* text, int length)
{
    if (!pool_buf || !empty_string) return nullptr;
    if (text && length == 0) length = int(std::strlen(text));
    if (length < 0 || length > 0xFFFF) return nullptr;
    if (text && length == 0) return const_cast<char*>(empty_string);
    const int32_t data = (pool_next + 2 + POOL_ALIGN - 1) / POOL_ALIGN * POOL_ALIGN;
    if (int64_t(data) + length + 1 > pool_cap) return nullptr;
    const uint16_t head = uint16_t(length);
    std::memcpy(pool_buf + data - 2, &head, sizeof head);
    if (text)
        std::memcpy(pool_buf + data, text, size_t(length));
    else
        std::memset(pool_buf + data, 0, size_t(length));
    pool_buf[data + length] = 0;
    pool_next = data + length + 1;
    plot_job().desc.pool_used = pool_next;
    return reinterpret_cast<char*>(pool_buf + data);
}

int drv_str_len(const char* s)
{
    if (!s) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    if (pool_buf && p >= pool_buf + 2 && p < pool_buf + pool_cap) {
        uint16_t head;
        std::memcpy(&head, p - 2, sizeof head);
        return head;
    }
    return int(std::strlen(s));
}

double drv_dbl_get(int i)
{
    const PlotterDesc& d = plot_job().desc;
    if (!d.dbl_work || i < 0 || i >= d.dbl_count) return 0;
    return d.dbl_work[i];
}

int drv_dbl_set(int i, double value)
{
    const PlotterDesc& d = plot_job().desc;
    if (!d.dbl_work || i < 0 || i >= d.dbl_count) return -1;
    d.dbl_work[i] = value;
    return 0;
}

int drv_def_tag(const char* key)
{
    if (!key) return -1;
    const int k = key_number(key, int(std::strlen(key)), K_LAST);
    return k < 0 ? -1 : tag_of(k);
}

int drv_def_unescape(const char* value, int length, int* out_len, char* target)
{
    const char* end = value + std::max(length, 0);
    const char* p = static_cast<const char*>(std::memchr(value, '"', size_t(end - value)));
    if (!p) return -2;
    ++p;
    int n = 0;
    for (;;) {
        if (p >= end) return -1;
        if (*p == '"') break;
        if (p[0] == '\\' && p + 1 < end && p[1] == 'x') {
            if (end - p < 4) return -1;
            int v = 0;
            for (int i = 2; i < 4; ++i) {
                const char c = p[i];
                const int d = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : 0;
                v = v * 16 + d;
            }
            target[n++] = char(v);
            p += 4;
            continue;
        }
        target[n++] = *p++;
    }
    target[n] = 0;
    if (out_len) *out_len = n;
    return 0;
}

int drv_def_convert(int tag, const char* value, int length, void* target)
{
    if (!target) return -1;
    if (!value) length = 0;
    switch (tag >> 8) {
    case KEY_INT:
    case KEY_LONG: {
        int32_t v;
        if (!value || !parse_int(value, length, &v)) return (tag >> 8) == KEY_INT ? DRVDEF_BAD_INT : DRVDEF_BAD_LONG;
        *static_cast<int32_t*>(target) = v;
        return 0;
    }
    case KEY_CHAR: {
        int32_t v;
        if (!value || !parse_int(value, length, &v)) return DRVDEF_BAD_CHAR;
        *static_cast<uint8_t*>(target) = uint8_t(v & 0xFF);
        return 0;
    }
    case KEY_DOUBLE: {
        double v;
        if (!value || !parse_double(value, length, &v)) return DRVDEF_BAD_DOUBLE;
        *static_cast<double*>(target) = v;
        return 0;
    }
    case KEY_STRING: {
        char text[LINE_MAX + 1];
        int n = 0;
        if (!value || length > LINE_MAX || drv_def_unescape(value, length, &n, text) != 0) return DRVDEF_BAD_STRING;
        // A full pool leaves the string unset.
        if (char* s = drv_pool_alloc(n ? text : "", n)) *static_cast<const char**>(target) = s;
        return 0;
    }
    default:
        return -1;
    }
}

namespace {

// Converts into target; a bad value names its key and leaves the target.
bool convert(int tag, const char* value, int length, void* target)
{
    if (drv_def_convert(tag, value, length, target) == 0) return true;
    dlg_message("error converting tag '%s'", def_keys[key_of(tag)].name);
    return false;
}

// A count key: a whole number from 0 to limit, else a conversion error.
bool convert_count(int tag, const char* value, int length, int limit, int32_t* out)
{
    int32_t v = 0;
    if (drv_def_convert(tag, value, length, &v) != 0 || v < 0 || v > limit) {
        dlg_message("error converting tag '%s'", def_keys[key_of(tag)].name);
        return false;
    }
    *out = v;
    return true;
}

// ---------------------------------------------------------------- the index pass

void free_index()
{
    delete[] drv_plotters().entries;
    drv_plotters().entries = nullptr;
    drv_plotters().count = 0;
}

bool entry_before(const PlotterEntry& a, const PlotterEntry& b)
{
    return std::strcmp(a.name, b.name) < 0;  // byte-wise, as unsigned characters
}

// A NAME line of the index: the next entry, its name cut to 31 characters.
// False when the table is full (the pass ends).
bool index_name(int* limit, const char* value, int length)
{
    if (!drv_plotters().entries) {
        drv_plotters().entries = new (std::nothrow) PlotterEntry[size_t(*limit) + 1]();
        if (!drv_plotters().entries) return false;
    }
    if (drv_plotters().count >= *limit) return false;
    PlotterEntry& e = drv_plotters().entries[drv_plotters().count++];
    char text[LINE_MAX + 1];
    int n = 0;
    if (drv_def_unescape(value, length, &n, text) != 0) {
        dlg_message("error converting tag '%s'", def_keys[K_NAME].name);
        return true;
    }
    // a longer name is cut to the field
    const size_t len = strnlen(text, sizeof e.name - 1);
    std::memcpy(e.name, text, len);
    e.name[len] = 0;
    return true;
}

int index_pass(DefStream& s)
{
    int limit = PLOTTERS_MIN;
    pool_len = POOL_DEFAULT;
    char line[LINE_MAX + 2];
    int length = 0, index = 0, tag;
    while ((tag = drv_def_read_line(s, line, &length, K_LAST_INDEX_KEY, &index)) >= 0) {
        switch (key_of(tag)) {
        case K_PLOTTERMAX: {
            int32_t v = limit;
            if (!drv_plotters().entries && convert(tag, line, length, &v))
                limit = std::clamp<int32_t>(v, PLOTTERS_MIN, PLOTTERS_MAX);
            break;
        }
        case K_POOLLEN:
            convert_count(tag, line, length, POOL_LIMIT, &pool_len);
            break;
        case K_NAME:
            if (!index_name(&limit, line, length)) {
                if (!drv_plotters().entries) return DRVDEF_NO_TABLE;
                return 0;
            }
            break;
        case K_ID:
            if (drv_plotters().count > 0) {
                PlotterEntry& e = drv_plotters().entries[drv_plotters().count - 1];
                convert(tag, line, length, &e.id);
                e.section_offset = int32_t(std::min<long>(s.tell(), INT32_MAX));
            }
            break;
        default:  // MAGIC is accepted and ignored
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- the load pass

void reset_desc()
{
    free_tables();
    pool_reset();
    PlotterDesc& d = plot_job().desc;
    d = PlotterDesc{};
    d.pool_len = pool_len;
    d.pool_used = pool_next;
    d.pool = reinterpret_cast<const char*>(pool_buf);
    d.x_offset = d.y_offset = 10.0;
    d.xon = 17;
    d.xoff = 19;
    d.timeout = 450;
    for (const char** s : {&d.str_init, &d.str_init_cut, &d.str_init_draw, &d.str_end, &d.str_abort, &d.str_pen_up,
                           &d.str_pen_down, &d.spool_ext})
        *s = empty_string;
}

// PENCOUNT: new pen tables (the old ones go).
void make_pen_tables(int32_t n)
{
    PlotterDesc& d = plot_job().desc;
    for (const char*** t : {&pen_select_tab, &pen_name_tab, &speed_tab, &accel_tab}) {
        delete[] * t;
        *t = nullptr;
    }
    pen_select_tab = new_table(n);
    pen_name_tab = new_table(n);
    speed_tab = new_table(3 * (n + 1));
    accel_tab = new_table(3 * (n + 1));
    const bool ok = (n == 0 || (pen_select_tab && pen_name_tab)) && speed_tab && accel_tab;
    if (!ok) {
        dlg_message("error converting tag '%s'", def_keys[K_PENCOUNT].name);
        for (const char*** t : {&pen_select_tab, &pen_name_tab, &speed_tab, &accel_tab}) {
            delete[] * t;
            *t = nullptr;
        }
        n = 0;
    }
    d.pen_count = n;
    d.pen_select = pen_select_tab;
    d.pen_names = pen_name_tab;
    d.speed = speed_tab;
    d.accel = accel_tab;
}

void make_special_table(int32_t n)
{
    PlotterDesc& d = plot_job().desc;
    delete[] special_tab;
    special_tab = new_table(n);
    d.special = special_tab;
    d.special_count = special_tab ? n : 0;
}

// DBLCNT: two zeroed pool blocks, the values and their working copy.
void make_doubles(int32_t n)
{
    PlotterDesc& d = plot_job().desc;
    d.dbl_count = 0;
    d.dbl_values = d.dbl_work = nullptr;
    if (n == 0) return;
    char* values = drv_pool_alloc(nullptr, int(sizeof(double)) * n);
    char* work = values ? drv_pool_alloc(nullptr, int(sizeof(double)) * n) : nullptr;
    if (!work) return;
    d.dbl_values = reinterpret_cast<double*>(values);
    d.dbl_work = reinterpret_cast<double*>(work);
    d.dbl_count = n;
}

// The slot of a per-pen key: row index - 1, the row after the last pen for
// index 0; null outside its table.
const char** pen_slot(const char** table, int rows, int index, int column, int columns)
{
    const PlotterDesc& d = plot_job().desc;
    const int row = index == 0 ? d.pen_count : index - 1;
    if (!table || row < 0 || row >= rows) return nullptr;
    return &table[row * columns + column];
}

// Where a string key's value goes; null when the key's index lies outside
// its table.
const char** string_slot(int key, int index)
{
    PlotterDesc& d = plot_job().desc;
    const int rows = d.pen_count + 1;
    if (key >= K_STRINIT && key <= K_STRPENDOWN) {
        const char** fixed[] = {&d.str_init,  &d.str_init_cut, &d.str_init_draw, &d.str_end,
                                &d.str_abort, &d.str_pen_up,   &d.str_pen_down};
        return fixed[key - K_STRINIT];
    }
    if (key == K_STRSPOOLEXT) return &d.spool_ext;
    if (key == K_STRSETPEN) return pen_slot(pen_select_tab, d.pen_count, index, 0, 1);
    if (key == K_STRPENNAME) return pen_slot(pen_name_tab, d.pen_count, index, 0, 1);
    if (key >= K_STRSPEED1 && key < K_STRACCEL1) return pen_slot(speed_tab, rows, index, key - K_STRSPEED1, 3);
    if (key >= K_STRACCEL1 && key <= K_STRACCEL3) return pen_slot(accel_tab, rows, index, key - K_STRACCEL1, 3);
    if (key >= K_STRSPEED1DRAW && key <= K_STRSPEED3CUT) {
        // The draw speeds are pen 1's, the cut speeds pen 2's.
        const int n = key - K_STRSPEED1DRAW;
        return pen_slot(speed_tab, rows, n / 3 + 1, n % 3, 3);
    }
    if (key == K_STRSPECIAL) return (index >= 1 && index <= d.special_count) ? &special_tab[index - 1] : nullptr;
    return nullptr;
}

// The field of a plain key; null for keys handled otherwise.
void* field_of(int key)
{
    PlotterDesc& d = plot_job().desc;
    switch (key) {
    case K_FLAGS:
        return &d.flags;
    case K_WIDTH:
        return &d.width;
    case K_HEIGHT:
        return &d.height;
    case K_RESOLUTION:
        return &d.resolution;
    case K_QUALFAKT:
        return &d.quality_factor;
    case K_DEFSPEED:
        return &d.def_speed;
    case K_DEFACCEL:
        return &d.def_accel;
    case K_CMDLANGUAGE:
        return &d.cmd_language;
    case K_BAUDRATE:
        return &d.baud_rate;
    case K_DATABITS:
        return &d.data_bits;
    case K_STOPBITS:
        return &d.stop_bits;
    case K_PARITY:
        return &d.parity;
    case K_PORT:
        return &d.port;
    case K_XONCHAR:
        return &d.xon;
    case K_XOFFCHAR:
        return &d.xoff;
    case K_OPTIONS:
        return &d.options;
    case K_OPTIONSDEFAULT:
        return &d.options_default;
    case K_RINT1:
    case K_RINT2:
    case K_RINT3:
    case K_RINT4:
    case K_RINT5:
    case K_RINT6:
        return &d.rint[key - K_RINT1];
    case K_XOFFSET:
        return &d.x_offset;
    case K_YOFFSET:
        return &d.y_offset;
    case K_TIMEOUT:
        return &d.timeout;
    case K_DEFTOOL:
        return &d.def_tool;
    case K_MAXRAD_ARC:
        return &d.max_arc_radius;
    case K_MINRAD_ARC:
        return &d.min_arc_radius;
    case K_PORTTYPE:
        return &d.port_kind;
    case K_COMFLAGS:
        return &d.port_flags;
    case K_PLOTOFFSETX:
        return &d.plot_offset_x;
    case K_PLOTOFFSETY:
        return &d.plot_offset_y;
    case K_PLOTOFFSETZ:
        return &d.plot_offset_z;
    case K_USB_DRIVER:
        return &d.usb_driver;
    default:
        return nullptr;
    }
}

void load_key(int tag, const char* value, int length, int index)
{
    PlotterDesc& d = plot_job().desc;
    const int key = key_of(tag);
    int32_t n = 0;
    switch (key) {
    case K_PENCOUNT:
        if (convert_count(tag, value, length, PENS_LIMIT, &n)) make_pen_tables(n);
        return;
    case K_CNTSPECIAL:
        if (convert_count(tag, value, length, SPECIAL_LIMIT, &n)) make_special_table(n);
        return;
    case K_DBLCNT:
        if (convert_count(tag, value, length, DOUBLES_LIMIT, &n)) make_doubles(n);
        return;
    case K_DBLVAL:
        if (index >= 1 && index <= d.dbl_count) convert(tag, value, length, &d.dbl_values[index - 1]);
        return;
    default:
        break;
    }
    if (def_keys[key].type == KEY_STRING) {
        if (const char** slot = string_slot(key, index)) convert(tag, value, length, slot);
        return;
    }
    if (void* field = field_of(key)) convert(tag, value, length, field);
}

int load_pass(DefStream& s, int index)
{
    if (!s.seek(drv_plotters().entries[index].section_offset)) return 0;
    char line[LINE_MAX + 2];
    int length = 0, key_index = 0, tag;
    while ((tag = drv_def_read_line(s, line, &length, K_LAST, &key_index)) >= 0) {
        if (key_of(tag) == K_NAME) break;
        load_key(tag, line, length, key_index);
    }
    return 0;
}

void trace_load(int id, int index)
{
    const char* name = index >= 0 && index < drv_plotters().count ? drv_plotters().entries[index].name : "error";
    log_trace("load plotter-driver  id: %i (#%i): %s", id, index, name);
}

}  // namespace

int drv_def_index()
{
    drv_def_free();
    FILE* f = open_def();
    if (!f) {
        dlg_message_res(2051);
        return DRVDEF_MISSING;
    }
    DefStream s(f);
    int rc = index_pass(s);
    if (rc == 0 && drv_plotters().count == 0) rc = DRVDEF_NO_NAME;
    if (rc == 0) {
        std::stable_sort(drv_plotters().entries, drv_plotters().entries + drv_plotters().count, entry_before);
        pool_cap = pool_len + POOL_HEAD + 1;
        pool_buf = new (std::nothrow) unsigned char[size_t(pool_cap)];
        if (!pool_buf) rc = DRVDEF_NO_DESC;
    }
    if (rc != 0) {
        drv_def_free();
        return rc;
    }
    reset_desc();
    return 0;
}

int drv_def_load(int id, int flags)
{
    int index = -1;
    for (int i = 0; index < 0 && drv_plotters().entries && i < drv_plotters().count; ++i)
        if (drv_plotters().entries[i].id == id) index = i;
    if (index < 0 && (flags & 1) && drv_plotters().count > 0) index = 0;
    if (index < 0 || !pool_buf) {
        trace_load(id, -1);
        return -1;
    }
    FILE* f = open_def();
    if (!f) {
        trace_load(id, -1);
        return -1;
    }
    DefStream s(f);
    reset_desc();
    load_pass(s, index);
    trace_load(id, index);
    return index;
}

void drv_def_free()
{
    free_tables();
    delete[] pool_buf;
    pool_buf = nullptr;
    pool_cap = 0;
    pool_reset();
    pool_len = POOL_DEFAULT;
    plot_job().desc = PlotterDesc{};
    free_index();
}
