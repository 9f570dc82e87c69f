// Plot drivers: hook slots, empty until a driver is loaded.
#include "plot/driver.h"

DrvSplineFn drv_spline = nullptr;
DrvArcFn drv_arc = nullptr;
DrvJobFn drv_job_abort = nullptr;
