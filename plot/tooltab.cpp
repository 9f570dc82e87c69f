/*
 * Builds, shows, edits and stores the table that assigns plot tools to the colours of the plotted
 * document. The table is three parallel arrays in the plot window record (item, colour record,
 * tool number), where one index means the same entry in each. Indices run in three stretches:
 * fixed entries below first_colour, document colours up to doc_entries, then file lines without a
 * matching colour up to total_entries. tool_list_build must fill them before the dialog has
 * anything to show; it merges the document's colours with a parsed tool list file. Dialog 176
 * edits the arrays in place, and tool_list_save writes them back as text.
 */
#include "plot/tooltab.h"

#include "core/dlg.h"
#include "document/docservice.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/os/osfile.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "text/text.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Strings of the tool table.
enum : int {
    STR_OPEN_TITLE = 2101,        // "Öffnen"
    STR_SAVE_TITLE = 2102,        // "Sichern als ..."
    STR_OPEN_FILTER = 2223,       // "Werkzeug-Liste (*.QTL)|*.qtl|Alle Dateien (*.*)|*.*|"
    STR_SAVE_FILTER = 2224,       // "Werkzeug-Liste (*.QTL)|*.qtl|"
    STR_OTHER_PLOTTER = 2060,     // the list was made for another plotter: open anyway?
    STR_SAVE_FAILED = 2062,       // "Werkzeug-Liste konnte nicht gesichert werden !"
    STR_ALL_OBJECTS = 3000,       // "Alle Objekte"
    STR_SELECTED_OBJECTS = 3001,  // "Selektierte Objekte"
    STR_PEN = 3013,               // "Stift"
    STR_KNIFE = 3014,             // "Messer"
    STR_PEN_N = 3015,             // "Stift %d"
    STR_AUTO_TOOL = 3021,         // "Autom. Werkzeugwahl"
};

constexpr size_t LINE_SIGNIFICANT = 253;
constexpr size_t ITEM_TEXT = sizeof(ToolListItem{}.text);
// These limits count bytes without the terminator; copy_text also cuts at the field's own size, so
// the smaller of the two wins.
constexpr size_t COLOUR_TEXT = 34;  // a colour's name in its entry
constexpr size_t FIXED_TEXT = 35;   // the fixed entries' texts
constexpr size_t PEN_NAME_MAX = 127;
constexpr const char* TOOLLIST_MAGIC = "TOOLLIST";
constexpr const char* TOOLLIST_EXTENSION = "QTL";

// Controls of dialog 176.
enum : int {
    DLG_TOOL_TABLE = 176,
    CTL_CLOSE = 1,
    CTL_NEW = 4,
    CTL_OPEN = 5,
    CTL_SAVE = 6,
    CTL_COLOURS = 7,
    CTL_TOOLS = 8,
    CTL_DEFAULT = 9,
    CTL_SET = 10,
    CTL_TAKE_BACK = 11,
    CTL_DELETE = 12,
    CTL_SHOW_ALL = 13,
    CTL_SHOW_DOCUMENT = 14,
    CTL_FILE_NAME = 15,
    CTL_SHOW_TOOL = 16,
};

