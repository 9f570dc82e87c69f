// Dragging the handles of the current object: scaling, rotation, slant,
// arc bend, four-corner and perspective distortion; and the commands that
// set rotation and slant by a typed value.
//
// Feedback is the object's frame (or corner quadrilateral) drawn in
// exclusive or; the object's own fields follow the pointer while the
// frame is drawn from them, and the document is marked changed only when
// the button comes up.
#include "ui/interact.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "ui/valuedlg.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/xform.h"
#include "geometry/container.h"
#include "text/textscale.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "document/view.h"
#include "ui/viewdrag.h"

namespace {

// This factor and the next are rounded separately and are not exact reciprocals, so a value taken
// one way with one and back with the other drifts in the last digits. A round trip has to multiply
// and divide by the same constant, as angle_by_value does.
constexpr double DEG_PER_RAD = 57.2957795131;
constexpr double RAD_PER_DEG = 0.017453292519;
constexpr double PI = 3.14159265359;

// Undo actions.
constexpr intptr_t ACT_ROTATE = 9;
constexpr intptr_t ACT_SCALE = 18;
constexpr intptr_t ACT_SLANT = 21;
constexpr intptr_t ACT_ARC = 32;
constexpr intptr_t ACT_CORNERS = 33;
constexpr intptr_t ACT_PERSPECTIVE = 34;

// Strings.
constexpr int STR_SLANT_ANGLE = 2300;
constexpr int STR_ROTATE_ANGLE = 2301;

// Limits of the width factor that dragging an edge handle may reach.
constexpr double FACTOR_MAX = 10.0;
constexpr double FACTOR_MIN = 0.1;
// A half-angle of an arc below this in magnitude is no arc.
constexpr double ARC_MIN = 0.001;

// The numbers run clockwise from the top left, and the arithmetic below depends on that: even
// handles are corners, odd ones are edges, handle / 2 is the corner index, and an edge handle lies
// between corner handle / 2 and the next one modulo 4.
constexpr int HANDLE_TOP_LEFT = 0;
constexpr int HANDLE_TOP = 1;
constexpr int HANDLE_TOP_RIGHT = 2;
constexpr int HANDLE_RIGHT = 3;
constexpr int HANDLE_BOTTOM_RIGHT = 4;
constexpr int HANDLE_BOTTOM = 5;
constexpr int HANDLE_BOTTOM_LEFT = 6;
constexpr int HANDLE_LEFT = 7;

// The scratch records of the arc and perspective drags.
struct ArcScratch {
    // Filled once in view_arc_begin and read by each track call. The sine and cosine are those of
    // the negated rotation, so they turn a page vector back into the object's upright axes; a and
    // b do the same for the horizontal part with the slant included.
    double a, b, sin_r, cos_r, y, x;
};
struct PerspectiveScratch {
    // Holds the rotation and slant terms and the two perspective angles as they were at the press.
    // Tracking adds the whole pointer movement to these starting angles, so rounding does not
    // build up over a long drag.
    double cos_q, tan_cos, sin_q, cos_tan, y, x, angle_a, angle_b;
};
static_assert(sizeof(PerspectiveScratch) == 64, "the perspective record holds eight values");

// tan of the object's slant, negated when exactly one mirror flag is set.
double tan_slant(const DocObject* o, double slant_degrees)
{
    // Mirroring on one axis reverses the lean and mirroring on both restores it: a slant of 45
    // degrees gives 1 with no flag or both flags set, and -1 with just one of them.
    double t = std::tan(slant_degrees * RAD_PER_DEG);
    if ((o->mirror_x != 0) != (o->mirror_y != 0)) t = -t;
    return t;
}

double snap_angle(double angle, double step)
{
    // The last argument is the grid offset, as in the frame snapping of view_scale_end; angles
    // pass 0 for it.
    view_snap(&angle, step, 0);
    return angle;
}

// The angle step of rotation and arc (slant false) or of slant.
double angle_step(const DocContext* doc, bool slant)
{
    // Without snapping angles still go through view_snap, with a step of a tenth of a degree.
    if (!(doc->view_flags & VIEW_SNAP)) return 0.1;
    return slant ? doc->view.slant_snap : doc->view.angle_snap;
}

bool locked(const DocObject* o)
{
    // A null object counts as locked, so the begin functions cover both cases with one test and
    // leave doc->interaction as it was. Track and end then return at once, because they check for
    // their own interaction code.
    return !o || (o->flags & OBJF_LOCKED);
}

void frame_feedback(DocContext* doc, DocObject* o)
{
    // Because the drawing is exclusive or, the same call shows and erases the frame. The erasing
    // call must come before the object's fields change; otherwise it draws a second outline and
    // leaves the first one on the screen.
    view_xor_frame(doc, o, 0, 0);
}

// After a change: recomputed, painted again, the document changed.
void changed(DocContext* doc, DocObject* o)
{
    // The dirty mark has to precede the recompute, and the repaint request has to follow it to
    // cover the new extent. Callers invalidate the object once more before they change it, for the
    // area it leaves.
    o->contour_dirty = 1;
    obj_recompute(doc, o);
    obj_invalidate(doc, o, 1);
    docwin_set_modified(doc, 1);
    obj_broadcast(OBJ_MSG_CHANGED, doc, o);
}

DPoint press_point(const DocContext* doc)
{
    // The press point is kept in the top and left of the rubber band rectangle. DPoint takes y
    // first, so top is y and left is x.
    return DPoint{doc->rubber_band.top, doc->rubber_band.left};
}

// ----- the corner quadrilateral in window pixels

void draw_quad(DocContext* doc)
{
    view_client_feedback(doc, [](WINDOW win) {
        xvt_dwin_set_std_cpen(win, STD_PEN_RUBBER);
        const CBRUSH hollow{PAT_HOLLOW, COLOR_WHITE};
        xvt_dwin_set_cbrush(win, &hollow);
        xvt_dwin_set_draw_mode(win, M_XOR);
        const int16_t* q = drag_state.quad;
        // The pen starts at the last corner, so the four lines to corners 0, 1, 2 and 3 close the
        // outline. The array holds h before v while PNT takes v first, hence the swapped indices.
        xvt_dwin_draw_set_pos(win, PNT{q[7], q[6]});
        for (int i = 0; i < 4; ++i) xvt_dwin_draw_line(win, PNT{q[2 * i + 1], q[2 * i]});
    });
}

void quad_from_handles(DocContext* doc, const DPoint* handles)
{
    for (int i = 0; i < 4; ++i) {
        // Even handles are the corners, so handle 2 * i supplies corner i of the quadrilateral.
        const PNT p = view_world_to_window(doc, &handles[2 * i]);
        drag_state.quad[2 * i] = p.h;
        drag_state.quad[2 * i + 1] = p.v;
    }
}

void save_handles(const DocObject* o)
{
    // The copy is the fixed reference of a drag. Track functions work from it and the current
    // pointer, not from the result of the previous move, so errors do not add up and moving back
    // to the press restores the start.
    for (int i = 0; i < 8; ++i) drag_state.handles[i] = o->handles[i];
    drag_state.frame = o->frame;
}

// A text's character height after its frame grew in height by growth.
double text_height_for_growth(const DocObject* t, double growth)
{
    const ObjTextTail& tt = t->tail.text;
    const double h = t->height;
    if (h == 0) return h;
    // The frame height is the character height times a sum of the line advances and the top and
    // bottom factors, with spacing assumed to grow with the characters. With height 10, spacing
    // 12, three lines and factors 0.8 and -0.2, the sum is 2 * 1.2 + 1 = 3.4, so a growth of 6.8
    // gives height 12. A zero height or zero sum returns the height unchanged.
    const double m = tt.line_spacing / h;
    const double o = (tt.line_count - 1) * m + tt.top_factor - tt.bottom_factor;
    return o != 0 ? h + growth / o : h;
}

}  // namespace

