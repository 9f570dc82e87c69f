// Object frames, handles and the drawing dispatch.
//
// After a change of an object's defining fields its derived geometry is
// recomputed in a fixed order: the untransformed frame by type, the eight
// handles from the frame, then the bounding box and the screen rectangle
// from the handles. obj_draw is the one entry through which every output
// (screen, plotter, printer, export) draws an object.
#include "document/objframe.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/bus.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "document/paintface.h"
#include "document/toolface.h"
#include "document/docref.h"
#include "document/docservice.h"
#include "document/group.h"
#include "document/object.h"
#include "document/objtype.h"
#include "document/plugobj.h"
#include "document/select.h"
#include "document/vcacherec.h"
#include "document/xform.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"
#include "document/view.h"

// Derives the geometry of document objects from their position, size and transformation fields,
// and uses it to invalidate, paint, outline and hit-test them. The steps pass their results
// through the object: handles come from the stored frame and boxes from the stored handles, so
// skipping one leaves the later results stale. World y grows upwards, window y downwards. obj_draw
// refreshes the box of a top-level object, tests whether it needs painting, then hands over to the
// frame outline, the group drawing or the type's painter. Measuring passes share the same route
// and are told apart by the document's draw mode.
static constexpr double DEG = 0.017453292519;
// Start values of an empty box: minima begin at the largest double and maxima far below zero, so
// the first point added replaces all four sides. obj_selection_bbox recognises an empty result by
// a left side still at BIG.
static constexpr double BIG = 1.7976931348623157e308;
static constexpr double EMPTY_MAX = -1.7976931348623158e307;

// Half extents of a handle in pixels, one setting for all documents. The hit rectangles and the
// margin of the screen rectangles both use it, so after a change the stored screen rectangles keep
// the old margin until they are recomputed.
static HandleSize handle_size;

HandleSize& obj_handle_size()
{
    return handle_size;
}

// Offsets that widen a handle by one pixel towards the inside of an
// unrotated frame: XL, XR, YT, YB per handle.
static const int kHandleOffsets[8][4] = {
    {0, 1, 0, 1},   {0, 0, 0, 1},  {-1, 0, 0, 1}, {-1, 0, 0, 0},
    {-1, 0, -1, 0}, {0, 0, -1, 0}, {0, 1, -1, 0}, {0, 1, 0, 0},
};

// Cursor resources per handle.
static const int kHandleCursors[8] = {151, 154, 152, 153, 151, 154, 152, 153};

void obj_handles_init(int screen_width)
{
    // A half size of 2 makes the handle reach from 2 pixels before its point to 2 pixels after it,
    // and kHandleOffsets then adds its one-pixel widening. A screen 1024 pixels wide gets 4.
    const int32_t half = screen_width <= 640 ? 2 : screen_width <= 800 ? 3 : 4;
    obj_handle_size().half_w = half;
    obj_handle_size().half_h = half;
}

// With a half size of 3, handle 0 at (100, 100) covers 97 to 104 in both directions, while handle
// 4 at the same point covers 96 to 103. An index outside 0 to 7 leaves the output untouched, so
// the caller must not read it then.
void obj_handle_rect(int i, int h, int v, RCT* out)
{
    if (!out || i < 0 || i > 7) return;
    int l = h - obj_handle_size().half_w + kHandleOffsets[i][0];
    int r = h + obj_handle_size().half_w + kHandleOffsets[i][1];
    int t = v - obj_handle_size().half_h + kHandleOffsets[i][2];
    int b = v + obj_handle_size().half_h + kHandleOffsets[i][3];
    // The offsets cannot turn the rectangle over while the half size is zero or more; the swaps
    // matter for a negative size set through the reference that obj_handle_size returns.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    out->left = static_cast<short>(l);
    out->right = static_cast<short>(r);
    out->top = static_cast<short>(t);
    out->bottom = static_cast<short>(b);
}

// Opposite handles share a cursor, since the table repeats after four entries. The answer is 0 for
// an index that is no handle, such as the 8 that obj_hit_handle gives for the inside of a frame.
int obj_handle_cursor(int handle)
{
    return (handle >= 0 && handle < 8) ? kHandleCursors[handle] : 0;
}

// Decides between bent and straight geometry for the handles, the box and the hit test, which must
// agree. The lower limit also keeps the division by the angle in obj_calc_handles away from zero,
// and an infinite or NaN angle counts as no arc.
static bool arc_active(const DocObject* obj)
{
    return !(obj->opmask & OPM_NOARC) && std::isfinite(obj->arc_angle) && std::fabs(obj->arc_angle) > 0.001;
}

// ---------------------------------------------------------------------------
// Frame.