// Copies at most limit bytes and always terminates. The size must be at least 1, because size - 1
// is unsigned and would wrap at 0.
void copy_text(char* dst, size_t size, const std::string& src, size_t limit)
{
    const size_t n = std::min({src.size(), limit, size - 1});
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// ------------------------------------------------------------------ reading

// The next line of the bytes: its first LINE_SIGNIFICANT characters,
// without the line end (and a carriage return before it).
bool next_line(const char* data, size_t size, size_t& at, std::string& line)
{
    if (at >= size) return false;
    const char* start = data + at;
    const void* nl = std::memchr(start, '\n', size - at);
    const size_t len = nl ? size_t(static_cast<const char*>(nl) - start) : size - at;
    // Advances over the whole line even when only its start is kept, so the tail of an overlong
    // line is not taken for the next one. For "12\r\n" len is 3, the position moves by 4 and the
    // line becomes "12".
    at += len + (nl ? 1 : 0);
    size_t keep = len;
    if (keep > 0 && start[keep - 1] == '\r') --keep;
    line.assign(start, std::min(keep, LINE_SIGNIFICANT));
    // A NUL ends a line as the text functions read it.
    const size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    return true;
}

// A decimal number at the start of the text (blanks before it allowed),
// clamped to int32; false when there is none.
bool read_int(const std::string& s, int32_t* out)
{
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) return false;
    *out = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

// Always yields at least one field, even for an empty line, so callers may read f[0] unchecked.
// Empty fields are kept: "1,,3" gives three, the middle one empty.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = line.find(',', from);
        out.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// One entry line; false when it is no entry.
bool parse_entry(const std::string& line, ToolListLine* e)
{
    const std::vector<std::string> f = split(line);
    *e = ToolListLine{};
    if (!read_int(f[0], &e->type) || (e->type != TOOLLIST_COLOUR && e->type != TOOLLIST_TEXT)) return false;
    int32_t rgb = 0;
    // Only the low 24 bits count, since matching_entry compares them with entry colours masked the
    // same way.
    if (f.size() > 1 && read_int(f[1], &rgb)) e->rgb = rgb & 0xFFFFFF;
    if (f.size() > 2) read_int(f[2], &e->tool);
    if (e->type == TOOLLIST_TEXT) {
        // The text is the rest of the line, commas and all.
        size_t at = 0;
        // Steps behind the third comma of the original line, so a text such as "a,b" after type,
        // colour and tool comes back whole instead of as its first field.
        for (int i = 0; i < 3 && at != std::string::npos; ++i) {
            at = line.find(',', at);
            if (at != std::string::npos) ++at;
        }
        if (f.size() > 3 && at != std::string::npos) e->text = line.substr(at);
        return true;
    }
    // A colour: the name may hold commas, the four components are the last
    // fields when there are all of them.
    const size_t comps = f.size() >= 8 ? 4 : 0;
    std::string name;
    for (size_t i = 3; i + comps < f.size(); ++i) {
        if (i > 3) name += ',';
        name += f[i];
    }
    e->text = name;
    copy_text(e->colour.name, sizeof e->colour.name, name, sizeof e->colour.name - 1);
    if (comps) {
        // The record is packed: its components are read into aligned values.
        int32_t v[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4; ++i) read_int(f[f.size() - 4 + i], &v[i]);
        e->colour.c = v[0], e->colour.m = v[1], e->colour.y = v[2], e->colour.k = v[3];
    }
    return true;
}

// ------------------------------------------------------------------ the table

PlotWindow& win()
{
    return plot_job().window;
}

DocContext* plotted_doc()
{
    return plot_job().params.plot_doc;
}

bool tool_by_colour()
{
    return (plot_job().desc.flags & PDF_TOOL_BY_COLOUR) != 0;
}

// The id of the driver entry chosen for the job. When the index lies outside the driver table,
// such as -1, the id from the settings stands in.
int32_t current_plotter_id()
{
    if (plot_job().current_entry >= 0 && plot_job().current_entry < drv_plotters().count)
        return drv_plotters().entries[plot_job().current_entry].id;
    return plot_job().settings.plotter_id;
}

// Frees the three arrays together and zeroes the counts, so that loops over the entries run empty
// afterwards. The value of first_colour stays as it was.
void free_entries()
{
    PlotWindow& w = win();
    std::free(w.filter_entries);
    std::free(w.colour_records);
    std::free(w.tool_numbers);
    w.filter_entries = nullptr;
    w.colour_records = nullptr;
    w.tool_numbers = nullptr;
    w.doc_entries = w.total_entries = 0;
}

// Compares at most the size of the name field, so a name that fills it without a terminator is
// handled too.
bool same_name(const ColorSpec& a, const ColorSpec& b)
{
    return std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

// The name alone decides: of two colours with equal names and different components, the one met
// first stays. The order of first appearance becomes the order of entries in the table.
void add_colour(std::vector<ColorSpec>& colours, const ColorSpec& c)
{
    for (const ColorSpec& k : colours)
        if (same_name(k, c)) return;
    colours.push_back(c);
}

// The distinct colours of the document's objects on screen.
std::vector<ColorSpec> document_colours(DocContext* ctx)
{
    std::vector<ColorSpec> colours;
    if (!ctx) return colours;
    for (DocObject* o = ctx->first_object; o; o = o->next) {
        if ((o->flags & OBJF_HIDDEN) || !obj_on_screen(ctx, o)) continue;
        add_colour(colours, o->color_spec);
        // A text's runs are drawn and plotted in their colours.
        const ObjTextTail& t = o->tail.text;
        if (o->type == OBJ_TEXT && t.runs)
            for (int i = 0; i < std::min(t.run_count, t.run_capacity); ++i)
                add_colour(colours, text_run_colour(o, t.runs[i]));
        // An outline adds the colours of its layers to the object's own; an object without one is
        // finished here.
        if (!(o->flags & OBJF_OUTLINE) || !o->outline) continue;
        for (int i = 0; i < cnta_layer_count(o->outline); ++i) {
            ColorSpec c{};
            if (PathLayer* layer = cnta_layer(o->outline, i)) {
                layr_get_colour(layer, &c);
                add_colour(colours, c);
            }
        }
    }
    return colours;
}

// The file's entry lines, after the checks of the file: none when it is no
// tool list, or was made for another plotter and the user refused it.
std::vector<ToolListLine> file_lines()
{
    PlotWindow& w = win();
    if (!w.tool_list.name[0] || !tool_by_colour()) return {};
    char path[1024] = "";
    xvt_fsys_convert_fspec_to_str(&w.tool_list, path, sizeof path);
    ToolListFile file{};
    const int rc = tool_list_read(path, &file);
    if (rc != TOOLLIST_OK) {
        dlg_error("Die Werkzeug-Liste %s kann nicht gelesen werden: %s", path,
                  rc == TOOLLIST_NOT_A_LIST  ? "sie beginnt nicht mit \"TOOLLIST\"."
                  : rc == TOOLLIST_TRUNCATED ? "sie ist unvollständig."
                  : rc == TOOLLIST_TOO_LARGE ? "sie ist zu groß."
                                             : "die Datei lässt sich nicht öffnen.");
        w.tool_list.name[0] = 0;
        return {};
    }
    // Only the answer 1 goes on with a list made for another plotter; any other answer drops it.
    if (file.plotter_id != current_plotter_id() && dlg_yes_no(1, "%s", sys_load_text(STR_OTHER_PLOTTER).c_str()) != 1) {
        w.tool_list.name[0] = 0;
        return {};
    }
    if (file.lines.empty()) w.tool_list.name[0] = 0;
    return file.lines;
}

// The entry from the first colour index to the document entries that the
// line belongs to, or -1.
int matching_entry(const ToolListLine& line)
{
    const PlotWindow& w = win();
    for (int i = w.first_colour; i < w.doc_entries; ++i) {
        if (line.type == TOOLLIST_COLOUR ? same_name(w.colour_records[i], line.colour)
                                         : (w.filter_entries[i].colour & 0xFFFFFF) == line.rgb)
            return i;
    }
    return -1;
}

void fixed_entry(int i, int id)
{
    ToolListItem& it = win().filter_entries[i];
    copy_text(it.text, sizeof it.text, sys_load_text(id), FIXED_TEXT);
}

// Pen names: "#" and up to five digits name a string resource when it
// exists; "%d" takes the pen number. Names never serve as formats.
std::string pen_name(const char* name, int fallback, int number)
{
    std::string s = name ? std::string(name).substr(0, PEN_NAME_MAX) : std::string();
    if (s.size() > 1 && s[0] == '#') {
        const std::string digits = s.substr(1);
        // Five digits at most keep the number well inside int. "#12" looks up string 12;
        // "#123456", or a number without a string, stays as the literal name.
        if (digits.size() <= 5 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            char buf[256] = "";
            if (xvt_res_get_str(std::atoi(digits.c_str()), buf, sizeof buf) && buf[0]) s = buf;
        }
    }
    if (s.empty()) s = sys_load_text(fallback);
    // Replaces the first "%d" only, by plain text substitution: "Stift %d" with number 3 becomes
    // "Stift 3".
    const size_t at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(number));
    return s;
}

void free_tool_entries()
{
    std::free(win().tool_entries);
    win().tool_entries = nullptr;
    win().tool_entry_count = 0;
}

}  // namespace

