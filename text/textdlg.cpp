// The text dialog (the whole dialog and its attribute variant), the text
// tool in its dialog form, the value the dialog computes so that a text
// fits, and the text options dialog.
#include "text/textdlg.h"

#include "core/textcode.h"
#include "core/calcedit.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/ini.h"
#include "document/paintface.h"
#include "document/rescheck.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "fonts/fontmgr.h"
#include "fonts/fontpreview.h"
#include "platform/toolkit/xvt.h"
#include "geometry/spline.h"
#include "geometry/geom.h"
#include "fonts/glyph.h"
#include "render/draw.h"
#include "text/tedit.h"
#include "text/textlayout.h"
#include "text/text.h"
#include "document/doccontext.h"
#include "document/objplace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr double FINE_STEP = 0.05;  // a fine-spacing code, in character heights
constexpr double MIN_LENGTH = 0.001;
constexpr double MIN_WIDTH_FACTOR = 0.1;
constexpr double MAX_WIDTH_FACTOR = 10.0;
constexpr int32_t WINKIND_NO_POSITION = 0x800;
constexpr int STR_FONT_MISSING = 2383;  // "Die Schrift '%s' fehlt ..."

enum TextCtl {
    TC_TEXT = 4,
    TC_HEIGHT = 5,
    TC_WIDTH = 6,
    TC_WIDTH_FACTOR = 7,
    TC_SPACING = 8,
    TC_X = 9,
    TC_Y = 10,
    TC_LINE_SPACING = 11,
    TC_ALIGN_FIRST = 12,  // 12 .. 15
    TC_CALC_FIRST = 16,   // 16 .. 19
    TC_SPACING_ABS = 20,
    TC_SPACING_REL = 21,
    TC_SLANT = 22,
    TC_FONT_LIST = 23,
    TC_LABEL = 27,
    TC_FONT_NAME = 28,
    TC_OPTIONS = 29,
    TC_DIR = 30,
    TC_SAMPLE = 39,
    TC_PREVIEW = 24,
    TC_STEP_FIRST = 80,
    TC_STEP_SECOND = 81,
    TC_OK = 25,
    TC_CANCEL = 26,
};

enum OptCtl { OC_ANCHOR_FIRST = 4, OC_UNSCALED = 7 };

// -------------------------------------------------------- code pages

// Texts are stored in the OEM code page with the euro sign as 0xFE; the
// dialog shows them in the program's own (Windows-1252, euro 0x80).
std::string oem_to_display(const char* s)
{
    return textcode_text_from_stored(s);
}

std::string display_to_oem(const std::string& s)
{
    return textcode_text_to_stored(s, nullptr);
}

// Single CR line ends become CR LF; a lone LF (as the edit control gives
// it) becomes CR LF as well.
std::string crlf(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// ------------------------------------------------------------- state

struct TextDlg {
    DocContext* doc;
    DocObject* obj;
    DocObject saved;  // the object as it was, for Cancel and the undo record
    bool attr;        // the attribute variant
    bool placing;     // a new text being placed by the text tool
    double remembered_height;
    int32_t computed;
    std::string text;  // OEM, CR LF line ends
    bool text_changed;
    bool fit_pending;  // the width factor or spacing was typed: the computed value follows when it is left
    TextFitValues v;
    char font_name[sizeof(DocObject::name)];
    char font_dir[sizeof(DocObject::style_name)];
    FontHandle* preview;       // the preview's font, opened without the cache
    long timer;                // the pending preview, XVT_TIMER_ERROR for none
    CCalcEditMorvek* calc[4];  // calculator fields: height, width, x, y
};

// The calculator fields of the dialog and what each stands for.
constexpr CalcEditRow CALC_FIELDS[4] = {
    {5, CALC_EDIT_HEIGHT},  // TC_HEIGHT
    {6, CALC_EDIT_WIDTH},   // TC_WIDTH
    {9, CALC_EDIT_X},       // TC_X
    {10, CALC_EDIT_Y},      // TC_Y
};

constexpr long PREVIEW_DELAY_MS = 200;
constexpr size_t SAMPLE_MAX = 20;

// The preview's sample: the sample field, else the text's first line,
// else "Aa" (at most 20 characters each).
std::string preview_sample(WINDOW dlg, const TextDlg& d)
{
    char buf[64] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, TC_SAMPLE), buf, SAMPLE_MAX + 1);
    std::string s = buf;
    if (s.empty()) {
        const std::string shown = oem_to_display(d.text.c_str());
        s = shown.substr(0, std::min(shown.find_first_of("\r\n"), SAMPLE_MAX));
    }
    if (s.empty()) s = "Aa";
    return s.substr(0, SAMPLE_MAX);
}

void draw_preview(WINDOW dlg, const TextDlg& d)
{
    if (!d.preview) return;
    const std::string s = preview_sample(dlg, d);
    ini_write_string(app_get_ini_section(), "FONT_EXAMPLE", s.c_str());
    // The font's codes are those of the stored texts.
    font_draw_preview(dlg, 0, TC_PREVIEW, d.preview, display_to_oem(s).c_str(), FONT_PREVIEW_TEXT);
}

// Reopens the preview font after a change of font and draws the preview.
void reopen_preview(WINDOW dlg, TextDlg& d)
{
    if (d.preview) font_close(d.preview);
    d.preview = nullptr;
    if (d.font_name[0]) {
        char name[sizeof d.font_name];
        std::snprintf(name, sizeof name, "%s", d.font_name);
        d.preview = font_open(FONT_LIST_FONTS, name, d.font_dir, 0);
    }
    draw_preview(dlg, d);
}