// ---------------------------------------------------------------- scaling

DRect view_scale_frame(DocContext* doc, DocObject* obj, const DRect& saved, int handle)
{
    // Starts from the saved frame on every call, and obj->height and obj->width_factor must still
    // hold their values from before the drag, which view_scale_track leaves alone. An unknown
    // handle or a refused drag yields the saved frame.
    double T = saved.top, L = saved.left, B = saved.bottom, R = saved.right;
    const double W = std::fabs(R - L), H = std::fabs(T - B);
    const double r = -obj->rotation * RAD_PER_DEG;
    const double ts = tan_slant(obj, obj->slant);
    const DPoint press = press_point(doc);
    const double dx = doc->pointer.x - press.x, dy = doc->pointer.y - press.y;
    // D and E are the pointer's movement along the object's own horizontal and vertical, with
    // rotation and slant taken out. For an unslanted object turned by 90 degrees, moving 5 up the
    // page gives D = 5 and E = 0, so the right edge handle follows it.
    const double D = (ts * std::sin(r) + std::cos(r)) * dx + (ts * std::cos(r) - std::sin(r)) * dy;
    const double E = std::sin(r) * dx + std::cos(r) * dy;
    const bool vertical = std::fabs(E) >= std::fabs(D);
    // A corner moves both its edges, keeping W : H along the dominant
    // axis; sx, sy are the signs of the corner's edges (+1 right, top).
    auto corner = [&](double& hedge, double& vedge, double sh, double sv) {
        // Example for the top right corner with W = 200, H = 100, E = 10 and D = 4: the vertical
        // part dominates, the top rises by 10 and the right edge moves by 10 * 200 / 100 = 20. For
        // the top left the product of the signs is -1, so the left edge moves by -20 and the frame
        // widens as well.
        if (vertical) {
            vedge += E;
            if (H != 0) hedge += sh * sv * E * W / H;
        } else if (W != 0) {
            hedge += D;
            vedge += sh * sv * D * H / W;
        } else {
            // A frame without width has no proportion to keep, so just the horizontal edge moves
            // and nothing is divided by zero.
            vedge += E;
        }
    };
    const bool is_corner = handle % 2 == 0;
    switch (handle) {
    case HANDLE_TOP_LEFT:
        corner(L, T, -1, 1);
        break;
    case HANDLE_TOP_RIGHT:
        corner(R, T, 1, 1);
        break;
    case HANDLE_BOTTOM_RIGHT:
        corner(R, B, 1, -1);
        break;
    case HANDLE_BOTTOM_LEFT:
        corner(L, B, -1, -1);
        break;
    case HANDLE_TOP:
        T += E;
        break;
    case HANDLE_BOTTOM:
        B += E;
        break;
    case HANDLE_RIGHT:
        R += D;
        break;
    case HANDLE_LEFT:
        L += D;
        break;
    default:
        return saved;
    }
    // A corner may not be pulled past the opposite corner. An edge may pass its opposite edge
    // unless the object has OPM_NOFLIP set; y grows upward, so B > T means turned over.
    if ((is_corner || (obj->opmask & OPM_NOFLIP)) && (R < L || B > T)) return saved;
    if (!is_corner && obj->type != OBJ_FRAME && W != 0) {
        const double W2 = R - L;
        const double growth = (T - B) - (saved.top - saved.bottom);
        const double H2 = obj->type == OBJ_TEXT ? text_height_for_growth(obj, growth) : obj->height + growth;
        // f is the width factor the new frame would give: the old factor times W2 / W, divided by
        // the growth of the height. With factor 1, height 100 and W = 200, dragging the right edge
        // to a width of 2400 gives f = 12.
        const double f = H2 != 0 && W2 != 0 ? (obj->height * obj->width_factor / W) / (H2 / W2) : 0.0;
        double limit = 0;
        // A negative f means the edge has crossed its opposite one. A negative height is treated
        // as too flat and gets the upper limit, a negative width as too narrow and gets the lower
        // one.
        if (f > FACTOR_MAX || (f <= 0 && H2 < 0))
            limit = FACTOR_MAX;
        else if ((f > 0 && f < FACTOR_MIN) || (f <= 0 && W2 < 0))
            limit = FACTOR_MIN;
        // f is 0 when the new height or width is 0, and the left and right cases divide by f, so
        // such a frame passes unlimited.
        if (limit != 0 && f != 0) {
            switch (handle) {
            case HANDLE_TOP:
                // f falls as the height grows, so the height is multiplied by f / limit. A height
                // of 100 dragged down to 5 gives f = 20 and ends at 5 * 20 / 10 = 10; dragged to
                // -5 it gives f = -20, and the two signs cancel to 10 again.
                T = B + (T - B) * f / limit;
                break;
            case HANDLE_BOTTOM:
                B = T - (T - B) * f / limit;
                break;
            case HANDLE_RIGHT:
                // f grows with the width, so here the ratio is inverted: a width of 2400 with f =
                // 12 becomes 2400 * 10 / 12 = 2000, which is factor 10.
                R = L + W2 * limit / f;
                break;
            case HANDLE_LEFT:
                L = R - W2 * limit / f;
                break;
            default:
                break;
            }
        }
    }
    // Besides returning the frame, the function writes it into the fields of a sphere object, so
    // these follow the pointer during the drag.
    if (obj->sphere) {
        obj->x = L;
        obj->y = B;
        obj->sphere_width = R - L;
        obj->sphere_height = T - B;
    }
    return DRect{T, L, B, R};
}

