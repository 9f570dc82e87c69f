// The measure tool and dragging the page margins from the rulers.
#include "ui/viewmeasure.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/dlg.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "document/view.h"
#include "ui/viewdrag.h"
#include "ui/viewlayout.h"

namespace {

// Runs two pointer interactions, each begun, tracked and ended through its own calls. A
// measurement keeps its start and drawn line in scratch memory under drag_state and reports
// lengths and angle through doc->measure; a margin drag keeps its state in drag_state itself and
// writes the page margin at each step. doc->interaction says which one is running, and the
// tracking calls do nothing under another value. Both draw in exclusive-or mode, so a line is
// removed by drawing it again with the same coordinates.
constexpr double DEG_PER_RAD = 57.2957795131;
// A margin line is grabbed when the press is closer than this, in pixels.
constexpr int GRAB_DISTANCE = 5;
// The colour of the measure line.
constexpr COLOR MEASURE_COLOUR = 0x030000FF;

struct MeasureScratch {
    DPoint start;
    int16_t last_v, last_h;  // h -1: no line drawn yet
    int16_t line[4];         // h, v of both ends
};

// The cast holds only while doc->interaction is IA_MEASURE, so callers test that before using the
// result.
MeasureScratch* measure_scratch()
{
    return static_cast<MeasureScratch*>(drag_state.scratch);
}

void draw_measure_line(DocContext* doc, const MeasureScratch* s)
{
    view_client_feedback(doc, [s](WINDOW win) {
        const CPEN pen{1, PAT_SOLID, P_SOLID, MEASURE_COLOUR};
        xvt_dwin_set_cpen(win, &pen);
        xvt_dwin_set_draw_mode(win, M_XOR);
        // PNT takes v before h, while line[] holds h first, hence the swapped indices.
        xvt_dwin_draw_set_pos(win, PNT{s->line[1], s->line[0]});
        xvt_dwin_draw_line(win, PNT{s->line[3], s->line[2]});
    });
}

// The margin line at window position pos: vertical (orientation 0) from
// the client area's top to its bottom, or horizontal across it.
void draw_margin_line(DocContext* doc, int pos)
{
    WINDOW win = doc->window;
    if (!win) return;
    DRAW_CTOOLS saved{};
    // The tools are saved here and put back at the end, so the rubber pen and exclusive-or mode do
    // not leak into later drawing.
    xvt_dwin_get_draw_ctools(win, &saved);
    xvt_dwin_set_std_cpen(win, STD_PEN_RUBBER);
    xvt_dwin_set_draw_mode(win, M_XOR);
    const RCT& c = doc->view.client_rect;
    if (drag_state.margin_orientation == 0) {
        xvt_dwin_draw_set_pos(win, PNT{c.top, int16_t(pos)});
        xvt_dwin_draw_line(win, PNT{c.bottom, int16_t(pos)});
    } else {
        xvt_dwin_draw_set_pos(win, PNT{int16_t(pos), c.left});
        xvt_dwin_draw_line(win, PNT{int16_t(pos), c.right});
    }
    xvt_dwin_set_draw_ctools(win, &saved);
}

// The margin of the grabbed line (0 top, 1 bottom, 2 left, 3 right) set
// from the line's coordinate, or the line's coordinate of the margin.
void set_margin_from_line(DocContext* doc, double value)
{
    // Top and right count from the far edge: on a page 210 wide, a line at 190 gives a right
    // margin of 20.
    switch (drag_state.margin) {
    case 0:
        doc->margin_top = doc->page_height - value;
        break;
    case 1:
        doc->margin_bottom = value;
        break;
    case 2:
        doc->margin_left = value;
        break;
    case 3:
        doc->margin_right = doc->page_width - value;
        break;
    default:
        break;
    }
}

// The stored margin of a line: a distance from its page edge.
double& margin_field(DocContext* doc, int line)
{
    switch (line) {
    case 0:
        return doc->margin_top;
    case 1:
        return doc->margin_bottom;
    case 2:
        return doc->margin_left;
    default:
        return doc->margin_right;
    }
}

}  // namespace

// ---------------------------------------------------------------- measuring

int view_measure_begin(DocContext* doc)
{
    if (!doc) return 0;
    auto* s = static_cast<MeasureScratch*>(drag_scratch_alloc(sizeof(MeasureScratch)));
    if (!s) return 0;
    *s = MeasureScratch{};
    s->start = doc->pointer;
    // Tells the first tracking call that there is no line to erase.
    s->last_h = -1;
    drag_state.scratch = s;
    doc->interaction = IA_MEASURE;
    return 1;
}

