// The edit and arrange commands on objects.
#include "document/objcmd.h"

#include "core/bus.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/docref.h"
#include "document/group.h"
#include "document/objlist.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/objtype.h"
#include "document/plugobj.h"
#include "document/select.h"
#include "document/undo.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int DLG_AREA_COPY = 180;
constexpr int DLG_CIRCLE_COPY = 181;
constexpr double DEG = M_PI / 180.0;

// The last copy offsets and mode (program-wide), which the duplicate takes
// again while the extend switch is held.
double g_last_dx = 0.0;
// Written at the end of each obj_copy_array run past its null check, grid and circle copies
// included, so these hold the offsets of the latest copy of whatever kind.
double g_last_dy = 0.0;
// Zero until the first copy, so the OCL_MOVE test in obj_duplicate fails and the step comes from
// the object's frame.
int32_t g_last_mode = 0;

void update_window(DocContext* doc)
{
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
}

// The selected objects in list order.
std::vector<DocObject*> selected_in_list_order(DocContext* doc)
{
    // List order is drawing order. obj_copy_array appends copies in the order of this vector, so
    // the copies stack among themselves as their sources do; the selection chain taken by
    // targets() need not have that order.
    std::vector<DocObject*> v;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (sel_is_selected(doc, o)) v.push_back(o);
    return v;
}

// The objects of obj (one) or of the selection (null).
std::vector<DocObject*> targets(DocContext* doc, DocObject* obj)
{
    if (obj) return {obj};
    // The chain is copied into a vector first, so a loop over the result does not depend on
    // chain_next staying as it was while objects are changed.
    std::vector<DocObject*> v;
    for (DocObject* o = doc->current_object; o; o = o->chain_next) v.push_back(o);
    return v;
}

// Writes the objects after `last` in the list (the ones a command just
// appended) as created objects into the open list record; a group is
// relinked with its members when it comes back.
void write_created_after(DocContext* doc, DocObject* last)
{
    // A null last means the list was empty before the command, so everything in it is new.
    // count_after walks the same range; the two must stay in step, because the count is given to
    // undo_begin_list before the objects are written.
    for (DocObject* o = last ? last->next : doc->first_object; o; o = o->next) {
        UndoRecFlags f = undo_type_groups(o->type) | URF_CREATED;
        if (o->type == OBJ_GROUP) f |= URF_GROUP_RELINK;
        undo_write_objects(doc, o, f);
    }
}

// Counts each appended list entry, group members included, not just the copies a user would count.
int32_t count_after(DocContext* doc, DocObject* last)
{
    int32_t n = 0;
    for (DocObject* o = last ? last->next : doc->first_object; o; o = o->next) ++n;
    return n;
}

// The frame of an order change: the record before, the change, the
// record's end and the redraw.
template <class Change>
void reorder(DocContext* doc, DocObject* obj, DocObject* other, int with_undo, Change change)
{
    // For a swap no single object is named: the record is opened with a null object and
    // URF_SELECTED. For a one-object move it is opened on obj itself. It has to be opened before
    // change() runs, while the old order still stands.
    if (with_undo)
        undo_begin_objects(doc, other ? nullptr : obj, other ? URF_SELECTED | URF_POSITION : URF_POSITION,
                           OBJ_ACT_ORDER);
    change();
    // Redrawing goes together with recording. A caller that passes 0 for with_undo gets the new
    // order and the modified mark, but must invalidate the objects itself.
    if (with_undo) {
        undo_end_objects(doc, nullptr);
        obj_invalidate(doc, obj, 0);
        if (other) obj_invalidate(doc, other, 0);
    }
    doc_set_modified(doc, 1);
}

// ------------------------------------------------------------ dialogs

double unit_factor(DocContext* doc)
{
    // Document lengths times this factor give the numbers shown in the dialogs; values read back
    // are divided by it. A null document is treated as unit 0.
    return view_unit_factor(doc ? doc->unit : 0);
}

WINDOW ctl(WINDOW dlg, int id)
{
    return xvt_win_get_ctl(dlg, id);
}

// ---------------------------------------------------------- grid copy (180)

struct GridWork {
    // Gaps are kept in document units here; conversion happens as the fields are written and read.
    ObjGridCopyRequest rq;
    double unit;
};

void grid_enable_ok(WINDOW dlg)
{
    const int nx = dlg_get_int(dlg, 4), ny = dlg_get_int(dlg, 5);
    // The product is taken in 64 bits because two large counts can overflow an int: 70000 by 70000
    // is 4.9e9. A 1 by 1 grid would be the original alone, so it keeps OK disabled, while 1 by 2
    // enables it.
    xvt_vobj_set_enabled(ctl(dlg, 1), nx > 0 && ny > 0 && int64_t(nx) * ny > 1);
}

void grid_create(WINDOW dlg, GridWork& w)
{
    dlg_set_int(dlg, 4, w.rq.count_x);
    dlg_set_int(dlg, 5, w.rq.count_y);
    dlg_set_double(dlg, 6, w.rq.gap_x * w.unit);
    dlg_set_double(dlg, 7, w.rq.gap_y * w.unit);
    grid_enable_ok(dlg);
}

void grid_control(WINDOW dlg, GridWork&, EVENT* ev)
{
    // The gaps have no influence on OK, so edits of fields 6 and 7 are ignored until grid_confirm
    // reads them.
    if (ev->v.ctl.id == 4 || ev->v.ctl.id == 5) grid_enable_ok(dlg);
}