// ---------------------------------------------------------------- the file

int tool_list_parse(const char* data, size_t size, ToolListFile* out)
{
    if (!out) return TOOLLIST_NOT_A_LIST;
    *out = ToolListFile{};
    if (!data) return TOOLLIST_NOT_A_LIST;
    size_t at = 0;
    std::string line;
    // Only the first eight characters are compared; whatever follows the magic word on its line is
    // ignored.
    if (!next_line(data, size, at, line) || line.compare(0, 8, TOOLLIST_MAGIC) != 0) return TOOLLIST_NOT_A_LIST;
    if (!next_line(data, size, at, line) || !read_int(line, &out->plotter_id)) return TOOLLIST_TRUNCATED;
    if (!next_line(data, size, at, line) || !read_int(line, &out->declared)) return TOOLLIST_TRUNCATED;
    // The declared number is bounded at both ends: a negative one reads no entries, and a huge one
    // stops at TOOLLIST_MAX_LINES.
    const int32_t want = std::clamp<int32_t>(out->declared, 0, TOOLLIST_MAX_LINES);
    // Counts accepted entries, not lines read, so comments and unreadable lines do not use up the
    // declared number. A file that ends early still counts as a list, with the entries found.
    while (int32_t(out->lines.size()) < want && next_line(data, size, at, line)) {
        if (line.empty() || line[0] == ';') continue;
        ToolListLine e{};
        if (parse_entry(line, &e)) out->lines.push_back(std::move(e));
    }
    return TOOLLIST_OK;
}

int tool_list_read(const char* path, ToolListFile* out)
{
    if (out) *out = ToolListFile{};
    if (!path || !*path) return TOOLLIST_UNREADABLE;
    const long long size = os_file_size(path);
    if (size < 0) return TOOLLIST_UNREADABLE;
    // Checked before the file is opened and the buffer allocated, so an oversized file costs no
    // memory.
    if (size_t(size) > TOOLLIST_MAX_BYTES) return TOOLLIST_TOO_LARGE;
    FILE* f = os_fopen(path, "rb");
    if (!f) return TOOLLIST_UNREADABLE;
    std::string bytes(size_t(size), '\0');
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return TOOLLIST_UNREADABLE;
    // Fewer bytes may arrive than the size promised, for instance when the file has shrunk in
    // between; the parser then sees just those read. An empty file reaches it with size 0 and is
    // no list.
    bytes.resize(got);
    return tool_list_parse(bytes.data(), bytes.size(), out);
}

