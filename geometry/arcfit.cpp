// Arc fitting on glyph point lists.
#include "geometry/arcfit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int WORK_POINTS = 25;
constexpr double ARC_STEP = 0.314159265359;  // a tenth of a half turn

PathPoint widen(const GlyphPoint& g)
{
    return PathPoint{int32_t(g.code), double(g.x), double(g.y)};
}

}  // namespace

int arc_fit_circle(PathPoint a, PathPoint b, PathPoint c, ArcInfo* out)
{
    if (!out) return 0;
    const PathPoint pts[3] = {a, b, c};
    return geo_arc_3points(pts, out) == 0 ? 1 : 0;
}

int arc_fit_circle_at(const GlyphPoint* list, int i, int /*end*/, ArcInfo* out)
{
    return arc_fit_circle(widen(list[i]), widen(list[i + 1]), widen(list[i + 2]), out);
}

int arc_points_to_spline(GlyphPoint* list, int count, int capacity)
{
    auto* work = static_cast<GlyphPoint*>(std::calloc(WORK_POINTS, sizeof(GlyphPoint)));
    if (!work) return 0;

    for (int i = 0; i < count; ++i) {
        if (list[i].code != PT_ARC_MID || count >= capacity - 50) continue;
        const int b = i;
        int e = b + 1;
        while (e < count && list[e].code == PT_ARC_MID) ++e;

        // The fit needs the point before the run and the one after its
        // first point.
        ArcInfo arc{};
        const bool fitted = b >= 1 && b + 1 < count && arc_fit_circle_at(list, b - 1, e, &arc);
        if (!fitted) {
            // Straight segments; the run's last through-point starts a new
            // attempt, and a lone through-point becomes a line point.
            const int last = e - 2 > b ? e - 2 : b;
            for (int k = b; k <= last; ++k) list[k].code = PT_LINE;
            continue;
        }

        // The even steps stop one short of the work room; the last point
        // takes that place.
        int m = 0;
        geo_arc_walk(arc, ARC_STEP, [&](double a) {
            if (m < WORK_POINTS)
                work[m++] = GlyphPoint{PT_SPLINE, float(arc.centre_x + arc.radius * std::cos(a)),
                                       float(arc.centre_y + arc.radius * std::sin(a))};
            return m < WORK_POINTS - 1;
        });

        // The new points take the place of list[b .. e-1]; the rest of the
        // list, with the record beyond its last point, moves behind them.
        const int removed = e - b;
        std::memmove(&list[b + m], &list[e], sizeof(GlyphPoint) * size_t(count - e + 1));
        std::memcpy(&list[b], work, sizeof(GlyphPoint) * size_t(m));
        count += m - removed;
        i = b + m - 1;
    }
    std::free(work);
    return count;
}
