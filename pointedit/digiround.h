// Round corners in the point editor ("E&cken runden...", menu 1538): the
// selected corner points of the edited loops get circular fillets, with
// parameters of the editor's own kept in the settings key
// "ROUNDDATA_DIGI" ("%lf %lf %lf %d": first radius, second radius, limit
// angle in radians, flags). The fillets are flattened into editor points.
// One undo step ("Ecken runden") holds every loop with selected points.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct RoundParams;

constexpr const char* DIGI_KEY_ROUNDDATA = "ROUNDDATA_DIGI";
constexpr int32_t DIGI_UNDO_ROUND = 70;  // "Ecken runden"
constexpr int32_t DIGI_ROUND_DEFAULT_FLAGS = 0x13;

// The editor's parameters from the settings (the defaults when the value
// is missing, empty or unreadable).
void digi_round_load(RoundParams* params);
// Rounds the selected corners after the dialog; 0.
int digi_round_corners(DocContext* doc);
// The rounding without the dialog, on the given parameters (the dialog's
// part of the command); the number of loops rounded.
int digi_round_apply(DocContext* doc, const RoundParams& params);
