// EPS files for the tests of placed EPS objects: plain EPS texts with a
// box and a drawing, and binary (DOS) EPS files assembled from a PostScript
// part and a TIFF preview written by libtiff.
#pragma once

#include "files.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace eps_files {

// A plain EPS file of the box (points) that fills the box black; with
// `hostile` it also calls showpage and setpagedevice, as pages do.
inline std::string filled_box(int llx, int lly, int urx, int ury, bool hostile = false)
{
    std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n";
    s += "%%BoundingBox: " + std::to_string(llx) + " " + std::to_string(lly) + " " + std::to_string(urx) + " " +
         std::to_string(ury) + "\n%%EndComments\n";
    if (hostile) s += "<< /PageSize [100 100] >> setpagedevice\n";
    s += "0 setgray newpath " + std::to_string(llx) + " " + std::to_string(lly) + " moveto " + std::to_string(urx) +
         " " + std::to_string(lly) + " lineto " + std::to_string(urx) + " " + std::to_string(ury) + " lineto " +
         std::to_string(llx) + " " + std::to_string(ury) + " lineto closepath fill\n";
    if (hostile) s += "showpage\n";
    s += "%%EOF\n";
    return s;
}

// A TIFF of w x h RGB pixels: the left half red, the right half blue (so
// a mirrored display shows), written by libtiff into `path`; its bytes.
inline std::string tiff_bytes(const std::string& path, int w, int h)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return std::string();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[size_t(x) * 3] = x < w / 2 ? 255 : 0;
        row[size_t(x) * 3 + 1] = 0;
        row[size_t(x) * 3 + 2] = x < w / 2 ? 0 : 255;
    }
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    TIFFClose(t);
    return test_files::slurp(path);
}

inline void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A binary EPS file: the 30-byte header padded to `ps_at`, the PostScript
// part, then the TIFF preview (none when empty).
inline std::string binary_eps(const std::string& ps, const std::string& tiff, size_t ps_at = 32)
{
    std::string s(ps_at, '\0');
    s[0] = char(0xC5), s[1] = char(0xD0), s[2] = char(0xD3), s[3] = char(0xC6);
    put32(s, 4, uint32_t(ps_at));
    put32(s, 8, uint32_t(ps.size()));
    put32(s, 20, tiff.empty() ? 0 : uint32_t(ps_at + ps.size()));
    put32(s, 24, uint32_t(tiff.size()));
    s[28] = char(0xFF), s[29] = char(0xFF);
    return s + ps + tiff;
}

}  // namespace eps_files
