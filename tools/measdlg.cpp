// The properties dialog of a dimension line (140) and the defaults of new
// dimension lines (section "Measurements").
#include "tools/measdlg.h"

#include "core/classhelp.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/dlgnum.h"
#include "core/ini.h"
#include "document/doccontext.h"
#include "document/statusface.h"
#include "fonts/fontmgr.h"
#include "platform/fontsys/fontsys.h"
#include "platform/os/charset.h"
#include "tools/meas.h"
#include "tools/measset.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int MEAS_DIALOG = 140;
constexpr const char* SECTION = "Measurements";
enum : int {
    ID_FONT_HEIGHT = 1003,
    ID_TEXT = 1004,
    ID_DIGITS = 1005,
    ID_ARROW_HEIGHT = 1006,
    ID_ARROW_WIDTH = 1007,
    ID_FONT = 1052,
    ID_APPLY_ALL = 1053,
    ID_LOAD = 1055,
    ID_SCALE_PLOT = 1056,
    ID_SCALE_PRINT = 1057,
    ID_SAVE = 1058,
    ID_START_X = 1059,
    ID_START_Y = 1060,
    ID_STANDARD = 1061,
    ID_END_X = 1062,
    ID_END_Y = 1063,
    ID_LINE_UNUSED = 1064,
    ID_LINE = 1065,
    ID_TEXT_X = 1066,
    ID_TEXT_Y = 1067,
    ID_BOUND_START = 1068,
    ID_BOUND_END = 1069,
    ID_MANUAL = 1070,
};
// Inclusive limits in millimetres for the font height, the arrow height and the arrow width. The
// coordinates and displacements are not held to them.
constexpr double LENGTH_MIN = 1, LENGTH_MAX = 200;
constexpr int DIGITS_MAX = 3;

// Packs the three check boxes into the element's flag bits. All parameters are int, so arguments
// in the wrong order still compile; the order is manual, print, plot.
uint32_t flags_of(int manual, int print, int plot)
{
    return (manual ? uint32_t(MEAS_MANUAL_TEXT) : 0u) | (print ? uint32_t(MEAS_SCALE_PRINT) : 0u) |
           (plot ? uint32_t(MEAS_SCALE_PLOT) : 0u);
}

bool checked(WINDOW dlg, int id)
{
    return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id));
}
void set_check(WINDOW dlg, int id, bool on)
{
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, id), on);
}

// The font list: the faces of the font manager's "TrueType" directory.
void fill_fonts(WINDOW dlg)
{
    WINDOW combo = xvt_win_get_ctl(dlg, ID_FONT);
    // ShowControls fills the list anew each time it runs, so without the clearing every face would
    // appear again after loading defaults or binding an end.
    xvt_list_clear(combo);
    const int dir = font_dir_find(0, "TrueType");
    // When the directory is not found the list stays empty, and select_font can still put the
    // dimension's own name into it.
    if (dir >= 0) font_fill_combo(combo, 0, dir, 1);
}

// Shows fontName selected in the list of faces. A name the list lacks (a
// font this machine does not have) stands first in the list, selected: it
// stays the dimension's font unless the user picks another. Without a
// name, the first face; fontName becomes the selected entry's text.
void select_font(WINDOW dlg, std::string& name)
{
    // Refilling also drops a name that an earlier call had put in front, so the search below
    // decides afresh whether the name has to be added.
    fill_fonts(dlg);
    WINDOW combo = xvt_win_get_ctl(dlg, ID_FONT);
    int at = -1;
    char buf[256];
    for (int i = 0; i < xvt_list_count_all(combo) && at < 0 && !name.empty(); ++i)
        if (xvt_list_get_elt(combo, i, buf, sizeof buf) && name == buf) at = i;
    if (at < 0 && !name.empty() && xvt_list_add(combo, 0, name.c_str())) at = 0;
    // Reached with an empty name, or when the name could not be added.
    if (at < 0 && xvt_list_count_all(combo) > 0) at = 0;
    xvt_list_clear_sel(combo);
    // Nothing to select: the list is empty, and the name stays as the caller passed it.
    if (at < 0) return;
    xvt_list_set_sel(combo, at, true);
    if (xvt_list_get_elt(combo, at, buf, sizeof buf)) name = buf;
}

