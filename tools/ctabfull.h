// The colour-table popup: every colour of a table as a grid of swatches
// above the place the user clicked; the swatch clicked is the choice.
#pragma once

#include "platform/toolkit/xvt.h"

struct ArryHeader;

// Shows the colours (ColorSpec records) in a popup over the anchor
// rectangle (screen pixels), not left of min_left. The index of the colour
// clicked, -1 when the popup was left without a choice. owner, a and b are
// not used.
int dlg_ctab_full(WINDOW owner, ArryHeader* table, int left, int top, int right, int bottom, int min_left, int a,
                  int b);
