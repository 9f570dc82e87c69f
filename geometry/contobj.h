// The contour attribute of objects: the contour lines an object with its
// contour switch on shows and outputs beside its outline.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineContainer;

// Replaces each layer of the container by the object's outline (when it
// keeps it) plus its contour lines at its contour distances divided by
// `divisor` (0 counts as 1). 0, -10 without a container, -20 when a
// contour cannot be made.
int contour_object_outlines(DocContext* doc, DocObject* obj, OutlineContainer* cnta, double divisor,
                            uint32_t job_flags);
