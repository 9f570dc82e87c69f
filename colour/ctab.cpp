/*
 * Keeps colour tables in memory and carries them to and from two text forms: comma-separated .CTB
 * and fixed-column .PAL. Loading takes the whole file into a string, chooses the parser by the
 * file's name and appends ColorSpec records to table->colors; saving builds the complete text
 * first and then replaces the file. A table with null colors counts as empty and ready to be
 * filled, and the functions that fill one refuse it otherwise. The file choosers and the recent
 * list need the module state made by ctab_init, while reading and writing tables work without it.
 * Modules reach the same functions through ctab_host_request, which also owns the tables it
 * allocates for them.
 */
#include "colour/ctab.h"

#include "core/appinfo.h"
#include "core/arry.h"
#include "core/dlgcombo.h"
#include "core/ini.h"
#include "core/mru.h"
#include "core/settings.h"
#include "core/sysutil.h"
#include "core/textfmt.h"
#include "docfile/filedlg.h"
#include "platform/os/osfile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int STR_OPEN = 2101;
constexpr int STR_SAVE_FIRST = 2103;
constexpr int STR_SAVE = 2104;
constexpr int STR_DISCARD = 2105;
constexpr int STR_CANCEL = 2106;
constexpr int STR_NO_NAME = 2107;
constexpr int STR_OPEN_FILTER = 2225;
constexpr int STR_SAVE_FILTER = 2226;
constexpr int STR_SAVE_FAILED = 2227;

constexpr int32_t CTAB_ARRY_TYPE = 0x43544142;  // "CTAB"
constexpr int NEW_CAPACITY = 20;
// Added to the starting capacity in both readers, so that an array announced with 0 colours still
// starts with room for 10.
constexpr int CTB_SPARE = 10;
// The announced count sizes the first allocation only up to this; the
// array grows as lines arrive.
constexpr int CTB_FIRST_CAPACITY_MAX = 1000;
// A larger file is refused as a whole instead of being cut, since a cut table would look complete.
constexpr long long FILE_MAX = 64LL * 1024 * 1024;
constexpr const char* KEY_DIR = "COLTABDIR";

// Lives from ctab_init to ctab_exit. The current table's array belongs to it and is released
// there.
struct CtabState {
    MruList* recent = nullptr;
    ColorTable current{};
    // Shared by the open and the save chooser: the filter picked in one is proposed in the other.
    int filter_index = 0;
};

// Null while the module is not started. When it is set, its recent list exists too, because
// ctab_init drops the state if the list cannot be made.
CtabState* state = nullptr;

const char* ini_section()
{
    return app_settings_section();
}

// An empty resource text counts as missing, so a button or question falls back to the built-in
// wording.
std::string res_text(int id, const char* fallback)
{
    char buf[256];
    if (xvt_res_get_str(id, buf, sizeof buf) && buf[0]) return buf;
    return fallback;
}

int compare_spec(const void* a, const void* b)
{
    return sys_compare_filespec(static_cast<const FILE_SPEC*>(a), static_cast<const FILE_SPEC*>(b));
}

// Copies at most size - 1 characters of [from, to) and ends the text.
void copy_cut(char* out, size_t size, const char* from, const char* to)
{
    // Needs to >= from and size >= 1: both differences are unsigned and would wrap to huge lengths
    // otherwise.
    size_t n = size_t(to - from);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
}

// The usual decimal conversion of [p, end): blanks, a sign, digits;
// anything else reads as 0. Values beyond the 32-bit range saturate.
int32_t decimal(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
    long long v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Capping at every digit keeps v * 10 within long long however many digits follow. The cap
        // is 2147483648, one above INT32_MAX, so that the lowest negative value can still be
        // reached: "-3000000000" gives -2147483648, while "3000000000" is lowered to 2147483647 at
        // the end.
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return int32_t(v);
}

bool contains_nocase(const char* text, const char* part)
{
    size_t n = std::strlen(part);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, part, n) == 0) return true;
    return false;
}

