// Blend files: the gradient editor's stops written to and read from a
// ".cbl" file, with the picture of the blend behind them.
#include "colour/blend.h"

#include "core/log.h"
#include "platform/draw/dc.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Failures of writing and reading, by the step that failed.
enum : int {
    STEP_LEAD = -1,
    STEP_OFFSETS = -2,
    STEP_SIZES = -3,
    STEP_HEADER = -4,
    STEP_STOPS = -5,
    STEP_PICTURE_OFFSET = -6,
    STEP_REFUSED = -7,
};

bool put32(FILE* f, int32_t v)
{
    uint8_t b[4];
    put_le32(b, uint32_t(v));
    return std::fwrite(b, 1, 4, f) == 4;
}

bool seek_to(FILE* f, long pos)
{
    return pos >= 0 && std::fseek(f, pos, SEEK_SET) == 0;
}

// Id, version and the two offsets: place-holders first, then the offset of
// the sizes at 8; the file is left at the sizes.
int write_lead(FILE* f)
{
    if (!put32(f, GRAD_DATA_ID) || !put32(f, GRAD_VERSION)) return STEP_LEAD;
    const long at_sizes_offset = std::ftell(f);
    if (at_sizes_offset < 0 || !put32(f, BLEND_OFFSET_MARK)) return STEP_OFFSETS;
    if (!put32(f, BLEND_PICTURE_MARK)) return STEP_OFFSETS;
    const long sizes = std::ftell(f);
    if (sizes < 0 || !seek_to(f, at_sizes_offset) || !put32(f, int32_t(sizes)) || !seek_to(f, sizes))
        return STEP_OFFSETS;
    return 0;
}

// The two record sizes, the header and stops 1..n.
int write_records(FILE* f, const GradWork& w)
{
    const int64_t n = int64_t(w.head.stop_count) + w.head.marker_count;
    if (w.head.stop_count < 0 || w.head.marker_count < 0 || n > w.count()) return STEP_STOPS;
    if (!put32(f, GRAD_HEADER_SIZE) || !put32(f, GRAD_STOP_SIZE)) return STEP_SIZES;
    ByteWriter out;
    grad_header_write(out, w.head);
    if (!out.write_to(f)) return STEP_HEADER;
    for (int64_t i = 1; i <= n; ++i) {
        out.clear();
        grad_stop_write(out, w.stops[size_t(i)]);
        if (!out.write_to(f)) return STEP_STOPS;
    }
    return 0;
}

// The end of the stops becomes the picture offset at 12; the file is left
// there.
int write_picture_offset(FILE* f, long at_picture_offset)
{
    const long end = std::ftell(f);
    if (end < 0 || !seek_to(f, at_picture_offset) || !put32(f, int32_t(end)) || !seek_to(f, end))
        return STEP_PICTURE_OFFSET;
    return 0;
}

// A record of `stored` bytes read into `size` bytes: the rest zero when it
// is shorter, its tail skipped when it is longer.
bool read_record(ByteSource& r, int32_t stored, std::vector<uint8_t>& buf, size_t size)
{
    buf.assign(size, 0);
    const size_t take = std::min(size_t(stored), size);
    if (!r.bytes(buf.data(), take)) return false;
    return size_t(stored) <= size || r.skip(uint64_t(stored) - size);
}

struct BlendSizes {
    int32_t header = 0;
    int32_t stop = 0;
};

// Id, version, offsets and sizes; refused for another id or negative sizes.
int read_lead(ByteSource& r, BlendSizes* s)
{
    int32_t id = 0, version = 0, sizes_at = 0, picture_at = 0;
    r.le_i32(id), r.le_i32(version), r.le_i32(sizes_at), r.le_i32(picture_at);
    if (!r.ok()) return STEP_LEAD;
    if (id != GRAD_DATA_ID) return STEP_REFUSED;
    r.le_i32(s->header), r.le_i32(s->stop);
    if (!r.ok()) return STEP_SIZES;
    return s->header < 0 || s->stop < 0 ? STEP_REFUSED : 0;
}

