// The point editor: what other components call.
#pragma once

struct DocContext;

// The union of all loop bounds of the edited object into its box.
void digi_object_bounds(DocContext* doc);
