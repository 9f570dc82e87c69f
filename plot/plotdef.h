// The plotter descriptions: the table of described plotters and the one
// description of the current plotter.
#pragma once

#include <cstdint>

// One described plotter.
struct PlotterEntry {
    char name[32];  // also the name of its section in the settings file
    int32_t id;     // the number it is selected and stored by
    int32_t reserved;
    int32_t section_offset;  // where its keys begin in the description file
};

// The current plotter's description: the defaults of its settings and what
// the command writers need.
struct PlotterDesc {
    double width, height;       // media size (mm)
    double x_offset, y_offset;  // origin offset (mm)
    double resolution;          // plotter units per millimetre
    double quality_factor;      // "QUALFAKT": the curve tolerance at quality 1
    // "MAXRAD_ARC", "MINRAD_ARC": the radius window of arcs a driver draws
    // as arcs (0: no limit on that side).
    double max_arc_radius;
    double min_arc_radius;
    int32_t flags;  // PDF_* property bits
    int32_t port_flags;
    int32_t def_speed, def_accel;
    int32_t pen_count;
    int32_t def_tool;
    int32_t cmd_language;
    int32_t baud_rate, data_bits, stop_bits, parity;
    int32_t port;  // serial port, 0-based
    uint8_t xon, xoff;
    int32_t port_kind;
    int32_t timeout;  // tenths of a second
    int32_t options, options_default;
    int32_t rint[6];
    int32_t dbl_count;   // number of driver values
    double* dbl_values;  // their defaults (dbl_count)
    double* dbl_work;    // their working copy (dbl_count), the current values
    int32_t usb_driver;
};

// Bits of PlotterDesc::flags that the settings seed from.
enum : int32_t {
    PDF_HANDSHAKE = 0x2,        // hardware handshake
    PDF_HANDSHAKE_CTS = 0x4,    // hardware handshake on the CTS line (else DSR)
    PDF_PLOTTER_WINDOW = 0x10,  // the plotter's window may be used
    PDF_CUT = 0x40,             // cut mode
};

// The plotter table (sorted by name) and the current description.
extern PlotterEntry* drv_plotter_table;
extern int drv_plotter_count;
extern PlotterDesc drv_plotter_desc;

// Loads the description of the plotter with that id into drv_plotter_desc
// and returns the index of its entry, or -1. With bit 1 of flags an id that
// no plotter has falls back to the first entry.
int drv_def_load(int id, int flags);

struct DocContext;
// The plotter settings dialog (resource 134) for the document: nonzero
// when confirmed.
int plotter_settings_dialog(DocContext* doc);