void view_scale_begin(DocContext* doc, DocObject* obj)
{
    if (!doc || locked(obj)) return;
    doc->interaction = IA_SCALE;
    save_handles(obj);
    drag_state.position = DPoint{obj->y, obj->x};
    if (obj->freeform) {
        const int h = doc->hit_handle & 7;
        drag_state.hit_point[0] = obj->handles[h].y;
        drag_state.hit_point[1] = obj->handles[h].x;
        DPoint c[5];
        for (int i = 0; i < 4; ++i) c[i] = obj->corners[i];
        // Repeating the first corner lets edge 3 run from corner 3 back to corner 0 without a
        // special case. The angles are in radians.
        c[4] = c[0];
        for (int i = 0; i < 4; ++i) drag_state.edge_angle[i] = std::atan2(c[i + 1].y - c[i].y, c[i + 1].x - c[i].x);
        drag_state.edge_angle[4] = drag_state.edge_angle[3];
    }
    // This first drawing is what the first track call, or the end call if there was no movement,
    // erases. The undo step opened next stays open until view_scale_end closes it.
    frame_feedback(doc, obj);
    undo_begin_objects(doc, obj, URF_COMMON, ACT_SCALE);
}

void view_scale_track(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_SCALE) return;
    view_clip_client(doc, 1);
    frame_feedback(doc, obj);
    if (!obj->freeform) {
        // A free-form object keeps its frame and handles here; the others get a new frame and
        // matching handles between the erasing and the redrawing call.
        obj->frame = view_scale_frame(doc, obj, drag_state.frame, doc->hit_handle);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
    }
    frame_feedback(doc, obj);
    view_clip_client(doc, 0);
}