// The counts and gaps are taken; OK holds for two copies or more.
bool grid_confirm(WINDOW dlg, GridWork& w)
{
    // The fields are stored before they are checked, so w.rq holds the typed values even when the
    // result is false. Gaps are not limited: a negative one makes the copies overlap.
    w.rq.count_x = dlg_get_int(dlg, 4);
    w.rq.count_y = dlg_get_int(dlg, 5);
    w.rq.gap_x = dlg_get_double(dlg, 6) / w.unit;
    w.rq.gap_y = dlg_get_double(dlg, 7) / w.unit;
    return w.rq.count_x >= 1 && w.rq.count_y >= 1 && int64_t(w.rq.count_x) * w.rq.count_y >= 2;
}

constexpr DlgStages<GridWork> GRID_STAGES{
    .place = DLG_AREA_COPY, .create = grid_create, .control = grid_control, .confirm = grid_confirm};

// -------------------------------------------------------- circle copy (181)

enum CircleCtl {
    // The numbers are control ids of the dialog. CC_COUNT to CC_CENTRE_Y must stay one unbroken
    // run of edit fields, since is_edit_field tests the range and circle_create loops over it.
    CC_ON_ARC = 10,
    CC_UNDER_ARC = 11,
    CC_COUNT = 12,
    CC_DISTANCE = 13,
    CC_CENTRE_ANGLE = 14,
    CC_TOTAL = 15,
    CC_RADIUS = 16,
    CC_CENTRE_X = 17,
    CC_CENTRE_Y = 18,
    CC_FIXED = 19,
    CC_PREVIEW = 20,
};

// The state of one circle copy dialog. Lengths are in document units and angles in degrees; the
// handlers change rq step by step and circle_apply uses the result once the dialog is confirmed.
struct CircleWork {
    ObjCircleCopyRequest rq;
    DocContext* doc;
    double w, h;  // the object's width and height
    double unit;
    uint32_t colour;  // of the preview, 0xRRGGBB
};

double below_360(double a)
{
    // fmod keeps the sign of its argument, hence the correction: 450 gives 90, and -90 stays -90
    // and then becomes 270.
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    return a;
}

void rotate_about(double& x, double& y, double cx, double cy, double degrees)
{
    const double c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
    // Both differences are taken before x is overwritten, as the new y needs the old x. With y
    // pointing up a positive angle turns counterclockwise: (1, 0) about the origin by 90 degrees
    // becomes (0, 1).
    const double dx = x - cx, dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
}

// The centre from the object: radius below the middle of its bottom edge
// (on the arc) or of its top edge turned upside down (under it).
void circle_centre(CircleWork& k)
{
    ObjCircleCopyRequest& q = k.rq;
    if (q.centre_fixed) return;
    // Both branches find the same centre for the same box. A 10 by 4 object at (0, 0), unrotated,
    // with radius 20 gives (5, -20). After circle_flip its reference point is (10, 4) and its
    // rotation 180, and the second branch gives (10 - 5, 4 - 20 - 4), again (5, -20), with a turn
    // of 0.
    double px, py, turn;
    if (!q.under_arc) {
        px = q.obj_x + k.w / 2;
        py = q.obj_y - q.radius;
        turn = q.obj_rotation;
    } else {
        px = q.obj_x - k.w / 2;
        py = q.obj_y - q.radius - k.h;
        turn = q.obj_rotation - 180.0;
    }
    rotate_about(px, py, q.obj_x, q.obj_y, turn);
    q.centre_x = px;
    q.centre_y = py;
}

// R and the angle the object's width covers on the circle.
void circle_r(CircleWork& k)
{
    ObjCircleCopyRequest& q = k.rq;
    // radius reaches the middle of the object's edge, r the two ends of that edge, so r is the
    // hypotenuse over half the width. Radius 12 and width 10 give r = 13.
    q.r = std::sqrt(q.radius * q.radius + k.w * k.w / 4);
}

void circle_object_angle(CircleWork& k)
{
    ObjCircleCopyRequest& q = k.rq;
    // The width is a chord of the circle with radius r, and half of it over r is the sine of half
    // the angle. The constant is 2 * 180 / pi, which doubles the angle and turns it into degrees.
    // Width 10 and r 13 give about 45.24 degrees; an r of 0 gives 0.
    const double s = q.r > 0 ? std::clamp(k.w / (2 * q.r), -1.0, 1.0) : 0.0;
    q.object_angle = std::asin(s) * 114.5915590262;
}

// Gap angle and distance from the total angle.
void circle_gap_from_total(CircleWork& k)
{
    ObjCircleCopyRequest& q = k.rq;
    // A single object has no gap, and for an open arc the divisor below would be 0.
    if (q.count <= 1) return;
    // An open arc has one step fewer than it has objects, while a full circle also has the step
    // from the last back to the first. With an object angle of 30, a total of 360 and 8 objects
    // give 360 / 8 - 30 = 15; a total of 180 and 5 objects give 180 / 4 - 30 = 15.
    const int d = q.total_angle < 360.0 ? q.count - 1 : q.count;
    q.gap_angle = q.total_angle / d - q.object_angle;
    // The distance is the straight chord across the gap, not the length along the arc. Its sign
    // follows the gap angle, so a negative distance stands for overlapping objects.
    const double dist = std::sqrt(std::max(0.0, (1 - std::cos(q.gap_angle * DEG)) * 2 * q.r * q.r));
    q.distance = q.gap_angle < 0 ? -dist : dist;
}

