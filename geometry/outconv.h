// Outline conversion: objects turned into outline objects through the
// capture output of the render stage, which copies each object's layers
// into the current outline collection.
#pragma once

#include <cstdint>

struct OutlineContainer;
struct DocContext;
struct DocObject;

// Copies the non-empty layers of the container into the current outline
// collection. 0, or negative when there is no collection or no memory.
int cnta_collect_layers(OutlineContainer* cnta);

// Option of geo_convert_to_outline: the new object is marked with object
// flag 0x10000 ("&Punktdaten erzeugen").
constexpr int32_t GEO_OUTLINE_MARK = 8;

// Converts the object (null: the selected objects) into an outline object;
// nonzero on success, 0 when the conversion failed.
int32_t geo_convert_to_outline(DocContext* doc, DocObject* obj, int32_t unused, int32_t flags, int32_t zero_origin,
                               int32_t capture_only, int32_t keep_others, int32_t unused2);
