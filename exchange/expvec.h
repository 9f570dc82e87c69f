// Vector export: the document rendered on a copy of its context for an
// export writer (EPS, DXF, HPGL, the allied plot file), the writers' shared
// header and trailer templates, and the EPS colour state that PostScript
// printing uses as well.
//
// exp_vector draws every exported object through the export collector
// (render/out.h) into an ExportDriver filled by the type's writer record
// (exchange/expwriters.h, named by the type's row of exchange/expclass.h);
// the writers send their lines through the plot engine's send hook
// (plot_job().hooks.drv_send), which exp_vector points at the writer's sink of the
// export file (exchange/expfile.h) for the length of the export. Headers and trailers are string resources
// (EPS 3100.., 3200..; HPGL 3300.., 3400..; DXF 3500.., 3600..), written by
// eps_write_template.
//
// Every writer callback returns at once when the export was aborted
// (exp_state.aborted). User-interface thread only.
#pragma once

#include <cstdint>

struct ColorSpec;
struct DocContext;
struct DocObject;
struct ExportDriver;

// Type ids of the export (the rows of exchange/expclass.h).
enum : int {
    EXP_EPS = 0,
    EXP_DXF = 1,
    EXP_HPGL_PGL = 2,
    EXP_HPGL_ARC_PGL = 3,
    EXP_HPGL_PLT = 4,
    EXP_HPGL_ARC_PLT = 5,
    EXP_HPGL_HPG = 6,
    EXP_HPGL_ARC_HPG = 7,
    EXP_ZEI = 8,
};

// Export flags (settings key EXPFLAGS).
enum : int32_t {
    EXPF_CHECK_ORDER = 0x1,  // "Reihenfolge/Drehsinn kontrollieren" (allied plot file)
    EXPF_SELECTED = 0x2,     // "Nur selektierte Felder"
    EXPF_BITMAPS = 0x10000,  // "Bitmaps einbeziehen" (EPS)
    EXPF_QUALITY = 0xFF0,    // bits 4 to 11: output quality of bitmaps
    EXPF_QUALITY_SHIFT = 4,
};

// The writer's data of one export.
struct ExportUser {
    int32_t mode;    // EXP_MODE_EPS or EXP_MODE_OTHER
    int32_t flags;   // export flags
    double scale_x;  // millimetres to output units
    double scale_y;
    void* allied;  // writer state of the allied plot file
};
constexpr int32_t EXP_MODE_EPS = 256;
constexpr int32_t EXP_MODE_OTHER = -257;

// String ids of the templates.
enum : int {
    EXP_STR_EPS_HEADER = 3100,
    EXP_STR_EPS_TRAILER = 3200,
    EXP_STR_HPGL_HEADER = 3300,
    EXP_STR_HPGL_TRAILER = 3400,
    EXP_STR_DXF_HEADER = 3500,
    EXP_STR_DXF_TRAILER = 3600,
};

// The setting "DXF_CALC_CIRC" (main section, default 0; a row of the DXF
// writer, read before each DXF export): closed paths that are circles
// become DXF circles.
extern int exp_dxf_calc_circ;

// Exports the document's objects as type `id` at `scale` with the export
// flags through the current send hook's file (see above). 0; -10 or -20
// when the driver or the writer's data cannot be had (nothing written).
int exp_vector(DocContext* doc, int id, double scale, int flags);

// Writes the template starting at string `first_id` line by line through
// the send hook: "@1" the document's file name, "@2" the local time in
// ctime form, "@3" the page box "0 0 W H" in output units, "@99" ends.
// A missing string ends the template too. 0.
int eps_write_template(DocContext* doc, const ExportUser* user, int first_id);

// The EPS colour state (shared with PostScript printing).
struct EpsColourState {
    double c, m, y, k;      // fractions 0..1
    int16_t group_pending;  // the next move opens a path group in the colour
    int16_t closed;         // every subpath of the group closed so far
    int16_t no_group;       // a subscriber set the colour itself: no group line
    double move_x, move_y;  // last move-to (mm)
    double line_x, line_y;  // last line-to (mm)
};
extern EpsColourState eps_colour;

// The colour of a ColorSpec as fractions: RGB turned into CMYK with the
// black taken out, CMYK percentages divided by 100; null gives black.
void eps_colour_from_spec(const ColorSpec* spec, double* c, double* m, double* y, double* k);
// The object colour hook of PostScript printing: the current colour from
// the object (see the module). While prn_job().active is set it first broadcasts
// EV_EXPORT_COLOR; a subscriber's positive answer keeps the next path
// group from writing its colour lines. 0.
int eps_object_colour(DocContext* doc, DocObject* obj);

// Fills the driver's callbacks, flattening request and the writer's scale
// from the type's writer record (the export does this; tests use it on
// their own containers). The driver's user field is set to `user`.
void exp_driver_setup(ExportDriver* d, ExportUser* user, int id, double scale);
// Per export: resets every writer's state (the EPS flags, the open DXF
// polyline, the HPGL pen).
void exp_writers_reset();
// DXF: ends a polyline that is still open (the DXF writer's finish).
void dxf_finish();