void view_scale_end(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_SCALE) return;
    doc->interaction = IA_NONE;
    frame_feedback(doc, obj);
    // obj->handles has followed the drag, so the saved handles are passed: they are the positions
    // at which the handles stood when the drag began.
    sel_draw_handles(doc, obj, drag_state.handles);
    obj_invalidate(doc, obj, 1);
    DRect f = obj->frame;
    if (doc->view_flags & VIEW_SNAP) {
        // Only the top left corner is snapped, and the size is put back from it: if left goes from
        // 10.3 to 10 with a width of 50, right becomes 60. The handles must be recalculated
        // because the object's position is read from them below.
        const double w = f.right - f.left, h = f.top - f.bottom;
        view_snap(&f.left, doc->view.snap_step_x, doc->view.grid_offset_x);
        view_snap(&f.top, doc->view.snap_step_y, doc->view.grid_offset_y);
        f.right = f.left + w;
        f.bottom = f.top - h;
        obj->frame = f;
        obj_calc_handles(doc, obj, f, obj->handles);
    }
    const DRect& saved = drag_state.frame;
    const double W = f.right - f.left, H = f.top - f.bottom;
    const double saved_w = saved.right - saved.left, saved_h = saved.top - saved.bottom;
    if (!obj->freeform) {
        obj->x = obj->handles[HANDLE_BOTTOM_LEFT].x;
        obj->y = obj->handles[HANDLE_BOTTOM_LEFT].y;
        switch (obj->type) {
        case OBJ_FRAME:
            obj->width = W;
            obj->height = H;
            break;
        case OBJ_TEXT:
            // The low bit of the handle number is 1 for an edge and 0 for a corner, which tells
            // the text scaling which kind of drag took place.
            text_scale_to_frame(obj, saved, f, int16_t(doc->hit_handle & 1), 1);
            break;
        case OBJ_LOGO:
        case OBJ_VECTOR: {
            ObjSymbolTail& s = obj->tail.sym;
            // width times width_factor is the width as shown. It is scaled with the frame, then
            // split again so that the factor is the shown proportion over the original one. With
            // width 100, factor 1, height 50 and an original of 200 by 100, doubling the frame's
            // width gives factor (200 / 50) / 2 = 2 and width 100.
            double true_width = obj->width * obj->width_factor;
            if (saved_w != 0) true_width *= W / saved_w;
            const double fy = (H != 0 && saved_h != 0) ? H / saved_h : 1.0;
            obj->height *= fy;
            const double rw = s.orig_width, rh = s.orig_height;
            // With a zero in any of these values the factor falls back to 1, which also keeps the
            // division for the width below from dividing by zero.
            obj->width_factor = (true_width != 0 && obj->height != 0 && rw != 0 && rh != 0)
                                    ? true_width / obj->height / (rw / rh)
                                    : 1.0;
            obj->width = true_width / obj->width_factor;
            // The position belongs to the origin of the source coordinates, not to the visible
            // lower left corner, so the lower bounds of the box are scaled and subtracted. A shown
            // width of 200, an original width of 200 and a lower bound of 10 move x by -10. An
            // existing outline supplies its own box instead.
            double minx = s.src_box[0], miny = s.src_box[1];
            if ((obj->flags & OBJF_OUTLINE) && obj->outline) {
                minx = obj->outline->bbox.left;
                miny = obj->outline->bbox.bottom;
            }
            if (rw != 0) obj->x -= obj->width_factor * obj->width * minx / rw;
            if (rh != 0) obj->y -= obj->height * miny / rh;
            // The partner of an object on a path is scaled in height by the same ratio, so the two
            // keep their relative size.
            if ((obj->flags & OBJF_ONPATH) && obj->partner) obj->partner->height *= fy;
            break;
        }
        case OBJ_BITMAP:
        case OBJ_DOCREF:
        case OBJ_GROUP:
        case OBJ_PLUGIN: {
            double rw = 0, rh = 0;
            if (obj->type == OBJ_DOCREF) {
                rw = obj->tail.docref.ref_width;
                rh = obj->tail.docref.ref_height;
            } else if (obj->type == OBJ_GROUP) {
                rw = obj->tail.group.ref_width;
                rh = obj->tail.group.ref_height;
            } else if (obj->type == OBJ_PLUGIN) {
                rw = obj->tail.plug.plugin_value_a;
                rh = obj->tail.plug.plugin_value_b;
            } else {
                // The reference proportion of a bitmap is its own: the
                // width factor keeps what the frame adds to it.
                rw = obj->width;
                rh = obj->height;
            }
            obj->height = H;
            obj->width_factor = (H != 0 && rw != 0 && rh != 0) ? (W / H) / (rw / rh) : 1.0;
            // A frame of zero width gives a factor of 0, which the next division could not take.
            if (obj->width_factor == 0) obj->width_factor = 1.0;
            obj->width = W / obj->width_factor;
            break;
        }
        default:
            break;
        }
    }
    // The step is closed once the new fields are in place. What follows matches changed(), except
    // that the resize message goes out after the recompute and before the repaint.
    undo_end_objects(doc, nullptr);
    obj->contour_dirty = 1;
    obj_recompute(doc, obj);
    obj_broadcast(OBJ_MSG_RESIZED, doc, obj);
    obj_invalidate(doc, obj, 1);
    docwin_set_modified(doc, 1);
    obj_broadcast(OBJ_MSG_CHANGED, doc, obj);
}

// ---------------------------------------------------------------- rotation

