// The letter dialog (170): font, letter and measures of letter writing and
// reading.
#include "fonts/letterdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "core/arry.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "document/doccontext.h"
#include "document/view.h"
#include "fonts/fontdlg.h"
#include "fonts/fontmgr.h"
#include "fonts/fontpreview.h"
#include "fonts/glyph.h"
#include "platform/os/charset.h"
#include "platform/toolkit/xvt.h"

namespace {

enum {
    STR_OVERWRITE = 2054,
    STR_NO_LETTER = 2055,
    STR_BAD_WIDTH = 2056,
    STR_BAD_HEIGHT = 2057,
    STR_READ_CAPTION = 2321,
    STR_NEW_FONT = 2322,
    STR_SPACE_WIDTH = 2324,
    STR_COPY_NAME = 2326,
};
// Has the bits of KIND_OWN and KIND_TEXT both set, so a duplicated font is listed for writing as
// well as for reading.
constexpr int16_t KIND_MADE = 15;  // kind bits of a font the program made
// Null until fnt_set_name_dialog supplies it; duplicating answers -1 until then.
FntNameDialog g_name_dialog = nullptr;
// Filters of the font list: writing shows entries with bit 2, reading those with bit 1.
constexpr int16_t KIND_OWN = 2, KIND_TEXT = 1;

// The dialog's working record.
struct LetterDlg {
    // The caller's record. It is read when the dialog is created and gets the choices back in
    // validate.
    LetterParams* p;
    FontHandle* font = nullptr;
    char name[64] = {};
    char dir[32] = {};
    // The shown value starts at -1, which no real choice has, so the first sync_buttons sets the
    // controls.
    int mode = 0, mode_shown = -1;
    int metrics = 0, metrics_shown = -1;
    // Measures are kept in the caller's unit and multiplied by unit only for display. v1 and v2
    // are x and y when reading, left and right space when writing.
    double height = 0, width = 0, v1 = 0, v2 = 0;
    // Held in the program's own character code; only the edit field uses the Windows code.
    uint8_t letter = ' ';
    double unit = 1;
};

std::string ctl_text(WINDOW dlg, int id)
{
    char buf[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
}

// Selecting up to 32767 covers the whole text, so the next key typed replaces it.
void focus_edit(WINDOW dlg, int id)
{
    WINDOW e = xvt_win_get_ctl(dlg, id);
    xvt_scr_set_focus_vobj(e);
    xvt_ctl_set_text_sel(e, 0, 32767);
}

// The letter's text in the field: the euro sign, else the OEM code back.
void show_letter(WINDOW dlg, const LetterDlg* d)
{
    char t[2] = {char(d->letter == LETTER_EURO ? LETTER_EURO_WINDOWS : cp850_to_cp1252(d->letter)), 0};
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, LTD_LETTER), t);
    xvt_ctl_set_text_sel(xvt_win_get_ctl(dlg, LTD_LETTER), 0, 32767);
}

// The last character typed wins: "AB" gives B, and an empty field gives a space. The field is
// rewritten only when it does not hold exactly one character.
void take_letter(WINDOW dlg, LetterDlg* d)
{
    const std::string t = ctl_text(dlg, LTD_LETTER);
    const uint8_t c = t.empty() ? uint8_t(' ') : uint8_t(t.back());
    d->letter = c == LETTER_EURO_WINDOWS ? LETTER_EURO : cp1252_to_cp850(c);
    if (t.size() != 1) show_letter(dlg, d);
}

// Reading: the width follows the height (or the height the width) by the
// glyph's proportions; 0 without glyph.
void follow(LetterDlg* d, bool width_follows)
{
    // In writing mode height and width are independent, so nothing follows.
    if (!d->p->read_mode) return;
    GlyphInfo gi{};
    char s[2] = {char(d->letter), 0};
    double ratio = 0;
    // An advance of 600 at 1000 units per height gives 0.6: height 50 makes width 30, and width 60
    // makes height 100. Units below 1 count as 1, which rules out a division by zero. Without a
    // glyph the ratio stays 0 and the dependent measure becomes 0, which validate refuses.
    if (d->font && glyph_get_info(d->font, s, &gi) == 0) ratio = gi.advance / std::max(double(gi.units), 1.0);
    if (width_follows)
        d->width = ratio * d->height;
    else
        d->height = ratio > 0 ? d->width / ratio : 0;
}

