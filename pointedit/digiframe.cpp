// The point editor's editor frame and scale frame.
#include "pointedit/digiframe.h"

#include "platform/toolkit/drawkeep.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/dlg.h"
#include "pointedit/digi.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/statusface.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/undo.h"
#include "document/view.h"
#include "platform/os/bytes.h"
#include "document/guide.h"
#include "document/docdialog.h"

namespace {

DigiState* S()
{
    return digi_state();
}

// Unlike window_of in the overlay code this reads doc unchecked, so callers test it first.
WINDOW win_of(DocContext* doc)
{
    return static_cast<WINDOW>(doc->window);
}

// The drag of a handle: the fixed point, the handle, the frame when the
// drag started, the unscaled window points of the selected loops (one
// polyline per run) and the current factors.
struct ScaleDrag {
    double fixed_x = 0, fixed_y = 0;
    int column = 0, row = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
    int32_t screen_count = 0;
    double sx = 1, sy = 1;
    std::vector<PNT> screen;
    std::vector<int> run_counts;
    bool band = false;  // the band is on the screen
};
// There is one drag at a time, owned here: digi_scale_begin creates it, after deleting one left
// over, and digi_scale_release deletes it. Null means that no handle is being dragged.
ScaleDrag* drag = nullptr;

void invalidate_all(DocContext* doc)
{
    if (doc->window) xvt_dwin_invalidate_rect(win_of(doc), nullptr);
}

void write_frame(DocContext* doc)
{
    ByteWriter w;
    const DRect& f = S()->frame;
    // Six values of 8 bytes, 48 in all. digi_undo_restore_frame reads them back by fixed offsets,
    // so the order here and there must stay the same.
    for (double v : {f.bottom, f.left, f.top, f.right, S()->frame_extra[0], S()->frame_extra[1]}) w.le_f64(v);
    undo_write_raw(doc, w.data().data(), int32_t(w.size()));
}

PNT to_screen(DocContext* doc, double x, double y)
{
    PathPoint p{PT_LINE, x, y};
    PNT s{};
    // With grow 0 the point goes to the local variable, and the editor's screen buffer is left
    // alone.
    digi_to_screen(doc, &p, &s, 1, 0, 0);
    return s;
}

// The band: each run's window points scaled about the fixed point.
void draw_band(DocContext* doc)
{
    if (!drag || !doc->window) return;
    const PNT f = to_screen(doc, drag->fixed_x, drag->fixed_y);
    std::vector<PNT> out(drag->screen.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const PNT p = drag->screen[i];
        // Scaling happens in window pixels: with the fixed point at h = 100 and sx = 1.5, a point
        // at 140 moves to 160. The clamp comes before the conversion to short, which could not
        // hold the result of a large factor.
        out[i].h = short(std::clamp((p.h - f.h) * drag->sx + f.h, -32000.0, 32000.0));
        out[i].v = short(std::clamp((p.v - f.v) * drag->sy + f.v, -32000.0, 32000.0));
    }
    size_t at = 0;
    for (int n : drag->run_counts) {
        digi_draw_loop(win_of(doc), out.data() + at, n, DIGI_COLOUR_TOOL_MARK, nullptr);
        at += size_t(n);
    }
    drag->band = !drag->band;
}

// A factor of the drag along one axis; a collapsed axis (no extent
// between the start and the fixed point) keeps 1.
double factor(double pointer, double fixed, double start)
{
    // The ratio of the pointer's distance from the fixed point now to that at the start. Fixed 10
    // and start 50 give 2 for a pointer at 90 and -1 at -30, where the shape is mirrored.
    const double d = start - fixed;
    if (std::fabs(d) < 1e-9) return 1.0;
    return (pointer - fixed) / d;
}

}  // namespace

// ---------------------------------------------------------------- editor frame

int digi_fit_size(DocContext* doc)
{
    if (!doc || !S()) return 0;
    DRect box{};
    if (guide_margin_box(doc, &box) != 0) return 0;
    // The old frame has to be stored before the assignment and the new one after it, as
    // digi_undo_frame writes whatever the state holds at the time of the call.
    digi_undo_frame(doc, 0);
    S()->frame = box;
    digi_undo_frame(doc, 1);
    invalidate_all(doc);
    doc_set_modified(doc, 1);
    return 0;
}