void obj_calc_frame(DocObject* obj)
{
    if (!obj) return;
    switch (obj->type) {
    case OBJ_FRAME:
    case OBJ_TEXT:
    case OBJ_BITMAP:
        // A type without a frame function in the type table keeps the frame it had.
        if (const auto frame = obj_type_class(obj->type).frame) frame(obj);
        break;
    case OBJ_DOCREF:
    case OBJ_GROUP:
        // The position is the bottom left corner, and the width factor stretches the width alone:
        // x 10, width 100 and factor 0.5 give a frame from 10 to 60.
        obj->frame.left = obj->x;
        obj->frame.right = obj->x + obj->width * obj->width_factor;
        obj->frame.top = obj->y + obj->height;
        obj->frame.bottom = obj->y;
        break;
    case OBJ_PLUGIN:
        plugobj_frame(obj);
        break;
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        const ObjSymbolTail& s = obj->tail.sym;
        // Scale from source units to document units. Width 50 with factor 2 over an original width
        // of 200 gives 0.5, so a source box from 10 to 210 on an object at x 100 becomes a frame
        // from 105 to 205. An original size of 0 means scale 1 and avoids the division.
        const double sx = s.orig_width != 0.0 ? obj->width * obj->width_factor / s.orig_width : 1.0;
        const double sy = s.orig_height != 0.0 ? obj->height / s.orig_height : 1.0;
        double minx = s.src_box[0], miny = s.src_box[1], maxx = s.src_box[2], maxy = s.src_box[3];
        // A generated outline can reach beyond the source points, so its box takes the place of
        // the source box. It is in the same units and goes through the same scale.
        if ((obj->flags & OBJF_OUTLINE) && obj->outline) {
            const DRect& b = obj->outline->bbox;
            minx = b.left;
            miny = b.bottom;
            maxx = b.right;
            maxy = b.top;
        }
        obj->frame.left = obj->x + sx * minx;
        obj->frame.right = obj->x + sx * maxx;
        obj->frame.bottom = obj->y + sy * miny;
        obj->frame.top = obj->y + sy * maxy;
        break;
    }
    default:
        break;
    }
    // The path of a text on a path measures the text it carries.
    if ((obj->flags & OBJF_ONPATH) && obj->doc) {
        // obj_draw treats this mode as offscreen, so the pass runs even where the window needs no
        // update. Mode and view flags belong to the document and must be put back, or the next
        // real paint would still measure. The handles are still the old ones here; obj_recompute
        // replaces them afterwards.
        DocContext* doc = obj->doc;
        const int32_t mode = doc->draw_mode;
        const uint32_t view = doc->view_flags;
        doc->draw_mode = DRAW_MEASURE_PATH;
        doc->view_flags &= ~static_cast<uint32_t>(VIEW_AUX_CONTOURS);
        obj_draw(doc, obj, 0);
        doc->draw_mode = mode;
        doc->view_flags = view;
    }
}

// ---------------------------------------------------------------------------
// Handles.

namespace {

// Matrix of slant followed by rotation: an offset (dx, dy) becomes (dx * c + dy * P, dx * s + dy *
// Q). For a rotation of 90 degrees without slant, c and Q are 0, s is 1 and P is -1, so (1, 0)
// turns into (0, 1).
struct Shear {
    double c, s, P, Q;
};

}  // namespace

static Shear shear_of(const DocObject* obj)
{
    const double theta = obj->rotation * DEG;
    // The horizontal shift per unit of height. A slant of 45 degrees gives -1: a point 10 above
    // the reference moves 10 to the left. Mirroring in one direction reverses the lean, mirroring
    // in both cancels out.
    double t = std::tan(-obj->slant * DEG);
    if ((obj->mirror_x != 0) != (obj->mirror_y != 0)) t = -t;
    Shear r;
    r.c = std::cos(theta);
    r.s = std::sin(theta);
    r.P = t * r.c - r.s;
    r.Q = r.c + t * r.s;
    return r;
}

// Reference point: the object's position plus those of the groups around it.
static void reference_point(DocContext* doc, const DocObject* obj, double& X0, double& Y0)
{
    X0 = obj->x;
    Y0 = obj->y;
    const DocObject* o = obj;
    // Climbs through the enclosing groups by id. A group that is not found, or one that names
    // itself, ends the climb with the sum so far, and the depth limit stops ids that form a longer
    // loop. Without a document the object's own position is used.
    for (int depth = 0; doc && (o->flags & OBJF_MEMBER) && depth < 64; ++depth) {
        const DocObject* g = obj_find(doc, o->group_id);
        if (!g || g == o) break;
        X0 += g->x;
        Y0 += g->y;
        o = g;
    }
}

