// Loop files of the point editor.
#include "pointedit/digilgo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/dlg.h"
#include "core/settings.h"
#include "core/tempfile.h"
#include "pointedit/digiclip.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/object.h"
#include "exchange/logo.h"
#include "geometry/spline.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "document/doccontext.h"

namespace {

// Degrees to radians. The writer's and the reader's transforms both use this value, so that
// reading a written file undoes the same angles.
constexpr double DEG = 0.017453292519;
constexpr char LGO_MAGIC[4] = {'s', 's', 'Q', 'Q'};
// Header bytes reserved in front of the layout 0x200 records. Each record behind them takes 20
// bytes: a 32-bit code at 0, x as a double at 4 and y at 12.
constexpr int V200_HEADER = 90;
constexpr int V200_RECORD = 20;
constexpr int V400_RECORD = LOGO_POINT_SIZE;

// While this option is on, the writer's and the reader's duplicate tests are both disabled, so
// repeated points survive a round trip. Missing options count as off.
bool write_doubles_too()
{
    return app_options && app_options->write_double_points;
}

// Only a relative name with DIR_TEMP gets a directory in front; absolute names and other kinds
// pass through unchanged, and null becomes an empty string. Nothing is inserted between the two
// parts, so the table's entry has to end with its separator.
std::string resolve(const char* path, int dir_kind)
{
    if (!path || path[0] == '/' || dir_kind != DIR_TEMP) return path ? path : "";
    return std::string(app_dir_table[DIR_TEMP]) + path;
}

// ---------------------------------------------------------------- writing

struct LgoOut {
    // Starts with zeroed room for the header, which is filled in last; the records are appended
    // behind it.
    std::vector<uint8_t> bytes;
    bool v200 = false;
    int count = 0;
    // Says whether last_x and last_y hold a point of the current loop. collect_loops clears it for
    // each loop, so that a loop is not compared with the end of the one before.
    bool have_last = false;
    double last_x = 0, last_y = 0;
    // The box starts inverted so that the first point sets all four sides. With no points it stays
    // inverted, which is why the users of the box test count first.
    double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;

