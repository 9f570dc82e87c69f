// Writes the display tests' own vector font "GTKTEST.FNT" into a directory:
// every character the font format holds is a box 6000 x 9600 font units
// (the space is blank), so that any typed text shows as a row of boxes.
// Usage: testfont DIRECTORY. Exit 0 when the font was written.
#include "fonts/fntfile.h"

#include <cstdio>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: testfont DIRECTORY\n");
        return 2;
    }
    FntFile f = fnt_create_empty("GTKTEST");
    f.index.resize(size_t(FNT_CHARS_CREATED));
    f.kerning.assign(size_t(FNT_CHARS_CREATED) * size_t(FNT_CHARS_CREATED), 0);
    for (int code = 32; code < 256; ++code) {
        const int g = fnt_glyph_index(uint8_t(code), int(f.index.size()));
        if (g < 0) continue;
        FntCharRecord& r = f.index[size_t(g)];
        r.advance = 7200;
        r.scale = 1.0f;
        if (code == ' ') continue;
        const FntPoint box[] = {{FNT_PT_MOVE, 0, 0},
                                {FNT_PT_CORNER, 6000, 0},
                                {FNT_PT_CORNER, 6000, 9600},
                                {FNT_PT_CORNER, 0, 9600},
                                {FNT_PT_CLOSE, 0, 0}};
        r.first_point = int16_t(f.points.size() + 1);
        r.point_count = int16_t(std::size(box));
        r.xmax = 6000;
        r.ymax = 9600;
        for (const FntPoint& p : box) f.points.push_back(p);
    }
    const std::string path = std::string(argv[1]) + "/GTKTEST.FNT";
    if (fnt_write_file(path.c_str(), f) != 0) {
        std::fprintf(stderr, "%s: not written\n", path.c_str());
        return 1;
    }
    return 0;
}
