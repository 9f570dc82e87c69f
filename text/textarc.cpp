// Text on an arc: the layout of one drawing, the rigid per-glyph
// placement, the bent point mapping and the arc dialog.
#include "text/textarc.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "document/paintface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "platform/toolkit/xvt.h"
#include "render/draw.h"
#include "text/text.h"
#include "text/textdlg.h"
#include "document/doccontext.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr double HALF_PI = 1.5707963268;
constexpr double PI = 3.14159265359;
constexpr double DEG_PER_RAD = 57.2957795131;
// These limits keep a degenerate arc out of the arithmetic. Advance and radius are millimetres,
// the angle is in radians (0.001 is about 0.06 degrees).
constexpr double MIN_ADVANCE = 0.001;
constexpr double MIN_ANGLE = 0.001;
constexpr double MIN_RADIUS = 0.001;
// The radius an object takes when it has no width to take it from.
constexpr double FALLBACK_RADIUS = 100.0;
constexpr int DLG_ARC = 133;
// "The radius must be above 0."
constexpr int STR_ARC_RADIUS = 61714;

// Control numbers inside the DLG_ARC dialog. They must agree with its resource, since controls are
// looked up by them.
enum ArcCtl {
    AC_RADIUS = 4,
    AC_ANGLE = 5,
    AC_CENTRE_X = 6,
    AC_CENTRE_Y = 7,
    AC_START = 8,
    AC_MIDDLE = 9,
    AC_END = 10,
    AC_ABOVE = 11,
    AC_UNDER = 12,
    AC_FIXED = 13,
    AC_BENT = 23,
};

// What lies between the baseline and the arc under it: the first line's
// ascent for a text (its top factor times the character height), the
// first size otherwise; as the object's handles take it.
double lift_of(const DocObject* obj)
{
    return obj->type == OBJ_TEXT ? obj->tail.text.top_factor * obj->height : obj->height;
}

}  // namespace

// ---------------------------------------------------------------- layout

ArcTextLayout* text_arc_new(DocContext* doc, DocObject* obj, OutlineJob* job)
{
    // The layout belongs to the caller, who returns it through text_arc_free; the job only points
    // to it. Without an object, a job or memory the result is null and the job is unchanged.
    if (!obj || !job) return nullptr;
    auto* l = static_cast<ArcTextLayout*>(std::calloc(1, sizeof(ArcTextLayout)));
    if (!l) return nullptr;
    l->doc = doc;
    l->obj = obj;
    l->job = job;
    job->arc_layout = l;
    // A bent object has its points mapped singly by text_arc_map_point. Otherwise
    // text_arc_place_char turns whole glyphs through the job's matrix, which starts as the
    // identity.
    job->flags |= (obj->flags & OBJF_ARC_BENT) ? OJF_INTERPOLATE : OJF_MATRIX;
    job->matrix[0] = job->matrix[3] = 1;
    job->matrix[1] = job->matrix[2] = 0;
    const double a = obj->arc_angle;
    l->radius = obj->arc_radius;
    // arc_angle is half the sweep, negative under the arc. Layout angles grow along the text and
    // reach a quarter turn at the arc's middle, so a half sweep of 30 degrees runs from 60 to 120
    // degrees.
    l->start_angle = HALF_PI - std::fabs(a);
    l->current_angle = l->start_angle;
    l->under = a < 0 ? 1 : 0;
    l->ascent = obj->type == OBJ_TEXT ? lift_of(obj) : 0.0;
    // The offsets bring the start of the arc to the object's origin. Above, radius 100 and a half
    // sweep of 30 degrees give 86.6 and 50, and text_arc_point then maps (0, 0) to (0, 0). Under
    // the arc the origin lies lift_of beyond the radius, so that is added first. Note the
    // crossing: centre_x_offset is subtracted from y, centre_y_offset is added to x.
    const double b = l->under ? l->radius + lift_of(obj) : l->radius;
    l->centre_x_offset = b * std::cos(a) * (l->under ? -1 : 1);
    l->centre_y_offset = std::fabs(b * std::sin(a));
    return l;
}

int text_arc_free(ArcTextLayout* layout)
{
    // The job's pointer is cleared only while it still names this layout, so another layout
    // attached since then stays. A null layout is accepted.
    if (layout && layout->job && layout->job->arc_layout == layout) layout->job->arc_layout = nullptr;
    std::free(layout);
    return 0;
}

