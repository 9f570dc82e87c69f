// Point-data objects.
#pragma once

#include <cstdint>

struct DocContext;

// Module start and end; 0.
int vec_init();
int vec_exit();
// The dialog of the document's current point-data object; nonzero when
// the object was changed (the document is then marked modified).
int16_t vec_edit_object(DocContext* doc);