// Gap angle and total angle from a new distance.
void circle_gap_from_distance(CircleWork& k, double previous)
{
    ObjCircleCopyRequest& q = k.rq;
    if (q.r > 0) {
        // The chord formula of circle_gap_from_total solved for the angle: r 10 and distance 10
        // give arg 0.5 and a gap of 60 degrees. A distance beyond the diameter puts arg below -1,
        // and the gap angle then keeps its former value.
        const double arg = 1 - q.distance * q.distance / (2 * q.r * q.r);
        if (arg >= -1 && arg <= 1) q.gap_angle = std::copysign(std::acos(arg) / DEG, q.distance);
    }
    // Leaving the field without a real change, compared to three decimals, must not open a full
    // circle. With 8 objects and a step of 45 an unchanged distance keeps 8 * 45 = 360; a new
    // distance that makes the step 40 gives an open arc of 7 * 40 = 280.
    const bool same = std::round(previous * 1000) == std::round(q.distance * 1000);
    const int n = (!same || q.total_angle < 360.0) ? q.count - 1 : q.count;
    q.total_angle = n * (q.object_angle + q.gap_angle);
}

void circle_first_position(CircleWork& k)
{
    ObjCircleCopyRequest& q = k.rq;
    // An open arc is centred on the centre angle by starting half the total before it. With centre
    // angle 0 and total 180, b is 270, the same as -90, and the last object ends up at +90. A full
    // circle starts at the centre angle itself.
    const double b = q.total_angle < 360.0 ? q.centre_angle + (360.0 - q.total_angle / 2) : q.centre_angle;
    // Each call starts again from the object's own position, so repeated calls do not add up.
    q.first_x = q.obj_x;
    q.first_y = q.obj_y;
    rotate_about(q.first_x, q.first_y, q.centre_x, q.centre_y, b);
    q.first_rotation = below_360(q.obj_rotation + b);
}

// Turns the object upside down in place: its reference point moves to its
// former top-right corner, rotation and centre angle grow by 180 degrees.
void circle_flip(CircleWork& k)
{
    ObjCircleCopyRequest& q = k.rq;
    // The box stays where it is and just gets a new reference corner: 10 by 4 at (0, 0) with
    // rotation 0 becomes (10, 4) with rotation 180. A second flip leads back to the start. The
    // document's object is not touched; only the request changes.
    double tx = q.obj_x + k.w, ty = q.obj_y + k.h;
    rotate_about(tx, ty, q.obj_x, q.obj_y, q.obj_rotation);
    q.obj_x = tx;
    q.obj_y = ty;
    q.obj_rotation = below_360(q.obj_rotation + 180.0);
    q.centre_angle = below_360(q.centre_angle + 180.0);
}

// The four corners of the object's box at a position and rotation.
void box_corners(const CircleWork& k, double x, double y, double rotation, double out[8])
{
    // The corners go round the box in order, so the preview can pass them on as a polygon. The
    // reference point is the bottom left corner, about which the box turns.
    const double pts[4][2] = {{0, 0}, {k.w, 0}, {k.w, k.h}, {0, k.h}};
    for (int i = 0; i < 4; ++i) {
        double px = x + pts[i][0], py = y + pts[i][1];
        rotate_about(px, py, x, y, rotation);
        out[2 * i] = px;
        out[2 * i + 1] = py;
    }
}

void circle_show(WINDOW dlg, const CircleWork& k, int id)
{
    const ObjCircleCopyRequest& q = k.rq;
    // Lengths are shown in the document's unit, angles and the count as they are. Ids outside the
    // edit fields are ignored.
    switch (id) {
    case CC_COUNT:
        dlg_set_int(dlg, id, q.count);
        break;
    case CC_DISTANCE:
        dlg_set_double(dlg, id, q.distance * k.unit);
        break;
    case CC_CENTRE_ANGLE:
        dlg_set_double(dlg, id, q.centre_angle);
        break;
    case CC_TOTAL:
        dlg_set_double(dlg, id, q.total_angle);
        break;
    case CC_RADIUS:
        dlg_set_double(dlg, id, q.radius * k.unit);
        break;
    case CC_CENTRE_X:
        dlg_set_double(dlg, id, q.centre_x * k.unit);
        break;
    case CC_CENTRE_Y:
        dlg_set_double(dlg, id, q.centre_y * k.unit);
        break;
    default:
        break;
    }
}

