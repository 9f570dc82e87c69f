/*
 * Runs edit fields whose expressions may use letters for positions on the page. A dialog creates
 * its fields from a table of rows, has calc_edits_evaluate process the control with a given id,
 * and destroys them at the end. calc_edit_evaluate gets the document's measures through the one
 * registered function, puts numbers in place of the letters and passes the expression to the
 * field's calculator.
 */
#include "core/calcedit.h"

#include "core/calc.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

CalcDocValuesFn g_doc_values = nullptr;

// Rounds to three decimals before the calculation, so a third of 10 enters it as 3.333.
std::string number_text(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

}  // namespace

void calc_edit_set_doc_values(CalcDocValuesFn fn)
{
    g_doc_values = fn;
}

CCalcEditMorvek* calc_edit_create(int32_t item, WINDOW control, int32_t flags)
{
    CCalcEditMorvek* f = new (std::nothrow) CCalcEditMorvek(item, control, flags);
    if (f && control) xvt_ctl_set_color_component(control, XVT_COLOR_BACKGROUND, calc_edit_color(flags));
    return f;
}

COLOR calc_edit_color(int32_t flags)
{
    // The plain flag wins over the position and size flags.
    if (flags & CALC_EDIT_PLAIN) return COLOR_WHITE;
    if (flags & (CALC_EDIT_X | CALC_EDIT_Y | CALC_EDIT_WIDTH | CALC_EDIT_HEIGHT)) return XVT_MAKE_COLOR(255, 255, 160);
    return XVT_MAKE_COLOR(208, 208, 255);
}

int calc_edit_set_font(CCalcEditMorvek* field, XVT_FNTID font)
{
    if (field && field->control) xvt_ctl_set_font(field->control, font);
    return 0;
}

WINDOW calc_edit_get_ctl(const CCalcEditMorvek* field)
{
    return field ? field->control : NULL_WIN;
}

int32_t calc_edit_get_item(const CCalcEditMorvek* field)
{
    return field ? field->item : 0;
}

int calc_edit_destroy(CCalcEditMorvek* field)
{
    delete field;
    return 0;
}

void calc_edits_create(WINDOW dlg, const CalcEditRow* rows, int count, CCalcEditMorvek** fields)
{
    for (int i = 0; i < count; ++i) fields[i] = calc_edit_create(rows[i].ctl, xvt_win_get_ctl(dlg, rows[i].ctl), rows[i].flags);
}

void calc_edits_evaluate(DocContext* doc, WINDOW dlg, const CalcEditRow* rows, int count, CCalcEditMorvek* const* fields,
                         int id)
{
    for (int i = 0; i < count; ++i) {
        if (rows[i].ctl != id || !fields[i]) continue;
        WINDOW ctl = xvt_win_get_ctl(dlg, id);
        char buf[128] = "";
        xvt_vobj_get_title(ctl, buf, sizeof buf);
        // Only a positive answer means buf was changed; 0 and the error code leave the control
        // alone.
        if (calc_edit_evaluate(doc, fields[i], buf, sizeof buf) > 0) xvt_vobj_set_title(ctl, buf);
    }
}

void calc_edits_destroy(CCalcEditMorvek** fields, int count)
{
    for (int i = 0; i < count; ++i) {
        // Entries may be null when a field could not be allocated; deleting null does nothing.
        calc_edit_destroy(fields[i]);
        fields[i] = nullptr;
    }
}

std::string CCalcEditMorvek::Evaluate(const std::string& text) const
{
    if (text.empty() || text.back() != '=') return text;
    return calc.Calculate(text);
}

int calc_edit_evaluate(DocContext* doc, CCalcEditMorvek* field, char* text, int size)
{
    if (!doc) return -10;
    if (!field || !text || size <= 0) return 0;
    const size_t len = strnlen(text, size_t(size));
    // A length equal to size means that no terminator was found within the buffer, and such text
    // is left untouched.
    if (len == 0 || len >= size_t(size) || text[len - 1] != '=') return 0;

    CalcDocValues d;
    if (g_doc_values) g_doc_values(doc, &d);
    const double free_w = d.page_width - d.margin_right - d.margin_left;
    const double free_h = d.page_height - d.margin_top - d.margin_bottom;
    const double centre_x = d.margin_left + free_w / 2;
    const double centre_y = d.margin_bottom + free_h / 2;
    // Without a selection the whole free area counts as the object, so L and R give the same
    // position.
    double w = free_w, h = free_h;
    if (d.has_selection) {
        w = d.sel_right - d.sel_left;
        h = d.sel_top - d.sel_bottom;
    }
    // X takes precedence when a field carries both direction flags.
    const bool horizontal = (field->flags & CALC_EDIT_X) != 0;
    const bool vertical = !horizontal && (field->flags & CALC_EDIT_Y) != 0;
    if (vertical && d.has_selection && d.single_text) h = d.sel_top - d.text_y;

    // L R E S T O U B C H W, in the order of replacement.
    const char letters[] = "LRESTOUBCHW";
    std::string value[11];
    for (std::string& v : value) v = " 0 ";
    // With page width 210, left margin 20, right margin 10 and a selection 40 wide, L is 20, R
    // 160, E 200, S -20 and C 110 - 20 = 90.
    if (horizontal) {
        value[0] = number_text(d.margin_left);
        value[1] = number_text(d.page_width - d.margin_right - w);
        value[2] = number_text(d.page_width - d.margin_right);
        value[3] = number_text(d.margin_left - w);
        value[8] = number_text(centre_x - w / 2);
    } else if (vertical) {
        // Heights count upward from the page's bottom, so the top margin is subtracted from the
        // page height: 297 with margin 17 gives O = 280.
        value[4] = number_text(d.page_height - d.margin_top - h);
        value[5] = number_text(d.page_height - d.margin_top);
        value[6] = number_text(d.margin_bottom - h);
        value[7] = number_text(d.margin_bottom);
        value[8] = number_text(centre_y - h / 2);
    }
    // Every letter at once (a value never holds a letter, so the order of
    // replacement gives the same text).
    std::string expr;
    for (size_t i = 0; i < len; ++i) {
        // Lower-case letters work too; the cast keeps negative char values out of toupper, which
        // does not accept them.
        const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
        const char* at = std::strchr(letters, c);
        if (c && at)
            expr += value[at - letters];
        else
            expr += c;
    }
    const std::string result = field->Evaluate(expr);
    // Equal only for a lone "=". A failed calculation gives an empty result, which differs from
    // expr, so the text is emptied and 1 returned.
    if (result == expr) return 0;
    std::snprintf(text, size_t(size), "%s", result.c_str());
    return 1;
}
