// The sub-modes of the in-place text editor: the tool switch and the
// slant, line-spacing and move-and-scale frames with their drags and
// numeric entries.
#include "text/teditmode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/colour.h"
#include "core/sysui.h"
#include "core/sysutil.h"
#include "document/doccontext.h"
#include "document/pointerface.h"
#include "document/toolface.h"
#include "document/docdialog.h"
#include "document/object.h"
#include "document/objframe.h"
#include "text/tedit.h"
#include "text/teditattr.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/text.h"
#include "document/view.h"

// The one frame record of the running sub-mode (the session's frame).
struct TeditFrame {
    // The tag says which sub-mode the record belongs to. The slant, spacing and move-and-scale
    // code share this one structure, and frame_for hands it out under a matching tag.
    int32_t submode;  // 42, 63 or 68
    // TEDIT_FRAME_SHOWN flips with the exclusive-or drawing and so tells whether the next draw
    // paints or erases. DRAGGING leaves the handles out, and NO_MOVE lasts from the press to the
    // first drag step.
    int32_t flags;    // TEDIT_FRAME_*
    // Each rectangle is top, left, bottom, right in window pixels, edges included. Slant uses
    // entry 0, spacing 0 and 1 (first and last line), move and scale all three: top middle, top
    // right corner, right middle.
    int16_t handles[3][4];
    // The outline in window pixels as a closed polyline of four corners and the first one again.
    // Erasing repeats these stored points, so they must not change while the outline is on screen.
    PNT pts[5];
    int16_t rect[4];  // the move frame's window rectangle
    // Slant and move-and-scale: the box of the characters (mm, text frame).
    double top, left, bottom, right;
    // The runs, the dialog and the measure field hold the same angle in degrees.
    double angle;  // radians
    // Set at the press to the bottom right corner of the character box; a slant drag measures its
    // angle from here.
    DPoint pivot;  // world
    // Line spacing.
    int32_t first_line, last_line;
    // Height in mm, at the press, from the baseline above the first line down to the baseline of
    // the dragged line. A drag starts only when it is positive, because it is the divisor of the
    // factor.
    double distance;
    // Ratio of the dragged distance to the one at the press; 1.0 leaves the lines where they are.
    double factor;
    // Move and scale.
    int32_t handle;  // the dragged one (-1 none)
    // Offset of a move in window pixels, added after the corners have been projected.
    int32_t move_dh, move_dv;
    // What a scale drag adds to the right edge (scale_b) and to the top edge (scale_c); the left
    // and bottom edges stay.
    double scale_b, scale_c;  // mm
    bool valid;               // the slant or move frame has characters to show
};

