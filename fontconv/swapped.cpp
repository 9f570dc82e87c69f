// The program's own fonts and logos in big-endian byte order, as another
// platform wrote them: every field read in its width and written back in
// the usual order; a logo gets its path index and preview anew.
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/fconvlogos.h"
#include "fontconv/fconvtype.h"
#include "platform/os/bytes.h"

#include <algorithm>

// Both converters load the whole source into memory, build the result there and write the target
// as their last step, so a source error returns before any writing starts. The font path leaves
// the byte order to fnt_read and then repacks the points. The logo path turns the header's fields
// around in place, feeds the points one by one to fconv_logo_add_point, and lets the segments and
// the preview follow once all points are in. On a source error the reason goes to *why.
int fconv_swapped_font(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    const std::string path = fconv_swapped_source(source, ".FNT");
    FconvSource src;
    if (!src.load(path, why)) return FCONV_ERR_SOURCE;
    BufferReader in(src.data(), src.size());
    FntFile f;
    std::string reason;
    if (!fnt_read(in, FNT_BIG_ENDIAN, &f, &reason)) {
        *why = fconv_damaged(path, reason);
        return FCONV_ERR_SOURCE;
    }
    fconv_progress(40);
    // The points of each character one after the other, in character order.
    std::vector<FntPoint> points;
    for (size_t s = 0; s < f.index.size(); ++s) {
        FntCharRecord& r = f.index[s];
        // A character without points keeps its record as it was read and adds nothing to the new
        // array.
        if (r.point_count <= 0 || r.first_point <= 0) continue;
        const size_t first = size_t(r.first_point - 1);
        // Only the start of a character must fit the signed 16-bit field, so the check looks at
        // the next start and not at the end of the run.
        if (points.size() + 1 > 32767) {
            *why = fconv_damaged(path, FCONV_DAMAGE_TOO_MANY_POINTS);
            return FCONV_ERR_SOURCE;
        }
        // Starts count from 1: a record with start 5 and count 3 copies elements 4 to 6, and gets
        // start 1 if it is the first with points. Characters that shared points each get their own
        // copy.
        r.first_point = int16_t(points.size() + 1);
        points.insert(points.end(), f.points.begin() + long(first),
                      f.points.begin() + long(first + size_t(r.point_count)));
        fconv_progress(40 + int(59 * s / f.index.size()));
    }
    f.points = std::move(points);
    fconv_progress(100);
    return fconv_write_font(target, f, why) == 0 ? 0 : FCONV_ERR_TARGET;
}

namespace {

constexpr int HEADER = FCONV_LOGO_HEADER;
// The header's fields by offset and width; bytes 60..127 are copied.
constexpr struct {
    // No entry covers bytes 30 and 31, so the swap leaves them alone.
    int at, width;
} LOGO_FIELDS[] = {{0, 4},  {4, 2},  {6, 2},  {8, 4},  {12, 4}, {16, 2}, {18, 4}, {22, 2}, {24, 4},
                   {28, 2}, {32, 4}, {36, 4}, {40, 4}, {44, 4}, {48, 4}, {52, 4}, {56, 4}};

void swap_field(uint8_t* p, int width)
{
    std::reverse(p, p + width);
}

}  // namespace

int fconv_swapped_logo(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    const std::string path = fconv_swapped_source(source, ".LGO");
    FconvSource src;
    if (!src.load(path, why)) return FCONV_ERR_SOURCE;
    if (src.size() < size_t(HEADER)) {
        *why = fconv_damaged(path, FCONV_DAMAGE_SHORT_HEADER);
        return FCONV_ERR_SOURCE;
    }
    FconvLogo logo;
    logo.bytes.assign(src.data(), src.data() + HEADER);
    for (const auto& fld : LOGO_FIELDS) swap_field(logo.bytes.data() + fld.at, fld.width);
    // Readable as little-endian only after the swap above. Both values are kept in locals because
    // the header fields are overwritten before the loop that needs them.
    const uint32_t count = get_le32(logo.bytes.data() + 8), from = get_le32(logo.bytes.data() + 12);
    // The product is formed in 64 bits, so a huge count cannot wrap round and pass the test.
    if (!src.has(from, uint64_t(count) * FCONV_LOGO_POINT)) {
        *why = fconv_damaged(path, FCONV_DAMAGE_POINTS_BEYOND);
        return FCONV_ERR_SOURCE;
    }
    fconv_progress(10);
    // The buffer holds nothing but the header here, so the count restarts at 0 and the points
    // begin right behind it.
    put_le32(logo.bytes.data() + 8, 0);
    put_le32(logo.bytes.data() + 12, HEADER);
    int paths = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = src.data() + from + uint64_t(i) * FCONV_LOGO_POINT;
        const int16_t kind = int16_t(get_be16(p));
        fconv_logo_add_point(&logo, kind, get_be_f32(p + 2), get_be_f32(p + 6));
        if (kind == 1) ++paths;
        if (i % 50 == 0) fconv_progress(10 + int(59 * uint64_t(i) / count));
    }
    // The field has 16 bits: without the limit, 70000 paths would be stored as 4464.
    put_le16(logo.bytes.data() + 16, uint16_t(std::min(paths, 65535)));
    // Clears bytes 28 to 35, among them the two that the field table leaves out.
    put_le32(logo.bytes.data() + 28, 0);
    put_le32(logo.bytes.data() + 32, 0);
    fconv_progress(70);
    fconv_logo_segments(&logo, 0);
    fconv_progress(90);
    fconv_logo_preview(&logo, FCONV_PREVIEW_W, FCONV_PREVIEW_H);
    fconv_progress(100);
    return fconv_write_logo(target, logo, why) == 0 ? 0 : FCONV_ERR_TARGET;
}
