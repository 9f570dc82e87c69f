// Outline conversion of objects and the outline commands: objects become
// outline objects, outline objects are split, contour lines are made.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Option of geo_convert_to_outline: the new object is marked with object
// flag 0x10000 ("&Punktdaten erzeugen").
constexpr int32_t GEO_OUTLINE_MARK = 8;

// Converts the object (null: the selected objects) into an outline object;
// nonzero on success, 0 when the conversion failed.
int32_t geo_convert_to_outline(DocContext* doc, DocObject* obj, int32_t unused, int32_t flags, int32_t zero_origin,
                               int32_t capture_only, int32_t keep_others, int32_t unused2);
// Splits an outline object into separate objects: 0 or more when it was
// split, negative when it was not.
int32_t geo_dissolve_elements(DocContext* doc, DocObject* obj);
// The contour command ("K&ontur...") with its settings dialog; 0.
int32_t contour_cmd(DocContext* doc);