// Maps a length t along the arc and a height d off it into the object's frame. The turn is taken
// at the radius of that height, so a raised line keeps its lengths: radius 100 and d 10 turn 11 mm
// into 0.1 radian. Under the arc the centre is above the text, so a positive d shortens the
// radius.
int text_arc_point(const ArcTextLayout* l, double d, double t, double* out_x, double* out_y)
{
    const double r = l->under ? l->radius - d : l->radius + d;
    const double th = (r != 0 ? t / r : 0.0) + l->current_angle;
    *out_x = -r * std::cos(th) + l->centre_y_offset;
    *out_y = r * std::sin(th) * (l->under ? -1 : 1) - l->centre_x_offset;
    return 0;
}

// Places one glyph rigidly, turned to the chord between the two ends of its advance. The caller
// sets the advance, y_offset and the job's offsets beforehand; the offsets are overwritten with
// the result, so they must be set afresh for each glyph. An advance too short to give a direction
// returns -2 and leaves the job alone.
int text_arc_place_char(ArcTextLayout* l)
{
    if (!l || !l->job) return -2;
    if (l->advance < MIN_ADVANCE) return -2;
    OutlineJob& j = *l->job;
    // The glyph's own y_offset is kept out of the height on the arc, so it does not alter the
    // turn; it is added back along the glyph's normal at the end.
    const double d = j.offset_y - l->y_offset;
    const double abs_a = std::fabs(l->obj->arc_angle);
    // text_arc_point reads this angle, and the previous glyph's alignment may have moved it.
    l->current_angle = l->start_angle;
    const int32_t align = l->obj->type == OBJ_TEXT ? l->obj->text_align : TEXT_ALIGN_LEFT;
    if (align != TEXT_ALIGN_LEFT) {
        const double dd = l->under ? -d : d;
        const double span = l->radius + dd;
        // The block's width as an angle at this line's radius. On a sweep of 60 to 120 degrees, a
        // width of 40 degrees starts at 80 when right aligned and at 70 when centred.
        const double w = span != 0 ? (l->obj->frame.right - l->obj->frame.left) / span : 0.0;
        if (align == TEXT_ALIGN_RIGHT)
            l->current_angle = 2 * abs_a - w + l->start_angle;
        else
            l->current_angle = HALF_PI - w / 2;
    }
    double x0, y0, x1, y1;
    text_arc_point(l, d, j.offset_x, &x0, &y0);
    text_arc_point(l, d, j.offset_x + l->advance, &x1, &y1);
    const double angle = std::atan2(y1 - y0, x1 - x0);
    const double c = std::cos(angle), s = std::sin(angle);
    j.matrix[0] = c;
    j.matrix[1] = -s;
    j.matrix[2] = s;
    j.matrix[3] = c;
    // The shift runs along the glyph's normal (-s, c). Under the arc the ascent pushes the glyph
    // outward, so that its top, not its baseline, meets the radius: radius 100 and ascent 7 put
    // the baseline near 107.
    const double h = l->y_offset - (l->under ? l->ascent : 0.0);
    j.offset_x = x0 - s * h;
    j.offset_y = y0 + c * h;
    return 0;
}

// Bends a single outline point. x becomes a turn at the layout's radius whatever y is, and y a
// step along the radius, so a vertical stem stays straight while shapes spread with their distance
// from the centre. Without a layout the point passes through unchanged and the result is -10.
int text_arc_map_point(DocContext*, double x, double y, double* out_x, double* out_y, OutlineJob* job)
{
    auto* l = job ? static_cast<ArcTextLayout*>(job->arc_layout) : nullptr;
    if (!l) {
        if (out_x) *out_x = x;
        if (out_y) *out_y = y;
        return -10;
    }
    const double R = l->radius;
    double th = (R != 0 ? x / R : 0.0) + l->current_angle;
    double X = -R * std::cos(th) + l->centre_y_offset;
    double Y = R * std::sin(th);
    // The lower half of the circle mirrors the upper. The angle changes sign together with Y
    // because the radial step below uses it again.
    if (l->under) {
        Y = -Y;
        th = -th;
    }
    Y -= l->centre_x_offset;
    const double h = y - (l->under ? l->ascent : 0.0);
    if (l->under) {
        X += std::cos(th) * h;
        Y -= std::sin(th) * h;
    } else {
        X -= std::cos(th) * h;
        Y += std::sin(th) * h;
    }
    *out_x = X;
    *out_y = Y;
    return 0;
}