    // Appends a point unless it repeats the one before it in the file's
    // precision (a path's first point is always written).
    void put(int32_t code, double x, double y)
    {
        if (v200) {
            if (code != PT_MOVE && have_last && x == last_x && y == last_y && !write_doubles_too()) return;
        } else {
            // Rounding comes before the comparison and the bounds, so both see what the file will
            // hold. For example 10.00000001 after 10.0 gives the same float and is dropped here,
            // while layout 0x200 would keep it.
            x = double(float(x));
            y = double(float(y));
            if (code != PT_MOVE && have_last && float(x) == float(last_x) && float(y) == float(last_y) &&
                !write_doubles_too())
                return;
        }
        have_last = true;
        last_x = x;
        last_y = y;
        // Sized for the longer record; layout 0x400 fills and appends only the front part.
        uint8_t rec[V200_RECORD] = {};
        if (v200) {
            put_le32(rec, uint32_t(code));
            put_le_f64(rec + 4, x);
            put_le_f64(rec + 12, y);
            bytes.insert(bytes.end(), rec, rec + V200_RECORD);
        } else {
            put_le16(rec, uint16_t(code));
            put_le_f32(rec + 2, float(x));
            put_le_f32(rec + 6, float(y));
            bytes.insert(bytes.end(), rec, rec + V400_RECORD);
        }
        ++count;
        minx = std::min(minx, x);
        miny = std::min(miny, y);
        maxx = std::max(maxx, x);
        maxy = std::max(maxy, y);
    }
};

// The inverse placement of the writer: world to object-local.
struct WriterXform {
    double ox, oy, A, B, s, c, w, h;
    bool mx, my;
    void apply(double x, double y, double* xo, double* yo) const
    {
        // The steps of ReaderXform::apply in reverse: take off the origin, undo rotation and slant
        // together, then undo the mirroring within the object's width and height. A change of
        // order or sign here needs its counterpart in the reader.
        const double dx = x - ox, dy = y - oy;
        double X = A * dx + B * dy, Y = s * dx + c * dy;
        if (mx) X = w - X;
        if (my) Y = h - Y;
        *xo = X;
        *yo = Y;
    }
};

// The real points of a loop in order, with their selection.
std::vector<PathPoint> real_points(const PathPoint* buf, uint32_t count)
{
    std::vector<PathPoint> v;
    // Fillers are left out because the reader computes them afresh from the curve points.
    for (uint32_t i = 0; i < count; ++i)
        if (buf[i].code != PT_SPLINE_FILL) v.push_back(buf[i]);
    return v;
}

// Writes one loop either whole or as its selected runs. With DLGO_SELECTED_RUNS, if points 1, 2
// and 4 of five are selected, 1 becomes a move, 2 follows with its own code (or as a line with
// DLGO_RUN_END_LINE), and 4 is dropped because a single point makes no path.
void write_loop(LgoOut& out, const WriterXform& xf, const std::vector<PathPoint>& p, uint32_t flags)
{
    const int n = int(p.size());
    // An index past the end counts as unselected, so the look at the following point needs no
    // separate range test.
    auto sel = [&](int i) { return i < n && (p[size_t(i)].code & PTF_SELECTED) != 0; };
    for (int i = 0; i < n; ++i) {
        double x, y;
        xf.apply(p[size_t(i)].x, p[size_t(i)].y, &x, &y);
        int32_t code = pt_kind(p[size_t(i)].code);
        const bool last = i == n - 1;
        if (flags & DLGO_SELECTED_RUNS) {
            if (!sel(i)) continue;
            const bool next_sel = sel(i + 1);
            const bool run_start = i == 0 || !sel(i - 1);
            if (code == PT_MOVE && !next_sel) continue;
            if (run_start) {
                // A run needs at least two points; otherwise a move with nothing behind it would
                // be written.
                if (last || !next_sel) continue;
                code = PT_MOVE;
            } else if ((flags & DLGO_RUN_END_LINE) && (last || !next_sel)) {
                code = PT_LINE;
            }
        } else if (last) {
            // A whole loop ends in a straight point whatever its code was; a loop consisting of
            // just its move is not written.
            if (code == PT_MOVE) continue;
            code = PT_LINE;
        }
        out.put(code, x, y);
    }
}

// Has to run after all points were collected, since it needs their count and bounds. The bounds
// get the origin added back, so with a left edge of 100 and a local minimum of 5 the header holds
// 105, while the records keep 5.
void encode_v200_header(const LgoOut& out, double ox, double oy, double fw, double fh, uint8_t* h)
{
    std::memset(h, 0, V200_HEADER);
    std::memcpy(h, LGO_MAGIC, 4);
    put_le16(h + 4, 512);
    put_le32(h + 6, uint32_t(out.count));
    // Without points the inverted start values of the box must not reach the file, so zeros are
    // stored.
    const bool any = out.count > 0;
    put_le_f64(h + 10, any ? out.minx + ox : 0);
    put_le_f64(h + 18, any ? out.miny + oy : 0);
    put_le_f64(h + 26, any ? out.maxx + ox : 0);
    put_le_f64(h + 34, any ? out.maxy + oy : 0);
    put_le_f64(h + 42, 0);
    put_le_f64(h + 50, fw);
    put_le_f64(h + 58, 0);
    put_le_f64(h + 66, fh);
}

// pwrite may take fewer bytes than asked, so the loop advances pointer, rest and offset by what
// was written. A result of zero counts as failure, as otherwise the loop might never end.
bool write_all(int fd, const uint8_t* p, size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
        at += w;
    }
    return true;
}

}  // namespace

