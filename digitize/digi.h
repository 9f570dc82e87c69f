// The point editor: what other components call.
#pragma once

struct DocContext;

// The union of all loop bounds of the edited object into its box.
void digi_object_bounds(DocContext* doc);
// The point editor's own point history: position and end.
#include <cstdint>
void digi_point_history(DocContext* doc, int32_t* pos, int32_t* end);

// Start and end of the point editor; 0.
int digi_init();
int digi_exit();