// Writes the entries from first_colour on in the form tool_list_parse reads, including those
// without a tool (-1). The fixed entries are left out.
std::string tool_list_text(int32_t plotter_id)
{
    const PlotWindow& w = win();
    std::string body;
    int32_t lines = 0;
    char buf[512];
    for (int i = std::max(0, w.first_colour); i < w.total_entries && w.filter_entries; ++i) {
        const ToolListItem& it = w.filter_entries[i];
        const int32_t tool = w.tool_numbers ? w.tool_numbers[i] : -1;
        const ColorSpec* c = w.colour_records ? &w.colour_records[i] : nullptr;
        // The name in the colour record picks the kind of line. Entries that came from a text line
        // have an empty record, so they are written as text again.
        if (c && c->name[0]) {
            char name[COLORSPEC_NAME_SIZE + 1] = "";
            // The name field may lack a terminator; copying it whole into a zeroed buffer one byte
            // longer supplies one for %s.
            std::memcpy(name, c->name, COLORSPEC_NAME_SIZE);
            std::snprintf(buf, sizeof buf, "%d,%ld,%d,%s,%d,%d,%d,%d\n", TOOLLIST_COLOUR, long(it.colour & 0xFFFFFF),
                          int(tool), name, int(c->c), int(c->m), int(c->y), int(c->k));
        } else {
            char text[ITEM_TEXT + 1] = "";
            std::memcpy(text, it.text, ITEM_TEXT);
            std::snprintf(buf, sizeof buf, "%d,%ld,%d,%s\n", TOOLLIST_TEXT, long(it.colour & 0xFFFFFF), int(tool),
                          text);
        }
        body += buf;
        ++lines;
    }
    // The head is formatted last because it carries the count of lines, known only after the loop.
    std::snprintf(buf, sizeof buf, "%s\n%d\n%d\n", TOOLLIST_MAGIC, int(plotter_id), int(lines));
    return buf + body;
}

// ---------------------------------------------------------------- module

int tooltab_init()
{
    return 1;
}

void tool_list_free()
{
    free_entries();
    free_tool_entries();
}

// Rebuilds the table from scratch: mode 1 forgets the tool list file, mode 2 asks for one, and any
// other value uses the file already named. Tool numbers set in the old table survive only if that
// file holds them.
void tool_list_build(int mode)
{
    PlotWindow& w = win();
    if (mode == 1) std::memset(&w.tool_list, 0, sizeof w.tool_list);
    if (mode == 2) {
        FILE_SPEC spec = w.tool_list;
        // The chosen file is taken only on the answer 2. After any other, the table is still
        // rebuilt, from the file named before.
        if (doc_open_dialog(&spec, STR_OPEN_TITLE, STR_OPEN_FILTER) == 2) w.tool_list = spec;
    }
    const std::vector<ToolListLine> lines = file_lines();

    free_entries();
    DocContext* ctx = plotted_doc();
    // The entry for selected objects exists only while the document has a current object; it moves
    // the first colour from index 1 to 2.
    w.first_colour = (ctx && ctx->current_object) ? 2 : 1;
    const std::vector<ColorSpec> colours = document_colours(ctx);
    // An upper bound, as a line that matches a document colour gets no entry of its own. With
    // first_colour 2, five colours and three lines, ten places are allocated; if two lines match,
    // total_entries ends at 8. It is at least 1, so calloc is never asked for zero elements.
    const size_t n = size_t(w.first_colour) + colours.size() + lines.size();
    w.filter_entries = static_cast<ToolListItem*>(std::calloc(n, sizeof(ToolListItem)));
    w.colour_records = static_cast<ColorSpec*>(std::calloc(n, sizeof(ColorSpec)));
    w.tool_numbers = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    if (!w.filter_entries || !w.colour_records || !w.tool_numbers) {
        free_entries();
        dlg_error("Zu wenig Speicher für die Werkzeug-Liste.");
        return;
    }
    // Zero from calloc would be a valid tool number, so -1 has to mark the entries without a tool.
    for (size_t i = 0; i < n; ++i) w.tool_numbers[i] = -1;
    fixed_entry(0, STR_ALL_OBJECTS);
    if (w.first_colour == 2) fixed_entry(1, STR_SELECTED_OBJECTS);
    int at = w.first_colour;
    for (const ColorSpec& c : colours) {
        ToolListItem& it = w.filter_entries[at];
        copy_text(it.text, sizeof it.text, std::string(c.name, strnlen(c.name, sizeof c.name)), COLOUR_TEXT);
        w.colour_records[at] = c;
        col_spec_to_rgb(&c, &it.colour);
        it.colour &= 0xFFFFFF;
        it.flags = TLI_SWATCH;
        ++at;
    }
    // Set before the file's lines are merged, because matching_entry searches up to doc_entries
    // and must not find entries added from the file.
    w.doc_entries = at;
    w.total_entries = at;
    for (const ToolListLine& line : lines) {
        const int match = matching_entry(line);
        if (match >= 0) {
            // A matching line gives only its tool; name and colour stay those of the document. If
            // several lines match the same entry, the last one counts.
            w.tool_numbers[match] = line.tool;
            continue;
        }
        ToolListItem& it = w.filter_entries[at];
        copy_text(it.text, sizeof it.text, line.text, COLOUR_TEXT);
        it.colour = line.rgb;
        it.flags = TLI_SWATCH;
        // For a text line the record stays zeroed, and that empty name is how tool_list_text later
        // recognises it.
        if (line.type == TOOLLIST_COLOUR) w.colour_records[at] = line.colour;
        w.tool_numbers[at] = line.tool;
        w.total_entries = ++at;
    }
    if (tool_by_colour()) tool_list_mark(-1);
}

