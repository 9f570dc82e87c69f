// The three outputs of the "Dokument Info" dialog: the printed listing
// (print set-up dialog, then a PDF or PostScript print device), the list
// window (dialog 202) and the ".QIF" file chosen in the save dialog.
#include "docfile/docinfo.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/printset.h"
#include "core/sysutil.h"
#include "document/doccontext.h"
#include "document/plugin.h"
#include "document/waitcursor.h"
#include "platform/fontsys/fontsys.h"
#include "platform/os/charset.h"
#include "platform/print/prndev.h"
#include "platform/print/printers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Resource string ids. The printed listing and the list window share the heading ids, so a changed
// string shows up in both outputs.
constexpr int STR_NR = 1013, STR_NAME = 1014, STR_MATERIAL = 1015, STR_COUNT_ALL = 1016, STR_COUNT_VISIBLE = 1017;
constexpr int STR_EXTRA = 1018, STR_INFO = 1019, STR_HEIGHT = 1023, STR_WIDTH = 1024, STR_CUT = 1025;
constexpr int STR_AREA = 1026, STR_SUM = 1027, STR_PAGE = 1012, STR_QIF_FILTER = 1011, STR_ALL_FILTER = 2216;
constexpr int STR_SAVE_AS = 2102, STR_NOT_SAVED = 2004;
// Used twice: as the height where the first line starts and as the strip kept free at the bottom
// (next_line). The left edge comes from the column table instead.
constexpr double MARGIN_MM = 15.0;
constexpr int SUM_RULE_CHARS = 229, LIST_RULE_CHARS = 163;

// Returns an own string, so several results can stand in one snprintf call, as in head_lines,
// without sharing a buffer.
std::string res(int id)
{
    char text[256] = "";
    sys_load_string(id, text);
    return text;
}

// How a length or an area is written: the width of the number (0 for
// none) and its decimals.
struct NumberForm {
    int width;
    int decimals;
};

// The number is padded on the left to form.width. {5, 0} with 42 and "mm" gives "   42 mm"; {5, 3}
// with 1.5 and "m" gives "1.500 m".
std::string fmt(NumberForm form, double v, const std::string& unit)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%*.*f %s", form.width, form.decimals, v, unit.c_str());
    return buf;
}

// The formats of cut length and area by the chosen units.
NumberForm length_format(bool padded)
{
    // Three decimals in metres resolve one millimetre, the same step as the whole numbers used
    // otherwise.
    const bool metres = docinfo_state()->length_units & 1;
    return {padded ? 5 : 0, metres ? 3 : 0};
}

NumberForm area_format(bool padded)
{
    // Bit 2 (m²) is tested first and gives three decimals, bit 1 (cm²) gives one, and plain mm²
    // none.
    const int32_t u = docinfo_state()->area_units;
    return {padded ? 5 : 0, (u & 2) ? 3 : (u & 1) ? 1 : 0};
}

// Index of the last info text that is not empty, or -1 when all are empty or the array is null.
// Callers loop up to it, so they must still check the entries before it for null.
int last_info_text(const DocInfoState* s)
{
    int last = -1;
    for (int i = 0; s->info_texts && i < 8; ++i)
        if (s->info_texts[i] && s->info_texts[i][0]) last = i;
    return last;
}

}  // namespace

// ---------------------------------------------------------------- printed listing

struct DocInfoPage {
    // Borrowed: docinfo_print opens and closes the device, and the page record lives only for that
    // call.
    PrintDevice* dev;
    // Font height in device pixels, already chosen for the column layout in use.
    double font_px;
    double page_height_mm;
};