void show_sizes(WINDOW dlg, const LetterDlg* d)
{
    dlg_set_double(dlg, LTD_HEIGHT, d->height * d->unit);
    dlg_set_double(dlg, LTD_WIDTH, d->width * d->unit);
}

// Must follow every change of name or directory, as preview, proportions and the duplicate button
// depend on d->font. Opening may cut the extension off d->name. An empty name just closes the old
// font.
void reopen(WINDOW dlg, LetterDlg* d)
{
    if (d->font) font_close(d->font);
    d->font = d->name[0] ? font_open(FONT_LIST_FONTS, d->name, d->dir, 0) : nullptr;
    if (d->font) font_draw_preview(dlg, 0, LTD_PREVIEW, d->font, nullptr, FONT_PREVIEW_TEXT);
    if (!d->p->read_mode) xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, LTD_DUPLICATE), d->font != nullptr);
}

void select_dir(WINDOW dlg, const char* dir)
{
    WINDOW combo = xvt_win_get_ctl(dlg, LTD_DIRS);
    char buf[FONT_DIRNAME_MAX + 1];
    for (int i = 0; i < xvt_list_count_all(combo); ++i)
        if (xvt_list_get_elt(combo, i, buf, sizeof buf) && strcasecmp(buf, dir) == 0) xvt_list_set_sel(combo, i, true);
}

void fill_list(WINDOW dlg, LetterDlg* d);

// "Duplizieren": the copy becomes the chosen font.
void duplicate(WINDOW dlg, LetterDlg* d)
{
    // The work is done on copies, so a cancelled or failed duplication leaves the chosen font as
    // it was.
    char name[64], dir[32];
    std::snprintf(name, sizeof name, "%s", d->name);
    std::snprintf(dir, sizeof dir, "%s", d->dir);
    if (fnt_duplicate_font(name, dir) != 0) return;
    std::snprintf(d->name, sizeof d->name, "%s", name);
    std::snprintf(d->dir, sizeof d->dir, "%s", dir);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, LTD_NAME), d->name);
    select_dir(dlg, d->dir);
    // The new name and directory are already in d here, because fill_list reads the directory from
    // it and selects the name in the list.
    fill_list(dlg, d);
    reopen(dlg, d);
}

void fill_list(WINDOW dlg, LetterDlg* d)
{
    WINDOW list = xvt_win_get_ctl(dlg, LTD_LIST);
    xvt_list_clear(list);
    FontDir dir{};
    const int16_t kind = d->p->read_mode ? KIND_TEXT : KIND_OWN;
    // The directories are read again first, so a font just added appears in the list.
    font_dirs_refresh(FONT_LIST_FONTS);
    if (font_dir_get(FONT_LIST_FONTS, d->dir, &dir, 1) == 0 && dir.entries)
        for (int i = 0; i < arry_count(dir.entries); ++i) {
            FontEntry e{};
            arry_get(dir.entries, i, &e);
            if (e.kind & kind) xvt_list_add(list, -1, e.name);
        }
    char name[FONT_NAME_MAX + 1];
    // The selection call gets a copy with its size, which keeps d->name out of its reach.
    std::snprintf(name, sizeof name, "%s", d->name);
    if (name[0]) dlg_list_select_text(list, name, sizeof name, 0);
}

// Touches a control only when its value differs from the one last shown. Each mode has its own
// control: three radio buttons for writing, one check box for reading. A mode outside 0 to 2
// checks no button.
void sync_buttons(WINDOW dlg, LetterDlg* d)
{
    if (!d->p->read_mode && d->mode != d->mode_shown && d->mode >= 0 && d->mode <= 2) {
        WINDOW group[3];
        for (int i = 0; i < 3; ++i) group[i] = xvt_win_get_ctl(dlg, LTD_MODE0 + i);
        xvt_ctl_check_radio_button(group[d->mode], group, 3);
        d->mode_shown = d->mode;
    }
    if (d->p->read_mode && d->metrics != d->metrics_shown) {
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, LTD_METRICS), d->metrics != 0);
        d->metrics_shown = d->metrics;
    }
}