// The preview: the circle and the boxes of the object and its copies,
// filled with the object's colour, scaled into static 20.
void circle_draw_preview(WINDOW dlg, const CircleWork& k)
{
    WINDOW frame = ctl(dlg, CC_PREVIEW);
    if (!frame) return;
    RCT r;
    xvt_vobj_get_outer_rect(frame, &r);
    DRAW_CTOOLS ct;
    xvt_app_get_default_ctools(&ct);
    ct.pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR_GRAY};
    ct.brush = CBRUSH{PAT_SOLID, COLOR_WHITE};
    xvt_dwin_set_draw_ctools(dlg, &ct);
    xvt_dwin_draw_rect(dlg, &r);
    const ObjCircleCopyRequest& q = k.rq;
    // At least one box is drawn, so the object is visible before a count is typed. The upper limit
    // bounds the work of a repaint; circle_apply does not apply it.
    const int copies = std::clamp(q.count, 1, 360);
    std::vector<double> boxes;
    double x = q.first_x, y = q.first_y;
    for (int i = 0; i < copies; ++i) {
        double c[8];
        box_corners(k, x, y, q.first_rotation + i * (q.object_angle + q.gap_angle), c);
        boxes.insert(boxes.end(), c, c + 8);
        rotate_about(x, y, q.centre_x, q.centre_y, q.object_angle + q.gap_angle);
    }
    // The bounds start with the whole circle and grow by the boxes, so both fit into the frame
    // even when the arc is open or the boxes stand far outside.
    double minx = q.centre_x - q.r, maxx = q.centre_x + q.r, miny = q.centre_y - q.r, maxy = q.centre_y + q.r;
    for (size_t i = 0; i < boxes.size(); i += 2) {
        minx = std::min(minx, boxes[i]), maxx = std::max(maxx, boxes[i]);
        miny = std::min(miny, boxes[i + 1]), maxy = std::max(maxy, boxes[i + 1]);
    }
    const double span = std::max(maxx - minx, maxy - miny);
    // The negated comparison also catches NaN, which would fail a plain span <= 0 test. The empty
    // white frame drawn above then remains.
    if (!(span > 0) || !std::isfinite(span)) return;
    // Leaves a margin of 4 pixels on each side.
    const double side = std::min(r.right - r.left, r.bottom - r.top) - 8;
    const double s = side / span;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double mx = (minx + maxx) / 2, my = (miny + maxy) / 2;
    auto px = [&](double wx, double wy) {
        // Document y points up and window y down, hence the minus sign. PNT takes the vertical
        // value first.
        return PNT{short(std::lround(cy - (wy - my) * s)), short(std::lround(cx + (wx - mx) * s))};
    };
    ct.brush = CBRUSH{PAT_HOLLOW, COLOR_WHITE};
    xvt_dwin_set_draw_ctools(dlg, &ct);
    const PNT c0 = px(q.centre_x - q.r, q.centre_y + q.r), c1 = px(q.centre_x + q.r, q.centre_y - q.r);
    const RCT oval{c0.v, c0.h, c1.v, c1.h};
    xvt_dwin_draw_oval(dlg, &oval);
    const COLOR fill = XVT_MAKE_COLOR((k.colour >> 16) & 0xFF, (k.colour >> 8) & 0xFF, k.colour & 0xFF);
    ct.pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    ct.brush = CBRUSH{PAT_SOLID, fill};
    xvt_dwin_set_draw_ctools(dlg, &ct);
    for (size_t b = 0; b + 8 <= boxes.size(); b += 8) {
        PNT poly[4];
        for (int i = 0; i < 4; ++i) poly[i] = px(boxes[b + 2 * i], boxes[b + 2 * i + 1]);
        xvt_dwin_draw_polygon(dlg, poly, 4);
    }
}

// OK holds for a positive count and a radius other than 0, as the fields
// say them: a value typed counts at once (it is taken when its field is
// left or OK is pressed).
void circle_enable_ok(WINDOW dlg)
{
    // A negative radius is accepted, as just 0 is excluded. The values come from the fields and
    // not from k.rq, which may lag behind the typing.
    xvt_vobj_set_enabled(ctl(dlg, 1), dlg_get_int(dlg, CC_COUNT) > 0 && dlg_get_double(dlg, CC_RADIUS) != 0.0);
}

void circle_after_change(WINDOW dlg, const CircleWork&)
{
    circle_enable_ok(dlg);
    WINDOW frame = ctl(dlg, CC_PREVIEW);
    if (!frame) return;
    RCT r;
    xvt_vobj_get_outer_rect(frame, &r);
    // The preview is not drawn here. The invalidated area brings an update event, and
    // circle_update draws from the request as it then stands.
    xvt_dwin_invalidate_rect(dlg, &r);
}

// What a change of one control recomputes, in order.
void circle_changed(WINDOW dlg, CircleWork& k, int id)
{
    ObjCircleCopyRequest& q = k.rq;
    switch (id) {
    case CC_COUNT:
        q.count = dlg_get_int(dlg, id);
        break;
    case CC_DISTANCE: {
        // Must be read before the field overwrites it: circle_gap_from_distance compares the two
        // to tell a real edit from merely leaving the field.
        const double previous = q.distance;
        q.distance = dlg_get_double(dlg, id) / k.unit;
        if (q.count != 0) {
            circle_gap_from_distance(k, previous);
            circle_show(dlg, k, CC_TOTAL);
            circle_object_angle(k);
            circle_first_position(k);
        }
        break;
    }
    case CC_CENTRE_ANGLE:
        q.centre_angle = dlg_get_double(dlg, id);
        circle_first_position(k);
        break;
    case CC_TOTAL:
        q.total_angle = dlg_get_double(dlg, id);
        if (q.total_angle < 360.0) {
            circle_centre(k);
            circle_first_position(k);
        }
        circle_gap_from_total(k);
        circle_show(dlg, k, CC_DISTANCE);
        break;
    case CC_RADIUS: {
        // The old r is needed after circle_r has replaced it, as the divisor of the scaling below.
        const double old_r = q.r;
        q.radius = dlg_get_double(dlg, id) / k.unit;
        if (q.centre_fixed) {
            circle_r(k);
            if (old_r > 0) {
                // With the centre held, the first position slides along its ray from the centre:
                // when r goes from 13 to 26, it lies twice as far away.
                q.first_x = q.centre_x + (q.first_x - q.centre_x) * q.r / old_r;
                q.first_y = q.centre_y + (q.first_y - q.centre_y) * q.r / old_r;
            }
        } else {
            // The order matters. The first position is turned about the new centre, and the object
            // angle needs the new r; the gap and distance need both r and the object angle, so
            // they come last.
            circle_centre(k);
            circle_show(dlg, k, CC_CENTRE_X);
            circle_show(dlg, k, CC_CENTRE_Y);
            circle_first_position(k);
            circle_r(k);
            circle_object_angle(k);
            if (q.count != 0) {
                circle_gap_from_total(k);
                circle_show(dlg, k, CC_DISTANCE);
            }
        }
        break;
    }
    case CC_CENTRE_X:
    case CC_CENTRE_Y: {
        const double v = dlg_get_double(dlg, id) / k.unit;
        double& c = id == CC_CENTRE_X ? q.centre_x : q.centre_y;
        double& f = id == CC_CENTRE_X ? q.first_x : q.first_y;
        // The first position moves along with the centre by the same amount, so this has to run
        // before c is overwritten. A centre x going from 5 to 8 takes a first x of 20 to 23.
        f += v - c;
        c = v;
        break;
    }
    case CC_FIXED:
        q.centre_fixed = xvt_ctl_is_checked(ctl(dlg, CC_FIXED)) ? 1 : 0;
        // A fixed centre cannot be typed over, and circle_centre leaves it alone when the radius
        // or total changes.
        xvt_vobj_set_enabled(ctl(dlg, CC_CENTRE_X), !q.centre_fixed);
        xvt_vobj_set_enabled(ctl(dlg, CC_CENTRE_Y), !q.centre_fixed);
        break;
    case CC_ON_ARC:
    case CC_UNDER_ARC: {
        // Doubles as the index into radios, whose order must therefore stay on-arc, under-arc.
        const int16_t under = id == CC_UNDER_ARC ? 1 : 0;
        WINDOW radios[2] = {ctl(dlg, CC_ON_ARC), ctl(dlg, CC_UNDER_ARC)};
        xvt_ctl_check_radio_button(radios[under], radios, 2);
        // A click on the side already chosen changes nothing.
        if (under == q.under_arc) break;
        // The centre needs no new calculation, since the flip leaves the box in place. The first
        // position does, because it starts from the reference point and rotation the flip has just
        // changed.
        q.under_arc = under;
        circle_flip(k);
        circle_show(dlg, k, CC_CENTRE_ANGLE);
        circle_first_position(k);
        break;
    }
    default:
        return;
    }
    circle_after_change(dlg, k);
}

