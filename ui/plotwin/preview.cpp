// The plot window's media preview: drawing the media, the job's frames,
// its objects and the segments into the window, the segment selection by
// clicks, and the drags that move and resize the job. The placement's
// arithmetic is the plot floor's (plot/plotprev.h); what the preview keeps
// between events is the window's record (plotwin_state()).
#include "ui/plotwin/preview.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/paintface.h"
#include "document/view.h"
#include "plot/plot.h"
#include "plot/plotprev.h"
#include "plot/segments.h"
#include "render/out.h"
#include "ui/plotwin/plotwin.h"
#include "ui/viewfill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr COLOR kMediaGrey = XVT_MAKE_COLOR(0xD3, 0xD3, 0xD3);
constexpr COLOR kFrameDarkGrey = XVT_MAKE_COLOR(0x40, 0x40, 0x40);
constexpr COLOR kBlack = XVT_MAKE_COLOR(0, 0, 0);
constexpr int kHatchStep = 6;  // pixels between the hatch's diagonals

// Rebuilds the layout from the values the last full redraw left in the window's record. A stored
// scale that is not positive becomes 1, so the placement functions never get a zero or negative
// scale.
PlotPreviewLayout layout_of()
{
    PlotPreviewLayout l;
    l.area = plotwin_state().preview_area;
    l.k = plotwin_state().preview_scale > 0 ? plotwin_state().preview_scale : 1;
    l.media = plotwin_state().media_rect;
    return l;
}

// True when the job counts its rows from the top. It decides which edge of a segment faces the
// next row and which resize cursor is shown.
bool y_down()
{
    return (plot_job().params.flags & PPF_ROWS_FROM_TOP) != 0;
}

// Reads the current tools first, so that settings not named here keep their values. A pen width of
// 0 makes the pen hollow: a rectangle is then filled without an outline. The tools stay changed
// afterwards, so callers that must not disturb them save and restore them.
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

// Takes each point horizontal first, while PNT holds the vertical coordinate first; the exchange
// happens here.
void line(WINDOW win, int h0, int v0, int h1, int v1)
{
    xvt_dwin_draw_set_pos(win, PNT{short(v0), short(h0)});
    xvt_dwin_draw_line(win, PNT{short(v1), short(h1)});
}

// The strip filled with a black diagonal cross hatch.
void hatch(WINDOW win, RCT r)
{
    // The clip goes back to the preview area and not to none, because plotwin_draw_segments goes
    // on drawing lines and outlines under that clip.
    const RCT kept = plotwin_state().preview_area;
    // One pixel wider and taller than the strip, so that what is drawn on its right and bottom
    // edges is not cut off.
    RCT clip = r;
    clip.right = short(clip.right + 1);
    clip.bottom = short(clip.bottom + 1);
    xvt_dwin_set_clip(win, &clip);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Each line runs h pixels sideways over the full height, so it stands at 45 degrees. Starting
    // at -h covers the corner that lines starting inside the strip would miss; the clip cuts what
    // overhangs. With w = 10 and h = 20, d takes -20, -14, -8, -2, 4 and 10: six crossing pairs.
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
    // Back to copy mode, or whatever is drawn next with these tools would invert as well.
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
}

// The frames of all copies in inverting mode: what a drag shows.
void invert_frames()
{
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN) return;
    // The frames follow from the job's values at the moment of the call. To erase them, this must
    // run before those values change; a drag step therefore inverts, changes the job and inverts
    // again.
    const PlotPreviewLayout l = layout_of();
    const PlotPlace p = plotwin_place();
    xvt_dwin_set_clip(win, &plotwin_state().preview_area);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_XOR);
    // A copy count of 0 still gives one frame.
    for (int r = 0; r < std::max(1, p.copies_y); ++r)
        for (int c = 0; c < std::max(1, p.copies_x); ++c) {
            const RCT f = plotwin_frame_rect(l, p, y_down(), c, r);
            xvt_dwin_draw_rect(win, &f);
        }
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    xvt_dwin_set_clip(win, nullptr);
}

// Sends a draw event for the document and the plot window. The record lives on the stack, so its
// address is good only until bus_broadcast returns.
void broadcast_draw(uint32_t code, DocContext* doc)
{
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    rec.win = plotwin_state().win;
    bus_broadcast(code, &rec, 0);
}

