// The sample of the spacing-table editor: the left and the right letter of
// the pair on a base line, the right one after the left one's advance plus
// the pair's spacing; the letters filled once per pair change into
// pictures (curve runs drawn as cubic splines), and the drag of the right
// letter in exclusive-or drawing that sets the spacing.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "core/syspict.h"

struct FontInfoTable;
struct FntFile;
struct SpacingEditor;

// The most bytes one point buffer may take.
constexpr int SPE_BUFFER_CAP = 65534;

// The buffer factor d (4 .. 1) for a font whose largest glyph has f points:
// the largest d whose buffer of (6 f + 60) x d bytes stays within the cap;
// 0 when not even d = 1 fits.
int spe_buffer_factor(int largest_point_count);
// Sizes the editor's two point buffers for its font: the first d from 4
// down whose two buffers exist; the curve steps are d - 1. False (nothing
// kept) when not even d = 1 can be had.
bool spe_make_buffers(SpacingEditor* e);
// Scale, left extent, start x and base line of the sample for the
// editor's font and sample rectangle; the start x.
int spe_sample_scale(SpacingEditor* e);
// The glyph points of the characters in pixels (y up, the first letter's
// origin at 0): curve runs become splines sampled with `steps` (none with
// 0), the pen moves by each advance (and the kerning entry between
// letters). At most capacity points; *out_count their number. 0, or -1
// when the font cannot be read.
int spe_outline_points(const FontInfoTable* table, const uint8_t* chars, int count, double scale, int steps,
                       PictOutlinePoint* buffer, int capacity, int* out_count);
// The same stage on a font in memory (the table gives which characters have
// glyphs and the kerning between letters): the number of points written.
int spe_glyph_points(const FntFile& font, const FontInfoTable* table, const uint8_t* chars, int count, double scale,
                     int steps, PictOutlinePoint* buffer, int capacity);
// Fills the side's letter (0 left, 1 right) into its picture.
void spe_render_letter(SpacingEditor* e, int side);
// Draws the sample (only_right: just the right letter, over what is there).
void spe_draw_sample(SpacingEditor* e, bool only_right);
// The drag of the right letter by the pointer's x.
bool spe_drag_begin(SpacingEditor* e, PNT where);
void spe_drag_move(SpacingEditor* e, int x);
void spe_drag_end(SpacingEditor* e);
// Marks (on) or unmarks the pair in the grid: the left character by the
// left half of its cell, the right one by the right half.
void spe_mark_pair(SpacingEditor* e, bool on);
// Frees the pictures.
void spe_free_pictures(SpacingEditor* e);
