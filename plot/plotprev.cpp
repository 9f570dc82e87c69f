#include "plot/plotprev.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotdim.h"
#include "plot/plotwin.h"
#include "plot/segments.h"
#include "render/out.h"
#include "document/doccontext.h"
#include "document/paintface.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

short px(double v)
{
    if (!std::isfinite(v)) return 0;
    return short(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

// Job width and height as laid on the media.
void media_size(const PlotPlace& p, double* w, double* h)
{
    *w = p.rotate ? p.job_height : p.job_width;
    *h = p.rotate ? p.job_width : p.job_height;
}

}  // namespace

// ---------------------------------------------------------------- plain values

DRect plotwin_margin_box(const PlotMarginInputs& in)
{
    DRect m{};
    if (in.border || in.reg_marks || in.cut_marks) {
        double x = 0;
        if (in.border) {
            if ((in.weed_type & 0x2) && in.to_origin) x = in.around_dist;
            if (in.weed_type & 0x1) x += in.frame_dist;
        }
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
    double a, b;
    media_size(p, &a, &b);
    *total_x = (a + p.margins.left + p.margins.right) * p.copies_x + (p.copies_x - 1) * p.copydist_x;
    *total_y = (b + p.margins.bottom + p.margins.top) * p.copies_y + (p.copies_y - 1) * p.copydist_y;
}

PlotPreviewLayout plotwin_preview_layout(RCT area, const PlotPlace& p, const PlotMedia& m)
{
    PlotPreviewLayout l;
    l.area = area;
    double tx, ty;
    plotwin_totals_of(p, &tx, &ty);
    const double end_x = p.origin_x + tx, end_y = p.origin_y + ty;
    const double ext_x = m.endless_x ? end_x : std::max(m.length, end_x);
    const double ext_y = m.endless_y ? end_y : std::max(m.width, end_y);
    const int aw = std::max(1, area.right - area.left), ah = std::max(1, area.bottom - area.top);
    l.k = std::max(ext_x / aw, ext_y / ah);
    if (!(l.k > 0) || !std::isfinite(l.k)) l.k = 1;
    l.media.left = area.left;
    l.media.bottom = area.bottom;
    l.media.right = m.endless_x ? area.right : px(area.left + m.length / l.k);
    l.media.top = px(area.bottom - (m.endless_y ? end_y : m.width) / l.k);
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
    media_size(p, &w, &h);
    const DRect& mg = p.margins;
    const short col_step = px((w + p.copydist_x + mg.left + mg.right) / l.k);
    const short row_step = px((h + p.copydist_y + mg.bottom + mg.top) / l.k);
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
    const short v = y_down ? f.bottom : f.top;
    return RCT{short(v - half_h), short(f.right - half_w), short(v + half_h), short(f.right + half_w)};
}

RCT plotwin_seg_preview_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, const DRect& s)
{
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
    return pt.h >= r.left && pt.h <= r.right && pt.v >= r.top && pt.v <= r.bottom;
}

DPoint plotwin_move_position(double start_x, double start_y, PNT press, PNT pt, double k, double snap,
                             const PlotMedia& m)
{
    double x = start_x + (pt.h - press.h) * k;
    double y = m.y_down ? start_y + (pt.v - press.v) * k : start_y - (pt.v - press.v) * k;
    view_snap(&x, snap, 0);
    view_snap(&y, snap, 0);
    x = std::max(x, 0.0);
    y = std::max(y, 0.0);
    if (!m.endless_x) x = std::min(x, m.length);
    if (!m.endless_y) y = std::min(y, m.width);
    return DPoint{y, x};
}

PlotResize plotwin_resize_result(const PlotPlace& p, double start_x, double start_y, PNT press, PNT pt, double k,
                                 bool y_down)
{
    const int dh = pt.h - press.h;
    const int dv = y_down ? pt.v - press.v : press.v - pt.v;
    PlotResize r{p.scale, p.job_width, p.job_height};
    // Which mirror size lies along the screen's x and y.
    const double mirror_x = p.rotate ? p.mirror_height : p.mirror_width;
    const double mirror_y = p.rotate ? p.mirror_width : p.mirror_height;
    double size, mirror;
    if (std::abs(dv) < std::abs(dh)) {
        size = start_x + dh * k;
        mirror = mirror_x;
    } else {
        size = start_y + dv * k;
        mirror = mirror_y;
    }
    size = std::max(size, k);
    if (!(mirror > 0) || !(size > 0)) return r;
    r.scale = mirror / size;
    r.job_width = p.mirror_width / r.scale;
    r.job_height = p.mirror_height / r.scale;
    return r;
}

PlotMaxCopies plotwin_max_copies_of(const PlotPlace& p, double L, double W, bool endless_x, bool endless_y,
                                    bool control)
{
    PlotMaxCopies out{p.copies_x, p.copies_y, p.scale, p.job_width, p.job_height, false};
    const double A = p.margins.left + p.margins.right, B = p.margins.top + p.margins.bottom;
    const double C = p.rotate ? p.job_height + B : p.job_width + A;
    const double F = p.rotate ? p.job_width + A : p.job_height + B;
    if (p.origin_x + C <= L && p.origin_y + F <= W && !control) {
        if (!endless_x) out.copies_x = std::max(1, int((L + p.copydist_x - p.origin_x) / (p.copydist_x + C)));
        if (!endless_y) out.copies_y = std::max(1, int((W + p.copydist_y - p.origin_y) / (p.copydist_y + F)));
        return out;
    }
    const double room_x = p.rotate ? L - p.origin_x - B : L - p.origin_x - A;
    const double room_y = p.rotate ? W - p.origin_y - A : W - p.origin_y - B;
    if (!(room_x > 0) || !(room_y > 0)) return out;
    const double sx = (p.rotate ? p.mirror_height : p.mirror_width) / room_x;
    const double sy = (p.rotate ? p.mirror_width : p.mirror_height) / room_y;
    const double scale = std::max(sx, sy);
    if (!(scale > 0) || !std::isfinite(scale)) return out;
    out = PlotMaxCopies{1, 1, scale, p.mirror_width / scale, p.mirror_height / scale, true};
    return out;
}

int plotwin_click_segment(int16_t* select, int columns, int rows, int column, int row, bool control, int16_t* changed)
{
    if (!select || column < 0 || row < 0 || column >= columns || row >= rows) return 0;
    if (changed) std::fill(changed, changed + size_t(columns) * size_t(rows), int16_t(0));
    if (!control) {
        const int i = row * columns + column;
        select[i] = select[i] ? 0 : 1;
        if (changed) changed[i] = 1;
        return 1;
    }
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
    return plot_job().params.margin_mode && (!doc || !doc->sheet_in_use || plot_job().output.tool_mode);
}

void plotwin_job_margins(DocContext* doc)
{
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

struct ExtentWalk {
    DRect box;
    int met;
};

// How closely the drawn outline of an object is followed for its extent:
// the flattener's resolution, whose chords stay within its square over 8
// (0.1: an eight-hundredth of a millimetre) of any arc.
constexpr double DRAWN_BOX_TOLERANCE = 0.1;

void calc_boxes(DocContext* doc, DocObject* obj)
{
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
    DRect drawn = drect_empty();
    cnta_each_pool(c, [&](PointPool* pool) { pool_drawn_box(pool, DRAWN_BOX_TOLERANCE, &drawn); });
    const DRect own = c->bbox;
    if (drect_is_empty(drawn) || (drawn.left >= own.left && drawn.right <= own.right && drawn.bottom >= own.bottom &&
                                  drawn.top <= own.top))
        return obj->bbox;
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
    PlotParams& p = plot_job().params;
    DocContext* doc = p.plot_doc ? p.plot_doc : plot_copy;
    bool done = false;
    if (doc && objects_to_origin(doc)) {
        ExtentWalk w{{-1.7976931348623158e307, 1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623158e307},
                     0};
        obj_iterate(doc, nullptr, OIT_PLOT_ORDER | OIT_NO_RECT, unite_object, &w);
        if (w.met) {
            DRect b = w.box;
            b.left = std::max(b.left, 0.0);
            b.bottom = std::max(b.bottom, 0.0);
            b.right = std::min(b.right, doc->page_width);
            b.top = std::min(b.top, doc->page_height);
            p.mirror_width = b.right - b.left;
            p.mirror_height = b.top - b.bottom;
            p.job_origin_x = b.left;
            p.job_origin_y = b.bottom;
            if (plot_job().output.mirror != plot_job().output.axis_swap) p.job_origin_x = -p.job_origin_x;
            done = true;
        }
    }
    if (!done) {
        p.mirror_width = doc ? doc->page_width : 0;
        p.mirror_height = doc ? doc->page_height : 0;
        p.job_origin_x = p.job_origin_y = 0;
    }
    if (!(p.scale > 0)) p.scale = 1;
    p.job_width = p.mirror_width / p.scale;
    p.job_height = p.mirror_height / p.scale;
    plotwin_job_margins(doc);
    plotwin_totals();
}

void plotwin_refresh_segments(DocContext* plot_copy)
{
    plotwin_totals();
    calc_segments(plot_copy, 0);
    plot_window_redraw_panels();
}

void plotwin_max_copies(DocContext* plot_copy)
{
    const DRect& a = plot_job().output.plot_area;
    const double L = a.right - a.left - plot_job().settings.x_offset;
    const double W = a.top - a.bottom - plot_job().settings.y_offset;
    const PlotMedia m = plotwin_media();
    const bool control = plot_copy && plot_copy->control_down;
    const PlotMaxCopies r = plotwin_max_copies_of(plotwin_place(), L, W, m.endless_x, m.endless_y, control);
    plot_job().output.copies_x = r.copies_x;
    plot_job().output.copies_y = r.copies_y;
    plot_job().params.scale = r.scale;
    plot_job().params.job_width = r.job_width;
    plot_job().params.job_height = r.job_height;
    plot_window_show_values();
}

// ---------------------------------------------------------------- the window

namespace {

constexpr COLOR kMediaGrey = XVT_MAKE_COLOR(0xD3, 0xD3, 0xD3);
constexpr COLOR kFrameDarkGrey = XVT_MAKE_COLOR(0x40, 0x40, 0x40);
constexpr COLOR kBlack = XVT_MAKE_COLOR(0, 0, 0);
constexpr int kHatchStep = 6;  // pixels between the hatch's diagonals

PlotPreviewLayout layout_of()
{
    PlotPreviewLayout l;
    l.area = plot_job().window.preview_area;
    l.k = plot_job().window.preview_scale > 0 ? plot_job().window.preview_scale : 1;
    l.media = plot_job().window.media_rect;
    return l;
}

bool y_down()
{
    return (plot_job().params.flags & PPF_ROWS_FROM_TOP) != 0;
}

void set_tools(WINDOW win, PAT_STYLE pat, COLOR fill, int pen_width, COLOR pen, DRAW_MODE mode)
{
    DRAW_CTOOLS t{};
    xvt_dwin_get_draw_ctools(win, &t);
    t.pen.width = short(pen_width);
    t.pen.pat = pen_width > 0 ? PAT_SOLID : PAT_HOLLOW;
    t.pen.color = pen;
    t.brush.pat = pat;
    t.brush.color = fill;
    t.mode = mode;
    xvt_dwin_set_draw_ctools(win, &t);
}

void line(WINDOW win, int h0, int v0, int h1, int v1)
{
    xvt_dwin_draw_set_pos(win, PNT{short(v0), short(h0)});
    xvt_dwin_draw_line(win, PNT{short(v1), short(h1)});
}

// The strip filled with a black diagonal cross hatch.
void hatch(WINDOW win, RCT r)
{
    const RCT kept = plot_job().window.preview_area;
    RCT clip = r;
    clip.right = short(clip.right + 1);
    clip.bottom = short(clip.bottom + 1);
    xvt_dwin_set_clip(win, &clip);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int d = -h; d <= w; d += kHatchStep) {
        line(win, r.left + d, r.top, r.left + d + h, r.bottom);
        line(win, r.left + d, r.bottom, r.left + d + h, r.top);
    }
    xvt_dwin_set_clip(win, &kept);
}

// The 3-pixel outline of a segment in inverting mode: drawn twice it is gone.
void invert_outline(WINDOW win, RCT r)
{
    set_tools(win, PAT_HOLLOW, kBlack, 3, kBlack, M_XOR);
    xvt_dwin_draw_rect(win, &r);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
}

// The frames of all copies in inverting mode: what a drag shows.
void invert_frames()
{
    WINDOW win = plot_job().window.win;
    if (win == NULL_WIN) return;
    const PlotPreviewLayout l = layout_of();
    const PlotPlace p = plotwin_place();
    xvt_dwin_set_clip(win, &plot_job().window.preview_area);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_XOR);
    for (int r = 0; r < std::max(1, p.copies_y); ++r)
        for (int c = 0; c < std::max(1, p.copies_x); ++c) {
            const RCT f = plotwin_frame_rect(l, p, y_down(), c, r);
            xvt_dwin_draw_rect(win, &f);
        }
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    xvt_dwin_set_clip(win, nullptr);
}

void broadcast_draw(uint32_t code, DocContext* doc)
{
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    rec.win = plot_job().window.win;
    bus_broadcast(code, &rec, 0);
}

bool is_segment(int column, int row)
{
    return column >= 0 && row >= 0 && column < plot_job().params.seg_columns && row < plot_job().params.seg_rows;
}

// The selection array belongs to the tiling as it stands.
bool selection_current()
{
    const PlotParams& p = plot_job().params;
    return plot_job().output.seg_select && p.seg_table && p.seg_columns == p.prev_columns && p.seg_rows == p.prev_rows;
}

}  // namespace

