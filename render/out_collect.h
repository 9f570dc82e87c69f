// Inside the path collectors: what the modules of render/out*.cpp share.
// Nothing else includes this header.
#pragma once

#include "core/colour.h"
#include "document/objframe.h"
#include "render/out.h"

extern PathCollector* out_screen_collector;

// The collectors' colour without an object: black.
ColorSpec out_default_colour();
int out_collector_init(PathCollector*& c);
// Frees the collector with the container it holds; -10 without one.
int out_collector_exit(PathCollector*& c);
// Frees the container held and makes a new one with one layer in the
// colour: 0, -10, -30, -40.
int out_collector_fresh(PathCollector* c, const ColorSpec& colour);
int out_collector_add_point(PathCollector* c, const PathPoint* p);
int out_collector_add_layer(PathCollector* c, PathLayer* layer);
// Replaces the container (not freeing the one held), also by itself after
// its layers or paths were replaced: its last layer becomes current and no
// path is open.
int out_collector_set_paths(PathCollector* c, OutlineContainer* paths);
// The window's native handle (toolkit attribute 602), or null.
void* out_native_window(DocContext* ctx);
// A drawing event record with the context, object, native handle, target
// and container.
DrawEventRecord out_draw_record(DocContext* ctx, DocObject* obj, void* target, OutlineContainer* paths);
// A path kept by the screen collector while a window is painted (see
// out_screen_hold_pools), empty and as new; null when none is kept.
PointPool* out_screen_spare_pool();
