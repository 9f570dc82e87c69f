// Text on an arc: texts, logos, vector graphics and sign frames bent onto
// the arc of their object.
#pragma once

struct DocContext;
struct OutlineJob;

// Maps one outline point (in the object's frame, after scale, slant,
// offset and mirroring) onto the object's arc. 0, -10 without a layout in
// the job.
int text_arc_map_point(DocContext* doc, double x, double y, double* out_x, double* out_y, OutlineJob* job);
