// The three-axis binary writer (language 25) and its set-up dialog 196:
// speed packets by feed level, the curvature of a curve segment, Z jogs.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

constexpr int ZAXIS_LEVELS = 9;

// The confirmed flag of dialog 196 (1 after "Start").
extern int16_t g_zaxis_dlg_ok;

// The feed level 0..8 of a radius of curvature (millimetres).
int zaxis_level(double radius);
// Sends the speed packet of the level: 0x60 and RINT1 x the level's
// factor x 1.27.
void zaxis_send_speed(int level);

struct ZaxisCurve {
    double radius;  // the largest double for the first segment or a straight one
    double step;    // the walking step
};
// The radius of curvature and the step of a cubic segment from its first
// (x1, y1) and second-order (x2, y2) coefficients; the step of the
// previous segment is kept in *kept.
ZaxisCurve curve_step_radius(double x1, double y1, double x2, double y2, double length, double scale, double k,
                             bool first, double* kept);
// Jogs Z by z millimetres (packets of at most 32000 steps); *offset grows
// by z.
void zaxis_jog(double z_mm, double* offset);
// The job start and end of the writer (also run by dialog 196 around its
// jogs).
int16_t zaxis_job_init(DocContext* ctx);
int zaxis_job_end(DocContext* ctx);

// Dialog 196 before a job: 1 after "Start".
int zaxis_setup_dialog();
long zmill_setup_dlg_cb(WINDOW dlg, EVENT* ev);