namespace {

constexpr double RAD_TO_DEG = 57.2957795131;
constexpr double DEG = 0.017453292519943295;
// Cursors of the drags.
constexpr int CURSOR_SLANT_FRAME = 133;
constexpr int CURSOR_SCALE_FRAME = 132;
constexpr int CURSOR_MOVE_FRAME = 129;
// Editor flags while a frame is shown.
constexpr int32_t FRAME_EDITOR_FLAGS = TEDIT_CARET_BLOCKED | TEDIT_NO_HIGHLIGHT;
// Strings of the numeric entries.
constexpr int STR_SLANT = 2300;
constexpr int STR_SPACING = 2306;

DocObject* text_of(DocContext* doc)
{
    return tedit_object(doc);
}

// Accepts a null state, which several callers rely on. An anchor equal to the caret counts as no
// selection even with the flag set.
bool has_selection(const TextEditState* st)
{
    return st && (st->flags & TEDIT_SELECTION) && st->anchor != st->caret;
}

// The selection can run either way, and the end is exclusive: anchor 7 and caret 3 give 3 and 7,
// that is characters 3 to 6.
void selection(const TextEditState* st, int* first, int* end)
{
    *first = std::min(st->anchor, st->caret);
    *end = std::max(st->anchor, st->caret);
}

WINDOW win_of(DocContext* doc)
{
    return doc ? static_cast<WINDOW>(doc->window) : nullptr;
}

// A world vector into the text frame (inverse matrix).
void to_frame(const TextEditState* st, double dx, double dy, double* fx, double* fy)
{
    *fx = st->inv[0] * dx + st->inv[1] * dy;
    *fy = st->inv[2] * dx + st->inv[3] * dy;
}

// The press point is kept in window pixels and converted at each call, so the result follows the
// view as it is at that moment.
DPoint press_world(DocContext* doc)
{
    return view_window_to_world(doc, doc_press_point(doc));
}

// The pointer's world offset from the press point in the text frame.
void drag_delta(DocContext* doc, const TextEditState* st, double* fx, double* fy)
{
    const DPoint p0 = press_world(doc);
    to_frame(st, doc->pointer.x - p0.x, doc->pointer.y - p0.y, fx, fy);
}

// At least 2 pixels, so that a handle never gets smaller than 5 by 5.
int handle_half()
{
    return std::max<int32_t>(obj_handle_size().half_w, 2);
}

// The vertical edge comes first. A point at h 100, v 50 with a half size of 2 gives 48, 98, 52,
// 102.
void handle_at(PNT p, int16_t out[4])
{
    const int h = handle_half();
    out[0] = int16_t(p.v - h);
    out[1] = int16_t(p.h - h);
    out[2] = int16_t(p.v + h);
    out[3] = int16_t(p.h + h);
}

bool in_handle(const int16_t r[4], PNT p)
{
    return p.v >= r[0] && p.v <= r[2] && p.h >= r[1] && p.h <= r[3];
}

PNT pointer_window(DocContext* doc)
{
    return view_world_to_window(doc, &doc->pointer);
}

// Draws in exclusive or with the window's tools restored afterwards.
struct XorScope {
    // Drawing the same shape twice in this mode restores the pixels beneath, and all the frames
    // are erased that way. The window must not be null; the drawing methods check it before they
    // make a scope.
    DocContext* doc;
    WINDOW win;
    DRAW_CTOOLS tools{};
    RCT clip{};
    explicit XorScope(DocContext* d) : doc(d), win(win_of(d))
    {
        // The tools have to be saved before the mode, pen and brush below are changed, or the
        // destructor would put back the wrong ones.
        xvt_dwin_get_draw_ctools(win, &tools);
        tedit_clip_to_client(doc, &clip);
        xvt_dwin_set_draw_mode(win, M_XOR);
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        CBRUSH hollow{PAT_HOLLOW, COLOR_WHITE};
        xvt_dwin_set_cbrush(win, &hollow);
    }
    ~XorScope()
    {
        tedit_clip_restore(doc, &clip);
        xvt_dwin_set_draw_ctools(win, &tools);
    }
    void polygon(const PNT* pts, int n) const { xvt_dwin_draw_polyline(win, pts, n); }
    void handle(const int16_t r[4]) const
    {
        // A handle is filled without an outline, since a pen crossing the fill in exclusive or
        // would cut its border out again.
        CBRUSH solid{PAT_SOLID, COLOR_BLACK};
        xvt_dwin_set_cbrush(win, &solid);
        CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
        xvt_dwin_set_cpen(win, &none);
        // The stored edges are inclusive, as in_handle tests them, so one pixel is added at the
        // bottom and right.
        const RCT rc{r[0], r[1], int16_t(r[2] + 1), int16_t(r[3] + 1)};
        xvt_dwin_draw_rect(win, &rc);
        // Black pen and hollow brush come back here, so that polygons and handles can be mixed in
        // one scope.
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        CBRUSH hollow{PAT_HOLLOW, COLOR_WHITE};
        xvt_dwin_set_cbrush(win, &hollow);
    }
};

// The characters a slant or move frame covers: the selection, or its part
// on the first line. False without characters.
bool frame_chars(DocContext* doc, TextEditState* st, DocObject* o, int* first, int* last)
{
    int f = 0, e = 0;
    selection(st, &f, &e);
    int line_f = 0, col = 0, line_e = 0;
    tedit_pos_to_line(o, f, &line_f, &col);
    tedit_pos_to_line(o, e, &line_e, &col);
    int l = e - 1;
    // A selection over several lines is cut before the next '\r'. In "ab\rcd" with 1 to 5 selected
    // the scan stops at index 2, and the frame covers index 1 alone.
    if (line_e != line_f) {
        l = f;
        while (l < st->count && st->text[l] != '\r') ++l;
        --l;
    }
    (void)doc;
    *first = f;
    *last = l;
    // A selection that begins on the '\r' itself and goes on to the next line ends up with last
    // below first: no characters, no frame.
    return l >= f;
}

// Joins the character boxes, stored in thousandths of a mm, into one box in mm. Vertical values
// grow upwards, so top is the maximum and bottom the minimum.
bool box_of(TextEditState* st, int first, int last, TeditFrame* r)
{
    // The box starts inside out, so the first character that counts sets all four edges.
    r->top = -1e300, r->left = 1e300, r->bottom = 1e300, r->right = -1e300;
    for (int i = first; i <= last; ++i) {
        const TextEditChar& c = st->chars[i];
        if (c.right <= c.left && c.top <= c.bottom) continue;  // a tab: no box
        r->left = std::min(r->left, c.left * 0.001);
        r->right = std::max(r->right, c.right * 0.001);
        r->bottom = std::min(r->bottom, c.bottom * 0.001);
        r->top = std::max(r->top, c.top * 0.001);
    }
    // Still inside out when every character was skipped, for instance a selection of tabs only.
    return r->left <= r->right;
}

// Replaces the session's record without erasing the old frame from the window, so a frame on
// screen has to be hidden first. Zeroed memory means not shown, not dragging and no offsets. Null
// when memory runs out; the old record is gone then too.
TeditFrame* new_frame(int submode)
{
    std::free(tedit_session().frame);
    tedit_session().frame = static_cast<TeditFrame*>(std::calloc(1, sizeof(TeditFrame)));
    if (tedit_session().frame) {
        tedit_session().frame->submode = submode;
        tedit_session().frame->handle = -1;
        tedit_session().frame->factor = 1.0;
    }
    return tedit_session().frame;
}

// Null when no frame runs or another sub-mode owns it, so that the drag and release handlers do
// not read fields meant for a different frame.
TeditFrame* frame_for(int submode)
{
    return tedit_session().frame && tedit_session().frame->submode == submode ? tedit_session().frame : nullptr;
}

// The frame a press acts on; null, after a beep, when the editor has no
// text or no selection.
TeditFrame* press_frame(DocContext* doc, int submode, TextEditState** st, DocObject** o)
{
    *st = tedit_state(doc);
    *o = text_of(doc);
    // The state and text are handed back through the pointers even when the result is null.
    TeditFrame* r = frame_for(submode);
    if (*st && *o && r && has_selection(*st)) return r;
    sys_beep();
    return nullptr;
}

// Frame begin and end, common to the three frames. A frame begins over a
// selection only; the caret goes while it stands.
bool frame_begin_common(DocContext* doc, int submode)
{
    TextEditState* st = tedit_state(doc);
    // The selection is tested first, so a refused begin leaves an existing record alone. The
    // editor flags are set only once the new record exists; tedit_submode_free takes them away
    // again.
    if (!has_selection(st) || !new_frame(submode)) return false;
    tedit_caret_hide_in(doc);
    st->flags |= FRAME_EDITOR_FLAGS;
    return true;
}

void frame_end_common(DocContext* doc, int submode, void (*draw)(DocContext*, int))
{
    TeditFrame* r = frame_for(submode);
    if (!r) return;
    // Erasing needs the stored geometry and must come before the record is freed. The flag is
    // tested because draw with 0 toggles: on a hidden frame it would paint.
    if (r->flags & TEDIT_FRAME_SHOWN) draw(doc, 0);
    tedit_submode_free(doc);
}

// The release handlers call this even when the state or frame has gone, so that the window does
// not stay in a drag.
void end_drag(DocContext* doc)
{
    doc->interaction = IA_NONE;
    doc_tool_cursor(doc);
}

// The frame is erased for a drag; the first move draws it anew.
void start_drag(DocContext* doc, TeditFrame* r, int interaction, int cursor, void (*draw)(DocContext*, int))
{
    doc->interaction = interaction;
    if (WINDOW w = win_of(doc)) xvt_win_set_cursor(w, cursor);
    // Erase before DRAGGING is set: the frame was drawn with its handles, and under that flag draw
    // would skip them and leave them on the screen.
    if (r->flags & TEDIT_FRAME_SHOWN) draw(doc, 0);
    r->flags |= TEDIT_FRAME_DRAGGING | TEDIT_FRAME_NO_MOVE;
}

// A drag step erases what the last one drew (not before the first move).
void drag_erase(DocContext* doc, TeditFrame* r, void (*draw)(DocContext*, int))
{
    // Has to run before the caller changes points or factor, because the erase repeats the old
    // shape. After the press nothing is on screen, so the first step just drops NO_MOVE.
    if (r->flags & TEDIT_FRAME_NO_MOVE)
        r->flags &= ~TEDIT_FRAME_NO_MOVE;
    else if (r->flags & TEDIT_FRAME_SHOWN)
        draw(doc, 0);
}

// A release after moves: the frame goes, the caller changes the text and
// the frame comes back over the new characters.
bool release_common(DocContext* doc, TeditFrame* r, void (*draw)(DocContext*, int))
{
    end_drag(doc);
    // NO_MOVE still set means a click without a drag step. Both drag flags go before the draw, so
    // the handles are painted again, and false tells the caller to leave the text alone.
    if (r->flags & TEDIT_FRAME_NO_MOVE) {
        r->flags &= ~(TEDIT_FRAME_DRAGGING | TEDIT_FRAME_NO_MOVE);
        draw(doc, 0);  // the frame as it was before the press
        return false;
    }
    // DRAGGING is still set here, matching the handle-less shape the last step drew. Clearing
    // SHOWN afterwards lets frame_again draw the new frame.
    if (r->flags & TEDIT_FRAME_SHOWN) draw(doc, 0);
    r->flags &= ~(TEDIT_FRAME_SHOWN | TEDIT_FRAME_DRAGGING);
    return true;
}

void apply_and_mark(DocContext* doc)
{
    tedit_apply_attrs(doc);
    tedit_mark_modified(doc, 1);
}

// After the text changed, the frame over the new characters (unless the
// text's redraw drew it already).
void frame_again(DocContext* doc, int submode, void (*draw)(DocContext*, int))
{
    // The record is looked up again instead of being passed in, since the text change may have
    // ended or replaced it.
    TeditFrame* r = frame_for(submode);
    if (r && !(r->flags & TEDIT_FRAME_SHOWN)) draw(doc, 1);
}

}  // namespace

