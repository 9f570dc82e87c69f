// The writers' setup calls that exp_vector uses (exchange/expvec.cpp): each
// fills the ExportDriver's callbacks of its format.
#pragma once

struct ExportDriver;
struct ExportUser;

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

// DXF (exchange/expdxf.cpp): move, line, arc and circle.
void dxf_setup(ExportDriver* d);
// Forgets an open polyline (at the start of an export).
void dxf_reset();
// HPGL (exchange/expdxf.cpp): move and line, with arcs as AA commands.
void hpgl_setup(ExportDriver* d, bool arcs);
// The allied plot file (exchange/expzei.cpp).
void zei_setup(ExportDriver* d);
