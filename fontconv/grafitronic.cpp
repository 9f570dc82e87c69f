// Grafitronic logos: objects of polylines, circular arcs and curves turned
// into point records in a temporary file, then cleaned and written as logo
// points with their path index and preview.
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/fconvlogos.h"
#include "platform/os/bytes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Converts a Grafitronic logo in two passes with a temporary file between them. The first pass
// walks objects and their segments and emits fixed-size records of a kind and a position; arcs are
// sampled into points on the way. The second reads the records back, removes repeated points and
// lone path starts, and adds the rest to the logo. Grafi carries the state that crosses segments:
// whether an object has just begun, and the type and end angle of the previous segment. Segments,
// extents and preview are derived last, from the finished points.
constexpr uint64_t OBJECTS_AT = 96;
constexpr uint64_t FIRST_OBJECT = 128;
constexpr int ARC_RECORD = 40;
constexpr int POINT = 8;
// Two bytes of kind and two floats of four bytes. The fixed size lets smooth_last() step back one
// record and second_pass() seek by index.
constexpr int TEMP_RECORD = 10;
constexpr int16_t SEG_POLYLINE = 4, SEG_ARC = 5, SEG_CURVE = 6;
constexpr double TRIM = 0.069813170076;    // 4 degrees taken off a sweep
constexpr double STEP = 0.261799387785;    // a sample every 15 degrees
constexpr double FIRST = 0.034906585038;   // the first sample 2 degrees in
constexpr double TANGENT = 0.17453292519;  // arcs meeting within 10 degrees join smoothly
constexpr double FULL = 6.28318530718;
constexpr double FULL_EPS = 0.001;
// The slack admits a full circle whose stored sweep is slightly too large, and the limit keeps an
// arc to at most 24 samples.
constexpr double SWEEP_MAX = FULL + 0.01;

struct Grafi {
    FconvSource src;
    FconvTempFile temp{"TEMP"};
    int32_t records = 0;
    bool object_start = false;
    int16_t prev_type = 0;
    double prev_end = 0;
    bool ok = true;
    std::string* why;

    void emit(int16_t kind, float x, float y)
    {
        // The first record of an object becomes a path start, whatever kind the segment asked for;
        // the flag is used up by it.
        if (object_start) kind = 1;
        object_start = false;
        uint8_t b[TEMP_RECORD];
        put_le16(b, uint16_t(kind));
        put_le_f32(b + 2, x);
        put_le_f32(b + 6, y);
        // A failed write stays noted in ok, which first_pass() tests once at its end.
        ok = ok && std::fwrite(b, 1, sizeof b, temp.fp()) == sizeof b;
        ++records;
    }
    // Gives the last record the kind of a smooth join.
    void smooth_last()
    {
        if (records == 0) return;
        uint8_t k[2];
        put_le16(k, 5);
        // Overwrites only the two kind bytes of the last record. The closing seek is needed
        // because the next emit() would otherwise write over that record's coordinates.
        ok = ok && std::fseek(temp.fp(), -TEMP_RECORD, SEEK_CUR) == 0 && std::fwrite(k, 1, 2, temp.fp()) == 2 &&
             std::fseek(temp.fp(), 0, SEEK_END) == 0;
    }
    bool fail(int what)
    {
        *why = fconv_damaged(src.path(), what);
        return false;
    }
};

bool arc(Grafi& g, uint64_t at)
{
    float v[10];
    for (int i = 0; i < 10; ++i)
        if (!g.src.f32(at + uint64_t(i) * 4, &v[i])) return g.fail(FCONV_DAMAGE_ARC_SHORT);
    const double sx = v[0], sy = v[1], ex = v[2], ey = v[3], cx = v[4], cy = v[5], radius = v[6], sweep = v[9];
    // Written as a negated range so that a NaN sweep is refused too; it would make the sample
    // count below meaningless.
    if (!(sweep >= 0 && sweep <= SWEEP_MAX)) return g.fail(FCONV_DAMAGE_ARC_SWEEP);
    // The sign of the radius gives the direction: negative runs toward growing angles, positive
    // toward falling ones.
    const double dir = radius < 0 ? 1 : -1, r = std::abs(radius);
    // A quarter circle gives (90 - 4) / 15 = 5.73, cut to 5, plus 1: six samples. A sweep below 19
    // degrees gives fewer than two and takes the single sample at its middle.
    const int n = int(std::floor((sweep - TRIM) / STEP)) + 1;
    const double a0 = std::atan2(sy - cy, sx - cx);
    int16_t start_kind = 2;
    // Compares the angle of this start, seen from its centre, with that of the previous arc's end.
    // On a smooth join both records of the shared point must get kind 5, or second_pass() would
    // not keep it as one smooth point.
    if (g.prev_type == SEG_ARC && std::abs(a0 - g.prev_end) < TANGENT) {
        g.smooth_last();
        start_kind = 5;
    }
    g.emit(start_kind, float(sx), float(sy));
    const int16_t kind = std::abs(sweep - FULL) < FULL_EPS ? 4 : 5;
    auto sample = [&](double a) { g.emit(kind, float(cx + r * std::cos(a)), float(cy + r * std::sin(a))); };
    if (n < 2) {
        sample(a0 + dir * sweep / 2);
    } else {
        const double step = dir * (sweep - TRIM) / n;
        // For the quarter circle the step is 86 / 6 = 14.33 degrees, so samples lie at 2, 16.33
        // and so on up to 73.67 degrees from the start.
        for (int k = 0; k < n; ++k) sample(a0 + dir * FIRST + k * step);
    }
    g.emit(2, float(ex), float(ey));
    g.prev_end = std::atan2(ey - cy, ex - cx);
    return true;
}