// ================================================================ slant

void tedit_slant_frame(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SLANT);
    if (!st || !o || !r || !has_selection(st)) return;
    int first = 0, last = 0;
    // Cleared first, so that an early return leaves a frame that draw refuses to show.
    r->valid = false;
    if (!frame_chars(doc, st, o, &first, &last) || !box_of(st, first, last, r)) return;
    r->valid = true;
    // Comparing the first and last character's run is enough to choose the starting angle: the
    // same run gives its slant, say 15 degrees as about 0.262 radians, and different runs start
    // upright at 0.
    const int run_a = st->chars[first].run, run_b = st->chars[last].run;
    const ObjTextTail& t = o->tail.text;
    r->angle = run_a == run_b && t.runs && run_a >= 0 && run_a < t.run_count ? t.runs[run_a].slant * DEG : 0.0;
    doc->measure[0] = r->angle * RAD_TO_DEG;
}

namespace {
// The handle sits on the polygon's third point and moves with it when the angle changes.
void slant_polygon(DocContext* doc, TeditFrame* r)
{
    tedit_slanted_polygon(doc, text_of(doc), r->top, r->left, r->bottom, r->right, r->angle * RAD_TO_DEG, r->pts);
    handle_at(r->pts[2], r->handles[0]);
}
}  // namespace

// With recompute 1 the frame is measured from the text and painted unless it is up already; with 0
// the stored polygon is toggled, which paints or erases it.
void tedit_slant_draw(DocContext* doc, int recompute)
{
    TeditFrame* r = frame_for(TEDIT_TOOL_SLANT);
    if (!r || !win_of(doc)) return;
    if (recompute) {
        // Drawing again would erase the frame, and new points would make the old ones impossible
        // to remove.
        if (r->flags & TEDIT_FRAME_SHOWN) return;  // on screen already
        tedit_slant_frame(doc);
        if (r->valid) slant_polygon(doc, r);
    }
    if (!r->valid) return;
    XorScope x(doc);
    x.polygon(r->pts, 5);
    if (!(r->flags & TEDIT_FRAME_DRAGGING)) x.handle(r->handles[0]);
    r->flags ^= TEDIT_FRAME_SHOWN;
}

// Returns 1 also when the selection yields no box; the sub-mode then runs with nothing drawn.
int tedit_slant_begin(DocContext* doc)
{
    if (!frame_begin_common(doc, TEDIT_TOOL_SLANT)) return 0;
    tedit_slant_draw(doc, 1);
    return 1;
}

void tedit_slant_end(DocContext* doc)
{
    frame_end_common(doc, TEDIT_TOOL_SLANT, tedit_slant_draw);
}

int tedit_slant_press(DocContext* doc)
{
    TextEditState* st = nullptr;
    DocObject* o = nullptr;
    TeditFrame* r = press_frame(doc, TEDIT_TOOL_SLANT, &st, &o);
    if (!r) return 0;
    // A press beside the handle is still taken (1), but starts no drag.
    if (!in_handle(r->handles[0], doc_press_point(doc))) return 1;
    r->pivot = tedit_frame_to_world(st, o, r->right, r->bottom);
    start_drag(doc, r, IA_SLANT, CURSOR_SLANT_FRAME, tedit_slant_draw);
    return 1;
}

void tedit_slant_drag(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SLANT);
    if (!st || !r || !(r->flags & TEDIT_FRAME_DRAGGING)) return;
    // The old polygon is erased with its own points before the angle changes.
    drag_erase(doc, r, tedit_slant_draw);
    double fx = 0, fy = 0;
    to_frame(st, doc->pointer.x - r->pivot.x, doc->pointer.y - r->pivot.y, &fx, &fy);
    // The arguments are swapped on purpose: the angle is counted from the text's upward axis. A
    // pointer 10 mm above the pivot gives 0, one 10 mm up and 10 mm right gives 45 degrees. Within
    // 0.001 mm of the pivot's height the slant is set to 0.
    r->angle = std::fabs(fy) > 0.001 ? std::atan2(fx, fy) : 0.0;
    doc->measure[0] = r->angle * RAD_TO_DEG;
    slant_polygon(doc, r);
    tedit_slant_draw(doc, 0);
}

void tedit_slant_release(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SLANT);
    if (!st || !r) return end_drag(doc);
    // The slant applied below is the angle of the last drag step; the pointer is not read again at
    // the release.
    if (!release_common(doc, r, tedit_slant_draw)) return;
    double deg = r->angle * RAD_TO_DEG;
    while (deg > 180.0) deg -= 360.0;
    while (deg < -180.0) deg += 360.0;
    st->attr.slant = deg;
    apply_and_mark(doc);
    frame_again(doc, TEDIT_TOOL_SLANT, tedit_slant_draw);
}