// Loading and saving both choose the form through this test, so a file is read back in the form it
// was written in. It matches in upper and lower case and anywhere in the name.
bool is_pal_name(const char* name)
{
    return contains_nocase(name, ".pal");
}

// Lines of at most 253 characters, ending after a line feed. The rest of
// a longer line is passed over: it is never taken for a line of its own
// (a table name of 253 characters would otherwise lose the colour count).
class LineReader {
  public:
    // Keeps pointers into the caller's buffer, which must outlive the reader. A copy of the reader
    // has its own position; read_ctb uses that to look ahead.
    LineReader(const char* data, size_t size) : p_(data), end_(data + size) {}
    // The buffer needs CTAB_LINE_MAX + 1 bytes. The line feed is kept in the line, so a blank line
    // arrives as "\n" with true; false means the data is used up. A last line without a line feed
    // is still delivered.
    bool next(char* line)
    {
        if (p_ >= end_) return false;
        size_t n = 0;
        bool ended = false;
        while (p_ < end_ && n < size_t(CTAB_LINE_MAX)) {
            char c = *p_++;
            line[n++] = c;
            if (c == '\n') {
                ended = true;
                break;
            }
        }
        // Also runs when the text fills the buffer exactly: with 253 characters before the line
        // feed the loop stops at n = 253, and this step takes the line feed, which would otherwise
        // come back as an extra blank line.
        if (!ended)
            while (p_ < end_ && *p_++ != '\n') {}
        line[n] = 0;
        return true;
    }

  private:
    const char* p_;
    const char* end_;
};

// Comment lines start with ';'. The zero test catches a line whose first byte is 0, as the reader
// delivers at least one character per line.
bool skipped_line(const char* line)
{
    return line[0] == ';' || line[0] == 0 || line[0] == '\r' || line[0] == '\n';
}

// Stops at either line end character, so files with CR LF and with LF alone give the same text.
const char* line_end(const char* line)
{
    const char* e = line;
    while (*e && *e != '\r' && *e != '\n') ++e;
    return e;
}

void make_source(ColorSpec* spec, const char* file_name)
{
    std::snprintf(spec->source, sizeof spec->source, "TABName:%s", file_name);
}

// One .CTB colour line into the record; false when it is to be skipped.
bool ctb_colour(const char* line, const char* file_name, ColorSpec* out)
{
    if (skipped_line(line)) return false;
    const char* end = line_end(line);
    const char* field[8];
    const char* field_end[8];
    int n = 0;
    const char* p = line;
    // Splits into at most eight fields without changing the line. A trailing comma yields an empty
    // last field: "Rot,1,2,3," has five fields and k reads as 0.
    while (n < 8) {
        const char* q = p;
        while (q < end && *q != ',') ++q;
        field[n] = p;
        field_end[n] = q;
        ++n;
        if (q >= end) break;
        p = q + 1;
    }
    // Name, c, m, y and k are required; nothing has been written to the record up to here.
    if (n < 5) return false;
    std::memset(out, 0, sizeof *out);
    copy_cut(out->name, sizeof out->name, field[0], field_end[0]);
    out->c = decimal(field[1], field_end[1]);
    out->m = decimal(field[2], field_end[2]);
    out->y = decimal(field[3], field_end[3]);
    out->k = decimal(field[4], field_end[4]);
    // A missing value defaults to 100 when a model is given, but to 0 when the line ends after k:
    // "Rot,0,100,100,0,2" gives model 2 and value 100, "Rot,0,100,100,0" gives CMYK and 0.
    if (n >= 6) {
        out->model = decimal(field[5], field_end[5]);
        out->value = n >= 7 ? decimal(field[6], field_end[6]) : 100;
    } else {
        out->model = COLOR_MODEL_CMYK;
        out->value = 0;
    }
    // An eighth field, the source text the writer puts out, is not taken over: the source names
    // the file the colour was read from now.
    make_source(out, file_name);
    return true;
}

