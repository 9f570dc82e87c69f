/*
 * Works out how the plot window's preview shows the media, the job's copies, their margins and the
 * segments, and turns drags and clicks back into positions, scales and selections. The first part
 * computes on values passed in, chiefly PlotPlace and PlotMedia, and does not touch the job. The
 * second part fills those values from plot_job(), the state shared with the rest of the plot code,
 * and stores results there. Order matters in that part: the job's size comes first, then the
 * margin box, then the totals, since plotwin_totals reads both from the job.
 */
#include "plot/plotprev.h"

#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotdim.h"
#include "plot/plotwin.h"
#include "plot/segments.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Converts to pixels by cutting toward zero, so 7.9 gives 7 and -7.9 gives -7. Out-of-range values
// stop at the limits of short instead of wrapping round.
short px(double v)
{
    // std::clamp would let a NaN through, and converting that to short is undefined.
    if (!std::isfinite(v)) return 0;
    return short(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

}  // namespace

// The job's size along the media's axes: a rotated job lies with its height along x.
void plotwin_media_size(const PlotPlace& p, double* w, double* h)
{
    *w = p.rotate ? p.job_height : p.job_width;
    *h = p.rotate ? p.job_width : p.job_height;
}

// ---------------------------------------------------------------- plain values

DRect plotwin_margin_box(const PlotMarginInputs& in)
{
    // One equal margin on four sides when a weeding border or marks are on. The dimension space
    // counts when none of the three is on, even if the border then yields 0.
    DRect m{};
    if (in.border || in.reg_marks || in.cut_marks) {
        double x = 0;
        if (in.border) {
            if ((in.weed_type & 0x2) && in.to_origin) x = in.around_dist;
            if (in.weed_type & 0x1) x += in.frame_dist;
        }
        // Marks raise the margin to their minimum and do not add to it: a border margin already
        // wider than PLOT_MARK_MARGIN stays as it is.
        if (in.reg_marks) x = std::max(x, PLOT_MARK_MARGIN);
        if (in.cut_marks) x = std::max(x, PLOT_MARK_MARGIN);
        m.top = m.left = m.bottom = m.right = x;
    } else if (in.measure != 0) {
        plot_dim_space(&m, in.doc, in.measure);
    }
    return m;
}

void plotwin_totals_of(const PlotPlace& p, double* total_x, double* total_y)
{
    // Margins belong to each copy, the copy distance lies between copies. With width 100, margins
    // 5 and 5, distance 10 and 3 copies: 110 * 3 + 2 * 10 = 350.
    double a, b;
    plotwin_media_size(p, &a, &b);
    *total_x = (a + p.margins.left + p.margins.right) * p.copies_x + (p.copies_x - 1) * p.copydist_x;
    *total_y = (b + p.margins.bottom + p.margins.top) * p.copies_y + (p.copies_y - 1) * p.copydist_y;
}

PlotPreviewLayout plotwin_preview_layout(RCT area, const PlotPlace& p, const PlotMedia& m)
{
    // l.k is the length that one pixel stands for. Taking the larger of the two ratios makes both
    // directions fit: media of 1000 x 500 in 200 x 200 pixels gives max(5, 2.5) = 5, so the media
    // is drawn 200 x 100 pixels.
    PlotPreviewLayout l;
    l.area = area;
    double tx, ty;
    plotwin_totals_of(p, &tx, &ty);
    // An endless axis has no length to show, so the end of the job sets the extent there. On a
    // limited axis a job that runs past the media enlarges the extent and stays visible.
    const double end_x = p.origin_x + tx, end_y = p.origin_y + ty;
    const double ext_x = m.endless_x ? end_x : std::max(m.length, end_x);
    const double ext_y = m.endless_y ? end_y : std::max(m.width, end_y);
    // At least one pixel, so that a collapsed window does not divide by zero.
    const int aw = std::max(1, area.right - area.left), ah = std::max(1, area.bottom - area.top);
    l.k = std::max(ext_x / aw, ext_y / ah);
    // Catches an extent of zero as well as NaN and infinity; the other functions divide by l.k
    // without a check.
    if (!(l.k > 0) || !std::isfinite(l.k)) l.k = 1;
    l.media.left = area.left;
    l.media.bottom = area.bottom;
    l.media.right = m.endless_x ? area.right : px(area.left + m.length / l.k);
    l.media.top = px(area.bottom - (m.endless_y ? end_y : m.width) / l.k);
    // The media was laid at the bottom edge of the area; with y running down its origin edge
    // belongs at the top, so the box moves up with its height unchanged.
    if (m.y_down) {
        const short up = short(l.media.top - area.top);
        l.media.top -= up;
        l.media.bottom -= up;
    }
    return l;
}

RCT plotwin_frame_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, int column, int row)
{
    double w, h;
    plotwin_media_size(p, &w, &h);
    const DRect& mg = p.margins;
    // The step is cut to whole pixels once and then multiplied, which keeps the gaps between
    // copies equal. The price is a small drift: a step of 100 at k = 3 is 33 pixels, so column 3
    // starts 99 pixels along, not 100.
    const short col_step = px((w + p.copydist_x + mg.left + mg.right) / l.k);
    const short row_step = px((h + p.copydist_y + mg.bottom + mg.top) / l.k);
    // A tiny job still gets one pixel and does not vanish.
    const short fw = std::max<short>(1, px(w / l.k)), fh = std::max<short>(1, px(h / l.k));
    RCT r{};
    r.left = short(l.area.left + px((p.origin_x + mg.left) / l.k) + column * col_step);
    r.right = short(r.left + fw);
    if (y_down) {
        r.top = short(l.area.top + px((p.origin_y + mg.bottom) / l.k) + row * row_step);
        r.bottom = short(r.top + fh);
    } else {
        r.bottom = short(l.area.bottom - px((p.origin_y + mg.bottom) / l.k) - row * row_step);
        r.top = short(r.bottom - fh);
    }
    return r;
}