// Handles run clockwise from the top left: even indices are corners, odd ones the middles between
// them. Besides the output array this writes the object's corners and, for an arc, its radius and
// centre, even when the caller passes an array of its own. The frame is a copy, so changes to it
// here do not reach the object.
void obj_calc_handles(DocContext* doc, DocObject* obj, DRect frame, DPoint* handles)
{
    if (!obj || !handles) return;
    const bool arc = arc_active(obj);
    const Shear sh = shear_of(obj);
    double X0, Y0;
    reference_point(doc, obj, X0, Y0);

    // A sphere sets the extent by itself: the frame that was passed in is replaced by the sphere's
    // size at the object's position.
    if (obj->sphere) {
        frame.top = obj->y + obj->sphere_height;
        frame.left = obj->x;
        frame.bottom = obj->y;
        frame.right = obj->x + obj->sphere_width;
    }
    // Points as (x, y) pairs during the computation.
    double px[8] = {}, py[8] = {};
    px[0] = frame.left;
    py[0] = frame.top;
    px[2] = frame.right;
    py[2] = frame.top;
    px[4] = frame.right;
    py[4] = frame.bottom;
    px[6] = frame.left;
    py[6] = frame.bottom;
    // Negative for an upright frame, because y grows upwards. Subtracting it from a radius further
    // down therefore adds the frame's height.
    const double H = frame.bottom - frame.top;
    const double W = frame.right - frame.left;
    const double alpha = obj->arc_angle;

    if (arc) {
        // The frame's width becomes the length of the arc, which spans twice the angle. Width 100
        // at an angle of 0.5 gives radius 100, and 100 times the span of 1.0 is again 100.
        obj->arc_radius = std::fabs(W / (2.0 * alpha));
        const bool text = obj->type == OBJ_TEXT;
        double f = obj->arc_radius;
        if (alpha < 0) f += text ? obj->tail.text.top_factor * obj->height : obj->height;
        // Places the centre, relative to the reference point, so that a bent frame without the
        // text factors keeps its bottom left corner there. Radius 100 and angle 0.5 put it at
        // about (47.9, -87.8); the bottom edge then starts at (0, 0), peaks at (47.9, 12.2) and
        // ends at (95.9, 0).
        const double sa = std::sin(alpha), ca = std::cos(alpha);
        const double J = std::fabs(sa * f);
        double M = ca * f;
        if (alpha > 0) M = -M;
        obj->arc_centre.x = X0 + J * sh.c + M * sh.P;
        obj->arc_centre.y = Y0 + J * sh.s + M * sh.Q;
        // One bent edge at radius r: its left corner, middle and right
        // corner; dir 1 on an arc bent upwards, -1 on one bent downwards.
        auto edge = [&](int left, int middle, int right, double r, double dir) {
            px[left] = J - std::fabs(sa * r);
            py[left] = M + dir * ca * r;
            px[right] = J + std::fabs(sa * r);
            py[right] = M + dir * ca * r;
            px[middle] = J;
            py[middle] = M + dir * r;
        };
        // Bent upwards, the top edge has the larger radius; bent downwards, the bottom edge has
        // it. With radius 100 and a frame height of 20 the two radii are 120 and 100 in either
        // case, leaving out the text factor.
        if (alpha >= 0) {
            f = obj->arc_radius - H;
            if (text) f += obj->tail.text.bottom_factor * obj->height;
            edge(0, 1, 2, f, 1);
            edge(6, 5, 4, f + H, 1);
        } else {
            edge(0, 1, 2, obj->arc_radius, -1);
            edge(6, 5, 4, obj->arc_radius - H, -1);
        }
        // The sides of a bent frame stay straight, so their handles are plain midpoints of the
        // corners.
        px[7] = (px[0] + px[6]) / 2;
        py[7] = (py[0] + py[6]) / 2;
        px[3] = (px[2] + px[4]) / 2;
        py[3] = (py[2] + py[4]) / 2;
        // The arc was worked out relative to the reference point; the common end of the method
        // expects absolute points and subtracts that reference again.
        for (int i = 0; i < 8; ++i) {
            px[i] += X0;
            py[i] += Y0;
        }
    } else {
        // For a freeform object the stored corners are input and override the frame. Corner k
        // belongs to handle 2k.
        if (obj->freeform) {
            for (int k = 0; k < 4; ++k) {
                px[2 * k] = obj->corners[k].x + obj->x;
                py[2 * k] = obj->corners[k].y + obj->y;
            }
        }
        // The index wraps, so handle 7 lies between corners 6 and 0. The middles are taken before
        // the perspective is applied and are projected like the corners, which need not leave them
        // halfway between the projected corners.
        for (int i = 1; i < 8; i += 2) {
            px[i] = (px[i - 1] + px[(i + 1) % 8]) / 2;
            py[i] = (py[i - 1] + py[(i + 1) % 8]) / 2;
        }
        if (obj->perspective) {
            Xform xf;
            xform_init(&xf);
            xform_perspective_init(obj, 1, &xf);
            for (int i = 0; i < 8; ++i) {
                double ox = px[i], oy = py[i];
                xform_perspective_point(px[i], py[i], &ox, &oy, &xf);
                px[i] = ox;
                py[i] = oy;
            }
            xform_perspective_clear(&xf);
        }
    }

    // For other objects the corners are a result: offsets with slant and rotation applied. A
    // freeform object must be left out, since its corners were read above and writing them back
    // would turn them once more at each recompute.
    if (!obj->freeform) {
        for (int k = 0; k < 4; ++k) {
            const double dx = px[2 * k] - X0, dy = py[2 * k] - Y0;
            obj->corners[k].x = dx * sh.c + dy * sh.P;
            obj->corners[k].y = dx * sh.s + dy * sh.Q;
        }
    }
    for (int i = 0; i < 8; ++i) {
        const double dx = px[i] - X0, dy = py[i] - Y0;
        handles[i].x = X0 + dx * sh.c + dy * sh.P;
        handles[i].y = Y0 + dx * sh.s + dy * sh.Q;
    }
}

// ---------------------------------------------------------------------------
// Bounding box and screen rectangle.

static int16_t widen(int16_t v, int by, int16_t clamp)
{
    // A coordinate already at the limit stays there. Others are added in int and cut to the 16-bit
    // range, so 32766 plus 5 gives 32767 instead of wrapping to the opposite side.
    if (v == clamp) return v;
    int r = v + by;
    if (r < -32768) r = -32768;
    if (r > 32767) r = 32767;
    return static_cast<int16_t>(r);
}

