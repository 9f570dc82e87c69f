// Sign frames: outline generation, the frame command and dialog 131.
#include "tools/frame.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/settings.h"
#include "core/sysui.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/geom.h"
#include "plot/plot.h"
#include "platform/toolkit/xvt.h"
#include "render/draw.h"
#include "render/vcache.h"
#include "text/textarc.h"
#include "document/doccontext.h"
#include "core/tooldesc.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double ELLIPSE_STEP = 0.13089969389958334;  // pi / 24
constexpr double CORNER_G = 0.7853981633975;          // pi / 4
// Lengths and angles smaller than this count as zero: corner sizes, distances, straight sides and
// the arc angle.
constexpr double LEAST = 0.001;

// Point codes of the generated outlines.
constexpr int32_t CODE_START = PT_MOVE;
constexpr int32_t CODE_CORNER = PT_LINE;
// Marks the points where a convex corner arc meets a straight side; concave corners use
// CODE_CORNER there.
constexpr int32_t CODE_TANGENT = PT_ARC_END;

// One element of an outline in the clockwise order: a point, or an arc
// about a corner (its angles for the clockwise direction).
struct Element {
    bool arc;
    // Zero for an arc, whose points get their code in frame_arc.
    int32_t code;
    double x, y;                // the point, or the arc's centre
    double rx, ry, a0, a1;      // the arc
    double step;
    // Nonzero keeps the step as given; zero lets frame_arc fit it to the sweep.
    int fixed;
};

Element point(int32_t code, double x, double y)
{
    return Element{false, code, x, y, 0, 0, 0, 0, 0, 0};
}

Element arc(double x, double y, double rx, double ry, double a0, double a1, double step, int fixed)
{
    return Element{true, 0, x, y, rx, ry, a0, a1, step, fixed};
}

// The inset of outline k: the sum of distances 1 to k.
double inset_of(const ObjFrameTail& f, int k)
{
    // With distances 5, 3 and 2 the outlines 0 to 3 have the insets 0, 5, 8 and 10. Outline 0 is
    // the frame's own edge.
    double i = 0;
    for (int n = 0; n < k && n < 3; ++n) i += f.frame_values[n];
    return i;
}

void rectangle(std::vector<Element>& e, double i, double w, double h)
{
    // Runs from the bottom-left corner up the left side, clockwise with y up, and repeats the
    // start to close. emit_elements relies on the start and the end being the same point.
    e = {point(CODE_START, i, i), point(CODE_CORNER, i, i + h), point(CODE_CORNER, i + w, i + h),
         point(CODE_CORNER, i + w, i), point(CODE_CORNER, i, i)};
}

void chamfered(std::vector<Element>& e, const ObjFrameTail& f, double i, double w, double h)
{
    const double cw = f.frame_extra_a, ch = f.frame_extra_b;
    double cwi = 0, chi = 0;
    if (std::fabs(cw) >= LEAST && std::fabs(ch) >= LEAST) {
        // Keeps the slanted cut parallel to the outer one at the distance i, as the sides are. For
        // cuts of 10 by 10 and an inset of 2, t is pi/4 and cwi = 10 + 2 * (0.707 - 1 + 0.707 - 1)
        // = 8.83. The test above keeps near-zero cuts out of the divisions.
        const double t = std::atan2(ch, cw);
        cwi = cw + i * ((std::cos(t) - 1) * cw / ch + std::sin(t) - 1);
        chi = ch + i * ((std::sin(t) - 1) * ch / cw + std::cos(t) - 1);
    }
    // A deep inset uses up the cut. Both parts then go to zero together, which gives plain
    // corners; the negated tests catch a NaN too.
    if (!(cwi > 0) || !(chi > 0)) cwi = chi = 0;
    // Cuts at the two ends of a side can meet in its middle but not cross.
    cwi = std::min(cwi, w / 2);
    chi = std::min(chi, h / 2);
    e = {point(CODE_START, i + cwi, i),         point(CODE_CORNER, i, i + chi),
         point(CODE_CORNER, i, i + h - chi),    point(CODE_CORNER, i + cwi, i + h),
         point(CODE_CORNER, i + w - cwi, i + h), point(CODE_CORNER, i + w, i + h - chi),
         point(CODE_CORNER, i + w, i + chi),    point(CODE_CORNER, i + w - cwi, i),
         point(CODE_CORNER, i + cwi, i)};
}

