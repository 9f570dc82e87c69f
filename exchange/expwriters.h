// The vector writers of the export: one ExportWriter record per writer
// (EPS, DXF, HPGL, HPGL with arcs, the allied plot file), each defined in
// its own module and named by the rows of the export class table
// (exchange/expclass.h); exp_vector (exchange/expvec.h) drives the writer
// of the type through its record. The writers send their text through the
// helpers below.
#pragma once

#include "geometry/flatten.h"

#include <cstdint>

struct ArcInfo;
struct ExportDriver;
struct ExportUser;
struct IniTable;
struct PortChannel;

// What exp_vector needs of a writer.
struct ExportWriter {
    int32_t mode;           // ExportUser::mode: EXP_MODE_EPS or EXP_MODE_OTHER
    double units_per_mm;    // output units per millimetre at scale 1
    FlattenParams flatten;  // the flattening the writer asks for (exp_flattening)
    // Fills the driver's callbacks, and the flattening its settings add.
    void (*setup)(ExportDriver* d);
    // Forgets the writer's state before an export; null for none.
    void (*reset)();
    // After the last object, before the trailer; null for none.
    void (*finish)();
    int32_t header;   // first string id of the header template; 0 for none
    int32_t trailer;  // first string id of the trailer template; 0 for none
    // The export file's sink the writer sends through (exchange/expfile.h).
    int (*sink)(PortChannel* ch, const char* data, int32_t length);
    // The writer's settings, read before each export of its types; null for none.
    const IniTable* settings;
};

// A flattening request of a writer's record: the flags and the fixed steps
// and resolution (0 for the flattening's defaults).
constexpr FlattenParams exp_flattening(uint32_t flags, int32_t spline_steps, int32_t arc_steps, int32_t circle_points,
                                       double spline_res)
{
    FlattenParams f{};
    f.flags = flags;
    f.spline_steps = spline_steps;
    f.arc_steps = arc_steps;
    f.circle_points = circle_points;
    f.spline_res = spline_res;
    return f;
}

extern const ExportWriter exp_eps_writer;       // exchange/expvec.cpp
extern const ExportWriter exp_dxf_writer;       // exchange/expdxf.cpp
extern const ExportWriter exp_hpgl_writer;      // exchange/exphpgl.cpp
extern const ExportWriter exp_hpgl_arc_writer;  // exchange/exphpgl.cpp
extern const ExportWriter exp_zei_writer;       // exchange/expzei.cpp

// One line of text to the export's line sink (through the driver's send
// hook).
void exp_send_line(const char* text);
// A formatted line, up to 255 characters, to the line sink.
void exp_send_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The user record the ExportDriver callbacks receive.
inline const ExportUser* exp_user_of(void* u)
{
    return static_cast<const ExportUser*>(u);
}
// The sweep of an arc in radians: negative clockwise (direction set).
double exp_arc_sweep(const ArcInfo* a);
