// The text floor's row in the document's object type table (document/objtype.h):
// measuring, drawing, baselines, the in-place editor's box and the path binding
// of text objects.
#pragma once

// Fills the text row; text_serve_end empties it.
void text_serve_document();
void text_serve_end();