// Tests against the grid as it stands now. A column or row of -1, which the drawing functions take
// as "all", is no segment.
bool is_segment(int column, int row)
{
    return column >= 0 && row >= 0 && column < plot_job().params.seg_columns && row < plot_job().params.seg_rows;
}

// The selection array belongs to the tiling as it stands.
bool selection_current()
{
    // The array is indexed by row * columns + column, so a changed grid gives its entries another
    // meaning: with 2 columns index 2 is column 0 of row 1, with 3 columns it is column 2 of row
    // 0. Clicking and resetting therefore leave the array alone when the counts differ.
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
    // Exchanging x and y is itself a reflection, so a rotation alone needs the mirroring to become
    // a true quarter turn, and with both set the two mirrorings cancel. For a mirror width of 100
    // the point (30, 10) becomes (70, 10) when mirrored, (10, 70) when rotated and (10, 30) when
    // both.
    if (plot_job().output.mirror != plot_job().output.axis_swap) q.x = plot_job().params.mirror_width - q.x;
    if (plot_job().output.axis_swap) std::swap(q.x, q.y);
    return q;
}

// Stands in for the context's move_to while draw_objects paints. The point is placed on the media
// first and then goes to the collector that g_fill_sink names.
void preview_move(DocContext* doc, const PathPoint* pt)
{
    PathPoint q = on_media(pt);
    // Set on the copy, so the document's own point keeps its code. preview_draw passes the code on
    // as it came.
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
        // The frame comes first, because the handles are calculated from it.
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
    // The document named in the job's parameters goes before the one handed in.
    DocContext* doc = plot_job().params.plot_doc ? plot_job().params.plot_doc : plot_copy;
    WINDOW win = plotwin_state().win;
    if (!doc || win == NULL_WIN) return;
    const PlotPlace p = plotwin_place();
    double w, h;
    plotwin_media_size(p, &w, &h);
    // These three are the divisors of the view's scale below. Written as negated comparisons, the
    // tests also turn away values that are not a number.
    if (!(w > 0) || !(h > 0) || !(p.scale > 0)) return;
    // Everything changed in the context is kept here and put back after painting. A new change to
    // the context below needs its own copy, or the document's window would go on with the
    // preview's setting.
    const WINDOW kept_window = doc->window;
    const ViewTransform kept_view = doc->view;
    const DrawCallbacks kept_draw = doc->draw;
    const uint32_t kept_kind = doc->kind, kept_view_flags = doc->view_flags;
    doc->window = win;
    doc->kind |= WINKIND_PLOT_DOCUMENT;
    doc->view_flags &= ~uint32_t(VIEW_CACHE);
    doc->view.client_rect = frame;
    // on_media exchanges x and y for a rotated job, so the origin has to be exchanged as well.
    doc->view.origin_x = p.rotate ? plot_job().params.job_origin_y : plot_job().params.job_origin_x;
    doc->view.origin_y = p.rotate ? plot_job().params.job_origin_x : plot_job().params.job_origin_y;
    // Pixels per document unit. A frame 200 pixels wide for a width of 100 at job scale 2 gives
    // 200 / (100 * 2) = 1.
    doc->view.scale_x = (frame.right - frame.left) / (w * p.scale);
    doc->view.scale_y = (frame.bottom - frame.top) / (h * p.scale);
    doc->draw.move_to = preview_move;
    doc->draw.draw_to = preview_draw;
    g_fill_sink = !plot_job().params.preview;
    // One pixel more on each side lets objects reach the frame's line; the intersection keeps them
    // inside the preview area.
    RCT clip = frame;
    xvt_rect_inflate(&clip, 1, 1);
    xvt_rect_intersect(&clip, &clip, &plotwin_state().preview_area);
    xvt_dwin_set_clip(win, &clip);
    broadcast_draw(EV_PLOT_PREVIEW_DOC_BEGIN, doc);
    // Hands the same mapping that the move and draw callbacks use to the view's fills, for the
    // time of this paint. It is cleared right after, so that later painting is not placed like the
    // job.
    view_fill_set_place(on_media);
    doc_paint(doc, 1);
    view_fill_set_place(nullptr);
    broadcast_draw(EV_PLOT_PREVIEW_DOC_END, doc);
    doc->window = kept_window;
    doc->view = kept_view;
    doc->draw = kept_draw;
    doc->kind = kept_kind;
    doc->view_flags = kept_view_flags;
    g_fill_sink = false;
    xvt_dwin_set_clip(win, &plotwin_state().preview_area);
    // Comes after the context is restored, so the outlines' frames, handles and boxes are
    // calculated with the document's own view and not with the job frame's.
    obj_iterate(doc, nullptr, OIT_NO_RECT, refresh_outline, nullptr);
}

}  // namespace