// Returns 0 when saved and also when the user cancels, so the caller reports an error only for -1.
int tool_list_save()
{
    PlotWindow& w = win();
    FILE_SPEC spec = w.tool_list;
    if (doc_save_dialog(&spec, STR_SAVE_TITLE, STR_SAVE_FILTER) != 2) return 0;
    // The extension names the kind (compared without case).
    char* dot = std::strrchr(spec.name, '.');
    // Another extension is kept and the right one appended: "a.txt" becomes "a.txt.QTL", while
    // "a.qtl" stays as it is.
    if (!dot || strcasecmp(dot + 1, TOOLLIST_EXTENSION) != 0) {
        const size_t len = strnlen(spec.name, sizeof spec.name);
        // The dot, three letters and the terminator need five bytes; a name without that room is
        // refused rather than cut.
        if (len + 4 >= sizeof spec.name) return -1;
        std::snprintf(spec.name + len, sizeof spec.name - len, ".%s", TOOLLIST_EXTENSION);
    }
    copy_text(spec.type, sizeof spec.type, TOOLLIST_EXTENSION, sizeof spec.type - 1);
    copy_text(spec.creator, sizeof spec.creator, "MOR1", sizeof spec.creator - 1);
    char path[1024] = "";
    if (!xvt_fsys_convert_fspec_to_str(&spec, path, sizeof path)) return -1;
    const std::string text = tool_list_text(current_plotter_id());
    if (!os_replace_file(path, text.data(), text.size())) return -1;
    // The plot window takes over the new file only after the write has succeeded; on failure it
    // keeps the old one.
    w.tool_list = spec;
    return 0;
}

// Collects the names in a vector first, then copies them into one calloc block, as
// free_tool_entries uses free. With no names or no memory the pointer stays null, and
// dlg_tool_table builds again on its next call.
void tool_names_build()
{
    PlotWindow& w = win();
    free_tool_entries();
    const PlotterDesc& d = plot_job().desc;
    std::vector<ToolListItem> items;
    auto add = [&](const std::string& text, char marker) {
        ToolListItem it{};
        copy_text(it.text, sizeof it.text, text, ITEM_TEXT - 1);
        it.flags = marker ? tli_with_marker(0, marker) : 0;
        items.push_back(it);
    };
    auto name_of = [&](int pen) { return d.pen_names && pen < d.pen_count ? d.pen_names[pen] : nullptr; };
    if (d.flags & PDF_TOOL_BY_COLOUR) {
        add(sys_load_text(STR_AUTO_TOOL), 0);
        // Pen i sits at entry i, behind the automatic choice at 0, while the name array starts at
        // 0: pen 1 takes pen_names[0] and is shown as number 1.
        for (int i = 1; i <= d.pen_count; ++i) add(pen_name(name_of(i - 1), STR_PEN_N, i), '*');
    } else {
        if (d.flags & PDF_DRAW) add(pen_name(name_of(0), STR_PEN, 1), 0);
        if (d.flags & PDF_CUT) add(pen_name(name_of(1), STR_KNIFE, 2), 0);
    }
    if (items.empty()) return;
    w.tool_entries = static_cast<ToolListItem*>(std::calloc(items.size(), sizeof(ToolListItem)));
    if (!w.tool_entries) return;
    std::copy(items.begin(), items.end(), w.tool_entries);
    w.tool_entry_count = int32_t(items.size());
}

// Tools count from 0 and their entries from 1: tool 2 marks entry 3, and -1 marks none. Entry 0 is
// never touched.
void tool_names_select(int tool)
{
    PlotWindow& w = win();
    for (int i = 1; i < w.tool_entry_count; ++i) w.tool_entries[i].flags &= ~TLI_MARKER;
    if (tool + 1 >= 1 && tool + 1 < w.tool_entry_count) w.tool_entries[tool + 1].flags |= TLI_MARKER;
}