// Reads the handles, and for an arc also the centre, radius and frame as last stored, so
// obj_calc_handles has to run first after a change.
void obj_calc_bbox(DocContext* doc, DocObject* obj)
{
    if (!obj) return;
    // The shape or path of a pair shows the box of the object it is paired with, in world and in
    // window units. The copy is as current as that object's own box, and the partner pointer must
    // be set.
    if ((obj->flags & OBJF_PAIR_PARTNER) && obj->partner) {
        obj->bbox = obj->partner->bbox;
        std::memcpy(obj->screen_rect, obj->partner->screen_rect, sizeof(obj->screen_rect));
        return;
    }
    DRect box{EMPTY_MAX, BIG, BIG, EMPTY_MAX};
    auto add = [&box](double x, double y) {
        if (y > box.top) box.top = y;
        if (y < box.bottom) box.bottom = y;
        if (x < box.left) box.left = x;
        if (x > box.right) box.right = x;
    };
    const Shear sh = shear_of(obj);
    if (!arc_active(obj)) {
        for (int i = 0; i < 8; ++i) add(obj->handles[i].x, obj->handles[i].y);
        if (obj->type == OBJ_TEXT) {
            // The lean of italic letters over the object's height, spread along the text's
            // direction. An unrotated text of height 20 with an italic angle of 45 degrees gains
            // 20 on the left and 20 on the right, whatever the sign of the angle.
            const double a = std::fabs(std::tan(obj->tail.text.italic_angle * DEG) * obj->height);
            box.left -= sh.c * a;
            box.right += sh.c * a;
            box.bottom -= sh.s * a;
            box.top += sh.s * a;
        }
    } else {
        // Takes the arc centre back through the inverse of slant and rotation. The arc can then be
        // walked as a true circle, and the forward matrix is applied to the points; a slanted
        // circle is no circle and could not be walked directly.
        const double t = std::tan(-obj->slant * DEG) * (((obj->mirror_x != 0) != (obj->mirror_y != 0)) ? -1 : 1);
        const double dx = obj->arc_centre.x - obj->x, dy = obj->arc_centre.y - obj->y;
        const double cx = (sh.c + t * sh.s) * dx + (sh.s - t * sh.c) * dy;
        const double cy = -sh.s * dx + sh.c * dy;
        const double h = obj->frame.top - obj->frame.bottom;
        const double alpha = obj->arc_angle;
        const double a = std::fabs(alpha);
        // Both bent edges are walked, as the inner one can reach further than the outer one once
        // slant and rotation are applied.
        const double radii[2] = {alpha >= 0 ? obj->arc_radius : obj->arc_radius + h,
                                 alpha >= 0 ? obj->arc_radius + h : obj->arc_radius};
        // An angle of 10 degrees is walked from -10 to 10 in steps of half a degree, about 40 of
        // them; from 30 degrees on the coarser step keeps the count low.
        const double step = (a < 30.0 * DEG ? 0.5 : 2.5) * DEG;
        // Two full turns each way is more than any arc setting spans; the
        // walk never takes more steps than that, whatever the angle.
        const int max_steps = static_cast<int>(4.0 * M_PI / step) + 2;
        for (double f : radii) {
            int steps = 0;
            for (double phi = -a;; phi += step) {
                // Pulls the last angle onto the end of the arc, so its corner enters the box even
                // when the step does not divide the span. The same assignment ends the loop once
                // the step limit is reached.
                if (phi > a || ++steps > max_steps) phi = a;
                const double lx = cx + std::sin(phi) * f;
                const double ly = alpha >= 0 ? cy + std::cos(phi) * f : cy - std::cos(phi) * f;
                add(obj->x + lx * sh.c + ly * sh.P, obj->y + lx * sh.s + ly * sh.Q);
                if (phi >= a) break;
            }
        }
    }
    // The distances end at the first one near zero, and the last before it decides. Distances 2,
    // 5, 0 widen the box by 7.5 on each side; if the last one is negative the contour adds
    // nothing.
    if (obj->contour_on) {
        double last = 0.0;
        for (double d : obj->contour_dist) {
            if (std::fabs(d) < 0.001) break;
            last = d;
        }
        if (last > 0) {
            const double g = 1.5 * last;
            box.top += g;
            box.bottom -= g;
            box.left -= g;
            box.right += g;
        }
    }
    obj->bbox = box;

    // The extra margin covers handles drawn across the border, including their one-pixel widening;
    // with a half size of 3 it is 4 pixels. Without it, repainting this rectangle would leave bits
    // of old handles in the window.
    const RCT r = view_world_to_window_rect(doc, box);
    obj->screen_rect[0] = widen(r.top, -(obj_handle_size().half_h + 1), -32768);
    obj->screen_rect[1] = widen(r.left, -(obj_handle_size().half_w + 1), -32768);
    obj->screen_rect[2] = widen(r.bottom, obj_handle_size().half_h + 1, 32767);
    obj->screen_rect[3] = widen(r.right, obj_handle_size().half_w + 1, 32767);
}

// To be called after a change of position, size or transformation. A pair partner takes over the
// other object's box in the last step, so that object should be recomputed first.
void obj_recompute(DocContext* doc, DocObject* o)
{
    obj_calc_frame(o);
    obj_calc_handles(doc, o, o->frame, o->handles);
    obj_calc_bbox(doc, o);
}

int32_t obj_calc_all_bboxes(DocContext* doc)
{
    if (!doc) return -10;
    for (DocObject* o = doc->first_object; o; o = o->next) obj_recompute(doc, o);
    // The sheet object is reached through its own pointer, apart from the list walk, and counts
    // while the sheet is in use.
    if (doc->sheet_in_use && doc->sheet_object) obj_recompute(doc, doc->sheet_object);
    return 0;
}

// Works from the screen rectangle as last stored. Moving an object therefore takes one call before
// obj_recompute, for the place it leaves, and one after it, for the new place.
void obj_invalidate(DocContext* doc, DocObject* obj, int drop_cache)
{
    if (!doc || !obj) return;
    // The next paint repaints only the areas of the objects marked since
    // the last one.
    RCT r;
    r.top = std::min(obj->screen_rect[0], obj->screen_rect[2]);
    r.bottom = std::max(obj->screen_rect[0], obj->screen_rect[2]);
    r.left = std::min(obj->screen_rect[1], obj->screen_rect[3]);
    r.right = std::max(obj->screen_rect[1], obj->screen_rect[3]);
    RCT& d = doc->damaged_rect;
    // While a partial repaint is pending the damaged area grows to enclose both rectangles;
    // otherwise it starts anew with this object.
    if (doc->partial_repaint && !doc->full_repaint) {
        d.top = std::min(d.top, r.top);
        d.left = std::min(d.left, r.left);
        d.bottom = std::max(d.bottom, r.bottom);
        d.right = std::max(d.right, r.right);
    } else {
        d = r;
    }
    doc->full_repaint = 0;
    doc->partial_repaint = 1;
    if (drop_cache) vcache_invalidate(doc, obj);
    obj_broadcast(OBJ_MSG_INVALIDATED, doc, obj);
    doc_invalidate_rect(doc, obj->screen_rect);
}

// ---------------------------------------------------------------------------
// Drawing.

static bool measuring(const DocContext* doc)
{
    return draw_mode_measuring(doc->draw_mode);
}

static bool needs_update(DocContext* doc, const DocObject* obj)
{
    RCT r;
    r.top = std::min(obj->screen_rect[0], obj->screen_rect[2]);
    r.bottom = std::max(obj->screen_rect[0], obj->screen_rect[2]);
    r.left = std::min(obj->screen_rect[1], obj->screen_rect[3]);
    r.right = std::max(obj->screen_rect[1], obj->screen_rect[3]);
    if (doc->window) return xvt_dwin_is_update_needed(static_cast<WINDOW>(doc->window), &r);
    // Without a window the document's update rectangle decides, stored as top, left, bottom,
    // right. Edges are inclusive: an object ending at 100 still needs an update that begins at
    // 100.
    const int16_t* u = doc->update_rect;
    return r.left <= u[3] && r.right >= u[1] && r.top <= u[2] && r.bottom >= u[0];
}

