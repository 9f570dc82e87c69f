// Not built yet: the font API. Until it exists a glyph has no outline.
#include "fonts/glyph.h"

#include "core/pending.h"

int glyph_read_points(Glyph*, GlyphPoint** out)
{
    PENDING_COMPONENT("glyph");
    if (out) *out = nullptr;
    return 0;
}