// A segment of points; *at moves past it.
bool points(Grafi& g, int16_t type, int j, int m, uint64_t* at)
{
    int16_t c;
    // The range is checked here for all points, so the reads in the loop need no test. A segment
    // of another type emits nothing but is still stepped over.
    if (!g.src.s16(*at, &c) || c < 0 || !g.src.has(*at + 2, uint64_t(c) * POINT))
        return g.fail(FCONV_DAMAGE_SEGMENT_POINTS);
    const uint64_t p0 = *at + 2;
    *at = p0 + uint64_t(c) * POINT;
    for (int k = 0; k < c; ++k) {
        float x, y;
        g.src.f32(p0 + uint64_t(k) * POINT, &x);
        g.src.f32(p0 + uint64_t(k) * POINT + 4, &y);
        if (type == SEG_POLYLINE) {
            g.emit(2, x, y);
        } else if (type == SEG_CURVE) {
            // Curve segments leave out their outer points: the first one in the object's first
            // segment, the first two in later ones, and the last two in each.
            if ((j == 0 && k < 1) || (j > 0 && k < 2) || k >= c - 2) continue;
            // Only the ends of the whole curve get kind 2. A single segment of six points keeps
            // points 1, 2 and 3 with kinds 2, 5 and 2.
            const int16_t kind = (k == 1 || (j == m - 1 && k == c - 3)) ? 2 : 5;
            g.emit(kind, x, y);
        }
    }
    return true;
}

bool first_pass(Grafi& g, int16_t* objects)
{
    if (!g.src.s16(OBJECTS_AT, objects) || *objects < 0) return g.fail(FCONV_DAMAGE_OBJECT_COUNT);
    uint64_t at = FIRST_OBJECT;
    for (int i = 0; i < *objects; ++i) {
        fconv_progress(int((i + 0.5) * 50 / *objects));
        int16_t m;
        if (!g.src.s16(at, &m) || m < 0) return g.fail(FCONV_DAMAGE_OBJECT_BEYOND);
        at += 2;
        g.object_start = true;
        for (int j = 0; j < m; ++j) {
            int16_t type;
            if (!g.src.s16(at, &type)) return g.fail(FCONV_DAMAGE_SEGMENT_BEYOND);
            at += 2;
            if (type == SEG_ARC) {
                if (!arc(g, at)) return false;
                at += ARC_RECORD;
            } else if (!points(g, type, j, m, &at)) {
                return false;
            }
            g.prev_type = type;
        }
    }
    if (!g.ok) *g.why = fconv_string(FCONV_WHY_POINT_FILE);
    return g.ok;
}

void second_pass(Grafi& g, FconvLogo* logo)
{
    float px = FLT_MIN, py = FLT_MIN;
    int16_t pk = 0;
    int paths = 0, shown = -1;
    std::fflush(g.temp.fp());
    for (int32_t i = 0; i < g.records; ++i) {
        uint8_t b[TEMP_RECORD];
        if (std::fseek(g.temp.fp(), long(i) * TEMP_RECORD, SEEK_SET) != 0 ||
            std::fread(b, 1, sizeof b, g.temp.fp()) != sizeof b)
            break;
        const int16_t kind = int16_t(get_le16(b));
        const float x = get_le_f32(b + 2), y = get_le_f32(b + 6);
        if (x == px && y == py) {
            // At a repeated position a smooth point or a path start already stored wins, and the
            // new record is skipped. Otherwise the stored one is dropped for the new one, so a 5
            // followed by a 2 leaves the 2.
            if (kind == 5 || pk == 1) continue;
            fconv_logo_drop_last(logo);
        } else if (kind == 1 && pk == 1) {
            // Two starts in a row mean that the earlier path had a single point; it goes, and its
            // count with it.
            fconv_logo_drop_last(logo);
            --paths;
        }
        fconv_logo_add_point(logo, kind, x, y);
        if (kind == 1) ++paths;
        px = x;
        py = y;
        pk = kind;
        // Widened to 64 bits because the record number times 50 can exceed 32 bits.
        const int percent = 50 + int(int64_t(i) * 50 / g.records);
        if (percent != shown) fconv_progress(shown = percent);
    }
    put_le16(logo->bytes.data() + 16, uint16_t(std::clamp(paths, 0, 65535)));
}

}  // namespace

int fconv_grafitronic_logo(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    Grafi g;
    g.why = why;
    if (!g.temp.fp()) {
        *why = fconv_string(FCONV_WHY_NO_TEMP);
        return FCONV_ERR_TARGET;
    }
    if (!g.src.load(source, why)) return FCONV_ERR_SOURCE;
    int16_t objects = 0;
    if (!first_pass(g, &objects)) return FCONV_ERR_SOURCE;
    FconvLogo logo;
    fconv_logo_begin(&logo);
    second_pass(g, &logo);
    if (fconv_logo_count(logo) == 0) {
        *why = fconv_damaged(g.src.path(), FCONV_DAMAGE_NO_OUTLINE);
        return FCONV_ERR_SOURCE;
    }
    fconv_logo_segments(&logo, 0);
    uint8_t* h = logo.bytes.data();
    // The floats at 52 and 56 are the differences of the pairs at 36 and 44 and at 40 and 48, so
    // they must follow whatever changes those.
    put_le_f32(h + 52, get_le_f32(h + 44) - get_le_f32(h + 36));
    put_le_f32(h + 56, get_le_f32(h + 48) - get_le_f32(h + 40));
    fconv_logo_preview(&logo, FCONV_PREVIEW_W, FCONV_PREVIEW_H);
    fconv_progress(100);
    return fconv_write_logo(target, logo, why) == 0 ? 0 : FCONV_ERR_TARGET;
}
