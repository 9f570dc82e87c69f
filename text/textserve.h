// The text floor's row in the document's object type table (document/objtype.h):
// measuring, drawing, baselines, the in-place editor's box and the path binding
// of text objects, and the text hooks of the clipboard (document/clip.h).
#pragma once

// Fills the text row and the clipboard's text hooks; text_serve_end empties it.
void text_serve_document();
void text_serve_end();