void view_rotate_begin(DocContext* doc, DocObject* obj)
{
    if (!doc || locked(obj)) return;
    // A set OPM_ROTATE bit forbids the operation, and the other OPM_ tests in these begin
    // functions read the same way.
    if (obj->opmask & OPM_ROTATE) {
        sys_beep();
        return;
    }
    doc->interaction = IA_ROTATE;
    drag_state.angle_step = angle_step(doc, false);
    save_handles(obj);
    drag_state.position = DPoint{obj->y, obj->x};
    drag_state.rotation = obj->rotation;
    DRect box{};
    sel_bbox(&box, doc, 1);
    // The pivot is the centre of the selection's box, fixed for the whole drag, not the object's
    // own position.
    drag_state.pivot = DPoint{(box.top + box.bottom) / 2, (box.left + box.right) / 2};
    drag_state.grab_angle = 0;
    // The grab angle is the handle's direction seen from the pivot, less the present rotation.
    // With the handle at 45 degrees and a rotation of 30 it is 15, so a pointer at 75 degrees
    // gives 60. A handle exactly on the pivot has no direction and keeps 0.
    const DPoint& h = obj->handles[doc->hit_handle & 7];
    if (h.x != drag_state.pivot.x || h.y != drag_state.pivot.y)
        drag_state.grab_angle =
            snap_angle(std::atan2(h.y - drag_state.pivot.y, h.x - drag_state.pivot.x) * DEG_PER_RAD - obj->rotation,
                       drag_state.angle_step);
    frame_feedback(doc, obj);
}

void view_rotate_track(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_ROTATE) return;
    const DPoint& pv = drag_state.pivot;
    const DPoint& p = doc->pointer;
    // On the pivot the pointer has no direction, so the last frame simply stays drawn.
    if (p.x == pv.x && p.y == pv.y) return;
    view_clip_client(doc, 1);
    frame_feedback(doc, obj);
    double rotation = std::atan2(p.y - pv.y, p.x - pv.x) * DEG_PER_RAD - drag_state.grab_angle;
    rotation = snap_angle(rotation, doc->shift_down ? 45.0 : drag_state.angle_step);
    obj->rotation = rotation;
    const DPoint& sp = drag_state.position;
    // The object's position circles the pivot at its starting distance. Adding PI reverses the
    // direction from position to pivot: with the pivot at (0, 0), a start at (-10, 0) and a turn
    // of 90 degrees, phi is 0 + 90 + 180 = 270 degrees and the position becomes (0, -10).
    const double d = std::hypot(pv.x - sp.x, pv.y - sp.y);
    const double phi = std::atan2(pv.y - sp.y, pv.x - sp.x) + (rotation - drag_state.rotation) * RAD_PER_DEG + PI;
    obj->x = pv.x + d * std::cos(phi);
    obj->y = pv.y + d * std::sin(phi);
    obj_recompute(doc, obj);
    frame_feedback(doc, obj);
    view_clip_client(doc, 0);
}

void view_rotate_end(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_ROTATE) return;
    doc->interaction = IA_NONE;
    frame_feedback(doc, obj);
    // The result is set aside and the object put back where it started. That way the copy command
    // finds the original in place, the repaint covers the old area, and the undo step opened below
    // records the state before the drag.
    const double x = obj->x, y = obj->y, rotation = obj->rotation;
    obj->x = drag_state.position.x;
    obj->y = drag_state.position.y;
    obj->rotation = drag_state.rotation;
    obj_recompute(doc, obj);
    // With the control key down the original stays where it was and a copy is placed at the
    // dragged position and angle, so no undo step for the object is opened here.
    if (doc->control_down) {
        obj_copy_array(doc, obj, 1, 1, x, y, rotation, OCL_PLACE);
        return;
    }
    sel_draw_handles(doc, obj, obj->handles);
    obj_invalidate(doc, obj, 1);
    undo_begin_objects(doc, obj, URF_COMMON, ACT_ROTATE);
    obj->x = x;
    obj->y = y;
    obj->rotation = rotation;
    undo_end_objects(doc, nullptr);
    changed(doc, obj);
    sel_draw_handles(doc, obj, obj->handles);
}

// ---------------------------------------------------------------- slant

void view_slant_begin(DocContext* doc, DocObject* obj)
{
    if (!doc || locked(obj)) return;
    if (obj->opmask & OPM_SLANT) {
        sys_beep();
        return;
    }
    doc->interaction = IA_SLANT;
    // The undo step must be opened before the slant is set to 0, so that it records the old value.
    undo_begin_objects(doc, obj, URF_COMMON, ACT_SLANT);
    drag_state.slant = obj->slant;
    // The saved handles have to be those of the upright frame, because tracking measures the whole
    // new slant from them, not a change to the old one.
    obj->slant = 0;
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    save_handles(obj);
    // Nothing has been drawn yet, so the first track call must skip the erasing call; without this
    // flag that call would leave a stray frame. view_slant_end checks it for the same reason.
    drag_state.first_draw = 1;
    drag_state.angle_step = angle_step(doc, true);
}

void view_slant_track(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_SLANT) return;
    view_clip_client(doc, 1);
    if (!drag_state.first_draw) frame_feedback(doc, obj);
    drag_state.first_draw = 0;
    const double c = tan_slant(obj, drag_state.slant);
    const double r = -obj->rotation * RAD_PER_DEG;
    const double t = c * std::sin(r) + std::cos(r), u = c * std::cos(r) - std::sin(r);
    const DPoint& h = drag_state.handles[doc->hit_handle & 7];
    // The distance from the upright handle to the pointer, along the object's own horizontal; it
    // is positive when the pointer lies to the left in an unrotated object.
    const double delta = t * (h.x - doc->pointer.x) + u * (h.y - doc->pointer.y);
    double ref = drag_state.frame.top - drag_state.frame.bottom;
    // The side handles sit at half the frame's height, so the same lean shifts them half as far.
    // At height 100, a shift of 100 at the top handle or of 50 at a side handle is 45 degrees.
    if (doc->hit_handle == HANDLE_RIGHT || doc->hit_handle == HANDLE_LEFT) ref /= 2;
    double slant = std::atan2(delta, ref) * DEG_PER_RAD;
    // Reverses the sign rule of tan_slant, so the stored slant shows the lean the pointer asked
    // for on an object mirrored on one axis.
    if ((obj->mirror_x != 0) != (obj->mirror_y != 0)) slant = -slant;
    obj->slant = snap_angle(slant, drag_state.angle_step);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    frame_feedback(doc, obj);
    view_clip_client(doc, 0);
}

