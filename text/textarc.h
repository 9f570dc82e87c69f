// Text on an arc: texts, logos, vector graphics and sign frames laid along
// the arc of their object, glyph by glyph (the per-glyph matrix of the
// render job) or with every outline point bent onto the arc
// (OBJF_ARC_BENT).
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineJob;

// Undo action of the arc dialog ("Bogensatz").
constexpr intptr_t TEXT_ARC_ACT = 32;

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
// Frees a layout (null allowed) and takes it out of its job; 0.
int text_arc_free(ArcTextLayout* layout);
// Places the job's current glyph rigidly on the arc: 0, or -2 when the
// advance is below 0.001 mm (the job is left as it is).
int text_arc_place_char(ArcTextLayout* layout);
// Maps a point given as height d above the baseline and distance t along
// the text onto the arc (in the object's frame); 0.
int text_arc_point(const ArcTextLayout* layout, double d, double t, double* out_x, double* out_y);
// Maps one outline point (in the object's frame, after scale, slant,
// offset and mirroring) onto the object's arc. 0, -10 without a layout in
// the job.
int text_arc_map_point(DocContext* doc, double x, double y, double* out_x, double* out_y, OutlineJob* job);
// The text-on-arc dialog for the object: 1 when the arc changed (the
// object is then drawn anew, its handles with it).
int16_t text_arc_dlg(DocContext* doc, DocObject* obj);

// The values of the arc dialog, in millimetres and radians; what the
// dialog shows and how an entry changes the others.
struct ArcDlgValues {
    double radius;
    double total;   // the whole angle spanned
    double middle;  // the middle angle (the object's rotation, less pi under the arc)
    double centre_x, centre_y;
    double pos_x, pos_y;
    double width;  // the object's frame width
    double lift;   // under the arc: the ascent x height (texts) or the first size
    bool above;
    bool fixed;  // the centre is kept
    bool bent;
};
// The values of the object as the dialog opens.
ArcDlgValues text_arc_values(const DocObject* obj);
// Entries: each recomputes what depends on it (position when the centre is
// kept, else the centre).
void text_arc_set_radius(ArcDlgValues* v, double radius);
void text_arc_set_total(ArcDlgValues* v, double total);
void text_arc_set_start(ArcDlgValues* v, double start);
void text_arc_set_end(ArcDlgValues* v, double end);
void text_arc_set_side(ArcDlgValues* v, bool above);
void text_arc_set_centre(ArcDlgValues* v, double x, double y);
double text_arc_start(const ArcDlgValues* v);
double text_arc_end(const ArcDlgValues* v);
// Position from centre (or centre from position when `from_position`).
void text_arc_place(ArcDlgValues* v, bool from_position);
// Stores the values in the object (the dialog's OK), with undo action 32
// around it; with a document, the object's frame, handles and box follow
// and its old and new places are drawn anew.
void text_arc_apply(DocContext* doc, DocObject* obj, const ArcDlgValues& v);
