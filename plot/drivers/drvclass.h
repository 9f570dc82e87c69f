// The command-language writers as class tables: one PlotDriverClass per
// family of writers (plot/drivers/<family>.cpp), one row per command
// language it serves, and the one list of all families (drvtab.cpp).
//
// A row holds the hooks its language installs over the engine's defaults
// (a null slot keeps the default), the drawing callbacks of the job's
// context it replaces (a null slot keeps the binding's own), its capability word, its relative
// quantum and a few LANG_* switches. What a row cannot say (settings read
// at binding, the print bindings) the family's bind step does.
//
// Only the driver binding and the writer families include this header.
#pragma once

#include "plot/driver.h"
#include "document/doccontext.h"

#include <cstdint>

// Switches of a language row.
enum : uint32_t {
    // The row's arc hook and its capability word hold only while the
    // description's FLAGS lack PDF_NO_ARCS; with the bit the language gets
    // no arc hook and DRV_CAPS_LINES.
    LANG_ARCS_OPTIONAL = 0x1,
    // The area query asks the device even when the plotter window is not
    // used (still not while spooling or on a port that cannot answer).
    LANG_ASK_DEVICE = 0x2,
    // The context gets OUT_OWN_FIGURES: the writer frames the engine's own
    // figures itself.
    LANG_OWN_FIGURES = 0x4,
    // The plotter's port answers (port sub-kind 1).
    LANG_ANSWERING_PORT = 0x8,
    // The context's smooth-curves view flag is cleared.
    LANG_NO_SMOOTH = 0x10,
};

// The drawing callbacks of the job's context that a language may replace.
struct LangCallbacks {
    DocPathOutFn path_out = nullptr;
    DocSplineOutFn spline_out = nullptr;
    DocObjectBeginFn object_begin = nullptr;
    DocAfterPathFn after_path = nullptr;
};

struct PlotLanguage {
    int32_t language = 0;     // CMDLANGUAGE
    PlotDriverHooks hooks{};  // installed over the defaults; null keeps the default
    LangCallbacks draw{};     // context callbacks replaced; null keeps the binding's
    uint32_t caps = 0;        // capability word (with LANG_ARCS_OPTIONAL: the word with arcs)
    double quantum = 0;       // relative quantum; 0 means 1.0
    uint32_t flags = 0;       // LANG_*
    // Where its commands end in a stream (DrvCommandLength, driver.h);
    // null: the family's.
    DrvCommandLength command = nullptr;
};

// The binding in progress, as the family's bind step may change it.
struct DrvBinding {
    int16_t ask_device;  // the area query may ask the device
    uint32_t caps;       // the capability word
};

struct PlotDriverClass {
    const char* name;  // the family, for messages and tests
    const PlotLanguage* languages;
    int32_t language_count;
    // After the row was installed: what the row cannot say. Null: nothing.
    void (*bind)(DocContext* ctx, const PlotLanguage* row, DrvBinding* binding);
    // Where the commands of its languages end in a stream; null: not
    // known (printing).
    DrvCommandLength command = nullptr;
};

// The framings of the families' streams (drvframe.cpp): HPGL, lines ended
// by LF, by CR or by a comma, pairs of numbers after a comma, a blank or
// the letters M and D, ENQ or a line, STX ... ETX frames, and the binary
// packets and records of languages 9 and 15, 10, 25, 26 and 31.
size_t drv_command_hpgl(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_line(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_cr(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_comma(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_comma_pairs(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_blank_pairs(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_letter_pairs(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_acknowledged(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_framed(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_packet6(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_packet8(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_zaxis(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_records(const unsigned char* at, size_t n, bool at_end);
size_t drv_command_punch(const unsigned char* at, size_t n, bool at_end);

// The families (plot/drivers/*.cpp).
extern const PlotDriverClass drv_hpgl_class;        // plain HPGL, and the engine's default writers
extern const PlotDriverClass drv_hpgl_mill_class;   // HPGL roll-feed and milling dialects
extern const PlotDriverClass drv_hpgl_feed_class;   // HPGL dialects with their own feed and area query
extern const PlotDriverClass drv_hpgl_dial_class;   // HPGL dialect hooks
extern const PlotDriverClass drv_points_class;      // plain point writers
extern const PlotDriverClass drv_corner_class;      // corner-marking PU/PD writer
extern const PlotDriverClass drv_packet6_class;     // six-byte packet writers
extern const PlotDriverClass drv_base95_class;      // base-95 framed packet writer
extern const PlotDriverClass drv_gcode_cut_class;   // G-code cutter writer
extern const PlotDriverClass drv_zaxis_class;       // three-axis binary writer
extern const PlotDriverClass drv_letter_class;      // letter-command writers
extern const PlotDriverClass drv_regmark_class;     // registration-mark writers
extern const PlotDriverClass drv_dcode_class;       // D-code writers
extern const PlotDriverClass drv_relstep_class;     // relative-step and numeric-code writers
extern const PlotDriverClass drv_packet8_class;     // eight-byte packet writer
extern const PlotDriverClass drv_ackline_class;     // acknowledged line writer
extern const PlotDriverClass drv_recwriter_class;   // path record writer
extern const PlotDriverClass drv_gcode_line_class;  // line-oriented G-code writers
extern const PlotDriverClass drv_gcode_tpl_class;   // template-driven G-code writer
extern const PlotDriverClass drv_gcode_feed_class;  // feed-controlled G-code writer
extern const PlotDriverClass drv_increment_class;   // signed-increment writer with paced output
extern const PlotDriverClass drv_punch_class;       // little-endian packet writer for punching machines
extern const PlotDriverClass drv_print_class;       // printing (language 5)

// The one list of families.
extern const PlotDriverClass* const drv_classes[];
extern const int drv_class_count;

// The row of a command language and its family; null (and *cls null) for a
// language no family serves.
const PlotLanguage* drv_find_language(int32_t language, const PlotDriverClass** cls);