// ---------------------------------------------------------------- dialog

ArcDlgValues text_arc_values(const DocObject* obj)
{
    ArcDlgValues v{};
    v.above = obj->arc_angle >= 0;
    v.total = std::fabs(2 * obj->arc_angle);
    v.radius = obj->arc_radius;
    v.centre_x = obj->arc_centre.x;
    v.centre_y = obj->arc_centre.y;
    v.pos_x = obj->x;
    v.pos_y = obj->y;
    v.fixed = true;
    // Under the arc an unrotated object sits at the bottom of the circle, half a turn from the
    // top; text_arc_apply adds this half turn back.
    v.middle = obj->rotation / DEG_PER_RAD - (v.above ? 0.0 : PI);
    v.bent = (obj->flags & OBJF_ARC_BENT) != 0 || obj->type != OBJ_TEXT;
    v.width = obj->frame.right - obj->frame.left;
    v.lift = lift_of(obj);
    if (std::fabs(obj->arc_angle) <= MIN_ANGLE || obj->arc_radius <= MIN_RADIUS) {
        // Not on an arc yet: the object stays at its place on an arc as
        // wide as a radian, its radius the object's width; a new radius or
        // angle keeps the place and moves the centre.
        v.radius = v.width > MIN_RADIUS ? v.width : FALLBACK_RADIUS;
        // One radian when the width gave the radius, next to nothing with the fallback radius.
        v.total = v.width / v.radius;
        v.fixed = false;
        text_arc_place(&v, true);
    }
    return v;
}

// Keeps centre and position consistent: one is derived from the other, the position being the
// start of the arc. Angles count from the +y direction, hence the quarter turn. Above, radius 100,
// a sweep of 60 degrees and middle 0 put the start at (-50, 86.6) from the centre.
void text_arc_place(ArcDlgValues* v, bool from_position)
{
    const double b = v->above ? v->radius : v->radius + v->lift;
    const double phi = v->above ? v->total / 2 + v->middle + HALF_PI : v->middle - v->total / 2 + HALF_PI;
    const double dx = b * std::cos(phi), dy = b * std::sin(phi);
    if (from_position) {
        v->centre_x = v->pos_x - dx;
        v->centre_y = v->pos_y - dy;
    } else {
        v->pos_x = v->centre_x + dx;
        v->pos_y = v->centre_y + dy;
    }
}

// Radius times sweep stays equal to the width, so a width of 50 at radius 100 sweeps 0.5 radian.
// With a fixed centre the object moves; otherwise its centre does. A radius near zero is ignored.
void text_arc_set_radius(ArcDlgValues* v, double radius)
{
    if (std::fabs(radius) <= 0.001) return;
    v->radius = radius;
    v->total = v->width / radius;
    text_arc_place(v, !v->fixed);
}

// The reverse of text_arc_set_radius: the radius follows from the width. A sweep near zero leaves
// the radius as it was, avoiding the division.
void text_arc_set_total(ArcDlgValues* v, double total)
{
    v->total = std::fabs(total);
    if (v->total > 0.001) v->radius = v->width / v->total;
    text_arc_place(v, !v->fixed);
}

// Turns the whole arc, keeping sweep and radius, so the end moves too. Above the arc the text runs
// towards smaller angles, under it towards larger ones.
void text_arc_set_start(ArcDlgValues* v, double start)
{
    v->middle = v->above ? start - v->total / 2 : start + v->total / 2;
    text_arc_place(v, !v->fixed);
}

void text_arc_set_end(ArcDlgValues* v, double end)
{
    v->middle = v->above ? end + v->total / 2 : end - v->total / 2;
    text_arc_place(v, !v->fixed);
}

void text_arc_set_side(ArcDlgValues* v, bool above)
{
    v->above = above;
    text_arc_place(v, !v->fixed);
}

// A centre given explicitly wins even when it is not marked fixed, so the position is what
// follows.
void text_arc_set_centre(ArcDlgValues* v, double x, double y)
{
    v->centre_x = x;
    v->centre_y = y;
    text_arc_place(v, false);
}

