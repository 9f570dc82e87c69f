// Plot dimensioning: ordinate dimensions and a part list cut or drawn with
// every copy of a job (settings key "MEASURE", levels 1 to 4).
#pragma once

struct DocContext;
struct DRect;

// Starts dimensioning for a job on ctx: 0, or 255 / 254 / 253 when its
// font or memory is missing ("MEASURE" is then 0).
int plot_dim_begin(DocContext* ctx);
// The room (top, left, bottom, right, mm) that dimensioning at the level
// needs around every copy.
void plot_dim_room(int level, DRect* out);
// Ends it.
void plot_dim_end();
// Draws the dimensions of the copy being plotted.
void plot_dimension(DocContext* ctx);
