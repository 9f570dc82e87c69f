// Containers of the allied font system made with the program's own writer
// (fonts/dkfile.h): glyph parts in the stored form of fonts/iklib.h, a
// library container "POMREL.DK" with its character set, fonts with and
// without companion and spacing families.
#pragma once

#include "fonts/dkfile.h"
#include "fonts/iklib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ik_test {

struct Pt {
    int16_t code;
    int16_t x, y;
};

inline DkEntryName entry(const std::string& name, uint16_t type)
{
    DkEntryName e{};
    std::string six = (name + "      ").substr(0, 6);
    std::memcpy(e.name, six.c_str(), 7);
    e.type = type;
    return e;
}

// A name right-aligned in six characters, as the library makes them.
inline std::string six(const std::string& name)
{
    return std::string(6 - name.size(), ' ') + name;
}

// One glyph part in its stored form; xmin, xmax and ymin from the points.
inline std::vector<int16_t> glyph_part(const std::vector<Pt>& pts, int16_t left_ref, int16_t right_ref)
{
    int n = int(pts.size());
    int16_t xmin = 32767, xmax = -32768, ymin = 32767;
    for (const Pt& p : pts) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
    }
    std::vector<int16_t> d = {int16_t(n), xmin, xmax, left_ref, right_ref, 0, ymin};
    for (int i = 0; i < n; i += 2) {
        uint16_t lo = uint8_t(pts[i].code), hi = i + 1 < n ? uint8_t(pts[i + 1].code) : 0;
        d.push_back(int16_t(lo | (hi << 8)));
    }
    for (const Pt& p : pts) d.push_back(p.x);
    for (const Pt& p : pts) d.push_back(p.y);
    return d;
}

// Writes a glyph of one or more parts (at most 192 points each).
inline void put_glyph(DkWriter& w, const std::string& name6, const std::vector<Pt>& pts, int16_t left_ref,
                      int16_t right_ref)
{
    for (size_t at = 0, part = 0; at < pts.size(); at += IK_MAX_PART_POINTS, ++part) {
        std::vector<Pt> slice(pts.begin() + long(at),
                              pts.begin() + long(std::min(pts.size(), at + IK_MAX_PART_POINTS)));
        std::vector<int16_t> d = glyph_part(slice, left_ref, right_ref);
        DkEntryName e = entry(name6, uint16_t(part * 100));
        dk_write_entry(&w, &e, d.data(), int(d.size()));
    }
}

// A record whose first data word is its own length.
inline void put_record(DkWriter& w, const std::string& name6, int part, std::vector<int16_t> data)
{
    data[0] = int16_t(data.size());
    DkEntryName e = entry(name6, uint16_t(part * 100));
    dk_write_entry(&w, &e, data.data(), int(data.size()));
}

// The library container: n characters, set cc, glyph names by code and
// spacing classes by code (codes from 32).
inline void write_library(const std::string& path, int n, const std::string& cc,
                          const std::map<int, std::string>& names, const std::map<int, int>& classes = {})
{
    DkWriter w;
    dk_create(&w, path.c_str());
    put_record(w, "POMREL", 0, {0, int16_t(n), int16_t(uint8_t(cc[0]) | (uint8_t(cc[1]) << 8))});
    std::vector<int16_t> t(IK_CHSI_WORDS, 0);
    for (auto& [code, name] : names) {
        std::string s = six(name);
        for (int i = 0; i < 3; ++i)
            t[size_t(12 + 3 * (code - 32) + i)] = int16_t(uint8_t(s[2 * i]) | (uint8_t(s[2 * i + 1]) << 8));
    }
    for (auto& [code, cls] : classes) t[size_t(12 + 3 * n + code - 32)] = int16_t(cls);
    std::string chsi = "CHSI" + cc;
    if (n >= 96) {
        put_record(w, chsi, 0, std::vector<int16_t>(t.begin() + 10, t.begin() + 496));
        put_record(w, chsi, 1, std::vector<int16_t>(t.begin() + 496, t.begin() + 682));
        put_record(w, chsi, 2, std::vector<int16_t>(t.begin() + 682, t.end()));
    } else {
        put_record(w, chsi, 0, std::vector<int16_t>(t.begin() + 10, t.begin() + 12 + 4 * n + 1));
    }
    dk_save(&w);
}

// A companion with a spacing family: values[(left class or code, right
// code)] in the family's entry "PSI" + digit + digits.
inline void write_companion(const std::string& path, const std::string& family,
                            const std::map<std::pair<int, int>, int16_t>& values, const std::string& cc = "01")
{
    DkWriter w;
    dk_create(&w, path.c_str());
    put_record(w, "TWSI" + cc, 0, std::vector<int16_t>(20, 0));
    std::map<int, std::vector<int16_t>> parts;
    parts[0].assign(2 + 5 * IK_PSI_COLUMNS, 0);  // a family is found by its part 0
    for (auto& [pair, v] : values) {
        int e = pair.first - 31, p = (e - 1) / 5, row = e - (5 * p + 1);
        auto& d = parts[p];
        if (d.empty()) d.assign(2 + 5 * IK_PSI_COLUMNS, 0);
        d[size_t(2 + IK_PSI_COLUMNS * row + pair.second - 32)] = v;
    }
    for (auto& [p, d] : parts) put_record(w, family, p, d);
    dk_save(&w);
}

// A closed square contour of four corners, from (x0, y0) with side s.
inline std::vector<Pt> square(int16_t x0, int16_t y0, int16_t s)
{
    return {{IK_PT_FIRST, x0, y0},
            {IK_PT_CORNER, x0, int16_t(y0 + s)},
            {IK_PT_CORNER, int16_t(x0 + s), int16_t(y0 + s)},
            {IK_PT_LAST, int16_t(x0 + s), y0}};
}

}  // namespace ik_test