// A number as the dialog's fields show it: at most three decimals, the
// fraction's trailing zeros and then a bare point dropped ("0", "2.5").
std::string number_text(double value)
{
    // Rounding first lets tiny negative values be caught: -0.0004 rounds to -0.0, compares equal
    // to 0 and is shown as "0" without a minus sign.
    const double rounded = std::round(value * 1000.0) / 1000.0;
    return double_to_text(rounded == 0 ? 0.0 : rounded, 3, nullptr, true);
}

void show_number(WINDOW dlg, int id, double value)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), number_text(value).c_str());
}

// A number field read back: the value it was given, whole, while it still
// shows what it was given (the field shows three decimals at most), else
// what it says now. False (the field refused, with its reason) when that
// is no number.
bool take_number(WINDOW dlg, int id, double given, double* out)
{
    char text[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), text, sizeof text);
    // A stored 12.34567 is shown as "12.346". If that text is still there, 12.34567 comes back, so
    // opening the dialog and pressing OK does not shave decimals off the element.
    if (number_text(given) == text) {
        *out = given;
        return true;
    }
    return dlg_take_double(dlg, id, out) != 0;
}

void on_create(WINDOW dlg, CDlgPropMeasurements& d)
{
    d.OnInitDialog(dlg);
}

void on_control(WINDOW dlg, CDlgPropMeasurements& d, EVENT* ev)
{
    d.OnControl(dlg, ev->v.ctl.id);
}

bool on_ok(WINDOW dlg, CDlgPropMeasurements& d)
{
    return d.OnOK(dlg) != 0;
}

// The handlers through which the dialog's stages reach the class: filling at creation, reactions
// to controls, and the check on OK, where false keeps the dialog open.
constexpr DlgStages<CDlgPropMeasurements> STAGES{.create = on_create, .control = on_control, .confirm = on_ok};

// The element into the dialog (step 1 of the transfer).
void load_element(CDlgPropMeasurements& d, const CMeasurementElement& e)
{
    // Only the three bits the dialog edits are taken; store_element merges them back, so the
    // element's other flags survive.
    d.flags = e.flags & (MEAS_SCALE_PRINT | MEAS_SCALE_PLOT | MEAS_MANUAL_TEXT);
    d.scalePrint = (e.flags & MEAS_SCALE_PRINT) ? 1 : 0;
    d.scalePlot = (e.flags & MEAS_SCALE_PLOT) ? 1 : 0;
    d.manual = (e.flags & MEAS_MANUAL_TEXT) ? 1 : 0;
    d.fontName = e.fontName;
    d.manualText = e.text;
    d.fontHeight = e.fontHeight;
    d.digits = e.digits;
    d.boundStart = (e.binding & MEAS_BOUND_START) ? 1 : 0;
    d.boundEnd = (e.binding & MEAS_BOUND_END) ? 1 : 0;
    d.boundFlags = e.binding & (MEAS_BOUND_START | MEAS_BOUND_END);
    // Coordinates and displacements are multiplied into the document's unit: with a factor of 0.1,
    // 25 mm is shown as 2.5. Font and arrow sizes stay in millimetres.
    const double f = d.unitFactor;
    d.textShiftX = e.textShiftX * f;
    d.textShiftY = e.textShiftY * f;
    d.lineShiftUnused = 0;
    d.lineShift = e.lineShift * f;
    d.startX = e.startX * f;
    d.startY = e.startY * f;
    d.endX = e.endX * f;
    d.endY = e.endY * f;
    d.arrowHeight = e.arrowHeight;
    d.arrowWidth = e.arrowWidth;
}

