// The flyout palettes of the point editor's tools.
#include "ui/digipalette.h"

#include <iterator>

#include "core/sysui.h"
#include "pointedit/digi.h"
#include "pointedit/digiguide.h"
#include "pointedit/diginput.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "tablet/tablet.h"
#include "document/doccontext.h"
#include "ui/tool.h"
#include "ui/doccontext.h"

namespace {

constexpr int32_t E = -1;  // an empty cell
constexpr int TABLET_CELL = 14;

// Not const, because cell 14, the last of the third row in a grid of 5 columns, is refilled at
// every opening with the tablet switch that fits the tablet's state.
int32_t main_cells[20] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 58, 46, 52, E, 57, 15, 13, 33, 34};
const int32_t input_cells[10] = {1, 2, 13, 14, 52, 16, 17, 18, 19, E};
// Cells 3 to 10 stand for the shapes 0 to 7 in order: id 47 at index 6 is shape 3. cad_click and
// the anchor of the palette both count on this offset of 3, so inserting a cell in front means
// changing both.
const int32_t cad_cells[12] = {1, 2, 52, 25, 26, 27, 47, 28, 29, 30, 56, E};
const int32_t frame_cells[3] = {1, 2, 52};
const int32_t refpoint_cells[4] = {1, 2, 52, 35};
const int32_t guide_cells[5] = {1, 2, 21, 22, 35};
const int32_t projection_cells[6] = {1, 2, 21, 22, 35, 23};
const int32_t corner_cells[3] = {1, 2, 23};
const int32_t align_cells[12] = {1, 2, 93, 73, 75, 76, 72, 78, 74, E, 77, E};
const int32_t order_cells[8] = {1, 2, 24, 23, 59, 60, 61, 62};
const int32_t other_cells[2] = {1, 2};
// Sub-palettes.
const int32_t zoom_cells[4] = {2, 82, 83, 84};
const int32_t corner_sub_cells[2] = {53, 54};
const int32_t type_cells[4] = {89, 90, 91, 92};

// The interaction that was set when the palette was opened; corner_click puts it back. One value
// serves all windows, and each opening overwrites it.
int32_t opened_interaction = IA_NONE;

// The id chosen in the top palette, which closes.
int32_t chosen(DocContext* doc)
{
    // The click handlers call this once and first, so the palette is closed before the chosen
    // command draws or opens a dialog.
    return tool_palette_close(doc);
}

void switch_to(DocContext* doc, int32_t id)
{
    // Drops the -1 of no choice, which lets handlers without a test of their own pass on whatever
    // chosen returned.
    if (id > 0) digi_switch_tool(doc, id);
}

void main_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    switch (id) {
    case -1:
        return;
    case DIGI_CELL_CLOSE:
        digi_close_loop(doc);
        return;
    case DIGI_CELL_JOIN:
        digi_join_cmd(doc);
        return;
    case DIGI_CELL_TABLET_ON:
        tablet_switch(doc, 1);
        return;
    case DIGI_CELL_TABLET_OFF:
        doc->interaction = IA_NONE;
        tablet_switch(doc, 0);
        return;
    case DIGI_CELL_REVERSE:
        digi_reverse_loops_cmd(doc);
        return;
    case DIGI_CELL_START_POINT:
        digi_start_point_cmd(doc);
        return;
    case DIGI_CELL_DIALOG:
        digi_point_dialog(doc);
        return;
    default:
        switch_to(doc, id);
    }
}

