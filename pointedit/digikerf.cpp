/*
 * Gives selected closed loops an extra first point, whose segment to the old start is the lead-in,
 * and tests that segment against the drawing. The menu commands go through flags_menu, which
 * gathers the changes into one undo step, and kerf_toggle_flag edits the points. After an
 * insertion it broadcasts a record; kerf_check_message takes such a record, tests the loop itself
 * and leaves the other loops to kerf_check_all. The outcome is kept as a bit in the first point's
 * code. Settings are shared through one record, which kerf_init must create before flags can be
 * set or checked.
 */
#include "pointedit/digikerf.h"

#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/doccontext.h"
#include "geometry/plane.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* SECTION = "KerfStart";
constexpr int32_t ACT_INSERT = 4;  // "Einfügen"
constexpr int32_t ACT_DELETE = 2;  // "Löschen"

KerfStartSettings* g_kerf = nullptr;

// The table gets a function instead of an address because g_kerf is still null when the table is
// set up and changes with kerf_init and kerf_exit.
void* record()
{
    return g_kerf;
}
// The defaults repeat the values kerf_init puts into a new record; change both together.
const IniKey k_keys[] = {
    ini_int("Flags", INI_FIELD(KerfStartSettings, flags), KERF_OUTSIDE),
    ini_double("Length", INI_FIELD(KerfStartSettings, length), 5.0),
    ini_double("Angle", INI_FIELD(KerfStartSettings, angle), 45.0),
    ini_double("CollisionDist", INI_FIELD(KerfStartSettings, min_distance), 2.0),
};
const IniTable k_table = ini_table(k_keys, record);
const IniTable* const k_tables[] = {&k_table};

double degrees(const PathPoint& a, const PathPoint& b)
{
    double angle = 0;
    geo_point_angle(&a, &b, &angle);
    return angle * GEO_RAD_TO_DEG;
}