// "%i" of the line: true with the number when the line starts with one.
bool announced_count(const char* line, int32_t* count)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    errno = 0;
    char* rest = nullptr;
    // Base 0 accepts the C prefixes: "20" is 20, "0x10" is 16 and "010" is 8. Text behind the
    // number is ignored.
    long long v = std::strtoll(p, &rest, 0);
    if (rest == p) return false;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *count = int32_t(v);
    return true;
}

// Takes the first line as the table name and the second as the count, then colours. Returns 0 or
// -1. An empty file gives an unnamed table without colours, not an error.
int read_ctb(ColorTable* table, const char* data, size_t size, const char* file_name)
{
    LineReader lines(data, size);
    char line[CTAB_LINE_MAX + 1];
    table->name[0] = 0;
    if (lines.next(line)) copy_cut(table->name, sizeof table->name, line, line_end(line));
    int32_t count = 0;
    // Without a number the second line is used up all the same, and colours are then read to the
    // end of the data. A count of 0 or less gives an empty table.
    bool limited = lines.next(line) && announced_count(line, &count);
    int32_t first = limited ? count : 0;
    if (first < 0) first = 0;
    if (first > CTB_FIRST_CAPACITY_MAX) first = CTB_FIRST_CAPACITY_MAX;
    table->colors = arry_create(first + CTB_SPARE, int32_t(sizeof(ColorSpec)), CTAB_ARRY_TYPE);
    if (!table->colors) return -1;
    // A third line naming "Type" is a heading, unless the file holds no
    // more lines than the colours it announces: then it is the first colour
    // (the writer writes no heading, and a colour or table name may hold
    // "Type").
    bool third = true;
    bool may_skip = true;
    // Looks ahead on a copy, so the real position stays put, and stops after count + 1 lines. With
    // a count of 3, three lines left give left = 3 and the "Type" line is a colour; a fourth line
    // gives left = 4 and permits the heading. Blank and comment lines count here too. The
    // look-ahead overwrites line, whose count has been taken already.
    if (limited) {
        LineReader rest = lines;
        int32_t left = 0;
        while (left <= count && rest.next(line)) ++left;
        may_skip = left > count;
    }
    ColorSpec spec;
    // The limit is on colours stored, not lines read, so skipped lines do not use up the announced
    // count.
    while ((!limited || arry_count(table->colors) < count) && lines.next(line)) {
        bool type_line = third && may_skip && std::strstr(line, "Type");
        third = false;
        if (type_line || !ctb_colour(line, file_name, &spec)) continue;
        // On failure the colours read so far are dropped and the pointer is cleared, so the table
        // counts as empty and can be loaded again.
        if (arry_append(table->colors, &spec) < 0) {
            arry_destroy(table->colors);
            table->colors = nullptr;
            return -1;
        }
    }
    return 0;
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// One .PAL line; false when it is to be skipped.
bool pal_colour(const char* line, ColorSpec* out)
{
    if (skipped_line(line)) return false;
    const char* p = line;
    // The opening quote may be missing, the closing one may not: it marks where the name ends and
    // the numbers start.
    if (*p == '"') ++p;
    const char* q = std::strchr(p, '"');
    if (!q) return false;
    // Model, value and source stay zero, as a .PAL line is read for its name and four components
    // alone.
    std::memset(out, 0, sizeof *out);
    copy_cut(out->name, sizeof out->name, p, q);
    p = q + 1;
    while (blank(*p) || *p == '"') ++p;
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        while (blank(*p)) ++p;
        const char* s = p;
        if (*p == '-' || *p == '+') ++p;
        // Stricter than the .CTB reader, where a field without digits reads as 0: a line without
        // four whole numbers is skipped. Blanks between numbers are optional, so "0-5" reads as 0
        // and -5.
        if (!(*p >= '0' && *p <= '9')) return false;
        while (*p >= '0' && *p <= '9') ++p;
        v[i] = decimal(s, p);
    }
    out->c = v[0];
    out->m = v[1];
    out->y = v[2];
    out->k = v[3];
    return true;
}

