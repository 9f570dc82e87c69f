// The in-place text editor's status panel (window code): it stands in for
// the window's own status panel while the editor is open. The editor
// reaches it through its panel slots (text/teditinput.h).
#pragma once

#include <cstdint>

struct DocContext;
struct PropPanel;

// The editor's status panel in place of the window's: 0, or -1 without
// a window or memory. Freeing gives the window its own panel back.
int tedit_panel_create(DocContext* doc);
void tedit_panel_free(DocContext* doc);
// The panel's item callback (its buttons run the status line's commands)
// and its update (the window's status callback while editing).
int16_t tedit_panel_item(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);
void tedit_panel_update(DocContext* doc);
