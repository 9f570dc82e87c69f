// The palettes of the in-place text editor: the context palettes of its
// sub-modes, the flyouts of their zoom and alignment items and the
// alignment palette of the strip.
#include "ui/teditpalette.h"

#include <algorithm>

#include "core/sysui.h"
#include "document/doccontext.h"
#include "text/tedit.h"
#include "text/teditmode.h"
#include "ui/tool.h"

namespace {

// The palettes of the sub-modes.
const int32_t PALETTE_EDIT[10] = {67, 2, 52, 51, 68, 63, 42, 64, 65, 66};
const int32_t PALETTE_NUMERIC[3] = {67, 2, 52};
const int32_t PALETTE_OTHER[2] = {67, 2};
const int32_t PALETTE_ALIGN[4] = {69, 70, 71, 98};
const int32_t PALETTE_ZOOM[4] = {2, 82, 83, 84};

WINDOW win_of(DocContext* doc)
{
    return doc ? static_cast<WINDOW>(doc->window) : nullptr;
}

// Inverts a whole palette, as the flyouts of the tool box mark their
// parent.
void mark_palette(DocContext* doc, const PaletteSlot& s)
{
    if (!win_of(doc)) return;
    // The corner is packed with the horizontal coordinate in the high half and the vertical one in
    // the low half, so left 10 and top 20 give 0x000A0014. The uint16_t casts keep a negative
    // coordinate from spilling its sign bits into the other half.
    const long tl = (long(uint16_t(s.rect.left)) << 16) | uint16_t(s.rect.top);
    // One is added since the slot's rect names the last pixel inside the palette, as
    // tool_palette_open stores it.
    const long br = (long(uint16_t(s.rect.right + 1)) << 16) | uint16_t(s.rect.bottom + 1);
    sys_xor_rect(win_of(doc), tl, br);
}

}  // namespace

void tedit_context_palette(DocContext* doc)
{
    if (!tedit_state(doc)) return;
    // Comes before doc->tool is read, so that a sub-mode change made here decides which palette
    // opens.
    if (doc->control_down) tedit_set_submode(doc, TEDIT_TOOL_EDIT);
    const int t = doc->tool;
    if (t == 1 || t == TEDIT_TOOL_EDIT) {
        // Anchor 0 puts the first cell under the pointer; the other two palettes pass -1 and open
        // half a cell below it.
        if (tool_palette_open(doc, PALETTE_EDIT, 0, 5, 2, 0, tedit_palette_hover, tedit_palette_pick) == 0)
            if (PaletteSlot* s = tool_palette_top()) s->open_subpalette = -1;
    } else if (t == TEDIT_TOOL_SLANT || t == TEDIT_TOOL_SPACING) {
        tool_palette_open(doc, PALETTE_NUMERIC, -1, 3, 1, 0, tedit_palette_hover, tedit_palette_pick_numeric);
    } else {
        tool_palette_open(doc, PALETTE_OTHER, -1, 2, 1, 0, tedit_palette_hover, tedit_palette_pick);
    }
}

void tedit_palette_hover(DocContext* doc, PNT where)
{
    PaletteSlot* top = tool_palette_top();
    if (!top) return;
    // Has to run first, because it moves top->highlighted, from which the item is taken.
    tool_palette_hover(doc, where);
    const int cell = top->highlighted;
    const int32_t item = cell < 0 ? -1 : top->list ? top->list[cell] : cell + 1;
    // An unchanged item returns here, so staying on the zoom or alignment item does not mark the
    // palette and open the flyout a second time.
    if (item == top->open_subpalette) return;
    if (item != TEDIT_TOOL_ZOOM && item != TEDIT_TOOL_ALIGN) {
        top->open_subpalette = -1;
        return;
    }
    // The palette stays marked while its flyout is open (the flyout's
    // pick marks it back).
    mark_palette(doc, *top);
    top->open_subpalette = item;
    const int opened = item == TEDIT_TOOL_ZOOM ? tool_palette_open(doc, PALETTE_ZOOM, TOOL_ZOOM, 4, 1, TOOL_PALETTE_UP,
                                                                   tool_subpalette_hover, tool_subpalette_pick)
                                               : tool_palette_open(doc, PALETTE_ALIGN, -1, 4, 1, 0,
                                                                   tool_subpalette_hover, tool_subpalette_pick);
    if (opened != 0) {
        // The second inversion cancels the first, and -1 lets the next hover over the item try
        // again.
        mark_palette(doc, *top);
        top->open_subpalette = -1;
    }
}

void tedit_palette_pick(DocContext* doc)
{
    const int choice = tool_palette_close(doc);
    if (choice < 0) {
        tedit_caret_show();
        return;
    }
    tedit_set_submode(doc, choice);
}

void tedit_palette_pick_numeric(DocContext* doc)
{
    const int choice = tool_palette_close(doc);
    if (choice < 0) return;
    if (choice == TEDIT_TOOL_ATTRS) {
        if (doc->tool == TEDIT_TOOL_SLANT) tedit_slant_dialog(doc);
        if (doc->tool == TEDIT_TOOL_SPACING) tedit_spacing_dialog(doc);
        return;
    }
    tedit_set_submode(doc, choice);
}

void tedit_align_palette(DocContext* doc)
{
    tool_palette_open(doc, PALETTE_ALIGN, TEDIT_TOOL_ALIGN, 4, 1, TOOL_PALETTE_AT_STRIP, tool_palette_hover,
                      tedit_align_pick);
}

void tedit_align_pick(DocContext* doc)
{
    // The palette goes first and puts back the pixels it covered, before tool_pop redraws cells of
    // the strip.
    const int choice = tool_palette_close(doc);
    tool_pop(doc);
    // The ids 69, 70 and 71 are consecutive but 98 is not: counted from 69 they give 0, 1, 2 and
    // 29, and the cap turns the 29 into 3.
    if (choice >= 0) tedit_set_alignment(doc, std::min(choice - TEDIT_TOOL_ALIGN_LEFT, 3));
    tedit_caret_show();
}

void tedit_take_tool(DocContext* doc, int32_t tool)
{
    if (tool_index(doc, tool) > 0)
        tool_push(doc, tool);
    else
        doc->tool = tool;
}