int read_pal(ColorTable* table, const char* data, size_t size, const char* file_name)
{
    // The form has no line for a table name, so the file name serves as one.
    copy_cut(table->name, sizeof table->name, file_name, file_name + std::strlen(file_name));
    table->colors = arry_create(CTAB_PAL_MAX + CTB_SPARE, int32_t(sizeof(ColorSpec)), CTAB_ARRY_TYPE);
    if (!table->colors) return -1;
    LineReader lines(data, size);
    char line[CTAB_LINE_MAX + 1];
    ColorSpec spec;
    // Colours beyond CTAB_PAL_MAX are left unread, and the load still succeeds.
    while (arry_count(table->colors) < CTAB_PAL_MAX && lines.next(line)) {
        if (!pal_colour(line, &spec)) continue;
        if (arry_append(table->colors, &spec) < 0) {
            arry_destroy(table->colors);
            table->colors = nullptr;
            return -1;
        }
    }
    return 0;
}

// Points into the array's own storage and checks nothing: index and array must be valid, and the
// pointer should be fetched again after entries are added or removed.
const ColorSpec* colour_at(const ColorTable* table, int i)
{
    return reinterpret_cast<const ColorSpec*>(table->colors->data) + i;
}

// A text field of a record up to its end or its room.
std::string field_text(const char* field, size_t room)
{
    // The field may fill its whole room without a closing zero; strnlen keeps the read inside it.
    return std::string(field, strnlen(field, room));
}

void write_ctb(const ColorTable* table, std::string& out)
{
    char buf[64];
    out += field_text(table->name, sizeof table->name);
    out += "\r\n";
    int n = arry_count(table->colors);
    // The count equals the number of lines that follow, which tells read_ctb that no heading is
    // present, even if the first colour's name holds "Type".
    std::snprintf(buf, sizeof buf, "%i\r\n", n);
    out += buf;
    for (int i = 0; i < n; ++i) {
        const ColorSpec* s = colour_at(table, i);
        std::string name = field_text(s->name, sizeof s->name);
        // A comma would shift the fields behind it: "Rot,hell" would come back as "Rot" with
        // "hell" read as c = 0. It is written as "Rot_hell".
        for (char& c : name)
            if (c == ',') c = '_';
        out += name;
        std::snprintf(buf, sizeof buf, ",%i,%i,%i,%i,%i,%i,", s->c, s->m, s->y, s->k, s->model, s->value);
        out += buf;
        out += field_text(s->source, sizeof s->source);
        out += "\r\n";
    }
}

// "%3i" of a component in its three columns; values that need more are
// limited so that the columns stay in place.
void put_column(char* line, int column, int32_t v)
{
    // Both limits print in three characters: 7 becomes "  7", 1234 becomes "999" and -500 becomes
    // "-99".
    if (v > 999) v = 999;
    if (v < -99) v = -99;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3i", int(v));
    // Copies the three digits without the closing zero, which would end up in the middle of the
    // line.
    std::memcpy(line + column, buf, 3);
}

void write_pal(const ColorTable* table, std::string& out)
{
    int n = arry_count(table->colors);
    for (int i = 0; i < n; ++i) {
        const ColorSpec* s = colour_at(table, i);
        // A fixed-length record, not a C string. Columns count from 0 and the last one ends at 49,
        // so CTAB_PAL_LINE must be at least 50. The quoted name must end before column 35, which
        // allows CTAB_PAL_NAME_MAX to be 33 at most.
        char line[CTAB_PAL_LINE];
        std::memset(line, ' ', sizeof line);
        size_t len = strnlen(s->name, CTAB_PAL_NAME_MAX);
        line[0] = '"';
        std::memcpy(line + 1, s->name, len);
        line[1 + len] = '"';
        put_column(line, 35, s->c);
        put_column(line, 39, s->m);
        put_column(line, 43, s->y);
        put_column(line, 47, s->k);
        out.append(line, sizeof line);
        out += "\r\n";
    }
}

