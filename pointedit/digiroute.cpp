// Routing of the editor's tool events to the tools' own handlers.
#include "pointedit/digiroute.h"

#include <cstdlib>

#include "pointedit/digi.h"
#include "pointedit/digicad.h"
#include "pointedit/digicorner.h"
#include "pointedit/digiframe.h"
#include "pointedit/digiguide.h"
#include "pointedit/digiround.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "document/doccontext.h"
#include "document/toolface.h"

namespace {

// The projection line is tried once per press, after the pointer moved.
bool projection_tried = false;
// In pixels, on either axis: a move by 3 and 3 does not start the line, a move by 4 and 0 does.
constexpr int PROJECTION_SLOP = 4;
constexpr int16_t DIGI_CMD_ROUND_CORNERS = 1538;
constexpr int16_t DIGI_CMD_FIT_SIZE = 1550;

// In this submode the corner tool uses the digi_run handlers for press, release and key instead of
// the corner ones.
bool run_tool(DocContext* doc)
{
    return doc->tool == DIGI_TOOL_CORNER && doc_tool_submode(doc) == DIGI_SUB_RUN;
}

// Screen rows count downwards and document y upwards, so y is measured from the bottom of the
// client area. With origin_y 10, bottom 600 and scale 2, row 500 gives 10 + 100 / 2 = 60. A scale
// that is not positive counts as 1.
DPoint world_of(DocContext* doc, PNT p)
{
    const ViewTransform& v = doc->view;
    const double sx = v.scale_x > 0 ? v.scale_x : 1, sy = v.scale_y > 0 ? v.scale_y : 1;
    return DPoint{v.origin_y + (v.client_rect.bottom - p.v) / sy, v.origin_x + (p.h - v.client_rect.left) / sx};
}

}  // namespace

// Chooses by tool, as no interaction runs yet. The projection tool is absent here: its press
// returns 0, ordinary picking goes ahead, and digi_tool_move may start the line later.
int digi_tool_press(DocContext* doc)
{
    if (!doc || !digi_state()) return 0;
    projection_tried = false;
    switch (doc->tool) {
    case DIGI_TOOL_REFPOINT:
        return digi_refpoint_press(doc);
    case DIGI_TOOL_MIRROR_LINE:
        return digi_guide_press(doc, DIGI_TOOL_MIRROR_LINE, doc->pointer);
    case DIGI_TOOL_FRAME:
        return digi_scale_press(doc);
    case DIGI_TOOL_CAD:
        digi_cad_begin(doc);
        return 1;
    case DIGI_TOOL_CORNER:
        return run_tool(doc) ? digi_run_press(doc) : digi_corner_press(doc);
    default:
        return 0;
    }
}

int digi_tool_move(DocContext* doc, PNT at, PNT from)
{
    if (!doc || !digi_state()) return 0;
    // A running interaction decides who gets the move. The scale and corner cases also check the
    // tool; when it differs they fall out to the test below, which needs IA_NONE and so returns 0.
    switch (doc->interaction) {
    case DIGI_IA_REFPOINT:
        digi_refpoint_drag(doc);
        return 1;
    case DIGI_IA_GUIDE:
        digi_guide_drag(doc);
        return 1;
    case IA_SCALE:
        if (doc->tool != DIGI_TOOL_FRAME) break;
        digi_scale_drag(doc);
        return 1;
    case DIGI_IA_CAD:
        digi_cad_track(doc);
        return 1;
    case DIGI_IA_CORNER_HANDLE:
        if (doc->tool != DIGI_TOOL_CORNER) break;
        return digi_corner_drag(doc);
    default:
        break;
    }
    if (doc->tool == DIGI_TOOL_PROJECTION && doc->button_down && doc->interaction == IA_NONE && !projection_tried &&
        (std::abs(at.h - from.h) >= PROJECTION_SLOP || std::abs(at.v - from.v) >= PROJECTION_SLOP)) {
        // Set before the attempt, so a refused line is not tried again on each further move of the
        // same press.
        projection_tried = true;
        // The line starts where the button went down, not where the pointer is now; the drag call
        // then brings its end to the present pointer.
        if (digi_guide_press(doc, DIGI_TOOL_PROJECTION, world_of(doc, from))) {
            digi_guide_drag(doc);
            return 1;
        }
    }
    return 0;
}

int digi_tool_release(DocContext* doc)
{
    if (!doc || !digi_state()) return 0;
    switch (doc->interaction) {
    case DIGI_IA_REFPOINT:
        digi_drag_end(doc);
        return 1;
    case DIGI_IA_GUIDE:
        digi_guide_release(doc);
        return 1;
    case IA_SCALE:
        if (doc->tool != DIGI_TOOL_FRAME) return 0;
        digi_scale_release(doc);
        return 1;
    case DIGI_IA_CAD:
        digi_cad_commit(doc);
        return 1;
    case DIGI_IA_CORNER_HANDLE:
        if (doc->tool != DIGI_TOOL_CORNER) return 0;
        return digi_corner_release(doc);
    case IA_NONE:
        // The run submode gets its release with no interaction set, so it is told apart by tool
        // and submode.
        return doc->tool == DIGI_TOOL_CORNER && run_tool(doc) ? digi_run_release(doc) : 0;
    default:
        return 0;
    }
}

// Handles the enter key alone; other characters return 0 and stay with the caller.
int digi_tool_key(DocContext* doc, int ch)
{
    if (!doc || !digi_state() || ch != K_ENTER) return 0;
    if (doc->tool == DIGI_TOOL_PROJECTION) {
        digi_project_to_line(doc);
        return 1;
    }
    if (doc->tool == DIGI_TOOL_CORNER) return run_tool(doc) ? digi_run_key(doc, ch) : digi_corner_key(doc, ch);
    return 0;
}

// The same draw call removes the old tool's aids and shows the new one's, so an unchanged tool
// must return early. The old tool is closed down completely before the new one is set up.
void digi_tool_changed(DocContext* doc, int32_t before, int32_t after)
{
    if (!doc || !digi_state() || before == after) return;
    digi_aids_draw(doc, before);
    if (before == DIGI_TOOL_FRAME) digi_scale_tool(doc, 0);
    if (before == DIGI_TOOL_CORNER) digi_corner_tool_end(doc);
    digi_aids_draw(doc, after);
    if (after == DIGI_TOOL_FRAME) digi_scale_tool(doc, 1);
}

void digi_tool_redraw(DocContext* doc)
{
    if (!doc || !digi_state()) return;
    digi_aids_draw(doc, doc->tool);
    // The frame is drawn again just when it was on screen before the repaint.
    if (doc->tool == DIGI_TOOL_FRAME && digi_state()->scale_drawn) digi_scale_frame_draw(doc, 0);
    if (doc->tool == DIGI_TOOL_CORNER) digi_corner_tool_redraw(doc);
}

void digi_frame_dialog(DocContext* doc)
{
    digi_scale_dialog(doc);
}

// The result says that the command was recognised, not that it changed something: a cancelled
// rounding dialog also gives 1.
int16_t digi_tool_command(DocContext* doc, int16_t command)
{
    if (!doc || !digi_state()) return 0;
    switch (command) {
    case DIGI_CMD_FIT_SIZE:
        digi_fit_size(doc);
        return 1;
    case DIGI_CMD_ROUND_CORNERS:
        digi_round_corners(doc);
        return 1;
    default:
        return 0;
    }
}
