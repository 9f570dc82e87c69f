// Text on an arc: texts, logos, vector graphics and sign frames bent onto
// the arc of their object.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineJob;

// The text-on-arc layout of one drawing of one object, installed in its
// render job.
struct ArcTextLayout {
    DocContext* doc;
    DocObject* obj;
    OutlineJob* job;       // the job the layout is installed in
    double advance;        // mm; set by the painter per glyph (objects: their width)
    double ascent;         // mm; first-line ascent x character height (objects: their height)
    double radius;         // the object's arc radius
    double start_angle;    // pi / 2 - |arc angle|
    double current_angle;  // where the current line starts
    double y_offset;       // mm; the current run's baseline shift (objects: 0)
    double centre_x_offset;
    double centre_y_offset;
    int16_t under;  // 1 when the arc angle is below 0
};

// Makes the layout of an object with a nonzero arc angle and installs it
// in the job; null when none can be made. Free it with text_arc_free (null
// allowed); 0.
ArcTextLayout* text_arc_new(DocContext* doc, DocObject* obj, OutlineJob* job);
int text_arc_free(ArcTextLayout* layout);

// Maps one outline point (in the object's frame, after scale, slant,
// offset and mirroring) onto the object's arc. 0, -10 without a layout in
// the job.
int text_arc_map_point(DocContext* doc, double x, double y, double* out_x, double* out_y, OutlineJob* job);