RCT plotwin_margin_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, int column, int row)
{
    // Grown outward from the frame, not computed from the origin, so that it follows the frame's
    // own rounding.
    RCT r = plotwin_frame_rect(l, p, y_down, column, row);
    const DRect& mg = p.margins;
    r.left = short(r.left - px(mg.left / l.k));
    r.right = short(r.right + px(mg.right / l.k));
    // The bottom margin lies toward the media's origin edge.
    if (y_down) {
        r.top = short(r.top - px(mg.bottom / l.k));
        r.bottom = short(r.bottom + px(mg.top / l.k));
    } else {
        r.bottom = short(r.bottom + px(mg.bottom / l.k));
        r.top = short(r.top - px(mg.top / l.k));
    }
    return r;
}

RCT plotwin_handle_rect(RCT f, bool y_down, int half_w, int half_h)
{
    // The handle sits on the right corner away from the origin edge: the lower one when y runs
    // down, else the upper one.
    const short v = y_down ? f.bottom : f.top;
    return RCT{short(v - half_h), short(f.right - half_w), short(v + half_h), short(f.right + half_w)};
}

RCT plotwin_seg_preview_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, const DRect& s)
{
    // Each edge is converted from the job's origin, not from a pixel width, so two segments with a
    // common edge get the same pixel there and show no gap.
    RCT r{};
    r.left = short(l.area.left + px((p.origin_x + s.left) / l.k));
    r.right = short(l.area.left + px((p.origin_x + s.right) / l.k));
    if (y_down) {
        r.top = short(l.area.top + px((p.origin_y + s.bottom) / l.k));
        r.bottom = short(l.area.top + px((p.origin_y + s.top) / l.k));
    } else {
        r.bottom = short(l.area.bottom - px((p.origin_y + s.bottom) / l.k));
        r.top = short(l.area.bottom - px((p.origin_y + s.top) / l.k));
    }
    return r;
}

bool plotwin_rect_has(RCT r, PNT pt)
{
    // Edges count as inside on four sides, so even a box without width or height can be hit.
    return pt.h >= r.left && pt.h <= r.right && pt.v >= r.top && pt.v <= r.bottom;
}

DPoint plotwin_move_position(double start_x, double start_y, PNT press, PNT pt, double k, double snap,
                             const PlotMedia& m)
{
    // Measured from the press and the position at that time, not from the last mouse move, so
    // snapping errors do not add up during a drag.
    double x = start_x + (pt.h - press.h) * k;
    double y = m.y_down ? start_y + (pt.v - press.v) * k : start_y - (pt.v - press.v) * k;
    view_snap(&x, snap, 0);
    view_snap(&y, snap, 0);
    // Limits come after snapping, so the media's edge wins over the grid. They hold the job's
    // origin on the media, not its far end. From 10, 15 pixels at k = 2 lead to 40, which media of
    // length 30 cuts to 30.
    x = std::max(x, 0.0);
    y = std::max(y, 0.0);
    if (!m.endless_x) x = std::min(x, m.length);
    if (!m.endless_y) y = std::min(y, m.width);
    return DPoint{y, x};
}

