// The text dialog and the text tool: the dialogs that ask for a text and
// its options.
#pragma once

#include <cstdint>

struct DocContext;

// The text tool in its dialog form: asks for the text and inserts the
// object; nonzero when an object was inserted.
int16_t text_tool_place(DocContext* doc);
// The text dialog for the document's current text object; nonzero when
// the user confirmed a change.
int16_t text_edit_dlg(DocContext* doc);