void ellipse(std::vector<Element>& e, double i, double w, double h)
{
    // The arc begins a little after the start point and ends a little before it, so that its
    // points do not repeat the two explicit ones at the right.
    const double from = 0.1 * ELLIPSE_STEP, to = 6.28318530718 - 0.1 * ELLIPSE_STEP;
    e = {point(CODE_START, i + w, i + h / 2), arc(i + w / 2, i + h / 2, w / 2, h / 2, from, to, 2 * ELLIPSE_STEP, 1),
         point(CODE_CORNER, i + w, i + h / 2)};
}

// Rounded corners; false when the outline is not drawn.
bool rounded(std::vector<Element>& e, const ObjFrameTail& f, double i, double w2, double h2, double W, double H)
{
    const double r = f.frame_extra_a;
    double rr, edge, g = CORNER_G;
    // Corner centres (bottom-left, top-left, top-right, bottom-right) and
    // the directions of their diagonals.
    double cx[4], cy[4], dir[4];
    int32_t tangent;
    if (r >= 0) {
        // Convex corners keep one centre for all outlines and the radius shrinks with the inset,
        // so the arcs are concentric. With r = 10 and i = 4 the radius is 6 about (10,10), and the
        // arc meets the left side at (4,10).
        rr = r - i;
        edge = r;
        // The radius is used up or too large for this outline. With edge = i the side ends fall on
        // the corners, and corner() adds no arc for a zero radius.
        if (rr < 0 || 2 * rr > h2 || 2 * rr > w2) {
            edge = i;
            rr = 0;
        }
        const double c[4][2] = {{r, r}, {r, H - r}, {W - r, H - r}, {W - r, r}};
        // The middle direction of the arc at each corner. frame_arc subtracts the sine, so angles
        // grow clockwise with y up: 3 pi/4 points down and left, to the bottom-left corner.
        const double d[4] = {3 * PI / 4, -3 * PI / 4, -PI / 4, PI / 4};
        for (int n = 0; n < 4; ++n) cx[n] = c[n][0], cy[n] = c[n][1], dir[n] = d[n];
        tangent = CODE_TANGENT;
    } else {
        // A negative value makes concave corners: the arcs are centred on the frame's own corners
        // and grow with the inset.
        rr = -r + i;
        // Neighbouring arcs would overlap. The full W and H are compared because the centres stand
        // on the outer corners, not on those of the inset outline.
        if (2 * rr > W || 2 * rr > H) return false;
        edge = -r;
        if (i > 0) {
            // An inset side meets the circle before the quarter turn is complete. With r = -10 and
            // i = 4, rr is 14 and s = asin(4/14) = 0.29, so edge = 14 * cos(s) = 13.42, and the
            // half sweep g drops from 0.785 to 0.496.
            const double s = std::asin(std::min(1.0, i / rr));
            edge = rr * std::cos(s);
            g = CORNER_G - s;
        }
        const double c[4][2] = {{0, 0}, {0, H}, {W, H}, {W, 0}};
        const double d[4] = {-PI / 4, PI / 4, 3 * PI / 4, -3 * PI / 4};
        for (int n = 0; n < 4; ++n) cx[n] = c[n][0], cy[n] = c[n][1], dir[n] = d[n];
        tangent = CODE_CORNER;
    }
    // Clockwise: convex arcs turn with growing angles, concave ones against.
    const double sign = r >= 0 ? 1 : -1;
    auto corner = [&](int n) {
        // The factor 0.99 keeps the arc's ends off the side points, which are written separately.
        // A sweep of 1.98 g at a step of 0.3 g becomes six steps of 0.33 g in frame_arc, that is
        // seven points.
        if (rr > 0)
            e.push_back(arc(cx[n], cy[n], rr, rr, dir[n] - sign * 0.99 * g, dir[n] + sign * 0.99 * g, 0.3 * g, 0));
    };
    // When two arcs meet with no straight side between them, both ends of that side would be the
    // same point, so one is left out.
    const bool sides_v = std::fabs(H - 2 * edge) > LEAST, sides_h = std::fabs(W - 2 * edge) > LEAST;
    e.clear();
    e.push_back(point(CODE_START, edge, i));
    corner(0);
    e.push_back(point(tangent, i, edge));
    if (sides_v) e.push_back(point(tangent, i, H - edge));
    corner(1);
    e.push_back(point(tangent, edge, i + h2));
    if (sides_h) e.push_back(point(tangent, W - edge, i + h2));
    corner(2);
    e.push_back(point(tangent, i + w2, H - edge));
    if (sides_v) e.push_back(point(tangent, i + w2, edge));
    corner(3);
    if (sides_h) e.push_back(point(tangent, W - edge, i));
    e.push_back(point(CODE_CORNER, edge, i));
    return true;
}

