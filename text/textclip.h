// The text floor's side of the clipboard (document/clip.h): the run and
// line records of a text's "MOR1" block, the clipboard's text made a new
// text object through the text dialog, and the in-place text editor's
// selection copied as text and text pasted at its caret.
#pragma once

struct ClipTextHooks;
struct DocContext;

// The clipboard's text hooks of the text floor (text_serve_document
// registers them).
const ClipTextHooks* text_clip_hooks();

// The in-place text editor's selection as text, and text at its caret
// (line ends become CR; the editor keeps its length limit).
void clip_copy_text(DocContext* doc);
void clip_paste_text(DocContext* doc);
