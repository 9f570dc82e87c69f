// The property panel library of the main window.
#pragma once

// Creates the panel library; 0, or -1 when it cannot be allocated.
int panel_lib_init(int item_count, int kinds);
// Frees it.
void panel_lib_exit();

struct PropPanel;
// Hides (hidden 1) or shows a panel: its hidden flag 0x200.
void panel_set_hidden(PropPanel* panel, int hidden);