PlotResize plotwin_resize_result(const PlotPlace& p, double start_x, double start_y, PNT press, PNT pt, double k,
                                 bool y_down)
{
    // Both distances are positive when the pointer moves away from the origin, whichever way y
    // runs.
    const int dh = pt.h - press.h;
    const int dv = y_down ? pt.v - press.v : press.v - pt.v;
    PlotResize r{p.scale, p.job_width, p.job_height};
    // Which mirror size lies along the screen's x and y.
    const double mirror_x = p.rotate ? p.mirror_height : p.mirror_width;
    const double mirror_y = p.rotate ? p.mirror_width : p.mirror_height;
    double size, mirror;
    // The direction dragged further decides, y on a tie; the other side follows from the common
    // scale, which keeps the proportions.
    if (std::abs(dv) < std::abs(dh)) {
        size = start_x + dh * k;
        mirror = mirror_x;
    } else {
        size = start_y + dv * k;
        mirror = mirror_y;
    }
    // No smaller than one pixel, so dragging past the origin cannot turn the size to zero or
    // negative.
    size = std::max(size, k);
    if (!(mirror > 0) || !(size > 0)) return r;
    // The scale divides: a larger scale makes a smaller job. With a mirror size of 200 x 100,
    // dragging the width to 160 gives scale 1.25 and a job of 160 x 80.
    r.scale = mirror / size;
    r.job_width = p.mirror_width / r.scale;
    r.job_height = p.mirror_height / r.scale;
    return r;
}

PlotMaxCopies plotwin_max_copies_of(const PlotPlace& p, double L, double W, bool endless_x, bool endless_y,
                                    bool control)
{
    // Starts as the present values, which go back unchanged when no usable room or scale is found.
    PlotMaxCopies out{p.copies_x, p.copies_y, p.scale, p.job_width, p.job_height, false};
    const double A = p.margins.left + p.margins.right, B = p.margins.top + p.margins.bottom;
    const double C = p.rotate ? p.job_height + B : p.job_width + A;
    const double F = p.rotate ? p.job_width + A : p.job_height + B;
    if (p.origin_x + C <= L && p.origin_y + F <= W && !control) {
        // n copies need n * C + (n - 1) * distance, hence the distance added to the room. L =
        // 1000, origin 0, distance 10 and C = 240 give 1010 / 250, so 4 copies, which take 990.
        if (!endless_x) out.copies_x = std::max(1, int((L + p.copydist_x - p.origin_x) / (p.copydist_x + C)));
        if (!endless_y) out.copies_y = std::max(1, int((W + p.copydist_y - p.origin_y) / (p.copydist_y + F)));
        return out;
    }
    // Reached when one copy does not fit, or with control held: a single copy is scaled to fill
    // the room, which may also enlarge it. Margins do not scale, so they come off the room first.
    const double room_x = p.rotate ? L - p.origin_x - B : L - p.origin_x - A;
    const double room_y = p.rotate ? W - p.origin_y - A : W - p.origin_y - B;
    if (!(room_x > 0) || !(room_y > 0)) return out;
    const double sx = (p.rotate ? p.mirror_height : p.mirror_width) / room_x;
    const double sy = (p.rotate ? p.mirror_width : p.mirror_height) / room_y;
    // The larger scale is the one that fits both ways: a mirror size of 600 x 800 in a room of 300
    // x 200 needs max(2, 4) = 4, a job of 150 x 200.
    const double scale = std::max(sx, sy);
    if (!(scale > 0) || !std::isfinite(scale)) return out;
    out = PlotMaxCopies{1, 1, scale, p.mirror_width / scale, p.mirror_height / scale, true};
    return out;
}