// The dialog into the element after OK (step 5); the binding bits change
// only where a pin list let the boxes be used.
void store_element(const CDlgPropMeasurements& d, CMeasurementElement& e, bool pins)
{
    const uint32_t mine = MEAS_SCALE_PRINT | MEAS_SCALE_PLOT | MEAS_MANUAL_TEXT;
    e.fontName = d.fontName;
    // Without the manual flag the text is left alone, because Compute writes the measured length
    // into it anyway.
    if (d.manual) e.text = d.manualText;
    e.fontHeight = d.fontHeight;
    e.digits = d.digits;
    e.flags = (e.flags & ~mine) | (d.flags & mine);
    // UpdateBoundChecks clears a box when it finds no pin near that end, so storing the boxes
    // without a pin list could undo an existing binding.
    if (pins) e.binding = (e.binding & ~(MEAS_BOUND_START | MEAS_BOUND_END)) | d.boundFlags;
    const double f = d.unitFactor > 0 ? d.unitFactor : 1;
    e.textShiftX = d.textShiftX / f;
    e.textShiftY = d.textShiftY / f;
    e.lineShift = d.lineShift / f;
    e.Invalidate(4);
    // For a bound end whose object is found, the next Compute puts the pin's coordinates over the
    // ones stored here.
    e.startX = d.startX / f;
    e.startY = d.startY / f;
    e.endX = d.endX / f;
    e.endY = d.endY / f;
    e.arrowHeight = d.arrowHeight;
    e.arrowWidth = d.arrowWidth;
    // Invalidate(4) measures the element as it stands and repaints that area, so this call has to
    // follow the last assignment.
    e.Invalidate(4);
}

// Passes on the font, its height, the line shift and the two scaling flags. Texts, digits, arrow
// sizes, bindings and end points stay each element's own.
void apply_to_all(CMeasurements* set, const CMeasurementElement& e)
{
    if (!set->list) return;
    const uint32_t scale = MEAS_SCALE_PRINT | MEAS_SCALE_PLOT;
    for (int i = set->list->size() - 1; i >= 0; --i) {
        CMeasurementElement* o = set->list->at(i);
        o->fontHeight = e.fontHeight;
        o->lineShift = e.lineShift;
        o->fontName = e.fontName;
        o->reserved5 = e.reserved5;
        // Only the scaling bits are replaced, so a line with manual text keeps it and a selected
        // line stays selected.
        o->flags = (o->flags & ~scale) | (e.flags & scale);
        o->Invalidate(4);
    }
}

}  // namespace

// ------------------------------------------------------------------ dialog

int CDlgPropMeasurements::DoModal()
{
    // The object itself travels as the dialog's long parameter, so it must live until the modal
    // run returns.
    return dlg_run_modal(MEAS_DIALOG, dlg_stages_handler<STAGES>, reinterpret_cast<long>(this));
}

// Leaves out the manual text and the two binding boxes. OnBound and OnLoadDefaults call this while
// the dialog is open, and a text being typed must not be overwritten.
void CDlgPropMeasurements::ShowControls(WINDOW dlg)
{
    show_number(dlg, ID_FONT_HEIGHT, fontHeight);
    show_number(dlg, ID_ARROW_HEIGHT, arrowHeight);
    show_number(dlg, ID_ARROW_WIDTH, arrowWidth);
    dlg_set_item_int(dlg, ID_DIGITS, digits);
    // The two arrays run in parallel: a field added to one needs its value at the same position in
    // the other.
    const int ids[] = {ID_TEXT_X, ID_TEXT_Y, ID_LINE_UNUSED, ID_LINE, ID_START_X, ID_START_Y, ID_END_X, ID_END_Y};
    const double vals[] = {textShiftX, textShiftY, lineShiftUnused, lineShift, startX, startY, endX, endY};
    for (int i = 0; i < 8; ++i) show_number(dlg, ids[i], vals[i]);
    set_check(dlg, ID_APPLY_ALL, applyToAll);
    set_check(dlg, ID_SCALE_PLOT, scalePlot);
    set_check(dlg, ID_SCALE_PRINT, scalePrint);
    set_check(dlg, ID_MANUAL, manual);
    // This can change fontName: an empty name becomes the first face of the list.
    select_font(dlg, fontName);
}

void CDlgPropMeasurements::OnInitDialog(WINDOW dlg)
{
    ShowControls(dlg);
    dlg_enable_item(dlg, ID_LINE_UNUSED, 0);
    dlg_show_item(dlg, ID_LINE_UNUSED, 0);
    // Has to be called separately, since ShowControls does not touch the binding boxes.
    UpdateBoundChecks(dlg);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_TEXT), manualText.c_str());
    dlg_enable_item(dlg, ID_TEXT, manual);
}

