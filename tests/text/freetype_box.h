// FreeType's own box of a character of an installed TrueType font, read
// straight from the font file: the independent reference against which
// the tests judge what the program draws of a glyph.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cfloat>

namespace freetype_box {

constexpr char DEJAVU[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Box {
    double xmin = DBL_MAX, xmax = -DBL_MAX, ymin = DBL_MAX, ymax = -DBL_MAX;
    void add(double x, double y)
    {
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    double ratio() const { return (xmax - xmin) / (ymax - ymin); }
};

// The box of a character (Unicode) of the font file, in font units; empty
// when the file or the glyph cannot be read.
inline Box of(FT_ULong code, const char* file = DEJAVU)
{
    Box b;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return b;
    if (FT_New_Face(lib, file, 0, &face) == 0 &&
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        FT_BBox c{};
        FT_Outline_Get_CBox(&face->glyph->outline, &c);
        b.add(double(c.xMin), double(c.yMin));
        b.add(double(c.xMax), double(c.yMax));
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return b;
}

}  // namespace freetype_box