bool is_edit_field(int id)
{
    return id >= CC_COUNT && id <= CC_CENTRE_Y;
}

void circle_create(WINDOW dlg, CircleWork& k)
{
    for (int id = CC_COUNT; id <= CC_CENTRE_Y; ++id) circle_show(dlg, k, id);
    WINDOW radios[2] = {ctl(dlg, CC_ON_ARC), ctl(dlg, CC_UNDER_ARC)};
    xvt_ctl_check_radio_button(radios[k.rq.under_arc ? 1 : 0], radios, 2);
    xvt_ctl_set_checked(ctl(dlg, CC_FIXED), k.rq.centre_fixed != 0);
    // OK starts disabled; circle_enable_ok turns it on once the fields hold a usable count and
    // radius.
    xvt_vobj_set_enabled(ctl(dlg, 1), false);
}

void circle_control(WINDOW dlg, CircleWork& k, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (is_edit_field(id)) {
        // A finished edit is taken into the request and recomputed. Mere typing just refreshes OK,
        // and just for the two fields it depends on, so half-typed numbers do not move the
        // preview.
        if (dlg_edit_done_event(ev, id))
            circle_changed(dlg, k, id);
        else if (!ev->v.ctl.ci.v.edit.focus_change && (id == CC_COUNT || id == CC_RADIUS))
            circle_enable_ok(dlg);
    } else if (id == CC_FIXED || id == CC_ON_ARC || id == CC_UNDER_ARC) {
        circle_changed(dlg, k, id);
    }
}

bool circle_confirm(WINDOW, CircleWork& k)
{
    // Tests the stored request and not the fields, so it relies on the last edit having gone
    // through circle_changed.
    return k.rq.count > 0 && k.rq.radius != 0.0;
}

void circle_update(WINDOW dlg, CircleWork& k)
{
    circle_draw_preview(dlg, k);
}

constexpr DlgStages<CircleWork> CIRCLE_STAGES{
    .place = DLG_CIRCLE_COPY,
    .create = circle_create,
    .control = circle_control,
    .confirm = circle_confirm,
    .update = circle_update,
};

// Places the object at the first position and its copies round the circle:
// one undo step holding the move and every copy.
void circle_apply(DocContext* doc, const ObjCircleCopyRequest& q)
{
    DocObject* obj = q.obj;
    // Opened before the object is changed, so that the record holds its old position and rotation.
    undo_begin_objects(doc, obj, URF_COMMON, OBJ_ACT_COPY);
    // Invalidated here at the old place and again after obj_recompute at the new one; without the
    // first call the old image could stay on screen.
    obj_invalidate(doc, obj, 1);
    obj->x = q.first_x;
    obj->y = q.first_y;
    obj->rotation = q.first_rotation;
    obj->contour_dirty = 1;
    obj_recompute(doc, obj);
    obj_invalidate(doc, obj, 1);
    // Taken before any copy is made: it marks where the created objects begin when the record is
    // closed.
    DocObject* last = doc->last_object;
    std::vector<int32_t> ids;
    double x = q.first_x, y = q.first_y;
    const double step = q.object_angle + q.gap_angle;
    // Starts at 1 because the object itself takes the first place: a count of 8 makes 7 copies.
    for (int i = 1; i < q.count; ++i) {
        rotate_about(x, y, q.centre_x, q.centre_y, step);
        DocObject* before = doc->last_object;
        // With OCL_PLACE the position and angle are handed over as final values, not as offsets.
        // With first rotation 0 and step 45 the copies get 45, 90 and so on. OCA_NO_UNDO keeps
        // each copy from opening a record of its own inside this one.
        obj_copy_array(doc, obj, 1, 1, x, y, i * step + q.first_rotation,
                       int32_t(OCL_PLACE) | OCA_NO_UNDO | OCA_NO_HANDLES);
        if (doc->last_object == before) break;  // out of memory: the copies made stay
        // obj_copy_array replaces the selection by the new copy, so the current object is that
        // copy. Ids are collected because every further round clears the selection again; it is
        // rebuilt from them after the loop.
        if (doc->current_object) ids.push_back(doc->current_object->id);
    }
    undo_end_objects(doc, last ? last->next : doc->first_object);
    sel_clear(doc, 1);
    sel_add(doc, obj, 1, 1);
    for (int32_t id : ids)
        if (DocObject* c = obj_find(doc, id)) sel_add(doc, c, 0, 1);
    sel_draw_handles(doc, nullptr, nullptr);
    doc_set_modified(doc, 1);
    doc_menu_state(doc);
}

}  // namespace