void input_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    // The counterpart of hiding the input line when the palette was opened. It runs for every
    // outcome, also for -1, and before the choice acts on the loop in progress.
    digi_input_resume(doc);
    switch (id) {
    case -1:
        return;
    case DIGI_TOOL_SELECT:
        digi_input_end(doc);
        return;
    case DIGI_TOOL_ZOOM:
        // The loop in progress stays; choosing tool 4 again resumes it.
        digi_hide_input_line(doc);
        tool_push(doc, DIGI_TOOL_ZOOM);
        return;
    case DIGI_CELL_CLOSE:
        digi_input_close_loop(doc);
        return;
    case DIGI_CELL_FINISH_OPEN:
        digi_input_finish_open(doc);
        return;
    case DIGI_CELL_DIALOG:
        digi_point_dialog(doc);
        return;
    default:
        // Four consecutive ids map to four consecutive point types: the third of them gives
        // PT_LINE + 2. Any other id is taken as a tool.
        if (id >= DIGI_CELL_TYPE_FIRST && id < DIGI_CELL_TYPE_FIRST + 4)
            digi_input_set_type(doc, PT_LINE + (id - DIGI_CELL_TYPE_FIRST));
        else
            switch_to(doc, id);
    }
}

void cad_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    if (id == -1) return;
    if (id == DIGI_CELL_DIALOG) {
        digi_cad_dialog(doc);
        return;
    }
    // The ids of the shapes are not consecutive (27 is followed by 47, then 28), so the shape
    // comes from the cell's position and not from the id.
    for (int i = 3; i <= 10; ++i)
        if (cad_cells[i] == id) {
            digi_set_cad_shape(doc, i - 3);
            return;
        }
    switch_to(doc, id);
}

void frame_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    if (id == DIGI_CELL_DIALOG)
        digi_frame_dialog(doc);
    else
        switch_to(doc, id);
}

void refpoint_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    if (id == DIGI_CELL_RESET) {
        // The mark is drawn on both sides of the reset, first with the old position and then with
        // the new one; the reset has to stay between the two calls.
        digi_refpoint_draw(doc);
        digi_refpoint_reset(doc);
        digi_refpoint_draw(doc);
    } else if (id == DIGI_CELL_DIALOG)
        digi_point_dialog(doc);
    else
        switch_to(doc, id);
}

void line_click(DocContext* doc, int line)
{
    const int32_t id = chosen(doc);
    const bool own = id == DIGI_CELL_HORIZONTAL || id == DIGI_CELL_VERTICAL || id == DIGI_CELL_RESET ||
                     (id == DIGI_CELL_APPLY && line == 1);
    if (!own) {
        switch_to(doc, id);
        return;
    }
    // Drawn before and after the command, like the reference point, so that the line is handled
    // once in its old and once in its new position.
    digi_guide_draw(doc, line);
    if (id == DIGI_CELL_HORIZONTAL || id == DIGI_CELL_VERTICAL)
        digi_guide_make_axis(doc, line, id == DIGI_CELL_VERTICAL);
    else if (id == DIGI_CELL_RESET)
        digi_guide_reset(doc, line);
    else
        digi_project_to_line(doc);
    digi_guide_draw(doc, line);
}

void guide_click(DocContext* doc)
{
    line_click(doc, 0);
}

void projection_click(DocContext* doc)
{
    line_click(doc, 1);
}

void corner_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    // Restored even when nothing was chosen, and before applying or switching, so that those calls
    // find the interaction as it was before the palette.
    doc->interaction = opened_interaction;
    if (id == DIGI_CELL_APPLY) {
        // 54 is the second cell of the corner tool's sub-palette; with that submode the run is
        // applied, with any other value the corner.
        if (docwin_of(doc)->tool_submode == 54)
            digi_run_apply(doc);
        else
            digi_corner_apply(doc);
    } else {
        switch_to(doc, id);
    }
}

void align_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    if (id == -1) return;
    // The align command reports whether it knew the id; one it refuses is tried as a tool. The
    // test for -1 above keeps the empty choice away from it.
    if (!digi_align_command(doc, id)) switch_to(doc, id);
}

void order_click(DocContext* doc)
{
    const int32_t id = chosen(doc);
    // These are the order palette's cells apart from 1 and 2, which fall through to the tool
    // change.
    if (id == 23 || id == 24 || (id >= 59 && id <= 62))
        digi_order_command(doc, id);
    else
        switch_to(doc, id);
}

void other_click(DocContext* doc)
{
    switch_to(doc, chosen(doc));
}

}  // namespace

