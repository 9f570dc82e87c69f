/*
 * Reads numbers from dialog fields and turns away text that does not fit. Each dlg_take function
 * fetches the field's text through read_field, which hands it to dlg_parse_number, and then
 * applies its own range or whole-number test. On failure refuse shows the message and puts the
 * focus back on the field, and the result is 0 with the output untouched. A missing control reads
 * as empty text and is refused in the same way.
 */
#include "core/dlgnum.h"

#include "core/dlg.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The refusal: kind 0 any number, 1 a number in lo .. hi, 2 a whole one.
void refuse(WINDOW dlg, int item, int kind, double lo = 0, double hi = 0)
{
    if (kind == 0)
        dlg_message("%s", "Bitte geben Sie eine Zahl ein.");
    else if (kind == 1)
        dlg_message("Bitte geben Sie eine Zahl zwischen %g und %g ein.", lo, hi);
    else
        dlg_message("Bitte geben Sie eine ganze Zahl zwischen %g und %g ein.", lo, hi);
    WINDOW ctl = xvt_win_get_ctl(dlg, item);
    if (ctl) {
        xvt_scr_set_focus_vobj(ctl);
        // Selects the whole text, so that typing replaces the refused entry.
        xvt_ctl_set_text_sel(ctl, 0, 32767);
    }
}

bool read_field(WINDOW dlg, int item, double* v)
{
    char text[256] = "";
    WINDOW ctl = xvt_win_get_ctl(dlg, item);
    if (ctl) xvt_vobj_get_title(ctl, text, sizeof text);
    return dlg_parse_number(text, v) != 0;
}

}  // namespace

int dlg_parse_number(const char* text, double* out)
{
    if (!text) return 0;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", text);
    for (char* c = buf; *c; ++c)
        if (*c == ',') *c = '.';
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return 0;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    // ERANGE catches values too large or too small for a double; the finite test catches "inf" and
    // "nan", which strtod accepts.
    if (end == p || errno == ERANGE || !std::isfinite(v)) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left over refuses the text: "1.234,5" has become "1.234.5", and reading stops at
    // the second point.
    if (*end) return 0;
    if (out) *out = v;
    return 1;
}

int dlg_take_double(WINDOW dlg, int item, double* out)
{
    double v = 0;
    if (!read_field(dlg, item, &v)) {
        refuse(dlg, item, 0);
        return 0;
    }
    if (out) *out = v;
    return 1;
}

int dlg_take_double_in(WINDOW dlg, int item, double lo, double hi, double* out)
{
    double v = 0;
    if (!read_field(dlg, item, &v) || v < lo || v > hi) {
        refuse(dlg, item, 1, lo, hi);
        return 0;
    }
    if (out) *out = v;
    return 1;
}

int dlg_take_int_in(WINDOW dlg, int item, int lo, int hi, int* out)
{
    double v = 0;
    // "3,0" and "1e2" pass as whole numbers, "3,5" does not. The range test also ensures that the
    // conversion to int below fits.
    if (!read_field(dlg, item, &v) || v != std::floor(v) || v < lo || v > hi) {
        refuse(dlg, item, 2, lo, hi);
        return 0;
    }
    if (out) *out = int(v);
    return 1;
}
