// The system's printer as a print device: the hooks print mode installs
// (render/print/print.h), the point output of printed layers, the
// PostScript passthrough and the abort dialog. User-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct RCT;

// Print setup at print mode's start: the device's page and resolution into
// the print record.
void wprn_setup();

// The six print hooks.
int wprn_begin_job(DocContext* ctx);
int wprn_end_job(DocContext* ctx);
int wprn_begin_copy(DocContext* ctx);
int wprn_end_copy(DocContext* ctx);
int wprn_begin_page(DocContext* ctx);
int wprn_end_page(DocContext* ctx);

// The path_out hook on non-PostScript printers: brush and pen of the
// object's colour.
int wprn_select_colour(DocContext* ctx, DocObject* obj, int pen);
// Point output of a layer: 1 when the buffer is full.
int wprn_add_point(const PathPoint* point);
// Polygon output of the buffered paths: 1 ok, 0 when drawing failed.
int wprn_flush(DocContext* ctx, DocObject* obj, int16_t last);
void wprn_reset_points();
void wprn_object_begin(DocContext* ctx, DocObject* obj);
void wprn_object_end(DocContext* ctx, DocObject* obj);
// Selects (band) or removes (null) a band clip region.
void wprn_clip_band(const DRect* band, const DRect* layer_box, int state, RCT* scratch);

// The drv_send hook on PostScript printers: the length written, 0.
int wprn_ps_send(void* ignored, const char* text, int32_t length);
// PostScript page start and end.
int wprn_ps_page_begin(DocContext* ctx);
int wprn_ps_page_end(DocContext* ctx);
// Shows a text in the abort dialog.
void wprn_progress(const char* text);