bool read_file(const char* path, std::string& data)
{
    FILE* f = os_fopen(path, "rb");
    if (!f) return false;
    char buf[8192];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (data.size() + n > size_t(FILE_MAX)) {
            ok = false;
            break;
        }
        data.append(buf, n);
    }
    // fread returns 0 both at the end and on an error; without this test a half-read file would
    // pass as a complete table.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- module

int ctab_init()
{
    // A repeated start keeps the existing state and its recent list.
    if (state) return 0;
    state = new (std::nothrow) CtabState;
    if (!state) return -1;
    state->recent = list_mru_create(int32_t(sizeof(FILE_SPEC)), CTAB_RECENT_MAX, compare_spec);
    if (!state->recent) {
        delete state;
        state = nullptr;
        return -2;
    }
    // Registered last, when the list the two callbacks work on exists.
    settings_set_recent_ctabs(ctab_recent_set, ctab_recent_get);
    return 0;
}

int ctab_exit()
{
    if (!state) return -1;
    // The callbacks are withdrawn before the list they use is destroyed.
    settings_set_recent_ctabs(nullptr, nullptr);
    ctab_free(&state->current);
    list_mru_destroy(state->recent);
    delete state;
    state = nullptr;
    return 0;
}

ColorTable* ctab_current()
{
    // The table stays the module's own; the pointer ends with ctab_exit.
    return state ? &state->current : nullptr;
}

// ---------------------------------------------------------------- tables

int ctab_new(ColorTable* table)
{
    if (!table) return -1;
    // Clearing a table that still holds an array would lose the only pointer to it here, so the
    // caller must call ctab_free first.
    if (table->colors) return -2;
    std::memset(table, 0, sizeof *table);
    table->colors = arry_create(NEW_CAPACITY, int32_t(sizeof(ColorSpec)), CTAB_ARRY_TYPE);
    return table->colors ? 0 : -1;
}

int ctab_free(ColorTable* table)
{
    if (!table) return -1;
    // Releases the array but not the ColorTable itself; name and file keep their contents. A
    // second call finds null and still returns 0.
    if (table->colors) arry_destroy(table->colors);
    table->colors = nullptr;
    return 0;
}

int ctab_read_text(ColorTable* table, const char* data, size_t size, const char* file_name, bool pal)
{
    if (!table || table->colors) return -1;
    if (!file_name) file_name = "";
    return pal ? read_pal(table, data, size, file_name) : read_ctb(table, data, size, file_name);
}

std::string ctab_write_text(const ColorTable* table, bool pal)
{
    std::string out;
    if (!table || !table->colors) return out;
    if (pal)
        write_pal(table, out);
    else
        write_ctb(table, out);
    return out;
}

int ctab_load(ColorTable* table, const FILE_SPEC* file)
{
    if (!table || !file) return -1;
    // The codes tell the cases apart: -2 the table is already filled, -4 the file has no name, -1
    // anything else. On success table->file is not set; that is left to the caller, as request
    // 0xE01 does.
    if (table->colors) return -2;
    if (!file->name[0]) return -4;
    const std::string path = sys_spec_path(file);
    if (path.empty()) return -1;
    std::string data;
    if (!read_file(path.c_str(), data)) return -1;
    return ctab_read_text(table, data.data(), data.size(), file->name, is_pal_name(file->name));
}