void tedit_slant_dialog(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    if (!o || !has_selection(st)) {
        sys_beep();
        return;
    }
    int first = 0, end = 0;
    selection(st, &first, &end);
    const ObjTextTail& t = o->tail.text;
    // The selection end is exclusive, so the last selected character is one before it.
    const int run0 = st->chars[first].run, run1 = st->chars[std::max(end - 1, first)].run;
    if (!t.runs || run0 < 0 || run0 >= t.run_count) return;
    double value = t.runs[run0].slant;
    // The angle is entered in degrees as it stands (no unit conversion);
    // an empty field when the selection holds several slants.
    int32_t flags = 0;
    // Runs after the first up to the last selected one are compared: slants of 10, 10 and 15 open
    // the dialog with an empty field.
    for (int i = run0 + 1; i <= run1 && i < t.run_count; ++i)
        if (t.runs[i].slant != value) flags |= IV_START_EMPTY;
    // A cancelled entry returns before anything has changed, the frame on screen included.
    if (!doc_input_value(doc, STR_SLANT, -1, &value, 0, 0, flags)) return;
    // The frame must go while the pixels beneath are those it was drawn on. tedit_submode_redraw
    // at the end measures it anew from the slanted text.
    tedit_submode_hide(doc);
    st->attr.slant = value;
    tedit_apply_attrs(doc);
    tedit_redraw(doc, o, std::max(first - 1, 0), -1);
    tedit_place_caret(doc);
    tedit_mark_modified(doc, 1);
    tedit_submode_redraw(doc);
}

// ================================================================ line spacing

namespace {

// Thousandths of a mm. The line table can hold fewer entries than line_count says, so both limits
// are checked, and a line outside them counts as 0.
int32_t line_baseline(DocObject* o, int line)
{
    const ObjTextTail& t = o->tail.text;
    if (!t.lines || line < 0 || line >= std::min(t.line_count, t.line_capacity)) return 0;
    return t.lines[line].baseline;
}

// First and last line of the selection ends (or of the caret): false when
// both are line 0.
bool spacing_lines(TextEditState* st, DocObject* o, int* first, int* last)
{
    // Without a selection both ends are the caret, so one line can be respaced by its caret alone.
    int a = st->caret, b = st->caret;
    if (has_selection(st)) selection(st, &a, &b);
    int col = 0;
    tedit_pos_to_line(o, a, first, &col);
    tedit_pos_to_line(o, b, last, &col);
    if (*first > *last) std::swap(*first, *last);
    if (*first == 0 && *last == 0) return false;
    if (*first == 0) *first = 1;
    const ObjTextTail& t = o->tail.text;
    // True also promises that both lines lie in the line table, so callers index it without
    // another check. The two outputs are written even when the result is false.
    return t.lines && *last < std::min(t.line_count, t.line_capacity);
}

// Sets the spacing of the record's lines, then lays out and redraws from the first of them.
// Multiplying by 1.5 turns spacings of 4 and 6 into 6 and 9, keeping their proportion; otherwise
// each line gets the value itself. Of the record only the line range is read.
void respace(DocContext* doc, TextEditState* st, DocObject* o, TeditFrame* r, double value, bool multiply)
{
    ObjTextTail& t = o->tail.text;
    // The undo record is opened before the first line changes and closed after the new layout, so
    // that the whole change lies inside it.
    tedit_undo_begin(doc, TEDIT_UNDO_SPACING);
    for (int i = r->first_line; i <= r->last_line; ++i)
        t.lines[i].spacing = multiply ? t.lines[i].spacing * value : value;
    int start = 0;
    tedit_line_to_pos(o, r->first_line, 0, &start);
    tedit_draw_selection(doc, o, start, st->count - 1, 0);
    tedit_layout(doc, o, start, -1);
    tedit_redraw(doc, o, start, -1);
    tedit_place_caret(doc);
    tedit_undo_end(doc, nullptr);
    tedit_mark_modified(doc, 1);
}

}  // namespace

void tedit_spacing_handles(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SPACING);
    if (!st || !o || !r) return;
    int first = 0, last = 0;
    if (!spacing_lines(st, o, &first, &last)) {
        // Line -1 marks a frame without lines; draw and press test for a first line below 1.
        r->first_line = r->last_line = -1;
        return;
    }
    r->first_line = first;
    r->last_line = last;
    const double x = st->origin_x * 0.001;
    handle_at(tedit_frame_to_window(doc, st, o, x, line_baseline(o, first) * 0.001), r->handles[0]);
    handle_at(tedit_frame_to_window(doc, st, o, x, line_baseline(o, last) * 0.001), r->handles[1]);
    // The baselines now include any earlier change, so a factor left from a drag would stretch
    // them twice.
    r->factor = 1.0;
}

// Toggles one stroke per line. The strokes come from the current layout and the factor, not from
// stored points, so they must be erased before either of them changes.
void tedit_spacing_draw(DocContext* doc, int recompute)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SPACING);
    if (!st || !o || !r || !win_of(doc)) return;
    if (recompute) {
        if (r->flags & TEDIT_FRAME_SHOWN) return;
        tedit_spacing_handles(doc);
    }
    if (r->first_line < 1) return;
    const ObjTextTail& t = o->tail.text;
    // The baseline above the first line is the fixed point of the stretch.
    const double base = line_baseline(o, r->first_line - 1) * 0.001;
    const double x = st->origin_x * 0.001;
    XorScope xs(doc);
    for (int i = r->first_line; i <= r->last_line; ++i) {
        // With the base at -10 mm, a line at -16 mm and a factor of 1.5, the stroke lies at -10 +
        // (-6 * 1.5) = -19 mm.
        const double y = base + (line_baseline(o, i) * 0.001 - base) * r->factor;
        const PNT pts[2] = {tedit_frame_to_window(doc, st, o, x, y),
                            tedit_frame_to_window(doc, st, o, std::max(t.lines[i].right * 0.001, x), y)};
        xs.polygon(pts, 2);
    }
    if (!(r->flags & TEDIT_FRAME_DRAGGING)) {
        xs.handle(r->handles[0]);
        // For a single line both handles have the same place, and a second exclusive-or drawing
        // would wipe out the first.
        if (r->last_line != r->first_line) xs.handle(r->handles[1]);
    }
    r->flags ^= TEDIT_FRAME_SHOWN;
}