// The name in field 6, when listed, becomes the chosen font.
void match_name(WINDOW dlg, LetterDlg* d)
{
    const std::string text = ctl_text(dlg, LTD_NAME);
    // Comparing without regard to case avoids reopening the font that is already chosen.
    if (text.empty() || strcasecmp(text.c_str(), d->name) == 0) return;
    WINDOW list = xvt_win_get_ctl(dlg, LTD_LIST);
    char buf[FONT_NAME_MAX + 1];
    for (int i = 0; i < xvt_list_count_all(list); ++i)
        if (xvt_list_get_elt(list, i, buf, sizeof buf) && strcasecmp(buf, text.c_str()) == 0) {
            xvt_list_set_sel(list, i, true);
            // The list's spelling is taken over, not the typed one. A name that is not listed
            // leaves font and preview alone; in writing mode validate reads the field itself,
            // which is how a new font gets its name.
            std::snprintf(d->name, sizeof d->name, "%s", buf);
            reopen(dlg, d);
            follow(d, true);
            show_sizes(dlg, d);
            return;
        }
}

void create(WINDOW dlg, LetterDlg* d)
{
    LetterParams* p = d->p;
    std::snprintf(d->name, sizeof d->name, "%s", p->font_name);
    std::snprintf(d->dir, sizeof d->dir, "%s", p->directory);
    d->mode = p->spacing_mode;
    d->height = p->height;
    d->width = p->width;
    d->v1 = p->read_mode ? p->x : p->left_space;
    d->v2 = p->read_mode ? p->y : p->right_space;
    d->letter = p->character;
    d->metrics = p->use_metrics;
    d->unit = p->doc ? view_unit_factor(p->doc->unit) : 1.0;
    font_dirs_fill_list(xvt_win_get_ctl(dlg, LTD_DIRS), [d](int i, const char* name) {
        if (i != 0 && !(d->dir[0] && strncasecmp(name, d->dir, std::strlen(d->dir)) == 0)) return false;
        std::snprintf(d->dir, sizeof d->dir, "%s", name);
        return true;
    });
    if (p->read_mode) {
        char caption[256];
        sys_load_string_n(STR_READ_CAPTION, caption, sizeof caption);
        xvt_vobj_set_title(dlg, caption);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, LTD_VALUES_LABEL), "Position:");
        for (int id : {int(LTD_DUPLICATE), LTD_MODE0 + 0, LTD_MODE0 + 1, LTD_MODE0 + 2, int(LTD_MODE_LABEL)}) dlg_show_item(dlg, id, 0);
    } else {
        dlg_show_item(dlg, LTD_METRICS, 0);
    }
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, LTD_NAME), d->name);
    fill_list(dlg, d);
    // The font must be open before follow, which takes the proportions from its glyph; when
    // reading, the width passed in is thereby replaced by the computed one.
    reopen(dlg, d);
    follow(d, true);
    show_sizes(dlg, d);
    dlg_set_double(dlg, LTD_VALUE1, d->v1 * d->unit);
    dlg_set_double(dlg, LTD_VALUE2, d->v2 * d->unit);
    sync_buttons(dlg, d);
    show_letter(dlg, d);
}

// A message on a field: the dialog stays open with its text selected.
bool refuse(WINDOW dlg, int str, int field)
{
    dlg_message_res(str);
    focus_edit(dlg, field);
    return false;
}

bool ask(int str, int16_t yes_default)
{
    char q[256];
    sys_load_string_n(str, q, sizeof q);
    // The text goes through "%s" so that a percent sign in it is not taken for a format. Only the
    // answer 1 counts as yes.
    return dlg_yes_no(yes_default, "%s", q) == 1;
}

