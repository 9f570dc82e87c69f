// The engine's default writers and the HPGL writer set: the hooks every
// command language starts from (job start with the description's init
// strings, the plot area of the settings, the segment end with its mark and
// prompt) and the HPGL moves, draws, arcs, circles, job start and area
// query that plain HPGL (languages 1 and 23) and the HPGL dialects use.
//
// Every command is formatted by the writer's own formats into the driver's
// command buffer and sent through drv_send; description strings go out as
// data. Points arrive in output millimetres; device units are (mm +
// PLOTOFFSET) x RESOLUTION, truncated toward zero, or with two decimals
// when the description's FLAGS have PDF_FIXED_POINT. The last device
// position is the relative base of plot_job().output, the pen-down flag its
// pen_down.
#pragma once

#include "geometry/geom.h"
#include "plot/plot.h"

#include <cstdint>

struct ArcInfo;
struct DocContext;

// Default job start. Answers 1.
int16_t drv_job_init_default(DocContext* ctx);
// Default area: {top = settings HEIGHT, left 0, bottom 0, right = WIDTH};
// sets plot_job().params.area_extra to 0. Answers 1.
int16_t drv_query_area_default(DRect* out);
// Default segment end: 1 plot the next segment, 2 next, 3 abort, 0 when
// the prompt was closed without a button.
int32_t drv_segment_end_default(DocContext* ctx, int32_t column, int32_t row, double feed);

// The plot job's plot_job().hpgl_prefix_again (plot.h) is set after an arc so that
// the next HPGL draw sends its pen-down prefix again.

int16_t hpgl_job_init(DocContext* ctx);
int16_t hpgl_query_area(DRect* out);
void hpgl_move(DocContext* ctx, DPoint* point);
void hpgl_draw(DocContext* ctx, DPoint* point);
// A run of hpgl_draw's draws: the relative steps of whole units or of the
// quantum written into one block; other forms point by point.
void hpgl_draw_run(DocContext* ctx, const DrvDrawRun* run);
// The draw with "PD;PA" for devices that need the absolute form each time.
void hpgl_draw_abs(DocContext* ctx, DPoint* point);
void hpgl_arc(DocContext* ctx, ArcInfo* arc);
void hpgl_circle(DocContext* ctx, ArcInfo* arc);