// Steps the first or the second character of the sample to the next one
// with a visible glyph.
void step_sample(WINDOW dlg, TextDlg& d, int which, const EVENT* ev)
{
    if (!d.preview) return;
    std::string s = preview_sample(dlg, d);
    if (s.size() < size_t(which + 1)) s.resize(size_t(which + 1), 'a');
    // The glyphs are stepped through in the font's codes, those of the
    // stored texts; the field shows the program's own.
    int code = uint8_t(display_to_oem(s.substr(size_t(which), 1))[0]);
    int step = 0;
    switch (ev->v.ctl.ci.v.scroll.what) {
    case SC_LINE_UP:
        step = -1;
        break;
    case SC_LINE_DOWN:
        step = 1;
        break;
    case SC_PAGE_UP:
        step = -5;
        break;
    case SC_PAGE_DOWN:
        step = 5;
        break;
    case SC_THUMB:
    case SC_THUMBTRACK:
        code = std::clamp(int(ev->v.ctl.ci.v.scroll.pos), 32, 255);
        break;
    default:
        return;
    }
    if (step != 0 && font_next_glyph_char(d.preview, step, &code) != 0) return;
    const char stepped[2] = {char(std::clamp(code, 32, 255)), 0};
    s[size_t(which)] = oem_to_display(stepped)[0];
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_SAMPLE), s.c_str());
    draw_preview(dlg, d);
}

TextDlg* g_open = nullptr;  // the dialog being run (for nested option dialogs)

double unit_of(const TextDlg& d)
{
    return text_unit_factor(d.doc ? d.doc->unit : 0);
}

// The widest line of the text as it stands in the dialog, with the font
// and values of the dialog.
bool measure(const TextDlg& d, TextLineMeasure* m)
{
    return text_fit_measure(d.obj, d.text.c_str(), d.font_name, d.font_dir, d.v, m);
}

// One of the numeric fields of the size (height, width, width factor,
// spacing, line spacing) shows its value in the display unit.
void show_value(WINDOW dlg, const TextDlg& d, int id)
{
    const double f = unit_of(d);
    switch (id) {
    case TC_HEIGHT:
        dlg_set_length(dlg, id, d.v.height, f);
        break;
    case TC_WIDTH:
        dlg_set_length(dlg, id, d.v.width, f);
        break;
    case TC_WIDTH_FACTOR:
        dlg_set_double(dlg, id, d.v.width_factor * 100);
        break;
    case TC_SPACING:
        if (d.v.spacing_mode == TEXT_SPACING_MM)
            dlg_set_length(dlg, id, d.v.spacing, f);
        else
            dlg_set_double(dlg, id, d.v.spacing);
        break;
    case TC_LINE_SPACING:
        dlg_set_length(dlg, id, d.obj->tail.text.line_spacing, f);
        break;
    default:
        break;
    }
}

void show_values(WINDOW dlg, const TextDlg& d)
{
    for (int id : {TC_HEIGHT, TC_WIDTH, TC_WIDTH_FACTOR, TC_SPACING, TC_LINE_SPACING}) show_value(dlg, d, id);
}

// The field the user left shows its value, and so do the values that
// follow from it (the computed one, the line spacing). The other fields
// keep their text: the next field may already hold what the user typed
// there, not yet taken.
void show_left_field(WINDOW dlg, const TextDlg& d, int id)
{
    static constexpr int COMPUTED_FIELD[] = {TC_HEIGHT, TC_WIDTH, TC_WIDTH_FACTOR, TC_SPACING};
    show_value(dlg, d, id);
    show_value(dlg, d, COMPUTED_FIELD[std::clamp(d.computed, 0, 3)]);
    show_value(dlg, d, TC_LINE_SPACING);
}

// Computes the chosen value; a changed height sets the line spacing to
// 1.5 heights.
void recompute(WINDOW dlg, TextDlg& d)
{
    TextLineMeasure m{};
    const bool measured = measure(d, &m);
    text_fit_compute(&d.v, d.computed, m, measured);
    if (d.v.height != d.remembered_height) {
        d.obj->tail.text.line_spacing = 1.5 * d.v.height;
        d.remembered_height = d.v.height;
    }
    if (dlg) show_values(dlg, d);
}

void check_radio(WINDOW dlg, int first, int count, int id)
{
    WINDOW radios[4];
    for (int i = 0; i < count; ++i) radios[i] = xvt_win_get_ctl(dlg, first + i);
    xvt_ctl_check_radio_button(radios[id - first], radios, count);
}

// The fonts of the dialog's directory, named as the font lists name them
// (a file without its extension). The first one not below the font name
// is selected; a text without a font takes it, so that what the dialog
// shows is what OK takes.
void fill_fonts(WINDOW dlg, TextDlg& d)
{
    WINDOW list = xvt_win_get_ctl(dlg, TC_FONT_LIST);
    if (!list) return;
    xvt_list_clear(list);
    font_dirs_refresh(FONT_LIST_FONTS);
    FontDir dir{};
    if (font_dir_get(FONT_LIST_FONTS, d.font_dir, &dir, 1) != 0 || !dir.entries) return;
    const int32_t n = arry_count(dir.entries);
    int sel = -1;
    int index = 0;
    std::string first;
    for (int32_t i = 0; i < n; ++i) {
        FontEntry e{};
        if (arry_get(dir.entries, i, &e) != 0 || !(e.kind & FONT_KIND_TEXT)) continue;
        std::string name = e.name;
        if (!(dir.flags & FONTDIR_VIRTUAL)) name = name.substr(0, name.find('.'));
        xvt_list_add(list, -1, name.c_str());
        if (sel < 0 && strcasecmp(name.c_str(), d.font_name) >= 0) {
            sel = index;
            first = name;
        }
        ++index;
    }
    if (sel < 0) return;
    xvt_list_set_sel(list, sel, true);
    if (!d.font_name[0]) {
        std::snprintf(d.font_name, sizeof d.font_name, "%s", first.c_str());
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_FONT_NAME), d.font_name);
    }
}

// A text without font and directory starts in the first directory that
// holds text fonts (the own font directory of a fresh installation is
// empty, the installed fonts come after it).
void first_font_dir(TextDlg& d)
{
    if (d.font_name[0] || d.font_dir[0]) return;
    font_dirs_refresh(FONT_LIST_FONTS);
    ArryHeader* dirs = font_dirs_get(FONT_LIST_FONTS);
    const int32_t n = dirs ? arry_count(dirs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        FontDir dir{};
        if (arry_get(dirs, i, &dir) != 0 || !dir.entries) continue;
        for (int32_t k = 0; k < arry_count(dir.entries); ++k) {
            FontEntry e{};
            if (arry_get(dir.entries, k, &e) != 0 || !(e.kind & FONT_KIND_TEXT)) continue;
            std::snprintf(d.font_dir, sizeof d.font_dir, "%s", dir.name);
            return;
        }
    }
}