// ---------------------------------------------------------------- objects

namespace {

// The preview's points go to the filled-display collector (else to the
// screen collector).
bool g_fill_sink = false;

// A point of the plotted document as the job lies on the media: mirrored
// about the job's unscaled width, x and y exchanged when rotated.
PathPoint on_media(const PathPoint* pt)
{
    PathPoint q = *pt;
    if (plot_job().output.mirror != plot_job().output.axis_swap) q.x = plot_job().params.mirror_width - q.x;
    if (plot_job().output.axis_swap) std::swap(q.x, q.y);
    return q;
}

void preview_move(DocContext* doc, const PathPoint* pt)
{
    PathPoint q = on_media(pt);
    q.code = 1;
    if (g_fill_sink)
        doc_fill_moveto(doc, &q);
    else
        out_screen_move_to(doc, &q);
}

void preview_draw(DocContext* doc, const PathPoint* pt)
{
    const PathPoint q = on_media(pt);
    if (g_fill_sink)
        doc_fill_lineto(doc, &q);
    else
        out_screen_draw_to(doc, &q);
}

int32_t refresh_outline(DocContext* doc, DocObject* obj, int32_t, void*)
{
    if (obj->type == OBJ_VECTOR && obj->outline) {
        obj_calc_frame(obj);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
    }
    return 0;
}

// Paints the plotted document into one job frame: its context is borrowed
// with the plot window, the frame as its view and the preview's sinks.
void draw_objects(DocContext* plot_copy, RCT frame)
{
    DocContext* doc = plot_job().params.plot_doc ? plot_job().params.plot_doc : plot_copy;
    WINDOW win = plot_job().window.win;
    if (!doc || win == NULL_WIN) return;
    const PlotPlace p = plotwin_place();
    double w, h;
    media_size(p, &w, &h);
    if (!(w > 0) || !(h > 0) || !(p.scale > 0)) return;
    const WINDOW kept_window = doc->window;
    const ViewTransform kept_view = doc->view;
    const DrawCallbacks kept_draw = doc->draw;
    const uint32_t kept_kind = doc->kind, kept_view_flags = doc->view_flags;
    doc->window = win;
    doc->kind |= WINKIND_PLOT_DOCUMENT;
    doc->view_flags &= ~uint32_t(VIEW_CACHE);
    doc->view.client_rect = frame;
    doc->view.origin_x = p.rotate ? plot_job().params.job_origin_y : plot_job().params.job_origin_x;
    doc->view.origin_y = p.rotate ? plot_job().params.job_origin_x : plot_job().params.job_origin_y;
    doc->view.scale_x = (frame.right - frame.left) / (w * p.scale);
    doc->view.scale_y = (frame.bottom - frame.top) / (h * p.scale);
    doc->draw.move_to = preview_move;
    doc->draw.draw_to = preview_draw;
    g_fill_sink = !plot_job().params.preview;
    RCT clip = frame;
    xvt_rect_inflate(&clip, 1, 1);
    xvt_rect_intersect(&clip, &clip, &plot_job().window.preview_area);
    xvt_dwin_set_clip(win, &clip);
    broadcast_draw(EV_PLOT_PREVIEW_DOC_BEGIN, doc);
    doc_paint(doc, 1);
    broadcast_draw(EV_PLOT_PREVIEW_DOC_END, doc);
    doc->window = kept_window;
    doc->view = kept_view;
    doc->draw = kept_draw;
    doc->kind = kept_kind;
    doc->view_flags = kept_view_flags;
    g_fill_sink = false;
    xvt_dwin_set_clip(win, &plot_job().window.preview_area);
    obj_iterate(doc, nullptr, OIT_NO_RECT, refresh_outline, nullptr);
}

}  // namespace