// Checks against a freshly opened font instead of d->font, because the name field may hold a name
// that match_name did not find. The caller's choices are stored only after the last check and
// question have passed.
bool validate(WINDOW dlg, LetterDlg* d)
{
    LetterParams* p = d->p;
    // Reset on each attempt, as an earlier one may have set it and then been refused.
    p->create_font = 0;
    std::string name = ctl_text(dlg, LTD_NAME);
    // When reading, the list selection decides and the typed name is ignored, so only a listed
    // font can be chosen.
    if (p->read_mode) {
        char buf[FONT_NAME_MAX + 1] = "";
        const int sel = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, LTD_LIST));
        if (sel >= 0) xvt_list_get_elt(xvt_win_get_ctl(dlg, LTD_LIST), sel, buf, sizeof buf);
        name = buf;
    }
    const std::string dir = ctl_text(dlg, LTD_DIRS);
    char n[64], dn[32], s[2] = {char(d->letter), 0};
    // font_open may cut the extension in the string it is given, so it gets copies; the shortened
    // name is the one stored in the end.
    std::snprintf(n, sizeof n, "%s", name.c_str());
    std::snprintf(dn, sizeof dn, "%s", dir.c_str());
    FontHandle* h = (n[0] && font_name_is_plain(n)) ? font_open(FONT_LIST_FONTS, n, dn, 0) : nullptr;
    GlyphInfo gi{};
    // A space has no points, so it passes on its metrics alone.
    const bool has_glyph = h && glyph_get_info(h, s, &gi) == 0 && (gi.point_count > 0 || d->letter == ' ');
    if (h) font_close(h);
    if (p->read_mode && !h) return refuse(dlg, STR_NO_FONT_NAME, LTD_NAME);
    // Written as a negated comparison so that a value that is not a number is refused along with
    // zero and negative ones.
    if (!(d->height > 0)) return refuse(dlg, STR_BAD_HEIGHT, LTD_HEIGHT);
    if (!(d->width > 0)) return refuse(dlg, STR_BAD_WIDTH, LTD_WIDTH);
    if (p->read_mode && (!has_glyph || d->letter == ' ')) return refuse(dlg, STR_NO_LETTER, LTD_LETTER);
    if (!p->read_mode) {
        if (!n[0] || !font_name_is_plain(n)) return refuse(dlg, STR_NO_FONT_NAME, LTD_NAME);
        if (!h) {
            // A name that opens no font means a new one, with yes as the default answer.
            // Overwriting an existing letter defaults to no.
            if (!ask(STR_NEW_FONT, 1)) return false;
            p->create_font = 1;
        }
        if (d->letter == ' ' && !ask(STR_SPACE_WIDTH, 1)) return false;
        if (d->letter != ' ' && has_glyph && !ask(STR_OVERWRITE, 0)) return false;
    }
    p->character = d->letter;
    p->height = d->height;
    p->width = d->width;
    std::snprintf(p->font_name, sizeof p->font_name, "%s", n);
    std::snprintf(p->directory, sizeof p->directory, "%s", dn);
    p->spacing_mode = d->mode;
    p->use_metrics = int16_t(d->metrics);
    (p->read_mode ? p->x : p->left_space) = d->v1;
    (p->read_mode ? p->y : p->right_space) = d->v2;
    return true;
}

// A typed measure: taken at every change, shown normalised when its field
// loses the focus.
void measure(WINDOW dlg, LetterDlg* d, const EVENT* ev, int id)
{
    // The order must match the control ids, which run on from LTD_HEIGHT to LTD_VALUE2; control()
    // passes no id outside that range.
    double* v[] = {&d->height, &d->width, &d->v1, &d->v2};
    double& value = *v[id - LTD_HEIGHT];
    if (dlg_edit_done_event(ev, id)) {
        dlg_set_double(dlg, id, value * d->unit);
        return;
    }
    // Other focus events bring no new text, so the stored value is left alone.
    if (ev->v.ctl.ci.v.edit.focus_change) return;
    // The inverse of the display scaling: with a factor of 0.1, a typed 12.5 is stored as 125.
    value = dlg_get_double(dlg, id) / d->unit;
    if (id == LTD_HEIGHT || id == LTD_WIDTH) {
        follow(d, id == LTD_HEIGHT);
        // Only the other field is rewritten; changing the one being typed in would disturb the
        // input.
        if (d->p->read_mode) dlg_set_double(dlg, id == LTD_HEIGHT ? LTD_WIDTH : LTD_HEIGHT,
                                            (id == LTD_HEIGHT ? d->width : d->height) * d->unit);
    }
}

void control(WINDOW dlg, LetterDlg* d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id == LTD_LIST) {
        char buf[FONT_NAME_MAX + 1] = "";
        const int sel = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, LTD_LIST));
        // With no selection the buffer stays empty, which clears the name and closes the font.
        if (sel >= 0) xvt_list_get_elt(xvt_win_get_ctl(dlg, LTD_LIST), sel, buf, sizeof buf);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, LTD_NAME), buf);
        if (strcasecmp(buf, d->name) != 0) {
            std::snprintf(d->name, sizeof d->name, "%s", buf);
            reopen(dlg, d);
            follow(d, true);
            show_sizes(dlg, d);
        }
        // A double click acts like OK, but ends the dialog only if validate accepts the input.
        if (ev->v.ctl.ci.v.lbox.dbl_click && validate(dlg, d)) dlg_end_ok(dlg);
    } else if (id == LTD_NAME && !ev->v.ctl.ci.v.edit.focus_change) {
        match_name(dlg, d);
    } else if (id == LTD_LETTER && !ev->v.ctl.ci.v.edit.focus_change) {
        take_letter(dlg, d);
        follow(d, true);
        if (d->p->read_mode) show_sizes(dlg, d);
    } else if (id >= LTD_HEIGHT && id <= LTD_VALUE2) {
        measure(dlg, d, ev, id);
    } else if (id >= LTD_MODE0 && id <= LTD_MODE0 + 2) {
        d->mode = id - LTD_MODE0;
        sync_buttons(dlg, d);
    } else if (id == LTD_METRICS) {
        d->metrics = !d->metrics;
        sync_buttons(dlg, d);
    } else if (id == LTD_DUPLICATE) {
        duplicate(dlg, d);
    } else if (id == LTD_DIRS) {
        const std::string dir = ctl_text(dlg, LTD_DIRS);
        if (strcasecmp(dir.c_str(), d->dir) == 0) return;
        // The font name is kept, so the same name is looked up in the new directory.
        std::snprintf(d->dir, sizeof d->dir, "%s", dir.c_str());
        fill_list(dlg, d);
        reopen(dlg, d);
    }
}