namespace {

WriterXform writer_xform(const DigiState* st, uint32_t flags)
{
    const DocObject* obj = st->object;
    // The negated angle gives the inverse rotation. Undoing the slant adds tan(slant) times the
    // unrotated y to the unrotated x; A and B are these two steps multiplied out.
    const double r = -obj->rotation * DEG, tn = std::tan(obj->slant * DEG);
    const double s = std::sin(r), c = std::cos(r);
    WriterXform xf{};
    xf.A = tn * s + c;
    xf.B = tn * c - s;
    xf.s = s;
    xf.c = c;
    xf.w = obj->width;
    xf.h = obj->height;
    xf.mx = obj->mirror_x != 0;
    xf.my = obj->mirror_y != 0;
    // With DLGO_WORLD the origin stays at zero from the initialisation; rotation, slant and
    // mirroring are applied in either case.
    if (!(flags & DLGO_WORLD)) {
        xf.ox = st->frame.left;
        xf.oy = st->frame.bottom;
    }
    return xf;
}

// The records of every loop that passes the flags' filter.
void collect_loops(LgoOut& out, const WriterXform& xf, uint32_t flags)
{
    DocObject* obj = digi_state()->object;
    const DigiLoopTable& t = digi_state()->table;
    for (uint32_t i = 0; i < t.count; ++i) {
        const DigiLoop& l = t.loops[i];
        uint32_t f = flags;
        if (flags & DLGO_SELECTED_LOOPS) {
            if (!(l.flags & DLF_SELECTED)) continue;
            // Selected loops take precedence over selected runs: with both flags set, a selected
            // loop is written with all its points.
            f &= ~uint32_t(DLGO_SELECTED_RUNS);
        } else if ((flags & DLGO_SELECTED_RUNS) && l.selected == 0) {
            continue;
        }
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(obj, int(i), &buf);
        // A loop that cannot be locked is skipped without failing the whole write. Every
        // successful lock is paired with the release below, with 0 because nothing was changed.
        if (idx < 0) continue;
        out.have_last = false;
        write_loop(out, xf, real_points(buf, l.count), f);
        digi_release_loop(obj, idx, 0);
    }
}

void encode_v400_header(LgoOut& out, uint32_t loops, double fw, double fh, LgoHeader* h)
{
    logo_init_header(h);
    h->point_count = out.count;
    // The field has 16 bits, so the count is capped instead of wrapping: 70000 loops would
    // otherwise be stored as 4464.
    h->path_count = uint16_t(std::min<uint32_t>(loops, 0xFFFF));
    // The path index follows directly behind the last record, where store_file has it added.
    h->index_offset = int32_t(LOGO_HEAD_LARGE + out.count * V400_RECORD);
    if (out.count > 0) {
        h->min_x = float(out.minx);
        h->min_y = float(out.miny);
        h->max_x = float(out.maxx);
        h->max_y = float(out.maxy);
    }
    h->width = float(fw);
    h->height = float(fh);
    logo_header_encode(*h, out.bytes.data());
}

// Writes the bytes (and for version 0x400 the path index behind them) to
// the file: a new temporary file when the path is empty, else beside the
// named file, put in its place only when everything was written.
bool store_file(char* path, int dir_kind, const LgoOut& out, LgoHeader* h)
{
    OsReplace rep;
    int fd = -1;
    if (dir_kind == DIR_TEMP && path[0] == 0) {
        char name[LOGO_NAME_MAX] = "";
        fd = sys_create_temp_file(name);
        if (fd < 0) return false;
        // The new name goes back to the caller before anything is written, so the path is already
        // set if a later step fails. The buffer must hold LOGO_NAME_MAX bytes.
        std::snprintf(path, LOGO_NAME_MAX, "%s", name);
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
    } else {
        if (!os_replace_begin(resolve(path, dir_kind).c_str(), &rep)) return false;
        fd = rep.fd;
    }
    bool ok = write_all(fd, out.bytes.data(), out.bytes.size(), 0);
    // The index comes after the points, on the same descriptor and before the commit, so a named
    // file never appears without it.
    if (ok && !out.v200) ok = logo_write_index(fd, h, 0) == 0;
    // A negative rep.fd marks the temporary file, which is closed here. The result of close counts
    // too, because a delayed write error can show up there.
    if (rep.fd < 0) return ::close(fd) == 0 && ok;
    if (ok) return os_replace_commit(&rep);
    os_replace_abandon(&rep);
    return false;
}

// Makes the written size the object's present and original size and moves the object to the
// frame's lower left corner. The source box takes the coordinates as written, and keeps its old
// values when no points were written.
void store_size(DigiState* st, const LgoOut& out, double fw, double fh)
{
    DocObject* obj = st->object;
    obj->width = obj->tail.sym.orig_width = fw;
    obj->height = obj->tail.sym.orig_height = fh;
    obj->x = st->frame.left;
    obj->y = st->frame.bottom;
    if (out.count > 0) {
        obj->tail.sym.src_box[0] = out.minx;
        obj->tail.sym.src_box[1] = out.miny;
        obj->tail.sym.src_box[2] = out.maxx;
        obj->tail.sym.src_box[3] = out.maxy;
    }
    obj->width_factor = 1.0;
}

}  // namespace