RCT* plotwin_segment_rect(RCT* out, int column, int row)
{
    *out = RCT{};
    if (!plot_job().params.seg_table || !is_segment(column, row)) return out;
    DRect s{};
    plot_seg_rect(&s, column, row);
    *out = plotwin_seg_preview_rect(layout_of(), plotwin_place(), y_down(), s);
    return out;
}

void plotwin_draw_job(DocContext* plot_copy, int column, int row, int draw_objects)
{
    WINDOW win = plot_job().window.win;
    if (win == NULL_WIN) return;
    const PlotPreviewLayout l = layout_of();
    const PlotPlace p = plotwin_place();
    const bool one = column >= 0 && row >= 0;
    const DRect& m = p.margins;
    const bool margins = m.top > 0.001 || m.left > 0.001 || m.bottom > 0.001 || m.right > 0.001;
    xvt_dwin_set_clip(win, &plot_job().window.preview_area);
    DRAW_CTOOLS kept{};
    xvt_dwin_get_draw_ctools(win, &kept);
    for (int r = one ? row : 0; r < (one ? row + 1 : std::max(1, p.copies_y)); ++r)
        for (int c = one ? column : 0; c < (one ? column + 1 : std::max(1, p.copies_x)); ++c) {
            const RCT f = plotwin_frame_rect(l, p, y_down(), c, r);
            if (one)
                set_tools(win, PAT_SOLID, kFrameDarkGrey, 1, kBlack, M_COPY);
            else
                set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
            xvt_dwin_draw_rect(win, &f);
            if (draw_objects) {
                DRAW_CTOOLS tools{};
                xvt_dwin_get_draw_ctools(win, &tools);
                ::draw_objects(plot_copy, f);
                xvt_dwin_set_draw_ctools(win, &tools);
            }
            if (c == 0 && r == 0) {
                plot_job().window.first_frame = f;
                plot_job().window.resize_handle =
                    plotwin_handle_rect(f, y_down(), obj_handle_size().half_w, obj_handle_size().half_h);
            }
            if (margins && !one) {
                const RCT mr = plotwin_margin_rect(l, p, y_down(), c, r);
                set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
                xvt_dwin_set_std_cpen(win, STD_PEN_RUBBER);
                xvt_dwin_draw_rect(win, &mr);
            }
        }
    xvt_dwin_set_draw_ctools(win, &kept);
    xvt_dwin_set_clip(win, nullptr);
}