void fill_dirs(WINDOW dlg, const TextDlg& d)
{
    WINDOW combo = xvt_win_get_ctl(dlg, TC_DIR);
    if (!combo) return;
    xvt_list_clear(combo);
    ArryHeader* dirs = font_dirs_get(FONT_LIST_FONTS);
    const int32_t n = dirs ? arry_count(dirs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        FontDir dir{};
        if (arry_get(dirs, i, &dir) == 0) xvt_list_add(combo, -1, dir.name);
    }
    xvt_vobj_set_title(combo, d.font_dir);
}

void go_to(WINDOW dlg, int ctl)
{
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (!c) return;
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}

// Runs and lines that hold what the dialog cannot show: more than one run,
// a run of its own size or offset, or lines of different spacings (the
// first line's spacing is not used).
// A single run and lines of one spacing say what the object's own fields
// say, so losing them loses nothing and is not asked.
bool own_layout(const ObjTextTail& t)
{
    if (t.run_count > 1) return true;
    if (t.run_count == 1 && t.runs) {
        const TextAttr& a = t.runs[0];
        const auto differs = [](double v, double plain) { return std::fabs(v - plain) > 1e-9; };
        if (differs(a.size_factor, 1.0) || differs(a.width_factor, 1.0) || differs(a.x_offset, 0.0) ||
            differs(a.y_offset, 0.0))
            return true;
    }
    if (!t.lines) return false;
    const int n = std::min(t.line_count, t.line_capacity);
    for (int i = 2; i < n; ++i)
        if (t.lines[i].spacing != t.lines[1].spacing) return true;
    return false;
}

void refuse(WINDOW dlg, int ctl, const char* message)
{
    dlg_message("%s", message);
    go_to(dlg, ctl);
}

// The dialog offered for a text whose font is missing names that font in
// its title.
void name_missing_font(WINDOW dlg, const TextDlg& d)
{
    const char* missing = obj_resource_missing();
    if (!(d.saved.flags & OBJF_OUTLINE) || !missing[0]) return;
    char title[512] = "";
    dlg_res_fill(STR_FONT_MISSING, missing, title, sizeof title);
    xvt_vobj_set_title(dlg, title);
}

void on_create(WINDOW dlg, TextDlg& d)
{
    name_missing_font(dlg, d);
    calc_edits_create(dlg, CALC_FIELDS, 4, d.calc);
    const int32_t mode = d.doc ? d.doc->text_dialog_mode : 0;
    if (mode & TEXT_DLG_MODE_NO_LINE_SPACING) xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, TC_LINE_SPACING), false);
    first_font_dir(d);
    fill_dirs(dlg, d);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_FONT_NAME), d.font_name);
    fill_fonts(dlg, d);
    if (!d.attr) {
        check_radio(dlg, TC_CALC_FIRST, 4, TC_CALC_FIRST + std::clamp(d.computed, 0, 3));
        check_radio(dlg, TC_ALIGN_FIRST, 4, TC_ALIGN_FIRST + std::clamp(d.obj->text_align, 0, 3));
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_TEXT), oem_to_display(d.text.c_str()).c_str());
    }
    check_radio(dlg, TC_SPACING_ABS, 2, TC_SPACING_ABS + (d.v.spacing_mode ? 1 : 0));
    const double f = unit_of(d);
    dlg_set_length(dlg, TC_X, d.obj->x, f);
    dlg_set_length(dlg, TC_Y, d.obj->y, f);
    dlg_set_double(dlg, TC_SLANT, d.obj->tail.text.italic_angle);
    show_values(dlg, d);
    const bool no_position = (d.doc && (d.doc->kind & WINKIND_NO_POSITION)) || (d.doc && d.doc->creating);
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, TC_X), !no_position);
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, TC_Y), !no_position);
    char sample[64] = "";
    ini_read_string(app_get_ini_section(), "FONT_EXAMPLE", sample, 21, "");
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_SAMPLE), sample);
    if (d.text.empty()) d.text_changed = true;
    d.timer = d.font_name[0] ? xvt_timer_create(dlg, PREVIEW_DELAY_MS) : XVT_TIMER_ERROR;
    // The focus where the user types first: the text, or in the attribute
    // variant (its text is typed on the drawing) the height, selected.
    if (d.attr)
        go_to(dlg, TC_HEIGHT);
    else if (WINDOW text = xvt_win_get_ctl(dlg, TC_TEXT))
        xvt_scr_set_focus_vobj(text);
}

// The values OK takes from fields that the dialog itself only shows: a
// field whose text the user left as it was gives the object's own value.
struct Placement {
    double x, y, line_spacing, slant;
};

Placement placement_of(WINDOW dlg, const TextDlg& d)
{
    const DocObject& o = *d.obj;
    const double f = unit_of(d);
    Placement p{o.x, o.y, o.tail.text.line_spacing, dlg_get_double_kept(dlg, TC_SLANT, o.tail.text.italic_angle)};
    if (xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, TC_X))) {
        p.x = dlg_get_length_kept(dlg, TC_X, f, o.x);
        p.y = dlg_get_length_kept(dlg, TC_Y, f, o.y);
    }
    if (xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, TC_LINE_SPACING)))
        p.line_spacing = dlg_get_length_kept(dlg, TC_LINE_SPACING, f, o.tail.text.line_spacing);
    return p;
}