// The print record's drawing target: 1 PostScript, 0 the system's
// printer, -1 without a record.
static int print_kind(void** device, void** brush)
{
    const DocServices& s = doc_services();
    // Cleared first, so the caller finds null targets when no print service is registered.
    if (device) *device = nullptr;
    if (brush) *brush = nullptr;
    return s.print_target ? s.print_target(device, brush) : -1;
}

// The record goes to bus subscribers, so fields not set here must read as zero. The mode is 0 for
// plotting, 2 for PostScript and 1 for other printing, including a print without a record.
static void fill_draw_record(DrawEventRecord& rec, DocContext* doc, DocObject* obj, bool printing)
{
    std::memset(&rec, 0, sizeof(rec));
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = static_cast<int32_t>(sizeof(rec));
    rec.doc = doc;
    rec.obj = obj;
    if (printing) {
        rec.mode = print_kind(&rec.target, &rec.brush) == 1 ? 2 : 1;
    }
}

// Groups are missing because obj_draw hands them to grp_draw before it gets here. A type without a
// painter draws nothing.
static void paint_by_type(DocContext* doc, DocObject* obj, int force)
{
    switch (obj->type) {
    case OBJ_FRAME:
    case OBJ_TEXT:
    case OBJ_LOGO:
    case OBJ_VECTOR:
    case OBJ_BITMAP:
        if (const auto paint = obj_type_class(obj->type).paint) paint(doc, obj);
        break;
    case OBJ_DOCREF:
        docref_draw(doc, obj, force);
        break;
    case OBJ_PLUGIN:
        plugobj_draw(doc, obj);
        break;
    default:
        break;
    }
}

// A nonzero force skips the test against the area to be updated. Hidden objects are left out of
// the drawing, but their box is refreshed first.
void obj_draw(DocContext* doc, DocObject* obj, int force)
{
    if (!doc || !obj) return;
    const bool member = (obj->flags & OBJF_MEMBER) != 0;
    // Plotting, measuring and bitmap output have no update area to test against, so these passes
    // draw whatever they are given.
    const bool offscreen = (doc->kind & WINKIND_PLOT) || doc->draw_mode == DRAW_MEASURE_GROUP ||
                           doc->draw_mode == DRAW_MEASURE_PATH || (doc->kind & WINKIND_PLOT_DOCUMENT) ||
                           (doc->view_flags & (VIEW_DRAW_ALL | VIEW_BITMAP));
    if (offscreen || (member && (obj->type == OBJ_GROUP || obj->type == OBJ_DOCREF))) force = 1;
    // Members and the contents of a placed document are drawn under a transformation of their own,
    // so their stored box is left alone here. That is also why nested groups and placed documents
    // are forced above: their own rectangle is no measure of visibility.
    if (!(doc->xform.flags & XF_DOCREF) && !member) obj_calc_bbox(doc, obj);
    if (obj->flags & OBJF_HIDDEN) return;
    if (!force && !needs_update(doc, obj)) return;
    const ViewCanvasClip canvas(doc);
    // An object set to show as a frame is still painted in full on offscreen output. The
    // document-wide setting makes no such exception, and the preview mark applies in the plot
    // window's document.
    if (((obj->flags & OBJF_FRAMEONLY) && !offscreen) || (doc->doc_flags & DOC_ALL_FRAMES) ||
        ((doc->kind & WINKIND_PLOT_DOCUMENT) && (obj->opmask & OPM_PREVIEW_FRAME))) {
        obj_draw_frame(doc, obj, 0, 0, 0, 0);
        return;
    }
    if (obj->type == OBJ_GROUP) {
        grp_draw(doc, obj, force);
        return;
    }
    if (!measuring(doc) && doc->draw.path_out) {
        DocObject* target = ((obj->flags & OBJF_PAIR_MASTER) && obj->partner) ? obj->partner : obj;
        doc->draw.path_out(doc, target, 1);
    }
    bool painted = false;
    // The extent and group measuring passes send no begin or end event, so subscribers do not take
    // them for real output.
    const bool output = (doc->kind & WINKIND_PLOT) && doc->draw_mode != DRAW_MEASURE_EXTENT;
    const DocServices& s = doc_services();
    const bool printing = s.printing && s.printing() != 0;
    if (output && doc->draw_mode != DRAW_MEASURE_GROUP) {
        DrawEventRecord rec;
        fill_draw_record(rec, doc, obj, printing);
        const auto collector = printing ? s.print_paths : s.plot_paths;
        rec.collector = collector ? collector() : nullptr;
        const int answer = bus_broadcast(printing ? EV_PRINT_OBJECT_BEGIN : EV_PLOT_OBJECT_BEGIN, &rec, 0);
        // Bit 0 of a positive answer says that a subscriber has drawn the object itself: 3 counts,
        // 2 does not. The sign test is needed because a negative answer such as -1 has that bit
        // set too.
        if (answer > 0 && (answer & 1)) painted = true;
        // fill_draw_record sets modes 0 to 2, so bit 0x4 can be set here by a subscriber alone.
        // The clipping change is taken back after the end event.
        if (printing && print_kind(nullptr, nullptr) == 1 && (rec.mode & 0x4) && s.print_no_clip) s.print_no_clip(1);
    }
    bool cache_started = false;
    if (doc->view_flags & VIEW_CACHE) {
        // Remembers whether the screen view was opened, so that the end call at the bottom matches
        // a begin that succeeded.
        cache_started = s.begin_screen_view && s.begin_screen_view(doc) != -1;
        // A result of 0 means the cached picture was drawn and the type's painter can be skipped.
        // Measuring passes go past the cache, since they need the painter to run.
        if (!painted && !measuring(doc) && !(obj->flags & OBJF_FITTED) && !(obj->fit_options & 0x400) &&
            vcache_draw_cached(doc, obj) == 0)
            painted = true;
    }
    if (!painted) paint_by_type(doc, obj, force);
    // The end event follows even when a subscriber did the painting, so begin and end stay paired.
    // A fresh record is filled because subscribers may have changed the first.
    if (output && doc->draw_mode != DRAW_MEASURE_GROUP) {
        DrawEventRecord rec;
        fill_draw_record(rec, doc, obj, printing);
        bus_broadcast(printing ? EV_PRINT_OBJECT_END : EV_PLOT_OBJECT_END, &rec, 0);
        if (s.print_no_clip) s.print_no_clip(0);
    }
    if (cache_started && s.end_screen_view) s.end_screen_view(doc);
}