void plotwin_draw_segments(DocContext* plot_copy, int column, int row)
{
    WINDOW win = plot_job().window.win;
    if (win == NULL_WIN) return;
    if (!plot_job().output.running) {
        calc_segments(plot_copy, 0);
        if (plot_job().params.seg_columns > PLOT_MAX_SEGMENTS || plot_job().params.seg_rows > PLOT_MAX_SEGMENTS) return;
        if (!calc_segments(plot_copy, 1)) return;
    }
    const int cols = plot_job().params.seg_columns, rows = plot_job().params.seg_rows;
    if (cols * rows <= 1 || !plot_job().params.seg_table) return;
    xvt_dwin_set_clip(win, &plot_job().window.preview_area);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    RCT first{}, last{};
    plotwin_segment_rect(&first, 0, 0);
    plotwin_segment_rect(&last, cols - 1, rows - 1);
    const int top = std::min(first.top, last.top), bottom = std::max(first.bottom, last.bottom);
    for (int i = 0; i + 1 < cols; ++i) {
        RCT a{}, b{};
        plotwin_segment_rect(&a, i, 0);
        plotwin_segment_rect(&b, i + 1, 0);
        if (a.right == b.left)
            line(win, a.right, top, a.right, bottom);
        else
            hatch(win, RCT{short(top), std::min(a.right, b.left), short(bottom), std::max(a.right, b.left)});
    }
    for (int j = 0; j + 1 < rows; ++j) {
        RCT a{}, b{};
        plotwin_segment_rect(&a, 0, j);
        plotwin_segment_rect(&b, 0, j + 1);
        // The row's far edge toward the next row.
        const int edge_a = y_down() ? a.bottom : a.top;
        const int edge_b = y_down() ? b.top : b.bottom;
        if (edge_a == edge_b)
            line(win, first.left, edge_a, last.right, edge_a);
        else
            hatch(win, RCT{short(std::min(edge_a, edge_b)), first.left, short(std::max(edge_a, edge_b)), last.right});
    }
    const int16_t* sel = plot_job().output.seg_select;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const bool asked = column >= 0 && row >= 0 ? c == column && r == row : sel && sel[r * cols + c];
            if (!asked) continue;
            RCT s{};
            invert_outline(win, *plotwin_segment_rect(&s, c, r));
        }
    if (plot_job().output.running && is_segment(plot_job().params.cur_column, plot_job().params.cur_row)) {
        RCT s{};
        plotwin_segment_rect(&s, plot_job().params.cur_column, plot_job().params.cur_row);
        set_tools(win, PAT_SOLID, kBlack, 0, kBlack, M_XOR);
        xvt_dwin_draw_rect(win, &s);
        set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    }
    xvt_dwin_set_clip(win, nullptr);
}

