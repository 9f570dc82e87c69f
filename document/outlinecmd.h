// The outline commands: outline objects are split into their elements,
// contour lines are made.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Splits an outline object into separate objects: 0 or more when it was
// split, negative when it was not.
int32_t geo_dissolve_elements(DocContext* doc, DocObject* obj);
// Splits an outline object into one object per layer. 0 or negative.
int32_t geo_split_by_layers(DocContext* doc, DocObject* obj);
// The contour command ("K&ontur...") with its settings dialog; 0.
int32_t contour_cmd(DocContext* doc);