void view_slant_end(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_SLANT) return;
    doc->interaction = IA_NONE;
    if (!drag_state.first_draw) frame_feedback(doc, obj);
    sel_draw_handles(doc, obj, obj->handles);
    undo_end_objects(doc, nullptr);
    obj_invalidate(doc, obj, 1);
    changed(doc, obj);
}

// ---------------------------------------------------------------- arc

void view_arc_begin(DocContext* doc, DocObject* obj)
{
    if (!doc || locked(obj)) return;
    if ((obj->opmask & OPM_NOARC) || obj->perspective || obj->freeform) {
        sys_beep();
        return;
    }
    // Only the two upper corners bend an object. The other handles start nothing and do not beep.
    if (doc->hit_handle != HANDLE_TOP_LEFT && doc->hit_handle != HANDLE_TOP_RIGHT) return;
    // The record is obtained before the interaction is set and the undo step opened, so a failed
    // allocation leaves nothing to undo.
    auto* s = static_cast<ArcScratch*>(drag_scratch_alloc(sizeof(ArcScratch)));
    if (!s) return;
    drag_state.scratch = s;
    const double r = -obj->rotation * RAD_PER_DEG;
    const double ts = tan_slant(obj, obj->slant);
    *s = ArcScratch{
        ts * std::sin(r) + std::cos(r), ts * std::cos(r) - std::sin(r), std::sin(r), std::cos(r), obj->y, obj->x};
    doc->interaction = IA_ARC;
    drag_state.first_draw = 1;
    save_handles(obj);
    drag_state.angle_step = angle_step(doc, false);
    drag_state.arc_angle = obj->arc_angle;
    undo_begin_objects(doc, obj, URF_COMMON | URF_ARC, ACT_ARC);
}

void view_arc_track(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_ARC || !drag_state.scratch) return;
    const auto* s = static_cast<const ArcScratch*>(drag_state.scratch);
    view_clip_client(doc, 1);
    if (!drag_state.first_draw) frame_feedback(doc, obj);
    drag_state.first_draw = 0;
    // The reference handle: the bottom corner below the one dragged.
    const bool left = doc->hit_handle == HANDLE_TOP_LEFT;
    const DPoint& h = drag_state.handles[left ? HANDLE_BOTTOM_LEFT : HANDLE_BOTTOM_RIGHT];
    const double px = doc->pointer.x - h.x, py = doc->pointer.y - h.y;
    // The pointer's offset from the bottom corner, in the object's own axes: y runs sideways,
    // turned so that outward is positive on both sides, and x runs upward. A pointer straight
    // above the corner therefore gives angle 0.
    double y = s->a * px + s->b * py;
    if (left) y = -y;
    const double x = s->sin_r * px + s->cos_r * py;
    const double half = snap_angle(std::atan2(y, x) * DEG_PER_RAD, drag_state.angle_step) * RAD_PER_DEG;
    // Snapping works in degrees, but the arc angle is stored in radians, unlike rotation and
    // slant.
    obj->arc_angle = half;
    const double width = drag_state.frame.right - drag_state.frame.left;
    // The radius makes the arc as long as the frame is wide. For a width of 200 and a half-angle
    // of 45 degrees (0.7854) it is 200 / 1.5708, about 127.3. Near zero the radius would grow
    // without bound, so 0 stands for no arc.
    obj->arc_radius = std::fabs(half) > ARC_MIN ? std::fabs(width / (2 * half)) : 0.0;
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    frame_feedback(doc, obj);
    view_clip_client(doc, 0);
}

void view_arc_end(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_ARC) return;
    doc->interaction = IA_NONE;
    if (!drag_state.first_draw) frame_feedback(doc, obj);
    sel_draw_handles(doc, obj, drag_state.handles);
    obj_invalidate(doc, obj, 1);
    if (obj->arc_angle > ARC_MIN) {
        obj->vref = 0;
        obj->slant = 0;
    }
    if (obj->type != OBJ_TEXT) obj->flags |= OBJF_DISTORTED;
    undo_end_objects(doc, nullptr);
    drag_scratch_free();
    changed(doc, obj);
}

// ---------------------------------------------------------------- four corners

namespace {

bool carries_arc(const DocObject* o)
{
    // Bends in either direction count. An angle stored in an object that cannot take an arc is
    // ignored.
    return std::fabs(o->arc_angle) > ARC_MIN && !(o->opmask & OPM_NOARC);
}

}  // namespace