// Reads the sizes, digits, boxes and font, but not the coordinates, displacements or manual text,
// which OnOK takes. Numbers go into locals first, so a refused one leaves every field of the class
// as it was.
int CDlgPropMeasurements::TakeControls(WINDOW dlg)
{
    double fh = 0, ah = 0, aw = 0;
    int dg = 0;
    // Reads the plain number first to keep its hidden decimals, and goes to the limited read only
    // when it is out of range. A stored 0.9996 shows as "1": it comes back as 0.9996, lies below
    // the minimum, and the second read then takes the shown 1.
    auto length = [&](int id, double given, double* out) {
        if (!take_number(dlg, id, given, out)) return false;
        if (*out >= LENGTH_MIN && *out <= LENGTH_MAX) return true;
        return dlg_take_double_in(dlg, id, LENGTH_MIN, LENGTH_MAX, out) != 0;
    };
    // The chain stops at the first refused field, so the user is told about one field at a time.
    if (!length(ID_FONT_HEIGHT, fontHeight, &fh) || !length(ID_ARROW_HEIGHT, arrowHeight, &ah) ||
        !length(ID_ARROW_WIDTH, arrowWidth, &aw) || !dlg_take_int_in(dlg, ID_DIGITS, 0, DIGITS_MAX, &dg))
        return 0;
    fontHeight = fh, arrowHeight = ah, arrowWidth = aw, digits = dg;
    applyToAll = checked(dlg, ID_APPLY_ALL);
    scalePlot = checked(dlg, ID_SCALE_PLOT);
    scalePrint = checked(dlg, ID_SCALE_PRINT);
    boundStart = checked(dlg, ID_BOUND_START);
    boundEnd = checked(dlg, ID_BOUND_END);
    manual = checked(dlg, ID_MANUAL);
    WINDOW combo = xvt_win_get_ctl(dlg, ID_FONT);
    char buf[256];
    const int sel = xvt_list_get_sel_index(combo);
    // Without a selection the previous font name stays.
    if (sel >= 0 && xvt_list_get_elt(combo, sel, buf, sizeof buf)) fontName = buf;
    return 1;
}

int CDlgPropMeasurements::OnOK(WINDOW dlg)
{
    if (!TakeControls(dlg)) return 0;
    const int ids[] = {ID_TEXT_X, ID_TEXT_Y, ID_LINE, ID_START_X, ID_START_Y, ID_END_X, ID_END_Y};
    double* vals[] = {&textShiftX, &textShiftY, &lineShift, &startX, &startY, &endX, &endY};
    // All seven numbers are collected before one is stored: if the last is refused, the first six
    // keep their old values while the dialog stays open.
    double v[7];
    for (int i = 0; i < 7; ++i)
        if (!take_number(dlg, ids[i], *vals[i], &v[i])) return 0;
    for (int i = 0; i < 7; ++i) *vals[i] = v[i];
    char text[1024] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, ID_TEXT), text, sizeof text);
    manualText = text;
    // store_element copies the packed words, not the single boxes, so they are rebuilt here from
    // what TakeControls has just read.
    flags = flags_of(manual, scalePrint, scalePlot);
    boundFlags = (boundStart ? uint32_t(MEAS_BOUND_START) : 0u) | (boundEnd ? uint32_t(MEAS_BOUND_END) : 0u);
    return 1;
}

// A binding box can be used only while a pin lies within snapRadius of that end. boundStart and
// boundEnd are not cleared here, so a tick returns if the coordinates come back to a pin before
// TakeControls reads the boxes.
void CDlgPropMeasurements::UpdateBoundChecks(WINDOW dlg)
{
    // The pins are in millimetres, the fields in the document's unit: with a factor of 0.1, a
    // shown 2.5 is looked up at 25 mm.
    const double f = unitFactor > 0 ? unitFactor : 1;
    const bool near_start = set && set->FindPinPoint(startX / f, startY / f, snapRadius) >= 0;
    const bool near_end = set && set->FindPinPoint(endX / f, endY / f, snapRadius) >= 0;
    dlg_enable_item(dlg, ID_BOUND_START, near_start);
    set_check(dlg, ID_BOUND_START, near_start && boundStart);
    dlg_enable_item(dlg, ID_BOUND_END, near_end);
    set_check(dlg, ID_BOUND_END, near_end && boundEnd);
}