// The elements of outline k in clockwise order; false when it is skipped.
bool outline_elements(const DocObject* obj, int k, std::vector<Element>& e)
{
    const ObjFrameTail& f = obj->tail.frame;
    const double i = inset_of(f, k);
    // The inset is taken off both ends: a width of 100 with an inset of 8 leaves 84. Distances
    // that use up the width or the height make the outline be skipped, not turned inside out.
    const double w = obj->width - 2 * i, h = obj->height - 2 * i;
    if (!(w > 0) || !(h > 0)) return false;
    switch (f.frame_style) {
    case FRAME_CHAMFER:
        chamfered(e, f, i, w, h);
        return true;
    case FRAME_ROUND:
        return rounded(e, f, i, w, h, obj->width, obj->height);
    case FRAME_ELLIPSE:
        ellipse(e, i, w, h);
        return true;
    default:
        rectangle(e, i, w, h);
        return true;
    }
}

// The elements out as points; counter-clockwise outlines visit them in the
// opposite order.
void emit_elements(std::vector<Element> e, bool clockwise, std::vector<PathPoint>* out)
{
    // Reversing the elements is not enough: an arc must also run backwards, so its angles change
    // places, and the move code now at the back must return to the front. The list is a copy, so
    // the caller's order is not touched.
    if (!clockwise) {
        std::reverse(e.begin(), e.end());
        for (Element& x : e)
            if (x.arc) std::swap(x.a0, x.a1);
        std::swap(e.front().code, e.back().code);
    }
    for (const Element& x : e) {
        // Mind the argument order: frame_arc takes the centre's y before its x.
        if (x.arc)
            frame_arc(out, x.y, x.x, x.rx, x.ry, x.a0, x.a1, x.step, x.fixed);
        else
            out->push_back(PathPoint{x.code, x.x, x.y});
    }
}

// A nominal count by style, stored in frame_elements, not the number of points written: a
// rectangle counts 4 but writes 5 points.
int32_t elements_per_outline(int32_t shape)
{
    switch (shape) {
    case FRAME_CHAMFER:
        return 8;
    case FRAME_ROUND:
    case FRAME_ELLIPSE:
        return 16;
    default:
        return 4;
    }
}

int32_t kind_of(const DocObject* obj)
{
    // The kind is the number of nested outlines. The clamp gives a stored value of 0 or less one
    // outline and limits large ones.
    return std::clamp(obj->tail.frame.frame_param, 1, FRAME_KIND_MAX);
}

}  // namespace

int frame_is_even(int n)
{
    return n % 2 == 0 ? 1 : 0;
}

