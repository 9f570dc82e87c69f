// Outline conversion: objects turned into outline objects through the
// capture output of the render stage, which copies each object's layers
// into the current outline collection.
#pragma once

struct OutlineContainer;

// Copies the non-empty layers of the container into the current outline
// collection. 0, or negative when there is no collection or no memory.
int cnta_collect_layers(OutlineContainer* cnta);