// Collects all records in memory, completes the header in front of them and only then touches the
// disk. The result is also 0 when no point passes the filter, although the file has then been
// made.
int digi_write_lgo(DocContext* doc, char* path, int dir_kind, int mode, double* scale, uint32_t flags)
{
    if (scale) *scale = 1.0;
    DigiState* st = digi_state();
    if (!doc || !path || !st || !st->object) return 0;
    const WriterXform xf = writer_xform(st, flags);
    LgoOut out;
    out.v200 = (flags & DLGO_VERSION_200) != 0;
    out.bytes.assign(out.v200 ? V200_HEADER : LOGO_HEAD_LARGE, 0);
    collect_loops(out, xf, flags);
    const double fw = st->frame.right - st->frame.left, fh = st->frame.top - st->frame.bottom;
    LgoHeader h{};
    if (out.v200)
        encode_v200_header(out, xf.ox, xf.oy, fw, fh, out.bytes.data());
    else
        encode_v400_header(out, st->table.count, fw, fh, &h);
    // The object is changed only after the file was stored, so a failed write leaves its size and
    // position alone.
    if (!store_file(path, dir_kind, out, &h)) return 0;
    if ((flags & DLGO_STORE_SIZE) && mode != DLGO_MODE_NO_STORE) store_size(st, out, fw, fh);
    return out.count;
}

// ---------------------------------------------------------------- reading

struct DigiLgoReader {
    DocContext* doc;
    DocObject* obj;
    uint32_t flags;
    // The loop is kept as an index and looked up again through reader_loop for each use, since
    // inserting loops may change the table.
    int loop = -1;   // the loop being read, -1 before the first
    int index = -1;  // its cache entry
    PathPoint* buf = nullptr;
    bool have_last = false;  // the last non-filler point of the loop
    double last_x = 0, last_y = 0;
    // The curve run being collected: knots from SPLINE_FIRST_KNOT on.
    std::vector<double> work;
    bool in_run = false;
    bool closed = false;
    // Counts the start point, so a run has knots - 1 segments. curve_points leaves the start point
    // out and is what DLGO_RUN_MAX limits.
    int knots = 0;  // knots stored (the point before the run included)
    int curve_points = 0;
    double prev_x = 0, prev_y = 0;  // the point read before
};

namespace {

DigiLoop* reader_loop(DigiLgoReader* r)
{
    return digi_loop(r->obj, r->loop);
}

// Room for one more point in the loop's buffer.
bool make_room(DigiLgoReader* r)
{
    DigiLoop* l = reader_loop(r);
    if (!l) return false;
    // Reserving may change both the cache entry and the buffer, so both are taken over; a pointer
    // into the old buffer must not be kept across this call.
    const int idx = digi_reserve_points(r->obj, r->index, int(l->count) + 2, &r->buf);
    if (idx < 0) return false;
    r->index = idx;
    return true;
}

void append_raw(DigiLgoReader* r, int32_t code, double x, double y)
{
    DigiLoop* l = reader_loop(r);
    if (!l || !make_room(r)) return;
    // Fillers keep their plain code: only real points are selected.
    if ((r->flags & DLGO_READ_SELECT) && code != PT_SPLINE_FILL) code |= PTF_SELECTED;
    r->buf[l->count++] = PathPoint{code, x, y};
    // The loop's box grows with fillers too, so it also covers curve bulges beyond the real
    // points.
    l->xmin = std::min(l->xmin, x);
    l->xmax = std::max(l->xmax, x);
    l->ymin = std::min(l->ymin, y);
    l->ymax = std::max(l->ymax, y);
}

}  // namespace