// Also leaves an empty rectangle for a column or row outside the grid. It returns the pointer it
// was given, so a call can stand inside another call's arguments.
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
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN) return;
    const PlotPreviewLayout l = layout_of();
    const PlotPlace p = plotwin_place();
    // With both indices given, the loops below run once, for that copy; otherwise they run over
    // all copies.
    const bool one = column >= 0 && row >= 0;
    const DRect& m = p.margins;
    // Margins of up to 0.001 on all four sides count as none and get no rectangle.
    const bool margins = m.top > 0.001 || m.left > 0.001 || m.bottom > 0.001 || m.right > 0.001;
    xvt_dwin_set_clip(win, &plotwin_state().preview_area);
    DRAW_CTOOLS kept{};
    xvt_dwin_get_draw_ctools(win, &kept);
    for (int r = one ? row : 0; r < (one ? row + 1 : std::max(1, p.copies_y)); ++r)
        for (int c = one ? column : 0; c < (one ? column + 1 : std::max(1, p.copies_x)); ++c) {
            const RCT f = plotwin_frame_rect(l, p, y_down(), c, r);
            // A single copy is filled dark grey, while the frames of all copies are outlines.
            if (one)
                set_tools(win, PAT_SOLID, kFrameDarkGrey, 1, kBlack, M_COPY);
            else
                set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
            xvt_dwin_draw_rect(win, &f);
            if (draw_objects) {
                // Painting the objects may leave other tools behind, and set_tools carries over
                // whatever it does not set itself.
                DRAW_CTOOLS tools{};
                xvt_dwin_get_draw_ctools(win, &tools);
                ::draw_objects(plot_copy, f);
                xvt_dwin_set_draw_ctools(win, &tools);
            }
            // The mouse works on the first copy only. Its frame and handle are recorded as drawn,
            // so the hit tests agree with the screen; drawing a single other copy leaves them
            // unchanged.
            if (c == 0 && r == 0) {
                plotwin_state().first_frame = f;
                plotwin_state().resize_handle =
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
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN) return;
    // While a job runs the grid is used as it stands. Otherwise it is calculated anew, and the
    // counts from the first call are checked against the limit before the second call is made.
    if (!plot_job().output.running) {
        calc_segments(plot_copy, 0);
        if (plot_job().params.seg_columns > PLOT_MAX_SEGMENTS || plot_job().params.seg_rows > PLOT_MAX_SEGMENTS) return;
        if (!calc_segments(plot_copy, 1)) return;
    }
    const int cols = plot_job().params.seg_columns, rows = plot_job().params.seg_rows;
    // A job that fits one segment has no grid to show.
    if (cols * rows <= 1 || !plot_job().params.seg_table) return;
    xvt_dwin_set_clip(win, &plotwin_state().preview_area);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    RCT first{}, last{};
    // The rows may run up or down the window, so the grid's vertical extent is taken from both
    // corner segments.
    plotwin_segment_rect(&first, 0, 0);
    plotwin_segment_rect(&last, cols - 1, rows - 1);
    const int top = std::min(first.top, last.top), bottom = std::max(first.bottom, last.bottom);
    // Neighbours that share an edge get one line there; where the edges differ, the strip between
    // them is hatched. A right edge at 120 and a next left edge at 114 give a strip from 114 to
    // 120.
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
        // With rows counted from the top, the bottom of row j faces the top of row j + 1;
        // otherwise its top faces that row's bottom.
        const int edge_b = y_down() ? b.top : b.bottom;
        if (edge_a == edge_b)
            line(win, first.left, edge_a, last.right, edge_a);
        else
            hatch(win, RCT{short(std::min(edge_a, edge_b)), first.left, short(std::max(edge_a, edge_b)), last.right});
    }
    const int16_t* sel = plot_job().output.seg_select;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // A given segment is outlined whether selected or not. Without one the selection
            // decides, and a missing array means nothing is selected.
            const bool asked = column >= 0 && row >= 0 ? c == column && r == row : sel && sel[r * cols + c];
            if (!asked) continue;
            RCT s{};
            invert_outline(win, *plotwin_segment_rect(&s, c, r));
        }
    // The segment being plotted is shown inverted, in the same way as plotwin_invert_segment draws
    // it, so a later call of that function turns it back.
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
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN) return;
    broadcast_draw(EV_PLOT_PREVIEW_BEGIN, plot_copy);
    DRAW_CTOOLS kept{};
    xvt_dwin_get_draw_ctools(win, &kept);
    const RCT a = plotwin_state().preview_area;
    // The white ground reaches 5 pixels past the area on each side, so an area from 100 to 300 is
    // cleared from 95 to 305. It has to be drawn before the clip is set to the area.
    RCT around{short(a.top - 5), short(a.left - 5), short(a.bottom + 5), short(a.right + 5)};
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_draw_rect(win, &around);
    // A dimensioning choice the side panel does not show is none.
    if (plotwin_side_item_hidden(PSP_MEASURE)) plot_job().params.measure = 0;
    plotwin_job_margins(plot_job().params.plot_doc ? plot_job().params.plot_doc : plot_copy);
    plotwin_totals();
    const PlotPreviewLayout l = plotwin_preview_layout(a, plotwin_place(), plotwin_media());
    // Scale and media rectangle must be stored before anything is drawn: layout_of reads them for
    // the frames, the segments and the drags that follow.
    plotwin_state().preview_scale = l.k;
    plotwin_state().media_rect = l.media;
    const int unit = plot_copy ? plot_copy->unit : 0;
    // 1 / k is the length one pixel stands for, 0.5 at a scale of 2. The step therefore changes
    // with the preview's scale; plotwin_move_track hands it on for placing the dragged job.
    plotwin_state().snap_step = view_ruler_step(1 / l.k, unit);
    xvt_dwin_set_clip(win, &a);
    set_tools(win, PAT_SOLID, kMediaGrey, 0, kMediaGrey, M_COPY);
    xvt_dwin_draw_rect(win, &l.media);
    plotwin_draw_job(plot_copy, -1, -1, plot_job().show_objects);
    // plotwin_draw_job ends without a clip, so it is set again before the handle, whose rectangle
    // that call has just recorded.
    xvt_dwin_set_clip(win, &a);
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_draw_rect(win, &plotwin_state().resize_handle);
    plotwin_draw_segments(plot_copy, -1, -1);
    xvt_dwin_set_draw_ctools(win, &kept);
    xvt_dwin_set_clip(win, nullptr);
    if (!plot_job().output.running) plotwin_refresh_segments(plot_copy);
    broadcast_draw(EV_PLOT_PREVIEW_END, plot_copy);
}

