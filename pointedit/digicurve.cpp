// Filler points of the point editor's curve runs.
#include "pointedit/digicurve.h"

#include <cstdlib>
#include <vector>

#include "core/dlg.h"
#include "pointedit/digistore.h"
#include "geometry/spline.h"

namespace {

// Keeps the editor's curve runs as polylines by adding and removing filler entries in a loop's
// point array. digi_insert_fillers makes the room and writes blank fillers, and digi_fill_curves
// then walks the same array and gives them their positions. Neither step removes old fillers, so a
// loop that already has some must go through digi_strip_fillers first, or the new ones are added
// on top. All of them work in place on the locked buffer, and the loop's count is the only record
// of how many entries are valid.
bool is_curve(int32_t code)
{
    const int k = pt_kind(code);
    return k == PT_SPLINE || k == PT_SPLINE_CLOSED;
}

// Forces a point's kind, keeping only the selection and kerf bits.
void force_kind(PathPoint& p, int32_t kind)
{
    p.code = (p.code & PTF_KEPT) | kind;
}

}  // namespace

int digi_insert_fillers(DocObject* object, PathPoint** buffer, int loop, int* index)
{
    DigiLoop* l = digi_loop(object, loop);
    if (!l || !buffer || !*buffer || !index) return DIGI_ERR_ARG1;
    PathPoint* pts = *buffer;
    const int n = int(l->count);
    if (n == 0) return 0;
    force_kind(pts[0], PT_MOVE);
    force_kind(pts[n - 1], PT_LINE);
    int segments = 0;
    int prev = 0;
    // Counts the segments by their end point: move, curve, curve, line gives 3 segments, so 9
    // fillers and 13 entries in total.
    for (int i = 0; i < n; ++i) {
        int k = pt_kind(pts[i].code);
        if (k == PT_SPLINE_CLOSED) k = PT_SPLINE;
        if (k == PT_SPLINE || prev == PT_SPLINE) ++segments;
        prev = k;
    }
    if (segments == 0) return 0;
    const int total = n + 3 * segments;
    const int idx = digi_reserve_points(object, *index, total + DIGI_LOAD_SPARE, buffer);
    // The count is still the old one here, but the kinds of the two end points have already been
    // forced.
    if (idx < 0) return DIGI_ERR_ARG2;
    *index = idx;
    // Reserving may move the buffer, so the old pointer must not be used any more.
    pts = *buffer;
    int dst = total - 1;
    // Copies from the back so that no point is overwritten before it has been read; point 0 stays
    // where it is.
    for (int j = n - 1; j >= 1; --j) {
        pts[dst--] = pts[j];
        if (is_curve(pts[j].code) || is_curve(pts[j - 1].code)) {
            for (int f = 0; f < 3; ++f) pts[dst--] = PathPoint{PT_SPLINE_FILL, 0.0, 0.0};
        }
    }
    l->count = uint32_t(total);
    return 3 * segments;
}

void digi_fill_curves(PathPoint* points, int count)
{
    if (!points || count <= 0) return;
    std::vector<double> work(SPLINE_WORK_SIZE, 0.0);
    double* w = work.data();
    bool in_run = false, closed = false;
    int last = 0;  // last stored knot
    int fill = 0;  // next filler position
    double px = 0, py = 0;
    auto flush = [&]() {
        const int kept = spline_coeffs(SPLINE_FIRST_KNOT, last, closed ? 1 : 0, w);
        for (int j = SPLINE_FIRST_KNOT; j < kept; ++j) {
            const double h = w[SPLINE_H + j];
            // Quarter steps inside the segment: h = 8 gives u = 2, 4 and 6. The factor 0.96 keeps
            // rounding from letting u = 8, the knot itself, through as a fourth step.
            for (double u = h / 4; 0.96 * h > u; u += h / 4) {
                if (fill < 0 || fill >= count) {
                    dlg_message("%s", "CLB: psave");
                    break;
                }
                if (points[fill].code == PT_SPLINE_FILL) {
                    points[fill].x = spline_x(w, j, u);
                    points[fill].y = spline_y(w, j, u);
                }
                ++fill;
            }
            // Steps over the real point that ends the segment.
            ++fill;
        }
        in_run = closed = false;
    };
    auto append = [&](double x, double y) {
        ++last;
        w[SPLINE_X + last] = x;
        w[SPLINE_Y + last] = y;
    };
    for (int i = 0; i < count; ++i) {
        if (points[i].code == PT_SPLINE_FILL) continue;
        const int k = pt_kind(points[i].code);
        const double x = points[i].x, y = points[i].y;
        if (k == PT_MOVE) {
            // A move ends the run without joining it, so the spline stops at the last curve point.
            if (in_run) flush();
        } else if (k == PT_SPLINE_CLOSED || k == PT_SPLINE) {
            if (!in_run) {
                in_run = true;
                closed = k == PT_SPLINE_CLOSED;
                // The real point before the run is its first knot.
                last = SPLINE_FIRST_KNOT;
                w[SPLINE_X + last] = px;
                w[SPLINE_Y + last] = py;
                // The three fillers of the run's first segment lie directly before this point.
                fill = i - 3;
            } else if (last >= SPLINE_LAST_KNOT - 1) {
                // A stretch longer than the work area is computed in
                // pieces: this point ends one piece and begins the next.
                append(x, y);
                // flush leaves fill behind this point, so the next piece carries on from there
                // without setting it again.
                flush();
                in_run = true;
                last = SPLINE_FIRST_KNOT;
                w[SPLINE_X + last] = x;
                w[SPLINE_Y + last] = y;
                px = x;
                py = y;
                if (i == count - 1) flush();
                continue;
            }
            append(x, y);
        } else if (k != 0) {
            if (in_run) {
                append(x, y);
                flush();
            }
        }
        px = x;
        py = y;
        if (in_run && i == count - 1) flush();
    }
}

int digi_strip_array(PathPoint* points, int count)
{
    int kept = 0;
    // kept never runs ahead of i, so the array can be packed in place; a null array gives 0.
    for (int i = 0; points && i < count; ++i)
        if (pt_kind(points[i].code) != PT_SPLINE_FILL) points[kept++] = points[i];
    return kept;
}

int digi_strip_fillers(PathPoint* points, DocObject* object, int loop)
{
    DigiLoop* l = digi_loop(object, loop);
    if (!l || !points) return DIGI_ERR_ARG1;
    l->count = uint32_t(digi_strip_array(points, int(l->count)));
    return int(l->count);
}