// Whether OK would change the object: its text, font, size, spacing,
// place and the choices made on it (alignment, anchor, options).
bool changes_object(WINDOW dlg, const TextDlg& d)
{
    const DocObject& was = d.saved;
    const ObjTextTail& t = was.tail.text;
    const Placement at = placement_of(dlg, d);
    const double width_factor = was.width_factor != 0 ? was.width_factor : 1.0;
    return (!d.attr && d.text_changed) || std::strcmp(d.font_name, was.name) != 0 ||
           std::strcmp(d.font_dir, was.style_name) != 0 || d.v.height != was.height ||
           d.v.width != was.width || d.v.width_factor != width_factor || d.v.spacing != t.letter_spacing ||
           d.v.spacing_mode != t.spacing_mode || at.x != was.x || at.y != was.y ||
           at.line_spacing != t.line_spacing || at.slant != t.italic_angle || d.obj->text_align != was.text_align ||
           d.obj->vref != was.vref || d.obj->flags != was.flags;
}

// The choices the dialog makes on the object as they are made (alignment,
// anchor, options, the line spacing that follows the height).
struct LiveChoices {
    int32_t align, vref;
    uint32_t flags;
    double line_spacing;
};

LiveChoices live_choices(const DocObject& o)
{
    return LiveChoices{o.text_align, o.vref, o.flags, o.tail.text.line_spacing};
}

void put_live_choices(DocObject& o, const LiveChoices& c)
{
    o.text_align = c.align;
    o.vref = c.vref;
    o.flags = c.flags;
    o.tail.text.line_spacing = c.line_spacing;
}

// Opens the undo record of the change: its state before is the object as
// the dialog found it, the choices made on it meanwhile not yet taken, and
// it holds every field the dialog changes (the font's name and directory
// with them), so that undo brings all of them back together.
void begin_change_record(const TextDlg& d)
{
    const LiveChoices now = live_choices(*d.obj);
    put_live_choices(*d.obj, live_choices(d.saved));
    undo_begin_objects(d.doc, d.obj,
                       URF_POSITION | URF_COMMON | URF_NAMES | URF_TEXT_LAYOUT | URF_TEXT_CONTENT | URF_WITH_FLAGS,
                       TEXT_ACT_CHANGE);
    put_live_choices(*d.obj, now);
}

// The OK of the dialog: 1 when the dialog may close.
bool on_ok(WINDOW dlg, TextDlg& d)
{
    char message[320];
    const int field = text_dlg_check_values(d.v, d.font_name, message, sizeof message);
    if (field) {
        refuse(dlg, field, message);
        return false;
    }
    FontHandle* font = font_open(FONT_LIST_FONTS, d.font_name, d.font_dir, 0);
    if (!font) {
        std::snprintf(message, sizeof message, "Schrift '%s' nicht installiert !", d.font_name);
        refuse(dlg, TC_FONT_NAME, message);
        return false;
    }
    font_close(font);
    // Nothing to take: the object stays as it was, runs and lines with it.
    if (!d.placing && !changes_object(dlg, d)) return true;
    if (!d.attr) {
        DocObject probe = *d.obj;
        std::string copy = d.text;
        probe.tail.text.text = copy.data();
        probe.tail.text.line_widths = nullptr;
        text_count_lines(&probe);
        std::free(probe.tail.text.line_widths);
        if (d.v.width <= 0 || (d.text_changed && (d.text.empty() || probe.tail.text.line_count <= 0))) {
            refuse(dlg, TC_TEXT, "Es wurde kein Text eingegeben !");
            return false;
        }
        // A text with runs or with lines of their own spacing loses them,
        // unless the object says to keep them.
        const bool layout = own_layout(d.obj->tail.text);
        if (layout && !(d.saved.flags & OBJF_RUN_SUBST) &&
            dlg_yes_no(1, "%s", "Text-Modifikationen werden gelöscht. Weiter ?") != 1)
            return false;
    }
    char* new_text = nullptr;
    if (!d.attr && d.text_changed) {
        new_text = static_cast<char*>(std::malloc(d.text.size() + 1));
        if (!new_text) {
            dlg_message("%s", "text:text_dlg:no memory to store text");
            return false;
        }
        std::memcpy(new_text, d.text.c_str(), d.text.size() + 1);
    }
    DocContext* doc = d.doc;
    DocObject* obj = d.obj;
    const bool record = doc && !d.placing && !(doc->kind & WINKIND_NO_POSITION);
    if (record) begin_change_record(d);
    // Runs and lines go (a single run and lines of one spacing without a
    // question: the object's own fields say the same).
    ObjTextTail& t = obj->tail.text;
    const bool layout = t.run_count > 1 || (t.line_count > 0 && t.lines);
    if (!d.attr && layout && !(d.saved.flags & OBJF_RUN_SUBST)) text_free_layout(doc, obj);
    char* old_text = nullptr;
    if (new_text) {
        old_text = t.text;
        t.text = new_text;
    }
    std::snprintf(obj->name, sizeof obj->name, "%s", d.font_name);
    std::snprintf(obj->style_name, sizeof obj->style_name, "%s", d.font_dir);
    obj->height = d.v.height;
    obj->width = d.v.width;
    obj->width_factor = d.v.width_factor;
    t.letter_spacing = d.v.spacing;
    t.spacing_mode = d.v.spacing_mode;
    const Placement at = placement_of(dlg, d);
    obj->x = at.x;
    obj->y = at.y;
    t.line_spacing = at.line_spacing;
    t.italic_angle = at.slant;
    if (t.run_count > 0 && t.runs && !(d.saved.flags & OBJF_RUN_SUBST)) {
        std::snprintf(t.runs[0].font_name, sizeof t.runs[0].font_name, "%s", d.font_name);
        std::snprintf(t.runs[0].font_dir, sizeof t.runs[0].font_dir, "%s", d.font_dir);
    }
    text_count_lines(obj);
    obj->contour_dirty = 1;
    text_measure(obj);
    if (record) undo_end_objects(doc, nullptr);
    if (doc) {
        DocTextDefaults& def = doc->object_defaults;
        std::snprintf(def.font_name, sizeof def.font_name, "%s", d.font_name);
        std::snprintf(def.font_dir, sizeof def.font_dir, "%s", d.font_dir);
        def.height = obj->height;
        def.width = obj->width;
        def.width_factor = obj->width_factor;
        def.letter_spacing = t.letter_spacing;
        def.spacing_mode = t.spacing_mode;
        def.text_align = obj->text_align;
        def.line_spacing = t.line_spacing;
        def.italic_angle = t.italic_angle;
        if (!d.attr) def.computed = d.computed;
    }
    std::free(old_text);
    return true;
}