void plotwin_draw_preview(DocContext* plot_copy)
{
    WINDOW win = plot_job().window.win;
    if (win == NULL_WIN) return;
    broadcast_draw(EV_PLOT_PREVIEW_BEGIN, plot_copy);
    DRAW_CTOOLS kept{};
    xvt_dwin_get_draw_ctools(win, &kept);
    const RCT a = plot_job().window.preview_area;
    RCT around{short(a.top - 5), short(a.left - 5), short(a.bottom + 5), short(a.right + 5)};
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_draw_rect(win, &around);
    // A dimensioning choice the side panel does not show is none.
    if (plot_window_side_item_hidden(PSP_MEASURE)) plot_job().params.measure = 0;
    plotwin_job_margins(plot_job().params.plot_doc ? plot_job().params.plot_doc : plot_copy);
    plotwin_totals();
    const PlotPreviewLayout l = plotwin_preview_layout(a, plotwin_place(), plotwin_media());
    plot_job().window.preview_scale = l.k;
    plot_job().window.media_rect = l.media;
    const int unit = plot_copy ? plot_copy->unit : 0;
    plot_job().window.snap_step = view_ruler_step(1 / l.k, unit);
    xvt_dwin_set_clip(win, &a);
    set_tools(win, PAT_SOLID, kMediaGrey, 0, kMediaGrey, M_COPY);
    xvt_dwin_draw_rect(win, &l.media);
    plotwin_draw_job(plot_copy, -1, -1, plot_job().show_objects);
    xvt_dwin_set_clip(win, &a);
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_draw_rect(win, &plot_job().window.resize_handle);
    plotwin_draw_segments(plot_copy, -1, -1);
    xvt_dwin_set_draw_ctools(win, &kept);
    xvt_dwin_set_clip(win, nullptr);
    if (!plot_job().output.running) plotwin_refresh_segments(plot_copy);
    broadcast_draw(EV_PLOT_PREVIEW_END, plot_copy);
}

