// Helpers of the bitmap tests: pictures made in the test, files written by
// netpbm's encoders and read back by its decoders (an independent reading
// of the same file), and the pixels of a kit image as plain RGB.
#pragma once

#include "platform/imaging/image.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace bmp_test {

// An RGB picture, rows from the top, 3 bytes a pixel.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * width + x) * 3]; }
    uint8_t* at(int x, int y) { return &px[(size_t(y) * width + x) * 3]; }
};

// A picture with gradients, hard edges and a few pure colours.
inline Rgb pattern(int w, int h)
{
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* q = p.at(x, y);
            q[0] = uint8_t(x * 255 / std::max(1, w - 1));
            q[1] = uint8_t(y * 255 / std::max(1, h - 1));
            q[2] = uint8_t(((x / 4 + y / 4) & 1) ? 230 : 20);
        }
    return p;
}

// Pseudo-random pixels: a picture that does not compress.
inline Rgb noise(int w, int h)
{
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    uint32_t x = 2463534242u;
    for (uint8_t& v : p.px) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = uint8_t(x);
    }
    return p;
}

// Grey values as RGB (r = g = b).
inline Rgb grey_pattern(int w, int h)
{
    Rgb p = pattern(w, h);
    for (size_t i = 0; i < p.px.size(); i += 3) p.px[i + 1] = p.px[i + 2] = p.px[i];
    return p;
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::string ppm_bytes(const Rgb& p)
{
    std::string s = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    s.append(reinterpret_cast<const char*>(p.px.data()), p.px.size());
    return s;
}

// Runs a shell command of the test (paths are the test's own); its exit code.
inline int run(const std::string& cmd)
{
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline bool have_tool(const char* name)
{
    return run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

// Reads a PNM file (P1 to P6) as RGB, 16-bit samples scaled to 8; false
// when it is none.
inline bool parse_pnm(const std::string& s, Rgb& out)
{
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size()) {
            if (s[i] == '#')
                while (i < s.size() && s[i] != '\n') i++;
            else if (std::isspace(static_cast<unsigned char>(s[i])))
                i++;
            else
                break;
        }
    };
    auto num = [&]() -> long {
        skip();
        long v = 0;
        bool any = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0'), any = true;
        return any ? v : -1;
    };
    if (s.size() < 3 || s[0] != 'P') return false;
    int kind = s[1] - '0';
    i = 2;
    out.width = int(num());
    out.height = int(num());
    long maxval = (kind == 1 || kind == 4) ? 1 : num();
    if (out.width < 1 || out.height < 1 || maxval < 1 || maxval > 65535) return false;
    size_t sample = maxval > 255 ? 2 : 1;
    auto raw = [&](size_t at) {
        return sample == 2 ? long(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]) : long(uint8_t(s[at]));
    };
    out.px.assign(size_t(out.width) * out.height * 3, 0);
    auto scale = [&](long v) { return uint8_t((v * 255 + maxval / 2) / maxval); };
    if (kind >= 4) i++;  // the single blank after the header
    for (int y = 0; y < out.height; y++) {
        for (int x = 0; x < out.width; x++) {
            uint8_t* q = out.at(x, y);
            if (kind == 6) {
                if (i + 3 * sample > s.size()) return false;
                for (int k = 0; k < 3; k++, i += sample) q[k] = scale(raw(i));
            } else if (kind == 5) {
                if (i + sample > s.size()) return false;
                q[0] = q[1] = q[2] = scale(raw(i));
                i += sample;
            } else if (kind == 4) {
                size_t row = size_t(out.width + 7) / 8;
                size_t at = i + size_t(y) * row + size_t(x) / 8;
                if (at >= s.size()) return false;
                bool black = (uint8_t(s[at]) >> (7 - x % 8)) & 1;
                q[0] = q[1] = q[2] = black ? 0 : 255;
            } else {
                long v[3];
                for (int k = 0; k < (kind == 3 ? 3 : 1); k++) v[k] = num();
                if (kind != 3) v[1] = v[2] = v[0];
                if (kind == 1) v[0] = v[1] = v[2] = v[0] ? 0 : 1;
                for (int k = 0; k < 3; k++) q[k] = scale(v[k]);
            }
        }
    }
    return true;
}

// Decodes a file with a netpbm tool ("pngtopnm" ...) plus options.
inline bool netpbm_read(const std::string& tool, const std::string& path, Rgb& out)
{
    std::string pnm = path + ".pnm";
    if (run(tool + " '" + path + "' > '" + pnm + "' 2>/dev/null") != 0) return false;
    bool ok = parse_pnm(read_file(pnm), out);
    std::remove(pnm.c_str());
    return ok;
}

// The pixels of a kit image as RGB (CMYK converted the kit's way).
inline Rgb kit_pixels(int handle)
{
    Rgb out;
    int bits = 0;
    const uint8_t* dib = IMG_bitmap_info(handle, &out.width, &out.height, &bits);
    if (!dib) return out;
    uint8_t table[1024];
    IMGLOW_get_palette(handle, table);
    int stride = IMGLOW_get_raster(handle, 0, nullptr, -1);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    out.px.assign(size_t(out.width) * out.height * 3, 0);
    for (int y = 0; y < out.height; y++) {
        IMGLOW_get_raster(handle, y, row.data(), stride);
        for (int x = 0; x < out.width; x++) {
            uint8_t* q = out.at(x, y);
            if (bits == 24) {
                q[0] = row[3 * x + 2], q[1] = row[3 * x + 1], q[2] = row[3 * x];
            } else if (bits == 32) {
                const uint8_t* c = &row[4 * x];
                unsigned k = 255u - c[3];
                for (int i = 0; i < 3; i++) q[i] = uint8_t(((255u - c[i]) * k + 127) / 255);
            } else {
                int i = bits == 8   ? row[x]
                        : bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
                q[0] = table[4 * i + 2], q[1] = table[4 * i + 1], q[2] = table[4 * i];
            }
        }
    }
    return out;
}

// The largest difference of one colour value between two pictures of the
// same size (256 when the sizes differ).
inline int max_diff(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.px.size() != b.px.size()) return 256;
    int m = 0;
    for (size_t i = 0; i < a.px.size(); i++) m = std::max(m, std::abs(int(a.px[i]) - int(b.px[i])));
    return m;
}

// A fresh directory under /tmp, removed by the destructor.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        std::string t = test_files::temp_root() + "/morvek-bmp-XXXXXX";
        if (mkdtemp(t.data())) path = t;
    }
    ~ScratchDir()
    {
        if (!path.empty()) run("chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'");
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

}  // namespace bmp_test
