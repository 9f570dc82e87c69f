// The colour bar of the main window.
#pragma once

#include <cstdint>

// Set while the colour bar's colour dialog runs: the document windows then
// paint nothing on their update events.
extern int16_t col_bar_paint_suppressed;

struct DocContext;
struct PropPanel;

// The colour-bar panel of a document window; null when none was made.
PropPanel* col_bar_create(DocContext* doc);

// Module start and end; 0.
int col_bar_init();
int col_bar_exit();
