// The attribute dialog of the in-place text editor: the first run of a
// new text, or the attributes applied to a selection.
#pragma once

struct DocContext;
struct DocObject;

// Shows the dialog for run `run` of the text being edited, with the line
// spacing when with_spacing is 1: 1 when confirmed, 0 when cancelled.
int tedit_attr_dialog(DocContext* doc, DocObject* text, int run, int with_spacing);
