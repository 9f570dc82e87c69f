// The digitizer tablet: its driver (types, serial defaults, opening with
// the type's initialisation, the packet readers of the five wire formats,
// closing), the mapping of tablet counts to world millimetres (three-point
// calibration against a paper template or a standard fit to the view), the
// crosshair, and the digitizing loop that turns the tablet's buttons into
// the point editor's events and commands.
//
// The tablet's serial line is the tablet channel of the port layer
// (plot/port.h): "TAB_PORT" is a device path (/dev/ttyUSB0, a
// /dev/serial/by-id/ name) or, as stored by older settings, the index of
// /dev/ttyS<n>.
//
// Everything runs on the user-interface thread. A poll blocks it for at
// most three byte time-outs of the channel; the waits between polls and
// inside them keep the toolkit's events flowing.
#pragma once

#include <cstdint>

#include "core/ini.h"

struct DocContext;

// Tablet type ids ("TAB_ID"). Type 8 is reached only through the settings
// file; the general settings dialog lists types 0 to 7 after "- kein
// Digitizer -" (-1).
enum : int32_t {
    TABLET_NONE = -1,
    TABLET_KONTRON = 0,
    TABLET_GTCO = 1,
    TABLET_ARISTO = 2,
    TABLET_CALCOMP = 3,
    TABLET_SUMMAGRAPHICS = 4,
    TABLET_SUMMASKETCH = 5,
    TABLET_KONTRON_5 = 6,
    TABLET_ARISTO_5 = 7,
    TABLET_SUMMA_PLAIN = 8,
    TABLET_TYPES = 9,
};
// The names of the type list, types 0 to 7 (as stored, two blanks in the
// five-button names); string 2181 heads the list.
extern const char* const tablet_type_names[8];
constexpr int TABLET_STR_NO_TABLET = 2181;  // "- kein Digitizer -"
constexpr int TABLET_STR_NO_TRANSFER = 2044;

// The tablet's settings outside its serial channel.
struct TabletSettings {
    int32_t type_id;     // tablet type, -1 for none
    int32_t configured;  // 1 when a tablet type is set
    double width;        // usable width (mm)
    double height;       // usable height (mm)
    double resolution;   // millimetres per count from "TAB_RES"; 0 takes the type's own
};

// The one open tablet.
struct TabletState {
    int32_t type_id;
    double mm_per_count;
    // Reads one poll's bytes and decodes the packet: 1 when the bytes came
    // (the values may be unchanged), 0 when reading failed.
    int16_t (*read_packet)();
    int32_t five_button;  // 1 for types 6 and 7: the second row of the button tables
    int32_t button;       // the last packet's values; kept when a poll decodes nothing
    int32_t x;
    int32_t y;
};

// Tablet counts to world millimetres:
//   x = c (tx - x0) + ox - s (ty - y0),  y = s (tx - x0) + oy + c (ty - y0)
// with tx, ty read through the published pointers (null while closed).
struct TabletMapping {
    int32_t* button;
    int32_t* x;
    int32_t* y;
    int32_t x0, y0;   // the counts that map onto the world origin
    double ox, oy;    // world origin (mm)
    double c, s;      // scale times the cosine and the sine of the rotation
    double scale;     // mm per count
    int32_t nesting;  // digitizing loops (and the point editor's entry) running
};
// The world position of tablet counts tx, ty under the mapping.
void tablet_map(const TabletMapping& m, double tx, double ty, double* x, double* y);

// Flags of the tablet's use.
struct TabletFlags {
    int16_t in_use;         // the point editor takes its input from the tablet
    int16_t mapping_valid;  // a calibration or a standard fit was made
    int16_t template_mode;  // the mapping came from a template calibration
};

// The tablet's record: its settings, the open tablet, the mapping and the
// flags of its use. There is one tablet in the program.
struct TabletRecord {
    TabletSettings settings;
    TabletState state;
    TabletMapping mapping;
    TabletFlags flags;
};
TabletRecord& tablet_record();