// Gives entries with a tool a sign: '*' where it is the given tool, '>' where it is another.
// Entries without a tool lose theirs. With -1 as the tool, no entry can get the '*'.
void tool_list_mark(int tool)
{
    PlotWindow& w = win();
    if (!w.filter_entries || !w.tool_numbers) return;
    for (int i = std::max(0, w.first_colour); i < w.total_entries; ++i) {
        ToolListItem& it = w.filter_entries[i];
        const int32_t n = w.tool_numbers[i];
        if (n == -1) {
            it.flags &= ~TLI_MARKER;
            continue;
        }
        it.flags = tli_with_marker(it.flags | TLI_MARKER, (n == tool && tool != -1) ? '*' : '>');
    }
}

// ---------------------------------------------------------------- screen

bool obj_on_screen(DocContext* ctx, DocObject* obj)
{
    if (!ctx || !obj) return false;
    if (!ctx->window) return true;
    RCT client{};
    xvt_vobj_get_client_rect(ctx->window, &client);
    const RCT box = view_world_to_window_rect(ctx, obj->bbox);
    return view_rects_overlap(box, client) != 0;
}

// Returns obj itself when it is on screen, else the nearest neighbour that is neither hidden nor a
// member. Direction 2 walks backwards, any other value forwards; null at the end of the chain.
DocObject* obj_next_on_screen(DocObject* obj, DocContext* ctx, int direction)
{
    if (!obj) return nullptr;
    if (obj_on_screen(ctx, obj)) return obj;
    for (DocObject* o = direction == 2 ? obj->prev : obj->next; o; o = direction == 2 ? o->prev : o->next)
        if (!(o->flags & (OBJF_HIDDEN | OBJF_MEMBER)) && obj_on_screen(ctx, o)) return o;
    return nullptr;
}

// ---------------------------------------------------------------- dialog 176