// ---------------------------------------------------------------------------
// Frame outline.

namespace {

// Where a frame goes: in a document window straight into the window with
// the pen obj_draw_frame sets (the window's point sinks are the screen
// collector's, which gathers an object's paths between its begin and its
// end and paints them there: a frame is no such object, and its points
// would go nowhere or into an object that has ended); in the plot
// window's document, and in a context without a window, to the
// context's point sinks.
struct FramePen {
    DocContext* doc;
    WINDOW win;
    bool sinks;
    // False until a point has reached the window. That first point sets the pen position even if a
    // line was asked for, as there is nothing yet to draw from.
    bool have_last = false;
    PNT last{0, 0};
    explicit FramePen(DocContext* d)
        : doc(d), win(static_cast<WINDOW>(d->window)), sinks(!win || (d->kind & WINKIND_PLOT_DOCUMENT))
    {
    }
};

}  // namespace

// A point goes to the matching sink if the frame uses sinks and that sink is set, else to the
// window. With neither it is dropped.
static void pen_point(FramePen& pen, double x, double y, bool move)
{
    DocContext* doc = pen.doc;
    PathPoint pt{move ? PT_MOVE : PT_LINE, x, y};
    if (pen.sinks && move && doc->draw.move_to) {
        doc->draw.move_to(doc, &pt);
        return;
    }
    if (pen.sinks && !move && doc->draw.draw_to) {
        doc->draw.draw_to(doc, &pt);
        return;
    }
    if (!pen.win) return;
    // DPoint holds y before x, unlike the PathPoint above; swapping the two here would mirror the
    // frame across the diagonal.
    DPoint w{y, x};
    const PNT p = view_world_to_window(doc, &w);
    if (move || !pen.have_last)
        xvt_dwin_draw_set_pos(pen.win, p);
    else
        xvt_dwin_draw_line(pen.win, p);
    pen.have_last = true;
    pen.last = p;
}

// Expects the pen to stand at the start point already and adds the points after it.
static void arc_points(FramePen& pen, DPoint centre, DPoint start, DPoint end, int long_way)
{
    const double r = std::hypot(start.x - centre.x, start.y - centre.y);
    const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
    double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
    // Sends the arc round the other side of the circle. From angle 0 to a quarter turn, the end
    // becomes minus three quarters of a turn, so the walk covers 270 degrees in the other
    // direction.
    if (long_way && std::fabs(a1 - a0) < M_PI) a1 += (a1 < a0) ? 2 * M_PI : -2 * M_PI;
    // About 2.5 degrees. A quarter turn gets 35 points in between, and the exact end is added
    // after the loop so that rounding leaves no gap to the next line.
    const double step = 0.04375;
    const double dir = a1 >= a0 ? 1.0 : -1.0;
    for (double a = a0 + dir * step; dir * (a1 - a) > 0; a += dir * step)
        pen_point(pen, centre.x + r * std::cos(a), centre.y + r * std::sin(a), false);
    pen_point(pen, end.x, end.y, false);
}

// Draws with the pen the window has at the moment and leaves the draw mode as set here. In XOR
// mode a second identical call removes the arc again.
void obj_draw_arc(DocContext* doc, DocObject*, DPoint centre, DPoint start, DPoint end, int long_way, int xor_mode)
{
    if (!doc) return;
    FramePen pen(doc);
    if (pen.win) xvt_dwin_set_draw_mode(pen.win, xor_mode ? M_XOR : M_COPY);
    pen_point(pen, start.x, start.y, true);
    arc_points(pen, centre, start, end, long_way);
}