// The tablet's keys of the main section ("TAB_*"): its type, its size and
// its port's settings. load_settings and save_settings walk them.
extern const IniTable tablet_table;

// ---------------------------------------------------------------- driver

// Module start (nothing to do) and end (closes the tablet); 1.
int tablet_init();
int tablet_exit();
// The tablet channel's serial defaults for the current type id.
void tablet_serial_defaults();
// Opens the tablet of the current type: 1, or 0 (message 2044 unless the
// channel was open already).
int16_t tablet_open(DocContext* doc);
// Ends an Aristo tablet's stream, closes the channel and withdraws the
// published pointers.
void tablet_close(DocContext* doc = nullptr);
// An empty hook around the tablet loops.
void tablet_busy(int flag);

// The wire formats and their packet readers. A reader polls the channel
// through the byte source below.
enum TabletFormat { TABLET_FMT_KONTRON, TABLET_FMT_GTCO, TABLET_FMT_ARISTO, TABLET_FMT_SUMMA, TABLET_FMT_SKETCH };
int16_t tablet_read_format(TabletFormat format);
// Where the readers take their bytes: the tablet channel of the port layer,
// unless a test or fuzz target puts a source of its own in place (null
// restores the channel).
struct TabletByteSource {
    int16_t (*read_byte)(char* byte);  // one byte within the time-out: 1, else 0
    void (*purge)();                   // discards the input that has arrived
    void (*wait_ms)(int ms);
};
void tablet_set_byte_source(const TabletByteSource* source);

// ---------------------------------------------------------------- mapping and digitizing

// Sound files of the tablet, in the program's data directory.
constexpr const char* TABLET_SOUND_INIT = "digiInit.wav";
constexpr const char* TABLET_SOUND_ESCAPE = "digiEscape.wav";
constexpr const char* TABLET_SOUND_POINT = "digiPoint.wav";
// Plays one of them without waiting; a beep when it cannot be played.
void tablet_sound(const char* name);

// The template dialog (147): 1 when a mapping was set up or "Keine" was
// chosen, 0 on cancel or failure.
int16_t tablet_setup(DocContext* doc);
// Three-point calibration with the prompt dialog (144): 1 when calibrated.
int16_t tablet_calibrate(DocContext* doc);
// Computes a calibration from the two horizontal points p0, p1 and the
// zero point p2 (counts) at mm_per_count; the world origin is left alone.
void tablet_calibration_mapping(const int32_t px[3], const int32_t py[3], double mm_per_count);
// The tablet's usable area fitted to the visible drawing area.
void tablet_std_mapping(DocContext* doc);
// Draws the crosshair at the pointer's window position, or removes it
// (remove 1).
void tablet_crosshair(DocContext* doc, int remove);
// The tablet cell of the editor's tool strip or main palette was clicked.
void tablet_switch(DocContext* doc, int on);
// Sets the tablet cell of the point editor's tool list (-1, 31 or 32).
void digi_tablet_cells();
// The digitizing loop: returns when the tablet is no longer in use.
void tablet_digitize(DocContext* doc);

// The point editor's view of the tablet.
int tablet_in_use();
void tablet_set_in_use(int on);

// Tablet button codes with a role of their own.
enum : int32_t {
    TABLET_BTN_PRIMARY = 1,
    TABLET_BTN_SECOND = 2,
    TABLET_BTN_CLOSE = 6,
    TABLET_BTN_OPEN_END = 7,
    TABLET_BTN_UNDO = 9,
    TABLET_BTN_REDO = 10,
    TABLET_BTN_ZOOM = 11,
    TABLET_BTN_VIEW = 12,
    TABLET_BTN_POINT_DIALOG = 13,
    TABLET_BTN_PALETTE = 14,
    TABLET_BTN_SELECT = 16,
    TABLET_BTN_PRIMARY_5 = 33,
    TABLET_BTN_SECOND_5 = 34,
};
