// The pointer, key and tool-change events of the point editor's tools
// with handlers of their own (CAD shapes, scale frame, reference point,
// guide lines, alignment box), routed here from the editor's event filter.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// A press in the client area with no interaction running: 1 when a tool
// took it (the ordinary picking then does not run).
int digi_tool_press(DocContext* doc);
// A move with the pointer at `at`; `from` is where the button went down.
// 1 when a tool took it.
int digi_tool_move(DocContext* doc, PNT at, PNT from);
// A release: 1 when a tool's interaction ended.
int digi_tool_release(DocContext* doc);
// A character for the current tool: 1 when taken.
int digi_tool_key(DocContext* doc, int ch);
// The current tool changes from `before` to `after`: the aids of the one
// are removed, those of the other drawn.
void digi_tool_changed(DocContext* doc, int32_t before, int32_t after);
// The repaint: the current tool's aids drawn over the loops.
void digi_tool_redraw(DocContext* doc);
// The editor's menu commands of these tools ("E&cken runden..." 1538,
// "&Größe anpassen..." 1550): 1 when taken.
int16_t digi_tool_command(DocContext* doc, int16_t command);