void plotwin_invert_segment(int column, int row)
{
    WINDOW win = plot_job().window.win;
    if (win == NULL_WIN || !is_segment(column, row)) return;
    xvt_dwin_update(win);
    RCT s{};
    plotwin_segment_rect(&s, column, row);
    xvt_dwin_set_clip(win, &plot_job().window.preview_area);
    set_tools(win, PAT_SOLID, kBlack, 0, kBlack, M_XOR);
    xvt_dwin_draw_rect(win, &s);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    xvt_dwin_set_clip(win, nullptr);
}

void plotwin_toggle_segment(DocContext*, const EVENT* ev)
{
    const int cols = plot_job().params.seg_columns, rows = plot_job().params.seg_rows;
    if (!selection_current()) return;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            RCT s{};
            if (!plotwin_rect_has(*plotwin_segment_rect(&s, c, r), ev->v.mouse.where)) continue;
            std::vector<int16_t> changed(size_t(cols) * size_t(rows));
            plotwin_click_segment(plot_job().output.seg_select, cols, rows, c, r, ev->v.mouse.control, changed.data());
            if (plot_job().window.win != NULL_WIN) {
                xvt_dwin_set_clip(plot_job().window.win, &plot_job().window.preview_area);
                for (int i = 0; i < cols * rows; ++i)
                    if (changed[size_t(i)])
                        invert_outline(plot_job().window.win, *plotwin_segment_rect(&s, i % cols, i / cols));
                xvt_dwin_set_clip(plot_job().window.win, nullptr);
            }
            return;
        }
}