void obj_draw_frame(DocContext* doc, DocObject* obj, int dx, int dy, int xor_mode, int with_label)
{
    if (!doc || !obj) return;
    FramePen pen(doc);
    DRAW_CTOOLS saved{};
    if (pen.win) {
        xvt_dwin_get_draw_ctools(pen.win, &saved);
        const CPEN cpen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
        xvt_dwin_set_cpen(pen.win, &cpen);
        xvt_dwin_set_draw_mode(pen.win, xor_mode ? M_XOR : M_COPY);
    }
    // The shift comes in window pixels. At a scale of 2, dx 10 moves the frame 5 units to the
    // right and dy 10 moves it 5 units down, hence the minus sign. A scale of 0 gives no shift.
    const double ox = doc->view.scale_x != 0 ? dx / doc->view.scale_x : 0.0;
    const double oy = doc->view.scale_y != 0 ? -dy / doc->view.scale_y : 0.0;
    DPoint c[8];
    for (int i = 0; i < 8; ++i) {
        c[i].x = obj->handles[i].x + ox;
        c[i].y = obj->handles[i].y + oy;
    }
    const double rotation = obj->rotation, slant = obj->slant;
    const bool top_group = obj->type == OBJ_GROUP && !(obj->flags & OBJF_MEMBER);
    // The handles already contain the object's own rotation and slant, so both are set to zero
    // while the corners pass through the chain of enclosing transformations. They are restored
    // below; a return added in between would lose them for good.
    if (!xor_mode && !top_group) {
        obj->rotation = 0.0;
        obj->slant = 0.0;
        for (int i = 0; i < 8; i += 2) xform_apply_point(doc, obj, &c[i].x, &c[i].y, XFA_CHAIN_ONLY);
    }
    // A larger limit than in arc_active: an angle of 0.05 bends the handles, but the outline is
    // drawn with straight edges.
    const bool arc = !(obj->opmask & OPM_NOARC) && std::fabs(obj->arc_angle) > 0.08;
    if (!arc) {
        pen_point(pen, c[6].x, c[6].y, true);
        pen_point(pen, c[0].x, c[0].y, false);
        pen_point(pen, c[2].x, c[2].y, false);
        pen_point(pen, c[4].x, c[4].y, false);
        pen_point(pen, c[6].x, c[6].y, false);
        // The diagonals mark a frame that stands for the object. The XOR outline goes without
        // them.
        if (!xor_mode) {
            pen_point(pen, c[0].x, c[0].y, true);
            pen_point(pen, c[4].x, c[4].y, false);
            pen_point(pen, c[2].x, c[2].y, true);
            pen_point(pen, c[6].x, c[6].y, false);
        }
    } else {
        // y comes first in DPoint, so the initialisers are in that order.
        const DPoint centre{obj->arc_centre.y + oy, obj->arc_centre.x + ox};
        // The edges span twice the angle. At 1.7 the span is 3.4, more than half a turn, so
        // arc_points must not take the shorter side.
        const int long_way = std::fabs(2 * obj->arc_angle) > 3.14159265359 ? 1 : 0;
        pen_point(pen, c[6].x, c[6].y, true);
        pen_point(pen, c[0].x, c[0].y, false);
        arc_points(pen, centre, c[0], c[2], long_way);
        pen_point(pen, c[4].x, c[4].y, false);
        arc_points(pen, centre, c[4], c[6], long_way);
    }
    obj->rotation = rotation;
    obj->slant = slant;

    if (with_label && pen.win) {
        RCT r;
        r.top = std::min(obj->screen_rect[0], obj->screen_rect[2]);
        r.bottom = std::max(obj->screen_rect[0], obj->screen_rect[2]);
        r.left = std::min(obj->screen_rect[1], obj->screen_rect[3]);
        r.right = std::max(obj->screen_rect[1], obj->screen_rect[3]);
        // Keeps the icon and the name inside the object's own screen rectangle, however long the
        // name is.
        xvt_dwin_set_clip(pen.win, &r);
        if (!(doc->kind & WINKIND_PLOT_DOCUMENT) && (obj->mirror_x || obj->mirror_y) && r.right - r.left >= 40 &&
            r.bottom - r.top > 40) {
            const int cell = obj->mirror_x && obj->mirror_y ? 88 : obj->mirror_x ? 86 : 87;
            RCT strip;
            strip.top = static_cast<short>(r.top + 2);
            // The icon takes the right 38 pixels, which is why narrower objects are left without
            // it.
            strip.left = static_cast<short>(r.right - 38);
            strip.bottom = static_cast<short>(r.bottom - 2);
            strip.right = r.right;
            if (const auto draw_icon = doc_services().draw_icon) draw_icon(pen.win, &strip, cell);
        }
        XVT_FNTID font = xvt_font_create_family("helvetica", 8, 0);
        xvt_dwin_set_font(pen.win, font);
        DRAW_CTOOLS ct;
        xvt_dwin_get_draw_ctools(pen.win, &ct);
        ct.mode = M_COPY;
        ct.fore_color = 0x000000FFu;
        ct.back_color = 0x0BFFFFFFu;
        ct.opaque_text = true;
        xvt_dwin_set_draw_ctools(pen.win, &ct);
        int leading = 0, ascent = 0, descent = 0;
        xvt_dwin_get_font_metrics(pen.win, &leading, &ascent, &descent);
        const char* name = obj->name;
        // The length is bounded by the field's size, so a name that fills the array without a
        // terminator is not read past its end.
        xvt_dwin_draw_text(pen.win, r.left + 2, r.top + ascent + descent, name,
                           static_cast<int>(strnlen(name, sizeof(obj->name))));
        xvt_dwin_set_clip(pen.win, nullptr);
        xvt_font_destroy(font);
    }
    // Gives the window back the pen, draw mode and colours it had on entry, after both the outline
    // and the label have changed them.
    if (pen.win) xvt_dwin_set_draw_ctools(pen.win, &saved);
}

// ---------------------------------------------------------------------------
// Hit tests.

int16_t obj_point_in_frame(double y, double x, const DPoint* h)
{
    // Counts the edges that lie at or above the point at its x. In a square from 0 to 10 the point
    // (5, 5) has the top edge above it, one crossing, and is inside; (5, -1) has two and is
    // outside. The corners are the even handles, so turned and freeform frames work too.
    if (!h) return 0;
    const int idx[5] = {0, 2, 4, 6, 0};
    int crossings = 0;
    for (int e = 0; e < 4; ++e) {
        const DPoint& a = h[idx[e]];
        const DPoint& b = h[idx[e + 1]];
        // A vertical edge has no single height at x and would divide by zero.
        if (a.x == b.x) continue;
        const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        if (x < lo || x > hi) continue;
        const double ey = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        if (ey >= y) ++crossings;
    }
    return crossings == 1 ? 1 : 0;
}