namespace {

enum Align { LEFT, RIGHT };

// PostScript string text: brackets and backslashes escaped, other bytes
// beyond ASCII as octal.
std::string ps_string(const std::string& text)
{
    std::string out;
    // The bytes are taken unsigned, so letters above 127 pass the range test as positive values
    // and reach the octal form without sign extension.
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char oct[8];
            // Always three octal digits, so a digit that follows in the text cannot be read as
            // part of the code. "Höhe" becomes "H\366he".
            std::snprintf(oct, sizeof oct, "\\%03o", c);
            out += oct;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One text at (x, y) in millimetres (y of the baseline), left or right of x.
void print_text(DocInfoPage* p, double x_mm, double y_px, const std::string& text, Align align)
{
    const DocInfoState* s = docinfo_state();
    // Only x is converted here; y arrives in pixels because the callers advance it line by line.
    // printer_res_x must be set before.
    const double x = x_mm * s->printer_res_x;
    if (cairo_t* cr = prndev_cairo(p->dev)) {
        const std::string utf8 = cp1252_to_utf8(text);
        cairo_save(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, p->font_px);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_text_extents_t ext{};
        cairo_text_extents(cr, utf8.c_str(), &ext);
        // cairo draws to the right of the current point, so right-aligned text starts its own
        // advance width before x.
        cairo_move_to(cr, align == RIGHT ? x - ext.x_advance : x, y_px);
        cairo_show_text(cr, utf8.c_str());
        cairo_restore(cr);
        return;
    }
    // Helvetica in the Latin-1 encoding, which holds the program's letters
    // from 0xA0 on ("Höhe", "Fläche").
    static const char latin1[] = "/Helvetica-L1 where {pop} {/Helvetica findfont dup length dict begin "
                                 "{1 index /FID ne {def} {pop pop} ifelse} forall /Encoding ISOLatin1Encoding def "
                                 "currentdict end /Helvetica-L1 exch definefont pop} ifelse\n";
    char head[160];
    // The origin moves to the text's position. As y grows downwards in this listing, the text is
    // mirrored back with "1 -1 scale" to stand upright. The bracket opened at the end is closed
    // behind the escaped text.
    std::snprintf(head, sizeof head,
                  "gsave /Helvetica-L1 findfont %.2f scalefont setfont %.2f %.2f translate 1 -1 scale (", p->font_px, x,
                  y_px);
    std::string ps = std::string(latin1) + head + ps_string(text) + ")";
    // The origin already lies at x, so right alignment only has to move back by the string's
    // width; left alignment starts at 0.
    ps += align == RIGHT ? " dup stringwidth pop neg 0 moveto show grestore\n" : " 0 0 moveto show grestore\n";
    prndev_passthrough(p->dev, ps.data(), ps.size());
}

// One printed column with two positions: x_measure applies when cut length and area are shown,
// x_plain otherwise. For RIGHT columns the position is the right edge of the text.
struct Column {
    int head;
    double x_measure, x_plain;  // mm; below 0: absent
    Align align;
};
// The order must match row_cells, because print_cells pairs cell and column by index. Without
// measuring, cut length and area are absent and the last column moves from 148 to 130 mm.
const Column columns[] = {
    {STR_NR, 15, 15, RIGHT},
    {STR_NAME, 16.6, 17, LEFT},
    {STR_HEIGHT, 43, 50, RIGHT},
    {STR_WIDTH, 55, 65, RIGHT},
    {STR_MATERIAL, 57.4, 68, LEFT},
    {STR_COUNT_ALL, 95, 115, RIGHT},
    {STR_COUNT_VISIBLE, 105, 127, RIGHT},
    {STR_CUT, 127, -1, RIGHT},
    {STR_AREA, 145, -1, RIGHT},
    {STR_EXTRA, 148, 130, LEFT},
};

// A negative result means that the column is not in the current layout; both users skip it.
double column_x(const Column& c)
{
    return docinfo_state()->flags & DI_MEASURE ? c.x_measure : c.x_plain;
}

// The cells of one entry, in the order of the columns.
std::vector<std::string> row_cells(const DocInfoEntry& e, int number)
{
    const DocInfoState* s = docinfo_state();
    char buf[64];
    std::vector<std::string> cells;
    std::snprintf(buf, sizeof buf, "%d", number);
    cells.push_back(buf);
    cells.push_back(e.name);
    // Sizes are divided by the document's scale and rounded to whole numbers: 500 at "1 : 10" is
    // shown as 50.
    std::snprintf(buf, sizeof buf, "%.f", e.height / s->scale);
    cells.push_back(buf);
    std::snprintf(buf, sizeof buf, "%.f", e.width / s->scale);
    cells.push_back(buf);
    cells.push_back(e.material.name);
    for (int32_t count : {e.characters, e.nonblank}) {
        std::snprintf(buf, sizeof buf, "%d", count * s->copies);
        // A count of zero gives an empty cell instead of no cell, which keeps the later cells at
        // their column index.
        cells.push_back(count > 0 ? buf : "");
    }
    // Filled even when nothing was measured, again to keep the index; column_x then returns -1 and
    // the two cells are not drawn.
    cells.push_back(fmt(length_format(false), docinfo_cut_length(e), docinfo_length_unit()));
    cells.push_back(fmt(area_format(false), docinfo_area(e), docinfo_area_unit()));
    cells.push_back(e.text);
    return cells;
}

void print_cells(DocInfoPage* p, const std::vector<std::string>& cells, double y)
{
    for (size_t i = 0; i < cells.size() && i < std::size(columns); ++i) {
        const double x = column_x(columns[i]);
        if (x >= 0 && !cells[i].empty()) print_text(p, x, y, cells[i], columns[i].align);
    }
}

// Ends the page and starts the next with its head when y runs past the
// bottom margin.
void next_line(DocInfoPage* p, double step, double* y)
{
    const DocInfoState* s = docinfo_state();
    *y += step;
    // The limit is the page height less the margin: on a page of 297 mm a baseline at 282 mm or
    // below starts a new page.
    if (*y < (p->page_height_mm - MARGIN_MM) * s->printer_res_y) return;
    prndev_end_page(p->dev);
    prndev_start_page(p->dev);
    *y = MARGIN_MM * s->printer_res_y - step;
    // Starts one step above the margin as print_listing does. The header adds two steps, the
    // columns half a step and the line below one more, so the first row stands 2.5 steps under the
    // margin on every page without info texts.
    docinfo_print_header(p, step, y);
    docinfo_print_columns(p, step, y);
    *y += step;
}

// Only the rule asks for a new page; the sums follow one step lower without asking, so both stay
// on the same page. The positions 105, 127 and 145 repeat x_measure of the table and must change
// with it.
void print_sums(DocInfoPage* p, double step, double* y, double length, double area)
{
    next_line(p, step, y);
    print_text(p, 0, *y, std::string(SUM_RULE_CHARS, '='), LEFT);
    *y += step;
    print_text(p, 105, *y, res(STR_SUM), RIGHT);
    print_text(p, 127, *y, fmt(length_format(false), length, docinfo_length_unit()), RIGHT);
    print_text(p, 145, *y, fmt(area_format(false), area, docinfo_area_unit()), RIGHT);
}

void print_listing(DocInfoPage* p)
{
    DocInfoState* s = docinfo_state();
    // Line distance: 4 mm and a tenth more, in pixels. At 600 dpi this is about 104 pixels.
    const double step = s->printer_res_x * 4 * 1.1;
    double y = s->printer_res_y * MARGIN_MM - step;
    docinfo_print_header(p, step, &y);
    if (s->flags & (DI_INFO | DI_ALL)) docinfo_print_info(p, step, &y);
    docinfo_print_columns(p, step, &y);
    double length = 0, area = 0;
    int number = 0, printed = 0;
    // Without a collection the loop runs over an empty vector. Otherwise the conditional
    // expression yields a copy of the entries, so changes made to them in the loop would not reach
    // the state.
    for (const DocInfoEntry& e : s->entries ? *s->entries : std::vector<DocInfoEntry>()) {
        // Counted before the filter, so a number is the entry's place in the whole collection and
        // agrees with the list window. With the second entry filtered out the listing shows 1, 3.
        ++number;
        if (!docinfo_entry_listed(&e)) continue;
        next_line(p, step, &y);
        print_cells(p, row_cells(e, number), y);
        length += docinfo_cut_length(e);
        area += docinfo_area(e);
        ++printed;
    }
    if ((s->flags & DI_MEASURE) && printed > 0) print_sums(p, step, &y, length, area);
}

// The print set-up dialog on a copy of the program's printer: the choice
// is for this listing only. False when cancelled or there is none.
bool choose_printer(PrinterSettings* chosen)
{
    PrinterDialogFn dialog = os_printer_dialog();
    if (!dialog) return false;
    sys_printer_setup(0);
    if (const PrinterSettings* current = sys_printer_dc()) *chosen = *current;
    // A result other than 1 counts as cancelled, and so does a choice that names no printer.
    return dialog(chosen, os_printer_list()) == 1 && !chosen->printer.empty();
}

}  // namespace

void docinfo_print_header(DocInfoPage* p, double step, double* y)
{
    DocInfoState* s = docinfo_state();
    char text[512];
    std::snprintf(text, sizeof text, "%s  %s: %.f  %s: %.f  ", s->doc_name, res(STR_HEIGHT).c_str(),
                  s->page_height / s->scale, res(STR_WIDTH).c_str(), s->page_width / s->scale);
    print_text(p, 17, *y, text, LEFT);
    char page[64];
    dlg_res_fill(STR_PAGE, std::to_string(s->page).c_str(), page, sizeof page);
    print_text(p, 130, *y, page, LEFT);
    // The page number lives in the state and is counted on here, so the header has to be printed
    // exactly once for each page.
    ++s->page;
    *y += 2 * step;
}

void docinfo_print_columns(DocInfoPage* p, double step, double* y)
{
    for (const Column& c : columns) {
        const double x = column_x(c);
        if (x >= 0) print_text(p, x, *y, res(c.head), c.align);
    }
    *y += step / 2;
}

void docinfo_print_info(DocInfoPage* p, double step, double* y)
{
    const DocInfoState* s = docinfo_state();
    // Empty texts between filled ones keep their line, while those after the last are dropped:
    // with only the first and third filled, three lines are used.
    const int last = last_info_text(s);
    if (last < 0) return;
    for (int i = 0; i <= last; ++i) {
        if (s->info_texts[i] && s->info_texts[i][0]) print_text(p, 17, *y, s->info_texts[i], LEFT);
        *y += step;
    }
    *y += step / 2;
}

int docinfo_print(WINDOW)
{
    DocInfoState* s = docinfo_state();
    if (!s) return -10;
    PrinterSettings chosen;
    // Cancelling is no error and returns 0, like a finished listing; -20 stands for a printer that
    // cannot be queried or opened or a print job that fails.
    if (!choose_printer(&chosen)) return 0;
    DocWaitCursor wait(s->document);
    PrnDevInfo info;
    if (!prndev_query(chosen.printer.c_str(), &info)) return -20;
    PrintDevice* dev = prndev_open(info);
    if (!dev) return -20;
    int rc = -20;
    if (prndev_start_doc(dev, s->doc_name) && prndev_start_page(dev)) {
        // Pixels per millimetre, needed by print_text and next_line and therefore set before the
        // listing starts. 600 dpi gives about 23.6.
        s->printer_res_x = info.dpi_x / 25.4;
        s->printer_res_y = info.dpi_y / 25.4;
        // The measured layout has two more columns, so its font is 3.2 mm instead of 4 mm high.
        DocInfoPage page{dev, info.dpi_y * ((s->flags & DI_MEASURE) ? 3.2 : 4.0) / 25.4, info.page_height_mm};
        print_listing(&page);
        rc = prndev_end_doc(dev) ? 0 : -20;
    }
    prndev_close(dev);
    return rc;
}

// ---------------------------------------------------------------- list window (202)

namespace {

// The list's tab stops in dialog units, a character being four.
constexpr int tab_stops[] = {16, 68, 100, 128, 216, 240, 272, 312, 328};
// Divides the stops into character columns 4, 17, 25, 32, 54, 60, 68, 78 and 82. This only lines
// up in a monospace font, which list_font provides.
constexpr int DU_PER_CHAR = 4;

// A tab goes to the next stop beyond the text so far, not to the stop of its own number. A
// material name that reaches column 56 has passed stop 54, so the count goes to 60 and the later
// cells shift too. Behind the last stop a tab becomes one blank.
std::string expand_tabs(const std::string& line)
{
    std::string out;
    size_t stop = 0;
    for (char c : line) {
        if (c != '\t') {
            out += c;
            continue;
        }
        while (stop < std::size(tab_stops) && static_cast<size_t>(tab_stops[stop] / DU_PER_CHAR) <= out.size()) ++stop;
        const size_t to = stop < std::size(tab_stops) ? tab_stops[stop] / DU_PER_CHAR : out.size() + 1;
        out.resize(std::max(to, out.size() + 1), ' ');
    }
    return out;
}

std::string count_cell(int32_t count, int32_t copies)
{
    // A blank instead of 0; the cell must still exist, since the tabs around it place the
    // following columns.
    if (count == 0) return " ";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d", count * copies);
    return buf;
}

void head_lines(std::vector<std::string>& lines)
{
    const DocInfoState* s = docinfo_state();
    if (s->flags & (DI_INFO | DI_ALL)) {
        const int last = last_info_text(s);
        if (last >= 0) {
            lines.push_back(res(STR_INFO));
            lines.push_back(" ");
            for (int i = 0; i <= last; ++i)
                if (s->info_texts[i] && s->info_texts[i][0]) lines.push_back(s->info_texts[i]);
        }
        // Added whenever info is asked for, even if no text is filled in. Unlike the printed
        // listing, the list drops empty texts between filled ones.
        lines.push_back(" ");
    }
    char head[512];
    // The order of cells and tabs must be the same here, in entry_line and in the sum line, as
    // expand_tabs knows nothing about columns.
    std::snprintf(head, sizeof head, "%s\t%s\t%5s\t%5s\t%s\t%4s\t%4s", res(STR_NR).c_str(), res(STR_NAME).c_str(),
                  res(STR_HEIGHT).c_str(), res(STR_WIDTH).c_str(), res(STR_MATERIAL).c_str(),
                  res(STR_COUNT_ALL).c_str(), res(STR_COUNT_VISIBLE).c_str());
    std::string line = head;
    if (s->flags & DI_MEASURE) {
        std::snprintf(head, sizeof head, "\t%5s\t%5s", res(STR_CUT).c_str(), res(STR_AREA).c_str());
        line += head;
    }
    lines.push_back(line + "\t" + res(STR_EXTRA));
}

std::string entry_line(const DocInfoEntry& e, int number, double* length, double* area)
{
    const DocInfoState* s = docinfo_state();
    char buf[512];
    // The name is cut to 12 characters so that it ends at column 16, just before the stop at 17.
    std::snprintf(buf, sizeof buf, "%3d\t%.12s\t%5.f\t%5.f\t%s\t%4s\t%4s", number, e.name, e.height / s->scale,
                  e.width / s->scale, e.material.name, count_cell(e.characters, s->copies).c_str(),
                  count_cell(e.nonblank, s->copies).c_str());
    std::string line = buf;
    if (s->flags & DI_MEASURE) {
        line += "\t" + fmt(length_format(true), docinfo_cut_length(e), docinfo_length_unit());
        // With its padding and unit this cell reaches past the last stop at 82, so the entry's
        // text follows after a single blank.
        line += "\t" + fmt(area_format(true), docinfo_area(e), docinfo_area_unit());
        *length += docinfo_cut_length(e);
        *area += docinfo_area(e);
    }
    return line + "\t" + e.text;
}

}  // namespace

std::vector<std::string> docinfo_list_lines()
{
    std::vector<std::string> lines;
    const DocInfoState* s = docinfo_state();
    if (!s) return lines;
    head_lines(lines);
    double length = 0, area = 0;
    int number = 0;
    bool any = false;
    for (const DocInfoEntry& e : s->entries ? *s->entries : std::vector<DocInfoEntry>()) {
        ++number;
        if (!docinfo_entry_listed(&e)) continue;
        // Set before the selection is tested: if entries are listed but none is selected, the sum
        // lines still appear, with sums of zero.
        any = true;
        if ((s->flags & DI_SELECTED) && !e.selected) continue;
        lines.push_back(entry_line(e, number, &length, &area));
    }
    if ((s->flags & DI_MEASURE) && any) {
        lines.push_back(std::string(LIST_RULE_CHARS, '='));
        char buf[256];
        // The blank cells carry the sum label to the material column and the two sums to the
        // columns of cut length and area.
        std::snprintf(buf, sizeof buf, "%s\t%.12s\t%s\t%s\t%s\t%4s\t%4s", " ", " ", " ", " ", res(STR_SUM).c_str(), " ",
                      " ");
        lines.push_back(std::string(buf) + "\t" + fmt(length_format(true), length, docinfo_length_unit()) + "\t" +
                        fmt(area_format(true), area, docinfo_area_unit()));
    }
    // Tabs are expanded last and for all lines alike, so the info texts pass through the same
    // stops.
    for (std::string& l : lines) l = expand_tabs(l);
    return lines;
}

namespace {

// The font of the open list window, made in E_CREATE and destroyed in E_DESTROY. One variable is
// enough because the window is modal.
XVT_FNTID g_list_font = nullptr;

// A monospace font of the system (fontconfig's choice) for the list.
XVT_FNTID list_font(double factor)
{
    FontsysFont found;
    std::string family = "monospace";
    if (fontsys_match("monospace", &found) && !found.full_names.empty()) family = utf8_to_cp1252(found.full_names[0]);
    // 16 pixels become 12 points; a factor of 1.5 gives 18. The result never falls below one
    // point.
    const long size = std::max(1L, std::lround(16 * factor * 0.75));  // pixels as points
    return xvt_font_create_family(family.c_str(), size, 0);
}

short coordinate(double v)
{
    // Clamped before the cast, because a larger value would not fit into a short.
    return static_cast<short>(std::clamp(std::lround(v), -32000L, 32000L));
}

// Scales the size, and the position too unless keep_origin is set. With factor 1.5 a control from
// 10 to 50 goes to 15 to 75. The dialog itself keeps its origin and grows to the right and
// downwards.
RCT scaled(const RCT& r, double f, bool keep_origin)
{
    RCT out = r;
    if (!keep_origin) {
        out.left = coordinate(r.left * f);
        out.top = coordinate(r.top * f);
    }
    out.right = coordinate(out.left + (r.right - r.left) * f);
    out.bottom = coordinate(out.top + (r.bottom - r.top) * f);
    return out;
}

// The dialog and every control larger by the factor in both directions.
void scale_dialog(WINDOW dlg, double f)
{
    RCT r{};
    xvt_vobj_get_outer_rect(dlg, &r);
    const RCT whole = scaled(r, f, true);
    xvt_vobj_move(dlg, &whole);
    WINDOW kids[64];
    // The count is limited to the array's size; controls beyond the 64th would keep their place
    // and size.
    const int n = std::min(xvt_win_list(dlg, kids, 64), 64);
    for (int i = 0; i < n; ++i) {
        xvt_vobj_get_outer_rect(kids[i], &r);
        const RCT moved = scaled(r, f, false);
        xvt_vobj_move(kids[i], &moved);
    }
}

void show_fields(WINDOW dlg)
{
    const DocInfoState* s = docinfo_state();
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, 1031), s->doc_name);
    char buf[64];
    // Shown in the document's unit: a height of 2100 with unit factor 0.1 and scale 10 gives
    // 21.000. The printed header leaves out the unit factor.
    std::snprintf(buf, sizeof buf, "%.3f", s->page_height * s->unit_factor / s->scale);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, 1028), buf);
    std::snprintf(buf, sizeof buf, "%.3f", s->page_width * s->unit_factor / s->scale);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, 1029), buf);
    std::snprintf(buf, sizeof buf, "%g", s->scale);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, 1033), buf);
    std::snprintf(buf, sizeof buf, "%d", s->copies);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, 1032), buf);
}

}  // namespace