void digi_undo_frame(DocContext* doc, int after)
{
    if (!doc || !S()) return;
    // One undo entry holds two sections: the first call opens the entry and writes the old frame
    // under mark 1, the second adds the new frame under mark 2. The calls must come in this order.
    if (!after) {
        undo_push(doc, DIGI_UNDO_FIT_SIZE, digi_undo_restore_frame);
        undo_mark(doc, 1);
    } else {
        undo_mark(doc, 2);
    }
    write_frame(doc);
}

int16_t digi_undo_restore_frame(DocContext* doc, UndoEntry*, int mode)
{
    if (!doc || !S()) return 0;
    // Mode 1 reads the section with the old frame, other modes the one with the new frame.
    undo_seek(doc, mode == 1 ? 1 : 2);
    uint8_t raw[DIGI_FRAME_STORED_SIZE];
    // Length and read are both checked before the frame is touched, so a short entry leaves the
    // current frame whole. A negative count is not taken as a shortage here.
    if (undo_read_left(doc) >= 0 && undo_read_left(doc) < DIGI_FRAME_STORED_SIZE) {
        undo_read_fail(doc);
        return 0;
    }
    if (undo_read_raw(doc, raw, DIGI_FRAME_STORED_SIZE) != DIGI_FRAME_STORED_SIZE) {
        undo_read_fail(doc);
        return 0;
    }
    DRect& f = S()->frame;
    f.bottom = get_le_f64(raw);
    f.left = get_le_f64(raw + 8);
    f.top = get_le_f64(raw + 16);
    f.right = get_le_f64(raw + 24);
    S()->frame_extra[0] = get_le_f64(raw + 32);
    S()->frame_extra[1] = get_le_f64(raw + 40);
    // The modified mark that follows the restore takes the frame from the
    // margin guides again: they go with it, or the step would undo
    // nothing.
    if (doc->guides) guide_move_margin_guides(doc, f.top, f.left, f.bottom, f.right, 1);
    invalidate_all(doc);
    return 1;
}

int16_t digi_check_frame(DocContext* doc)
{
    if (!doc || !S()) return 0;
    double w = S()->frame.right - S()->frame.left, h = S()->frame.top - S()->frame.bottom;
    if ((w == 0 || h == 0) && S()->object) S()->object->flags |= DIGI_OBJF_FLAT_FRAME;
    // The replacement is local and the stored frame keeps its zero. A width of 0 with height 20
    // thus passes, with the flat flag set on the object, while a width of -5 brings the message.
    if (w == 0) w = 0.0001;
    if (h == 0) h = 0.0001;
    if (w > 0 && h > 0) return 1;
    dlg_message_res(DIGI_STR_BAD_FRAME);
    return 0;
}

// ---------------------------------------------------------------- scale frame

int16_t digi_scale_frame_draw(DocContext* doc, int erase)
{
    if (!doc || !S()) return 0;
    // Erasing is the same drawing again, so it is done only while the frame is on the screen. The
    // sides must still be those it was drawn with: callers erase first and change them afterwards.
    if ((!erase || S()->scale_drawn) && doc->window) {
        const PNT a = to_screen(doc, S()->scale_left, S()->scale_top);
        const PNT b = to_screen(doc, S()->scale_right, S()->scale_bottom);
        // The corners are sorted because a drag past the fixed point swaps left with right or top
        // with bottom.
        const short l = std::min(a.h, b.h), r = std::max(a.h, b.h), t = std::min(a.v, b.v), bo = std::max(a.v, b.v);
        const PNT box[5] = {{t, l}, {t, r}, {bo, r}, {bo, l}, {t, l}};
        // digi_draw_loop sets no clip of its own, so the box is clipped here; the handle marks
        // clip themselves.
        const XvtDrawKeep kept(win_of(doc));
        kept.clip_within(doc->view.client_rect);
        digi_draw_loop(win_of(doc), box, 5, DIGI_COLOUR_TOOL_MARK, nullptr);
        const short mh = short((l + r) / 2), mv = short((t + bo) / 2);
        const PNT handles[8] = {{t, l}, {t, mh}, {t, r}, {mv, r}, {bo, r}, {bo, mh}, {bo, l}, {mv, l}};
        for (const PNT& h : handles) digi_draw_tool_mark(doc, 4, h, 1);
    }
    S()->scale_drawn = erase ? 0 : 1;
    return S()->scale_drawn;
}

