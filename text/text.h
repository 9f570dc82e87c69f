// Text objects: the services other components use of the text component.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Makes a text-on-path pair of a path object and a text object.
void text_bind_path(DocContext* doc, DocObject* path, DocObject* text, int redraw);
// Lays out the lines of a text object and sets its frame by alignment.
void text_measure(DocObject* obj);
// Painter of text objects: the glyph outlines through the render stage.
void text_outline(DocContext* doc, DocObject* obj);
// Recomputes the layout of lines first..last of a text with style runs
// (-1, -1: all lines).
void text_refresh_layout(DocObject* text, int first, int last);
// The box of the text being edited in place.
DRect* tedit_bbox(DRect* rect, DocContext* doc, DocObject* text);
// Baseline offset of line i of a text with style runs, in thousandths of a
// millimetre, from its line record.
int32_t text_line_baseline(const DocObject* text, int line);

// The text-on-arc dialog for the object: 1 when the arc changed.
int16_t text_arc_dlg(DocContext* doc, DocObject* obj);
// The command "Text auf &Pfad...": binds the selected text to a path.
int text_path_cmd(DocContext* doc);
// Closes the window's in-place editor: 1 when one was closed.
int tedit_end(DocContext* doc);
// Sets or clears the modified mark of the text being edited (flag 0x200
// of its editor record); the previous state.
int tedit_mark_modified(DocContext* doc, int flag);
// A menu command while editing: 1 taken, 0 for the ordinary handling.
int tedit_command(DocContext* doc, int command);

// The text tool in its dialog form: asks for the text and inserts the
// object; nonzero when an object was inserted.
int16_t text_tool_place(DocContext* doc);
// Starts in-place editing of the first selected object or, with nothing
// selected, of a new text object: 1 when the editor is open.
int tedit_start(DocContext* doc);
// The alignment of the text being edited (0 to 3): 1 when it changed.
int tedit_set_alignment(DocContext* doc, int alignment);