// A move opens a new loop and becomes its first point; other codes go to the current loop and are
// ignored if there is none. A straight point repeating the last real point is dropped. A curve
// point at (5,5) after a line to (5,5) turns that line point into a curve point, and the count
// stays the same.
void digi_lgo_add_point(DigiLgoReader* r, int32_t code, double x, double y)
{
    if (pt_kind(code) == PT_MOVE) {
        PathPoint* buf = nullptr;
        const int idx = digi_insert_loop(r->obj, DLGO_LOOP_BUFFER, -1, &buf);
        if (idx < 0) return;
        // The new loop is taken to be the last of the table, so the count is read after the
        // insertion.
        r->loop = int(digi_state()->table.count) - 1;
        r->index = idx;
        r->buf = buf;
        DigiLoop* l = reader_loop(r);
        l->xmin = l->xmax = x;
        l->ymin = l->ymax = y;
        l->flags = (r->flags & DLGO_READ_SELECT) ? (DLF_SELECTED | DLF_HAS_SELECTED) : 0;
        r->have_last = false;
    }
    DigiLoop* l = reader_loop(r);
    if (!l) return;
    const bool filler = code == PT_SPLINE_FILL;
    if (!filler && r->have_last && x == r->last_x && y == r->last_y && !write_doubles_too()) {
        const int k = pt_kind(code);
        if (k != PT_SPLINE && k != PT_SPLINE_CLOSED) return;
        // A curve point takes the place of the point it repeats.
        for (int i = int(l->count) - 1; i >= 0; --i) {
            // Fillers may lie behind the last real point, so the search goes back over them.
            if (r->buf[i].code == PT_SPLINE_FILL) continue;
            r->buf[i].code = (r->buf[i].code & PTF_SELECTED) | code;
            return;
        }
    }
    append_raw(r, code, x, y);
    if (!filler) {
        r->have_last = true;
        r->last_x = x;
        r->last_y = y;
    }
}

// Turns the collected knots into curve points with fillers between them and closes the run. The
// first knot is not added, since it is the point already in the loop; the last one gets end_code,
// which lets a straight point end a curve.
void digi_lgo_spline_run(DigiLgoReader* r, int32_t end_code)
{
    if (!r->in_run) return;
    r->in_run = false;
    double* w = r->work.data();
    const int first = SPLINE_FIRST_KNOT, last = first + r->knots - 1;
    const int segments = r->knots - 1;
    // Two knots make only one segment, which has no curve to compute, so a straight line to the
    // second knot replaces it.
    if (segments < 2) {
        digi_lgo_add_point(r, PT_LINE, w[SPLINE_X + last], w[SPLINE_Y + last]);
        return;
    }
    const int kept = spline_coeffs(first, last, r->closed ? 1 : 0, w);
    const int32_t curve = r->closed ? PT_SPLINE_CLOSED : PT_SPLINE;
    for (int j = first; j < kept; ++j) {
        const double d = w[SPLINE_H + j];
        // Gives three fillers at a quarter, half and three quarters of the segment: for d = 8 at
        // 2, 4 and 6. The limit of 0.96 keeps rounding from adding a fourth on top of the next
        // knot.
        for (double u = d / 4; u < 0.96 * d; u += d / 4)
            digi_lgo_add_point(r, PT_SPLINE_FILL, spline_x(w, j, u), spline_y(w, j, u));
        digi_lgo_add_point(r, j + 1 == kept ? end_code : curve, w[SPLINE_X + j + 1], w[SPLINE_Y + j + 1]);
    }
}

