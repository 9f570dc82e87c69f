// Tools of the document window: what other components call.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// Sets the window cursor from the current tool.
void tool_set_cursor(DocContext* doc);

// Opens the control themes for the task window; 0.
int tool_theme_open(WINDOW win);
// Closes them.
void tool_theme_close();

// The selection tool.
constexpr int32_t TOOL_SELECT = 1;
// The tool list of an ordinary document window's strip (14 entries; the
// count comes from app_get_tool_count).
extern const int32_t tool_list_main[14];
// Makes the tool current in the window (a negative id: quietly).
void tool_select(DocContext* doc, int32_t tool);