// The header and stops into `next`; the counts are checked against what
// the file holds before the stop array is sized.
int read_records(ByteSource& r, const BlendSizes& s, GradWork* next)
{
    std::vector<uint8_t> buf;
    if (!read_record(r, s.header, buf, GRAD_HEADER_SIZE)) return STEP_HEADER;
    BufferReader hr(buf.data(), buf.size());
    if (!grad_header_read(hr, next->head)) return STEP_HEADER;
    const int64_t n = int64_t(next->head.stop_count) + next->head.marker_count;
    if (next->head.stop_count < 0 || next->head.marker_count < 0) return STEP_REFUSED;
    if (n > 0 && (s.stop == 0 || !r.fits(uint64_t(n), uint64_t(s.stop)))) return STEP_REFUSED;
    next->stops.assign(size_t(n) + 1, GradientStop{});
    for (int64_t i = 1; i <= n; ++i) {
        if (!read_record(r, s.stop, buf, GRAD_STOP_SIZE)) return STEP_STOPS;
        BufferReader sr(buf.data(), buf.size());
        if (!grad_stop_read(sr, next->stops[size_t(i)])) return STEP_STOPS;
    }
    return 0;
}

int32_t selected_stop_id(const GradWork& w)
{
    for (int i = 1; i <= w.count(); ++i)
        if (w.stops[size_t(i)].selected) return w.stops[size_t(i)].id;
    return 0;
}

}  // namespace

int grad_write_blend(FILE* f, DocContext* ctx, const GradWork* work)
{
    if (!f || !work) return 0;
    int step = write_lead(f);
    if (step == 0) step = write_records(f, *work);
    if (step == 0) step = write_picture_offset(f, BLEND_PICTURE_AT);
    if (step != 0) {
        log_trace("Blend not written, step %d", step);
        return 0;
    }
    if (grad_write_blend_preview(f, ctx, work) != 0) log_trace("Preview konnte nicht angelegt werden!");
    return 1;
}

int grad_read_blend(FILE* f, GradWork* work, int32_t* selected_id)
{
    if (!f || !work) return 0;
    FileReader r(f);
    BlendSizes sizes;
    GradWork next;
    int step = read_lead(r, &sizes);
    if (step == 0) step = read_records(r, sizes, &next);
    if (step != 0) {
        log_trace("Blend not read, step %d", step);
        return 0;
    }
    // The stops and their counts come from the file; the mode, its
    // parameters and the stop-array field stay the editor's.
    next.head.mode = work->head.mode;
    std::copy(std::begin(work->head.param), std::end(work->head.param), next.head.param);
    next.head.stop_array = work->head.stop_array;
    *work = std::move(next);
    if (selected_id) *selected_id = selected_stop_id(*work);
    return 1;
}

ImageHandle grad_read_blend_preview(const char* path)
{
    FILE* f = path ? os_fopen(path, "rb") : nullptr;
    if (!f) return -1;
    FileReader r(f);
    int32_t at = -1;
    ImageHandle image = -1;
    if (r.seek(BLEND_PICTURE_AT) && r.le_i32(at) && at >= 0 && r.seek(uint64_t(at))) image = bmp_read_dib(f);
    std::fclose(f);
    return image;
}

int grad_write_blend_preview(FILE* f, DocContext* ctx, const GradWork* work)
{
    const ImageHandle image = grad_blend_picture(ctx, work);
    if (image < 0) return -1;
    const int rc = f ? bmp_write_dib(f, image) : -20;
    bmp_free(image);
    if (rc == -10) return -10;
    return rc == 0 ? 0 : -20;
}

ImageHandle grad_blend_picture(DocContext* ctx, const GradWork* work)
{
    if (!work) return -1;
    DrawDC* dc = dc_create_memory(GRAD_SWATCH_SIZE, GRAD_SWATCH_SIZE);
    if (!dc) return -1;
    // The first row of the mode table draws every blend's picture.
    const int rc = grad_modes[GRAD_LINEAR].render(ctx, nullptr, work, GRADF_SWATCH, dc);
    const ImageHandle image = rc == 0 ? bmp_from_ddb(dc_surface(dc)) : -1;
    dc_free(dc);
    return image;
}

int grad_save_blend(const char* path, DocContext* ctx, const GradWork* work)
{
    OsReplace rep;
    if (!path || !*path || !work || !os_replace_begin(path, &rep)) return 0;
    FILE* f = os_replace_stream(&rep);
    if (!f) {
        os_replace_abandon(&rep);
        return 0;
    }
    bool good = grad_write_blend(f, ctx, work) == 1;
    good = std::fflush(f) == 0 && !std::ferror(f) && good;
    good = std::fclose(f) == 0 && good;
    if (!good) {
        os_replace_abandon(&rep);
        return 0;
    }
    return os_replace_commit(&rep) ? 1 : 0;
}

int grad_open_blend(const char* path, GradWork* work, int32_t* selected_id)
{
    FILE* f = path ? os_fopen(path, "rb") : nullptr;
    if (!f) return -1;
    const int rc = grad_read_blend(f, work, selected_id);
    std::fclose(f);
    return rc;
}