// Completes the loop in the buffer, then hands it over. Undo and closing check need the buffer, so
// they come before the release; drawing comes last and only with a window. An open curve run must
// be finished first, as its points would otherwise be missing.
void digi_lgo_end_loop(DigiLgoReader* r)
{
    DigiLoop* l = reader_loop(r);
    if (!l) return;
    DocContext* doc = r->doc;
    if (l->count > 0) {
        // A loop's last point is a straight point.
        PathPoint& p = r->buf[l->count - 1];
        if (l->count > 1 && pt_kind(p.code) != PT_LINE) p.code = (p.code & PTF_SELECTED) | PT_LINE;
    }
    digi_loop_visible(doc, r->loop);
    const int idx = digi_reserve_points(r->obj, r->index, int(l->count) + DIGI_LOAD_SPARE, &r->buf);
    if (idx >= 0) r->index = idx;
    digi_fill_curves(r->buf, int(l->count));
    digi_check_closed(doc, r->loop, r->buf);
    if (r->flags & DLGO_READ_UNDO) digi_undo_write_loop(doc, r->loop, r->buf);
    digi_release_loop(r->obj, r->index, DCE_CHANGED);
    if (doc && doc->window) digi_xor_loops(doc, r->loop, (r->flags & DLGO_READ_SELECT) ? 1 : 0, 1);
    // With no current loop, the next record starts a new one whatever its code.
    r->loop = -1;
    r->index = -1;
    r->buf = nullptr;
}

namespace {

struct Record {
    int32_t code;
    double x, y;
};

// One record as the file stores it (code, raw x, raw y).
Record decode(const LgoLayout& lay, const uint8_t* p)
{
    // The record size alone selects the format. The shorter layouts have 16-bit codes, which are
    // sign-extended: the bytes FF FF give -1, not 65535.
    if (lay.record_size == V200_RECORD) return Record{int32_t(get_le32(p)), get_le_f64(p + 4), get_le_f64(p + 12)};
    if (lay.record_size == V400_RECORD)
        return Record{int16_t(get_le16(p)), double(get_le_f32(p + 2)), double(get_le_f32(p + 6))};
    return Record{int16_t(get_le16(p)), double(int16_t(get_le16(p + 2))), double(int16_t(get_le16(p + 4)))};
}

// Starts a curve run with the point read before it.
void start_run(DigiLgoReader* r, bool closed)
{
    r->in_run = true;
    r->closed = closed;
    r->knots = 1;
    r->curve_points = 0;
    // Clears what the previous run left in the shared work area before the new knots go in.
    std::fill(r->work.begin(), r->work.end(), 0.0);
    r->work[SPLINE_X + SPLINE_FIRST_KNOT] = r->prev_x;
    r->work[SPLINE_Y + SPLINE_FIRST_KNOT] = r->prev_y;
}

void run_add(DigiLgoReader* r, double x, double y)
{
    const int k = SPLINE_FIRST_KNOT + r->knots;
    r->work[SPLINE_X + k] = x;
    r->work[SPLINE_Y + k] = y;
    ++r->knots;
}

// One record by its code (steps 4 and 5 of the reading).
void take(DigiLgoReader* r, int32_t code, double x, double y, bool check = true)
{
    DigiLoop* l = reader_loop(r);
    if (code != PT_MOVE && !l) code = PT_MOVE;  // the file's first point starts a loop
    if (check && code != PT_MOVE && l &&
        (l->count >= uint32_t(DLGO_SPLIT_ANY) || (l->count >= uint32_t(DLGO_SPLIT_STRAIGHT) && code == PT_LINE))) {
        // The point is taken twice, as the line ending the full loop and as the move starting the
        // next, so the outline has no gap. At 4501 stored points a straight point splits, while a
        // curve point goes on until 5501. Passing false keeps these two calls from splitting
        // again.
        take(r, PT_LINE, x, y, false);
        take(r, PT_MOVE, x, y, false);
        return;
    }
    if (code == 0 || code == PT_CLOSE) code = PT_LINE;
    if (code == PT_MOVE) {
        // The run must be written out before the loop ends, because its knots are still only in
        // the work area.
        if (r->in_run) digi_lgo_spline_run(r, PT_LINE);
        if (r->loop >= 0) digi_lgo_end_loop(r);
        digi_lgo_add_point(r, PT_MOVE, x, y);
    } else if (code == PT_SPLINE || code == PT_SPLINE_CLOSED) {
        if (!r->in_run) start_run(r, code == PT_SPLINE_CLOSED);
        // The start point, 198 curve points and the ending point make at most 200 knots in a run.
        if (r->curve_points >= DLGO_RUN_MAX) {
            // A longer run would not fit the spline's work area: this
            // point ends it as a straight point and begins the next.
            run_add(r, x, y);
            digi_lgo_spline_run(r, PT_LINE);
        } else {
            run_add(r, x, y);
            ++r->curve_points;
        }
    } else if (r->in_run) {
        // The straight point is also the curve's last knot, so the curve runs up to it and the
        // point keeps its own code.
        run_add(r, x, y);
        digi_lgo_spline_run(r, code);
    } else {
        digi_lgo_add_point(r, code, x, y);
    }
    r->prev_x = x;
    r->prev_y = y;
}

}  // namespace