int16_t digi_scale_frame_calc(DocContext* doc)
{
    DigiLoopTable* t = S() ? digi_table(S()->object) : nullptr;
    if (!doc || !t) return 0;
    digi_scale_frame_draw(doc, 1);
    double l = DIGI_EMPTY_MIN, b = DIGI_EMPTY_MIN, r = DIGI_EMPTY_MAX, top = DIGI_EMPTY_MAX;
    int16_t any = 0;
    for (uint32_t i = 0; i < t->count; ++i) {
        const DigiLoop& lp = t->loops[i];
        if (!(lp.flags & DLF_SELECTED)) continue;
        any = 1;
        l = std::min(l, lp.xmin), r = std::max(r, lp.xmax);
        b = std::min(b, lp.ymin), top = std::max(top, lp.ymax);
    }
    // With nothing selected the sides keep the empty values, and the frame stays hidden.
    S()->scale_left = l, S()->scale_right = r, S()->scale_bottom = b, S()->scale_top = top;
    if (any) digi_scale_frame_draw(doc, 0);
    doc_set_modified(doc, 1);
    return any;
}

void digi_scale_begin(DocContext* doc, int column, int row)
{
    if (!doc || !S()) return;
    delete drag;
    drag = new (std::nothrow) ScaleDrag{};
    if (!drag) {
        dlg_no_memory();
        return;
    }
    doc->interaction = IA_SCALE;
    drag->column = column, drag->row = row;
    // With Control held the centre stays in place, otherwise the side opposite the handle does:
    // column 0 fixes the right side, column 2 the left. A middle handle gets a side as well, which
    // has no effect because digi_scale_drag keeps that axis at 1.
    if (doc->control_down) {
        drag->fixed_x = (S()->scale_left + S()->scale_right) / 2;
        drag->fixed_y = (S()->scale_bottom + S()->scale_top) / 2;
    } else {
        drag->fixed_x = column == 0 ? S()->scale_right : S()->scale_left;
        drag->fixed_y = row == 0 ? S()->scale_top : S()->scale_bottom;
    }
    // The factors are measured from where the pointer was pressed, not from the exact handle, so
    // the frame does not jump on the first move.
    S()->scale_start = doc->pointer;
    drag->left = S()->scale_left, drag->right = S()->scale_right;
    drag->top = S()->scale_top, drag->bottom = S()->scale_bottom;
    if (S()->groups) digi_groups_free();
    const int n = digi_groups_from_loops(doc);
    drag->screen.reserve(size_t(n));
    for (int g = 0; g < S()->group_count; ++g) {
        const DigiGroup& run = S()->groups[g];
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(S()->object, run.loop, &pts);
        // A run that could not be locked counts 0 points but still gets its entries, so run_counts
        // stays in step with the groups.
        const int count = pts ? int(S()->table.loops[run.loop].count) : 0;
        const size_t at = drag->screen.size();
        drag->screen.resize(at + size_t(count));
        // The target is taken after the resize, which may move the vector's memory. The points go
        // to the drag's own vector because the shared screen buffer is overwritten whenever loops
        // are drawn.
        if (count > 0) digi_to_screen(doc, pts, drag->screen.data() + at, count, 0, 0);
        S()->groups[g].screen_offset = int32_t(at);
        S()->groups[g].screen_count = count;
        drag->run_counts.push_back(count);
        digi_release_loop(S()->object, idx, 0);
    }
    drag->screen_count = int32_t(drag->screen.size());
    // Bit 0x1 stands until the first call of digi_scale_drag.
    S()->input_flags |= 0x1;
}