// ------------------------------------------------------------------ delete

void obj_delete_selection(DocContext* doc, DocObject* obj, int32_t action)
{
    if (!doc) return;
    // A locked object named directly is refused. For a selection the locked ones are dropped from
    // it instead, and the rest is deleted.
    if (obj && (obj->flags & OBJF_LOCKED)) return;
    if (!obj) sel_drop_locked(doc, 1);
    int32_t count = 0;
    if (obj) {
        count = undo_blocks_of(doc, obj);
    } else {
        count = sel_count(doc, 1);
    }
    // Nothing to delete ends here, before any undo record is opened or the document is marked as
    // modified.
    if (count <= 0) return;
    if (!obj) sel_draw_handles(doc, nullptr, nullptr);
    undo_begin_list(doc, count, action);
    // The objects must be recorded, and listeners told, while they still exist. After
    // obj_unlink_free the pointer obj must not be used.
    undo_record_selection(doc, obj, 0);
    undo_end_list(doc);
    obj_broadcast(OBJ_MSG_DELETING, doc, obj);
    obj_unlink_free(doc, obj, 1, 1);
    doc_set_modified(doc, 1);
}

// ------------------------------------------------------------------ copies

int32_t obj_copy_array(DocContext* doc, DocObject* obj, int32_t nx, int32_t ny, double dx, double dy, double angle,
                       int32_t mode)
{
    // The result is 1 in every case and says nothing about success. Callers compare
    // doc->last_object before and after to see whether a copy was made.
    if (!doc) return 1;
    const std::vector<DocObject*> sources = obj ? std::vector<DocObject*>{obj} : selected_in_list_order(doc);
    DocObject* last = doc->last_object;
    // Without a grid one copy is made at exactly dx, dy; with one, dx and dy are the pitch between
    // cells.
    const bool grid = int64_t(nx) * ny > 1;
    bool failed = false;
    for (DocObject* src : sources) {
        for (int32_t j = 0; !failed && j < (grid ? ny : 1); ++j) {
            for (int32_t i = 0; !failed && i < (grid ? nx : 1); ++i) {
                // Cell (0, 0) is the source itself, so a 3 by 2 grid makes 5 copies of each
                // source. With dx 10 and dy 20, cell (2, 1) lies at offset (20, 20).
                if (grid && i == 0 && j == 0) continue;
                const double a = grid ? i * dx : dx, b = grid ? j * dy : dy;
                DocObject* copy = nullptr;
                // The three OCA_ switches steer this function and are removed before the mode goes
                // to obj_clone.
                obj_clone(doc, src, nullptr, &copy, a, b, angle, mode & ~(OCA_NO_HANDLES | OCA_NO_UNDO | OCA_NO_DRAW));
                if (!copy) {
                    failed = true;
                    break;
                }
                obj_recompute(doc, copy);
            }
        }
        // A failed clone ends the whole run, but the copies already made stay: they are recorded,
        // selected and counted like those of a complete run.
        if (failed) break;
    }
    sel_clear(doc, 1);
    // Taken from the list and not from the loops, because the appended objects can include
    // members, which the undo record must count too.
    const int32_t made = count_after(doc, last);
    if (!(mode & OCA_NO_UNDO) && made > 0) {
        undo_begin_list(doc, made, OBJ_ACT_COPY);
        write_created_after(doc, last);
        undo_end_list(doc);
    }
    for (DocObject* o = last ? last->next : doc->first_object; o; o = o->next) {
        // Members and hidden objects are not selected on their own, though they are part of the
        // undo record above.
        if (o->flags & (OBJF_MEMBER | OBJF_HIDDEN)) continue;
        sel_add(doc, o, 0, 1);
        if (!(mode & OCA_NO_DRAW)) obj_invalidate(doc, o, 0);
    }
    if (!(mode & OCA_NO_HANDLES)) sel_draw_handles(doc, nullptr, nullptr);
    doc_menu_state(doc);
    g_last_dx = dx;
    g_last_dy = dy;
    g_last_mode = mode;
    if (made > 0) doc_set_modified(doc, 1);
    return 1;
}

int32_t obj_duplicate(DocContext* doc)
{
    if (!doc || !doc->current_object) return 0;
    double dx, dy;
    // Repeats the last offset only if that copy was a move. After a placed copy dx and dy hold a
    // position, which would make no sense as a step.
    if (doc->select_extend && (g_last_mode & OCL_MOVE)) {
        dx = g_last_dx;
        dy = g_last_dy;
    } else {
        const DocObject* cur = doc->current_object;
        // A quarter of the frame's size to the right and up: a frame 100 wide and 40 high gives
        // (25, 10).
        dx = (cur->frame.right - cur->frame.left) / 4;
        dy = (cur->frame.top - cur->frame.bottom) / 4;
    }
    DocObject* last = doc->last_object;
    obj_copy_array(doc, nullptr, 1, 1, dx, dy, 0, OCL_MOVE);
    return doc->last_object != last ? 1 : 0;
}

