// Wrappers of the dialogs built as classes: each runs its dialog modally
// with a plain settings record, which gets the values back after OK.
#pragma once

struct DocContext;
struct ContourSettings;

// The extended contour dialog for the document's selected object: 1 after
// OK (the record then holds the dialog's values), 2 after cancel or
// without a document or selection.
int dlg_contour_ex(DocContext* doc, ContourSettings* settings);