// The segments a-b and c-d: 0 apart, 1 crossing, 2 meeting only at an end
// point (or lying on one line).
int segment_cross(const PathPoint& a, const PathPoint& b, const PathPoint& c, const PathPoint& d)
{
    // The sign tells on which side of the line o-p the point q lies; zero means on it.
    auto cross = [](const PathPoint& o, const PathPoint& p, const PathPoint& q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    constexpr double EPS = 1e-12;
    const bool touch = std::fabs(d1) < EPS || std::fabs(d2) < EPS || std::fabs(d3) < EPS || std::fabs(d4) < EPS;
    // A true crossing needs the ends of each segment strictly on opposite sides of the other. For
    // (0,0)-(2,2) and (0,2)-(2,0) the values are -4, 4, 4 and -4, so the result is 1.
    if (((d1 > EPS && d2 < -EPS) || (d1 < -EPS && d2 > EPS)) && ((d3 > EPS && d4 < -EPS) || (d3 < -EPS && d4 > EPS)))
        return 1;
    if (!touch) return 0;
    // A zero above only puts a point on the endless line; this box test decides whether it also
    // lies within the segment.
    auto on = [](const PathPoint& p, const PathPoint& q, const PathPoint& r) {
        return std::min(p.x, q.x) - 1e-12 <= r.x && r.x <= std::max(p.x, q.x) + 1e-12 &&
               std::min(p.y, q.y) - 1e-12 <= r.y && r.y <= std::max(p.y, q.y) + 1e-12;
    };
    if ((std::fabs(d1) < EPS && on(c, d, a)) || (std::fabs(d2) < EPS && on(c, d, b)) ||
        (std::fabs(d3) < EPS && on(a, b, c)) || (std::fabs(d4) < EPS && on(a, b, d)))
        return 2;
    return 0;
}

// Whether the flag end f0 comes within c of the segment a-b: near its line
// and inside its box grown by c (edges included).
bool too_close(const PathPoint& f0, const PathPoint& a, const PathPoint& b, double c)
{
    LineEq l{};
    // Where no line can be laid through the two points, the segment counts as not close.
    if (geo_line_through(&l, &a, &b) != 0) return false;
    // Strictly less, so a distance of exactly c is still allowed. The grown box is square at its
    // corners: with c = 2 and a segment (0,0)-(10,0), the point (11.5, 1.5) is too close although
    // the segment's end is about 2.12 away.
    if (!(std::fabs(geo_line_offset_of(&l, &f0)) < c)) return false;
    return f0.x >= std::min(a.x, b.x) - c && f0.x <= std::max(a.x, b.x) + c && f0.y >= std::min(a.y, b.y) - c &&
           f0.y <= std::max(a.y, b.y) + c;
}

// The two tests of a flag segment against the segments first .. last - 1
// of the points: true on a collision.
bool collides(const PathPoint& f0, const PathPoint& f1, const PathPoint* pts, int first, int last, double c)
{
    for (int i = first; i < last; ++i) {
        const int r = segment_cross(f0, f1, pts[i], pts[i + 1]);
        // A result of 2 is let through, because the flag meets its own loop at f1 by design. For
        // the same reason only f0 gets the distance test.
        if (r != 0 && r != 2) return true;
    }
    for (int i = first; i < last; ++i)
        if (too_close(f0, pts[i], pts[i + 1], c)) return true;
    return false;
}

void mark(PathPoint& p, bool collision)
{
    if (collision)
        p.code |= PTF_KERF_COLLISION;
    else
        p.code &= ~PTF_KERF_COLLISION;
}

void broadcast_check(DocContext* doc, DocObject* object, PathPoint* points, int loop)
{
    // The record lives on the stack and points into the locked buffer, so it holds only during the
    // broadcast.
    DigiModuleRecord rec{MSGREC_MODULE, int32_t(sizeof(DigiModuleRecord)), doc, object, points, loop};
    bus_broadcast(DIGI_MSG_MODULE, &rec, 0);
}

int flags_menu(DocContext* doc, bool setting)
{
    if (!doc) return -10;
    DigiState* st = digi_state();
    if (!st) return -30;
    if (!st->object) return -20;
    DigiLoopTable* t = digi_table(st->object);
    if (!t) return -20;
    // Removing also asks for an existing flag, so loops without one are neither touched nor enough
    // to open an undo step.
    const uint32_t need = DLF_SELECTED | DLF_CLOSED | (setting ? 0u : uint32_t(DLF_LEADIN));
    auto wanted = [&](uint32_t i) { return (t->loops[i].flags & need) == need; };
    bool any = false;
    for (uint32_t i = 0; i < t->count; ++i) any |= wanted(i);
    if (!any) return 0;
    digi_undo_loops_begin(doc, 1, setting ? ACT_INSERT : ACT_DELETE);
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!wanted(i)) continue;
        const bool has = t->loops[i].flags & DLF_LEADIN;
        // Setting toggles each loop by itself: in a mixed selection, loops with a flag lose it
        // while the others gain one.
        kerf_toggle_flag(doc, st->object, int(i), setting ? !has : 0);
    }
    digi_undo_loops_end(doc, 1);
    doc_set_modified(doc, 1);
    doc_invalidate(doc);
    return 0;
}

}  // namespace

int kerf_init()
{
    if (g_kerf) return 0;
    // The defaults go in first, so without a settings file the record is still complete.
    g_kerf = new (std::nothrow) KerfStartSettings{KERF_OUTSIDE, 5.0, 45.0, 2.0};
    if (!g_kerf) return -1;
    kerf_load_settings();
    return 0;
}

void kerf_exit()
{
    if (!g_kerf) return;
    // Must come before the delete, as saving reads the record.
    kerf_save_settings();
    delete g_kerf;
    g_kerf = nullptr;
}

KerfStartSettings* kerf_settings()
{
    return g_kerf;
}

void kerf_load_settings()
{
    if (g_kerf && ini_get_file()) ini_load_keys(SECTION, k_tables, 1, 0);
}

void kerf_save_settings()
{
    if (g_kerf && ini_get_file()) ini_save_keys(SECTION, k_tables, 1, 0);
}