void view_corners_begin(DocContext* doc, DocObject* obj)
{
    if (!doc || locked(obj)) return;
    if (obj->perspective || (obj->opmask & OPM_DISTORT) || carries_arc(obj) || obj->sphere) {
        sys_beep();
        return;
    }
    doc->interaction = IA_CORNERS;
    save_handles(obj);
    // During this drag the feedback comes from the pixel quadrilateral alone; the object's fields
    // stay as they are until view_corners_end.
    quad_from_handles(doc, obj->handles);
    const PNT hp = view_world_to_window(doc, &obj->handles[doc->hit_handle & 7]);
    drag_state.quad_hit[0] = hp.h;
    drag_state.quad_hit[1] = hp.v;
    drag_state.quad_moved[0] = drag_state.quad_moved[1] = 0;
    undo_begin_objects(doc, obj, URF_COMMON, ACT_CORNERS);
    draw_quad(doc);
}

void view_corners_track(DocContext* doc, DocObject*)
{
    if (!doc || doc->interaction != IA_CORNERS) return;
    draw_quad(doc);
    const int handle = doc->hit_handle & 7;
    const int k = handle / 2;
    // quad_moved is the part of the movement already applied, so dh and dv are just what is new.
    // With the press at 100 and the pointer at 110 and then 115, dh is 10 and then 5.
    const int dh = doc->pointer_h - drag_state.quad_hit[0] - drag_state.quad_moved[0];
    const int dv = doc->pointer_v - drag_state.quad_hit[1] - drag_state.quad_moved[1];
    auto move = [&](int i) {
        drag_state.quad[2 * i] = int16_t(drag_state.quad[2 * i] + dh);
        drag_state.quad[2 * i + 1] = int16_t(drag_state.quad[2 * i + 1] + dv);
    };
    move(k);
    // An edge handle takes both of its corners along: handle 7 moves corner 3 and, through the
    // modulo, corner 0.
    if (handle % 2) move((k + 1) % 4);
    drag_state.quad_moved[0] = int16_t(drag_state.quad_moved[0] + dh);
    drag_state.quad_moved[1] = int16_t(drag_state.quad_moved[1] + dv);
    draw_quad(doc);
}

void view_corners_end(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_CORNERS) return;
    doc->interaction = IA_NONE;
    draw_quad(doc);
    if (doc->control_down) {
        // Nothing changed: the step that was opened is dropped again.
        undo_end_objects(doc, nullptr);
        undo_drop_top(doc);
        return;
    }
    sel_draw_handles(doc, obj, obj->handles);
    obj_invalidate(doc, obj, 1);
    obj->rotation = 0;
    const double c = tan_slant(obj, obj->slant);
    const int handle = doc->hit_handle & 7;
    const DPoint& h = drag_state.handles[handle];
    const DPoint& p = doc->pointer;
    // The vertical movement is converted through the slant because the corner offsets are kept in
    // unslanted coordinates. Both differences run from pointer to handle, so they are subtracted
    // below.
    const double ddx = (h.x - p.x) + c * (h.y - p.y), ddy = h.y - p.y;
    // Handle k / 2 of the quadrilateral is free-form corner: handles
    // 0, 2, 4, 6 are the top-left, top-right, bottom-right and bottom-left
    // corners, as the corner offsets are.
    const int k = handle / 2;
    bool moved[4] = {false, false, false, false};
    moved[k] = true;
    if (handle % 2) moved[(k + 1) % 4] = true;
    for (int i = 0; i < 4; ++i) {
        if (!moved[i]) continue;
        obj->corners[i].x -= ddx;
        obj->corners[i].y -= ddy;
    }
    // Corner 3 is the origin of the offsets and must stay at (0, 0). Dragging it by (5, 2) without
    // slant moves the position by (5, 2) and shifts the other offsets by (-5, -2), so the other
    // corners stay put on the page.
    if (moved[3]) {
        obj->x += p.x - h.x;
        obj->y += p.y - h.y;
        const DPoint c3 = obj->corners[3];
        for (DPoint& corner : obj->corners) {
            corner.x -= c3.x;
            corner.y -= c3.y;
        }
    }
    obj->freeform = 1;
    undo_end_objects(doc, nullptr);
    changed(doc, obj);
    sel_draw_handles(doc, obj, obj->handles);
}

// ---------------------------------------------------------------- perspective

void view_perspective_begin(DocContext* doc, DocObject* obj)
{
    if (!doc || locked(obj)) return;
    if (obj->freeform || (obj->opmask & OPM_PERSPECTIVE) || carries_arc(obj) || obj->sphere) {
        sys_beep();
        return;
    }
    auto* s = static_cast<PerspectiveScratch*>(drag_scratch_alloc(sizeof(PerspectiveScratch)));
    if (!s) return;
    drag_state.scratch = s;
    const double q = obj->rotation * RAD_PER_DEG;
    const double tt = tan_slant(obj, -obj->slant);
    *s = PerspectiveScratch{std::cos(q),
                            tt * std::cos(q) - std::sin(q),
                            std::sin(q),
                            std::cos(q) + std::sin(q) * tt,
                            obj->y,
                            obj->x,
                            obj->persp_angle_a,
                            obj->persp_angle_b};
    doc->interaction = IA_PERSPECTIVE;
    // The handles of the plain frame: perspective, rotation and slant
    // taken away for the moment.
    const int16_t persp = obj->perspective;
    const double rotation = obj->rotation, slant = obj->slant;
    // The fields are cleared only for this one calculation, which writes to the saved handles and
    // not to the object's. They must be restored before the undo step is opened, or it would
    // record zeros.
    obj->perspective = 0;
    obj->rotation = 0;
    obj->slant = 0;
    obj_calc_handles(doc, obj, obj->frame, drag_state.handles);
    drag_state.frame = obj->frame;
    obj->perspective = persp;
    obj->rotation = rotation;
    obj->slant = slant;
    quad_from_handles(doc, obj->handles);
    undo_begin_objects(doc, obj, URF_COMMON, ACT_PERSPECTIVE);
    draw_quad(doc);
}

