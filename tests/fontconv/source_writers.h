// Writers of the converter's other source formats from their tables (FDS
// fonts, Grafitronic logos, 2.x font sets and big-endian logos), shared by
// the converters' tests and the fuzz seeds.
#pragma once

#include "logo_sources.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace source_writers {

using logo_sources::f32;
using logo_sources::le16;
using logo_sources::le32;
using test_files::spit;

struct FdsGlyph {
    std::vector<std::array<int16_t, 3>> records;  // code, x, y
    int16_t left = 0, width = 0, right = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool no_offset = false;  // a directory entry with point offset 0
};

inline void put16(std::string& s, size_t at, int v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}

inline void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// An FDS file: the pair table, the directory of 100 entries and the point
// records of the glyphs by entry.
inline std::string fds_file(const std::map<int, FdsGlyph>& glyphs, const std::map<std::pair<int, int>, int>& pairs = {})
{
    std::string s(22600, '\0');
    for (auto& [pair, v] : pairs) put16(s, size_t(pair.first * 100 + pair.second) * 2, v);
    for (auto& [e, g] : glyphs) {
        const size_t d = 20000 + size_t(e) * 26;
        put16(s, d, 1);
        put16(s, d + 2, int(g.records.size()));
        put16(s, d + 4, g.left);
        put16(s, d + 6, g.width);
        put16(s, d + 8, g.right);
        put16(s, d + 10, g.xmin);
        put16(s, d + 12, g.xmax);
        put16(s, d + 14, g.ymin);
        put16(s, d + 16, g.ymax);
        put32(s, d + 18, g.no_offset ? 0 : uint32_t(s.size() - 20000));
        put32(s, d + 22, 0);
        for (auto& r : g.records) {
            const size_t at = s.size();
            s.resize(at + 6);
            put16(s, at, r[0]);
            put16(s, at + 2, r[1]);
            put16(s, at + 4, r[2]);
        }
    }
    return s;
}

struct Segment {
    int type;
    std::vector<std::pair<float, float>> pts;  // types 4 and 6
    float arc[10] = {};                        // type 5
};
typedef std::vector<Segment> Object;

inline std::string grafitronic(const std::vector<Object>& objects)
{
    std::string s("\x01\x01\x00\x01\x00\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\x01", 16);
    s.resize(96, '\0');
    le16(s, int(objects.size()));
    s.resize(128, '\0');
    for (const Object& o : objects) {
        le16(s, int(o.size()));
        for (const Segment& g : o) {
            le16(s, g.type);
            if (g.type == 5) {
                for (float v : g.arc) f32(s, v);
                continue;
            }
            le16(s, int(g.pts.size()));
            for (auto [x, y] : g.pts) {
                f32(s, x);
                f32(s, y);
            }
        }
    }
    return s;
}

struct OldPt {
    int kind, x, y;
};

inline const std::string k_mbf_one("\x00\x00\x00\x81", 4);

// A font set: glyph points by slot, kerning bytes by pair, the scale bytes
// of every record.
inline void write_font_set(const std::string& base, const std::map<int, std::vector<OldPt>>& glyphs,
                           const std::map<std::pair<int, int>, int> kern = {}, bool with_spt = true,
                           const std::string& scale = k_mbf_one)
{
    std::string inx(90 + 145 * 30, '\0'), dat;
    int first = 1;
    for (auto& [slot, pts] : glyphs) {
        const size_t r = 90 + size_t(slot) * 30;
        int16_t xmin = 32767, xmax = -32768, ymin = 32767, ymax = -32768;
        for (const OldPt& p : pts) {
            xmin = std::min<int16_t>(xmin, int16_t(p.x));
            xmax = std::max<int16_t>(xmax, int16_t(p.x));
            ymin = std::min<int16_t>(ymin, int16_t(p.y));
            ymax = std::max<int16_t>(ymax, int16_t(p.y));
            dat += char(p.kind);
            le16(dat, p.x);
            le16(dat, p.y);
        }
        std::string rec;
        rec += char(slot);
        le16(rec, 0);
        le16(rec, 0);
        le16(rec, xmax - xmin);
        le16(rec, first);
        rec += scale;
        for (int v : {int(xmin), int(ymin), int(xmax), int(ymax), int(pts.size())}) le16(rec, v);
        inx.replace(r, rec.size(), rec);
        first += int(pts.size());
    }
    std::string total;
    le16(total, first);
    inx.replace(7, 2, total);
    inx.replace(32, 9, "OLD FONT ");
    spit(base + ".INX", inx);
    spit(base + ".DAT", dat);
    if (!with_spt) return;
    std::string spt(3 + 145 * 145, '\0');
    for (auto& [pair, v] : kern) spt[3 + size_t(pair.first) * 145 + size_t(pair.second)] = char(v);
    spit(base + ".SPT", spt);
}

// The logo's header and points in big-endian order (the widths of the
// header's fields as the format has them); no index, no preview.
inline std::string big_endian_logo(const std::string& le)
{
    std::string be = le.substr(0, 128);
    const int fields[][2] = {{0, 4},  {4, 2},  {6, 2},  {8, 4},  {12, 4}, {16, 2}, {18, 4}, {22, 2}, {24, 4},
                             {28, 2}, {32, 4}, {36, 4}, {40, 4}, {44, 4}, {48, 4}, {52, 4}, {56, 4}};
    for (auto& f : fields) std::reverse(be.begin() + f[0], be.begin() + f[0] + f[1]);
    const uint32_t count = get_le32(reinterpret_cast<const uint8_t*>(le.data()) + 8);
    for (uint32_t i = 0; i < count && 128 + size_t(i + 1) * 10 <= le.size(); ++i) {
        std::string p = le.substr(128 + size_t(i) * 10, 10);
        std::reverse(p.begin(), p.begin() + 2);
        std::reverse(p.begin() + 2, p.begin() + 6);
        std::reverse(p.begin() + 6, p.begin() + 10);
        be += p;
    }
    return be;
}

}  // namespace source_writers