int tedit_spacing_begin(DocContext* doc)
{
    DocObject* o = text_of(doc);
    if (!o || !frame_begin_common(doc, TEDIT_TOOL_SPACING)) return 0;
    // Called ahead of the draw because the measure below needs the line range.
    tedit_spacing_handles(doc);
    TeditFrame* r = tedit_session().frame;
    doc->measure[0] = 0.0;
    if (r->first_line >= 1) {
        const ObjTextTail& t = o->tail.text;
        doc->measure[0] = t.lines[r->first_line].spacing;
        // Lines of different spacing show 0 as the measure.
        for (int i = r->first_line + 1; i <= r->last_line; ++i)
            if (t.lines[i].spacing != t.lines[r->first_line].spacing) doc->measure[0] = 0.0;
    }
    tedit_spacing_draw(doc, 1);
    return 1;
}

void tedit_spacing_end(DocContext* doc)
{
    frame_end_common(doc, TEDIT_TOOL_SPACING, tedit_spacing_draw);
}

int tedit_spacing_press(DocContext* doc)
{
    TextEditState* st = nullptr;
    DocObject* o = nullptr;
    TeditFrame* r = press_frame(doc, TEDIT_TOOL_SPACING, &st, &o);
    if (!r) return 0;
    // With no line to space the press is taken but has no effect.
    if (r->first_line < 1) return 1;
    const PNT p = doc_press_point(doc);
    int h = -1;
    // Where the two handles overlap, the first line's wins.
    if (in_handle(r->handles[0], p))
        h = 0;
    else if (r->last_line != r->first_line && in_handle(r->handles[1], p))
        h = 1;
    if (h < 0) return 1;
    r->handle = h;
    const double base = line_baseline(o, r->first_line - 1) * 0.001;
    // Lower lines have smaller values, so the base comes first: -10 - (-16) = 6 mm.
    r->distance = base - line_baseline(o, h == 0 ? r->first_line : r->last_line) * 0.001;
    // Without a positive distance the drag could not form a factor, so none begins.
    if (r->distance <= 0) return 1;
    start_drag(doc, r, TEDIT_IA_SPACING, CURSOR_SCALE_FRAME, tedit_spacing_draw);
    return 1;
}

void tedit_spacing_drag(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SPACING);
    if (!st || !o || !r || !(r->flags & TEDIT_FRAME_DRAGGING)) return;
    drag_erase(doc, r, tedit_spacing_draw);
    double fx = 0, fy = 0;
    drag_delta(doc, st, &fx, &fy);
    // Dragging down makes fy negative and the distance larger: 6 mm with fy at -3 gives 9 mm, a
    // factor of 1.5.
    const double b = r->distance - fy;
    // With the pointer at or above the base line the last usable factor stays.
    if (b > 0) r->factor = b / r->distance;
    const int line = r->handle == 0 ? r->first_line : r->last_line;
    // The measure shows what the dragged line's spacing would become; the line itself stays
    // unchanged until the release.
    doc->measure[0] = o->tail.text.lines[line].spacing * r->factor;
    tedit_spacing_draw(doc, 0);
}

void tedit_spacing_release(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_SPACING);
    if (!st || !o || !r) return end_drag(doc);
    if (!release_common(doc, r, tedit_spacing_draw)) return;
    double fx = 0, fy = 0;
    drag_delta(doc, st, &fx, &fy);
    // The release position decides whether anything happens, while the factor is that of the last
    // drag step. Released at or above the base line, the text keeps its spacing and the frame
    // returns as it was.
    if (r->distance - fy > 0) respace(doc, st, o, r, r->factor, true);
    frame_again(doc, TEDIT_TOOL_SPACING, tedit_spacing_draw);
}

// Needs neither a running frame nor a selection; the caret's line will do.
void tedit_spacing_dialog(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    if (!st || !o) return;
    int first = 0, last = 0;
    if (!spacing_lines(st, o, &first, &last)) return;
    const ObjTextTail& t = o->tail.text;
    double value = t.lines[first].spacing;
    int32_t flags = IV_LENGTH;
    // One differing line is enough to open the entry with an empty field.
    for (int i = first + 1; i <= last; ++i)
        if (t.lines[i].spacing != value) flags |= IV_START_EMPTY;
    if (!doc_input_value(doc, STR_SPACING, -1, &value, 0, 0, flags)) return;
    doc->measure[0] = value;
    // A local record carries the line range to respace, because the session may have no frame at
    // this moment.
    TeditFrame tmp{};
    tmp.first_line = first;
    tmp.last_line = last;
    tedit_submode_hide(doc);
    respace(doc, st, o, &tmp, value, false);
    tedit_submode_redraw(doc);
}

// ================================================================ move and scale

void tedit_fit_frame(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_FIT);
    if (!st || !o || !r || !has_selection(st)) return;
    int first = 0, last = 0;
    r->valid = false;
    if (!frame_chars(doc, st, o, &first, &last) || !box_of(st, first, last, r)) return;
    r->valid = true;
    const ObjTextTail& t = o->tail.text;
    const int run = st->chars[first].run;
    // Characters with width but no height would give a flat box that cannot be scaled upwards. The
    // first run's size factor then serves as the height: top and bottom at 0 and a size of 5 give
    // a top of 5.
    if (r->top <= r->bottom && t.runs && run >= 0 && run < t.run_count) r->top += t.runs[run].size_factor;
    // The panel's values are in the document's unit: the bottom left corner in the world, then
    // width and height along the text frame.
    const double f = view_unit_factor(doc->unit);
    const DPoint bl = tedit_frame_to_world(st, o, r->left, r->bottom);
    doc->measure[0] = bl.x * f;
    doc->measure[1] = bl.y * f;
    doc->measure[2] = (r->right - r->left) * f;
    doc->measure[3] = (r->top - r->bottom) * f;
}

namespace {
// The frame's points and handles from the box and the scale offsets.
void fit_points(DocContext* doc, TeditFrame* r)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    const double top = r->top + r->scale_c, right = r->right + r->scale_b;
    // Bottom left, top left, top right, bottom right and back to the start. Each corner is
    // projected on its own, so the outline turns with the text.
    r->pts[0] = tedit_frame_to_window(doc, st, o, r->left, r->bottom);
    r->pts[1] = tedit_frame_to_window(doc, st, o, r->left, top);
    r->pts[2] = tedit_frame_to_window(doc, st, o, right, top);
    r->pts[3] = tedit_frame_to_window(doc, st, o, right, r->bottom);
    r->pts[4] = r->pts[0];
    // The move is added in pixels after the projection, which keeps the box itself unchanged
    // during a drag.
    for (int i = 0; i < 5; ++i) {
        r->pts[i].h = int16_t(r->pts[i].h + r->move_dh);
        r->pts[i].v = int16_t(r->pts[i].v + r->move_dv);
    }
    RCT b{r->pts[0].v, r->pts[0].h, r->pts[0].v, r->pts[0].h};
    for (int i = 1; i < 4; ++i) b = view_rect_union(b, RCT{r->pts[i].v, r->pts[i].h, r->pts[i].v, r->pts[i].h});
    r->rect[0] = b.top, r->rect[1] = b.left, r->rect[2] = b.bottom, r->rect[3] = b.right;
    const PNT mid_top{int16_t((r->pts[1].v + r->pts[2].v) / 2), int16_t((r->pts[1].h + r->pts[2].h) / 2)};
    const PNT mid_right{int16_t((r->pts[2].v + r->pts[3].v) / 2), int16_t((r->pts[2].h + r->pts[3].h) / 2)};
    // The order top, corner, right is fixed: the press stores the index, and scale_offsets and the
    // release choose what to scale by it.
    handle_at(mid_top, r->handles[0]);
    handle_at(r->pts[2], r->handles[1]);
    handle_at(mid_right, r->handles[2]);
}

