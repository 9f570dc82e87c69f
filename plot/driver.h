// Plot drivers: the hook slots through which a driver takes over whole
// parts of the output.
#pragma once

#include <cstdint>

struct DocContext;

// A whole spline run, in device units, with its coefficients computed in
// the spline work area (knots first .. last). Drivers that draw curves
// themselves set the slot; null for the others.
using DrvSplineFn = int (*)(DocContext* doc, int first, int last, int16_t closed, double* work);
extern DrvSplineFn drv_spline;

// A three-point arc in job coordinates (not transformed, not clipped).
// Drivers that draw arcs themselves set the slot; null for the others.
struct ArcInfo;
using DrvArcFn = int (*)(DocContext* doc, const ArcInfo* arc);
extern DrvArcFn drv_arc;
// The job's abort hook: sends what ends an interrupted job on the device
// (the port layer calls it before it abort-closes an open channel). Null
// while no driver is bound.
using DrvJobFn = int (*)(DocContext* doc);
extern DrvJobFn drv_job_abort;