int ctab_save(ColorTable* table, FILE_SPEC* file, int ask)
{
    if (!table || !file) return -1;
    if (!table->colors) return -2;
    // With ask set the result can also be 1, meaning the user chose to discard; -1 then covers
    // cancelling as well as failure. An unnamed table gets its name from the chooser, and the
    // caller finds it in *file.
    if (ask) {
        std::string shown = file->name[0] ? std::string(file->name) : res_text(STR_NO_NAME, "ohne Namen-");
        std::string save = res_text(STR_SAVE, "Sichern"), discard = res_text(STR_DISCARD, "Verwerfen"),
                    cancel = res_text(STR_CANCEL, "Abbrechen");
        char text[1024];
        textfmt_res(text, sizeof text, STR_SAVE_FIRST, "Soll die Datei '%s' erst gesichert werden ?", shown.c_str());
        // The text goes through "%s" because it contains a file name, in which a percent sign
        // would be taken for a format.
        ASK_RESPONSE r = xvt_dm_post_ask(save.c_str(), discard.c_str(), cancel.c_str(), "%s", text);
        if (r == RESP_2) return 1;
        if (r != RESP_DEFAULT) return -1;
        if (!file->name[0] && !ctab_choose_save_file(file)) return -1;
    }
    const std::string path = file->name[0] ? sys_spec_path(file) : std::string();
    if (path.empty()) return -1;
    // Comes after the chooser, as the final name decides the form. The text is complete before the
    // file is touched.
    std::string bytes = ctab_write_text(table, is_pal_name(file->name));
    // A failed write is reported to the user even when ask is 0.
    if (!os_replace_file(path.c_str(), bytes.data(), bytes.size())) {
        char text[1400];
        textfmt_res(text, sizeof text, STR_SAVE_FAILED, "Die Farbtabelle '%s' konnte nicht gesichert werden !",
                    path.c_str());
        xvt_dm_post_error("%s", text);
        return -1;
    }
    return 0;
}

int ctab_count(const ColorTable* table)
{
    // -1 means no table; an existing table without colours gives 0.
    if (!table || !table->colors) return -1;
    return arry_count(table->colors);
}

int ctab_get_color(const ColorTable* table, int index, ColorSpec* out, int32_t* packed, char* name)
{
    if (!table || !table->colors) return -1;
    if (index < 0 || index >= arry_count(table->colors)) return -20;
    const ColorSpec* s = colour_at(table, index);
    // Each output is optional. The name buffer needs COLORSPEC_NAME_SIZE bytes, and a name filling
    // the whole field loses its last character to the closing zero.
    if (out) std::memcpy(out, s, sizeof *out);
    if (packed) col_spec_to_rgb(s, packed);
    if (name) {
        copy_cut(name, COLORSPEC_NAME_SIZE, s->name, s->name + strnlen(s->name, sizeof s->name));
    }
    return 0;
}

int ctab_find_color(const ColorTable* table, const ColorSpec* spec)
{
    if (!spec) return -2;
    if (!table || !table->colors) return -3;
    // One byte more than the field and zeroed, so a name that fills the field is still terminated
    // for the comparison.
    char want[COLORSPEC_NAME_SIZE + 1] = {};
    std::memcpy(want, spec->name, sizeof spec->name);
    int n = arry_count(table->colors);
    for (int i = 0; i < n; ++i) {
        char have[COLORSPEC_NAME_SIZE + 1] = {};
        std::memcpy(have, colour_at(table, i)->name, COLORSPEC_NAME_SIZE);
        // Names alone are compared, ignoring case, not the components; of several equal names the
        // first index is returned.
        if (strcasecmp(have, want) == 0) return i;
    }
    return -1;
}

int ctab_fill_list(const ColorTable* table, OwnerDrawList* list)
{
    if (!table || !table->colors) return -1;
    int n = arry_count(table->colors);
    // Cleared before the test for an empty table, so -3 leaves an empty list instead of the
    // previous table's colours. Without a list the function just checks that the entries can be
    // built.
    if (list) dlg_combo_clear(list);
    if (n == 0) return -3;
    std::vector<OwnerDrawItem> items;
    try {
        items.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return -2;
    }
    for (int i = 0; i < n; ++i) {
        const ColorSpec* s = colour_at(table, i);
        OwnerDrawItem& it = items[size_t(i)];
        std::memset(&it, 0, sizeof it);
        it.flags = ODI_SWATCH;
        col_spec_to_rgb(s, &it.color);
        // The room is one byte larger than the name field, so here a full-length name is shown
        // uncut.
        copy_cut(it.text, COLORSPEC_NAME_SIZE + 1, s->name, s->name + strnlen(s->name, sizeof s->name));
    }
    if (list && dlg_combo_set_items(list, items.data(), n) < 0) return -2;
    return 0;
}

