// Writers of the logo sources the converter reads, from the formats'
// tables, and the road back from a converted logo: its points through the
// main program's logo driver, and its preview picture read by independent
// readers (python3-pil, netpbm's bmptopnm).
#pragma once

#include "fconv_fixture.h"
#include "ft_source.h"

#include "../support/need_tool.h"
#include "../support/run_tool.h"
#include "exchange/logo.h"
#include "fonts/drivers/lgo.h"
#include "platform/os/bytes.h"

#include <cmath>
#include <string>
#include <vector>

namespace logo_sources {

inline void le16(std::string& s, int v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

inline void le32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

inline void f32(std::string& s, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    le32(s, u);
}

// An IK logo record.
struct IkRec {
    int kind;
    int dx, dy;
};

// The allied system's logo: its magic, then 6-byte records from 156 (the
// detector wants a kind-11 record first).
inline std::string ik_logo(const std::vector<IkRec>& recs)
{
    std::string s("\x6F\x00\x20\x32", 4);
    s.resize(156, '\0');
    for (const IkRec& r : recs) {
        s += char(r.kind);
        s += '\0';
        le16(s, r.dx);
        le16(s, r.dy);
    }
    return s;
}

// The records of glyph contours as relative moves.
inline std::vector<IkRec> ik_records(const ft_source::Glyph& g)
{
    std::vector<IkRec> out = {{11, 0, 0}};
    long x = 0, y = 0;
    for (auto& c : g.contours)
        for (auto& p : c) {
            const int kind = p.kind == ft_source::START   ? 12
                             : p.kind == ft_source::CURVE ? 14
                             : p.kind == ft_source::END   ? 13
                                                          : 15;
            const long nx = std::lround(p.x), ny = std::lround(p.y);
            out.push_back({kind, int(nx - x), int(ny - y)});
            x = nx;
            y = ny;
        }
    out.push_back({0, 0, 0});
    return out;
}

// The points of a logo file through the main program's logo driver.
inline std::vector<GlyphPoint> driver_points(const std::string& path)
{
    std::vector<GlyphPoint> pts;
    LgoGlyphFile* f = font_lgo_open(path.c_str());
    if (!f) return pts;
    for (int first = 0;;) {
        GlyphPoint buf[500];
        int count = 500;
        if (font_lgo_points(f, "A", buf, first, &count) != 0 || count <= 0) break;
        pts.insert(pts.end(), buf, buf + count);
        first += count;
    }
    font_lgo_close(f);
    return pts;
}

// The header of a logo file.
inline LgoHeader header_of(const std::string& bytes)
{
    LgoHeader h{};
    if (bytes.size() >= 128) logo_header_decode(reinterpret_cast<const uint8_t*>(bytes.data()), &h);
    return h;
}

// The preview picture of a logo file, as its own BMP file.
inline std::string preview_of(const std::string& bytes)
{
    const LgoHeader h = header_of(bytes);
    if (h.preview_offset <= 0 || size_t(h.preview_offset) + size_t(h.preview_size) > bytes.size()) return "";
    return bytes.substr(size_t(h.preview_offset), size_t(h.preview_size));
}

inline bool have_pil()
{
    return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

inline bool have_bmptopnm()
{
    return std::system("command -v bmptopnm >/dev/null 2>&1") == 0;
}

}  // namespace logo_sources
