// Boolean operations on vector temporary files.
#include "geometry/polybool.h"

#include "core/progress.h"
#include "geometry/loopinfo.h"
#include "geometry/overlay.h"
#include "geometry/polycross.h"
#include "geometry/polywalk.h"
#include "geometry/spline.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A new empty file beside `path`, opened for reading and writing, with its
// name in *name.
FILE* create_beside(const char* path, std::string* name)
{
    static unsigned serial = 0;
    std::string dir = os_replace_target(path);  // beside a link's target
    if (dir.empty()) return nullptr;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    for (int tries = 0; tries < 1000; ++tries) {
        std::string n = dir + "mvkpoly" + std::to_string((unsigned)getpid()) + "_" + std::to_string(++serial) + ".tmp";
        if (os_file_exists(n.c_str())) continue;
        FILE* f = os_fopen(n.c_str(), "w+xb");
        if (f) {
            *name = n;
            return f;
        }
    }
    return nullptr;
}

// Writes the header of a fresh result file and makes it the engine's.
int32_t start_result(FILE* f)
{
    PolyEngineState& e = poly_engine();
    e.result = f;
    e.result_points = 0;
    e.result_loops = 0;
    e.min_x = e.min_y = POLY_EMPTY_MIN;
    e.max_x = e.max_y = POLY_EMPTY_MAX;
    return poly_write_header(f, 0, POLY_EMPTY_MIN, POLY_EMPTY_MIN, POLY_EMPTY_MAX, POLY_EMPTY_MAX);
}

void close_file(FILE*& f)
{
    if (f) std::fclose(f);
    f = nullptr;
}

// Vector-file and loop-information codes in the engine's terms.
int32_t from_vecfile(int rc)
{
    switch (rc) {
    case VECFILE_ERR_MEMORY:
        return POLY_ERR_MEMORY;
    case VECFILE_ERR_WRITE:
        return POLY_ERR_WRITE;
    case VECFILE_ERR_LOOPS:
    case VECFILE_ERR_COUNT:
        return POLY_ERR_LOOPS;
    default:
        return POLY_ERR_READ;
    }
}

// A whole file's load in the engine's terms.
int32_t loaded(int rc)
{
    return rc == 0 ? POLY_OK : rc == VECFILE_ERR_MEMORY ? POLY_ERR_MEMORY : POLY_ERR_READ;
}

// Loop ranges must lie within the file's points.
bool loops_fit(const LoopInfo* loops, int32_t n, size_t npts)
{
    for (int32_t i = 0; i < n; ++i)
        if (loops[i].first < 0 || loops[i].count < 0 || size_t(loops[i].first) + size_t(loops[i].count) > npts)
            return false;
    return true;
}

// The loops of a file into the overlay, one input per loop, read where
// they lie (pts stays as it is while the overlay is used); loops that do
// not close take part as open paths.
void add_loops(Overlay& ov, const std::vector<PathPoint>& pts, const LoopInfo* loops, int32_t n, int set)
{
    for (int32_t i = 0; i < n; ++i) ov.add_view(pts.data() + loops[i].first, loops[i].count, set, loops[i].closed != 0);
}

// The search's share in the shared progress window: 0 first, then steps of
// at least 5, and 100 at the end.
std::function<void(int)> search_progress()
{
    auto shown = std::make_shared<int>(-1);
    return [shown](int pct) {
        if (*shown < 0 || (pct >= *shown + 5 && (pct <= 95 || pct == 100))) {
            dlg_progress_shared_show(pct);
            *shown = pct;
        }
    };
}

// The engine's code of a copied point: its kind, a closed spline knot as
// an open one, a generated spline point only with keep_fill (-1: left out).
int32_t copied_code(int32_t code, bool keep_fill)
{
    code &= PT_KIND_MASK;
    if (code == PT_SPLINE_FILL && !keep_fill) return -1;
    return code == PT_SPLINE_CLOSED ? PT_SPLINE : code;
}

// The points of a linked loop (the first repeated at the end) given the
// codes the walk writes them with, in place: a move at the start, the
// points between with the copy rules (the start and end of a file's loop
// as line points), line points where no point of a file lies, and a line
// point back at the start; generated spline points go. The number kept.
size_t walked_codes(PathPoint* pts, size_t n)
{
    size_t m = 0;
    for (size_t k = 0; k < n; ++k) {
        int32_t code = k == 0 ? PT_MOVE : pts[k].code < 0 || k + 1 == n ? PT_LINE : copied_code(pts[k].code, false);
        if (k > 0 && (code == PT_MOVE || code == PT_CLOSE)) code = PT_LINE;
        if (code < 0) continue;
        pts[m] = PathPoint{code, pts[k].x, pts[k].y};
        ++m;
    }
    return m;
}