void plotwin_reset_segments(DocContext*)
{
    if (selection_current())
        std::fill(plot_job().output.seg_select,
                  plot_job().output.seg_select +
                      size_t(plot_job().params.seg_columns) * size_t(plot_job().params.seg_rows),
                  int16_t(0));
    if (plot_job().window.win != NULL_WIN)
        xvt_dwin_invalidate_rect(plot_job().window.win, &plot_job().window.preview_area);
}

// ---------------------------------------------------------------- drags

namespace {

// Side-panel items that show a dragged value as a plain number.
constexpr int32_t kPositionItems[] = {11, 12};
constexpr int32_t kSizeItems[] = {14, 15, 17};

void begin_drag(int32_t mode, double a, double b)
{
    plot_job().window.drag_mode = mode;
    plot_job().window.drag_start[0] = a;
    plot_job().window.drag_start[1] = b;
    plot_job().window.last = plot_job().window.press;
    xvt_win_set_cursor(plot_job().window.win, PLOTWIN_CURSOR_MOVE);
    invert_frames();
}

void end_drag(DocContext* plot_copy)
{
    plot_job().window.drag_mode = PLOTWIN_DRAG_CLICK;
    xvt_win_set_cursor(plot_job().window.win, CURSOR_ARROW);
    xvt_app_process_pending_events();
    invert_frames();
    plot_window_show_values();
    if (plot_job().window.win != NULL_WIN) {
        xvt_dwin_invalidate_rect(plot_job().window.win, &plot_job().window.preview_area);
        xvt_dwin_update(plot_job().window.win);
    }
    plot_job().params.test_shift = 0;
    (void)plot_copy;
}

}  // namespace

void plotwin_move_begin(DocContext*, const EVENT*)
{
    begin_drag(PLOTWIN_DRAG_MOVE, plot_job().output.job_pos_x, plot_job().output.job_pos_y);
    plot_window_drag_items(kPositionItems, 2, true);
}

void plotwin_move_track(DocContext* plot_copy, const EVENT* ev)
{
    invert_frames();
    const DPoint pos =
        plotwin_move_position(plot_job().window.drag_start[0], plot_job().window.drag_start[1], plot_job().window.press,
                              ev->v.mouse.where, layout_of().k, plot_job().window.snap_step, plotwin_media());
    plot_job().output.job_pos_x = pos.x;
    plot_job().output.job_pos_y = pos.y;
    calc_segments(plot_copy, 0);
    invert_frames();
    plot_window_show_drag_values(plot_copy, PLOTWIN_DRAG_MOVE);
}