namespace {

// The forward placement of the reader: file records to world millimetres.
struct ReaderXform {
    const LgoLayout* lay;
    double sx = 1, sy = 1;  // file units to millimetres
    bool local;             // the records are object-local
    bool offsets;           // height and width are offsets
    double dx = 0, dy = 0;  // those offsets
    double c = 1, s = 0, t = 0;
    const DocObject* obj;

    void apply(const Record& p, double* x, double* y) const
    {
        double X = p.x, Y = p.y;
        *x = X;
        *y = Y;
        if (local) {
            if (lay->record_size == 6) {
                X = (p.x - lay->min_x) * sx;
                Y = (p.y - lay->min_y) * sy;
            } else if (lay->record_size == V400_RECORD) {
                X = p.x * sx;
                Y = p.y * sy;
            } else {
                X = p.x - lay->min_x;
                Y = p.y - lay->min_y;
            }
            // Mirroring happens in the object's own box, before slant and rotation; the writer
            // undoes it last.
            if (obj->mirror_x) X = obj->width - X;
            if (obj->mirror_y) Y = obj->height - Y;
            *x = c * X + (t * c - s) * Y + obj->x;
            *y = s * X + (t * s + c) * Y + obj->y;
        }
        if (offsets) {
            *x += dx;
            *y += dy;
        }
    }
};

ReaderXform reader_xform(const LgoLayout& lay, const DocObject* obj, double height, double width, double unit,
                         uint32_t flags)
{
    ReaderXform xf{};
    xf.lay = &lay;
    xf.obj = obj;
    xf.offsets = (flags & DLGO_READ_OFFSET) != 0;
    // The parameters come as height, then width, but as offsets width moves x and height moves y.
    xf.dx = width;
    xf.dy = height;
    xf.local = lay.record_size != V200_RECORD || (flags & DLGO_READ_LOCAL_200);
    const bool sized = height != 0 && !xf.offsets;
    if (lay.record_size == 6) {
        const double w40 = (lay.max_x - lay.min_x) * 40, h40 = (lay.max_y - lay.min_y) * 40;
        // The extents are divisors, so the wanted size is used only if both differ from zero.
        // Otherwise the unit decides, for example 40 gives a factor of 0.025, and without a unit
        // LOGO_OLD_UNIT applies.
        if (sized && w40 != 0 && h40 != 0) {
            xf.sx = width / w40;
            xf.sy = height / h40;
        } else {
            xf.sx = xf.sy = unit != 0 ? 1 / unit : LOGO_OLD_UNIT;
        }
    } else if (lay.record_size == V400_RECORD) {
        if (sized && lay.width != 0 && lay.height != 0) {
            // A file 50 wide read with a width of 100 gives a factor of 2. With neither size nor
            // unit the factors stay 1.
            xf.sx = width / lay.width;
            xf.sy = height / lay.height;
        } else if (unit != 0) {
            xf.sx = xf.sy = 1 / unit;
        }
    }
    const double rot = obj->rotation * DEG;
    xf.c = std::cos(rot);
    xf.s = std::sin(rot);
    xf.t = std::tan(-obj->slant * DEG);
    return xf;
}

}  // namespace