// ---------------------------------------------------------------- file dialogs

int ctab_choose_open_file(FILE_SPEC* file)
{
    if (!file || !state) return 0;
    DIRECTORY start{}, cwd{};
    xvt_fsys_get_dir(&cwd);
    // The current folder is handed over as the fallback for the stored one. A folder already in
    // *file takes precedence over both.
    ini_read_dir(ini_section(), KEY_DIR, &start, &cwd);
    if (!file->dir.path[0]) file->dir = start;
    FileDialogOptions options;
    options.flags = FDO_OPEN_TEXTS;
    // Worked on as a copy, so a cancelled dialog leaves the remembered filter and folder
    // unchanged.
    int filter = state->filter_index;
    int r = filedlg_open(file, FdText(STR_OPEN), FdText(STR_OPEN_FILTER), &filter, &options, nullptr);
    if (r != 2) return 0;
    state->filter_index = filter;
    DIRECTORY chosen = file->dir;
    ini_write_dir(ini_section(), KEY_DIR, &chosen);
    return 1;
}

int ctab_choose_save_file(FILE_SPEC* file)
{
    if (!file || !state) return 0;
    // The table's own file is proposed whole: accepting it updates the
    // table (after the chooser's question) instead of writing a second
    // file without an extension beside it.
    FILE_SPEC work = *file;
    FileDialogOptions options;
    options.flags = FDO_SAVE_TEXTS;
    int filter = state->filter_index;
    int r = filedlg_save(&work, FdText(STR_SAVE), FdText(STR_SAVE_FILTER), &filter, &options);
    if (r != 2) return 0;
    state->filter_index = filter;
    // Runs on the copy too: if this step refuses, *file keeps its old name, though the filter is
    // already remembered.
    if (!filedlg_save_extension(&work, ctab_save_extension(work.name, filter))) return 0;
    *file = work;
    return 1;
}

const char* ctab_save_extension(const char* typed, int filter_index)
{
    // A typed extension wins over the filter: "rot.PAL" gives "pal" even under the .CTB filter.
    // "rot.txt", a bare ".pal" (n must exceed 4) and a null name go by the filter.
    for (const char* ext : {"ctb", "pal"}) {
        const size_t n = typed ? std::strlen(typed) : 0;
        if (n > 4 && typed[n - 4] == '.' && strcasecmp(typed + n - 3, ext) == 0) return ext;
    }
    return filter_index == CTAB_FILTER_PAL ? "pal" : "ctb";
}

// ---------------------------------------------------------------- recent list

int ctab_recent_add(const FILE_SPEC* file)
{
    if (!state || !file || !file->name[0]) return -1;
    char path[1300];
    // The path itself is not used; the conversion tests that the entry can be turned into one
    // before it enters the list.
    if (sys_filespec_to_path(file, path, 0) != 0) return -1;
    return list_mru_touch(state->recent, file) < 0 ? -1 : 0;
}

int ctab_recent_get(FILE_SPEC* buffer, int n)
{
    if (!state || !buffer) return -1;
    // The buffer must hold n entries after this limit.
    if (n > CTAB_RECENT_MAX) n = CTAB_RECENT_MAX;
    if (n <= 0) return 0;
    return list_mru_get(state->recent, buffer, n);
}

