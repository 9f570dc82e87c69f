// The arrangement's settings dialog (158, "Einstellungen").
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/dlgnum.h"
#include "tools/arrange.h"

#include <cmath>

namespace {

constexpr int ARRANGE_DIALOG = 158;
enum : int {
    ID_HEIGHT = 1003,
    ID_WIDTH = 1004,
    ID_SPACING = 1005,
    ID_RADIO0 = 1078,  // .. 1081
    ID_ROTATE = 1082,
};
// The radio ids follow one another from ID_RADIO0, so button n, id ID_RADIO0 + n and entry n of
// k_bits in OnOK belong together.
constexpr int RADIO_COUNT = 4;

// The index picks straight from the group and must be 0 to 3.
void check_radio(WINDOW dlg, int index)
{
    WINDOW group[RADIO_COUNT];
    for (int n = 0; n < RADIO_COUNT; ++n) group[n] = xvt_win_get_ctl(dlg, ID_RADIO0 + n);
    xvt_ctl_check_radio_button(group[index], group, RADIO_COUNT);
}

// With no button checked the answer is 0, so the result can index k_bits directly.
int radio_of(WINDOW dlg)
{
    for (int n = 0; n < RADIO_COUNT; ++n)
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, ID_RADIO0 + n))) return n;
    return 0;
}

// A field's number when it holds one; the value as it was otherwise.
double number_or(WINDOW dlg, int id, double was)
{
    char text[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), text, sizeof text);
    double v = was;
    // The result is not tested, because v already holds the old value for text that is no number.
    dlg_parse_number(text, &v);
    return v;
}

void on_create(WINDOW dlg, CDlg_OptimizeOptions& d)
{
    d.OnInitDialog(dlg);
}

void on_control(WINDOW dlg, CDlg_OptimizeOptions& d, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id >= ID_RADIO0 && id < ID_RADIO0 + RADIO_COUNT) {
        // The button is checked first because UpdateEdits reads the choice back from the controls.
        check_radio(dlg, id - ID_RADIO0);
        d.UpdateEdits(dlg);
    } else if (id == ID_SPACING || id == ID_HEIGHT || id == ID_WIDTH) {
        // Passing the id marks the call as typing, so the fields are read but not rewritten under
        // the user's cursor.
        d.UpdateEdits(dlg, id);
    }
}

bool on_ok(WINDOW dlg, CDlg_OptimizeOptions& d)
{
    return d.OnOK(dlg) != 0;
}

constexpr DlgStages<CDlg_OptimizeOptions> STAGES{.create = on_create, .control = on_control, .confirm = on_ok};

}  // namespace

// The radio choice is not set here; OnInitDialog derives it from the flags.
void CDlg_OptimizeOptions::SetOptions(int32_t f, double h, double w, double s)
{
    flags = f;
    height = h;
    width = w;
    spacing = s;
    rotate = (f & ARR_MAY_TURN) ? 1 : 0;
}

// A null pointer skips that value.
void CDlg_OptimizeOptions::GetOptions(int32_t* f, double* h, double* w, double* s) const
{
    if (f) *f = flags;
    if (h) *h = height;
    if (w) *w = width;
    if (s) *s = spacing;
}

int CDlg_OptimizeOptions::DoModal()
{
    return dlg_run_modal(ARRANGE_DIALOG, dlg_stages_handler<STAGES>, reinterpret_cast<long>(this));
}

// Page flags go before given sizes and height before width, the same order in which layout_of
// tests them.
void CDlg_OptimizeOptions::OnInitDialog(WINDOW dlg)
{
    if (flags & (ARR_PAGE_HEIGHT | ARR_PAGE_WIDTH))
        radio = (flags & ARR_PAGE_HEIGHT) ? 0 : 1;
    else if (flags & (ARR_GIVEN_HEIGHT | ARR_GIVEN_WIDTH))
        radio = (flags & ARR_GIVEN_HEIGHT) ? 2 : 3;
    rotate = (flags & ARR_MAY_TURN) ? 1 : 0;
    check_radio(dlg, radio >= 0 && radio < RADIO_COUNT ? radio : 0);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ID_ROTATE), rotate != 0);
    dlg_set_item_double(dlg, ID_SPACING, spacing);
    dlg_set_item_double(dlg, ID_HEIGHT, height);
    dlg_set_item_double(dlg, ID_WIDTH, width);
    // This comes last because it reads the controls filled above and then shows only the edit that
    // fits the radio choice.
    UpdateEdits(dlg);
}

void CDlg_OptimizeOptions::UpdateEdits(WINDOW dlg, int typing)
{
    radio = radio_of(dlg);
    if (radio < 0 || radio >= RADIO_COUNT) radio = 0;
    rotate = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, ID_ROTATE)) ? 1 : 0;
    // The hidden edits are read as well, so a size survives switching to another radio button and
    // back.
    spacing = number_or(dlg, ID_SPACING, spacing);
    height = number_or(dlg, ID_HEIGHT, height);
    width = number_or(dlg, ID_WIDTH, width);
    dlg_show_item(dlg, ID_HEIGHT, radio == 2);
    dlg_show_item(dlg, ID_WIDTH, radio == 3);
    check_radio(dlg, radio);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ID_ROTATE), rotate != 0);
    // The field being typed into keeps its text as typed.
    const int ids[] = {ID_SPACING, ID_HEIGHT, ID_WIDTH};
    const double vals[] = {spacing, height, width};
    if (!typing)
        for (int n = 0; n < 3; ++n) dlg_set_item_double(dlg, ids[n], vals[n]);
}

int CDlg_OptimizeOptions::OnOK(WINDOW dlg)
{
    // The numbers go into locals first, so a refused field leaves the members as they were. All
    // three fields must hold a number, including an edit that is hidden.
    double s = 0, h = 0, w = 0;
    if (!dlg_take_double(dlg, ID_SPACING, &s) || !dlg_take_double(dlg, ID_HEIGHT, &h) ||
        !dlg_take_double(dlg, ID_WIDTH, &w))
        return 0;
    spacing = s;
    height = h;
    width = w;
    radio = radio_of(dlg);
    rotate = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, ID_ROTATE)) ? 1 : 0;
    static const int32_t k_bits[RADIO_COUNT] = {ARR_PAGE_HEIGHT, ARR_PAGE_WIDTH, ARR_GIVEN_HEIGHT, ARR_GIVEN_WIDTH};
    // The result has exactly one layout bit, plus the turning bit if chosen: radio 2 with turning
    // gives 0x4 | 0x10 = 0x14.
    flags = (rotate ? ARR_MAY_TURN : 0) | k_bits[radio];
    return 1;
}

int dlg_optimize_options(DocContext* doc, RectOptimizerSettings* settings)
{
    if (!doc) return -10;
    if (!settings) return -20;
    CDlg_OptimizeOptions d;
    // The dialog works on a copy, so cancelling leaves the record alone. After OK only the record
    // changes; arrange_save_settings writes it out when the application closes.
    d.SetOptions(settings->flags, settings->height, settings->width, settings->spacing);
    if (d.DoModal()) d.GetOptions(&settings->flags, &settings->height, &settings->width, &settings->spacing);
    return 0;
}