void plotwin_invert_segment(int column, int row)
{
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN || !is_segment(column, row)) return;
    // A repaint still pending would otherwise come after the inversion and paint over it, and the
    // next inversion would then no longer undo this one.
    xvt_dwin_update(win);
    RCT s{};
    plotwin_segment_rect(&s, column, row);
    xvt_dwin_set_clip(win, &plotwin_state().preview_area);
    set_tools(win, PAT_SOLID, kBlack, 0, kBlack, M_XOR);
    xvt_dwin_draw_rect(win, &s);
    set_tools(win, PAT_HOLLOW, kBlack, 1, kBlack, M_COPY);
    xvt_dwin_set_clip(win, nullptr);
}

void plotwin_toggle_segment(DocContext*, const EVENT* ev)
{
    const int cols = plot_job().params.seg_columns, rows = plot_job().params.seg_rows;
    if (!selection_current()) return;
    // The first segment that contains the point takes the click. Where segments overlap, that is
    // the one with the lowest column, then the lowest row.
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            RCT s{};
            if (!plotwin_rect_has(*plotwin_segment_rect(&s, c, r), ev->v.mouse.where)) continue;
            std::vector<int16_t> changed(size_t(cols) * size_t(rows));
            plotwin_click_segment(plot_job().output.seg_select, cols, rows, c, r, ev->v.mouse.control, changed.data());
            if (plotwin_state().win != NULL_WIN) {
                xvt_dwin_set_clip(plotwin_state().win, &plotwin_state().preview_area);
                // Only segments whose state changed are inverted: outlines appear on newly
                // selected ones and vanish from the others. The index runs row by row; with 3
                // columns, 7 is column 1 of row 2.
                for (int i = 0; i < cols * rows; ++i)
                    if (changed[size_t(i)])
                        invert_outline(plotwin_state().win, *plotwin_segment_rect(&s, i % cols, i / cols));
                xvt_dwin_set_clip(plotwin_state().win, nullptr);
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
    // Repaints the area instead of inverting the outlines one by one, and does so even when the
    // selection was left alone.
    if (plotwin_state().win != NULL_WIN) xvt_dwin_invalidate_rect(plotwin_state().win, &plotwin_state().preview_area);
}

// ---------------------------------------------------------------- drags

namespace {

// Side-panel items that show a dragged value as a plain number.
constexpr int32_t kPositionItems[] = {PSP_POS_X, PSP_POS_Y};
// The calls of plotwin_drag_items pass the lengths of these two lists as plain numbers, 2 and 3; a
// changed list needs its calls changed too.
constexpr int32_t kSizeItems[] = {PSP_HEIGHT, PSP_WIDTH, PSP_SCALE};

// Keeps the values the drag starts from and inverts the frames once, so that the first tracking
// step has something to erase. Until end_drag, one inversion stays on the screen between events.
void begin_drag(int32_t mode, double a, double b)
{
    plotwin_state().drag_mode = mode;
    plotwin_state().drag_start[0] = a;
    plotwin_state().drag_start[1] = b;
    plotwin_state().last = plotwin_state().press;
    xvt_win_set_cursor(plotwin_state().win, PLOTWIN_CURSOR_MOVE);
    invert_frames();
}

void end_drag(DocContext* plot_copy)
{
    plotwin_state().drag_mode = PLOTWIN_DRAG_CLICK;
    xvt_win_set_cursor(plotwin_state().win, CURSOR_ARROW);
    xvt_app_process_pending_events();
    // Takes away the inversion left by the last step, or by begin_drag when no step followed.
    invert_frames();
    plotwin_show_values();
    if (plotwin_state().win != NULL_WIN) {
        // During the drag only the frames moved; the objects, segments, handle and first frame are
        // brought to the new values by this redraw.
        xvt_dwin_invalidate_rect(plotwin_state().win, &plotwin_state().preview_area);
        xvt_dwin_update(plotwin_state().win);
    }
    // Cleared only after the redraw, which still finds the old value.
    plot_job().params.test_shift = 0;
    (void)plot_copy;
}

}  // namespace

void plotwin_move_begin(DocContext*, const EVENT*)
{
    begin_drag(PLOTWIN_DRAG_MOVE, plot_job().output.job_pos_x, plot_job().output.job_pos_y);
    plotwin_drag_items(kPositionItems, 2, true);
}

void plotwin_move_track(DocContext* plot_copy, const EVENT* ev)
{
    invert_frames();
    // Calculated from the start position and the whole way since the press, not from the previous
    // step, so rounding does not add up over a long drag.
    const DPoint pos =
        plotwin_move_position(plotwin_state().drag_start[0], plotwin_state().drag_start[1], plotwin_state().press,
                              ev->v.mouse.where, layout_of().k, plotwin_state().snap_step, plotwin_media());
    plot_job().output.job_pos_x = pos.x;
    plot_job().output.job_pos_y = pos.y;
    calc_segments(plot_copy, 0);
    invert_frames();
    plotwin_show_drag_values(plot_copy, PLOTWIN_DRAG_MOVE);
}

void plotwin_move_end(DocContext* plot_copy, const EVENT*)
{
    plotwin_drag_items(kPositionItems, 2, false);
    end_drag(plot_copy);
}

void plotwin_resize_begin(DocContext*, const EVENT*)
{
    const PlotPlace p = plotwin_place();
    // Width and height change places for a rotated job: 200 by 100 starts the drag with 100 and
    // 200.
    begin_drag(PLOTWIN_DRAG_RESIZE, p.rotate ? p.job_height : p.job_width, p.rotate ? p.job_width : p.job_height);
    plotwin_drag_items(kSizeItems, 3, true);
}

void plotwin_resize_track(DocContext* plot_copy, const EVENT* ev)
{
    invert_frames();
    const PlotResize r =
        plotwin_resize_result(plotwin_place(), plotwin_state().drag_start[0], plotwin_state().drag_start[1],
                              plotwin_state().press, ev->v.mouse.where, layout_of().k, y_down());
    // Scale, width and height come from one result and are set together, before the segments and
    // totals are calculated from them.
    plot_job().params.scale = r.scale;
    plot_job().params.job_width = r.job_width;
    plot_job().params.job_height = r.job_height;
    calc_segments(plot_copy, 0);
    plotwin_totals();
    invert_frames();
    plotwin_show_drag_values(plot_copy, PLOTWIN_DRAG_RESIZE);
}

void plotwin_resize_end(DocContext* plot_copy, const EVENT*)
{
    plotwin_drag_items(kSizeItems, 3, false);
    end_drag(plot_copy);
}

// ---------------------------------------------------------------- mouse

namespace {

void pointer_shape(PNT pt)
{
    int cursor = CURSOR_ARROW;
    // The handle is tested before the frame, as in drag_to, so the cursor announces the drag that
    // a press there would start.
    if (plotwin_rect_has(plotwin_state().resize_handle, pt))
        cursor = y_down() ? PLOTWIN_CURSOR_RESIZE_DOWN : PLOTWIN_CURSOR_RESIZE;
    else if (plotwin_rect_has(plotwin_state().first_frame, pt))
        cursor = PLOTWIN_CURSOR_MOVE;
    xvt_win_set_cursor(plotwin_state().win, cursor);
}

void drag_to(DocContext* plot_copy, const EVENT* ev)
{
    PlotWinState& w = plotwin_state();
    const PNT pt = ev->v.mouse.where;
    // A move event without a change of place would only erase the frames and draw them again.
    if (pt.h == w.last.h && pt.v == w.last.v) return;
    if (w.drag_mode == PLOTWIN_DRAG_MOVE) {
        plotwin_move_track(plot_copy, ev);
    } else if (w.drag_mode == PLOTWIN_DRAG_RESIZE) {
        // Either direction alone is enough to start a drag. This event only begins it; the job
        // itself changes from the next move on.
        plotwin_resize_track(plot_copy, ev);
    } else if (std::abs(pt.h - w.press.h) >= PLOT_DRAG_START || std::abs(pt.v - w.press.v) >= PLOT_DRAG_START) {
        // The point of the press decides, not the present one, which may have left the small
        // handle already. A press on neither leaves the mode at click, so its release still
        // selects a segment, at the point of release.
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
    PlotWinState& w = plotwin_state();
    if (plot_job().output.running) return 0;
    const PNT pt = ev->v.mouse.where;
    switch (ev->type) {
    case E_MOUSE_DOWN:
        // The handle is tested as well because it can reach beyond the preview area.
        if (!plotwin_rect_has(w.preview_area, pt) && !plotwin_rect_has(w.resize_handle, pt)) return 0;
        w.press = w.last = pt;
        w.dragging = 1;
        w.drag_mode = PLOTWIN_DRAG_CLICK;
        // Keeps moves and the release coming to this window when the pointer leaves it. The
        // release of the button below gives the pointer free again.
        xvt_win_trap_pointer(plotwin_state().win);
        return 1;
    case E_MOUSE_MOVE:
        if (w.dragging)
            drag_to(plot_copy, ev);
        else
            pointer_shape(pt);
        return 1;
    case E_MOUSE_UP:
        // A release whose press was not taken here is left to others.
        if (!w.dragging) return 0;
        xvt_win_release_pointer();
        if (w.drag_mode == PLOTWIN_DRAG_MOVE)
            plotwin_move_end(plot_copy, ev);
        else if (w.drag_mode == PLOTWIN_DRAG_RESIZE)
            plotwin_resize_end(plot_copy, ev);
        else
            plotwin_toggle_segment(plot_copy, ev);
        // Reset after the drag's end or the click has been handled; from then on moves set the
        // pointer's shape again.
        w.dragging = 0;
        return 1;
    default:
        return 0;
    }
}
