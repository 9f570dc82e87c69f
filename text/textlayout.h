// Inside the text layout: what the measure, the outline generator and the
// tab advance share, so that a text's frame and its drawing follow one set
// of rules. Nothing outside text/ includes this header.
#pragma once

#include <cstdint>

struct FontHandle;
struct GlyphInfo;

// True when the character at `ch` has a glyph with units: never a tab, a
// line end, the end of the text or a fine-spacing code.
bool text_glyph_info(FontHandle* font, const char* ch, GlyphInfo* out);
// The pair spacing (glyph units of the font, kerning included) between two
// characters; 0 when either is a tab, a line end or the end of the text
// (they have no glyph whose sides could be measured), or when the font
// gives none.
double text_pair_spacing(FontHandle* font, const char* left, const char* right);
// The step from the character at p to the next: the length of the glyph
// name that starts there for fonts whose glyphs have names (kind 2), else 1.
int32_t text_glyph_step(FontHandle* font, bool named_glyphs, const char* p);
// The font units (info selector 4), 0 when the font gives none.
double text_font_units(FontHandle* font);
// Kind of fonts whose glyphs are named by several characters.
constexpr int TEXT_FONT_NAMED_GLYPHS = 2;