int view_measure_track(DocContext* doc)
{
    MeasureScratch* s = doc && doc->interaction == IA_MEASURE ? measure_scratch() : nullptr;
    if (!s) return 0;
    const DPoint end = doc->pointer;
    const PNT p = view_world_to_window(doc, &end);
    // Compared in window pixels: a move within the same pixel leaves the line and doc->measure as
    // they are.
    if (s->last_h != -1 && p.h == s->last_h && p.v == s->last_v) return 0;
    // The old line is drawn again before line[] changes, since its old coordinates are what erases
    // it.
    if (s->last_h != -1) {
        draw_measure_line(doc, s);
    } else {
        s->line[0] = s->line[2] = p.h;
        s->line[1] = s->line[3] = p.v;
        const PNT a = view_world_to_window(doc, &s->start);
        s->line[0] = a.h;
        s->line[1] = a.v;
    }
    s->last_h = p.h;
    s->last_v = p.v;
    const double dx = end.x - s->start.x, dy = end.y - s->start.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    double angle;
    // Near vertical the angle is set to exactly 90 or -90. Otherwise 3 across and 4 up gives
    // length 5 and about 53.13 degrees; the unit factor scales the lengths but not the angle.
    if (std::fabs(dx) < 0.001)
        angle = dy > 0 ? 90.0 : -90.0;
    else
        angle = std::atan2(dy, dx) * DEG_PER_RAD;
    const double f = view_unit_factor(doc->unit);
    doc->measure[0] = dx * f;
    doc->measure[1] = dy * f;
    doc->measure[2] = length * f;
    doc->measure[3] = angle;
    s->line[2] = p.h;
    s->line[3] = p.v;
    draw_measure_line(doc, s);
    return 1;
}

int view_measure_end(DocContext* doc)
{
    if (!doc) return 1;
    if (MeasureScratch* s = measure_scratch(); s && doc->interaction == IA_MEASURE) {
        // Erases the last line while the scratch that holds its coordinates still exists.
        if (s->last_h != -1) draw_measure_line(doc, s);
        drag_scratch_free();
    }
    doc->interaction = IA_NONE;
    return 1;
}

// ---------------------------------------------------------------- margins

int view_margin_grab(DocContext* doc, int orientation)
{
    if (!doc) return 0;
    // Stays -1 when no line is grabbed, which makes the drag calls return early.
    drag_state.margin = -1;
    struct Candidate {
        int16_t line;
        double value;
    };
    Candidate candidates[2];
    if (orientation == 0) {
        candidates[0] = {2, doc->margin_left};
        candidates[1] = {3, doc->page_width - doc->margin_right};
    } else {
        candidates[0] = {0, doc->page_height - doc->margin_top};
        candidates[1] = {1, doc->margin_bottom};
    }
    for (const Candidate& c : candidates) {
        const DPoint at = orientation == 0 ? DPoint{0, c.value} : DPoint{c.value, 0};
        const PNT p = view_world_to_window(doc, &at);
        const int pos = orientation == 0 ? p.h : p.v;
        const int pointer = orientation == 0 ? doc->pointer_h : doc->pointer_v;
        if (std::abs(pos - pointer) >= GRAB_DISTANCE) continue;
        drag_state.margin = c.line;
        drag_state.margin_orientation = int16_t(orientation);
        drag_state.margin_saved = c.value;
        // Kept beside the coordinate because page size minus line coordinate may not give back the
        // identical floating-point value.
        drag_state.margin_saved_distance = margin_field(doc, c.line);
        drag_state.margin_pos = int16_t(pos);
        doc->interaction = IA_MARGIN;
        return 1;
    }
    return 0;
}

void view_margin_drag_track(DocContext* doc)
{
    if (!doc || doc->interaction != IA_MARGIN || drag_state.margin < 0) return;
    draw_margin_line(doc, drag_state.margin_pos);
    DPoint w = view_window_to_world(doc, PNT{doc->pointer_v, doc->pointer_h});
    // Held to the page: on a page 210 wide, a pointer at 230 counts as 210.
    w.x = std::fmin(std::fmax(w.x, 0.0), doc->page_width);
    w.y = std::fmin(std::fmax(w.y, 0.0), doc->page_height);
    const PNT p = view_world_to_window(doc, &w);
    drag_state.margin_pos = drag_state.margin_orientation == 0 ? p.h : p.v;
    draw_margin_line(doc, drag_state.margin_pos);
    double value = drag_state.margin_orientation == 0 ? w.x : w.y;
    // Snapping comes after the line is drawn, so the line follows the pointer while the margin
    // takes the snapped value.
    view_snap(&value, drag_state.margin_orientation == 0 ? doc->view.pointer_step_x : doc->view.pointer_step_y, 0);
    set_margin_from_line(doc, value);
}

void view_margin_drag_end(DocContext* doc)
{
    if (!doc || doc->interaction != IA_MARGIN) return;
    doc->interaction = IA_NONE;
    if (drag_state.margin < 0) return;
    // Control held at the release cancels: the saved margin returns, and the document is neither
    // marked modified nor invalidated here.
    if (doc->control_down) {
        draw_margin_line(doc, drag_state.margin_pos);
        // The margin exactly as it was: top and right are kept as
        // distances from the page edge, so they are put back as such.
        const double v = drag_state.margin_saved;
        margin_field(doc, drag_state.margin) = drag_state.margin_saved_distance;
        const DPoint at = drag_state.margin_orientation == 0 ? DPoint{0, v} : DPoint{v, 0};
        const PNT p = view_world_to_window(doc, &at);
        drag_state.margin_pos = drag_state.margin_orientation == 0 ? p.h : p.v;
        draw_margin_line(doc, drag_state.margin_pos);
        drag_state.margin = -1;
        return;
    }
    drag_state.margin = -1;
    docwin_set_modified(doc, 1);
    if (doc->window) xvt_dwin_invalidate_rect(doc->window, nullptr);
}
