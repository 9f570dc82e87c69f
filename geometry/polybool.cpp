// Boolean operations on vector temporary files.
#include "geometry/polybool.h"

#include "core/bytes.h"
#include "geometry/loopinfo.h"
#include "geometry/polycross.h"
#include "geometry/polywalk.h"
#include "geometry/spline.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstring>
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
    std::string dir = path;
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

// Loop information of an open file with n loops: none for an empty file.
int32_t build_loops(FILE* f, int32_t n, LoopInfo** out)
{
    *out = nullptr;
    if (n <= 0) return POLY_OK;
    return loopinfos(f, out, n, 1.5) == 1 ? POLY_OK : POLY_ERR_LOOPS;
}

}  // namespace

// ---------------------------------------------------------------------------
// Preparation

void poly_write_spline_run(int32_t first, int32_t last, int16_t closed, int32_t end_code, double* work)
{
    int32_t end = spline_coeffs(first, last, closed, work);
    const int32_t knot_code = closed ? PT_SPLINE_CLOSED : PT_SPLINE;
    if (end < 0) {
        // Not a run the work area can hold: the knots as they are.
        for (int32_t i = first + 1; i <= last; ++i)
            poly_put_raw(i == last ? end_code : knot_code, work[SPLINE_X + i], work[SPLINE_Y + i]);
        return;
    }
    for (int32_t i = first; i < end; ++i) {
        double h = work[SPLINE_H + i];
        for (int k = 1; k * (h / 4) < 0.96 * h; ++k) {
            double t = k * (h / 4);
            poly_put_raw(PT_SPLINE_FILL, spline_x(work, i, t), spline_y(work, i, t));
        }
        poly_put_raw(i + 1 == end ? end_code : knot_code, work[SPLINE_X + i + 1], work[SPLINE_Y + i + 1]);
    }
}

