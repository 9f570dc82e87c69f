// The writers' setup calls that exp_vector uses (exchange/expvec.cpp): each
// fills the ExportDriver's callbacks of its format.
#pragma once

struct ExportDriver;

// DXF (exchange/expdxf.cpp): move, line, arc and circle.
void dxf_setup(ExportDriver* d);
// Forgets an open polyline (at the start of an export).
void dxf_reset();
// HPGL (exchange/expdxf.cpp): move and line, with arcs as AA commands.
void hpgl_setup(ExportDriver* d, bool arcs);
// The allied plot file (exchange/expzei.cpp).
void zei_setup(ExportDriver* d);
