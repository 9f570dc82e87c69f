// The tool face: how the floors below the user interface reach the
// window's tool strip and its palettes: choosing and remembering tools,
// the cursor of the current tool, the strips of the text editor and of the
// point editor. The tool strip module of the window floor (ui/tool.cpp)
// fills it when the document windows start and empties it when they end;
// without it (a batch run, a test of a lower floor alone) there is no
// strip: each call answers as described.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct ToolDescriptor;

// The slots. Any slot may be empty.
struct DocToolFace {
    // The window's cursor follows the current tool.
    void (*tool_cursor)(DocContext* doc);
    // The window's cursor for the current tool, unless it was set since
    // the pointer last left the drawing area.
    void (*tool_cursor_once)(DocContext* doc);
    // Choosing a tool (tool_select), making one current with the one-step
    // memory (tool_push) and the previous one current again (tool_pop) of
    // ui/tool.h.
    int16_t (*select_tool)(DocContext* doc, int32_t tool);
    void (*push_tool)(DocContext* doc, int32_t tool);
    void (*pop_tool)(DocContext* doc);
    // The tool the window remembers as the one before the current one, and
    // setting it.
    int32_t (*previous_tool)(const DocContext* doc);
    void (*set_previous_tool)(DocContext* doc, int32_t tool);
    // The descriptor of the current tool (tool_current_descriptor of
    // ui/tool.h), the tool's sub-mode and setting it.
    const ToolDescriptor* (*tool_descriptor)(const DocContext* doc);
    int32_t (*tool_submode)(const DocContext* doc);
    void (*set_tool_submode)(DocContext* doc, int32_t submode);
    // The tool of the strip cell under a press in the strip (the event's
    // Shift and Control kept in the context); 0 when no cell is hit.
    int (*strip_tool_at)(DocContext* doc, const EVENT* ep, int32_t* tool);
    // Drawing the strip (tool_draw_strip); the strip's list by the window's
    // kind with the text editor's descriptors (text_editor 1) or the
    // program's (0); the strip of the point editor (on 1: its list and
    // descriptors) or the program's (0); the tablet cell, the last one of
    // the point editor's strip.
    void (*draw_strip)(DocContext* doc);
    void (*text_editor_strip)(DocContext* doc, int text_editor);
    void (*point_editor_strip)(DocContext* doc, int on);
    void (*tablet_cell)(int32_t cell);
    // Closes the top tool palette (tool_palette_close): the chosen tool.
    int32_t (*close_palette)(DocContext* doc);
    // The top tool palette's move callback (the pointer moved to `where`)
    // and its click callback (the button came up).
    void (*palette_move)(DocContext* doc, PNT where);
    void (*palette_click)(DocContext* doc);
};

// Installs the slots (copied); null empties them.
void toolface_install(const DocToolFace* face);

// The window's cursor follows the current tool; nothing without a window.
void doc_tool_cursor(DocContext* doc);
// Sets the window's cursor for the current tool unless it was set since the
// pointer last left the drawing area; nothing without the document windows.
void doc_tool_cursor_once(DocContext* doc);
// Chooses the tool as its strip button does (tool_select of ui/tool.h);
// 0 and nothing without the document windows.
int16_t doc_select_tool(DocContext* doc, int32_t tool);
// Makes the tool current, remembering the one before (tool_push);
// nothing without the document windows.
void doc_push_tool(DocContext* doc, int32_t tool);
// Makes the previous tool current again (the previous one stays); nothing
// without the document windows.
void doc_pop_tool(DocContext* doc);
// The tool the window remembers as the one before the current one; 0
// without the document windows.
int32_t doc_previous_tool(const DocContext* doc);
// Sets the tool the window remembers as the one before the current one;
// nothing without the document windows.
void doc_set_previous_tool(DocContext* doc, int32_t tool);
// The descriptor of the window's current tool: null when the tool is not
// in the window's strip and without the document windows.
const ToolDescriptor* doc_tool_descriptor(const DocContext* doc);
// The sub-mode of the window's current tool (0 without the document
// windows) and setting it (nothing without them).
int32_t doc_tool_submode(const DocContext* doc);
void doc_set_tool_submode(DocContext* doc, int32_t submode);
// For a press in the document window's tool strip: 1 and *tool the tool
// of the cell under it (the event's Shift and Control kept in the
// context), 0 when no cell is hit and without the document windows.
int doc_strip_tool_at(DocContext* doc, const EVENT* ep, int32_t* tool);
// Draws the window's tool strip with the current tool pressed; nothing
// without the document windows.
void doc_draw_strip(DocContext* doc);
// The window's tool strip takes the list of the window's kind with the
// text editor's descriptors (text_editor 1) or the program's (0); nothing
// without the document windows.
void doc_text_editor_strip(DocContext* doc, int text_editor);
// The window's tool strip takes the point editor's list and descriptors
// (on 1) or the program's (0); nothing without the document windows.
void doc_point_editor_strip(DocContext* doc, int on);
// Shows `cell` in the tablet's place, the last one of the point editor's
// tool strip (TOOL_EMPTY: none); nothing without the document windows.
void doc_set_tablet_cell(int32_t cell);
// Closes the top tool palette and answers the tool chosen in it, -1 for
// none and without the document windows.
int32_t doc_close_palette(DocContext* doc);
// Hands the pointer's move to `where` and the button's release to the top
// tool palette's callbacks; nothing without an open palette and without
// the document windows.
void doc_palette_move(DocContext* doc, PNT where);
void doc_palette_click(DocContext* doc);