// Prepares the palette for the current tool, opens it and returns 1 on every path, also without a
// document or when the opening fails. The choice itself arrives later through the palette's click
// function.
int digi_open_tool_palette(DocContext* doc)
{
    if (!doc) return 1;
    tablet_crosshair(doc, 1);
    opened_interaction = doc->interaction;
    // Must come before the tool is looked up below: with Control held, the palette is chosen by
    // the tool that this switch leaves set.
    if (doc->control_down) digi_switch_tool(doc, DIGI_TOOL_SELECT);
    // The palette each tool opens: its cells, columns and rows, the cell
    // under the pointer (-1 none) and what a click does.
    struct Palette {
        // Columns times rows must equal the length of the cell array, which carries no length of
        // its own; short rows are padded with E, as in the 12 align cells for 3 by 4.
        int32_t tool;
        const int32_t* cells;
        int columns, rows, anchor;
        ToolPaletteClickFn click;
    };
    static const Palette palettes[] = {
        {DIGI_TOOL_SELECT, main_cells, 5, 4, 0, main_click},
        {DIGI_TOOL_INPUT, input_cells, 5, 2, -1, input_click},
        {DIGI_TOOL_CAD, cad_cells, 6, 2, -1, cad_click},
        {DIGI_TOOL_FRAME, frame_cells, 3, 1, -1, frame_click},
        {DIGI_TOOL_REFPOINT, refpoint_cells, 4, 1, -1, refpoint_click},
        {DIGI_TOOL_MIRROR_LINE, guide_cells, 5, 1, -1, guide_click},
        {DIGI_TOOL_PROJECTION, projection_cells, 6, 1, -1, projection_click},
        {DIGI_TOOL_CORNER, corner_cells, 3, 1, -1, corner_click},
        {DIGI_TOOL_ALIGN_BOX, align_cells, 3, 4, 0, align_click},
        {DIGI_TOOL_LOOP_ORDER, order_cells, 4, 2, -1, order_click},
    };
    // The fallback for tools without a row in the table: a palette of two cells that only changes
    // tools.
    Palette p{doc->tool, other_cells, 2, 1, -1, other_click};
    for (const Palette& row : palettes)
        if (row.tool == doc->tool) p = row;
    switch (doc->tool) {
    case DIGI_TOOL_SELECT:
        // Without a configured tablet the cell stays empty; otherwise it offers the opposite of
        // the present state. It is written before the array is handed to the palette.
        main_cells[TABLET_CELL] = !tablet_record().settings.configured ? E
                                  : tablet_in_use()                    ? DIGI_CELL_TABLET_OFF
                                                                       : DIGI_CELL_TABLET_ON;
        break;
    case DIGI_TOOL_INPUT:
        digi_hide_input_line(doc);
        // Puts the current type under the pointer; without editor state no cell is anchored.
        p.anchor = digi_state() ? digi_state()->input_type + 3 : -1;
        break;
    case DIGI_TOOL_CAD:
        p.anchor = digi_state() ? digi_state()->cad_shape + 3 : -1;
        break;
    default:
        break;
    }
    // Only a successful opening makes the top palette the one meant here; it starts with no
    // sub-palette open.
    if (tool_palette_open(doc, p.cells, p.anchor, p.columns, p.rows, 0, digi_palette_hover, p.click) == 0)
        tool_palette_top()->open_subpalette = -1;
    return 1;
}

void digi_palette_hover(DocContext* doc, PNT where)
{
    // Keyed by the cell that opens the sub-palette, so one table serves all the editor's palettes.
    // The zoom cells open upwards.
    static const ToolSubPalette subs[] = {
        {DIGI_TOOL_ZOOM, zoom_cells, 4, 1, TOOL_PALETTE_UP},
        {DIGI_TOOL_CORNER, corner_sub_cells, 2, 1, 0},
        {DIGI_CELL_POINT_TYPE, type_cells, 4, 1, 0},
    };
    tool_palette_hover_subs(doc, where, subs, int(std::size(subs)), [](DocContext* d) { tablet_crosshair(d, 1); });
}
