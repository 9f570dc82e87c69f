// The tools floor's row in the document's object type table
// (document/objtype.h): the sign frame's measuring and drawing.
#pragma once

// Fills the frame row; tools_serve_end empties it.
void tools_serve_document();
void tools_serve_end();