// The text of the field: true when it differs from what the dialog held.
bool read_text(WINDOW dlg, TextDlg& d)
{
    char* buf = static_cast<char*>(std::calloc(TEXT_DLG_MAX_CHARS + 2, 1));
    if (!buf) return false;
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, TC_TEXT), buf, TEXT_DLG_MAX_CHARS + 2);
    std::string s = crlf(buf);
    std::free(buf);
    if (s.size() > size_t(TEXT_DLG_MAX_CHARS)) {
        s.resize(size_t(TEXT_DLG_MAX_CHARS));
        xvt_scr_beep();
    }
    // A character the text cannot hold is stored as the nearest one it
    // can, or left out: the user is told, and the field shows what the
    // text holds.
    TextcodeChanges changed;
    const std::string oem = textcode_text_to_stored(s, &changed);
    if (changed.replaced + changed.left_out > 0) {
        textcode_tell(changed);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_TEXT), oem_to_display(oem.c_str()).c_str());
    }
    if (oem == d.text) return false;
    d.text_changed = true;
    d.text = oem;
    return true;
}

void on_destroy(WINDOW, TextDlg& d)
{
    calc_edits_destroy(d.calc, 4);
    dlg_timer_stop(&d.timer);
    if (d.preview) font_close(d.preview);
    d.preview = nullptr;
}

// Height or width typed: the value computed from them follows, and a new
// height brings its line spacing.
void on_size_field(WINDOW dlg, TextDlg& d, int id, const EVENT* ev)
{
    double& held = id == TC_HEIGHT ? d.v.height : d.v.width;
    const double value = dlg_get_length_kept(dlg, id, unit_of(d), held);
    if (value != held) {
        held = value;
        if (value > MIN_LENGTH) recompute(nullptr, d);
    }
    if (dlg_edit_done_event(ev, id)) show_left_field(dlg, d, id);
}

// Width factor or letter spacing typed: the value is kept, and once the
// field is left the size follows.
void on_spacing_field(WINDOW dlg, TextDlg& d, int id, const EVENT* ev)
{
    double& held = id == TC_WIDTH_FACTOR ? d.v.width_factor : d.v.spacing;
    double value;
    if (id == TC_WIDTH_FACTOR) {
        const double percent = dlg_get_double_kept(dlg, id, held * 100);
        value = percent == held * 100 ? held : std::clamp(percent / 100.0, MIN_WIDTH_FACTOR, MAX_WIDTH_FACTOR);
    } else if (d.v.spacing_mode == TEXT_SPACING_MM)
        value = dlg_get_length_kept(dlg, id, unit_of(d), held);
    else
        value = dlg_get_double_kept(dlg, id, held);
    if (value != held) {
        held = value;
        d.fit_pending = true;
    }
    if (dlg_edit_done_event(ev, id)) {
        if (d.fit_pending) recompute(nullptr, d);
        d.fit_pending = false;
        show_left_field(dlg, d, id);
    }
}

// A font chosen in the list; a double click confirms the dialog.
void on_font_list(WINDOW dlg, TextDlg& d, const EVENT* ev)
{
    WINDOW list = xvt_win_get_ctl(dlg, TC_FONT_LIST);
    const int sel = xvt_list_get_sel_index(list);
    if (sel < 0) return;
    char name[sizeof d.font_name] = "";
    xvt_list_get_elt(list, sel, name, sizeof name);
    if (std::strcmp(name, d.font_name) != 0) {
        std::snprintf(d.font_name, sizeof d.font_name, "%s", name);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, TC_FONT_NAME), name);
        reopen_preview(dlg, d);
        recompute(dlg, d);
    }
    if (ev->v.ctl.ci.v.lbox.dbl_click && on_ok(dlg, d)) dlg_end_ok(dlg);
}

// A font name typed: the list selects the entry of that name.
void on_font_name(WINDOW dlg, TextDlg& d)
{
    char typed[sizeof d.font_name] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, TC_FONT_NAME), typed, sizeof typed);
    if (strcasecmp(typed, d.font_name) == 0) return;
    WINDOW list = xvt_win_get_ctl(dlg, TC_FONT_LIST);
    char entry[sizeof d.font_name];
    std::snprintf(entry, sizeof entry, "%s", typed);
    const int index = dlg_list_select_text(list, entry, sizeof entry, 1);
    if (index >= 0) {
        std::snprintf(d.font_name, sizeof d.font_name, "%s", entry);
        reopen_preview(dlg, d);
        recompute(dlg, d);
    }
}

void on_font_dir(WINDOW dlg, TextDlg& d)
{
    char dir[sizeof d.font_dir] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, TC_DIR), dir, sizeof dir);
    if (std::strcmp(dir, d.font_dir) == 0) return;
    std::snprintf(d.font_dir, sizeof d.font_dir, "%s", dir);
    fill_fonts(dlg, d);
}

// The options dialog: the anchor and the unscaled kerning.
void on_options(WINDOW dlg, TextDlg& d)
{
    int16_t unscaled = (d.obj->flags & OBJF_KERN_UNSCALED) ? 1 : 0;
    int32_t anchor = d.obj->vref;
    if (!textopt_dlg(d.doc, &anchor, &unscaled)) return;
    d.obj->vref = anchor;
    if (unscaled)
        d.obj->flags |= OBJF_KERN_UNSCALED;
    else
        d.obj->flags &= ~uint32_t(OBJF_KERN_UNSCALED);
    d.v.kern_unscaled = unscaled != 0;
    recompute(dlg, d);
}