int ctab_recent_set(FILE_SPEC* list, int n)
{
    if (!state) return -1;
    if (!list) return 0;
    if (n > CTAB_RECENT_MAX) n = CTAB_RECENT_MAX;
    // The list ends at the first entry without a name, even if n is larger.
    int count = 0;
    while (count < n && list[count].name[0]) ++count;
    // later duplicates go, the entries behind move up
    for (int i = 0; i < count; ++i) {
        // j stays put after a removal, because the next entry has moved into its place: A, B, A, C
        // drops the second A at j = 2, and C is then compared at j = 2.
        for (int j = i + 1; j < count;) {
            if (sys_compare_filespec(&list[i], &list[j]) == 0) {
                std::memmove(&list[j], &list[j + 1], sizeof(FILE_SPEC) * size_t(count - j - 1));
                --count;
            } else {
                ++j;
            }
        }
    }
    // Works in the caller's array and clears up to CTAB_RECENT_MAX whatever n was, so the array
    // must have that much room.
    for (int i = count; i < CTAB_RECENT_MAX; ++i) list[i].name[0] = 0;
    // An empty list leaves the present recent entries as they are; otherwise they are cleared
    // first, so that old and new ones do not mix.
    if (count == 0) return 0;
    arry_clear(state->recent->entries);
    list_mru_set(state->recent, list, count);
    return 0;
}

// ---------------------------------------------------------------- plug-in requests

int32_t ctab_host_request(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0xE01: {  // p: file, q: ColorTable** slot of the module
        auto** slot = static_cast<ColorTable**>(q);
        if (!slot) return -1;
        *slot = nullptr;
        // Zeroed memory gives the null colors that ctab_load insists on. It comes from calloc
        // because 0xE03 returns it with free, and the slot stays null if loading fails.
        auto* table = static_cast<ColorTable*>(std::calloc(1, sizeof(ColorTable)));
        if (!table) return -1;
        int r = ctab_load(table, static_cast<const FILE_SPEC*>(p));
        if (r != 0) {
            std::free(table);
            return r;
        }
        table->file = *static_cast<const FILE_SPEC*>(p);
        *slot = table;
        return 0;
    }
    case 0xE02:  // p: table, q: file
        return ctab_save(static_cast<ColorTable*>(p), static_cast<FILE_SPEC*>(q), 0);
    case 0xE03: {  // p: table
        // Frees the record itself as well as its colours, so it must be a table obtained through
        // 0xE01, not one such as ctab_current returns.
        auto* table = static_cast<ColorTable*>(p);
        if (!table) return -1;
        ctab_free(table);
        std::free(table);
        return 0;
    }
    case 0xE04: {  // p: table, q: 254 bytes
        auto* table = static_cast<ColorTable*>(p);
        if (!table || !q) return -1;
        std::memcpy(q, table->name, sizeof table->name);
        return 0;
    }
    case 0xE05: {  // p: table, q: ArryHeader** out
        auto* table = static_cast<ColorTable*>(p);
        // Hands out the table's own array, not a copy: it remains the table's property and is gone
        // after 0xE03.
        if (!table || !q) return -1;
        *static_cast<ArryHeader**>(q) = table->colors;
        return 0;
    }
    case 0xE06: {  // p: table, q: FILE_SPEC out
        auto* table = static_cast<ColorTable*>(p);
        if (!table || !q) return -1;
        *static_cast<FILE_SPEC*>(q) = table->file;
        return 0;
    }
    case 0xE07:
        return ctab_choose_open_file(static_cast<FILE_SPEC*>(p));
    case 0xE08:
        return ctab_choose_save_file(static_cast<FILE_SPEC*>(p));
    case 0xE09:
        return ctab_recent_add(static_cast<const FILE_SPEC*>(p));
    case 0xE0A:  // p: buffer, q: int* n
        // A null q stands for the full CTAB_RECENT_MAX, so the buffer must then have room for that
        // many entries.
        return ctab_recent_get(static_cast<FILE_SPEC*>(p), q ? *static_cast<int*>(q) : CTAB_RECENT_MAX);
    case 0xE0B:  // p: array of room for 10, q: int* n
        return ctab_recent_set(static_cast<FILE_SPEC*>(p), q ? *static_cast<int*>(q) : CTAB_RECENT_MAX);
    default:
        return -1;
    }
}
