// The render floor's services to the document (document/docservice.h:
// icon strip, output collectors, the print job as a drawing target, the
// view cache around the screen drawing, bitmap files and pictures) and
// its bitmap row in the object type table (document/objtype.h).
#pragma once

// Fills the render slots and the bitmap row; render_serve_end empties them.
void render_serve_document();
void render_serve_end();
