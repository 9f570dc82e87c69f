// The tool descriptors: per position of a tool list, the tool's cursor and
// how the window's pointer handling treats a drag or click with it. The
// application record hands out the table of the document window's tool
// strip (core/appinfo.h); the tool strip (ui/tool.h) keeps the tables of
// the point editor and the text editor beside it. Fixed data.
#pragma once

#include <cstdint>

struct ToolDescriptor {
    uint16_t cursor;              // 0 the arrow, 1 the text beam, 128 and up a cursor resource
    int16_t drag_rubber_band;     // a drag on empty space draws a rubber band
    int16_t handle_scale;         // a drag on a selection handle scales the object
    int16_t drag_move;            // a drag inside a selected object moves it
    int16_t click_select;         // a click without drag picks the object under the pointer
    int32_t has_submodes;         // -1: the cursor follows the window's tool sub-mode
    int32_t reserved;             // 0
    int16_t submode_cursor_base;  // cursor of sub-mode 0; sub-mode n shows base + n
};

// The number of tools in the document window's tool strip.
constexpr int TOOL_MAIN_COUNT = 14;
// The descriptors of the document window's tool strip, position by
// position of its tool list.
extern const ToolDescriptor tool_descriptors[TOOL_MAIN_COUNT];
