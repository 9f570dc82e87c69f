/*
 * Forwards calls from the lower floors to functions that the window floor supplies at run time, so
 * this code needs no link to the user interface. One static table holds the function pointers, and
 * toolface_install replaces it as a whole. Each forwarding call tests its own slot first, so a
 * partly filled table works too: an empty slot does nothing or gives a fixed neutral answer.
 */
#include "document/toolface.h"

namespace {
// Zero-initialised, so calls made before the first install find empty slots.
DocToolFace installed{};
}

void toolface_install(const DocToolFace* face)
{
    // Slots left null in the new table become empty; nothing of the former table is kept.
    installed = face ? *face : DocToolFace{};
}

void doc_tool_cursor(DocContext* doc)
{
    if (installed.tool_cursor) installed.tool_cursor(doc);
}

void doc_tool_cursor_once(DocContext* doc)
{
    if (installed.tool_cursor_once) installed.tool_cursor_once(doc);
}

int16_t doc_select_tool(DocContext* doc, int32_t tool)
{
    return installed.select_tool ? installed.select_tool(doc, tool) : 0;
}

void doc_push_tool(DocContext* doc, int32_t tool)
{
    if (installed.push_tool) installed.push_tool(doc, tool);
}

void doc_pop_tool(DocContext* doc)
{
    if (installed.pop_tool) installed.pop_tool(doc);
}

int32_t doc_previous_tool(const DocContext* doc)
{
    return installed.previous_tool ? installed.previous_tool(doc) : 0;
}

void doc_set_previous_tool(DocContext* doc, int32_t tool)
{
    if (installed.set_previous_tool) installed.set_previous_tool(doc, tool);
}

const ToolDescriptor* doc_tool_descriptor(const DocContext* doc)
{
    return installed.tool_descriptor ? installed.tool_descriptor(doc) : nullptr;
}

int32_t doc_tool_submode(const DocContext* doc)
{
    return installed.tool_submode ? installed.tool_submode(doc) : 0;
}

void doc_set_tool_submode(DocContext* doc, int32_t submode)
{
    if (installed.set_tool_submode) installed.set_tool_submode(doc, submode);
}

int doc_strip_tool_at(DocContext* doc, const EVENT* ep, int32_t* tool)
{
    // With an empty slot *tool is not written, so callers must test the result before using it.
    return installed.strip_tool_at ? installed.strip_tool_at(doc, ep, tool) : 0;
}

void doc_draw_strip(DocContext* doc)
{
    if (installed.draw_strip) installed.draw_strip(doc);
}

void doc_text_editor_strip(DocContext* doc, int text_editor)
{
    if (installed.text_editor_strip) installed.text_editor_strip(doc, text_editor);
}

void doc_point_editor_strip(DocContext* doc, int on)
{
    if (installed.point_editor_strip) installed.point_editor_strip(doc, on);
}

void doc_set_tablet_cell(int32_t cell)
{
    if (installed.tablet_cell) installed.tablet_cell(cell);
}

int32_t doc_close_palette(DocContext* doc)
{
    // The fallback is -1, not 0 as in the other calls that return a number, because -1 is the
    // answer for no tool chosen.
    return installed.close_palette ? installed.close_palette(doc) : -1;
}

void doc_palette_move(DocContext* doc, PNT where)
{
    if (installed.palette_move) installed.palette_move(doc, where);
}

void doc_palette_click(DocContext* doc)
{
    if (installed.palette_click) installed.palette_click(doc);
}