int32_t obj_area_copy(DocContext* doc)
{
    if (!doc || !doc->current_object) return 0;
    // The values are positional and follow the member order of ObjGridCopyRequest: a 2 by 2 grid
    // with gaps of 10 document units as the dialog's starting values.
    GridWork w{{2, 2, 10.0, 10.0}, unit_factor(doc)};
    if (!dlg_run_modal(DLG_AREA_COPY, dlg_stages_handler<GRID_STAGES>, reinterpret_cast<long>(&w))) return 0;
    DRect box{};
    if (!obj_selection_bbox(doc, &box)) return 0;
    DocObject* last = doc->last_object;
    // The pitch is the size of the whole selection plus the gap, so its objects keep their
    // arrangement in every cell. A selection 50 wide with a gap of 10 repeats every 60.
    obj_copy_array(doc, nullptr, w.rq.count_x, w.rq.count_y, box.right - box.left + w.rq.gap_x,
                   box.top - box.bottom + w.rq.gap_y, 0, OCL_MOVE);
    return doc->last_object != last ? 1 : 0;
}

int32_t obj_circle_copy(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = doc->current_object;
    if (!obj || obj->type == OBJ_BITMAP) return 0;
    // Zeroed as a whole; the members that must not start at zero are set below.
    CircleWork k{};
    k.doc = doc;
    k.w = obj->width;
    k.h = obj->height;
    k.unit = unit_factor(doc);
    k.colour = obj->color & 0xFFFFFF;
    ObjCircleCopyRequest& q = k.rq;
    q.obj = obj;
    q.total_angle = 360.0;
    // Until a field changes, the first position equals the object's own place. The request works
    // on copies of these values, so cancelling the dialog leaves the object as it was.
    q.obj_x = q.first_x = obj->x;
    q.obj_y = q.first_y = obj->y;
    q.obj_rotation = q.first_rotation = obj->rotation;
    if (!dlg_run_modal(DLG_CIRCLE_COPY, dlg_stages_handler<CIRCLE_STAGES>, reinterpret_cast<long>(&k))) return 0;
    circle_apply(doc, q);
    return 1;
}

// ------------------------------------------------------------ drawing order

void obj_to_front(DocContext* doc, DocObject* obj, int with_undo)
{
    // An object without a successor is already in front; it returns before an undo step or a
    // modified mark is made. The other order commands do the same at their ends of the list.
    if (!doc || !obj || !obj->next) return;
    reorder(doc, obj, nullptr, with_undo, [&] {
        obj_list_remove(doc, obj);
        // Inserting before null appends at the end of the list, which is the front of the drawing.
        obj_list_insert_before(doc, obj, nullptr);
    });
}

void obj_to_back(DocContext* doc, DocObject* obj, int with_undo)
{
    if (!doc || !obj || !obj->prev) return;
    reorder(doc, obj, nullptr, with_undo, [&] {
        obj_list_remove(doc, obj);
        // The first object is read after the removal, so it is a valid neighbour and never obj
        // itself.
        obj_list_insert_before(doc, obj, doc->first_object);
    });
}

void obj_forward(DocContext* doc, DocObject* obj, int with_undo)
{
    if (!doc || !obj || !obj->next) return;
    reorder(doc, obj, nullptr, with_undo, [&] { obj_list_exchange(doc, obj, obj->next); });
}

void obj_backward(DocContext* doc, DocObject* obj, int with_undo)
{
    if (!doc || !obj || !obj->prev) return;
    reorder(doc, obj, nullptr, with_undo, [&] { obj_list_exchange(doc, obj, obj->prev); });
}

void obj_swap(DocContext* doc, DocObject* a, DocObject* b, int with_undo)
{
    // With a single selected object there is nothing to exchange with.
    if (!doc || !a || !b || a == b) return;
    reorder(doc, a, b, with_undo, [&] { obj_list_exchange(doc, a, b); });
}

// -------------------------------------------------------------- attributes

void obj_clear_distortion_fields(DocObject* obj)
{
    // Sets neutral values, which are not all zero: the width factor is a multiplier and goes back
    // to 1. Nothing is recomputed or redrawn here; that is left to the caller.
    obj->rotation = 0;
    obj->slant = 0;
    obj->mirror_x = obj->mirror_y = 0;
    obj->width_factor = 1.0;
    obj->freeform = 0;
    obj->perspective = 0;
    obj->persp_angle_a = obj->persp_angle_b = 0;
    obj->contour_on = 0;
    obj->contour_mode = 1;
}

int32_t obj_reset_distortion(DocContext* doc, DocObject* obj)
{
    if (!obj) return -10;
    // Listeners hear of the reset while the old values are still in place, and of the change after
    // the object has been recomputed.
    obj_broadcast(OBJ_MSG_RESET, doc, obj);
    obj->flags &= ~uint32_t(OBJF_DISTORTED);
    obj_clear_distortion_fields(obj);
    obj->arc_angle = 0;
    // The tail is read as text data, so it may be touched only for text objects.
    if (obj->type == OBJ_TEXT) {
        obj->tail.text.letter_spacing = 0;
        obj->tail.text.spacing_mode = 0;
        obj->tail.text.italic_angle = 0;
    }
    // The document may be null; the fields are then reset without a recompute or a modified mark.
    if (doc) obj_recompute(doc, obj);
    if (doc) doc_set_modified(doc, 1);
    obj_broadcast(OBJ_MSG_CHANGED, doc, obj);
    obj->contour_dirty = 1;
    return 0;
}

