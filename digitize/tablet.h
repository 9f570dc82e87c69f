// The digitizer tablet: its type and size. Its serial settings are the
// tablet channel of the port layer (plot/port.h).
#pragma once

#include <cstdint>

#include "core/ini.h"

struct TabletSettings {
    int32_t type_id;     // tablet type, -1 for none
    int32_t configured;  // 1 when a tablet type is set
    double width;        // usable width (mm)
    double height;       // usable height (mm)
    double resolution;   // millimetres per count; 0 takes the type's own
};

extern TabletSettings tablet_settings;

// The mapping of tablet counts to world millimetres while the tablet is
// open: with dx = x - ref_x and dy = y - ref_y,
//   world x = a * dx - b * dy + tx,  world y = b * dx + a * dy + ty.
// The calibration writes it; the pointer tracking of the document windows
// reads it with the current raw position.
struct TabletMapping {
    double x, y;          // current raw position (counts)
    double ref_x, ref_y;  // reference raw position
    double a, b;          // calibration factors
    double tx, ty;        // offsets (mm)
};
extern TabletMapping tablet_mapping;

// The tablet's keys of the main section ("TAB_*"): its type, its size and
// its port's settings. load_settings and save_settings walk them.
extern const IniTable tablet_table;

// Module start; 1.
int tablet_init();
// Final exchange with the tablet and end; 1.
int tablet_exit();

struct DocContext;
// Removes (remove 1) or draws (0) the tablet's crosshair in exclusive-or
// mode.
void tablet_crosshair(DocContext* doc, int remove);

// The tablet template dialog before the point editor opens: 1 to go on,
// 0 when it was cancelled.
int tablet_template_dialog(DocContext* doc);
// Whether the tablet feeds the point editor now, and its switch.
int tablet_in_use();
void tablet_set_in_use(int on);
// Closes the tablet's port.
void tablet_close();