void frame_arc(std::vector<PathPoint>* out, double y0, double x0, double rx, double ry, double a0, double a1,
               double step, int fixed_step)
{
    // Without these tests the division below could give a NaN or an infinity, and converting that
    // to int is undefined.
    if (!out || !(step > 0) || !std::isfinite(a0) || !std::isfinite(a1)) return;
    if (a1 < a0) step = -step;
    int n = int(std::fabs(a1 - a0) / std::fabs(step));
    // A fitted step divides the sweep evenly, so the last point lands on a1. A fixed step is kept,
    // so the points may stop short of a1, as they do on the ellipse.
    if (!fixed_step) {
        n = std::max(n, 1);
        step = (a1 - a0) / n;
    }
    const int32_t code = fixed_step ? PT_SPLINE_CLOSED : PT_SPLINE;
    auto at = [&](double a) { out->push_back(PathPoint{code, x0 + rx * std::cos(a), y0 - ry * std::sin(a)}); };
    for (int j = 0; j <= n; ++j) at(a0 + j * step);
    const double next = a0 + (n + 1) * step;
    if (step > 0 ? next < a1 : next > a1) at(a1);
}

int32_t frame_outline_points(const DocObject* obj, std::vector<PathPoint>* out)
{
    if (!obj || !out) return 0;
    const int32_t kind = kind_of(obj);
    std::vector<Element> e;
    // The innermost outline is written first and the frame's own edge last.
    for (int k = kind - 1; k >= 0; --k) {
        // An abort returns 0 but leaves the points collected so far in out.
        if (plot_job().output.plot_abort) return 0;
        if (!outline_elements(obj, k, e) || e.empty()) continue;
        // Outlines 0 and 2 run clockwise, 1 and 3 counter-clockwise, so neighbouring outlines
        // alternate as outer loops and holes do.
        emit_elements(e, frame_is_even(k) != 0, out);
    }
    // Counts by kind, so outlines skipped for lack of room are included.
    return elements_per_outline(obj->tail.frame.frame_style) * kind;
}

void frame_update_bbox(DocObject* obj)
{
    if (!obj) return;
    // y grows upwards, so the top is y plus the height and the bottom is y itself.
    obj->frame.top = obj->y + obj->height;
    obj->frame.left = obj->x;
    obj->frame.bottom = obj->y;
    obj->frame.right = obj->x + obj->width;
}

void frame_build_outline(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return;
    OutlineJob job{};
    job.fd = -1;
    job.flags = OJF_POINT20 | OJF_IN_MEMORY;
    obj->mirror_x = obj->mirror_y = 0;
    std::vector<PathPoint> points;
    const int32_t elements = frame_outline_points(obj, &points);
    draw_outline_begin(&job, doc, obj);
    ArcTextLayout* arc = nullptr;
    // The arc layout is made for this job before the points are drawn and is freed after them. A
    // frame with practically no arc angle goes without one, and so does one whose layout cannot be
    // made.
    if (std::fabs(obj->arc_angle) >= LEAST && (arc = text_arc_new(doc, obj, &job))) {
        arc->ascent = obj->height;
        arc->advance = obj->height;
        arc->y_offset = 0.0;
    }
    // The job borrows the vector's storage. The pointer is taken back below, before
    // draw_outline_end sees the job.
    job.points = points.data();
    job.count = int32_t(points.size());
    if (!points.empty()) draw_outline_points(&job);
    job.points = nullptr;
    job.count = 0;
    // After an abort the count is 0 or incomplete work, so the earlier value stays.
    if (!plot_job().output.plot_abort) obj->tail.frame.frame_elements = elements;
    if (arc) text_arc_free(arc);
    draw_outline_end(&job);
}

// ------------------------------------------------------------------ dialog

