// The colour match ("Colormatch", dialog 9061 "Farben Finden"): replaces
// the colours a document uses by colours of a colour table. It lists the
// document's distinct colours, finds the nearest table colours of the
// chosen ones, lets the user confirm or pick them, and on OK recolours the
// objects as one undo step.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct ColorSpec;

constexpr int DLG_COLOR_MATCH = 9061;
// Candidates kept per document colour.
constexpr int COLMATCH_CANDIDATES = 10;

// Module start: state, bus subscription, the undo name; 0, -10 without
// memory.
int col_match_init();
// Frees the state; 0.
int col_match_exit();
// The module's bus handler (menu item, its state, its command); 0.
int col_match_on_message(uint32_t code, void* data, intptr_t user);
// Runs the dialog on the document; nonzero when it ended with OK.
int col_match_dialog(DocContext* doc);

// The distance of two colours: both as red, green, blue (an RGB colour's
// components, any other max(0, 100 - c - k) x 2.55 per channel, truncated),
// then (dr^2 + dg^2 + db^2) x 0.25 truncated.
uint32_t col_match_distance(const ColorSpec& a, const ColorSpec& b);
// Two document colours are one when c, m, y, k and the name are equal.
bool col_match_same(const ColorSpec& a, const ColorSpec& b);
// The menu item's id (0 before the menus were built).
long col_match_menu_id();
