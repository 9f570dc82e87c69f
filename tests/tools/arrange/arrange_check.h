// What every arrangement must be: placed rectangles, each grown by the
// spacing on its high sides, pairwise disjoint and inside the layout's
// width (plus the one spacing of the panel). Shared by the tests and the
// benchmark.
#pragma once

#include <string>
#include <vector>

namespace arrange_check {

struct Placed {
    double x, y, w, h;  // corner and size as placed (turned: sizes exchanged)
};

// An empty text when the layout is sound, else what is wrong.
inline std::string layout_fault(const std::vector<Placed>& p, double layout, double spacing)
{
    constexpr double EPS = 1e-6;
    for (size_t i = 0; i < p.size(); ++i) {
        const Placed& a = p[i];
        if (a.x < -EPS || a.y < -EPS || a.x + a.w + spacing > layout + spacing + EPS)
            return "part " + std::to_string(i) + " leaves the layout";
        for (size_t j = i + 1; j < p.size(); ++j) {
            const Placed& b = p[j];
            const bool apart = a.x + a.w + spacing <= b.x + EPS || b.x + b.w + spacing <= a.x + EPS ||
                               a.y + a.h + spacing <= b.y + EPS || b.y + b.h + spacing <= a.y + EPS;
            if (!apart) return "parts " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
        }
    }
    return "";
}

inline double length_used(const std::vector<Placed>& p, double spacing)
{
    double l = 0;
    for (const Placed& a : p) l = std::max(l, a.y + a.h + spacing);
    return l;
}

}  // namespace arrange_check