// Checks the data completely before the first loop is made, then sends each record through decode,
// placement and take. The result counts the file's records, not the stored points, which differ
// through fillers, dropped repeats and splits.
int digi_read_lgo_data(DocContext* doc, const uint8_t* data, size_t size, double height, double width, double unit,
                       uint32_t flags, std::string* why)
{
    DigiState* st = digi_state();
    if (!st || !st->object || !doc) {
        if (why) *why = "kein Objekt im Punkteditor";
        return 0;
    }
    LgoLayout lay;
    if (logo_parse_layout(data, size, size, &lay, why) != 0) return 0;
    // No points is not damage: *why gets no text here, so digi_read_lgo shows no message.
    if (lay.record_size == 0 || lay.point_count <= 0) return 0;
    // The sum is formed in 64 bits, since count times record size can exceed 32 bits: 300 million
    // records of 10 bytes are 3000 million bytes. A negative offset is excluded first, as the cast
    // would make it huge.
    if (lay.data_offset < 0 ||
        uint64_t(lay.data_offset) + uint64_t(lay.point_count) * uint64_t(lay.record_size) > size) {
        if (why) *why = "die Punkte reichen über das Dateiende";
        return 0;
    }
    DocObject* obj = st->object;
    const ReaderXform xf = reader_xform(lay, obj, height, width, unit, flags);
    DigiLgoReader r{};
    r.doc = doc;
    r.obj = obj;
    r.flags = flags;
    r.work.assign(SPLINE_WORK_SIZE, 0.0);
    const uint8_t* rec = data + lay.data_offset;
    for (int32_t i = 0; i < lay.point_count; ++i, rec += lay.record_size) {
        const Record p = decode(lay, rec);
        double x, y;
        xf.apply(p, &x, &y);
        take(&r, pt_kind(p.code), x, y);
    }
    // The file may end inside a curve; its last curve point then becomes the straight end point.
    // This has to come before the loop is ended.
    if (r.in_run) digi_lgo_spline_run(&r, PT_LINE);
    if (r.loop >= 0) digi_lgo_end_loop(&r);
    if (flags & DLGO_READ_FRAME) {
        st->frame.left = obj->x;
        st->frame.bottom = obj->y;
        st->frame.right = obj->x + lay.width * xf.sx;
        st->frame.top = obj->y + lay.height * xf.sy;
    }
    return lay.point_count;
}

int digi_read_lgo(DocContext* doc, const char* path, double height, double width, double unit, uint32_t flags)
{
    if (!path) return 0;
    const std::string file = resolve(path, DIR_TEMP);
    FILE* f = os_fopen(file.c_str(), "rb");
    if (!f) {
        dlg_message("Die Punktdatei %s kann nicht geöffnet werden.", file.c_str());
        return 0;
    }
    std::vector<uint8_t> data;
    const bool failed = !digi_read_rest(f, &data);
    std::fclose(f);
    std::string why;
    if (failed) {
        dlg_message("Die Punktdatei %s kann nicht gelesen werden.", file.c_str());
        return 0;
    }
    const int got = digi_read_lgo_data(doc, data.data(), data.size(), height, width, unit, flags, &why);
    if (got == 0 && !why.empty()) dlg_message("Die Punktdatei %s ist beschädigt: %s", file.c_str(), why.c_str());
    return got;
}
