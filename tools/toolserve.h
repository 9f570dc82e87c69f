// The tools floor's row in the document's object type table
// (document/objtype.h): the sign frame's measuring and drawing; and its
// slot of the document's services (document/docservice.h): the contour
// dialog.
#pragma once

// Fills the frame row and the slot; tools_serve_end empties them.
void tools_serve_document();
void tools_serve_end();