double text_arc_start(const ArcDlgValues* v)
{
    return v->above ? v->middle + v->total / 2 : v->middle - v->total / 2;
}

double text_arc_end(const ArcDlgValues* v)
{
    return v->above ? v->middle - v->total / 2 : v->middle + v->total / 2;
}

void text_arc_apply(DocContext* doc, DocObject* obj, const ArcDlgValues& in)
{
    ArcDlgValues v = in;
    // The position is derived once more from the centre, so the stored pair agrees whatever the
    // caller filled in.
    text_arc_place(&v, false);
    double m = v.middle;
    if (!v.above) m += PI;
    // The object's drawing and handles where it stood go from the screen.
    const bool handles = doc && sel_is_selected(doc, obj);
    if (handles) sel_draw_handles(doc, obj, obj->handles);
    if (doc) obj_invalidate(doc, obj, 1);
    // The undo record must open before the first field changes, and it is closed only if it was
    // opened. Without a document the fields are still written, with no undo or redraw.
    const bool recorded =
        doc && undo_begin_objects(doc, obj, URF_POSITION | URF_COMMON | URF_ARC | URF_WITH_FLAGS, TEXT_ARC_ACT) >= 0;
    obj->rotation = m * DEG_PER_RAD;
    obj->arc_angle = v.above ? v.total / 2 : -v.total / 2;
    obj->arc_radius = v.radius;
    obj->arc_centre.x = v.centre_x;
    obj->arc_centre.y = v.centre_y;
    obj->x = v.pos_x;
    obj->y = v.pos_y;
    // An object on an arc carries no slant; a sweep too small to count leaves it.
    if (std::fabs(obj->arc_angle) > MIN_ANGLE) obj->slant = 0;
    // Objects other than texts are always bent onto their arc.
    if (v.bent || obj->type != OBJ_TEXT)
        obj->flags |= OBJF_ARC_BENT;
    else
        obj->flags &= ~uint32_t(OBJF_ARC_BENT);
    obj->contour_dirty = 1;
    if (recorded) undo_end_objects(doc, nullptr);
    if (!doc) return;
    obj_recompute(doc, obj);
    // Redrawing waits for obj_recompute, so the area and handles belong to the new shape.
    obj_invalidate(doc, obj, 1);
    if (handles) sel_draw_handles(doc, obj, obj->handles);
}

namespace {

struct ArcWork {
    DocContext* doc;
    DocObject* obj;
    ArcDlgValues v;
};

// Lengths are shown in the document's unit.
double unit_of(const DocContext* doc)
{
    // The factor multiplies millimetres: 0.1 would show 100 mm as 10. Input is divided by it.
    return text_unit_factor(doc ? doc->unit : 0);
}

void show(WINDOW dlg, const ArcDlgValues& v, double unit)
{
    dlg_set_double(dlg, AC_RADIUS, v.radius * unit);
    dlg_set_double(dlg, AC_ANGLE, v.total * DEG_PER_RAD);
    dlg_set_double(dlg, AC_CENTRE_X, v.centre_x * unit);
    dlg_set_double(dlg, AC_CENTRE_Y, v.centre_y * unit);
    dlg_set_double(dlg, AC_START, text_arc_start(&v) * DEG_PER_RAD);
    dlg_set_double(dlg, AC_MIDDLE, v.middle * DEG_PER_RAD);
    dlg_set_double(dlg, AC_END, text_arc_end(&v) * DEG_PER_RAD);
}

void show_side(WINDOW dlg, bool above)
{
    WINDOW radios[2] = {xvt_win_get_ctl(dlg, AC_ABOVE), xvt_win_get_ctl(dlg, AC_UNDER)};
    xvt_ctl_check_radio_button(radios[above ? 0 : 1], radios, 2);
}

void arc_create(WINDOW dlg, ArcWork& w)
{
    const ArcDlgValues& v = w.v;
    show_side(dlg, v.above);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, AC_FIXED), v.fixed);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, AC_BENT), v.bent);
    // Only a text has the choice; other objects are always bent.
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, AC_BENT), w.obj->type == OBJ_TEXT);
    show(dlg, v, unit_of(w.doc));
}

