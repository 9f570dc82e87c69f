/*
 * Edits a working copy of a contour record in a modal dialog and writes it back only after OK.
 * dlg_contour_ex loads the record into the dialog object, runs the dialog and then merges the
 * fields back. Check boxes and chosen colours change the object at once, while the texts of the
 * distances and the angle are read only on confirmation. The update stage draws the swatches from
 * the working copy and the controls' enabled state, so a change to either has to invalidate the
 * window. Controls are looked up through dlg, which is therefore set first on creation.
 */
#include "tools/dlgcontour.h"

#include "colour/colchoice.h"
#include "core/classhelp.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The message of a whole-number field whose text is not a whole number.
constexpr int STR_PARSE_INT = 61712;
constexpr int DISTANCE_DECIMALS = 3;

// The check boxes of bits 0 to 6.
const int k_checks[7] = {CDlgContourEx::CTL_ORIGINAL,    CDlgContourEx::CTL_ADDITIONAL, CDlgContourEx::CTL_AS_OBJECTS,
                         CDlgContourEx::CTL_CUT_CORNERS, CDlgContourEx::CTL_LOOP_DIR,   CDlgContourEx::CTL_MERGE,
                         CDlgContourEx::CTL_ROUND};
const int k_buttons[5] = {21, 24, 28, 32, 36};
const int k_swatches[5] = {22, 25, 29, 33, 37};
const int k_names[5] = {20, 26, 30, 34, 38};

WINDOW ctl(WINDOW dlg, int id)
{
    return xvt_win_get_ctl(dlg, id);
}

// The whole-number exchange of the limit angle.
bool ddx_int(WINDOW dlg, bool save, int id, int32_t* value)
{
    char buf[64] = "";
    if (!save) {
        std::snprintf(buf, sizeof buf, "%d", int(*value));
        xvt_vobj_set_title(ctl(dlg, id), buf);
        return true;
    }
    xvt_vobj_get_title(ctl(dlg, id), buf, sizeof buf);
    const char* s = buf;
    while (*s == ' ') ++s;
    char* end = nullptr;
    // strtol sets errno only on an error, so an older value would be taken for an overflow.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    while (end && *end == ' ') ++end;
    // Spaces around the number are accepted, so " 45 " gives 45, while "45.5" stops at the point
    // and is refused. Empty text needs its own test, since strtol would stop at its end and return
    // 0. Where long has 64 bits, the two limits catch numbers that ERANGE does not report. A
    // refused text leaves *value unchanged and gets the focus.
    if (!*s || !end || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        dlg_message_res(STR_PARSE_INT);
        xvt_scr_set_focus_vobj(ctl(dlg, id));
        return false;
    }
    *value = int32_t(v);
    return true;
}

// One swatch: the colour in the control's rectangle shrunk by 2; a
// disabled one paler (each component raised by 125) and struck through.
void paint_swatch(WINDOW dlg, int id, const ColorSpec& colour)
{
    WINDOW sw = ctl(dlg, id);
    if (!sw) return;
    RCT r{};
    // The drawing goes to the dialog's window, not to the control, so the control serves only as a
    // place holder for the rectangle.
    xvt_vobj_get_outer_rect(sw, &r);
    r.left = short(r.left + 2), r.top = short(r.top + 2), r.right = short(r.right - 2), r.bottom = short(r.bottom - 2);
    int32_t packed = 0;
    col_spec_to_rgb(&colour, &packed);
    int red = (packed >> 16) & 0xFF, green = (packed >> 8) & 0xFF, blue = packed & 0xFF;
    const bool enabled = xvt_vobj_is_enabled(sw);
    // The colour 0x204080 has the components 32, 64 and 128, which become 157, 189 and 253. The
    // cap at 255 keeps a bright component from spilling into its neighbour when the colour is
    // packed.
    if (!enabled) red = std::min(red + 125, 255), green = std::min(green + 125, 255), blue = std::min(blue + 125, 255);
    const CBRUSH brush{PAT_SOLID, XVT_MAKE_COLOR(red, green, blue)};
    const CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    xvt_dwin_set_cbrush(dlg, &brush);
    xvt_dwin_set_cpen(dlg, &none);
    xvt_dwin_draw_rect(dlg, &r);
    if (!enabled) {
        const CPEN black{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
        xvt_dwin_set_cpen(dlg, &black);
        xvt_dwin_draw_set_pos(dlg, PNT{r.top, r.left});
        xvt_dwin_draw_line(dlg, PNT{short(r.bottom - 1), short(r.right - 1)});
    }
}

}  // namespace

int CDlgContourEx::ColourButton(int line)
{
    return line >= 1 && line <= 5 ? k_buttons[line - 1] : 0;
}

int CDlgContourEx::Swatch(int line)
{
    return line == 0 ? CTL_SWATCH_OWN : line >= 1 && line <= 5 ? k_swatches[line - 1] : 0;
}

int CDlgContourEx::Name(int line)
{
    return line == 0 ? CTL_NAME_OWN : line >= 1 && line <= 5 ? k_names[line - 1] : 0;
}

void CDlgContourEx::SetContourData(const ContourSettings* s)
{
    if (!s) return;
    // The index in check is the bit number: flags of 0x26 set check[1], check[2] and check[5].
    for (int i = 0; i < 7; ++i) check[i] = (s->flags >> i) & 1;
    contour_copy_settings(s, &data);
    angle = s->corner_angle;
    // Entry 0 belongs to the original outline and has no distance field, hence the shift by one.
    for (int i = 0; i < 5; ++i) distance[i] = s->entries[i + 1].distance;
}