namespace {

// The numbering matters: on_ok and on_control run through FD_X to FD_DIST1 + 2, and show_kind and
// refused_field reach a distance field by arithmetic.
enum : int {
    FD_X = 4,
    FD_Y = 5,
    FD_HEIGHT = 6,
    FD_WIDTH = 7,
    FD_PARAM1 = 8,
    FD_PARAM2 = 9,
    FD_DIST1 = 10,
    FD_SHAPE0 = 13,
    FD_KIND1 = 17,
    FD_ALL_SAME = 21,
    FD_LABEL1 = 22,
    FD_LABEL2 = 23,
    FD_LABEL_HEIGHT = 1087,
    FD_LABEL_WIDTH = 1088,
};
constexpr int STR_RADIUS = 2110, STR_CORNER_W = 2111, STR_CORNER_H = 2112, STR_SIGN_FRAME = 2121;
constexpr long TIMER_MS = 200;

// The dialog's working copy.
struct FrameWork {
    // The dialog changes this copy alone; the frame gets the values in on_ok, so cancelling needs
    // no restoring. frame_dialog allocates and deletes it.
    DocContext* doc;
    DocObject* obj;
    bool page;  // the page object is edited
    int32_t shape, shape_shown, kind, kind_shown;
    // Held in the document's own unit. unit_factor is applied when a field is shown or read.
    double x, y, width, height, dist[3], param1, param2;
    char label_height[64], label_width[64];
    long timer;
};

// While it names the dialog's frame, on_ok records no change and frame_dialog leaves the cache
// alone, since frame_command records the insertion itself.
DocObject* g_creating = nullptr;  // the frame the frame command makes

double unit_factor(const DocContext* doc)
{
    return view_unit_factor(doc ? doc->unit : 0);
}

bool size_swapped()
{
    return app_options && app_options->frame_size_swap > 0;
}

// The field of height and width, exchanged with the swap option.
int height_field()
{
    // With the swap, field 7 holds the height and field 6 the width; on_create exchanges the two
    // labels to match. Code that needs either field must ask these functions instead of using the
    // ids.
    return size_swapped() ? FD_WIDTH : FD_HEIGHT;
}
int width_field()
{
    return size_swapped() ? FD_HEIGHT : FD_WIDTH;
}

void select_field(WINDOW dlg, int id)
{
    WINDOW ctl = xvt_win_get_ctl(dlg, id);
    if (!ctl) return;
    xvt_scr_set_focus_vobj(ctl);
    xvt_ctl_set_text_sel(ctl, 0, 32767);
}

void set_label(WINDOW dlg, int id, int string_id)
{
    // Starts empty, so that string 0 clears the label.
    char text[256] = "";
    if (string_id) sys_load_string_n(string_id, text, sizeof text);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text);
}

void check_radios(WINDOW dlg, int first, int count, int on)
{
    // Room for four buttons: count must not exceed 4, and on is an index from 0 to count - 1.
    WINDOW group[4] = {};
    for (int n = 0; n < count; ++n) group[n] = xvt_win_get_ctl(dlg, first + n);
    xvt_ctl_check_radio_button(group[on], group, count);
}

void show_shape(WINDOW dlg, FrameWork& w, bool by_user)
{
    w.shape_shown = w.shape;
    check_radios(dlg, FD_SHAPE0, 4, w.shape);
    const int labels[4][2] = {{0, 0}, {STR_CORNER_W, STR_CORNER_H}, {STR_RADIUS, 0}, {0, 0}};
    set_label(dlg, FD_LABEL1, labels[w.shape][0]);
    set_label(dlg, FD_LABEL2, labels[w.shape][1]);
    dlg_enable_item(dlg, FD_PARAM1, w.shape == FRAME_CHAMFER || w.shape == FRAME_ROUND);
    dlg_enable_item(dlg, FD_PARAM2, w.shape == FRAME_CHAMFER);
    // The calls from on_create pass false, so the focus moves only when the user picks a shape.
    if (!by_user) return;
    if (w.shape == FRAME_CHAMFER || w.shape == FRAME_ROUND)
        select_field(dlg, FD_PARAM1);
    else if (!w.page)
        select_field(dlg, FD_X);
}

