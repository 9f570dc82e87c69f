/*
 * Converts colours between CMYK and RGB in hundredths and runs the modal mixer that edits one
 * colour in either form. col_cmyk_dialog loads the record into a Mixer, whose two converters are
 * bound to its own rgb and cmyk arrays when the dialog is created. From then on mixer_control
 * stores an entry and sets the leading model, and update derives the other form and refreshes
 * fields and picker. After OK, mixed turns the leading form back into whole numbers and
 * same_colour decides between changed and untouched.
 */
#include "colour/colcmyk.h"

#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "platform/toolkit/xvt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Keeps the pointers without copying the records, so both arrays must stay where they are while
// convert is in use.
void CColorTransfer::set(int source_kind, int target_kind, int records, const uint16_t* src, uint16_t* dst)
{
    source = source_kind;
    target = target_kind;
    count = records;
    from = src;
    to = dst;
}

// 2.55 as the single-precision constant it always was: full white comes
// out as 25499, not 25500.
constexpr double CMYK_TO_RGB_SCALE = static_cast<double>(2.55f);

bool CColorTransfer::convert() const
{
    if (!from || !to || count < 0) return false;
    if (source == KIND_CMYK && target == KIND_RGB) {
        for (int r = 0; r < count; ++r) {
            const uint16_t* cmyk = from + 4 * r;
            uint16_t* rgb = to + 4 * r;
            for (int i = 0; i < 3; ++i) {
                // Black is added to the ink before the cut at full coverage: c 5000 with k 2000
                // gives 7000, and 3000 x 2.55 truncates to 7649, shown as 76. The fourth target
                // value is left as it was.
                int s = int(cmyk[i]) + int(cmyk[3]);
                if (s > 10000) s = 10000;
                int v = int((10000 - s) * CMYK_TO_RGB_SCALE);
                if (v > 25500) v = 25500;
                rgb[i] = uint16_t(v);
            }
        }
        return true;
    }
    if (source == KIND_RGB && target == KIND_CMYK) {
        for (int r = 0; r < count; ++r) {
            const uint16_t* rgb = from + 4 * r;
            uint16_t* cmyk = to + 4 * r;
            int part[3];
            for (int i = 0; i < 3; ++i) {
                int v = int((25500 - int(rgb[i])) * 0.39215686274509803);
                // A channel above 25500 gives a negative part, which would wrap in the unsigned
                // record.
                part[i] = v < 0 ? 0 : v;
            }
            // The grey common to the three inks moves into k. RGB 20000, 10000, 5000 gives parts
            // 2156, 6078, 8039, so k is 2156 and c, m, y become 0, 3922, 5883.
            int kmin = std::min(part[0], std::min(part[1], part[2]));
            for (int i = 0; i < 3; ++i) cmyk[i] = uint16_t(part[i] - kmin);
            cmyk[3] = uint16_t(kmin);
        }
        return true;
    }
    return false;
}

int col_display_round(int hundredths)
{
    double x = hundredths / 100.0;
    // The added 0.499999 falls just short of a half, so 7650 shows as 76 and 7651 as 77. White
    // converted to 25499 still shows as 255.
    if (x > 0) return int(std::floor(x) + std::floor((x - std::floor(x)) + 0.499999));
    return int(std::ceil(x) + std::ceil((x - std::ceil(x)) - 0.499999));
}

namespace {

constexpr int CTL_PICKER = 710;
// Fields and labels are reached as first id plus index, so each group must stay consecutive and in
// the order of the arrays.
constexpr int CTL_R = 1002;  // G 1003, B 1004
constexpr int CTL_C = 1005;  // M 1006, Y 1007, K 1008
constexpr int CTL_LABEL_RGB = 1021;
constexpr int CTL_LABEL_CMYK = 1024;
// the labels are painted in one run: red, green, blue, then the CMYK ones
static_assert(CTL_LABEL_CMYK == CTL_LABEL_RGB + 3);
constexpr int CTL_CMYK = 1097;
constexpr int CTL_RGB = 1098;

// Both forms of one colour, in hundredths. rgb_mode names the form that leads; the other is
// computed from it and overwritten at the next update.
struct Mixer {
    ColorSpec* colour = nullptr;
    CColorTransfer to_rgb, to_cmyk;
    // Raised while update writes the controls, so that mixer_control drops edit and picker events
    // arriving meanwhile.
    bool guard = false;
    bool rgb_mode = false;
    bool rgb_given = false;  // the RGB values came with the colour: not computed at the first showing
    uint16_t rgb[4] = {};
    uint16_t cmyk[4] = {};
};

int field_number(WINDOW dlg, int id, bool* empty = nullptr)
{
    char text[32] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), text, sizeof text);
    if (empty) *empty = !text[0];
    return std::atoi(text);
}