// The radio groups: letter spacing mode, alignment, and the value computed.
void on_radio(WINDOW dlg, TextDlg& d, int id)
{
    if (id == TC_SPACING_ABS || id == TC_SPACING_REL) {
        d.v.spacing_mode = id - TC_SPACING_ABS;
        d.v.spacing = d.v.spacing_mode ? 100.0 : 0.0;
        check_radio(dlg, TC_SPACING_ABS, 2, id);
        recompute(dlg, d);
    } else if (id >= TC_ALIGN_FIRST && id < TC_ALIGN_FIRST + 4) {
        d.obj->text_align = id - TC_ALIGN_FIRST;
        check_radio(dlg, TC_ALIGN_FIRST, 4, id);
    } else {
        d.computed = id - TC_CALC_FIRST;
        check_radio(dlg, TC_CALC_FIRST, 4, id);
        go_to(dlg, d.computed == TEXT_CALC_HEIGHT ? TC_WIDTH : TC_HEIGHT);
        recompute(dlg, d);
    }
}

void on_control(WINDOW dlg, TextDlg& d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    calc_edits_evaluate(d.doc, dlg, CALC_FIELDS, 4, d.calc, id);
    switch (id) {
    case TC_TEXT:
        if (read_text(dlg, d)) recompute(nullptr, d);
        break;
    case TC_HEIGHT:
    case TC_WIDTH:
        on_size_field(dlg, d, id, ev);
        break;
    case TC_WIDTH_FACTOR:
    case TC_SPACING:
        on_spacing_field(dlg, d, id, ev);
        break;
    case TC_SPACING_ABS:
    case TC_SPACING_REL:
    case TC_ALIGN_FIRST:
    case TC_ALIGN_FIRST + 1:
    case TC_ALIGN_FIRST + 2:
    case TC_ALIGN_FIRST + 3:
    case TC_CALC_FIRST:
    case TC_CALC_FIRST + 1:
    case TC_CALC_FIRST + 2:
    case TC_CALC_FIRST + 3:
        on_radio(dlg, d, id);
        break;
    case TC_FONT_LIST:
        on_font_list(dlg, d, ev);
        break;
    case TC_FONT_NAME:
        on_font_name(dlg, d);
        break;
    case TC_DIR:
        on_font_dir(dlg, d);
        break;
    case TC_OPTIONS:
        on_options(dlg, d);
        break;
    case TC_SAMPLE:
        draw_preview(dlg, d);
        break;
    case TC_STEP_FIRST:
    case TC_STEP_SECOND:
        step_sample(dlg, d, id - TC_STEP_FIRST, ev);
        break;
    default:
        break;
    }
}

long text_dlg(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<TextDlg> STAGES{
        .place = TEXT_DLG_FULL,
        .create = on_create,
        .control = [](WINDOW w, TextDlg& d, EVENT* e) { on_control(w, d, e); },
        .confirm = on_ok,
        .update = [](WINDOW w, TextDlg& d) { draw_preview(w, d); },
        .destroy = on_destroy,
        .close_cancels = true,
        .timer =
            [](WINDOW w, TextDlg& d) {
                dlg_timer_stop(&d.timer);
                reopen_preview(w, d);
            },
        .ok_id = TC_OK,
        .cancel_id = TC_CANCEL,
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

// The options dialog's values.
struct TextOptions {
    int32_t anchor;
    int16_t unscaled;
    bool with_flag;
};

void options_create(WINDOW dlg, TextOptions& o)
{
    check_radio(dlg, OC_ANCHOR_FIRST, 3, OC_ANCHOR_FIRST + std::clamp(o.anchor, 0, 2));
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OC_UNSCALED), o.unscaled != 0);
    if (!o.with_flag) xvt_vobj_set_visible(xvt_win_get_ctl(dlg, OC_UNSCALED), false);
}

void options_control(WINDOW dlg, TextOptions& o, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id >= OC_ANCHOR_FIRST && id < OC_ANCHOR_FIRST + 3) {
        o.anchor = id - OC_ANCHOR_FIRST;
        check_radio(dlg, OC_ANCHOR_FIRST, 3, id);
    } else if (id == OC_UNSCALED) {
        o.unscaled = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, OC_UNSCALED)) ? 1 : 0;
    }
}

constexpr DlgStages<TextOptions> OPTION_STAGES{
    .place = TEXT_DLG_OPTIONS, .create = options_create, .control = options_control};

}  // namespace

// ------------------------------------------------------------ values

double text_unit_factor(int32_t unit)
{
    switch (unit) {
    case 1:
        return 0.039370078;
    case 2:
        return 2.83464567;
    default:
        return 1.0;
    }
}

void text_fit_compute(TextFitValues* v, int32_t which, const TextLineMeasure& m, bool measured)
{
    if (!v) return;
    const bool rel = v->spacing_mode == 1;
    if (!measured) {
        switch (which) {
        case TEXT_CALC_HEIGHT:
            v->height = 0;
            break;
        case TEXT_CALC_WIDTH:
            v->width = 0;
            break;
        case TEXT_CALC_WIDTH_FACTOR:
            v->width_factor = 1;
            break;
        case TEXT_CALC_SPACING:
            v->spacing = rel ? 100.0 : 0.0;
            break;
        default:
            break;
        }
        return;
    }
    const double A = m.advance, K = m.kerning, f = m.fine;
    const double gaps = m.glyphs - 1;
    const double e = rel ? 0.0 : v->spacing;
    const double k = rel ? v->spacing / 100.0 : 1.0;
    const double h = v->height, W = v->width, w = v->width_factor;
    const double kw = v->kern_unscaled ? 1.0 : w;  // the factor of the pair spacing
    switch (which) {
    case TEXT_CALC_HEIGHT: {
        const double div = (FINE_STEP * f + A) * w + K * k * kw;
        v->height = div != 0 ? (W - gaps * e) / div : 0.0;
        break;
    }
    case TEXT_CALC_WIDTH:
        v->width = w * A * h + K * k * h * kw + FINE_STEP * h * f * w + gaps * e;
        break;
    case TEXT_CALC_WIDTH_FACTOR: {
        double num = W - gaps * e;
        double div = A * h + FINE_STEP * h * f;
        if (v->kern_unscaled)
            num -= h * K * k;
        else
            div += h * K * k;
        v->width_factor = div != 0 ? num / div : 1.0;
        break;
    }
    case TEXT_CALC_SPACING:
        if (rel) {
            if (h == 0 || w == 0 || K == 0) {
                v->spacing = 100;
            } else {
                v->spacing = 100 * (W - h * w * (FINE_STEP * f + A)) / (K * h);
                if (!v->kern_unscaled) v->spacing /= w;
            }
        } else {
            v->spacing = m.glyphs < 2 ? 0.0 : (W - h * w * (FINE_STEP * f + A) - h * K * k * kw) / gaps;
        }
        break;
    default:
        break;
    }
}