// The move's offset in the text frame (mm); with Shift only its larger
// component.
void move_delta(DocContext* doc, TextEditState* st, double* fx, double* fy)
{
    drag_delta(doc, st, fx, fy);
    if (doc->shift_down) {
        // Equal components keep the horizontal one; an offset of (4, 3) becomes (4, 0).
        if (std::fabs(*fx) >= std::fabs(*fy))
            *fy = 0;
        else
            *fx = 0;
    }
}

// The scale drag's offsets of the right and top edges.
void scale_offsets(TeditFrame* r, double x, double y, double* b, double* c)
{
    const double w = r->right - r->left, h = r->top - r->bottom;
    *b = x, *c = y;
    // The top handle changes the height alone, the right one the width alone, and the corner both
    // in proportion.
    if (r->handle == 0) {
        *b = 0;
    } else if (r->handle == 1) {
        if (w > 0 && h > 0) {
            const double g = w / h;
            // The edge dragged further in proportion sets the other. A box of 40 by 20 dragged by
            // (10, 10) has 50/30 below 2, so the width offset becomes 20 and the box 60 by 30.
            // Dragged by (20, 5) it has 60/25 above 2, the height offset becomes 10, and the box
            // is 60 by 30 again.
            if (h + *c != 0 && g > (w + *b) / (h + *c))
                *b = g * *c;
            else
                *c = *b / g;
        } else {
            *b = *c = 0;
        }
    } else {
        *c = 0;
    }
}
}  // namespace

void tedit_fit_draw(DocContext* doc, int recompute)
{
    TeditFrame* r = frame_for(TEDIT_TOOL_FIT);
    if (!r || !win_of(doc)) return;
    if (recompute) {
        if (r->flags & TEDIT_FRAME_SHOWN) return;
        // A recomputed box already contains what was applied to the text, so offsets left from a
        // drag must not be added again.
        r->scale_b = r->scale_c = 0;
        r->move_dh = r->move_dv = 0;
        tedit_fit_frame(doc);
        if (r->valid) fit_points(doc, r);
    }
    if (!r->valid) return;
    XorScope x(doc);
    x.polygon(r->pts, 5);
    if (!(r->flags & TEDIT_FRAME_DRAGGING))
        for (auto& h : r->handles) x.handle(h);
    r->flags ^= TEDIT_FRAME_SHOWN;
}

int tedit_fit_begin(DocContext* doc)
{
    if (!frame_begin_common(doc, TEDIT_TOOL_FIT)) return 0;
    tedit_fit_draw(doc, 1);
    return 1;
}

void tedit_fit_end(DocContext* doc)
{
    frame_end_common(doc, TEDIT_TOOL_FIT, tedit_fit_draw);
}

int tedit_fit_press(DocContext* doc)
{
    TextEditState* st = nullptr;
    DocObject* o = nullptr;
    TeditFrame* r = press_frame(doc, TEDIT_TOOL_FIT, &st, &o);
    if (!r) return 0;
    const PNT p = doc_press_point(doc);
    // The handles are tested before the box because they reach into it; otherwise a press on their
    // inner part would start a move.
    for (int i = 0; i < 3; ++i) {
        if (!in_handle(r->handles[i], p)) continue;
        r->handle = i;
        r->scale_b = r->scale_c = 0;
        start_drag(doc, r, IA_SCALE, CURSOR_SCALE_FRAME, tedit_fit_draw);
        return 1;
    }
    // The press point in the text frame, against the unturned box.
    const DPoint w = press_world(doc);
    double fx = 0, fy = 0;
    // The inverse matrix turns about the text's origin, so the origin is taken off first and added
    // back afterwards.
    to_frame(st, w.x - o->x, w.y - o->y, &fx, &fy);
    const double x = o->x + fx, y = o->y + fy;
    // Inside the box starts a move with no handle; outside it the press is taken without effect.
    if (x >= r->left && x <= r->right && y >= r->bottom && y <= r->top) {
        r->handle = -1;
        r->move_dh = r->move_dv = 0;
        start_drag(doc, r, IA_MOVE, CURSOR_MOVE_FRAME, tedit_fit_draw);
    }
    return 1;
}

void tedit_move_drag(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_FIT);
    if (!st || !o || !r || !(r->flags & TEDIT_FRAME_DRAGGING)) return;
    drag_erase(doc, r, tedit_fit_draw);
    double fx = 0, fy = 0;
    move_delta(doc, st, &fx, &fy);
    if (doc->shift_down) {
        // The kept component turned back with the text into pixels.
        const DPoint a = tedit_frame_to_world(st, o, o->x, o->y), b = tedit_frame_to_world(st, o, o->x + fx, o->y + fy);
        // The difference of two projected points is the turned vector alone. Its vertical part is
        // negated because window coordinates grow downwards.
        r->move_dh = int32_t(std::lround((b.x - a.x) * doc->view.scale_x));
        r->move_dv = int32_t(std::lround(-(b.y - a.y) * doc->view.scale_y));
    } else {
        // Without Shift the outline follows the pointer pixel by pixel, with no way through the
        // text frame.
        const PNT p = pointer_window(doc);
        const PNT press = doc_press_point(doc);
        r->move_dh = p.h - press.h;
        r->move_dv = p.v - press.v;
    }
    fit_points(doc, r);
    const double f = view_unit_factor(doc->unit);
    const DPoint bl = tedit_frame_to_world(st, o, r->left, r->bottom);
    const DPoint p0 = press_world(doc);
    doc->measure[0] = bl.x * f;
    doc->measure[1] = bl.y * f;
    doc->measure[2] = (doc->pointer.x - p0.x) * f;
    doc->measure[3] = (doc->pointer.y - p0.y) * f;
    tedit_fit_draw(doc, 0);
}

