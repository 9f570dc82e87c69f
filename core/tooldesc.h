// The tool descriptors: per position of a tool list, the tool's cursor and
// how the window's pointer handling treats a drag or click with it. The
// application record hands out the table of the document window's tool
// strip (core/appinfo.h); the tool strip (ui/tool.h) keeps the tables of
// the point editor and the text editor beside it. Fixed data.
#pragma once

#include <cstdint>

// The tool ids. A tool is a small positive id that also names its icon
// (ui/tool.h).
constexpr int32_t TOOL_SELECT = 1;
constexpr int32_t TOOL_ZOOM = 2;
constexpr int32_t TOOL_MEASURE = 6;
constexpr int32_t TOOL_COLOUR = 37;
constexpr int32_t TOOL_FRAME = 38;
constexpr int32_t TOOL_TEXT = 39;
constexpr int32_t TOOL_SYMBOL = 40;
constexpr int32_t TOOL_BITMAP = 41;
constexpr int32_t TOOL_SLANT = 42;
constexpr int32_t TOOL_ROTATE = 43;
constexpr int32_t TOOL_DISTORT = 44;
constexpr int32_t TOOL_MIRROR = 45;
constexpr int32_t TOOL_ALIGN = 46;
constexpr int32_t TOOL_DIMENSION = 49;
constexpr int32_t TOOL_DIGITIZE = 50;
constexpr int32_t TOOL_CLEAR_ATTRIBUTES = 51;
constexpr int32_t TOOL_MODULE = 94;
constexpr int32_t TOOL_IMPORT = 96;
constexpr int32_t TOOL_EXPORT = 97;
// The dimension tool's variant, set by the dimension palette.
constexpr int32_t TOOL_DIMENSION_VARIANT = 99;
// The point editor's tool with sub-modes (codes 53 and 54).
constexpr int32_t TOOL_DIGI_CORNER = 11;
// An empty cell of a tool list.
constexpr int32_t TOOL_EMPTY = -1;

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