void put_field(WINDOW dlg, int id, int value, bool always)
{
    bool empty = false;
    // A field that already reads as the number is left alone, which keeps text such as 050 as
    // typed. An emptied field also reads as 0, so it is told apart and gets its 0 written.
    if (!always && field_number(dlg, id, &empty) == value && !empty) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text);
}

// Computes the other form, checks the mode's radio button and writes the
// fields (every one, or those showing another number) and the picker.
void update(WINDOW dlg, Mixer* m, bool all)
{
    if (m->rgb_mode)
        m->to_cmyk.convert();
    else if (!m->rgb_given)
        m->to_rgb.convert();
    m->rgb_given = false;
    WINDOW radios[2] = {xvt_win_get_ctl(dlg, CTL_CMYK), xvt_win_get_ctl(dlg, CTL_RGB)};
    xvt_ctl_check_radio_button(radios[m->rgb_mode ? 1 : 0], radios, 2);
    bool was = m->guard;
    m->guard = true;
    for (int i = 0; i < 4; ++i) put_field(dlg, CTL_C + i, col_display_round(m->cmyk[i]), all);
    int shown[3];
    for (int i = 0; i < 3; ++i) {
        shown[i] = col_display_round(m->rgb[i]);
        put_field(dlg, CTL_R + i, shown[i], all);
    }
    auto channel = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    xvt_ctl_set_picked_color(xvt_win_get_ctl(dlg, CTL_PICKER),
                             XVT_MAKE_COLOR(channel(shown[0]), channel(shown[1]), channel(shown[2])));
    m->guard = was;
}

void paint_labels(WINDOW dlg)
{
    const COLOR colours[7] = {COLOR_RED,
                              COLOR_GREEN,
                              COLOR_BLUE,
                              XVT_MAKE_COLOR(0, 255, 255),
                              XVT_MAKE_COLOR(255, 0, 255),
                              XVT_MAKE_COLOR(255, 255, 0),
                              COLOR_BLACK};
    for (int i = 0; i < 7; ++i)
        xvt_ctl_set_color_component(xvt_win_get_ctl(dlg, CTL_LABEL_RGB + i), XVT_COLOR_BACKGROUND, colours[i]);
}

void mixer_create(WINDOW dlg, Mixer& m)
{
    // The converters point into m itself, so the Mixer must not be copied or moved from here on.
    // They have to be set before update, which calls them.
    m.to_rgb.set(CColorTransfer::KIND_CMYK, CColorTransfer::KIND_RGB, 1, m.cmyk, m.rgb);
    m.to_cmyk.set(CColorTransfer::KIND_RGB, CColorTransfer::KIND_CMYK, 1, m.rgb, m.cmyk);
    paint_labels(dlg);
    update(dlg, &m, true);
}

// A channel typed (RGB 0 .. 255, CMYK 0 .. 100 per cent; out of range: the
// most), the model switched, or a colour picked.
void mixer_control(WINDOW dlg, Mixer& m, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    const bool rgb_field = id >= CTL_R && id < CTL_R + 3;
    const bool cmyk_field = id >= CTL_C && id < CTL_C + 4;
    if (rgb_field || cmyk_field) {
        // A change of focus is no entry; acting on it would switch the model when the user merely
        // tabs through the fields.
        if (m.guard || ev->v.ctl.ci.v.edit.focus_change) return;
        m.rgb_mode = rgb_field;
        const int most = m.rgb_mode ? 255 : 100;
        int v = field_number(dlg, id);
        if (v > most || v < 0) v = most;
        (m.rgb_mode ? m.rgb[id - CTL_R] : m.cmyk[id - CTL_C]) = uint16_t(v * 100);
        update(dlg, &m, false);
    } else if (id == CTL_CMYK || id == CTL_RGB) {
        // The clicked model now leads, and update recomputes the other one although no number was
        // typed. Switching CMYK 50/50/50/0 to RGB gives 12749 three times, which comes back as
        // 0/0/0/50.
        m.rgb_mode = id == CTL_RGB;
        update(dlg, &m, false);
    } else if (id == CTL_PICKER) {
        if (m.guard) return;
        COLOR c = xvt_ctl_get_picked_color(xvt_win_get_ctl(dlg, CTL_PICKER));
        m.rgb[0] = uint16_t(XVT_COLOR_GET_RED(c) * 100);
        m.rgb[1] = uint16_t(XVT_COLOR_GET_GREEN(c) * 100);
        m.rgb[2] = uint16_t(XVT_COLOR_GET_BLUE(c) * 100);
        m.rgb_mode = true;
        update(dlg, &m, true);
    }
}