long letter_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // The stage functions capture nothing and get the working record as an argument, so one
    // constant table serves every run of the dialog.
    static constexpr DlgStages<LetterDlg> STAGES{
        DLG_LETTER,
        [](WINDOW w, LetterDlg& d) { create(w, &d); },
        [](WINDOW w, LetterDlg& d, EVENT* e) { control(w, &d, e); },
        [](WINDOW w, LetterDlg& d) { return validate(w, &d); },
        nullptr,
        nullptr,
        [](WINDOW, LetterDlg& d) {
            // Closes the last preview font when the dialog goes; fnt_letter_dlg frees the record
            // itself.
            if (d.font) font_close(d.font);
            d.font = nullptr;
        },
        true,
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

}  // namespace

void fnt_set_name_dialog(FntNameDialog dialog)
{
    g_name_dialog = dialog;
}

// Both strings are input and output and need room for 64 and 32 bytes. Answers 0, -1 without
// arguments or dialog or when the name dialog answers zero, -10 for a name or path that cannot be
// used, and -20 when copying or listing fails.
int fnt_duplicate_font(char* font_name, char* directory)
{
    if (!font_name || !directory || !g_name_dialog) return -1;
    char title[256];
    dlg_res_fill(STR_COPY_NAME, font_name, title, sizeof title);
    char name[64], dir[32];
    std::snprintf(name, sizeof name, "%s", font_name);
    std::snprintf(dir, sizeof dir, "%s", directory);
    if (!g_name_dialog(0, name, dir, 0, title)) return -1;
    // Cut at the first dot, so "Sans.FNT" becomes "Sans"; a name starting with a dot becomes empty
    // and is refused.
    if (char* dot = std::strchr(name, '.')) *dot = '\0';
    if (!name[0] || !font_name_is_plain(name)) {
        dlg_message_res(STR_NO_FONT_NAME);
        return -10;
    }
    // When name and directory are unchanged apart from case there is nothing to copy, and the font
    // is only entered in the list with the new kind.
    if (strcasecmp(name, font_name) != 0 || strcasecmp(dir, directory) != 0) {
        // The message carries bare pointers into these strings, so they have to live until the
        // broadcast returns.
        std::string source, target;
        if (!font_file_path(FONT_LIST_FONTS, font_name, directory, "FNT", &source) ||
            !font_file_path(FONT_LIST_FONTS, name, dir, "FNT", &target))
            return -10;
        FontDriverMsg m;
        font_msg_init(&m);
        m.p0 = reinterpret_cast<intptr_t>(source.c_str());
        m.p2 = reinterpret_cast<intptr_t>(target.c_str());
        // Success takes both a positive broadcast result and a positive p4 written by the driver.
        if (bus_broadcast(FONT_MSG_CACHE, &m, BUS_STOP_FIRST) <= 0 || m.p4 <= 0) return -20;
    }
    std::snprintf(font_name, 64, "%s", name);
    std::snprintf(directory, 32, "%s", dir);
    return font_add(FONT_LIST_FONTS, name, dir, KIND_MADE) < 0 ? -20 : 0;
}

int fnt_letter_dlg(LetterParams* params)
{
    if (!params) return 0;
    LetterDlg* d = new (std::nothrow) LetterDlg{};
    if (!d) {
        dlg_no_memory();
        return 0;
    }
    // Set before the dialog runs, since create reads the caller's values through it. The record's
    // address travels to the dialog as a long.
    d->p = params;
    const int result = dlg_run_modal(DLG_LETTER, letter_dlg_cb, reinterpret_cast<long>(d));
    delete d;
    return result;
}