void tedit_move_release(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_FIT);
    if (!st || !r) return end_drag(doc);
    if (!release_common(doc, r, tedit_fit_draw)) return;
    // The offset is taken from the pointer at the release in the text frame, not from the rounded
    // pixels of the outline.
    double fx = 0, fy = 0;
    move_delta(doc, st, &fx, &fy);
    // Added to the offsets already there, so repeated moves add up: 2 mm and then 3 mm give 5 mm.
    st->attr.x_offset += fx;
    st->attr.y_offset += fy;
    apply_and_mark(doc);
    frame_again(doc, TEDIT_TOOL_FIT, tedit_fit_draw);
}

void tedit_scale_drag(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_FIT);
    if (!st || !r || !(r->flags & TEDIT_FRAME_DRAGGING)) return;
    drag_erase(doc, r, tedit_fit_draw);
    double fx = 0, fy = 0, b = 0, c = 0;
    drag_delta(doc, st, &fx, &fy);
    scale_offsets(r, fx, fy, &b, &c);
    const double w = r->right - r->left, h = r->top - r->bottom;
    // A step that would empty or flip the box is dropped, and the outline stays at the last good
    // size.
    if (w + b > 0 && h + c > 0) {
        r->scale_b = b;
        r->scale_c = c;
    }
    fit_points(doc, r);
    const double f = view_unit_factor(doc->unit);
    doc->measure[2] = (w + r->scale_b) * f;
    doc->measure[3] = (h + r->scale_c) * f;
    tedit_fit_draw(doc, 0);
}

void tedit_scale_release(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    TeditFrame* r = frame_for(TEDIT_TOOL_FIT);
    if (!st || !r) return end_drag(doc);
    if (!release_common(doc, r, tedit_fit_draw)) return;
    double E = 0, C = 0;
    drag_delta(doc, st, &E, &C);
    const double D = r->top - r->bottom, F = r->right - r->left;
    double v = 1.0, u = 1.0;
    // A taller size widens the characters too, so the width factor takes the inverse: 10 mm
    // dragged up by 5 gives a size of 1.5 and a width of about 0.667, and the width on the page
    // stays.
    if (r->handle == 0 && D > 0) {
        v = (D + C) / D;
        u = v != 0 ? 1.0 / v : 0.0;
    } else if (r->handle == 1 && D > 0 && F > 0) {
        double b = 0, c = 0;
        scale_offsets(r, E, C, &b, &c);
        v = (D + c) / D;
    } else if (r->handle == 2 && F > 0) {
        u = (F + E) / F;
    }
    // Factors of zero or below, or both unchanged, leave the text as it is; the frame is drawn
    // again either way.
    if (v > 0 && u > 0 && (v != 1.0 || u != 1.0)) {
        st->attr.size_factor *= v;
        st->attr.width_factor *= u;
        apply_and_mark(doc);
    }
    frame_again(doc, TEDIT_TOOL_FIT, tedit_fit_draw);
}

// ================================================================ actions

void tedit_sub_super(DocContext* doc, int sub)
{
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    // The offset uses the full size and must be set before the halving: a size of 10 gives -2.5
    // for a subscript or 7.5 for a superscript, and then becomes 5. The caller applies the
    // attributes to the selection.
    st->attr.y_offset = st->attr.size_factor * (sub ? -0.25 : 0.75);
    st->attr.size_factor *= 0.5;
}

void tedit_take_prev_attrs(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    if (!o || !has_selection(st)) return;
    int first = 0, end = 0;
    selection(st, &first, &end);
    const ObjTextTail& t = o->tail.text;
    const int run = st->chars[first].run;
    // The previous run's attributes are taken when the selection starts exactly where its run
    // does. In other cases the current attributes stay and are applied below.
    if (first != 0 && t.runs && run > 0 && run < t.run_count && t.runs[run].start == first) st->attr = t.runs[run - 1];
    tedit_apply_attrs(doc);
    tedit_place_caret(doc);
}