int32_t draw_tempfile(const char* path, int32_t* loops, int16_t progress)
{
    (void)progress;  // no progress window in this program yet
    if (loops) *loops = 0;
    if (!path || !*path) return POLY_OK;
    std::vector<double> work;
    std::vector<PathPoint> pts;
    try {
        work.assign(SPLINE_WORK_SIZE, 0.0);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    FILE* in = os_fopen(path, "rb");
    if (!in) return POLY_ERR_FILES;
    uint8_t head[90];
    int32_t rc = poly_read_points(in, pts);
    if (rc == POLY_OK && (std::fseek(in, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, in) != sizeof head))
        rc = POLY_ERR_READ;
    close_file(in);
    if (rc != POLY_OK) return rc;

    std::string out_name;
    FILE* out = create_beside(path, &out_name);
    if (!out) return POLY_ERR_FILES;
    PolyEngineState& e = poly_engine();
    FILE* saved_result = e.result;
    e.result = out;
    e.result_points = 0;
    bool ok = std::fwrite(head, 1, sizeof head, out) == sizeof head;
    e.write_error = false;

    int32_t nloops = 0;
    // The open run: knots from SPLINE_FIRST_KNOT to `knot`.
    bool run = false, run_closed = false;
    int32_t knot = 0;
    PathPoint prev{0, 0, 0};
    auto add_knot = [&](const PathPoint& p) {
        if (knot >= SPLINE_LAST_KNOT) {
            // The work area is full: end the run here and go on with a new
            // one from its last knot.
            poly_write_spline_run(SPLINE_FIRST_KNOT, knot, 0, PT_SPLINE, work.data());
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
        poly_write_spline_run(SPLINE_FIRST_KNOT, knot, run_closed ? 1 : 0, code, work.data());
        run = false;
    };
    for (const PathPoint& p : pts) {
        switch (p.code & 7) {
        case 0:
            break;
        case 1:
            if (run) end_run(PT_LINE);
            ++nloops;
            poly_put_raw(p.code, p.x, p.y);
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
                poly_put_raw(p.code, p.x, p.y);
            }
            break;
        }
        prev = p;
    }
    if (run) end_run(pts.back().code);

    // The count in the header; the box stays as it was.
    uint8_t cnt[4];
    put_le32(cnt, (uint32_t)e.result_points);
    ok = ok && !e.write_error && std::fseek(out, 6, SEEK_SET) == 0 && std::fwrite(cnt, 1, 4, out) == 4;
    ok = std::fflush(out) == 0 && ok;
    close_file(out);
    e.result = saved_result;
    if (!ok) {
        os_remove(out_name.c_str());
        return POLY_ERR_WRITE;
    }
    // The new file takes the old one's place in one step.
    if (os_rename(out_name.c_str(), path) != 0) {
        os_remove(out_name.c_str());
        return POLY_ERR_FILES;
    }
    if (loops) *loops = nloops;
    return POLY_OK;
}

// ---------------------------------------------------------------------------
// Two files

int32_t poly_bool_files(const char* path_a, const char* path_b, int16_t rule_a, int16_t rule_b)
{
    int32_t na = 0, nb = 0;
    int32_t rc = draw_tempfile(path_a, &na, 0);
    if (rc == POLY_OK) rc = draw_tempfile(path_b, &nb, 0);
    if (rc != POLY_OK) return rc;

    FILE* fa = os_fopen(path_a, "r+b");
    FILE* fb = os_fopen(path_b, "r+b");
    FILE* fr = nullptr;
    LoopInfo* la = nullptr;
    LoopInfo* lb = nullptr;
    PolyCrossList list_a, list_b;
    std::string result_name;
    PolyEngineState& e = poly_engine();

    auto finish = [&](int32_t code) {
        close_file(fa);
        close_file(fb);
        if (fr) {
            close_file(fr);
            os_remove(result_name.c_str());
        }
        e.result = nullptr;
        loopinfo_free(la);
        loopinfo_free(lb);
        return code;
    };
    if (!fa || !fb) return finish(POLY_ERR_FILES);
    if ((rc = build_loops(fa, na, &la)) != POLY_OK || (rc = build_loops(fb, nb, &lb)) != POLY_OK) return finish(rc);
    if (na > 0 && (rc = geo_tempfile_orient(&fa, path_a, la, na, rule_a, 0)) != 1) return finish(from_vecfile(rc));
    if (nb > 0 && (rc = geo_tempfile_orient(&fb, path_b, lb, nb, rule_b, 0)) != 1) return finish(from_vecfile(rc));

    int32_t n = 0;
    if ((rc = poly_find_crossings(fa, la, na, -1, fb, lb, nb, -1, list_a, list_b, &n, 1)) != POLY_OK) return finish(rc);
    if ((rc = poly_classify_crossings(fa, la, na, -1, list_a, fb, lb, nb, -1, 1, 0)) != POLY_OK) return finish(rc);
    if ((rc = poly_classify_crossings(fb, lb, nb, -1, list_b, fa, la, na, -1, 1, 0)) != POLY_OK) return finish(rc);
    if ((rc = poly_drop_touches(fa, la, na, fb, lb, nb, list_a, list_b, &n)) != POLY_OK) return finish(rc);

    fr = create_beside(path_b, &result_name);
    if (!fr) return finish(POLY_ERR_FILES);
    if ((rc = start_result(fr)) != POLY_OK) return finish(rc);
    int32_t walked = poly_walk_crossings(fa, la, na, -1, fb, lb, nb, -1, list_a, list_b, n, rule_a, rule_b, 0);
    if (walked != POLY_OK && walked != POLY_ERR_OPEN_LOOP) return finish(walked);

    if (std::fflush(fr) != 0) return finish(POLY_ERR_WRITE);
    close_file(fr);
    e.result = nullptr;
    close_file(fb);
    if (os_rename(result_name.c_str(), path_b) != 0) {
        os_remove(result_name.c_str());
        return finish(POLY_ERR_FILES);
    }
    return finish(walked);
}

// ---------------------------------------------------------------------------
// The loops of one file

int32_t poly_unite_file_loops(FILE** fp, const char* path, int32_t loops, int16_t progress)
{
    (void)progress;  // no progress window in this program yet
    if (!fp || !*fp || !path) return POLY_ERR_FILES;
    FILE* f = *fp;
    if (loops < 0) {
        int counted = 0;
        int rc = geo_tempfile_mark_loops(f, -1, &counted);
        if (rc != 1) return from_vecfile(rc);
        loops = counted;
    }
    if (loops == 0) return POLY_OK;

    LoopInfo* lf = nullptr;
    LoopInfo* lr = nullptr;
    LoopInfo* ll = nullptr;
    FILE* r = nullptr;
    FILE* l = nullptr;
    FILE* r2 = nullptr;
    std::string r_name, l_name, r2_name;
    PolyCrossList list_r, list_l;
    PolyEngineState& e = poly_engine();

    auto cleanup = [&](int32_t code) {
        for (auto [file, name] : {std::pair<FILE**, std::string*>{&r, &r_name}, {&l, &l_name}, {&r2, &r2_name}}) {
            if (*file) {
                close_file(*file);
                os_remove(name->c_str());
            }
        }
        e.result = nullptr;
        loopinfo_free(lf);
        loopinfo_free(lr);
        loopinfo_free(ll);
        return code;
    };

    int32_t rc = build_loops(f, loops, &lf);
    if (rc != POLY_OK) return cleanup(rc);
    r = create_beside(path, &r_name);
    l = r ? create_beside(path, &l_name) : nullptr;
    if (!r || !l) return cleanup(POLY_ERR_FILES);
    if ((rc = poly_copy_loop(f, r, lf[0].first, lf[0].count, 1)) != POLY_OK) return cleanup(rc);
    int32_t rloops = 1;
    bool last_crossed = false;

    for (int32_t i = 1; i < loops; ++i) {
        if ((rc = poly_copy_loop(f, l, lf[i].first, lf[i].count, 1)) != POLY_OK) return cleanup(rc);
        int mark = geo_tempfile_mark_loops(r, -1, nullptr);
        if (mark != 1) return cleanup(from_vecfile(mark));
        loopinfo_free(lr);
        loopinfo_free(ll);
        lr = ll = nullptr;
        if ((rc = build_loops(r, rloops, &lr)) != POLY_OK || (rc = build_loops(l, 1, &ll)) != POLY_OK)
            return cleanup(rc);
        int32_t n = 0;
        if ((rc = poly_find_crossings(r, lr, rloops, -1, l, ll, 1, -1, list_r, list_l, &n, 0)) != POLY_OK)
            return cleanup(rc);
        last_crossed = n > 0;
        if (n == 0) {
            if ((rc = poly_copy_loop(f, r, lf[i].first, lf[i].count, 0)) != POLY_OK) return cleanup(rc);
            ++rloops;
            continue;
        }
        if ((rc = poly_classify_crossings(r, lr, rloops, -1, list_r, l, ll, 1, -1, 0, 1)) != POLY_OK ||
            (rc = poly_classify_crossings(l, ll, 1, -1, list_l, r, lr, rloops, -1, 0, 1)) != POLY_OK)
            return cleanup(rc);
        if ((rc = poly_drop_touches(r, lr, rloops, l, ll, 1, list_r, list_l, &n)) != POLY_OK) return cleanup(rc);
        if (n == 0) {
            if ((rc = poly_copy_loop(f, r, lf[i].first, lf[i].count, 0)) != POLY_OK) return cleanup(rc);
            ++rloops;
            last_crossed = false;
            continue;
        }
        // Loops of the union so far that cross nothing stay, whatever lies
        // around them.
        for (int32_t k = 0; k < rloops; ++k)
            if (lr[k].crossings == 0) lr[k].hole = 0;
        r2 = create_beside(path, &r2_name);
        if (!r2) return cleanup(POLY_ERR_FILES);
        if ((rc = start_result(r2)) != POLY_OK) return cleanup(rc);
        rc = poly_walk_crossings(r, lr, rloops, -1, l, ll, 1, -1, list_r, list_l, n, 0, 0, i + 1 < loops ? 1 : 0);
        if (rc != POLY_OK && rc != POLY_ERR_OPEN_LOOP) return cleanup(rc);
        if (std::fflush(r2) != 0) return cleanup(POLY_ERR_WRITE);
        rloops = e.result_loops;
        close_file(r);
        os_remove(r_name.c_str());
        r = r2;
        r_name = r2_name;
        r2 = nullptr;
        e.result = nullptr;
    }
    if (!last_crossed) {
        int c = geo_tempfile_compact(r);
        if (c < 0) return cleanup(from_vecfile(c));
    }
    if (std::fflush(r) != 0) return cleanup(POLY_ERR_WRITE);
    close_file(r);
    close_file(l);
    os_remove(l_name.c_str());
    std::fclose(f);
    *fp = nullptr;
    if (os_rename(r_name.c_str(), path) != 0) {
        os_remove(r_name.c_str());
        *fp = os_fopen(path, "r+b");
        r_name.clear();
        return cleanup(POLY_ERR_FILES);
    }
    r_name.clear();
    *fp = os_fopen(path, "r+b");
    loopinfo_free(lf);
    loopinfo_free(lr);
    loopinfo_free(ll);
    lf = lr = ll = nullptr;
    if (!*fp) return POLY_ERR_FILES;
    e.result = *fp;
    return POLY_OK;
}
