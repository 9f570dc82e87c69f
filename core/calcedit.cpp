// Not built yet: the calculator edit fields. Until they exist a field is a
// plain number field: it keeps its control and item, colours its control
// and never evaluates.
#include "core/calcedit.h"

#include "core/pending.h"

#include <new>

struct CCalcEditMorvek {
    int32_t flags;
    WINDOW control;
    int32_t item;
};

CCalcEditMorvek* calc_edit_create(int32_t item, WINDOW control, int32_t flags)
{
    PENDING_COMPONENT("calc");
    CCalcEditMorvek* f = new (std::nothrow) CCalcEditMorvek{flags, control, item};
    if (f && control) xvt_ctl_set_color_component(control, XVT_COLOR_BACKGROUND, calc_edit_color(flags));
    return f;
}

COLOR calc_edit_color(int32_t flags)
{
    PENDING_COMPONENT("calc");
    if (flags & CALC_EDIT_PLAIN) return COLOR_WHITE;
    if (flags & (CALC_EDIT_X | CALC_EDIT_Y | CALC_EDIT_WIDTH | CALC_EDIT_HEIGHT)) return XVT_MAKE_COLOR(255, 255, 160);
    return XVT_MAKE_COLOR(208, 208, 255);
}

int calc_edit_set_font(CCalcEditMorvek* field, XVT_FNTID font)
{
    PENDING_COMPONENT("calc");
    if (field && field->control) xvt_ctl_set_font(field->control, font);
    return 0;
}

WINDOW calc_edit_get_ctl(const CCalcEditMorvek* field)
{
    PENDING_COMPONENT("calc");
    return field ? field->control : NULL_WIN;
}

int32_t calc_edit_get_item(const CCalcEditMorvek* field)
{
    PENDING_COMPONENT("calc");
    return field ? field->item : 0;
}

int calc_edit_destroy(CCalcEditMorvek* field)
{
    PENDING_COMPONENT("calc");
    delete field;
    return 0;
}

int calc_edit_evaluate(DocContext* doc, CCalcEditMorvek*, char*, int)
{
    PENDING_COMPONENT("calc");
    return doc ? 0 : -10;
}