bool text_fit_measure(const DocObject* obj, const char* text, const char* font_name, const char* font_dir,
                      const TextFitValues& v, TextLineMeasure* m)
{
    if (!obj || !m || !text || !*text || !font_name || !font_name[0]) return false;
    char name[sizeof obj->name];
    std::snprintf(name, sizeof name, "%s", font_name);
    FontHandle* font = font_open(FONT_LIST_FONTS, name, font_dir, 0);
    if (!font) return false;
    DocObject scratch = *obj;
    std::string copy = text;
    scratch.tail.text.text = copy.data();
    scratch.tail.text.line_widths = nullptr;
    scratch.tail.text.line_count = 0;
    scratch.tail.text.run_count = 0;
    scratch.tail.text.runs = nullptr;
    std::snprintf(scratch.name, sizeof scratch.name, "%s", font_name);
    std::snprintf(scratch.style_name, sizeof scratch.style_name, "%s", font_dir);
    scratch.height = v.height;
    scratch.width_factor = v.width_factor;
    scratch.tail.text.letter_spacing = v.spacing;
    scratch.tail.text.spacing_mode = v.spacing_mode;
    text_count_lines(&scratch);
    const bool ok = scratch.tail.text.line_count > 0 &&
                    text_widest_line(&scratch, font, &m->advance, &m->kerning, &m->glyphs, &m->fine) == 0;
    std::free(scratch.tail.text.line_widths);
    font_close(font);
    return ok;
}

double text_fit_width(const DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT || !obj->tail.text.text) return 0.0;
    TextFitValues v{obj->height,
                    0.0,
                    obj->width_factor != 0 ? obj->width_factor : 1.0,
                    obj->tail.text.letter_spacing,
                    obj->tail.text.spacing_mode,
                    (obj->flags & OBJF_KERN_UNSCALED) != 0};
    TextLineMeasure m{};
    const std::string text = crlf(obj->tail.text.text);
    if (!text_fit_measure(obj, text.c_str(), obj->name, obj->style_name, v, &m)) return 0.0;
    text_fit_compute(&v, TEXT_CALC_WIDTH, m, true);
    return v.width;
}

int text_dlg_check_values(const TextFitValues& v, const char* font_name, char* message, int size)
{
    if (!font_name || !font_name[0]) {
        std::snprintf(message, size_t(size), "%s", "Es wurde keine Schriftart eingegeben !");
        return TC_FONT_NAME;
    }
    if (!(v.height > 0)) {
        std::snprintf(message, size_t(size), "%s", "Es wurde eine falscheSchrifthöhe eingegeben !");
        return TC_HEIGHT;
    }
    // The width factor is compared in whole hundredths of a percent, so
    // that 1000 % read from the field is never refused by rounding.
    const double percent = std::round(v.width_factor * 10000.0) / 100.0;
    if (percent < MIN_WIDTH_FACTOR * 100 || percent > MAX_WIDTH_FACTOR * 100) {
        std::snprintf(message, size_t(size), "Breitenfaktor nicht im zugelassenen Bereich (%d .. %d %%) !",
                      int(MIN_WIDTH_FACTOR * 100), int(MAX_WIDTH_FACTOR * 100));
        return TC_WIDTH_FACTOR;
    }
    return 0;
}

// ------------------------------------------------------------ dialogs

int16_t text_dlg_open(DocContext* doc)
{
    if (!doc || !doc->current_object || doc->current_object->type != OBJ_TEXT) return 0;
    DocObject* obj = doc->current_object;
    const bool attr = (doc->text_dialog_mode & TEXT_DLG_MODE_ATTR) != 0;
    const char* stored = obj->tail.text.text ? obj->tail.text.text : "";
    if (!attr && std::strlen(stored) > size_t(TEXT_DLG_MAX_CHARS)) {
        dlg_message("Der Text ist zu lang für den Textdialog (%d Zeichen, höchstens %d) !", int(std::strlen(stored)),
                    int(TEXT_DLG_MAX_CHARS));
        return 0;
    }
    auto* d = new (std::nothrow) TextDlg{};
    if (!d) {
        dlg_message("%s", "text_dlg: not enough memory");
        return 0;
    }
    d->doc = doc;
    d->obj = obj;
    d->saved = *obj;
    d->timer = XVT_TIMER_ERROR;
    d->attr = attr;
    d->placing = doc->placing != 0;
    d->remembered_height = obj->height;
    d->computed = attr ? TEXT_CALC_WIDTH : doc->object_defaults.computed;
    d->text = crlf(stored);
    d->v = TextFitValues{obj->height,
                         obj->width,
                         obj->width_factor != 0 ? obj->width_factor : 1.0,
                         obj->tail.text.letter_spacing,
                         obj->tail.text.spacing_mode,
                         (obj->flags & OBJF_KERN_UNSCALED) != 0};
    std::snprintf(d->font_name, sizeof d->font_name, "%s", obj->name);
    std::snprintf(d->font_dir, sizeof d->font_dir, "%s", obj->style_name);
    TextDlg* outer = g_open;
    g_open = d;
    const int16_t ok = int16_t(dlg_run_modal(attr ? TEXT_DLG_ATTR : TEXT_DLG_FULL, text_dlg, reinterpret_cast<long>(d)));
    g_open = outer;
    if (!ok) {
        // Cancel: every field as it was (the dialog changes the alignment,
        // the anchor and the options as they are chosen).
        *obj = d->saved;
    }
    delete d;
    if (ok && !doc->placing) {
        obj_invalidate(doc, obj, 1);
        doc_refresh_current_object(doc, 1);
    }
    return ok;
}

