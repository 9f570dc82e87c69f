// Pointer tracking, the status bar and the display preferences of a
// document window.
#pragma once

#include <cstdint>

struct DocContext;

// Refills the status line of the document window and redraws what changed.
void view_update_status(DocContext* doc);
// The display preferences dialog (129): 1 when something changed.
int16_t view_prefs_dialog(DocContext* doc);