// A linked loop's points as the walk writes them, into room for the n
// points of its loop_point_count; reversed runs the loop the other way
// round. The number written.
size_t walked_points(const Overlay& ov, const std::vector<OvlStep>& loop, size_t n, bool reversed, PathPoint* pts)
{
    ov.loop_path(loop, pts);
    if (reversed) std::reverse(pts, pts + n);
    return walked_codes(pts, n);
}

// Whether a loop that meets nothing belongs to the result whole: a closed
// loop when the result lies on one side of it only; a loop that does not
// close when its test point (between its first two points) lies on the
// side of the other file that its rule keeps.
bool whole_loop_kept(const Overlay& ov, int input, const LoopInfo& l, const std::vector<PathPoint>& pts, int set,
                     int16_t rule, const OvlInside& inside)
{
    if (l.closed) {
        OvlWinding wl, wr;
        return ov.isolated(input) && ov.sides_of(input, &wl, &wr) && inside(wl) != inside(wr);
    }
    const PathPoint& f = pts[size_t(l.first)];
    const PathPoint& s = l.count > 1 ? pts[size_t(l.first) + 1] : f;
    return ov.winding_at((f.x + s.x) / 2, (f.y + s.y) / 2).odd(1 - set) == (rule == 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Preparation

namespace {

// The spline run of knots first..last of the work area handed to
// put(code, x, y): generated points (code 15) inside each segment and the
// knots with code 4 (closed run) or 5, the last with end_code.
template <class Put>
void spline_run(int32_t first, int32_t last, int16_t closed, int32_t end_code, double* work, Put& put)
{
    int32_t end = spline_coeffs(first, last, closed, work);
    const int32_t knot_code = closed ? PT_SPLINE_CLOSED : PT_SPLINE;
    if (end < 0) {
        // Not a run the work area can hold: the knots as they are.
        for (int32_t i = first + 1; i <= last; ++i)
            put(i == last ? end_code : knot_code, work[SPLINE_X + i], work[SPLINE_Y + i]);
        return;
    }
    for (int32_t i = first; i < end; ++i) {
        double h = work[SPLINE_H + i];
        for (int k = 1; k * (h / 4) < 0.96 * h; ++k) {
            double t = k * (h / 4);
            put(PT_SPLINE_FILL, spline_x(work, i, t), spline_y(work, i, t));
        }
        put(i + 1 == end ? end_code : knot_code, work[SPLINE_X + i + 1], work[SPLINE_Y + i + 1]);
    }
}

// Whether the points hold spline runs or points without a kind (which the
// preparation changes); the number of loops goes to *loops.
bool needs_preparing(const std::vector<PathPoint>& pts, int32_t* loops)
{
    int32_t n = 0;
    for (const PathPoint& p : pts) {
        const int32_t kind = p.code & 7;
        if (kind == 0 || kind == 4 || kind == 5) return true;
        n += kind == 1;
    }
    *loops = n;
    return false;
}

// The prepared points handed to put(code, x, y): spline runs become their
// knots with generated points between them, points without a kind are
// dropped. With the progress flag the shared progress window shows the
// share of the points handled whenever it changes. The number of loops.
template <class Put>
int32_t prepare_points(const std::vector<PathPoint>& pts, double* work, int16_t progress, Put put)
{
    int32_t nloops = 0;
    // The open run: knots from SPLINE_FIRST_KNOT to `knot`.
    bool run = false, run_closed = false;
    int32_t knot = 0;
    PathPoint prev{0, 0, 0};
    auto add_knot = [&](const PathPoint& p) {
        if (knot >= SPLINE_LAST_KNOT) {
            // The work area is full: end the run here and go on with a new
            // one from its last knot.
            spline_run(SPLINE_FIRST_KNOT, knot, 0, PT_SPLINE, work, put);
            work[SPLINE_X + SPLINE_FIRST_KNOT] = work[SPLINE_X + knot];
            work[SPLINE_Y + SPLINE_FIRST_KNOT] = work[SPLINE_Y + knot];
            knot = SPLINE_FIRST_KNOT;
            run_closed = false;
        }
        ++knot;
        work[SPLINE_X + knot] = p.x;
        work[SPLINE_Y + knot] = p.y;
    };
    auto open_run = [&](bool closed) {
        run = true;
        run_closed = closed;
        knot = SPLINE_FIRST_KNOT;
        work[SPLINE_X + knot] = prev.x;
        work[SPLINE_Y + knot] = prev.y;
    };
    auto end_run = [&](int32_t code) {
        spline_run(SPLINE_FIRST_KNOT, knot, run_closed ? 1 : 0, code, work, put);
        run = false;
    };
    int32_t shown = 0;
    if (progress) dlg_progress_shared_show(0);
    const size_t total = pts.size();
    for (size_t at = 0; at < total; ++at) {
        const PathPoint& p = pts[at];
        if (progress) {
            int32_t pct = (int32_t)(at * 100 / total);
            if (pct != shown) dlg_progress_shared_show(shown = pct);
        }
        switch (p.code & 7) {
        case 0:
            break;
        case 1:
            if (run) end_run(PT_LINE);
            ++nloops;
            put(p.code, p.x, p.y);
            break;
        case 4:
        case 5:
            if (!run) open_run((p.code & 7) == 4);
            add_knot(p);
            break;
        default:
            if (run) {
                add_knot(p);
                end_run(p.code);
            } else {
                put(p.code, p.x, p.y);
            }
            break;
        }
        prev = p;
    }
    if (run) end_run(pts.back().code);
    return nloops;
}

// The spline work area, or none when memory is short.
bool spline_work(std::vector<double>& work)
{
    try {
        work.assign(SPLINE_WORK_SIZE, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

void poly_write_spline_run(int32_t first, int32_t last, int16_t closed, int32_t end_code, double* work)
{
    auto put = [](int32_t code, double x, double y) { poly_put_raw(code, x, y); };
    spline_run(first, last, closed, end_code, work, put);
}

int32_t draw_tempfile(const char* path, int32_t* loops, int16_t progress)
{
    if (loops) *loops = 0;
    if (!path || !*path) return POLY_OK;
    std::vector<double> work;
    std::vector<PathPoint> pts;
    if (!spline_work(work)) return POLY_ERR_MEMORY;
    FILE* in = os_fopen(path, "rb");
    if (!in) return POLY_ERR_FILES;
    uint8_t head[VECFILE_HEADER_SIZE];
    const int32_t rc = loaded(vecfile_load(in, head, pts));
    close_file(in);
    if (rc != POLY_OK) return rc;

    // A file without spline runs and without points to drop would be
    // written again as it is: it stays.
    int32_t nloops = 0;
    if (!needs_preparing(pts, &nloops)) {
        if (progress) {
            dlg_progress_shared_show(0);
            if (pts.size() > 1) dlg_progress_shared_show(int32_t((pts.size() - 1) * 100 / pts.size()));
        }
        if (loops) *loops = nloops;
        return POLY_OK;
    }

    std::string out_name;
    FILE* out = create_beside(path, &out_name);
    if (!out) return POLY_ERR_FILES;
    PolyEngineState& e = poly_engine();
    FILE* saved_result = e.result;
    e.result = out;
    e.result_points = 0;
    bool ok = vecfile_write_header_bytes(out, head) == 0;
    e.write_error = false;
    nloops =
        prepare_points(pts, work.data(), progress, [](int32_t code, double x, double y) { poly_put_raw(code, x, y); });

    // The count in the header; the box stays as it was.
    ok = ok && !e.write_error && vecfile_write_count(out, e.result_points) == 0;
    ok = std::fflush(out) == 0 && ok;
    close_file(out);
    e.result = saved_result;
    if (!ok) {
        os_remove(out_name.c_str());
        return POLY_ERR_WRITE;
    }
    // The new file takes the old one's place.
    if (geo_tempfile_replace(out_name.c_str(), path) != 0) {
        os_remove(out_name.c_str());
        return POLY_ERR_FILES;
    }
    if (loops) *loops = nloops;
    return POLY_OK;
}

namespace {

// One file of a boolean, held in memory from its one read on: its header
// bytes, its prepared and oriented points, their loops and its side rule.
struct BoolSide {
    const char* path;
    int16_t rule;
    uint8_t head[VECFILE_HEADER_SIZE];
    std::vector<PathPoint> pts;
    LoopInfo* loops = nullptr;
    int32_t n = 0;
    bool prepared = false;  // written anew: points generated, dropped or turned round
    bool changed = false;   // a record differs from the file's

    ~BoolSide() { loopinfo_free(loops); }
};

// Reads the file once and brings it into the form the combination needs,
// in memory: prepared (spline runs as points), its loops found and their
// ends snapped, its loops oriented by the side rule.
int32_t load_side(BoolSide& side, std::vector<double>& work)
{
    FILE* in = os_fopen(side.path, "rb");
    if (!in) return POLY_ERR_FILES;
    int32_t rc = loaded(vecfile_load(in, side.head, side.pts));
    close_file(in);
    if (rc != POLY_OK) return rc;
    if (needs_preparing(side.pts, &side.n)) {
        if (work.empty() && !spline_work(work)) return POLY_ERR_MEMORY;
        std::vector<PathPoint> out;
        try {
            out.reserve(side.pts.size());
            side.n = prepare_points(side.pts, work.data(), 0, [&out](int32_t code, double x, double y) {
                out.push_back(PathPoint{code, x, y});
            });
        } catch (const std::bad_alloc&) {
            return POLY_ERR_MEMORY;
        }
        if (out.size() > size_t(INT32_MAX / VECFILE_RECORD_SIZE)) return POLY_ERR_MEMORY;
        side.pts.swap(out);
        vecfile_header_set_count(side.head, int32_t(side.pts.size()));
        side.prepared = side.changed = true;
    }
    if (side.n <= 0) return POLY_OK;
    if (loopinfos_of_points(side.pts, &side.loops, side.n, 1.5, true, &side.changed) != 1) return POLY_ERR_LOOPS;
    bool turned = false;
    rc = vecfile_orient_points(side.pts, side.loops, side.n, side.rule, 0, &turned);
    if (rc != 1) return from_vecfile(rc);
    side.prepared = side.prepared || turned;
    side.changed = side.changed || turned;
    return POLY_OK;
}

// Puts the prepared and oriented form of a side into its file: a new file
// when points were generated, dropped or turned round, else the snapped
// loop ends written in place.
int32_t store_side(const BoolSide& side)
{
    if (!side.changed) return POLY_OK;
    if (side.prepared) return vecfile_save_beside(side.path, side.head, side.pts) == 0 ? POLY_OK : POLY_ERR_WRITE;
    FILE* f = os_fopen(side.path, "r+b");
    if (!f) return POLY_ERR_FILES;
    bool ok = true;
    for (int32_t i = 0; i < side.n && ok; ++i) {
        const LoopInfo& l = side.loops[i];
        if (l.closed && l.count > 1) {
            const int32_t last = l.first + l.count - 1;
            ok = vecfile_write_records(f, last, 1, &side.pts[size_t(last)]);
        }
    }
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok ? POLY_OK : POLY_ERR_WRITE;
}

// The combination of the two prepared and oriented files into the engine's
// result file. Both files go into one overlay: every place where their
// loops (or the loops of one file) meet splits them, every edge is judged
// by both files' parity on its two sides, and the edges that bound the
// result are linked into its loops. Loops that meet nothing are copied
// whole where they belong to the result, as the walk copies loops without
// crossings. POLY_OK or a negative code.
int32_t combine_files(const BoolSide& a, const BoolSide& b)
{
    if (!loops_fit(a.loops, a.n, a.pts.size()) || !loops_fit(b.loops, b.n, b.pts.size())) return POLY_ERR_LOOPS;
    Overlay ov;
    try {
        add_loops(ov, a.pts, a.loops, a.n, 0);
        add_loops(ov, b.pts, b.loops, b.n, 1);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    if (!ov.build(search_progress())) return POLY_ERR_MEMORY;
    auto inside = [&](const OvlWinding& w) {
        const bool in_a = w.odd(0), in_b = w.odd(1);
        if (a.rule == 0 && b.rule == 0) return in_a || in_b;
        if (a.rule == 1 && b.rule == 1) return in_a && in_b;
        return a.rule == 0 ? in_a && !in_b : in_b && !in_a;
    };
    // An intersection runs the other way round, as its inverted files do.
    const bool reversed = a.rule == 1 && b.rule == 1;
    std::vector<std::vector<OvlStep>> loops;
    try {
        loops = ov.link(inside, true);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    PolyEngineState& e = poly_engine();
    // Only this writes the result file until the header.
    poly_result_hold(e.result);
    try {
        // Room for the largest loop so far, its points written over.
        std::unique_ptr<PathPoint[]> path;
        size_t room = 0;
        for (const auto& loop : loops) {
            const size_t n = ov.loop_point_count(loop);
            if (n < 2) continue;
            if (n > room) {
                path.reset(new PathPoint[n]);
                room = n;
            }
            const size_t m = walked_points(ov, loop, n, reversed, path.get());
            ++e.result_loops;
            poly_put_points(path.get(), m);
        }
    } catch (const std::bad_alloc&) {
        poly_result_release();
        return POLY_ERR_MEMORY;
    }
    CopyParams cp;
    cp.spline_open = 1;
    int input = 0;
    int32_t rc = POLY_OK;
    for (const BoolSide* side : {&a, &b}) {
        for (int32_t i = 0; i < side->n && rc == POLY_OK; ++i, ++input) {
            const LoopInfo& l = side->loops[i];
            if (l.count <= 0 || !whole_loop_kept(ov, input, l, side->pts, side == &a ? 0 : 1, side->rule, inside))
                continue;
            rc = poly_copy_points(side->pts.data(), l.first, l.first + l.count - 1, &cp);
            ++e.result_loops;
        }
    }
    if (poly_result_release() != POLY_OK && rc == POLY_OK) rc = POLY_ERR_WRITE;
    if (rc != POLY_OK) return rc;
    if (poly_write_header(e.result, e.result_points, e.min_x, e.min_y, e.max_x, e.max_y) != POLY_OK || e.write_error)
        return POLY_ERR_WRITE;
    return POLY_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Two files

int32_t poly_bool_files(const char* path_a, const char* path_b, int16_t rule_a, int16_t rule_b)
{
    if (!path_a || !*path_a || !path_b || !*path_b) return POLY_ERR_FILES;
    // Each file is read once; file A gets its prepared and oriented form,
    // file B only the result.
    BoolSide sa, sb;
    sa.path = path_a;
    sa.rule = rule_a;
    sb.path = path_b;
    sb.rule = rule_b;
    std::vector<double> work;
    int32_t rc = load_side(sa, work);
    if (rc == POLY_OK) rc = load_side(sb, work);
    if (rc == POLY_OK) rc = store_side(sa);
    if (rc != POLY_OK) return rc;
    std::vector<double>().swap(work);

    // The second line tells what the calling command is doing.
    ProgressWindow* progress = dlg_progress_shared();
    if (progress->window) dlg_progress_set_text(progress, dlg_progress_shared_text());

    // The result is written point by point: through a large buffer, which
    // outlives the stream (every path below closes it first).
    std::vector<char> result_buffer;
    std::string result_name;
    FILE* fr = create_beside(path_b, &result_name);
    if (!fr) return POLY_ERR_FILES;
    PolyEngineState& e = poly_engine();
    auto fail = [&](int32_t code) {
        close_file(fr);
        os_remove(result_name.c_str());
        e.result = nullptr;
        return code;
    };
    try {
        result_buffer.resize(size_t(1) << 18);
        std::setvbuf(fr, result_buffer.data(), _IOFBF, result_buffer.size());
    } catch (const std::bad_alloc&) {
        // the stream's own buffer then
    }
    if ((rc = start_result(fr)) != POLY_OK) return fail(rc);
    if ((rc = combine_files(sa, sb)) != POLY_OK) return fail(rc);
    if (std::fflush(fr) != 0) return fail(POLY_ERR_WRITE);
    close_file(fr);
    e.result = nullptr;
    if (geo_tempfile_replace(result_name.c_str(), path_b) != 0) {
        os_remove(result_name.c_str());
        return POLY_ERR_FILES;
    }
    return POLY_OK;
}

// ---------------------------------------------------------------------------
// The loops of one file

namespace {

// A loop as the union writes it: codes reduced to their kind, closed
// spline knots open, generated spline points left out.
void append_copied(std::vector<PathPoint>& out, const PathPoint* pts, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        const int32_t code = copied_code(pts[k].code, false);
        if (code >= 0) out.push_back(PathPoint{code, pts[k].x, pts[k].y});
    }
}

// The union of the loops of one file, in one overlay, by their winding: a
// place is covered where the loops around it do not cancel out, so a loop
// nested inside another and drawn the same way is covered and goes, and
// one drawn against it bounds a hole and stays. Loops that touch nothing
// and bound the union are kept as they are, in their order; loops that do
// not close are kept as they are. Returns false when memory ran out.
bool unite_loops(const std::vector<PathPoint>& pf, const LoopInfo* lf, int32_t loops, int16_t progress,
                 std::vector<PathPoint>& out, int32_t* out_loops)
{
    Overlay ov;
    std::vector<int> input(size_t(loops), -1);
    for (int32_t i = 0; i < loops; ++i)
        if (lf[i].closed) input[size_t(i)] = ov.add_view(pf.data() + lf[i].first, int(lf[i].count), 0, true);
    auto shown = [progress](int pc) {
        if (progress) dlg_progress_shared_show(pc);
    };
    if (!ov.build(shown)) return false;
    auto inside = [](const OvlWinding& w) { return w.w[0] != 0; };
    auto kept_whole = [&](int in) {
        OvlWinding wl, wr;
        return ov.isolated(in) && ov.sides_of(in, &wl, &wr) && inside(wl) != inside(wr);
    };
    out.clear();
    out.reserve(pf.size());
    *out_loops = 0;
    for (const auto& loop : ov.link(inside, true)) {
        const size_t at = out.size(), n = ov.loop_point_count(loop);
        out.resize(at + n);
        out.resize(at + walked_points(ov, loop, n, false, out.data() + at));
        ++*out_loops;
    }
    for (int32_t i = 0; i < loops; ++i) {
        const int in = input[size_t(i)];
        if (in >= 0 && !ov.isolated(in)) continue;
        if (in >= 0 && !kept_whole(in)) continue;
        append_copied(out, pf.data() + lf[i].first, lf[i].count);
        ++*out_loops;
    }
    shown(100);
    return true;
}

}  // namespace

int32_t poly_unite_file_loops(FILE** fp, const char* path, int32_t loops, int16_t progress)
{
    if (!fp || !*fp || !path) return POLY_ERR_FILES;
    FILE* f = *fp;
    if (loops == 0) return POLY_OK;
    // The file is read once; its loops are found in memory (their ends
    // snapped onto their starts, as the file's loop information has them).
    uint8_t head[VECFILE_HEADER_SIZE];
    std::vector<PathPoint> pf;
    const int read = vecfile_load(f, head, pf);
    if (read != 0) return loops < 0 || read == VECFILE_ERR_MEMORY ? from_vecfile(read) : POLY_ERR_LOOPS;
    if (loops < 0) {
        loops = 0;
        for (const PathPoint& p : pf) loops += pt_kind(p.code) == PT_MOVE;
        if (loops == 0) return POLY_OK;
    }
    LoopInfo* lf = nullptr;
    bool snapped = false;
    int32_t rc = loopinfos_of_points(pf, &lf, loops, 1.5, false, &snapped) == 1 ? POLY_OK : POLY_ERR_LOOPS;
    if (rc == POLY_OK && !loops_fit(lf, loops, pf.size())) rc = POLY_ERR_LOOPS;
    if (rc != POLY_OK) {
        loopinfo_free(lf);
        return rc;
    }

    std::vector<PathPoint> all;
    int32_t united = 0;
    bool ok_memory = false;
    try {
        ok_memory = unite_loops(pf, lf, loops, progress, all, &united);
    } catch (const std::bad_alloc&) {
        ok_memory = false;
    }
    loopinfo_free(lf);
    if (!ok_memory) return POLY_ERR_MEMORY;
    std::vector<PathPoint>().swap(pf);

    // The union goes to a new file beside the old one, which it then
    // replaces.
    std::string r_name;
    FILE* out = create_beside(path, &r_name);
    if (!out) return POLY_ERR_FILES;
    bool ok = vecfile_write(out, all.data(), int(all.size())) == 0;
    ok = ok && std::fflush(out) == 0;
    std::fclose(out);
    if (!ok) {
        os_remove(r_name.c_str());
        return POLY_ERR_WRITE;
    }
    std::fclose(f);
    *fp = nullptr;
    PolyEngineState& e = poly_engine();
    e.result_loops = united;
    if (geo_tempfile_replace(r_name.c_str(), path) != 0) {
        os_remove(r_name.c_str());
        *fp = os_fopen(path, "r+b");
        return POLY_ERR_FILES;
    }
    *fp = os_fopen(path, "r+b");
    if (!*fp) return POLY_ERR_FILES;
    e.result = *fp;
    return POLY_OK;
}
