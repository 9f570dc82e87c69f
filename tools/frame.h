// Sign frames: the frame's box and its painter.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Sets a sign frame's frame from its position and size.
void frame_update_bbox(DocObject* obj);
// Painter of sign frames: the frame's outline through the render stage.
void frame_build_outline(DocContext* doc, DocObject* obj);
// The frame dialog for the document's current sign frame; nonzero when
// the frame was changed.
int16_t frame_edit(DocContext* doc);
// The frame tool's command after the user dragged a rectangle (the
// document's rubber band): a new sign frame of that size through the
// frame dialog; nonzero when the dialog was confirmed.
int16_t frame_command(DocContext* doc);
