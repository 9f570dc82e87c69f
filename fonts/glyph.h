// The glyph side of the font API: the outline of one glyph, handed out in
// chunks of GlyphPoint records (geometry/arcfit.h) from the glyph's buffer.
#pragma once

struct Glyph;
struct GlyphPoint;

// Reads the next chunk of the glyph's outline into its buffer and points
// *out at it: the number of points, 0 when the outline is complete,
// negative on failure. The points stay valid until the next request on a
// glyph of the same font.
int glyph_read_points(Glyph* glyph, GlyphPoint** out);
