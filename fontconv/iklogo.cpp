// The allied system's logos: contours of relative moves, cleaned and
// sampled by the outline passes into a temporary point file, then written
// as logo points with their path index and preview.
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/fconvlogos.h"
#include "fontconv/outline.h"

#include "platform/os/bytes.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr uint64_t RECORDS_AT = 156;
constexpr int RECORD = 6;
constexpr int LIMIT_ROOM = 10;
constexpr uint8_t KIND_END = 0, KIND_START = 12, KIND_LINE = 13, KIND_CURVE = 14, KIND_CORNER = 15;
constexpr double UNIT = 0.01;  // millimetres per source unit

int32_t kind_of(uint8_t k)
{
    switch (k) {
    case KIND_START:
        return OUT_MOVE;
    case KIND_LINE:
        return OUT_LINE;
    case KIND_CURVE:
        return OUT_SPLINE;
    case KIND_CORNER:
        return OUT_CORNER;
    default:
        return 0;  // skipped
    }
}

int32_t clamp_i32(double v)
{
    return v >= INT32_MAX ? INT32_MAX : v <= INT32_MIN ? INT32_MIN : int32_t(v);
}

// State shared by both passes. `work` holds one contour at a time, `pending` says that this
// contour still has to be written, and `records` goes on counting over the contours, so it ends as
// the number of records second_pass reads back.
struct IkLogo {
    FconvSource src;
    FconvTempFile temp{"TEMP"};
    OutlineWork work;
    int32_t records = 0;
    bool pending = false;
    std::string* why;

    bool flush()
    {
        if (!pending) return true;
        pending = false;
        outline_logo_passes(work);
        if (!logo_write_points(work, temp.fp(), &records)) {
            *why = fconv_string(FCONV_WHY_POINT_FILE);
            return false;
        }
        return true;
    }
    // Records from `at` up to the next contour start or end.
    int32_t count_ahead(uint64_t at, uint64_t limit_at) const
    {
        // Starts at 1 for the record at `at` itself. Records of skipped kinds count too, so the
        // result may be larger than `reserve` needs but not smaller.
        int32_t n = 1;
        for (uint64_t p = at + RECORD; p + RECORD <= limit_at; p += RECORD, ++n) {
            const uint8_t k = src.data()[p];
            if (k == KIND_END || k == KIND_START) break;
        }
        return n;
    }
};

bool first_pass(IkLogo& L)
{
    const uint64_t size = L.src.size();
    // The limit lies past the last whole record, so r * 50 / limit stays below 50, where
    // second_pass takes over. A file of 156 bytes or fewer gives 0, and the loop with its division
    // is not entered.
    const uint64_t limit = size > RECORDS_AT ? (size - RECORDS_AT) / RECORD + LIMIT_ROOM : 0;
    const uint64_t limit_at = RECORDS_AT + limit * RECORD < size ? RECORDS_AT + limit * RECORD : size;
    double px = 0, py = 0;
    bool started = false;
    int shown = -1;
    for (uint64_t r = 0, at = RECORDS_AT; r < limit && at + RECORD <= size; ++r, at += RECORD) {
        const uint8_t raw = L.src.data()[at];
        if (raw == KIND_END) break;
        int32_t kind = kind_of(raw);
        // Skipped before its offsets are added, so such a record does not shift the points after
        // it.
        if (kind == 0) continue;
        // The first kept record opens a contour whatever its kind, so that `reserve` has run
        // before the first `add`.
        if (!started) kind = OUT_MOVE;
        started = true;
        px += int16_t(get_le16(L.src.data() + at + 2));
        py += int16_t(get_le16(L.src.data() + at + 4));
        if (kind == OUT_MOVE) {
            // Must come before `reserve`, which clears the contour still waiting in `work`.
            if (!L.flush()) return false;
            if (!L.work.reserve(L.count_ahead(at, limit_at))) {
                *L.why = fconv_text(FCONV_WHY_NO_MEMORY_CONTOURS, {L.src.path()});
                return false;
            }
            L.pending = true;
        }
        L.work.add(kind, clamp_i32(px), clamp_i32(py));
        const int percent = int(r * 50 / limit);
        if (percent != shown) fconv_progress(shown = percent);
    }
    // The last contour has no start record after it to flush it.
    return L.flush();
}

void second_pass(IkLogo& L, FconvLogo* logo)
{
    float px = float(INT32_MIN), py = float(INT32_MIN);
    int32_t pk = 0;
    int paths = 0, shown = -1;
    for (int32_t i = 0; i < L.records; ++i) {
        OutlineRecord rec;
        if (!logo_read_record(L.temp.fp(), i, &rec)) break;
        const float x = float(rec.x * UNIT), y = float(rec.y * UNIT);
        // At an unchanged position a spline point, or whatever follows a move, is left out.
        // Otherwise the new point takes the place of the earlier one, so its kind wins.
        if (x == px && y == py) {
            if (rec.kind == OUT_SPLINE || pk == OUT_MOVE) continue;
            fconv_logo_drop_last(logo);
        } else if (rec.kind == OUT_MOVE && pk == OUT_MOVE) {
            // A start followed directly by another start has no points, so it is removed and its
            // path is uncounted.
            fconv_logo_drop_last(logo);
            --paths;
        }
        fconv_logo_add_point(logo, int16_t(rec.kind), x, y);
        if (rec.kind == OUT_MOVE) ++paths;
        px = x;
        py = y;
        pk = rec.kind;
        const int percent = 50 + int(int64_t(i) * 50 / L.records);
        if (percent != shown) fconv_progress(shown = percent);
    }
    // The count is stored in 16 bits and stops at 65535 instead of wrapping.
    put_le16(logo->bytes.data() + 16, uint16_t(std::min(paths, 65535)));
}

}  // namespace

int fconv_ik_logo(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    IkLogo L;
    L.why = why;
    if (!L.temp.fp()) {
        *why = fconv_string(FCONV_WHY_NO_TEMP);
        return FCONV_ERR_TARGET;
    }
    if (!L.src.load(source, why)) return FCONV_ERR_SOURCE;
    if (!first_pass(L)) return FCONV_ERR_SOURCE;
    FconvLogo logo;
    fconv_logo_begin(&logo);
    second_pass(L, &logo);
    // Also reached when the file has no kept records or its contours had fewer than three points.
    if (fconv_logo_count(logo) == 0) {
        *why = fconv_damaged(L.src.path(), FCONV_DAMAGE_NO_CONTOUR);
        return FCONV_ERR_SOURCE;
    }
    fconv_logo_segments(&logo, FCONV_SIZE_FROM_MAX);
    fconv_logo_preview(&logo, FCONV_PREVIEW_W, FCONV_PREVIEW_H);
    fconv_progress(100);
    return fconv_write_logo(target, logo, why) == 0 ? 0 : FCONV_ERR_TARGET;
}