// Ticking a box moves that end exactly onto the pin found near it. The coordinates come from the
// class, which OnControl keeps in step with typing.
void CDlgPropMeasurements::OnBound(WINDOW dlg, int end)
{
    if (!TakeControls(dlg)) return;
    double& x = end ? endX : startX;
    double& y = end ? endY : startY;
    const double f = unitFactor > 0 ? unitFactor : 1;
    const int pin = set ? set->FindPinPoint(x / f, y / f, snapRadius) : -1;
    // Unticking, or ticking with no pin in reach, moves nothing.
    if (!checked(dlg, end ? ID_BOUND_END : ID_BOUND_START) || pin < 0) return;
    double px = 0, py = 0;
    set->GetPinPoint(pin, &px, &py);
    x = px * f;
    y = py * f;
    ShowControls(dlg);
}

// The values go into the set's defaults first and then into the dialog, so the set keeps the
// reloaded defaults even if the dialog is cancelled.
void CDlgPropMeasurements::OnLoadDefaults(WINDOW dlg)
{
    if (!set) return;
    set->LoadDefaults();
    // Prefers the face installed on this machine, so that the list normally holds it and need not
    // be given an extra entry.
    fontName = set->defaultFace.empty() ? set->defaultFontName : set->defaultFace;
    fontHeight = set->defaultFontHeight;
    arrowHeight = set->defaultArrowHeight;
    arrowWidth = set->defaultArrowWidth;
    digits = set->defaultDigits;
    flags = (flags & MEAS_MANUAL_TEXT) | (set->defaultFlags & (MEAS_SCALE_PRINT | MEAS_SCALE_PLOT));
    scalePrint = (flags & MEAS_SCALE_PRINT) ? 1 : 0;
    scalePlot = (flags & MEAS_SCALE_PLOT) ? 1 : 0;
    manual = (flags & MEAS_MANUAL_TEXT) ? 1 : 0;
    ShowControls(dlg);
}

// Takes effect at once, whatever closes the dialog later. A refused number saves nothing, and
// displacements, coordinates and manual text are not part of the defaults.
void CDlgPropMeasurements::OnSaveDefaults(WINDOW dlg)
{
    if (!set || !TakeControls(dlg)) return;
    flags = flags_of(manual, scalePrint, scalePlot);
    // The settings file gets the chosen name; the face is only what this machine uses for it, and
    // LoadDefaults works it out again.
    set->defaultFontName = fontName;
    set->defaultFace = meas_installed_face(fontName);
    set->defaultFontHeight = fontHeight;
    set->defaultArrowHeight = arrowHeight;
    set->defaultArrowWidth = arrowWidth;
    set->defaultDigits = digits;
    set->defaultFlags = (set->defaultFlags & ~(MEAS_SCALE_PRINT | MEAS_SCALE_PLOT)) |
                        (flags & (MEAS_SCALE_PRINT | MEAS_SCALE_PLOT));
    set->SaveDefaults();
}