int digi_scale_apply(DocContext* doc, double old_x, double old_y, double new_x, double new_y, double fx, double fy)
{
    DigiLoopTable* t = S() ? digi_table(S()->object) : nullptr;
    if (!doc || !t) return 1;
    // One factor that is infinite or not a number resets both to 1, so no such value reaches the
    // points.
    if (!std::isfinite(fx) || !std::isfinite(fy)) fx = fy = 1.0;
    S()->pending_dx = S()->pending_dy = 0;
    digi_undo_loops_begin(doc, 1, DIGI_UNDO_SCALE);
    DRect area = digi_empty_bounds();
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!(t->loops[i].flags & DLF_SELECTED)) continue;
        // The old outline is removed while the points are still unchanged; afterwards it could no
        // longer be drawn in the same place.
        if (t->loops[i].flags & DLF_VISIBLE) digi_xor_loops(doc, int(i), 1, 1);
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(S()->object, int(i), &pts);
        if (idx < 0 || !pts) continue;
        // The area collects the loop's bounds before and after the change, so the repaint covers
        // both places.
        digi_add_loop_bounds(&area, int(i));
        for (uint32_t k = 0; k < t->loops[i].count; ++k) {
            // The point at old lands on new: with old_x = new_x = 10 and fx = 2, x = 15 becomes
            // 20.
            pts[k].x = (pts[k].x - old_x) * fx + new_x;
            pts[k].y = (pts[k].y - old_y) * fy + new_y;
        }
        // This renews the visibility flag too, so the test below goes by the new position.
        digi_loop_bounds(doc, pts, int(i));
        digi_release_loop(S()->object, idx, DCE_CHANGED);
        if (t->loops[i].flags & DLF_VISIBLE) digi_xor_loops(doc, int(i), 1, 1);
        digi_add_loop_bounds(&area, int(i));
    }
    digi_undo_loops_end(doc, 1);
    doc_set_modified(doc, 1);
    digi_invalidate(doc, &area, 0);
    doc->interaction = IA_NONE;
    return 1;
}

int digi_scale_dialog(DocContext* doc)
{
    if (!doc || !S() || !S()->scale_drawn) return -1;
    const double w = S()->scale_right - S()->scale_left, h = S()->scale_top - S()->scale_bottom;
    // The request is filled with the present position and size, so accepting it unchanged gives
    // factors of 1.
    SizeRequest rq{};
    rq.title = DIGI_STR_SCALE_TITLE;
    rq.flags = SR_TITLE | SR_NO_CONTENT;
    rq.doc = doc;
    rq.x = S()->scale_left, rq.y = S()->scale_bottom;
    rq.base_width = w, rq.height = h, rq.factor = 1.0;
    rq.natural_width = w, rq.natural_height = h;
    if (!doc_point_data(&rq)) return 0;
    // A collapsed side keeps its size.
    const double fx = w != 0 ? rq.base_width * rq.factor / w : 1.0, fy = h != 0 ? rq.height / h : 1.0;
    // The lower left corner is the reference point and moves to the position entered. A frame 100
    // wide with 150 entered and factor 1 is scaled by 1.5.
    digi_scale_apply(doc, S()->scale_left, S()->scale_bottom, rq.x, rq.y, fx, fy);
    digi_scale_frame_calc(doc);
    return 0;
}

void digi_scale_hook(DocContext* doc, int32_t code, UndoEntry*)
{
    // digi_scale_tool installs this while the tool is chosen. Codes without bit 0x2 leave the
    // frame as it is.
    if (code & 0x2) digi_scale_frame_calc(doc);
}

void digi_scale_tool(DocContext* doc, int chosen)
{
    if (!doc || !S()) return;
    if (chosen) {
        undo_set_hook(doc, digi_scale_hook);
        digi_scale_frame_calc(doc);
    } else {
        digi_scale_frame_draw(doc, 1);
        undo_set_hook(doc, nullptr);
    }
}

void digi_scale_factors(double* sx, double* sy)
{
    if (sx) *sx = drag ? drag->sx : 1.0;
    if (sy) *sy = drag ? drag->sy : 1.0;
}

// ---------------------------------------------------------------- pointer