int16_t kerf_command(DocContext* doc, int16_t command)
{
    if (!doc) return 0;
    switch (command) {
    case KERF_CMD_TOGGLE:
        kerf_set_flags(doc);
        return 1;
    case KERF_CMD_REMOVE:
        kerf_remove_flags(doc);
        return 1;
    case KERF_CMD_OPTIONS:
        kerf_options(doc);
        return 1;
    default:
        return 0;
    }
}

int kerf_options(DocContext* doc)
{
    if (!doc) return -10;
    if (!g_kerf) return -20;
    dlg_kerf_start_options(doc, g_kerf);
    // The settings may have changed any limit, so the marks are tested anew; with checking off,
    // old marks would otherwise stay on the drawing. The -1 means that no loop brings its own
    // segment.
    if (g_kerf->flags & KERF_CHECK)
        kerf_check_all(doc, -1, nullptr, nullptr);
    else
        kerf_clear_marks(doc);
    doc_invalidate(doc);
    return 0;
}

int kerf_set_flags(DocContext* doc)
{
    return flags_menu(doc, true);
}

int kerf_remove_flags(DocContext* doc)
{
    return flags_menu(doc, false);
}

PathPoint kerf_flag_point(const PathPoint& p0, const PathPoint& p1, const PathPoint& pn, const KerfStartSettings& s)
{
    const double a1 = degrees(p0, p1), a2 = degrees(p0, pn);
    // The angle from the first segment round to the last one, brought into 0 to 360. For the
    // inside it is measured the other way round, and the directions below are mirrored to match.
    double d = a2 - a1;
    const bool outside = s.flags & KERF_OUTSIDE;
    if (s.flags & KERF_INSIDE) d = 360 - d;
    while (d > 360) d -= 360;
    while (d < 0) d += 360;
    const double e = s.angle;
    double dir;
    // The set angle is used only if its direction falls between the two segments; in a narrower
    // corner the flag halves the corner instead. With e = 45, directions 90 and 0 give d = 270
    // and, outside, a flag at 225 degrees; a1 = 0 and d = 100 give 50.
    if (d > 180 - e)
        dir = outside ? a1 + 180 - e : a1 + 180 + e;
    else
        dir = outside ? a1 + d * 0.5 : a1 - d * 0.5;
    const double t = dir * GEO_DEG_TO_RAD;
    return PathPoint{PT_MOVE, p0.x + s.length * std::cos(t), p0.y + s.length * std::sin(t)};
}

int kerf_toggle_flag(DocContext* doc, DocObject* object, int loop, int set)
{
    if (!object) return -10;
    DigiLoop* l = digi_loop(object, loop);
    if (!l || !g_kerf) return 0;
    // Takes an old flag off first, so that a loop never gets two and the new one is worked out
    // from the real start.
    if (set && (l->flags & DLF_LEADIN)) kerf_toggle_flag(doc, object, loop, 0);
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(object, loop, &pts);
    if (idx < 0 || !pts) return 0;
    const int n = int(l->count);
    if (set) {
        if (n < 4 || digi_reserve_points(object, idx, n + 1, &pts) < 0) {
            digi_release_loop(object, idx, 0);
            return 0;
        }
        // Worked out before the shift. The last entry repeats the start, so n - 2 is the neighbour
        // on the other side: entry 3 of a square with 5 entries.
        const PathPoint flag = kerf_flag_point(pts[0], pts[1], pts[n - 2], *g_kerf);
        const int32_t sel = pts[0].code & PTF_SELECTED;
        // The old start becomes a straight point before it is moved to place 1; both it and the
        // flag keep the selection bit.
        pts[0].code = PT_LINE | sel;
        std::memmove(pts + 1, pts, sizeof(PathPoint) * size_t(n));
        pts[0] = flag;
        pts[0].code = PT_MOVE | sel;
        l->count = uint32_t(n + 1);
        l->flags |= DLF_LEADIN;
        // Sent while the buffer is still locked and after count and DLF_LEADIN are set, because
        // the check reads both and marks the point in this buffer.
        broadcast_check(doc, object, pts, loop);
    } else {
        if (n < 2) {
            digi_release_loop(object, idx, 0);
            return 0;
        }
        const int32_t sel = pts[0].code & PTF_SELECTED;
        std::memmove(pts, pts + 1, sizeof(PathPoint) * size_t(n - 1));
        l->count = uint32_t(n - 1);
        // The old start is the first point again, so it must be a move. Writing the whole code
        // also drops any collision mark.
        pts[0].code = PT_MOVE | sel;
        l->flags &= ~DLF_LEADIN;
    }
    digi_release_loop(object, idx, DCE_CHANGED);
    return 0;
}

