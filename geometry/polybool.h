// Boolean operations on vector temporary files: two files combined by a
// side rule per file, the loops of one file united among themselves, and
// the preparation that turns spline runs into points the engine can cut.
//
// The files are worked on where they are: intermediate files are made in
// the directory of the file they replace and removed before the operation
// returns. Codes are those of polycross.h.
#pragma once

#include <cstdint>
#include <cstdio>

// Combines file A and file B: rule 0 keeps the pieces of a file outside the
// other file, 1 those inside, so (0, 0) unites, (1, 1) intersects, (0, 1)
// takes B from A and (1, 0) A from B. File B then holds the result and file
// A its prepared and oriented form. POLY_OK; POLY_ERR_OPEN_LOOP when the
// result is complete except for a loop that did not close; another negative
// code when the operation was abandoned (file B is then unchanged unless
// the failure came after its preparation). While the shared progress window
// (core/progress.h) is open it shows the command's prepared second line and
// the search and classification steps.
int32_t poly_bool_files(const char* path_a, const char* path_b, int16_t rule_a, int16_t rule_b);

// Unites the loops of the open file *f at path, all in one overlay by their
// winding: a loop nested inside the union and drawn the same way is covered
// and goes, one drawn against it bounds a hole and stays; loops that touch
// nothing else are kept as they are, in their order. loops is the number
// of loops or -1 to count them. *f is closed and replaced by
// the file at the same path, reopened for reading and writing, holding the
// united loops (untouched when there are no loops). With the progress flag
// the shared progress window shows the share of the search done. POLY_OK or a negative
// code; on failure *f is open on the file as it was before (or null when
// even that could not be reopened).
int32_t poly_unite_file_loops(FILE** f, const char* path, int32_t loops, int16_t progress);

// Replaces the file by its prepared form: spline runs become their knots
// with generated points between them, points without a kind are dropped.
// The number of loops goes to *loops. With the progress flag the shared
// progress window shows 0 and then the share of the points handled. POLY_OK or a negative code (the file
// is then unchanged).
int32_t draw_tempfile(const char* path, int32_t* loops, int16_t progress);

// Writes the spline run of knots first..last of the work area to the
// engine's result file: generated points (code 15) inside each segment and
// the knots with code 4 (closed run) or 5, the last with end_code.
void poly_write_spline_run(int32_t first, int32_t last, int16_t closed, int32_t end_code, double* work);