void tedit_choose_colour(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !win_of(doc)) return;
    // The chooser starts from the colour the characters are drawn in.
    const DocObject* o = tedit_object(doc);
    const uint32_t rgb = o ? sys_colorspec_to_colorref(&text_run_colour(o, st->attr)) : 0;
    COLOR c = XVT_MAKE_COLOR((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    // Cancelling leaves the current attributes as they were.
    if (!xvt_dm_post_color_sel(win_of(doc), &c)) return;
    // The mask keeps the three colour bytes, so that the test for black compares nothing else.
    const int32_t packed = int32_t(c & 0xFFFFFF);
    const int32_t value = col_rgb_to_spec(packed, &st->attr.colour);
    // Black stays the runs' own black, so that runs still merge.
    st->attr.colour_value = packed == 0 ? uint32_t(COL_PACKED_BLACK) : uint32_t(value);
    tedit_apply_attrs(doc);
}

// ================================================================ the switch

namespace {

// Ends the running frame, whatever tool is current (the zoom tool keeps
// the frame of the sub-mode it was chosen from).
void end_frame(DocContext* doc)
{
    // Goes by the record's own sub-mode and not by the current tool, which may be another one by
    // now.
    if (!tedit_session().frame) return;
    switch (tedit_session().frame->submode) {
    case TEDIT_TOOL_SLANT:
        tedit_slant_end(doc);
        break;
    case TEDIT_TOOL_SPACING:
        tedit_spacing_end(doc);
        break;
    case TEDIT_TOOL_FIT:
        tedit_fit_end(doc);
        break;
    default:
        break;
    }
}

void begin_frame(DocContext* doc)
{
    if (tedit_session().frame && tedit_session().frame->submode == doc->tool) return;  // running already
    switch (doc->tool) {
    case TEDIT_TOOL_SLANT:
        tedit_slant_begin(doc);
        break;
    case TEDIT_TOOL_SPACING:
        tedit_spacing_begin(doc);
        break;
    case TEDIT_TOOL_FIT:
        tedit_fit_begin(doc);
        break;
    default:
        break;
    }
}

void show_highlight_and_caret(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    // While a frame stands, neither highlight nor caret returns.
    if (has_selection(st) && !tedit_session().frame) tedit_toggle_highlight(doc);
    if (!tedit_session().frame) tedit_caret_show();
}

// The attribute dialog on the selection (tool 52 in plain editing).
void attribute_dialog(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    if (!has_selection(st)) {
        sys_beep();
        return;
    }
    ObjTextTail& t = o->tail.text;
    // The stored run index is limited to the runs there are before it is used.
    const int run = std::clamp(st->current_run, 0, std::max(t.run_count - 1, 0));
    if (!t.runs || t.run_count <= 0) return;
    // The dialog edits a run: it is shown the current attributes in the
    // place of the run at the caret, which keeps its own.
    const TextAttr keep = t.runs[run];
    t.runs[run] = st->attr;
    // The start must stay the run's own, or the runs would no longer cover the right characters.
    t.runs[run].start = keep.start;
    st->flags |= TEDIT_NO_HIGHLIGHT;
    const int ok = tedit_attr_dialog(doc, o, run, 0);
    const TextAttr chosen = t.runs[run];
    // Put back before the answer is looked at, so a cancel changes nothing, and an accepted choice
    // reaches the selection through tedit_apply_attrs and not the whole run.
    t.runs[run] = keep;
    st->flags &= ~TEDIT_NO_HIGHLIGHT;
    if (!ok) return;
    st->attr = chosen;
    tedit_apply_attrs(doc);
    tedit_redraw(doc, o, 0, -1);
    tedit_place_caret(doc);
}

}  // namespace

// Clears caret, highlight and frame, carries out the tool, then begins the frame of whatever tool
// is current and shows the rest again. Colour, previous attributes, subscript and superscript act
// once without becoming the current tool, so the sub-mode they were called from resumes.
void tedit_set_submode(DocContext* doc, int tool)
{
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    tedit_caret_hide_in(doc);
    // The highlight goes (under a frame there is none) and comes back at
    // the end; an action on the selection in between leaves it off.
    if (has_selection(st)) tedit_toggle_highlight(doc);
    if (tool != TEDIT_TOOL_ZOOM) end_frame(doc);
    st->flags |= TEDIT_NO_HIGHLIGHT;
    switch (tool) {
    case TEDIT_TOOL_CLOSE:
        st->flags &= ~TEDIT_NO_HIGHLIGHT;
        tedit_end(doc);
        // Nothing may touch the state after the editor has ended, hence the direct return.
        return;
    case TEDIT_TOOL_COLOUR:
        tedit_choose_colour(doc);
        break;
    case TEDIT_TOOL_PREV_ATTRS:
        tedit_take_prev_attrs(doc);
        break;
    case TEDIT_TOOL_ATTRS:
        // In the spacing and slant sub-modes this tool opens their numeric entry instead. Their
        // frame has ended above, and the call with the same tool builds it again over the changed
        // text.
        if (doc->tool == TEDIT_TOOL_SPACING || doc->tool == TEDIT_TOOL_SLANT) {
            const int current = doc->tool;
            if (current == TEDIT_TOOL_SPACING)
                tedit_spacing_dialog(doc);
            else
                tedit_slant_dialog(doc);
            st->flags &= ~TEDIT_NO_HIGHLIGHT;
            tedit_set_submode(doc, current);
            tedit_caret_hide_in(doc);
            return;
        }
        attribute_dialog(doc);
        // The editor may have ended during the dialog, and st would then no longer be valid.
        if (!tedit_state(doc)) return;
        tool = TEDIT_TOOL_EDIT;
        [[fallthrough]];
    default:
        if (tool == TEDIT_TOOL_SPACING && doc->control_down) {
            tedit_spacing_dialog(doc);
            // Cleared before the nested call: when spacing is itself the current tool, a Control
            // still set would open the dialog over and over.
            doc->control_down = 0;
            st->flags &= ~TEDIT_NO_HIGHLIGHT;
            tedit_set_submode(doc, doc->tool);
            return;
        }
        if (tool == TEDIT_TOOL_SUBSCRIPT || tool == TEDIT_TOOL_SUPERSCRIPT) {
            tedit_sub_super(doc, tool == TEDIT_TOOL_SUBSCRIPT);
            // Without a selection only the current attributes change.
            if (has_selection(st)) tedit_apply_attrs(doc);
            break;
        }
        if (tool != doc->tool) {
            // The tool becomes current before begin_frame, which chooses the frame from doc->tool.
            tedit_window_take_tool(doc, tool);
            doc_tool_cursor(doc);
        }
        if (tool == TEDIT_TOOL_ALIGN) {
            // This branch leaves early, so it brings the highlight back itself before the palette
            // opens.
            st->flags &= ~TEDIT_NO_HIGHLIGHT;
            if (has_selection(st)) tedit_toggle_highlight(doc);
            tedit_window_align_palette(doc);
            return;
        }
        break;
    }
    // Read again, since the actions above may have ended the editor.
    if (!(st = tedit_state(doc))) return;
    // A frame kept through the zoom tool keeps the highlight off.
    if (!tedit_session().frame) st->flags &= ~TEDIT_NO_HIGHLIGHT;
    // The frame comes first because the next call shows highlight and caret only where none was
    // begun.
    begin_frame(doc);
    show_highlight_and_caret(doc);
}

// ================================================================ the editor's calls

namespace {

// The drawing of the running sub-mode's frame; null without one.
void (*running_frame_drawing(DocContext* doc))(DocContext*, int)
{
    // Chosen by the record's sub-mode, so the frame is still found while the zoom tool is current.
    if (!tedit_session().frame || !tedit_state(doc)) return nullptr;
    switch (tedit_session().frame->submode) {
    case TEDIT_TOOL_SLANT:
        return tedit_slant_draw;
    case TEDIT_TOOL_SPACING:
        return tedit_spacing_draw;
    case TEDIT_TOOL_FIT:
        return tedit_fit_draw;
    default:
        return nullptr;
    }
}

}  // namespace

void tedit_submode_redraw(DocContext* doc)
{
    // Does nothing when the frame is still marked as shown, so it can follow a redraw that has
    // painted the frame already.
    if (auto draw = running_frame_drawing(doc)) draw(doc, 1);
}

void tedit_submode_hide(DocContext* doc)
{
    auto draw = running_frame_drawing(doc);
    // The flag must be tested, because draw with 0 would paint a hidden frame.
    if (draw && (tedit_session().frame->flags & TEDIT_FRAME_SHOWN)) draw(doc, 0);
}

// Releases the record without erasing, so a visible frame has to be hidden before. It can be
// called without a frame or an editor state, and lifting the two flags allows caret and highlight
// again.
void tedit_submode_free(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    std::free(tedit_session().frame);
    tedit_session().frame = nullptr;
    if (st) st->flags &= ~FRAME_EDITOR_FLAGS;
}