void show_kind(WINDOW dlg, FrameWork& w, bool by_user)
{
    w.kind_shown = w.kind;
    check_radios(dlg, FD_KIND1, 4, w.kind - 1);
    // A kind of n outlines needs n - 1 distances: kind 3 enables the first two fields, kind 1
    // none.
    for (int n = 0; n < 3; ++n) dlg_enable_item(dlg, FD_DIST1 + n, w.kind >= n + 2);
    dlg_enable_item(dlg, FD_ALL_SAME, w.kind > 2);
    if (!by_user) return;
    // Goes to the last distance in use: kind 2 gives field 10, which is FD_DIST1, and kind 4 gives
    // field 12.
    if (w.kind > 1)
        select_field(dlg, w.kind + 8);
    else if (!w.page)
        select_field(dlg, FD_X);
}

void show_values(WINDOW dlg, const FrameWork& w)
{
    const double f = unit_factor(w.doc);
    dlg_set_length(dlg, FD_X, w.x, f);
    dlg_set_length(dlg, FD_Y, w.y, f);
    dlg_set_length(dlg, height_field(), w.height, f);
    dlg_set_length(dlg, width_field(), w.width, f);
    dlg_set_length(dlg, FD_PARAM1, w.param1, f);
    dlg_set_length(dlg, FD_PARAM2, w.param2, f);
    for (int n = 0; n < 3; ++n) dlg_set_length(dlg, FD_DIST1 + n, w.dist[n], f);
}

// The value of a length field into the working copy, shown again.
// A field still showing its value keeps it whole.
void take_field(WINDOW dlg, FrameWork& w, int id)
{
    // Finds the value behind the field; an id without one changes nothing. Height and width are
    // looked up through their functions, so the swap is respected here too.
    double* held = nullptr;
    if (id == FD_X) held = &w.x;
    if (id == FD_Y) held = &w.y;
    if (id == height_field()) held = &w.height;
    if (id == width_field()) held = &w.width;
    if (id == FD_PARAM1) held = &w.param1;
    if (id == FD_PARAM2) held = &w.param2;
    if (id >= FD_DIST1 && id < FD_DIST1 + 3) held = &w.dist[id - FD_DIST1];
    if (!held) return;
    const double f = unit_factor(w.doc);
    *held = dlg_get_length_kept(dlg, id, f, *held);
    dlg_set_length(dlg, id, *held, f);
}

void on_create(WINDOW dlg, FrameWork& w)
{
    if (w.page) {
        char title[256] = "";
        sys_load_string_n(STR_SIGN_FRAME, title, sizeof title);
        xvt_vobj_set_title(dlg, title);
    }
    if (size_swapped()) {
        // Both titles are read before either is written, as the first write would overwrite a text
        // still needed.
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, FD_LABEL_HEIGHT), w.label_height, sizeof w.label_height);
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, FD_LABEL_WIDTH), w.label_width, sizeof w.label_width);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, FD_LABEL_HEIGHT), w.label_width);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, FD_LABEL_WIDTH), w.label_height);
    }
    show_values(dlg, w);
    show_shape(dlg, w, false);
    show_kind(dlg, w, false);
    w.timer = xvt_timer_create(dlg, TIMER_MS);
    if (!w.page) select_field(dlg, FD_X);
}

void on_first_timer(WINDOW dlg, FrameWork& w)
{
    // The timer is stopped at its first tick; the zero makes a later tick do nothing and tells the
    // destroy stage that there is nothing to stop.
    if (!w.timer) return;
    xvt_timer_destroy(w.timer);
    w.timer = 0;
    // The page's position and size cannot be edited here: fields 4 to 7 are switched off.
    if (w.page)
        for (int id = FD_X; id <= FD_WIDTH; ++id) dlg_enable_item(dlg, id, 0);
    if (w.shape == FRAME_CHAMFER || w.shape == FRAME_ROUND)
        select_field(dlg, FD_PARAM1);
    else if (!w.page)
        select_field(dlg, FD_X);
}