int16_t text_edit_dlg(DocContext* doc)
{
    const int16_t ok = text_dlg_open(doc);
    if (doc && doc->current_object) doc->current_object->contour_dirty = 1;
    return ok;
}

int16_t text_tool_place(DocContext* doc)
{
    if (!doc) return 0;
    return view_place_new_object(doc, OBJ_TEXT, int32_t(TEXT_ACT_INSERT), text_dlg_open, {});
}

int16_t textopt_dlg(DocContext*, int32_t* anchor, int16_t* unscaled)
{
    if (!anchor) return 0;
    auto* o = new (std::nothrow) TextOptions{*anchor, int16_t(unscaled ? *unscaled : 0), unscaled != nullptr};
    if (!o) {
        dlg_message("%s", "textopt_dlg_cb: no memory for statics !");
        return 0;
    }
    const int16_t ok =
        int16_t(dlg_run_modal(TEXT_DLG_OPTIONS, dlg_stages_handler<OPTION_STAGES>, reinterpret_cast<long>(o)));
    if (ok) {
        *anchor = o->anchor;
        if (unscaled) *unscaled = o->unscaled;
    }
    delete o;
    return ok;
}

// ------------------------------------------------------ sample layout

namespace {

struct SampleOut {
    DrawPoint6* out;
    int32_t capacity;
    int32_t count;
    void put(int code, double x, double y)
    {
        if (count >= capacity) return;
        auto clip = [](double v) { return int16_t(std::clamp(v, -32768.0, 32767.0)); };
        out[count++] = DrawPoint6{int16_t(code), clip(x), clip(y)};
    }
};

// The knots collected of a spline run (from SPLINE_FIRST_KNOT on), sampled
// into lines: per segment of length L points at L / steps, 2 L / steps, ...
// below 0.96 L, then the segment's end.
void flush_run(SampleOut& o, double* work, int knots, bool closed, int steps)
{
    const int first = SPLINE_FIRST_KNOT;
    int last = first + knots - 1;
    if (knots < 2) return;
    if (closed &&
        (work[SPLINE_X + last] != work[SPLINE_X + first] || work[SPLINE_Y + last] != work[SPLINE_Y + first])) {
        if (last + 1 > SPLINE_LAST_KNOT) return;
        ++last;
        work[SPLINE_X + last] = work[SPLINE_X + first];
        work[SPLINE_Y + last] = work[SPLINE_Y + first];
    }
    const int end = spline_coeffs(first, last, closed ? 1 : 0, work);
    if (end < 0) return;
    for (int i = first; i < end; ++i) {
        const double len = work[SPLINE_H + i];
        const double step = len / steps;
        for (int k = 1; step > 0 && k * step < 0.96 * len; ++k)
            o.put(PT_LINE, spline_x(work, i, k * step), spline_y(work, i, k * step));
        o.put(PT_LINE, work[SPLINE_X + i + 1], work[SPLINE_Y + i + 1]);
    }
}

}  // namespace

int text_layout_sample(FontHandle* font, const char* text, int32_t length, double size, int32_t steps, DrawPoint6* out,
                       int32_t capacity, int32_t* count)
{
    if (count) *count = 0;
    if (!font || !text || !out || capacity <= 0) return -1;
    const size_t n = length > 0 ? std::min(size_t(length), std::strlen(text)) : std::strlen(text);
    SampleOut o{out, capacity, 0};
    std::vector<double> work;
    if (steps > 0) work.assign(SPLINE_WORK_SIZE, 0.0);
    const double font_units = text_font_units(font);
    double pen = 0;
    for (size_t at = 0; at < n; ++at) {
        Glyph* g = glyph_new(font, text + at, -1);
        if (!g) continue;
        const double scale = g->info.units != 0 ? size / g->info.units : 0.0;
        const int32_t total = g->info.point_count;
        int32_t seen = 0;
        int knots = 0;
        bool closed = false;
        double last_x = 0, last_y = 0;
        GlyphPoint* p = nullptr;
        for (int got; (got = glyph_read_points(g, &p)) > 0;) {
            for (int k = 0; k < got; ++k) {
                ++seen;
                const int raw = p[k].code;
                const int code = raw == PT_CLOSE && steps > 0 ? int(PT_LINE) : raw;
                const double x = p[k].x * scale + pen, y = p[k].y * scale;
                if (steps <= 0) {
                    o.put(raw, x, y);
                    continue;
                }
                const bool spline = code == PT_SPLINE || code == PT_SPLINE_CLOSED;
                if (spline) {
                    if (knots == 0) {
                        // The run starts at the point before it.
                        closed = code == PT_SPLINE_CLOSED;
                        work[SPLINE_X + SPLINE_FIRST_KNOT] = last_x;
                        work[SPLINE_Y + SPLINE_FIRST_KNOT] = last_y;
                        knots = 1;
                    }
                    if (SPLINE_FIRST_KNOT + knots < SPLINE_LAST_KNOT) {
                        work[SPLINE_X + SPLINE_FIRST_KNOT + knots] = x;
                        work[SPLINE_Y + SPLINE_FIRST_KNOT + knots] = y;
                        ++knots;
                    }
                    if (seen == total) {
                        flush_run(o, work.data(), knots, closed, steps);
                        knots = 0;
                    }
                } else {
                    if (knots) {
                        flush_run(o, work.data(), knots, closed, steps);
                        knots = 0;
                    }
                    o.put(code, x, y);
                }
                last_x = x;
                last_y = y;
            }
        }
        if (knots) flush_run(o, work.data(), knots, closed, steps);
        pen += g->info.advance * scale;
        glyph_free(g);
        if (at + 1 < n && font_units != 0) pen += text_pair_spacing(font, text + at, text + at + 1) * size / font_units;
    }
    if (count) *count = o.count;
    return 0;
}