void plotwin_move_end(DocContext* plot_copy, const EVENT*)
{
    plot_window_drag_items(kPositionItems, 2, false);
    end_drag(plot_copy);
}

void plotwin_resize_begin(DocContext*, const EVENT*)
{
    const PlotPlace p = plotwin_place();
    begin_drag(PLOTWIN_DRAG_RESIZE, p.rotate ? p.job_height : p.job_width, p.rotate ? p.job_width : p.job_height);
    plot_window_drag_items(kSizeItems, 3, true);
}

void plotwin_resize_track(DocContext* plot_copy, const EVENT* ev)
{
    invert_frames();
    const PlotResize r =
        plotwin_resize_result(plotwin_place(), plot_job().window.drag_start[0], plot_job().window.drag_start[1],
                              plot_job().window.press, ev->v.mouse.where, layout_of().k, y_down());
    plot_job().params.scale = r.scale;
    plot_job().params.job_width = r.job_width;
    plot_job().params.job_height = r.job_height;
    calc_segments(plot_copy, 0);
    plotwin_totals();
    invert_frames();
    plot_window_show_drag_values(plot_copy, PLOTWIN_DRAG_RESIZE);
}

void plotwin_resize_end(DocContext* plot_copy, const EVENT*)
{
    plot_window_drag_items(kSizeItems, 3, false);
    end_drag(plot_copy);
}

// ---------------------------------------------------------------- mouse

namespace {

void pointer_shape(PNT pt)
{
    int cursor = CURSOR_ARROW;
    if (plotwin_rect_has(plot_job().window.resize_handle, pt))
        cursor = y_down() ? PLOTWIN_CURSOR_RESIZE_DOWN : PLOTWIN_CURSOR_RESIZE;
    else if (plotwin_rect_has(plot_job().window.first_frame, pt))
        cursor = PLOTWIN_CURSOR_MOVE;
    xvt_win_set_cursor(plot_job().window.win, cursor);
}

void drag_to(DocContext* plot_copy, const EVENT* ev)
{
    PlotWindow& w = plot_job().window;
    const PNT pt = ev->v.mouse.where;
    if (pt.h == w.last.h && pt.v == w.last.v) return;
    if (w.drag_mode == PLOTWIN_DRAG_MOVE) {
        plotwin_move_track(plot_copy, ev);
    } else if (w.drag_mode == PLOTWIN_DRAG_RESIZE) {
        plotwin_resize_track(plot_copy, ev);
    } else if (std::abs(pt.h - w.press.h) >= PLOT_DRAG_START || std::abs(pt.v - w.press.v) >= PLOT_DRAG_START) {
        if (plotwin_rect_has(w.resize_handle, w.press))
            plotwin_resize_begin(plot_copy, ev);
        else if (plotwin_rect_has(w.first_frame, w.press))
            plotwin_move_begin(plot_copy, ev);
    }
    w.last = pt;
}

}  // namespace

int plotwin_mouse(DocContext* plot_copy, const EVENT* ev)
{
    PlotWindow& w = plot_job().window;
    if (plot_job().output.running) return 0;
    const PNT pt = ev->v.mouse.where;
    switch (ev->type) {
    case E_MOUSE_DOWN:
        if (!plotwin_rect_has(w.preview_area, pt) && !plotwin_rect_has(w.resize_handle, pt)) return 0;
        w.press = w.last = pt;
        w.dragging = 1;
        w.drag_mode = PLOTWIN_DRAG_CLICK;
        xvt_win_trap_pointer(w.win);
        return 1;
    case E_MOUSE_MOVE:
        if (w.dragging)
            drag_to(plot_copy, ev);
        else
            pointer_shape(pt);
        return 1;
    case E_MOUSE_UP:
        if (!w.dragging) return 0;
        xvt_win_release_pointer();
        if (w.drag_mode == PLOTWIN_DRAG_MOVE)
            plotwin_move_end(plot_copy, ev);
        else if (w.drag_mode == PLOTWIN_DRAG_RESIZE)
            plotwin_resize_end(plot_copy, ev);
        else
            plotwin_toggle_segment(plot_copy, ev);
        w.dragging = 0;
        return 1;
    default:
        return 0;
    }
}