namespace {

// The working record of the tool table dialog.
struct ToolTableWork {
    WINDOW colours;  // control 7, several entries selectable
    WINDOW tools;    // control 8: tool entries 1..
    int def_tool;
    int current_tool;
    int show_all;
    int shown_all;  // show_all as last filled; -1 before the first fill
    bool changed;   // the entries changed: refill
    WINDOW radio_all, radio_document;
    int marked_def;      // the default tool last marked, -2 for none yet
    int marked_current;  // the current tool last marked
};

// One record for the whole program, so only one such dialog can be open at a time; null whenever
// none is.
ToolTableWork* g_work = nullptr;

// The text of a list line: the marker, then the item's text.
std::string line_text(const ToolListItem& it)
{
    std::string s;
    s += (it.flags & TLI_MARKER) ? tli_marker(it.flags) : ' ';
    s += ' ';
    s.append(it.text, strnlen(it.text, sizeof it.text));
    if (it.flags & TLI_SEPARATOR) s += "  ----";
    return s;
}

int visible_end(const ToolTableWork& k)
{
    const PlotWindow& w = win();
    return k.show_all ? w.total_entries : w.doc_entries;
}

// Refills the colour list from the entries. The separator is set on the last document entry only
// when file entries follow in view, so it has to be settled before the lines are composed.
void fill_colours(ToolTableWork& k)
{
    PlotWindow& w = win();
    if (w.doc_entries > 0 && w.filter_entries) {
        ToolListItem& last = w.filter_entries[w.doc_entries - 1];
        last.flags =
            k.show_all && w.total_entries > w.doc_entries ? last.flags | TLI_SEPARATOR : last.flags & ~TLI_SEPARATOR;
    }
    std::vector<bool> selected;
    // The selection must be read before the list is cleared.
    for (int i = 0; i < xvt_list_count_all(k.colours); ++i) selected.push_back(xvt_list_is_sel(k.colours, i));
    xvt_list_suspend(k.colours);
    xvt_list_clear(k.colours);
    for (int i = std::max(0, w.first_colour); i < visible_end(k) && w.filter_entries; ++i)
        xvt_list_add(k.colours, -1, line_text(w.filter_entries[i]).c_str());
    // Restored only when the lines still stand for the same entries; after a change or a switch of
    // view, an old line number could mean another entry.
    if (!k.changed && k.shown_all == k.show_all)
        for (size_t i = 0; i < selected.size() && int(i) < xvt_list_count_all(k.colours); ++i)
            if (selected[i]) xvt_list_set_sel(k.colours, int(i), true);
    xvt_list_resume(k.colours);
    k.shown_all = k.show_all;
    k.changed = false;
}

void fill_tools(ToolTableWork& k)
{
    const PlotWindow& w = win();
    xvt_list_clear(k.tools);
    // Starts at entry 1, so the line number in this list equals the tool number.
    for (int i = 1; i < w.tool_entry_count; ++i) xvt_list_add(k.tools, -1, line_text(w.tool_entries[i]).c_str());
    if (k.current_tool >= 0 && k.current_tool < xvt_list_count_all(k.tools))
        xvt_list_set_sel(k.tools, k.current_tool, true);
}

// The filter entry of line i of the colour list.
int entry_of(int line)
{
    return std::max(0, win().first_colour) + line;
}

// The entries come in ascending order; after_event relies on that when it takes the first as the
// smallest.
std::vector<int> selected_entries(const ToolTableWork& k)
{
    std::vector<int> out;
    for (int i = 0; i < xvt_list_count_all(k.colours); ++i)
        if (xvt_list_is_sel(k.colours, i)) out.push_back(entry_of(i));
    return out;
}

// Changes number and marker together, so they cannot disagree. The '*' is right because callers
// pass either the current tool or -1.
void give_tool(int entry, int tool)
{
    PlotWindow& w = win();
    if (entry < 0 || entry >= w.total_entries) return;
    w.tool_numbers[entry] = tool;
    ToolListItem& it = w.filter_entries[entry];
    if (tool == -1)
        it.flags &= ~TLI_MARKER;
    else
        it.flags = tli_with_marker(it.flags | TLI_MARKER, '*');
}

// Removes the entries (from the end, so that indices stay right).
void delete_entries(std::vector<int> entries)
{
    PlotWindow& w = win();
    std::sort(entries.rbegin(), entries.rend());
    for (int e : entries) {
        // Document colours cannot be deleted, only entries added from the file.
        if (e < w.doc_entries || e >= w.total_entries) continue;
        const int rest = w.total_entries - e - 1;
        // All three arrays must shift alike, or names, colours and tools would no longer belong
        // together. With nine entries and e at 6, the last two move down by one.
        std::memmove(&w.filter_entries[e], &w.filter_entries[e + 1], size_t(rest) * sizeof(ToolListItem));
        std::memmove(&w.colour_records[e], &w.colour_records[e + 1], size_t(rest) * sizeof(ColorSpec));
        std::memmove(&w.tool_numbers[e], &w.tool_numbers[e + 1], size_t(rest) * sizeof(int32_t));
        --w.total_entries;
    }
}

// Sets both radio buttons itself but does not refill; after_event notices that show_all differs
// from shown_all.
void set_show_all(ToolTableWork& k, int all)
{
    k.show_all = all;
    xvt_ctl_set_checked(k.radio_all, all != 0);
    xvt_ctl_set_checked(k.radio_document, all == 0);
}

void enable(WINDOW dlg, int id, bool on)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

// What follows every event: marks, lists, the file name and the buttons.
void after_event(WINDOW dlg, ToolTableWork& k)
{
    PlotWindow& w = win();
    bool refill = k.changed || k.shown_all != k.show_all;
    if (k.def_tool != k.marked_def) {
        tool_names_select(k.def_tool);
        k.marked_def = k.def_tool;
        fill_tools(k);
    }
    if (k.current_tool != k.marked_current) {
        tool_list_mark(k.current_tool);
        k.marked_current = k.current_tool;
        fill_tools(k);
        refill = true;
    }
    if (refill) fill_colours(k);
    if (WINDOW t = xvt_win_get_ctl(dlg, CTL_FILE_NAME)) xvt_vobj_set_title(t, w.tool_list.name);
    // Read after the refill, which may have dropped the selection, so the buttons match what is
    // now selected.
    const std::vector<int> sel = selected_entries(k);
    enable(dlg, CTL_SET, !sel.empty());
    enable(dlg, CTL_TAKE_BACK, !sel.empty());
    // The first selected entry is the smallest; if it lies behind the document's colours, all
    // selected ones do and can be deleted.
    enable(dlg, CTL_DELETE, !sel.empty() && sel.front() >= w.doc_entries);
    enable(dlg, CTL_SHOW_TOOL, sel.size() == 1 && w.tool_numbers && w.tool_numbers[sel.front()] != -1);
}

void create(WINDOW dlg, ToolTableWork& k)
{
    k.colours = xvt_win_get_ctl(dlg, CTL_COLOURS);
    k.tools = xvt_win_get_ctl(dlg, CTL_TOOLS);
    k.radio_all = xvt_win_get_ctl(dlg, CTL_SHOW_ALL);
    k.radio_document = xvt_win_get_ctl(dlg, CTL_SHOW_DOCUMENT);
    k.def_tool = win().def_tool;
    k.current_tool = 0;
    // -1 equals neither view and -2 no tool, so the first after_event marks and fills both lists.
    k.shown_all = -1;
    k.marked_def = -2;
    k.marked_current = -2;
    set_show_all(k, 0);
    dlg_restore_pos(dlg, DLG_TOOL_TABLE);
}

// Hands the default tool to the plot window and removes what only the dialog needs: the separator
// and the '*' of the current tool. The position is saved while the window still exists. The record
// may be gone once the window is destroyed, so nothing uses k after that.
void close_dialog(WINDOW dlg, ToolTableWork& k)
{
    PlotWindow& w = win();
    w.def_tool = k.def_tool;
    if (w.doc_entries > 0 && w.filter_entries) w.filter_entries[w.doc_entries - 1].flags &= ~TLI_SEPARATOR;
    tool_list_mark(-1);
    dlg_save_pos(dlg, DLG_TOOL_TABLE);
    xvt_vobj_destroy(dlg);
}

void list_event(ToolTableWork& k, int id, const CONTROL_INFO& ci)
{
    PlotWindow& w = win();
    if (id == CTL_TOOLS) {
        const int i = xvt_list_get_sel_index(k.tools);
        if (i >= 0) k.current_tool = i;
        return;
    }
    if (id != CTL_COLOURS || !ci.v.lbox.dbl_click) return;
    const int line = xvt_list_get_sel_index(k.colours);
    if (line < 0) return;
    const int e = entry_of(line);
    if (e >= w.total_entries) return;
    // A double click toggles: with current tool 2, an entry holding 2 goes back to -1, while one
    // holding 1 or none gets 2.
    give_tool(e, w.tool_numbers[e] == -1 || w.tool_numbers[e] != k.current_tool ? k.current_tool : -1);
    k.changed = true;
}

void button(WINDOW dlg, ToolTableWork& k, int id)
{
    PlotWindow& w = win();
    switch (id) {
    case CTL_SET:
        for (int e : selected_entries(k)) give_tool(e, k.current_tool);
        k.changed = true;
        break;
    case CTL_TAKE_BACK:
        for (int e : selected_entries(k)) give_tool(e, -1);
        k.changed = true;
        break;
    case CTL_DELETE:
        delete_entries(selected_entries(k));
        k.changed = true;
        break;
    case CTL_DEFAULT:
        k.def_tool = k.current_tool;
        break;
    case CTL_SHOW_TOOL: {
        const std::vector<int> sel = selected_entries(k);
        // Needs exactly one selected entry that has a tool; otherwise it beeps and the current
        // tool stays.
        if (sel.size() == 1 && w.tool_numbers[sel.front()] != -1)
            k.current_tool = w.tool_numbers[sel.front()];
        else
            xvt_scr_beep();
        break;
    }
    case CTL_SHOW_ALL:
        set_show_all(k, 1);
        break;
    case CTL_SHOW_DOCUMENT:
        set_show_all(k, 0);
        break;
    case CTL_NEW:
        tool_list_build(1);
        k.changed = true;
        // A rebuild leaves '>' at the entries with a tool. Forgetting the last marked tool makes
        // after_event set the '*' again.
        k.marked_current = -2;
        break;
    case CTL_OPEN:
        tool_list_build(2);
        // Shows all entries, since lines of the file without a matching document colour would
        // otherwise stay out of view.
        set_show_all(k, 1);
        k.changed = true;
        k.marked_current = -2;
        break;
    case CTL_SAVE:
        if (tool_list_save() != 0) dlg_error("%s", sys_load_text(STR_SAVE_FAILED).c_str());
        break;
    default:
        break;
    }
    (void)dlg;
}

}  // namespace