int plotwin_click_segment(int16_t* select, int columns, int rows, int column, int row, bool control, int16_t* changed)
{
    // A click beyond the grid returns 0 and leaves changed as it was. Otherwise select, and
    // changed if given, must hold columns * rows entries, row after row.
    if (!select || column < 0 || row < 0 || column >= columns || row >= rows) return 0;
    if (changed) std::fill(changed, changed + size_t(columns) * size_t(rows), int16_t(0));
    if (!control) {
        const int i = row * columns + column;
        select[i] = select[i] ? 0 : 1;
        if (changed) changed[i] = 1;
        return 1;
    }
    // With control the whole row is set if it has a gap, else cleared: 1 0 1 becomes 1 1 1 with
    // one change returned, and the next such click clears it with three.
    int16_t* line = select + size_t(row) * size_t(columns);
    const int16_t value = std::any_of(line, line + columns, [](int16_t f) { return f == 0; }) ? 1 : 0;
    int n = 0;
    for (int c = 0; c < columns; ++c) {
        if (line[c] == value) continue;
        line[c] = value;
        if (changed) changed[row * columns + c] = 1;
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- plot settings

PlotPlace plotwin_place()
{
    // A copy of the job's present values; later changes to plot_job() do not reach it. The margins
    // are those last stored by plotwin_job_margins, not worked out here.
    const PlotParams& pp = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    PlotPlace p;
    p.origin_x = o.job_pos_x;
    p.origin_y = o.job_pos_y;
    p.job_width = pp.job_width;
    p.job_height = pp.job_height;
    p.mirror_width = pp.mirror_width;
    p.mirror_height = pp.mirror_height;
    p.scale = pp.scale;
    p.margins = pp.margin_box;
    p.copydist_x = plot_job().copydist_x;
    p.copydist_y = plot_job().copydist_y;
    p.copies_x = o.copies_x;
    p.copies_y = o.copies_y;
    p.rotate = o.axis_swap != 0;
    return p;
}

PlotMedia plotwin_media()
{
    PlotMedia m;
    m.length = plot_job().media_x;
    m.width = plot_job().media_y;
    m.endless_x = (plot_job().desc.flags & PDF_NO_TILING_X) != 0;
    m.endless_y = (plot_job().desc.flags & PDF_NO_TILING_Y) != 0;
    m.y_down = (plot_job().params.flags & PPF_ROWS_FROM_TOP) != 0;
    return m;
}

static bool objects_to_origin(const DocContext* doc)
{
    // Asked for both the extent and the margins, so the two agree on whether the job starts at its
    // objects or at the page's corner.
    return plot_job().params.margin_mode && (!doc || !doc->sheet_in_use || plot_job().output.tool_mode);
}

void plotwin_job_margins(DocContext* doc)
{
    // Stores the margin box but leaves the totals alone, so plotwin_totals has to follow.
    PlotMarginInputs in;
    in.border = plot_job().output.weed_frame_on != 0;
    in.weed_type = plot_job().window.weed_type;
    in.around_dist = plot_job().window.weed_dist_around_obj;
    in.frame_dist = plot_job().params.weed_frame_dist;
    in.to_origin = objects_to_origin(doc);
    in.reg_marks = (plot_job().params.flags & PPF_REG_MARKS) != 0;
    in.cut_marks = (plot_job().params.flags & PPF_CORNER_MARKS) != 0;
    in.measure = plot_job().params.measure;
    in.doc = doc;
    plot_job().params.margin_box = plotwin_margin_box(in);
}

void plotwin_totals()
{
    plotwin_totals_of(plotwin_place(), &plot_job().total_x, &plot_job().total_y);
}

namespace {

// The box starts inside out, so the first object met replaces its edges; it means nothing while
// met is 0.
struct ExtentWalk {
    DRect box;
    int met;
};

void calc_boxes(DocContext* doc, DocObject* obj)
{
    // The frame goes first because the handles are computed from it.
    obj_calc_frame(obj);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
}

// The box of what a vector object draws: its box as the object model makes
// it from the outline's box, with that box taken from the drawn curves
// (an arc bulges beyond its points). The object's own boxes stay as they
// are.
DRect drawn_box(DocContext* doc, DocObject* obj)
{
    calc_boxes(doc, obj);
    OutlineContainer* c = obj->outline;
    DRect drawn{};
    cnta_drawn_box(c, FLAT_DRAWN_BOX_RES, &drawn);
    const DRect own = c->bbox;
    // Nothing drawn beyond the outline's own box, so the object's box just computed already covers
    // it.
    if (drect_is_empty(drawn) || (drawn.left >= own.left && drawn.right <= own.right && drawn.bottom >= own.bottom &&
                                  drawn.top <= own.top))
        return obj->bbox;
    // The drawn box is lent to the outline for one calculation. The own box must be back before
    // calc_boxes runs again, or the object would keep the widened boxes.
    c->bbox = drawn;
    calc_boxes(doc, obj);
    const DRect box = obj->bbox;
    c->bbox = own;
    calc_boxes(doc, obj);
    return box;
}

int32_t unite_object(DocContext* doc, DocObject* obj, int32_t, void* user)
{
    auto* w = static_cast<ExtentWalk*>(user);
    // Vector objects and logos get fresh boxes here, or in drawn_box when OBJF_OUTLINE is set;
    // other objects count with the box they have.
    const bool outlined = (obj->type == OBJ_VECTOR || obj->type == OBJ_LOGO) && obj->outline;
    if (outlined && !(obj->flags & OBJF_OUTLINE)) calc_boxes(doc, obj);
    const DRect b = outlined && (obj->flags & OBJF_OUTLINE) ? drawn_box(doc, obj) : obj->bbox;
    w->box.top = std::max(w->box.top, b.top);
    w->box.right = std::max(w->box.right, b.right);
    w->box.left = std::min(w->box.left, b.left);
    w->box.bottom = std::min(w->box.bottom, b.bottom);
    ++w->met;
    return 0;
}

}  // namespace

void plotwin_job_extent(DocContext* plot_copy)
{
    // Sets the job's size and origin either from the objects' common box or from the whole page,
    // then brings margins and totals into line. The job's own document goes before the one passed
    // in.
    PlotParams& p = plot_job().params;
    DocContext* doc = p.plot_doc ? p.plot_doc : plot_copy;
    bool done = false;
    if (doc && objects_to_origin(doc)) {
        ExtentWalk w{{-1.7976931348623158e307, 1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623158e307},
                     0};
        obj_iterate(doc, nullptr, OIT_PLOT_ORDER | OIT_NO_RECT, unite_object, &w);
        if (w.met) {
            DRect b = w.box;
            // What lies off the page does not count: objects from -5 to 120 on a page 100 wide
            // give a width of 100 starting at 0.
            b.left = std::max(b.left, 0.0);
            b.bottom = std::max(b.bottom, 0.0);
            b.right = std::min(b.right, doc->page_width);
            b.top = std::min(b.top, doc->page_height);
            p.mirror_width = b.right - b.left;
            p.mirror_height = b.top - b.bottom;
            p.job_origin_x = b.left;
            p.job_origin_y = b.bottom;
            // The origin's x changes sign when just one of mirroring and axis swap is on; with
            // both or neither it stays.
            if (plot_job().output.mirror != plot_job().output.axis_swap) p.job_origin_x = -p.job_origin_x;
            done = true;
        }
    }
    // Also taken when the walk met no object, so an empty job has the page's size.
    if (!done) {
        p.mirror_width = doc ? doc->page_width : 0;
        p.mirror_height = doc ? doc->page_height : 0;
        p.job_origin_x = p.job_origin_y = 0;
    }
    // Has to come before the divisions below.
    if (!(p.scale > 0)) p.scale = 1;
    p.job_width = p.mirror_width / p.scale;
    p.job_height = p.mirror_height / p.scale;
    plotwin_job_margins(doc);
    plotwin_totals();
}

void plotwin_refresh_segments(DocContext* plot_copy)
{
    // Job size and margin box are taken as they stand; a caller that changed what they depend on
    // must run plotwin_job_extent or plotwin_job_margins first.
    plotwin_totals();
    calc_segments(plot_copy, 0);
    plot_window_redraw_panels();
}

void plotwin_max_copies(DocContext* plot_copy)
{
    // The room is the plot area less the set offsets, not the media's size; the media tells which
    // axes are endless.
    const DRect& a = plot_job().output.plot_area;
    const double L = a.right - a.left - plot_job().settings.x_offset;
    const double W = a.top - a.bottom - plot_job().settings.y_offset;
    const PlotMedia m = plotwin_media();
    const bool control = plot_copy && plot_copy->control_down;
    const PlotMaxCopies r = plotwin_max_copies_of(plotwin_place(), L, W, m.endless_x, m.endless_y, control);
    plot_job().output.copies_x = r.copies_x;
    plot_job().output.copies_y = r.copies_y;
    // Scale and job size are stored together, because the size must remain the mirror size divided
    // by the scale.
    plot_job().params.scale = r.scale;
    plot_job().params.job_width = r.job_width;
    plot_job().params.job_height = r.job_height;
    plot_window_show_values();
}