// Returns 0 to 7 for a handle, 8 for the inside of a frame and -1 for no hit. The selection is
// walked from the current object on and the first hit wins, so the inside of an earlier object
// comes before a handle of a later one. Locked objects cannot be hit.
int32_t obj_hit_handle(DocContext* doc, int make_current)
{
    if (!doc) return -1;
    int32_t result = -1;
    DocObject* found = nullptr;
    for (DocObject* o = doc->current_object; o && result < 0; o = o->chain_next) {
        if (o->flags & OBJF_LOCKED) continue;
        for (int i = 0; i < 8; ++i) {
            const PNT p = view_world_to_window(doc, &o->handles[i]);
            RCT r;
            obj_handle_rect(i, p.h, p.v, &r);
            if (doc->pointer_h >= r.left && doc->pointer_h <= r.right && doc->pointer_v >= r.top &&
                doc->pointer_v <= r.bottom) {
                result = i;
                break;
            }
        }
        // The inside is tested as a four-sided shape with straight edges, so an object on an arc
        // can be caught by its handles alone.
        if (result < 0 && !arc_active(o) && obj_point_in_frame(doc->pointer.y, doc->pointer.x, o->handles)) result = 8;
        if (result >= 0) found = o;
    }
    // Done after the walk, so that a change to the selection chain cannot disturb the loop that
    // follows it.
    if (found && make_current) sel_make_current(doc, found);
    doc->hit_handle = result;
    if (doc->tool == 1) {
        if (result >= 0 && result < 8) {
            if (doc->window) xvt_win_set_cursor(static_cast<WINDOW>(doc->window), obj_handle_cursor(result));
        } else {
            doc_tool_cursor(doc);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Selection box and text baselines.

namespace {

struct SelBoxWalk {
    DRect box;
};

}  // namespace

// Adds one object to the box. The stored box serves a top-level object; a member's box is worked
// out on a copy, without its group, and then mapped through the group's placement.
static int32_t selection_box_cb(DocContext* doc, DocObject* obj, int32_t, void* user)
{
    SelBoxWalk* w = static_cast<SelBoxWalk*>(user);
    DRect b;
    if (!(obj->flags & OBJF_MEMBER)) {
        b = obj->bbox;
    } else {
        DocObject scratch;
        // A flat copy, so the object itself keeps its derived fields. The pointers in it still
        // belong to the original and must not be freed through the copy.
        std::memcpy(&scratch, obj, sizeof(scratch));
        scratch.flags &= ~static_cast<uint32_t>(OBJF_MEMBER);
        // With this flag set, obj_calc_frame would start a drawing pass for the copy. Clearing the
        // partner below keeps obj_calc_bbox from taking over another object's box.
        scratch.flags &= ~static_cast<uint32_t>(OBJF_ONPATH);
        scratch.group_id = 0;
        scratch.partner = nullptr;
        obj_calc_frame(&scratch);
        obj_calc_handles(doc, &scratch, scratch.frame, scratch.handles);
        obj_calc_bbox(doc, &scratch);
        double x0 = scratch.bbox.left - obj->x, y0 = scratch.bbox.bottom - obj->y;
        double x1 = scratch.bbox.right - obj->x, y1 = scratch.bbox.top - obj->y;
        xform_apply_point(doc, obj, &x0, &y0, XFA_NO_MATRIX);
        xform_apply_point(doc, obj, &x1, &y1, XFA_NO_MATRIX);
        // The mapping can swap the sides, for instance in a mirrored group, so the smaller and
        // larger values are sorted out again.
        b = DRect{std::max(y0, y1), std::min(x0, x1), std::min(y0, y1), std::max(x0, x1)};
    }
    if (b.top > w->box.top) w->box.top = b.top;
    if (b.left < w->box.left) w->box.left = b.left;
    if (b.bottom < w->box.bottom) w->box.bottom = b.bottom;
    if (b.right > w->box.right) w->box.right = b.right;
    return 0;
}

// Returns 0 when nothing was added. The rectangle then holds the start values, with left far
// beyond right, so the answer must be checked before it is used.
int16_t obj_selection_bbox(DocContext* doc, DRect* rect)
{
    SelBoxWalk w{DRect{EMPTY_MAX, BIG, BIG, EMPTY_MAX}};
    if (doc) obj_iterate(doc, nullptr, OIT_SELECTION | OIT_NO_RECT | OIT_GROUP_AFTER, selection_box_cb, &w);
    if (rect) *rect = w.box;
    return w.box.left < BIG ? 1 : 0;
}

void obj_text_baselines(DocObject* text, PointPool* pool)
{
    if (!text || !pool || text->type != OBJ_TEXT) return;
    if (const auto baselines = obj_type_class(OBJ_TEXT).baselines) baselines(text, pool);
}

static int32_t baseline_cb(DocContext*, DocObject* obj, int32_t, void* user)
{
    // Texts inside groups contribute nothing. The answer 0 lets the walk go on.
    if (!(obj->flags & OBJF_MEMBER) && obj->type == OBJ_TEXT) obj_text_baselines(obj, static_cast<PointPool*>(user));
    return 0;
}

int16_t obj_collect_baselines(DocContext* doc, PointPool* pool)
{
    if (!doc || !pool) return 0;
    // Emptied first, so the result describes the present selection alone. With a null argument the
    // pool keeps its old content.
    pool_clear(pool);
    obj_iterate(doc, nullptr, OIT_SELECTION | OIT_NO_RECT, baseline_cb, pool);
    return pool_query(pool, POOLQ_COUNT, nullptr) > 0 ? 1 : 0;
}

void DBG_DUMP_OBJECTLIST(DocContext* doc)
{
    log_trace("**** DBG_DUMP_OBJECTLIST ****");
    log_trace("id\t type\t flags\t g_id");
    for (DocObject* o = doc ? doc->first_object : nullptr; o; o = o->next)
        log_trace("%d\t %d\t %x\t %d", o->id, o->type, o->flags, o->group_id);
    log_trace("**************************");
}

// ---------------------------------------------------------------------------
// Bitmap caches of bitmap objects.

int32_t bmp_release_cache_a(DocObject* obj)
{
    // The tail is a union, so the object must be a bitmap: on another type this would overwrite
    // part of that type's data. The value 0 stands for no cache, and the answer is -1 with or
    // without an object.
    if (obj) obj->tail.bmp.cache_a = 0;
    return -1;
}

int32_t bmp_release_cache_b(DocObject* obj)
{
    if (obj) obj->tail.bmp.cache_b = 0;
    return -1;
}

int32_t bmp_get_preview(DocObject*)
{
    return -1;
}
