// The band hatch fill: closed outlines filled with zig-zag strokes at the
// plot fill distance, for plotters that draw fills.
#pragma once

struct OutlineContainer;

// Replaces every layer of the container by its band hatch. 0, or negative
// when the container is none or memory runs out (layers left as they are).
int hatch_fill_cnta(OutlineContainer* cnta);

// Starts the band-hatch fill for a plot job (its bus handler) with the
// job's fill distance (mm), and ends it.
void hatch_init(double fill_distance);
void hatch_exit();