int kerf_check_message(DigiModuleRecord* rec)
{
    if (!g_kerf) return -5;
    if (!rec || !rec->doc) return -10;
    if (!rec->obj) return -20;
    if (!rec->points) return -30;
    DigiLoop* l = digi_loop(rec->obj, rec->loop);
    if (!l || !(g_kerf->flags & KERF_CHECK)) return -40;
    if (!(l->flags & DLF_LEADIN)) return -50;
    PathPoint* pts = rec->points;
    const int n = int(l->count);
    const PathPoint f0 = pts[0], f1 = pts[1];
    // Starts at 2 to leave out the flag and the segment that begins at its foot. With 6 entries,
    // segments 2-3, 3-4 and 4-5 are tested.
    bool hit = n > 3 && collides(f0, f1, pts, 2, n - 1, g_kerf->min_distance);
    // Asked only when the loop itself is clear; kerf_check_all passes over this loop, so the two
    // tests complement each other.
    if (!hit) hit = kerf_check_all(rec->doc, rec->loop, &f0, &f1) == 0;
    mark(pts[0], hit);
    return 0;
}

int kerf_check_all(DocContext*, int loop, const PathPoint* f0, const PathPoint* f1)
{
    DigiState* st = digi_state();
    DigiLoopTable* t = st && st->object ? digi_table(st->object) : nullptr;
    if (!t || !g_kerf) return 1;
    int result = 1;
    for (uint32_t i = 0; i < t->count; ++i) {
        const bool given = int(i) == loop;
        if (!given && !(t->loops[i].flags & DLF_LEADIN)) continue;
        PathPoint* own = nullptr;
        int own_idx = -1;
        PathPoint a{}, b{};
        // The caller's copy of the segment saves locking that loop again while its sender still
        // holds it.
        if (given && f0 && f1) {
            a = *f0, b = *f1;
        } else {
            own_idx = dc_lockLoop(st->object, int(i), &own);
            if (own_idx < 0 || !own || t->loops[i].count < 2) {
                if (own_idx >= 0) digi_release_loop(st->object, own_idx, 0);
                continue;
            }
            a = own[0], b = own[1];
        }
        bool hit = false;
        for (uint32_t j = 0; j < t->count && !hit; ++j) {
            if (int(j) == loop) continue;
            PathPoint* other = nullptr;
            // The flagged loop is already locked, so its buffer is reused and released once, after
            // the inner loop.
            const int idx = j == i && own ? own_idx : dc_lockLoop(st->object, int(j), &other);
            if (j == i && own) other = own;
            if (!other) continue;
            hit = collides(a, b, other, 1, int(t->loops[j].count) - 1, g_kerf->min_distance);
            if (!(j == i && own) && idx >= 0) digi_release_loop(st->object, idx, 0);
        }
        if (given) {
            // Only the given loop decides the result, and its caller sets its mark; the other
            // flags are marked here directly.
            result = hit ? 0 : 1;
        } else {
            mark(own[0], hit);
        }
        if (own_idx >= 0) digi_release_loop(st->object, own_idx, DCE_CHANGED);
    }
    return result;
}

int kerf_clear_marks(DocContext*)
{
    DigiState* st = digi_state();
    DigiLoopTable* t = st && st->object ? digi_table(st->object) : nullptr;
    if (!t) return 1;
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!(t->loops[i].flags & DLF_LEADIN)) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(st->object, int(i), &pts);
        if (idx < 0 || !pts) continue;
        mark(pts[0], false);
        digi_release_loop(st->object, idx, DCE_CHANGED);
    }
    return 1;
}