int32_t obj_reset_attributes(DocContext* doc)
{
    if (!doc || !doc->current_object) return 0;
    UndoRecFlags mask = URF_ALL_OBJECTS | URF_COMMON | URF_ARC;
    if (doc->current_object->type == OBJ_TEXT) mask |= URF_TEXT_LAYOUT;
    undo_begin_objects(doc, nullptr, mask, OBJ_ACT_RESET);
    for (DocObject* o : targets(doc, nullptr)) {
        // Once for the area the distorted object covers and once more for the area it covers after
        // the reset.
        obj_invalidate(doc, o, 1);
        obj_reset_distortion(doc, o);
        obj_invalidate(doc, o, 1);
    }
    undo_end_objects(doc, nullptr);
    update_window(doc);
    return 1;
}

int32_t obj_set_frameonly(DocContext* doc, DocObject* obj, int hide, int bitmap_mode)
{
    if (!doc) return 1;
    for (DocObject* o : targets(doc, obj)) {
        const uint32_t flags = o->flags, flags2 = o->flags2;
        // The two frame-only flags exclude each other: each branch that sets one clears the other,
        // and switching off clears both. bitmap_mode matters for bitmaps alone; other types get
        // the general flag.
        if (!hide) {
            o->flags &= ~uint32_t(OBJF_FRAMEONLY);
            o->flags2 &= ~uint32_t(OBJF2_BMP_FRAMEONLY);
        } else if (o->type == OBJ_BITMAP && bitmap_mode) {
            o->flags2 |= OBJF2_BMP_FRAMEONLY;
            o->flags &= ~uint32_t(OBJF_FRAMEONLY);
        } else {
            o->flags |= OBJF_FRAMEONLY;
            o->flags2 &= ~uint32_t(OBJF2_BMP_FRAMEONLY);
        }
        // An object already in the wanted state is not redrawn.
        if (o->flags != flags || o->flags2 != flags2) obj_invalidate(doc, o, 1);
    }
    update_window(doc);
    return 1;
}

int32_t obj_set_nofill(DocContext* doc, DocObject* obj, int on)
{
    if (!doc) return 1;
    for (DocObject* o : targets(doc, obj)) {
        const uint32_t flags = o->flags;
        if (on)
            o->flags |= OBJF_NOFILL;
        else
            o->flags &= ~uint32_t(OBJF_NOFILL);
        if (o->flags != flags) obj_invalidate(doc, o, 1);
    }
    update_window(doc);
    return 1;
}

// ------------------------------------------------------------------ dialog

namespace {

// The dialog of a type through its row (the floor that owns the type):
// 0 when nobody serves it.
int16_t type_edit(DocContext* doc, int32_t type, bool on_path)
{
    const ObjTypeClass& cls = obj_type_class(type);
    // Selects between two entries of the type's row; an empty entry gives 0, which obj_edit treats
    // as no change.
    const auto edit = on_path ? cls.edit_path : cls.edit;
    return edit ? edit(doc) : 0;
}

}  // namespace

int16_t obj_edit(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return 1;
    DocObject* previous = doc->current_object;
    // Remembered because the dialogs work on the current object, so obj may be made current just
    // for the edit; the end of the function restores the selection.
    const bool was_selected = sel_is_selected(doc, obj) != 0;
    if (!(obj->flags & OBJF_MEMBER)) sel_make_current(doc, obj);
    int16_t result = 1;
    // A positive answer from the broadcast means a listener has dealt with the edit, and no dialog
    // is opened here. That case and a locked object both return 1.
    if (!(obj->flags & OBJF_LOCKED) && obj_broadcast(OBJ_MSG_EDIT, doc, obj) <= 0) {
        // A dialog confirmed without a change leaves the document as it was.
        const std::vector<uint8_t> before = undo_object_state(doc, obj);
        // Copied because obj_recompute may move the object; the old area must be redrawn as well
        // as the new one.
        int16_t old_rect[4];
        for (int i = 0; i < 4; ++i) old_rect[i] = obj->screen_rect[i];
        switch (obj->type) {
        case OBJ_VECTOR:
            // The visible path of a text on a path opens the settings of
            // the text along it.
            if ((obj->flags & OBJF_ONPATH) && obj->partner)
                result = type_edit(doc, OBJ_TEXT, true);
            else
                result = type_edit(doc, OBJ_VECTOR, false);
            break;
        case OBJ_DOCREF:
            result = int16_t(docref_place_dlg(doc));
            break;
        case OBJ_GROUP:
            result = grp_properties(doc, obj);
            break;
        case OBJ_PLUGIN:
            result = int16_t(plugobj_edit(doc, obj));
            break;
        case OBJ_FRAME:
        case OBJ_TEXT:
        case OBJ_LOGO:
        case OBJ_BITMAP:
            result = type_edit(doc, obj->type, false);
            break;
        default:
            break;
        }
        if (result) {
            obj_recompute(doc, obj);
            doc_invalidate_rect(doc, old_rect);
            obj_invalidate(doc, obj, 1);
            update_window(doc);
            // An empty snapshot offers nothing to compare with, so the edit then counts as a
            // change.
            if (before.empty() || undo_object_state(doc, obj) != before) doc_set_modified(doc, 1);
        }
    }
    if (!was_selected) sel_remove(doc, obj);
    // The former current object becomes current again only if it is still selected.
    if (previous && previous != obj && sel_is_selected(doc, previous)) sel_make_current(doc, previous);
    return result;
}