void CDlgContourEx::GetContourData(ContourSettings* s)
{
    if (!s) return;
    // Clearing the seven bits first lets an unticked box remove its bit. With flags of 0x186 and
    // boxes 1 and 5 ticked, 0x180 remains and the result is 0x1A2.
    data.flags &= ~uint32_t(0x7F);
    for (int i = 0; i < 7; ++i)
        if (check[i]) data.flags |= uint32_t(1) << i;
    for (int i = 0; i < 5; ++i) data.entries[i + 1].distance = distance[i];
    data.corner_angle = angle;
    contour_copy_settings(&data, s);
}

void CDlgContourEx::UpdateControls()
{
    // Without an open dialog there are no controls to set; check keeps the state until the create
    // stage calls this again.
    if (!dlg) return;
    for (int i = 0; i < 7; ++i) xvt_ctl_set_checked(ctl(dlg, k_checks[i]), check[i] != 0);
    const bool distances = check[1] != 0;
    const bool colours = check[1] && check[2];
    for (int line = 1; line <= 5; ++line) {
        xvt_vobj_set_enabled(ctl(dlg, CTL_DIST_FIRST + line - 1), distances);
        xvt_vobj_set_enabled(ctl(dlg, ColourButton(line)), colours);
        xvt_vobj_set_enabled(ctl(dlg, Swatch(line)), colours);
        xvt_vobj_set_enabled(ctl(dlg, Name(line)), colours);
    }
    // The swatches are painted by their enabled state, so the repaint has to follow the changes
    // above.
    xvt_dwin_invalidate_rect(dlg, nullptr);
}

void CDlgContourEx::PaintSwatches()
{
    for (int line = 0; line <= 5; ++line) {
        xvt_vobj_set_title(ctl(dlg, Name(line)), data.entries[line].colour.name);
        paint_swatch(dlg, Swatch(line), data.entries[line].colour);
    }
}

bool CDlgContourEx::Exchange(bool save)
{
    // The exchange goes through local copies, so that one refused text leaves all distances and
    // the angle as they were, even if earlier fields were read without error.
    double d[5];
    std::copy(distance, distance + 5, d);
    int32_t a = angle;
    for (int i = 0; i < 5; ++i)
        if (!ddx_double_text(dlg, save, CTL_DIST_FIRST + i, &d[i], DISTANCE_DECIMALS, true)) return false;
    if (!ddx_int(dlg, save, CTL_ANGLE, &a)) return false;
    std::copy(d, d + 5, distance);
    angle = a;
    return true;
}

void CDlgContourEx::Control(int id)
{
    if (const int* c = std::find(k_checks, k_checks + 7, id); c != k_checks + 7) {
        // The position in k_checks is also the index in check. The flag is flipped here and
        // UpdateControls then shows it, along with the controls that depend on it.
        check[c - k_checks] = !check[c - k_checks];
        UpdateControls();
        return;
    }
    for (int line = 1; line <= 5; ++line) {
        if (id != ColourButton(line)) continue;
        ContourEntry& e = data.entries[line];
        int32_t packed = 0;
        col_spec_to_rgb(&e.colour, &packed);
        // The chosen colour goes straight into the working copy; after a cancel it is dropped with
        // the dialog object.
        if (col_choose(data.context, &packed, &e.colour)) xvt_dwin_invalidate_rect(dlg, nullptr);
        return;
    }
}

long CDlgContourEx::Handler(WINDOW win, EVENT* ev)
{
    static constexpr DlgStages<CDlgContourEx> STAGES{
        .place = DLG_CONTOUR_EX,
        .create =
            [](WINDOW w, CDlgContourEx& d) {
                // Exchange and UpdateControls both work through d.dlg, so it must be set before
                // them.
                d.dlg = w;
                d.Exchange(false);
                d.UpdateControls();
                d.timer = xvt_timer_create(w, TIMER_MS);
            },
        .control = [](WINDOW, CDlgContourEx& d, EVENT* e) { d.Control(e->v.ctl.id); },
        .confirm = [](WINDOW, CDlgContourEx& d) { return d.Exchange(true); },
        .update = [](WINDOW, CDlgContourEx& d) { d.PaintSwatches(); },
        .destroy =
            [](WINDOW, CDlgContourEx& d) {
                // The timer is stopped while its window still exists; clearing dlg then turns
                // later calls of UpdateControls into no-ops.
                dlg_timer_stop(&d.timer);
                d.dlg = NULL_WIN;
            },
        .close_cancels = true,
        // The first tick paints the swatches once more and ends the timer.
        .timer =
            [](WINDOW w, CDlgContourEx& d) {
                dlg_timer_stop(&d.timer);
                xvt_dwin_invalidate_rect(w, nullptr);
            },
    };
    return dlg_stages_event(win, ev, STAGES);
}

int CDlgContourEx::DoModal()
{
    // Handler reaches this object through the pointer passed here, so it must stay in place until
    // the modal run returns.
    return dlg_run_modal(DLG_CONTOUR_EX, Handler, reinterpret_cast<long>(this));
}

int dlg_contour_ex(DocContext* doc, ContourSettings* settings)
{
    if (!doc || !doc->current_object || !settings) return 2;
    CDlgContourEx d;
    d.SetContourData(settings);
    // The colour choice needs a document context; a record that brings none takes the caller's
    // document.
    if (!d.data.context) d.data.context = doc;
    // A cancel returns before GetContourData, so the caller's record stays untouched.
    if (!d.DoModal()) return 2;
    d.GetContourData(settings);
    return 1;
}
