// Text on an arc: texts, logos, vector graphics and sign frames laid along
// the arc of their object, glyph by glyph (the per-glyph matrix of the
// render job) or with every outline point bent onto the arc
// (OBJF_ARC_BENT).
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineJob;

// The layout of one drawing of one object on its arc; the painter sets the
// advance, the ascent and the y offset before it places a glyph.
struct ArcTextLayout {
    DocContext* doc;
    DocObject* obj;
    OutlineJob* job;       // the job the layout is installed in
    double advance;        // mm, per glyph
    double ascent;         // mm: first-line ascent x character height, per line
    double radius;         // the object's arc radius
    double start_angle;    // pi / 2 - |arc angle|
    double current_angle;  // where the current line starts
    double y_offset;       // mm: the current run's baseline shift
    double centre_x_offset;
    double centre_y_offset;
    int16_t under;  // 1 when the arc angle is below 0
};

// Makes the layout of an object with an arc and installs it in the job;
// null when there is none.
ArcTextLayout* text_arc_new(DocContext* doc, DocObject* obj, OutlineJob* job);
// Frees a layout (null allowed); 0.
int text_arc_free(ArcTextLayout* layout);
// Places the job's current glyph rigidly on the arc: 0, or -2 when the
// advance is below 0.001 mm (the job is left as it is).
int text_arc_place_char(ArcTextLayout* layout);
// Maps one outline point (in the object's frame, after scale, slant,
// offset and mirroring) onto the object's arc. 0, -10 without a layout in
// the job.
int text_arc_map_point(DocContext* doc, double x, double y, double* out_x, double* out_y, OutlineJob* job);
// The text-on-arc dialog for the object: 1 when the arc changed.
int16_t text_arc_dlg(DocContext* doc, DocObject* obj);