void CDlgPropMeasurements::OnControl(WINDOW dlg, int id)
{
    switch (id) {
    case ID_LOAD:
        OnLoadDefaults(dlg);
        break;
    case ID_SAVE:
        OnSaveDefaults(dlg);
        break;
    case ID_STANDARD:
        // Members and fields are reset together, because take_number trusts the member as long as
        // the field still shows it.
        textShiftX = textShiftY = lineShiftUnused = lineShift = 0;
        for (int i : {ID_TEXT_X, ID_TEXT_Y, ID_LINE_UNUSED, ID_LINE}) show_number(dlg, i, 0);
        break;
    case ID_MANUAL:
        manual = checked(dlg, ID_MANUAL);
        dlg_enable_item(dlg, ID_TEXT, manual);
        break;
    case ID_BOUND_START:
    case ID_BOUND_END:
        OnBound(dlg, id == ID_BOUND_END);
        break;
    case ID_START_X:
    case ID_START_Y:
    case ID_END_X:
    case ID_END_Y: {
        double* at = id == ID_START_X ? &startX : id == ID_START_Y ? &startY : id == ID_END_X ? &endX : &endY;
        // Only what the user typed: the field showing its value (to three
        // decimals) leaves the value whole.
        char text[256] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), text, sizeof text);
        double typed = 0;
        // Text that is not a number leaves the old coordinate without a message; OnOK is where it
        // is refused.
        if (number_text(*at) != text && dlg_parse_number(text, &typed)) *at = typed;
        UpdateBoundChecks(dlg);
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------ entry

int meas_properties_dialog(DocContext* doc, CMeasurements* set, CMeasurementElement* e)
{
    if (!set || !e) return 0;
    CDlgPropMeasurements d(set);
    d.unitFactor = set->unitFactor > 0 ? set->unitFactor : 1;
    // Pixels divided by the view's scale give millimetres: at a scale of 2 the reach is half as
    // many millimetres as pixels, and zooming in makes it finer. Without a usable scale it is 0.
    d.snapRadius = doc && doc->view.scale_x > 0 ? MEAS_SNAP_PIXELS / doc->view.scale_x : 0;
    // unitFactor must be set by now, since the coordinates are multiplied by it here.
    load_element(d, *e);
    if (d.DoModal() != 1) return 0;
    // The undo entry records the set as it is, so it comes before the first change to the element
    // and only after OK; a cancelled dialog leaves no entry.
    meas_undo_begin(doc);
    store_element(d, *e, set->pins != nullptr);
    // Comes after store_element, whose results it passes on, and before the undo end, so that one
    // undo takes back the change to all lines.
    if (d.applyToAll) apply_to_all(set, *e);
    meas_undo_end(doc);
    // The change is the document's, as any other: closing asks about it.
    if (doc && doc->window) doc_set_modified(doc, 1);
    return 1;
}

// ------------------------------------------------------------------ defaults

void CMeasurements::LoadDefaults()
{
    // Without a settings file (or a key) the table's defaults hold.
    int flags = 0, digits = 3;
    // The same numbers are repeated as fallbacks in the reads below, so a missing file and a
    // missing key give the same result; change both together.
    double font = 3, arrow_h = 3, arrow_w = 6;
    char name[256] = "Arial";
    if (ini_get_file()) {
        ini_read_int(SECTION, "DefaultFlags", &flags, 0);
        ini_read_double(SECTION, "DefaultFontHeight", &font, 3);
        ini_read_double(SECTION, "DefaultArrowHeight", &arrow_h, 3);
        ini_read_double(SECTION, "DefaultArrowWidth", &arrow_w, 6);
        if (ini_read_string(SECTION, "DefaultFontName", name, sizeof name, "Arial") != 0)
            std::snprintf(name, sizeof name, "%s", "Arial");
        // The count is not held to the dialog's limit of 3 here; meas_format_length bounds it to
        // 15 when it formats.
        ini_read_int(SECTION, "DefaultFractionalDigits", &digits, 3);
    }
    defaultFlags = uint32_t(flags);
    defaultFontHeight = font;
    defaultArrowHeight = arrow_h;
    defaultArrowWidth = arrow_w;
    defaultFontName = name;
    defaultFace = meas_installed_face(name);
    defaultDigits = digits;
}

std::string meas_installed_face(const std::string& name)
{
    FontDir dir{};
    // Without the directory there is nothing to compare with, so the name is returned unchanged.
    if (font_dir_get(0, "TrueType", &dir, 0) != 0) return name;
    auto listed = [&dir](const std::string& face) {
        return !face.empty() && font_dir_find_font(&dir, face.c_str(), nullptr) == 0;
    };
    if (listed(name)) return name;
    FontsysFont drawn;
    // Names are kept in code page 1252, while the font system works in UTF-8; the names it returns
    // are converted back before the list is searched.
    if (!fontsys_match(cp1252_to_utf8(name), &drawn)) return name;
    // A font can carry several full names, and the first one the list holds is taken.
    for (const std::string& full : drawn.full_names) {
        const std::string face = utf8_to_cp1252(full);
        if (listed(face)) return face;
    }
    return name;
}

// Without a settings file nothing is written. defaultFace is left out, as it depends on the fonts
// of this machine.
void CMeasurements::SaveDefaults()
{
    if (!ini_get_file()) return;
    ini_batch_begin();
    ini_write_int(SECTION, "DefaultFlags", int(defaultFlags));
    ini_write_double(SECTION, "DefaultFontHeight", defaultFontHeight);
    ini_write_double(SECTION, "DefaultArrowHeight", defaultArrowHeight);
    ini_write_double(SECTION, "DefaultArrowWidth", defaultArrowWidth);
    ini_write_string(SECTION, "DefaultFontName", defaultFontName.c_str());
    ini_write_int(SECTION, "DefaultFractionalDigits", defaultDigits);
    ini_batch_end();
}