long docinfo_list_dlg_cb(WINDOW dlg, EVENT* ev)
{
    constexpr int LIST = 1030;
    switch (ev->type) {
    case E_CREATE: {
        double font_factor = 1.0;
        ini_read_double(app_get_ini_section(), "SizeFactorFontDocInfo", &font_factor, 1.0);
        WINDOW list = xvt_win_get_ctl(dlg, LIST);
        // A factor of zero or less from the settings is replaced by 1.
        g_list_font = list_font(font_factor > 0 ? font_factor : 1.0);
        if (list && g_list_font) xvt_ctl_set_font(list, g_list_font);
        double dialog_factor = 1.0;
        ini_read_double(app_get_ini_section(), "SizeFactorDialogDocInfo", &dialog_factor, 1.0);
        // The dialog can only be enlarged; factors up to 1 leave it as the resource defines it.
        if (dialog_factor > 1.0) scale_dialog(dlg, dialog_factor);
        show_fields(dlg);
        xvt_list_clear(list);
        for (const std::string& line : docinfo_list_lines()) xvt_list_add(list, -1, line.c_str());
        dlg_restore_pos(dlg, DLG_DOCINFO_LIST);
        break;
    }
    case E_CONTROL:
        // The list is for reading only, so a selection made by a click is removed at once.
        if (ev->v.ctl.id == LIST) xvt_list_clear_sel(xvt_win_get_ctl(dlg, LIST));
        if (ev->v.ctl.id != 1) break;
        [[fallthrough]];
    case E_CLOSE:
        // The position has to be saved while the window still exists.
        dlg_save_pos(dlg, DLG_DOCINFO_LIST);
        xvt_vobj_destroy(dlg);
        break;
    case E_DESTROY:
        // Released here rather than on closing, so the font goes whichever way the window is
        // ended.
        if (g_list_font) xvt_font_destroy(g_list_font);
        g_list_font = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

int docinfo_show_list()
{
    const DocInfoState* s = docinfo_state();
    if (!s || !s->document) return -10;
    xvt_dlg_create_res(WD_MODAL, DLG_DOCINFO_LIST, EM_ALL, docinfo_list_dlg_cb, 0);
    return 0;
}

// ---------------------------------------------------------------- file

int docinfo_save_file()
{
    const DocInfoState* s = docinfo_state();
    if (!s) return -10;
    const char* section = app_get_ini_section();
    char last_dir[256] = "";
    if (ini_get_file()) ini_read_string(section, "DocInfo_LastDir", last_dir, sizeof last_dir, "");
    char path[1024];
    // The proposal is the last directory and the document's name, or the name alone on first use.
    // The same buffer is handed to the dialog and read again for the chosen path.
    std::snprintf(path, sizeof path, "%s%s%s", last_dir, last_dir[0] ? "/" : "", s->doc_name);
    const std::string filter = res(STR_QIF_FILTER) + res(STR_ALL_FILTER);
    HostFileRec rec{HOSTREC_FILE, static_cast<int32_t>(sizeof rec),
                    path,         static_cast<int32_t>(sizeof path),
                    STR_SAVE_AS,  filter.c_str()};
    PluginHostFn host = plugin_host_entry();
    // Any answer but 2 counts as no choice: -2 is returned, and neither the settings nor a file
    // are touched.
    if (!host || host(0x104, &rec, nullptr) != 2) return -2;
    std::string chosen = path;
    // The directory is remembered before writing, so it is kept even when the file cannot be
    // written. "/docs/sign.QIF" stores "/docs".
    const size_t slash = chosen.find_last_of('/');
    if (slash != std::string::npos && ini_get_file())
        ini_write_string(section, "DocInfo_LastDir", chosen.substr(0, slash).c_str());
    // A name typed without extension gets the filter's ".QIF".
    const std::string file_part = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    // Only the file name is searched, so a dot in a directory name does not count. Any dot in the
    // name does: "sign.2" stays as typed.
    if (file_part.find('.') == std::string::npos) {
        // Takes the filter's first dot and the three characters after it, so the resource string
        // must name the wanted extension first.
        const size_t dot = filter.find('.');
        if (dot != std::string::npos) chosen += filter.substr(dot, 4);
    }
    const int rc = docinfo_write_qif(chosen.c_str());
    // Only a failed write is reported here; -10 for no entries goes to the caller without a
    // message.
    if (rc == -20) dlg_message_res_value(STR_NOT_SAVED, chosen.c_str());
    return rc;
}