constexpr DlgStages<Mixer> MIXER_STAGES{.create = mixer_create, .control = mixer_control};

uint16_t hundredths(int32_t v, int32_t top)
{
    // The cut comes before the multiplication, which keeps the product within 16 bits: 255 becomes
    // 25500.
    if (v < 0) v = 0;
    if (v > top) v = top;
    return uint16_t(v * 100);
}

// The red, green and blue a CMYK record stands for, when it was made from
// the packed value it comes with (its numbers are that value's): the
// value's own channels, which a conversion back from the rounded
// percentages would miss by a step or two.
bool packed_rgb_of(const ColorSpec& colour, const int32_t* packed, uint16_t rgb[3])
{
    if (!packed || colour.model == COLOR_MODEL_RGB) return false;
    ColorSpec made{};
    col_rgb_to_cmyk(packed, &made);
    if (made.c != colour.c || made.m != colour.m || made.y != colour.y || made.k != colour.k) return false;
    const uint32_t v = uint32_t(*packed);
    rgb[0] = uint16_t(((v >> 16) & 0xFF) * 100);
    rgb[1] = uint16_t(((v >> 8) & 0xFF) * 100);
    rgb[2] = uint16_t((v & 0xFF) * 100);
    return true;
}

// The colour the mixer ends with, in the record's form.
ColorSpec mixed(const ColorSpec& from, const Mixer& m)
{
    ColorSpec out = from;
    if (m.rgb_mode) {
        out.model = COLOR_MODEL_RGB;
        out.c = m.rgb[0] / 100;
        out.m = m.rgb[1] / 100;
        out.y = m.rgb[2] / 100;
        out.k = 0;
    } else {
        out.model = COLOR_MODEL_CMYK;
        out.c = m.cmyk[0] / 100;
        out.m = m.cmyk[1] / 100;
        out.y = m.cmyk[2] / 100;
        out.k = m.cmyk[3] / 100;
    }
    return out;
}

// Whether two records name the same colour: model (0 reads as CMYK) and
// numbers.
bool same_colour(const ColorSpec& a, const ColorSpec& b)
{
    const auto rgb = [](const ColorSpec& s) { return s.model == COLOR_MODEL_RGB; };
    return rgb(a) == rgb(b) && a.c == b.c && a.m == b.m && a.y == b.y && (rgb(a) || a.k == b.k);
}

}  // namespace

int col_cmyk_dialog(ColorSpec* colour, const int32_t* packed)
{
    if (!colour) return 0;
    // Taken before a record without a model is made RGB below, so that an untouched colour can be
    // handed back without that change.
    const ColorSpec came = *colour;
    if (colour->model == COLOR_MODEL_UNSET && packed) {
        uint32_t v = uint32_t(*packed);
        colour->model = COLOR_MODEL_RGB;
        colour->c = int32_t((v >> 16) & 0xFF);
        colour->m = int32_t((v >> 8) & 0xFF);
        colour->y = int32_t(v & 0xFF);
        colour->k = 0;
    }
    Mixer m;
    m.colour = colour;
    m.rgb_mode = colour->model == COLOR_MODEL_RGB;
    if (m.rgb_mode) {
        m.rgb[0] = hundredths(colour->c, 255);
        m.rgb[1] = hundredths(colour->m, 255);
        m.rgb[2] = hundredths(colour->y, 255);
    } else {
        m.cmyk[0] = hundredths(colour->c, 100);
        m.cmyk[1] = hundredths(colour->m, 100);
        m.cmyk[2] = hundredths(colour->y, 100);
        m.cmyk[3] = hundredths(colour->k, 100);
        m.rgb_given = packed_rgb_of(*colour, packed, m.rgb);
    }
    if (!dlg_run_modal(DLG_COLOR_MIXER, dlg_stages_handler<MIXER_STAGES>, reinterpret_cast<long>(&m))) return 0;
    const ColorSpec result = mixed(*colour, m);
    // The comparison is with the record as loaded into the mixer. Numbers out of range were cut on
    // loading, so ink 120 ends as 100 and counts as changed even without an entry.
    if (same_colour(result, *colour)) {
        *colour = came;
        return COL_MIXER_UNTOUCHED;
    }
    *colour = result;
    return COL_MIXER_CHANGED;
}
