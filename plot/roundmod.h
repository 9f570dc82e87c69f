// The round-corners module of the plot window: its settings ("ROUNDDATA"),
// the menu item "Ecken runden..." and the side-panel switch, dialog 201,
// and the rounding of every plotted path while the option is on (not while
// dimension lines are drawn). The rounding itself is geometry/round.h.
// User-interface thread only.
#pragma once

#include "geometry/round.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

// Dialog 201 and its controls.
enum : int {
    DLG_ROUND = 201,
    ROUND_CTL_OK = 1,
    ROUND_CTL_CANCEL = 2,
    ROUND_CTL_RADIUS = 5,
    ROUND_CTL_OUTER_RADIUS = 6,
    ROUND_CTL_LIMIT = 7,
    ROUND_CTL_INNER = 9,
    ROUND_CTL_OUTER = 10,
};

// The side-panel item of the module.
constexpr int32_t ROUND_PANEL_ITEM = 106;
// The plot window's output menu, where the module adds its item.
constexpr MENU_TAG ROUND_OUTPUT_MENU = 1792;

// Module start: creates RoundState with its defaults, subscribes the
// handler and reads "ROUNDDATA" ("%lf %lf %i": radius, limit in radians,
// flags; the outer radius follows the radius). 0, -2 without memory.
int round_load_settings();
// Module end: writes "ROUNDDATA", unsubscribes, frees the state. 0.
int round_save_settings();

// The module's listener on the bus.
int round_module_handler(uint32_t code, void* record, intptr_t user);

// Dialog 201 on params (the module's values untouched; on OK the edited
// values go back into params) or, without params, on the module's values.
// 0 after OK, -1 after cancel.
int round_corner_dlg(WINDOW parent, RoundParams* params);
long round_dlg_cb(WINDOW dlg, EVENT* ev);

// The panel label: "Ecken runden: %.3f %s" with the radius in the
// document's display unit.
void round_update_label(DocContext* doc);
