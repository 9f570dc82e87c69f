// The import point stream: the few operations with which every import
// reader describes geometry (move, line, close, spline point, cubic Bezier,
// arc about a centre, full circle or ellipse). They turn into 20-byte
// records {int32 code, double x, double y} in the point file of the
// current layer (ImportState, exchange/impstate.h), transformed by the
// reader's transform; the current point stays untransformed. Curves become
// runs of interpolating spline points (PT_SPLINE) with their corners
// marked by straight points (PT_LINE).
//
// A reader passes operands either as values or as text tokens: an
// operation given a slot position p takes its n operands from the token
// slots p - n to p - 1 (strtod).
//
// Own-curve mode (PostScript of creator row 1, or with "CONVERTEPS_ASMOR"):
// Bezier curves are not sampled, only their end points become spline
// points and corners are found from tangent angles.
//
// Angles are in degrees unless said otherwise.
#pragma once

struct ImportState;

// The direction of the vector from (x1, y1) to (x2, y2) in degrees, in
// [-180, 180]; 90 (y rising or equal) or -90 when the x difference is below
// 0.001, so that a vector of no length reads as 90.
double imp_vector_angle(double x1, double y1, double x2, double y2);

// True in own-curve mode.
bool imp_own_curve_mode(const ImportState* st);

// Records. imp_write_point writes st->pt_code, pt_x, pt_y (transformed) at
// the point file's position, makes the untransformed point current and
// returns the new count. imp_unwrite_point takes the last record back (one
// level); imp_rewrite_point writes the last record again with last_code at
// the current point.
int imp_write_point(ImportState* st);
void imp_unwrite_point(ImportState* st);
void imp_rewrite_point(ImportState* st);
// The bounds grow by the last record, or by the last move point.
void imp_bbox_add(ImportState* st);
void imp_bbox_add_move(ImportState* st);

// 1 when the n slots before pos are all non-empty and start with one of
// "0123456789.-+"; 0 otherwise, also when pos is less than n.
int imp_operands_numeric(const ImportState* st, int pos, int n);
// The operand in slot i as a number (strtod; 0 for no number).
double imp_operand(const ImportState* st, int i);

// Operations with their operands in the slots before pos.
void imp_move_to(ImportState* st, int pos);    // x, y (2 numeric operands)
void imp_line_to(ImportState* st, int pos);    // x, y
void imp_spline_to(ImportState* st, int pos);  // x, y, always absolute
void imp_curve_to(ImportState* st, int pos);   // x1, y1, x2, y2, x3, y3 (6 numeric operands)
void imp_arc_to(ImportState* st, int pos);     // cx, cy, sweep

// The same operations with values. x and y of moves and lines are relative
// to the current point while st->absolute is 0; so is the arc's centre.
void imp_move_xy(ImportState* st, double x, double y);
void imp_line_xy(ImportState* st, double x, double y);
void imp_spline_xy(ImportState* st, double x, double y);
void imp_curve_xy(ImportState* st, double x1, double y1, double x2, double y2, double x3, double y3);
void imp_arc_xy(ImportState* st, double cx, double cy, double sweep);
// Where an arc from the current point (or the end of the open run's last
// arc) about the centre by the sweep ends, without writing anything.
void imp_arc_end(const ImportState* st, double cx, double cy, double sweep, double* x, double* y);
// Circles and ellipses: DXF cx, cy, r; HPGL r about the current point.
void imp_circle_dxf(ImportState* st, double cx, double cy, double r);
void imp_circle_hpgl(ImportState* st, double r);
void imp_ellipse(ImportState* st, double cx, double cy, double rx, double ry);

// Closes the current path: a straight point at its start unless the current
// point is the start.
void imp_close_path(ImportState* st);
// Ends an open spline run at a corner: the run ends at its point just before
// the end (sampled curves) or loses its last point (own-curve mode), then a
// straight point goes to the run's end.
void imp_end_spline_run(ImportState* st);
// Own-curve mode: when the path since the last move point holds only curves
// whose start and end tangents meet within 12 degrees, its first record
// after the move becomes PT_SPLINE_CLOSED.
void imp_close_spline_test(ImportState* st);

// The current Bezier curve at t.
void imp_bezier_eval(const ImportState* st, double t, double* x, double* y);

// Save and restore the transform (50 entries; a full push and an empty pop
// do nothing).
void imp_matrix_push(ImportState* st);
void imp_matrix_pop(ImportState* st);
