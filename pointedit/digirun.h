// Commands of the point editor on the runs of selected points: the delete
// and thin-out commands, the thinning mark, contouring runs and dropping
// the runs' paths from the working container. Retyping points is
// digi_set_point_type (pointedit/digi.h).
//
// User-interface thread only.
#pragma once

struct DocContext;
struct ContourSettings;

// Undo actions of these commands (menu text 5100 + action).
constexpr int DIGI_UNDO_RETYPE = 11;  // "Kennung ändern"
// The thin-out dialog: title, label, limits and the percentage on entry.
constexpr int DIGI_STR_THIN_TITLE = 2343;  // "Punkte Ausdünnen"
constexpr int DIGI_STR_THIN_LABEL = 2344;  // "Ausdünnen um  5%-50%"
constexpr double DIGI_THIN_MIN = 5, DIGI_THIN_MAX = 50;
constexpr int DIGI_THIN_START = 50;
// A loop is thinned only while it keeps at least this many points.
constexpr int DIGI_THIN_KEEP = 5;

// The delete command (Entf): the selected runs go, with Control their end
// points stay; with Shift the thin-out command runs instead.
void digi_delete_command(DocContext* doc);
// Asks for a percentage and removes every step-th point of each run.
void digi_thin_command(DocContext* doc);
// Selects the points of the runs that thinning by `step` removes (from
// both ends of every run towards its middle) and builds the runs again.
void digi_thin_mark(DocContext* doc, int step);
// Replaces the selected runs by their contour line; with undo.
void digi_contour_runs(DocContext* doc);
// The same with the contour dialog's answer: the runs' contour lines at
// the settings' distances as new loops, one undo step. The number of
// loops made.
int digi_contour_runs_by(DocContext* doc, const ContourSettings* settings);
// Drops the paths of the loops that have runs from the working container;
// layers left empty go. 0; -10 when its work array cannot be made.
int digi_remove_run_paths(DocContext* doc);
