/*
 * Exchanges numbers between dialog fields and variables, converts numbers to and from text,
 * creates and clears directories, reads text lines, and edits menu trees and bit runs. On save, a
 * field's text passes through ctl_text to ddx_double_parse or whole_double; a refused text goes to
 * refuse and the variable keeps its value. dir_clear resolves its path and has clearable compare
 * the result with the permitted directories before clear_entries deletes anything. The menu
 * searches share find_entry, which returns the list holding the match so that the caller can erase
 * by position. The list of allowed roots is the state kept between calls.
 */
#include "core/classhelp.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/tempfile.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>

namespace {

// Holds the roots as dir_clear_allow received them. clearable resolves them afresh at each check,
// so a root may be created after it was added. No lock guards the list.
std::vector<std::string> g_clear_roots;

// A missing control reads as "", which both number checks refuse, so a save against an unknown
// control ends in the refusal message.
std::string ctl_text(WINDOW dlg, int ctl)
{
    char buf[512] = "";
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (c) xvt_vobj_get_title(c, buf, sizeof buf);
    return buf;
}

void set_ctl_text(WINDOW dlg, int ctl, const std::string& text)
{
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (c) xvt_vobj_set_title(c, text.c_str());
}

// The refusal of the exchange: the message, and the field keeps the focus.
bool refuse(WINDOW dlg, int ctl)
{
    // The result is false in every case, so an exchange can end with "return refuse(...)" and
    // report its failure in one step.
    dlg_message_res(STR_PARSE_REAL);
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (c) xvt_scr_set_focus_vobj(c);
    return false;
}

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    // A text of nothing but blanks has no first character to keep; without this return, substr
    // would throw on npos.
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Accepts a text only when strtod consumes all of it, and writes *out only then. "12abc" stops
// before the end and fails.
bool whole_double(const std::string& s, double* out)
{
    // strtod on "" stops at the start, which is also the end of the text, so the test below would
    // pass it as 0.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan" and reports values outside the range of a double through
    // ERANGE; none of these may reach a variable.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The real path of an existing directory, "" when it has none.
std::string real_dir(const std::string& path)
{
    char* r = realpath(os_path_to_native(path).c_str(), nullptr);
    if (!r) return "";
    std::string out = os_path_from_native(r);
    std::free(r);
    return out;
}

// Compares whole path components: with root "/data", "/data/x" is below it, while "/database"
// fails the test for "/" right after the root. An empty root (a directory real_dir could not
// resolve) and "/" match nothing, so neither can open the whole file system to clearing.
bool below(const std::string& path, const std::string& root, bool or_equal)
{
    if (root.empty() || root == "/") return false;
    if (path == root) return or_equal;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Directories dir_clear may clear: strictly below the data directory,
// the temporary directory itself and below it, the allowed roots.
bool clearable(const std::string& real)
{
    if (app_info) {
        const std::string data = real_dir(app_get_data_dir());
        if (below(real, data, false)) return true;
    }
    const std::string temp = real_dir(app_dir_table[DIR_TEMP]);
    if (below(real, temp, true)) return true;
    for (const std::string& r : g_clear_roots)
        if (below(real, real_dir(r), true)) return true;
    return false;
}

// Deletion is best effort: an unreadable directory is left as it is, and results are ignored. A
// file that stays also keeps its parent directories, because os_rmdir comes after the contents are
// cleared and cannot remove a directory that still has entries.
void clear_entries(const std::string& dir, bool recursive)
{
    std::vector<OsDirEntry> entries;
    if (!os_list_dir(dir.c_str(), entries)) return;
    for (const OsDirEntry& e : entries) {
        const std::string p = dir + "/" + e.name;
        // A link to a directory must not take this branch, or the recursion would empty the
        // directory it points to.
        if (e.is_dir && !e.is_link) {
            if (!recursive) continue;
            clear_entries(p, true);
            os_rmdir(p.c_str());
        } else {
            os_remove(p.c_str());  // a link goes itself; its target stays
        }
    }
}

// Splits off the integer part and rounds only the fraction, so the grid starts anew at each whole
// number. With step 0.25, 1.3 gives 0.3 / 0.25 = 1.2, plus 0.499999 is 1.699999, floor 1, result
// 1.25. The constant just under one half sends exact halves towards zero: 1.125 becomes 1.0.
// Negative values mirror this with ceil, so -1.3 becomes -1.25.
double snap(double value, double step)
{
    if (step <= 0) return value;
    if (value > 0) {
        const double whole = std::floor(value);
        return whole + std::floor((value - whole) / step + 0.499999) * step;
    }
    const double whole = std::ceil(value);
    return whole + std::ceil((value - whole) / step - 0.499999) * step;
}

}  // namespace

// ------------------------------------------------------------ numbers

std::string double_to_text(double value, int decimals, const char* point, bool trim)
{
    // The clamp bounds the output: the largest double has 309 integer digits, which with sign,
    // point and 17 decimals still fits the 400 bytes.
    decimals = std::clamp(decimals, 0, 17);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    const char* dp = point ? point : std::localeconv()->decimal_point;
    const size_t at = s.find('.');
    if (at == std::string::npos) return s;
    std::string frac = s.substr(at + 1);
    s.resize(at);
    if (trim)
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
    // The point is added only with a fraction behind it, so 2.50 trimmed gives "2.5" and 2.00
    // gives "2".
    if (!frac.empty()) s += std::string(dp) + frac;
    return s;
}

// Rebuilds the text from its parsed parts and accepts it only when both agree, which refuses stray
// characters without a grammar. "12,5" with 3 decimals gives whole 12, then "12." and the digit 5,
// equal to the text after the comma became a point. "1e5" rebuilds as "1" and is refused. *value
// is written only on success.
bool ddx_double_parse(const char* in, int decimals, double* value)
{
    std::string text = trimmed(in ? in : "");
    const bool negative = !text.empty() && text[0] == '-';
    if (text.empty()) return false;
    size_t i = 0;
    while (i < text.size() && text[i] == '-') ++i;
    // All leading minus signs go, and the first alone decides the sign: "--5" is -5, while a bare
    // "-" is refused.
    text.erase(0, i);
    if (negative && text.empty()) return false;
    i = 0;
    while (i < text.size() && text[i] == '0') ++i;
    // Remembers that zeros were cut, since "0" and "0.000" end up as "" and "."; this tells them
    // from a lone ".", which is refused.
    const bool had_zeros = i > 0;
    text.erase(0, i);
    const long whole = std::atol(text.c_str());
    // A whole part of 0 rebuilds as nothing because the leading zeros are already gone: "0.5" is
    // compared as ".5".
    std::string rebuilt = whole != 0 ? std::to_string(whole) : "";
    for (char& c : text)
        if (c == ',') c = '.';
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        // The text is cut to the whole part, the point and the permitted decimals before the
        // comparison; otherwise "12.5678" with 3 decimals would differ from the rebuilt "12.567".
        const size_t keep = rebuilt.size() + 1 + size_t(std::max(decimals, 0));
        if (text.size() > keep) text.resize(keep);
        while (!text.empty() && text.back() == '0') text.pop_back();
        rebuilt += '.';
        const size_t from = dot + 1, to = from + size_t(std::max(decimals, 0));
        for (size_t k = from; k < text.size() && k < to && std::isdigit((unsigned char)text[k]); ++k)
            rebuilt += text[k];
    }
    if (rebuilt != text) return false;
    double v = 0;
    // A text of zeros only ("0", "0.000") is the value 0.
    if (text.empty() || text == ".") {
        if (!had_zeros) return false;
    } else if (!whole_double(text, &v)) {
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

bool ddx_double_text(WINDOW dlg, bool save, int ctl, double* value, int decimals, bool trim)
{
    if (!value) return false;
    if (!save) {
        set_ctl_text(dlg, ctl, double_to_text(*value, decimals, ".", trim));
        return true;
    }
    double v = 0;
    if (!ddx_double_parse(ctl_text(dlg, ctl).c_str(), decimals, &v)) return refuse(dlg, ctl);
    *value = v;
    return true;
}

bool ddx_double(WINDOW dlg, bool save, int ctl, double* value)
{
    if (!value) return false;
    if (!save) {
        char buf[64];
        // Ten significant digits are shown, so showing and then saving can change a value: 1/3
        // comes back as 0.3333333333.
        std::snprintf(buf, sizeof buf, "%.10g", *value);
        set_ctl_text(dlg, ctl, buf);
        return true;
    }
    double v = 0;
    if (!whole_double(trimmed(ctl_text(dlg, ctl)), &v)) return refuse(dlg, ctl);
    *value = v;
    return true;
}

// Saving takes two passes: the first collects each number in `read`, in field order, and the
// second stores them by the same order. The first refused field ends the call before the second
// pass. Showing has no such protection; fields before a failure are already set.
bool ddx_doubles(WINDOW dlg, bool save, std::initializer_list<DdxDoubleField> fields)
{
    std::vector<double> read;
    for (const DdxDoubleField& f : fields) {
        double v = f.value ? *f.value : 0.0;
        if (!ddx_double(dlg, save, f.ctl, save ? &v : f.value)) return false;
        read.push_back(v);
    }
    if (save) {
        size_t i = 0;
        for (const DdxDoubleField& f : fields) *f.value = read[i++];
    }
    return true;
}

std::string i64_to_text(int64_t value, int radix)
{
    if (radix < 2 || radix > 36) return "";
    const bool negative = radix == 10 && value < 0;
    // The magnitude is formed in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart.
    uint64_t u = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    std::string s;
    // Digits come out lowest first and are reversed at the end, the sign with them. The do loop
    // gives 0 its one digit.
    do {
        const int d = int(u % uint64_t(radix));
        s += char(d < 10 ? '0' + d : 'a' + d - 10);
        u /= uint64_t(radix);
    } while (u);
    if (negative) s += '-';
    std::reverse(s.begin(), s.end());
    return s;
}

double parse_double_locale(const char* text)
{
    std::string s = text ? text : "";
    const lconv* lc = std::localeconv();
    const std::string sep = lc->thousands_sep ? lc->thousands_sep : "";
    // The "C" locale has no thousands separator, so there the text goes to atof unchanged.
    if (!sep.empty())
        for (size_t at = s.find(sep); at != std::string::npos; at = s.find(sep, at + 1))
            s.replace(at, sep.size(), lc->decimal_point);
    return std::atof(s.c_str());
}

std::string resolve_start_dir(const char* path, const char* section, const char* settings_file)
{
    const std::string p = path ? path : "";
    if (p.empty() || p[0] == '/') return p;
    const char* sec = section && *section ? section : "Settings";
    char start[256] = "";
    if (settings_file && *settings_file)
        ini_read_string_in(settings_file, sec, "StartDir", start, sizeof start, "");
    else
        ini_read_string(sec, "StartDir", start, sizeof start, "");
    // No separator is inserted, so StartDir needs its own final "/": "/jobs/" and "a.txt" give
    // "/jobs/a.txt".
    return std::string(start) + p;
}

// ------------------------------------------------------------ files

int dir_create_all(const char* path)
{
    if (!path || !*path) return 0;
    const std::string p = path;
    // The search starts at 1 to skip the "/" of an absolute path. Results are ignored because
    // existing directories make os_mkdir fail; the final 0 therefore does not prove that the path
    // exists.
    for (size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1))
        os_mkdir(p.substr(0, at).c_str(), 0700);
    os_mkdir(p.c_str(), 0700);
    return 0;
}

void dir_clear_allow(const char* root)
{
    if (root && *root) g_clear_roots.push_back(root);
}

void dir_clear_forget_allowed()
{
    g_clear_roots.clear();
}

// The link test needs the path as given, since resolving it would hide the link. The permission
// test and the deletion both use the resolved path, so ".." or a linked parent cannot make an
// outside directory look like one below a root.
int dir_clear(const char* path, bool recursive)
{
    if (!path || path[0] != '/') return -1;
    const OsPathInfo info = os_path_info(path);
    if (!info.exists || !info.is_dir || info.is_link) return -1;
    const std::string real = real_dir(path);
    if (real.empty() || real == "/" || !clearable(real)) return -1;
    clear_entries(real, recursive);
    return 0;
}

int dlg_browse_folder(WINDOW, std::string* result, const char* root, const char* initial, const char* title)
{
    if (!result) return -1;
    DIRECTORY dir{};
    const char* start = initial && *initial ? initial : root;
    // Without a starting folder, `dir` stays zeroed. *result is written only after the choice has
    // been converted to a non-empty text.
    if (start && *start && !xvt_fsys_convert_str_to_dir(start, &dir)) return -1;
    if (xvt_dm_post_dir_sel(&dir, title ? title : "") != FL_OK) return -1;
    char buf[sizeof dir.path + 1] = "";
    if (!xvt_fsys_convert_dir_to_str(&dir, buf, sizeof buf) || !*buf) return -1;
    *result = buf;
    return 0;
}

long long disk_free_mb(const char* path)
{
    if (!path || !*path) return 0;
    struct statvfs s {};
    if (statvfs(os_path_to_native(path).c_str(), &s) != 0) return 0;
    // f_bavail counts the blocks open to unprivileged callers. The product is widened to 64 bits
    // before the division, which drops fractions: less than one megabyte gives 0.
    return (long long)((unsigned long long)s.f_bavail * s.f_frsize / 1048576ull);
}

// Reads a block and seeks back over what lies behind the line, so the file must be seekable. For
// "ab\r\n\r\ncd" read whole, end is 2 and next is 6: the file moves back 2 bytes and the result is
// 2. The blank line is swallowed. A result of 0 can mean the end of the file or a line break at
// the start of the block.
int file_read_line(FILE* file, char* buffer, int size)
{
    if (!file || !buffer || size <= 0) return 0;
    const size_t got = std::fread(buffer, 1, size_t(size - 1), file);
    buffer[got] = '\0';
    size_t end = 0;
    while (end < got && buffer[end] != '\r' && buffer[end] != '\n') ++end;
    if (end == got) return int(got);
    size_t next = end;
    while (next < got && (buffer[next] == '\r' || buffer[next] == '\n')) ++next;
    buffer[end] = '\0';
    std::fseek(file, -long(got - next), SEEK_CUR);
    return int(end);
}

// ------------------------------------------------------------ menus

namespace {

// Tests an entry before its submenu and sets *position only on a match. The result points into the
// tree, so erasing or adding entries can invalidate it.
template <class Match>
MenuList* find_entry(MenuList* menu, int* position, Match match)
{
    if (!menu) return nullptr;
    for (int i = int(menu->size()) - 1; i >= 0; --i) {
        ResMenuNode& n = (*menu)[size_t(i)];
        if (match(n)) {
            if (position) *position = i;
            return menu;
        }
        if (MenuList* in = find_entry(&n.children, position, match)) return in;
    }
    return nullptr;
}

// The submenu flag covers an entry whose list is already empty, which its children alone could not
// show.
bool is_submenu(const ResMenuNode& n)
{
    return !n.separator && (n.submenu || !n.children.empty());
}

}  // namespace

MenuList* menu_find_id(MenuList* menu, MENU_TAG tag, int* position)
{
    return find_entry(menu, position, [&](const ResMenuNode& n) { return !n.separator && n.tag == tag; });
}

MenuList* menu_find_text(MenuList* menu, const char* text, int* position)
{
    const std::string t = text ? text : "";
    return find_entry(menu, position, [&](const ResMenuNode& n) { return !n.separator && n.text == t; });
}

MenuList* menu_find_parent(MenuList* menu, const MenuList* submenu, int* position)
{
    // Compares addresses, not contents: `submenu` must be the very list inside the tree. The top
    // menu has no parent and gives null.
    return find_entry(menu, position, [&](const ResMenuNode& n) { return &n.children == submenu; });
}

int menu_remove_submenu(MenuList* menu, const MenuList* submenu)
{
    int at = -1;
    MenuList* parent = menu_find_parent(menu, submenu, &at);
    if (!parent) return 0;
    // Erasing destroys or shifts the entry that owned `submenu`, so the caller must not use that
    // pointer afterwards.
    parent->erase(parent->begin() + at);
    return 1;
}

// Prunes the children first, so a chain of submenus holding nothing disappears from the inside
// out. Separators count as entries here: a submenu with just a separator stays.
int menu_prune_empty(MenuList* menu)
{
    if (!menu) return 1;
    for (bool changed = true; changed;) {
        changed = false;
        // Running backwards keeps the indexes still to be visited valid after an erase.
        for (size_t i = menu->size(); i-- > 0;) {
            ResMenuNode& n = (*menu)[i];
            if (!is_submenu(n)) continue;
            if (!menu_prune_empty(&n.children)) {
                menu->erase(menu->begin() + long(i));
                changed = true;
            }
        }
    }
    return menu->empty() ? 0 : 1;
}

// Keeps a separator only behind a kept ordinary entry: separator, A, separator, separator, B,
// separator becomes A, separator, B. A submenu of separators alone ends up empty, but its entry
// stays. Entries move to a new list, so earlier pointers into this menu no longer hold.
int menu_prune_separators(MenuList* menu)
{
    if (!menu) return 1;
    for (ResMenuNode& n : *menu)
        if (!n.children.empty()) menu_prune_separators(&n.children);
    MenuList kept;
    for (ResMenuNode& n : *menu) {
        if (n.separator && (kept.empty() || kept.back().separator)) continue;
        kept.push_back(std::move(n));
    }
    while (!kept.empty() && kept.back().separator) kept.pop_back();
    *menu = std::move(kept);
    return 1;
}

// ------------------------------------------------------------ units, bits

double mm_to_inch_snap(double mm, double step)
{
    // Converts first and snaps the result, so `step` is in inches: 40 mm is 1.5748 inches, and
    // step 0.25 gives 1.5.
    return snap(mm / 25.4, step);
}

double inch_to_mm_snap(double inch, double step)
{
    return snap(inch * 25.4, step);
}

double value_snap(double value, double step)
{
    return snap(value, step);
}

// Copies bit by bit in rising order, so if the runs overlap in one buffer and dst starts later,
// bits already written are read again. Neither buffer's size is checked; the caller must keep both
// runs inside. Bit 10 is in byte 1 (10 >> 3) with mask 0x80 >> 2 = 0x20.
int bits_copy(int mode, uint8_t* dst, const uint8_t* src, int dst_pos, int src_pos, int count)
{
    if (!dst || !src || (mode != BITS_COPY && mode != BITS_OR)) return 0;
    while (dst_pos < 0 && count > 0) ++dst_pos, --count;
    while (src_pos < 0 && count > 0) ++src_pos, --count;
    for (int i = 0; i < count; ++i) {
        const int s = src_pos + i, d = dst_pos + i;
        const bool on = (src[s >> 3] >> (7 - (s & 7))) & 1;
        const uint8_t bit = uint8_t(0x80u >> (d & 7));
        if (on)
            dst[d >> 3] |= bit;
        else if (mode == BITS_COPY)
            dst[d >> 3] &= uint8_t(~bit);
    }
    return 0;
}
