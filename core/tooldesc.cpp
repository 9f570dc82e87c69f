#include "core/tooldesc.h"

// Positions of the tool list 1, 2, 50, 38, 39, 40, 41, 6, 49, 42, 43, 44,
// 45, 46: selection, zoom, point editor, frame, text, symbol, bitmap,
// measure, dimension, slant, rotation, distortion, mirror, alignment.
const ToolDescriptor tool_descriptors[TOOL_MAIN_COUNT] = {
    {0, 1, 1, 1, 1, 0, 0, 0},   {128, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0},   {130, 1, 1, 1, 1, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 0, 0},   {0, 0, 0, 0, 1, 0, 0, 0},   {0, 0, 0, 0, 1, 0, 0, 0},   {143, 0, 0, 0, 0, 0, 0, 0},
    {155, 0, 0, 0, 0, 0, 0, 0}, {133, 0, 0, 1, 1, 0, 0, 0}, {131, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, -1, 0, 134},
    {0, 0, 1, 1, 1, 0, 0, 0},   {0, 0, 1, 1, 1, 0, 0, 0},
};