// The field that refuses OK, or 0.
int refused_field(const FrameWork& w)
{
    // The size is tested without its sign, because a negative radius is valid and means concave
    // corners. The distances below must be positive.
    if ((w.shape == FRAME_CHAMFER || w.shape == FRAME_ROUND) && std::fabs(w.param1) < LEAST) return FD_PARAM1;
    if (w.shape == FRAME_CHAMFER && std::fabs(w.param2) < LEAST) return FD_PARAM2;
    // Checks the distances the kind uses. Distance i has the id FD_PARAM2 + i, so the first is 9 +
    // 1 = 10.
    for (int i = 1; i <= 3; ++i)
        if (w.kind >= i + 1 && w.dist[i - 1] < LEAST) return FD_PARAM2 + i;
    return 0;
}

// OK: true when the values hold, and then the frame has them.
bool on_ok(WINDOW dlg, FrameWork& w)
{
    // Reads the fields first, so that a value still being typed counts. The frame is not touched
    // until the checks below have passed.
    for (int id = FD_X; id <= FD_DIST1 + 2; ++id) take_field(dlg, w, id);
    if (const int bad = refused_field(w)) {
        sys_beep();
        return dlg_refuse(dlg, bad, DLG_WHY_ABOVE_ZERO);
    }
    DocObject* o = w.obj;
    // Must come before the first assignment, so that the undo record holds the old values. A new
    // frame and the page are not recorded; if recording cannot start, the change is still made.
    const bool recorded = g_creating != o && !w.page &&
                          undo_begin_objects(w.doc, o, URF_COMMON | URF_FRAME, FRAME_UNDO_CHANGE) >= 0;
    o->x = w.x;
    o->y = w.y;
    o->width = w.width;
    o->height = w.height;
    ObjFrameTail& f = o->tail.frame;
    f.frame_style = w.shape;
    f.frame_param = w.kind;
    f.frame_extra_a = w.param1;
    f.frame_extra_b = w.param2;
    for (int n = 0; n < 3; ++n) f.frame_values[n] = w.dist[n];
    if (recorded) undo_end_objects(w.doc, nullptr);
    // The box follows from the new position and size, and the callers work out the handles from
    // it.
    frame_update_bbox(o);
    return true;
}

void on_control(WINDOW dlg, FrameWork& w, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id >= FD_X && id <= FD_DIST1 + 2) {
        if (dlg_edit_done_event(ev, id)) take_field(dlg, w, id);
    } else if (id >= FD_SHAPE0 && id < FD_SHAPE0 + 4) {
        w.shape = id - FD_SHAPE0;
        show_shape(dlg, w, true);
    } else if (id >= FD_KIND1 && id < FD_KIND1 + 4) {
        w.kind = id - FD_KIND1 + 1;
        show_kind(dlg, w, true);
    } else if (id == FD_ALL_SAME) {
        // The first distance may hold an edit not yet taken, so it is read before being copied.
        // Distances the kind does not use keep their values: kind 3 changes the second but not the
        // third.
        take_field(dlg, w, FD_DIST1);
        for (int n = 1; n < 3; ++n)
            if (w.kind >= n + 2) w.dist[n] = w.dist[0];
        show_values(dlg, w);
    }
}

