// The plotter descriptions: the file "plotter.def" of the program's data
// directory, the table of described plotters built from it at start-up and
// the one description of the current plotter.
//
// Stored form: 8-bit text, lines ended by CR, LF or both. First the index
// keys PLOTTERMAX and POOLLEN, then one section per device: a NAME line,
// its ID line, then the device's keys up to the next NAME line. A ";"
// outside double quotes starts a comment; keys are case-insensitive and may
// carry an index in brackets (STRSETPEN[3]); strings stand in double quotes
// with "\xHH" escapes. Every count and index read from the file is checked
// before anything is stored: nothing is read or written outside a table or
// the string pool, and a bad value names its key ("error converting tag
// '%s'") and keeps the default.
//
// Invariants: the strings of the description point into its pool (or are
// null where a table entry was never set) and stay valid until the next
// drv_def_load; each keeps its stored length, so a "\x00" escape is a zero
// byte inside the string. Every empty string is the pool's one shared empty
// string. Everything runs on the user-interface thread.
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
    double width, height;          // "WIDTH", "HEIGHT": media size (mm)
    double x_offset, y_offset;     // "XOFFSET", "YOFFSET": origin offset (mm)
    double resolution;             // "RESOLUTION": plotter units per millimetre
    double quality_factor;         // "QUALFAKT": the curve tolerance at quality 1
    int32_t flags;                 // "FLAGS": PDF_* property bits
    int32_t port_flags;            // "COMFLAGS"
    int32_t def_speed, def_accel;  // "DEFSPEED", "DEFACCEL": 0..2, 3 sends none
    int32_t pen_count;             // "PENCOUNT": rows of the per-pen tables
    int32_t def_tool;              // "DEFTOOL"
    int32_t cmd_language;          // "CMDLANGUAGE": the writer set, 1..53
    int32_t baud_rate, data_bits, stop_bits, parity;
    int32_t port;  // serial port, 0-based
    uint8_t xon, xoff;
    int32_t port_kind;  // "PORTTYPE"
    int32_t timeout;    // "TIMEOUT": tenths of a second
    int32_t options, options_default;
    // Strings sent by the engine's default hooks.
    const char* str_init;
    const char* str_init_cut;
    const char* str_init_draw;
    const char* str_end;
    const char* str_abort;
    const char* str_pen_up;
    const char* str_pen_down;
    // Per-pen tables (null entries: not described). pen_select and
    // pen_names hold pen_count entries; speed and accel hold pen_count + 1
    // rows of three (low, medium, high): row r is pen r + 1, the last row
    // is index 0 in the file. So speed[3 * r + level].
    const char** pen_select;  // "STRSETPEN[n]"
    const char** pen_names;   // "STRPENNAME[n]"
    const char** speed;       // "STRSPEED1..3[n]"
    const char** accel;       // "STRACCEL1..3[n]"
    const char* spool_ext;    // "STRSPOOLEXT"
    const char** special;     // "STRSPECIAL[n]", special_count entries
    int32_t special_count;    // "CNTSPECIAL"
    int32_t rint[6];          // "RINT1" .. "RINT6"
    int32_t dbl_count;        // "DBLCNT": number of driver values
    double* dbl_values;       // "DBLVAL[n]": their defaults (dbl_count), in the pool
    int32_t pool_len;         // "POOLLEN"
    int32_t pool_used;
    // "MAXRAD_ARC", "MINRAD_ARC": the radius window of arcs a driver draws
    // as arcs (0: no limit on that side).
    double max_arc_radius;
    double min_arc_radius;
    double plot_offset_x, plot_offset_y, plot_offset_z;  // "PLOTOFFSETX/Y/Z" (mm)
    int32_t usb_driver;                                  // "USB_DRIVER"
    double* dbl_work;  // the working copy of the driver values (dbl_count), in the pool
    const char* pool;  // the string pool (pool_len bytes)
};