// What a value field shows of the values, in its own unit.
double shown_value(const ArcDlgValues& v, int id, double unit)
{
    switch (id) {
    case AC_RADIUS:
        return v.radius * unit;
    case AC_ANGLE:
        return v.total * DEG_PER_RAD;
    case AC_CENTRE_X:
        return v.centre_x * unit;
    case AC_CENTRE_Y:
        return v.centre_y * unit;
    case AC_START:
        return text_arc_start(&v) * DEG_PER_RAD;
    case AC_MIDDLE:
        return v.middle * DEG_PER_RAD;
    default:
        return text_arc_end(&v) * DEG_PER_RAD;
    }
}

// A value field left: the arc follows it. A field left as it was shown
// changes nothing.
void arc_field(WINDOW dlg, ArcWork& w, int id)
{
    ArcDlgValues& v = w.v;
    // The field is compared with what it showed, so tabbing through rounded figures does not
    // disturb the exact values.
    const double was = shown_value(v, id, unit_of(w.doc));
    const double value = dlg_get_double_kept(dlg, id, was);
    if (value == was) return;
    const double length = value / unit_of(w.doc);
    if (id == AC_RADIUS && length <= MIN_RADIUS) {
        dlg_message_res(STR_ARC_RADIUS);
        // Showing the values again replaces the rejected entry with the radius still in force.
        show(dlg, v, unit_of(w.doc));
        xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, AC_RADIUS));
        return;
    }
    if (id == AC_RADIUS) text_arc_set_radius(&v, length);
    if (id == AC_ANGLE) text_arc_set_total(&v, value / DEG_PER_RAD);
    if (id == AC_START) text_arc_set_start(&v, value / DEG_PER_RAD);
    if (id == AC_END) text_arc_set_end(&v, value / DEG_PER_RAD);
    if (id == AC_MIDDLE) {
        v.middle = value / DEG_PER_RAD;
        text_arc_place(&v, !v.fixed);
    }
    if (id == AC_CENTRE_X) text_arc_set_centre(&v, length, v.centre_y);
    if (id == AC_CENTRE_Y) text_arc_set_centre(&v, v.centre_x, length);
    show(dlg, v, unit_of(w.doc));
}

void arc_control(WINDOW dlg, ArcWork& w, EVENT* ev)
{
    ArcDlgValues& v = w.v;
    const int id = ev->v.ctl.id;
    switch (id) {
    case AC_RADIUS:
    case AC_ANGLE:
    case AC_CENTRE_X:
    case AC_CENTRE_Y:
    case AC_START:
    case AC_MIDDLE:
    case AC_END:
        if (dlg_edit_done_event(ev, id)) arc_field(dlg, w, id);
        break;
    case AC_ABOVE:
    case AC_UNDER:
        text_arc_set_side(&v, id == AC_ABOVE);
        show_side(dlg, v.above);
        show(dlg, v, unit_of(w.doc));
        break;
    case AC_FIXED:
        v.fixed = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, AC_FIXED));
        break;
    case AC_BENT:
        v.bent = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, AC_BENT));
        break;
    default:
        break;
    }
}

bool arc_confirm(WINDOW dlg, ArcWork& w)
{
    // The radius field's own check is not enough, because a new sweep also derives the radius: an
    // object of zero width would get radius 0.
    if (w.v.radius <= MIN_RADIUS) {
        dlg_message_res(STR_ARC_RADIUS);
        xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, AC_RADIUS));
        return false;
    }
    text_arc_apply(w.doc, w.obj, w.v);
    return true;
}

constexpr DlgStages<ArcWork> ARC_STAGES{
    .place = DLG_ARC, .create = arc_create, .control = arc_control, .confirm = arc_confirm};

}  // namespace

int16_t text_arc_dlg(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return 0;
    auto* w = new (std::nothrow) ArcWork{doc, obj, text_arc_values(obj)};
    if (!w) {
        dlg_message("%s", "get_arc_cb: not enough memory for statics !");
        return 0;
    }
    // The object's state is compared before and after, so confirming without a change returns 0,
    // as does cancelling.
    const std::vector<uint8_t> before = undo_object_state(doc, obj);
    const int ok = dlg_run_modal(DLG_ARC, dlg_stages_handler<ARC_STAGES>, reinterpret_cast<long>(w));
    delete w;
    return int16_t(ok && undo_object_state(doc, obj) != before);
}