long frame_dlg_cb(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<FrameWork> STAGES{
        .place = FRAME_DIALOG,
        .create = on_create,
        .control = [](WINDOW d, FrameWork& w, EVENT* e) { on_control(d, w, e); },
        .confirm = on_ok,
        .destroy =
            [](WINDOW, FrameWork& w) {
                // Needed when the dialog closes before the first tick.
                if (w.timer) xvt_timer_destroy(w.timer);
                w.timer = 0;
            },
        .timer = on_first_timer,
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

FrameWork working_copy(DocContext* doc, DocObject* obj)
{
    FrameWork w{};
    w.doc = doc;
    w.obj = obj;
    w.page = obj == doc->sheet_object;
    const ObjFrameTail& f = obj->tail.frame;
    // The shape indexes the label table and the radio buttons, so a stored style outside 0 to 3
    // must not get through.
    w.shape = w.shape_shown = std::clamp(f.frame_style, 0, 3);
    w.kind = w.kind_shown = kind_of(obj);
    w.x = obj->x;
    w.y = obj->y;
    w.width = obj->width;
    w.height = obj->height;
    for (int n = 0; n < 3; ++n) w.dist[n] = f.frame_values[n];
    w.param1 = f.frame_extra_a;
    w.param2 = f.frame_extra_b;
    return w;
}

// The first selected frame.
DocObject* selected_frame(DocContext* doc)
{
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (o->type == OBJ_FRAME) return o;
    return nullptr;
}

}  // namespace

int16_t frame_dialog(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = doc->current_object;
    if (!obj || obj->type != OBJ_FRAME) return 0;
    auto* w = new (std::nothrow) FrameWork(working_copy(doc, obj));
    if (!w) {
        dlg_message("%s", "frame_dlg_cb: no memory for statics !");
        return 0;
    }
    const int16_t ok = int16_t(dlg_run_modal(FRAME_DIALOG, frame_dlg_cb, reinterpret_cast<long>(w)));
    // Read before the copy is deleted, as the test below still needs it.
    const bool page = w->page;
    delete w;
    // The cached drawing is dropped after an accepted change, except for a frame still being made
    // and for the page while sheet_in_use is set.
    if (ok && g_creating != obj && !(page && doc->sheet_in_use)) vcache_invalidate(doc, obj);
    return ok;
}

int16_t frame_edit(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = selected_frame(doc);
    if (!obj) return 0;
    // The dialog edits the head of the selection.
    DocObject* head = doc->current_object;
    // frame_dialog looks at the head of the selection alone and refuses other types, so a frame
    // further down the chain is taken out and added again at the front.
    if (head != obj) {
        sel_remove(doc, obj);
        sel_add(doc, obj, 1, 0);
    }
    const int16_t ok = frame_dialog(doc);
    if (ok) {
        // on_ok refreshed the frame's box but not its handles or bounding box, which must be right
        // before the repaint.
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        obj_invalidate(doc, obj, 1);
    }
    return ok;
}

int16_t frame_command(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = obj_create(doc, OBJ_FRAME);
    if (!obj) return 0;
    DRect b = doc->rubber_band;
    // The band can be dragged in either direction: left 50 and right 20 give x = 20 and a width of
    // 30.
    obj->x = std::min(b.left, b.right);
    obj->y = std::min(b.top, b.bottom);
    obj->width = std::fabs(b.right - b.left);
    obj->height = std::fabs(b.top - b.bottom);
    frame_update_bbox(obj);
    // Its handles where it stands before it is selected: a paint while the
    // dialog is open draws them.
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
    // With shift held the earlier selection stays, and the new frame joins it.
    if (!doc->shift_down) sel_clear(doc, 1);
    sel_add(doc, obj, 1, 1);
    // Set before the dialog opens, because on_ok compares against it.
    g_creating = obj;
    const int16_t ok = frame_dialog(doc);
    if (!ok) {
        // Taken out of the selection before it is freed, so that the chain keeps no pointer to it.
        // No undo record has been made yet.
        sel_remove(doc, obj);
        obj_unlink_free(doc, obj, 0, 1);
    } else {
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        g_creating = nullptr;
        // Painted as a whole paint paints it: the frame, the grid over it
        // and its handles.
        obj_invalidate(doc, obj, 1);
        // Recorded after the dialog's values are in, so one undo step covers the insertion and its
        // settings.
        undo_record_created(doc, obj, FRAME_UNDO_INSERT);
    }
    // Cleared on the cancel path too: the frame is freed there, and a later one at the same
    // address would pass for one being created.
    g_creating = nullptr;
    if (doc->tool_select_fn) doc->tool_select_fn(doc, TOOL_SELECT);
    return ok;
}