// Bits of PlotterDesc::flags that the engine tests.
enum : int32_t {
    PDF_NO_TILING_X = 0x1,
    PDF_HANDSHAKE = 0x2,              // hardware handshake
    PDF_HANDSHAKE_CTS = 0x4,          // hardware handshake on the CTS line (else DSR)
    PDF_PEN_UP_CLIPPED = 0x8,         // pen up after a draw whose end was clipped
    PDF_PLOTTER_WINDOW = 0x10,        // the plotter's window may be used
    PDF_NO_CLIPPING = 0x20,           // moves and draws are not clipped
    PDF_CUT = 0x40,                   // cut mode; with PDF_DRAW: a single pen's cut start string for tools but 0
    PDF_DRAW = 0x80,                  // a single pen's draw start string
    PDF_SPOOL = 0x800,                // output goes to spool files
    PDF_SPOOL_NO_EXT = 0x1000,        // spool file names without extension
    PDF_END_STEP = 0x4000,            // one device step drawn after the end move and the segment mark
    PDF_SINGLE_DRAWS = 0x10000,       // HPGL: every draw is its own command
    PDF_NO_ARCS = 0x40000,            // no native arcs
    PDF_TOOL_BY_COLOUR = 0x80000,     // the tool follows the object's colour (tool table)
    PDF_DEF_TOOL_CURRENT = 0x100000,  // the default tool is the plot window's current tool
    PDF_NO_TILING_Y = 0x400000,
    PDF_ONE_COPY = 0x1000000,         // every segment is plotted once, whatever the copies
    PDF_FIXED_POINT = 0x8000000,      // HPGL: coordinates with two decimals
    PDF_CENTRED_AREA = 0x10000000,    // language 1: the area centred on the origin, without the device
    PDF_ABSOLUTE_DRAWS = 0x20000000,  // HPGL: draws as absolute coordinates
};

// Codes of drv_def_index and drv_def_load.
enum {
    DRVDEF_MISSING = -1,    // "plotter.def" cannot be opened
    DRVDEF_NO_TABLE = -2,   // no memory for the plotter table
    DRVDEF_NO_BUFFER = -3,  // no memory for the line buffer
    DRVDEF_NO_NAME = -4,    // no NAME line in the file
    DRVDEF_NO_DESC = -5,    // no memory for the description
};

// Codes of drv_def_convert and drv_def_unescape.
enum {
    DRVDEF_BAD_INT = -10,
    DRVDEF_BAD_DOUBLE = -11,
    DRVDEF_BAD_LONG = -12,
    DRVDEF_BAD_STRING = -13,
    DRVDEF_BAD_CHAR = -14,
};

// The plotter table (sorted by name; PLOTTERMAX + 1 entries, the spare one
// zeroed). The current description is the plot job's (plot.h: desc).
struct PlotterTable {
    PlotterEntry* entries = nullptr;
    int count = 0;
};
PlotterTable& drv_plotters();

// Reads "plotter.def" of the program's data directory once and builds the
// plotter table: 0, or a DRVDEF_* code (a missing file also shows string
// 2051). On failure nothing is kept: no plotters, every load fails.
int drv_def_index();
// Loads the section of the plotter with that id into plot_job().desc and
// returns the index of its entry, or -1. With bit 1 of flags an id that no
// plotter has falls back to the first entry. Bad values are reported and
// keep their defaults; the load still succeeds.
int drv_def_load(int id, int flags);
// Releases the description, its tables and the plotter table.
void drv_def_free();

// The string rule of the file: the text from the first double quote to the
// next, "\xHH" standing for the byte HH. Copies the bytes and a closing
// zero (at most length + 1 bytes, length being the value's length) into
// target and stores the unescaped length in *out_len. 0; -2 without an
// opening quote, -1 without a closing one.
int drv_def_unescape(const char* value, int length, int* out_len, char* target);
// Converts the value text of a key (tag from the key table: type x 256 +
// key number) into target, which must be of the key's type (int32_t,
// double, const char* for a string stored in the pool, uint8_t for a char
// key). 0, or DRVDEF_BAD_* when the text does not hold a value of the type
// (target unchanged); -1 without target. Shows no message.
int drv_def_convert(int tag, const char* value, int length, void* target);
// The tag code of a key name (any case), -1 for a name not in the table.
int drv_def_tag(const char* key);

// A block of the description's pool: the text's bytes (length 0: up to its
// zero byte) with a closing zero, or, for a null text, length zero bytes.
// An empty text gives the shared empty string. Null when the block does not
// fit into what is left of the pool.
char* drv_pool_alloc(const char* text, int length);
// The stored length of a description string (null: 0).
int drv_str_len(const char* s);

// The working copy of the driver value DBLVAL[i + 1]: 0 for an index
// outside 0..dbl_count - 1.
double drv_dbl_get(int i);
// Sets it: 0, or -1 for an index outside the table.
int drv_dbl_set(int i, double value);