void view_perspective_track(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_PERSPECTIVE || !drag_state.scratch) return;
    const auto* s = static_cast<const PerspectiveScratch*>(drag_state.scratch);
    draw_quad(doc);
    const RCT& cr = doc->view.client_rect;
    const double k = (cr.bottom - cr.top) / 2.0;
    if (k > 0) {
        // Half the height of the client area stands for a turn of PI. In a window 600 pixels high,
        // a drag of 150 pixels gives PI / 2; left and down are positive.
        const double e = (docwin_of(doc)->press_h - doc->pointer_h) / k * PI;
        const double f = (doc->pointer_v - docwin_of(doc)->press_v) / k * PI;
        const int handle = doc->hit_handle & 7;
        // The top and bottom handles change angle a alone, the side handles angle b alone, and the
        // corners both.
        if (handle != HANDLE_TOP && handle != HANDLE_BOTTOM)
            obj->persp_angle_b = s->cos_q * e + s->angle_b + s->tan_cos * f;
        if (handle != HANDLE_RIGHT && handle != HANDLE_LEFT)
            obj->persp_angle_a = s->sin_q * e + s->angle_a + s->cos_tan * f;
    }
    Xform xf{};
    xform_init(&xf);
    xform_perspective_init(obj, 0, &xf);
    // The plain corners through the perspective, then turned and slanted
    // back about the object's position.
    const double q = obj->rotation * RAD_PER_DEG;
    const double ts = tan_slant(obj, obj->slant);
    for (int i = 0; i < 4; ++i) {
        const DPoint& h = drag_state.handles[2 * i];
        double x = h.x, y = h.y;
        xform_perspective_point(h.x, h.y, &x, &y, &xf);
        // The slant is applied before the rotation, and both are relative to the position saved at
        // the press. The result goes into a DPoint, which takes y first.
        const double lx = x - s->x + ts * (y - s->y), ly = y - s->y;
        const DPoint w{s->y + std::sin(q) * lx + std::cos(q) * ly, s->x + std::cos(q) * lx - std::sin(q) * ly};
        const PNT p = view_world_to_window(doc, &w);
        drag_state.quad[2 * i] = p.h;
        drag_state.quad[2 * i + 1] = p.v;
    }
    xform_perspective_clear(&xf);
    draw_quad(doc);
}

void view_perspective_end(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->interaction != IA_PERSPECTIVE) return;
    doc->interaction = IA_NONE;
    draw_quad(doc);
    sel_draw_handles(doc, obj, obj->handles);
    obj_invalidate(doc, obj, 1);
    // The flag is set only when the drag ends, inside the open undo step; tracking has changed
    // nothing but the two angles.
    obj->perspective = 1;
    undo_end_objects(doc, nullptr);
    drag_scratch_free();
    changed(doc, obj);
    sel_draw_handles(doc, obj, obj->handles);
}

// ---------------------------------------------------------------- by value

namespace {

// Asks for an angle and sets it on the current object under one undo step;
// slant shows and takes the negated value within ±85 degrees.
void angle_by_value(DocContext* doc, bool slant)
{
    DocObject* o = doc ? doc->current_object : nullptr;
    if (!o || (o->opmask & (slant ? OPM_SLANT : OPM_ROTATE))) {
        sys_beep();
        return;
    }
    // The slant is shown with its sign turned: a stored -20 appears as 20, and a typed 30 is
    // stored as -30.
    double value = (slant ? -o->slant : o->rotation) * RAD_PER_DEG;
    int32_t flags = IV_ANGLE;
    if (slant) flags |= IV_LIMITS;
    // The limits are in the degrees shown; the answer comes in radians of
    // the same factor, so the typed degrees come back exactly.
    if (!dlg_input_value(doc, slant ? STR_SLANT_ANGLE : STR_ROTATE_ANGLE, -1, &value, -85, 85, flags)) return;
    undo_begin_objects(doc, o, URF_COMMON, slant ? ACT_SLANT : ACT_ROTATE);
    sel_draw_handles(doc, o, o->handles);
    obj_invalidate(doc, o, 1);
    if (slant)
        o->slant = -value / RAD_PER_DEG;
    else
        o->rotation = value / RAD_PER_DEG;
    undo_end_objects(doc, nullptr);
    o->contour_dirty = 1;
    changed(doc, o);
    sel_draw_handles(doc, o, o->handles);
}

}  // namespace

void rotate_by_value_cmd(DocContext* doc)
{
    angle_by_value(doc, false);
}

void slant_by_value_cmd(DocContext* doc)
{
    angle_by_value(doc, true);
}