long tool_table_dlg_cb(WINDOW dlg, EVENT* ep)
{
    if (!ep) return 0;
    if (ep->type == E_CREATE) {
        // Without memory the window is destroyed again. The E_DESTROY that follows finds no record
        // and is ignored.
        g_work = new (std::nothrow) ToolTableWork{};
        if (!g_work) {
            xvt_vobj_destroy(dlg);
            return 0;
        }
        create(dlg, *g_work);
        after_event(dlg, *g_work);
        return 0;
    }
    ToolTableWork* k = g_work;
    if (!k) return 0;
    switch (ep->type) {
    case E_DESTROY:
        delete g_work;
        g_work = nullptr;
        return 0;
    case E_CLOSE:
        close_dialog(dlg, *k);
        return 0;
    case E_CONTROL: {
        const int id = ep->v.ctl.id;
        if (id == CTL_CLOSE) {
            close_dialog(dlg, *k);
            return 0;
        }
        if (id == CTL_COLOURS || id == CTL_TOOLS)
            list_event(*k, id, ep->v.ctl.ci);
        else
            button(dlg, *k, id);
        break;
    }
    default:
        return 0;
    }
    // Tested again because handling the event may have destroyed the dialog and, with it, the
    // record.
    if (g_work) after_event(dlg, *g_work);
    return 0;
}

// Builds the tool names only when there are none yet. The colour entries are not built here;
// without them the colour list stays empty.
void dlg_tool_table()
{
    if (!win().tool_entries) tool_names_build();
    xvt_dlg_create_res(WD_MODAL, DLG_TOOL_TABLE, EM_ALL, tool_table_dlg_cb, 0);
}
