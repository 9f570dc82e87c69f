// A text object's run and line records, and their whole stored forms as
// undo records and the clipboard keep them. They are document data: the
// object's text tail (document/object.h) holds arrays of them; the text
// floor lays them out (text/text.h) and keeps the tagged records of the
// native document (text/textstore.h).
//
// Run record, TEXT_ATTR_STORED_SIZE bytes, little-endian:
//
//   offset  size  field
//        0   256  font name, zero-padded
//      256    32  font directory
//      288     8  size factor
//      296     8  width factor
//      304     8  spacing value
//      312     4  spacing mode
//      316     8  slant
//      324     8  reserved
//      332     8  x offset
//      340     8  y offset
//      348     4  colour value
//      352   123  colour (core/colour.h, col_spec_write)
//      475     4  start
//
// Line record, TEXT_LINE_STORED_SIZE bytes: width (8), spacing (8),
// baseline, left, right, bottom, top, chars, spare (4 each).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/colour.h"

class ByteSource;
class ByteWriter;

// One run of attributes of a text edited with mixed attributes. Lengths
// are relative to the object: the size factor multiplies the object's
// character height, the width factor its width factor; a spacing value in
// mode 0 and both offsets are in character heights.
struct TextAttr {
    char font_name[256];
    char font_dir[32];
    double size_factor;
    double width_factor;
    double spacing;
    int32_t spacing_mode;
    double slant;           // degrees
    double reserved;        // 0 for a new run; carried, not used by the layout
    double x_offset;        // moves the pen right at the start of the run
    double y_offset;        // raises the baseline of the run's glyphs
    uint32_t colour_value;  // a new run gets COL_PACKED_BLACK
    ColorSpec colour;
    int32_t start;  // index of the run's first character; ascending, the first 0
};

// One line record. Stored texts keep the width relative (mm divided by
// character height x width factor) and the spacing in character heights;
// the in-place editor keeps both in mm while it is open, and fills the
// five words below.
struct TextLine {
    double width;
    double spacing;    // from the previous line's baseline; not used for the first line
    int32_t baseline;  // baseline y, 1/1000 mm
    int32_t left;      // leftmost x of the character boxes, 1/1000 mm (stored with the line)
    int32_t right;     // rightmost x
    int32_t bottom;    // lowest y
    int32_t top;       // highest y
    int32_t chars;     // characters of the line without its line end
    int32_t spare;     // carried, not used
};

constexpr size_t TEXT_ATTR_STORED_SIZE = 479;
constexpr size_t TEXT_LINE_STORED_SIZE = 44;

// The whole records. A reader fails (nothing taken) on a short record, a
// value that is not finite or a text field without its zero.
void text_attr_write(ByteWriter& w, const TextAttr& a);
bool text_attr_read(ByteSource& r, TextAttr& a);
void text_line_write(ByteWriter& w, const TextLine& l);
bool text_line_read(ByteSource& r, TextLine& l);