int digi_scale_press(DocContext* doc)
{
    if (!doc || !S()) return 1;
    if (doc->interaction == IA_SCALE) {
        digi_scale_frame_draw(doc, 1);
        return 1;
    }
    // The reach of a handle is given in pixels, and dividing by the scale turns it into document
    // units. The horizontal scale serves for both axes.
    const double tol = DIGI_HANDLE_PIXELS / (doc->view.scale_x > 0 ? doc->view.scale_x : 1.0);
    const double cols[3] = {S()->scale_left, (S()->scale_left + S()->scale_right) / 2, S()->scale_right};
    const double rows[3] = {S()->scale_bottom, (S()->scale_bottom + S()->scale_top) / 2, S()->scale_top};
    int column = -1, row = -1;
    // The first match wins, so on a frame narrower than the reach the left column is taken, and
    // likewise the bottom row.
    for (int i = 0; i < 3 && column < 0; ++i)
        if (std::fabs(doc->pointer.x - cols[i]) <= tol) column = i;
    for (int i = 0; i < 3 && row < 0; ++i)
        if (std::fabs(doc->pointer.y - rows[i]) <= tol) row = i;
    // The three columns and rows give nine places, but the centre has no handle. A hidden frame
    // has none to grab either.
    if (S()->scale_drawn && column >= 0 && row >= 0 && !(column == 1 && row == 1)) {
        digi_scale_begin(doc, column, row);
        return 1;
    }
    bool handled = false;
    const int loop = digi_hit_segment(doc);
    if (loop >= 0) {
        DigiLoop* l = digi_loop(S()->object, loop);
        const bool was = l && (l->flags & DLF_SELECTED);
        if (!doc->shift_down) digi_select_all(doc, 0);
        // Shift toggles the loop that was hit and keeps the others; without Shift it becomes the
        // only selected one.
        digi_select_loop(doc, loop, 0, doc->shift_down ? !was : 1);
        handled = digi_scale_frame_calc(doc) != 0;
    } else if (doc->shift_down) {
        handled = true;
    }
    // This is reached when the click missed without Shift, or when Shift has just deselected the
    // last loop.
    if (!handled) {
        digi_select_loop(doc, loop >= 0 ? loop : -1, 0, 0);
        digi_scale_frame_draw(doc, 1);
    }
    return 1;
}

void digi_scale_drag(DocContext* doc)
{
    if (!doc || !S() || !drag) return;
    const DPoint p = doc->pointer, st = S()->scale_start;
    double sx = 1, sy = factor(p.y, drag->fixed_y, st.y);
    if (drag->column != 1) {
        sx = factor(p.x, drag->fixed_x, st.x);
        // A handle in the middle of a side changes one axis only. A corner keeps the proportions
        // by using the factor of larger magnitude for both: 1.5 and -2 give -2 twice.
        if (drag->row == 1)
            sy = 1;
        else
            sx = sy = std::fabs(sx) >= std::fabs(sy) ? sx : sy;
    } else {
        sx = 1;
    }
    drag->sx = sx, drag->sy = sy;
    digi_scale_frame_draw(doc, 1);
    // The sides are worked out from those at the start of the drag, not from the last step, so
    // rounding does not add up over many moves.
    S()->scale_left = drag->fixed_x + (drag->left - drag->fixed_x) * sx;
    S()->scale_right = drag->fixed_x + (drag->right - drag->fixed_x) * sx;
    S()->scale_bottom = drag->fixed_y + (drag->bottom - drag->fixed_y) * sy;
    S()->scale_top = drag->fixed_y + (drag->top - drag->fixed_y) * sy;
    digi_scale_frame_draw(doc, 0);
    if (S()->input_flags & 0x1)
        S()->input_flags &= ~0x1;
    else if (drag->band)
        draw_band(doc);
    draw_band(doc);
}

void digi_scale_release(DocContext* doc)
{
    if (!doc || !S()) return;
    if (!drag) {
        doc->interaction = IA_NONE;
        return;
    }
    if (!(S()->input_flags & 0x1) && drag->band) draw_band(doc);
    S()->input_flags &= ~0x1;
    // Passing the fixed point as both the old and the new reference keeps it in place while the
    // loops grow or shrink around it.
    digi_scale_apply(doc, drag->fixed_x, drag->fixed_y, drag->fixed_x, drag->fixed_y, drag->sx, drag->sy);
    digi_groups_free();
    delete drag;
    // The pointer is cleared so that a later drag or release call finds no drag, and
    // digi_scale_factors reports 1 again.
    drag = nullptr;
    doc->interaction = IA_NONE;
}
