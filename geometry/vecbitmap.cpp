// A vector temporary file rendered into a picture (see vecbitmap.h).
#include "geometry/vecbitmap.h"

#include "core/syspict.h"
#include "core/tempfile.h"
#include "geometry/vecfile.h"
#include "platform/draw/dc.h"
#include "platform/os/osfile.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

// Keeps the low three bits of a code, so higher bits do not hide a loop start: 9 & 7 is 1.
constexpr int LOOP_KIND_MASK = 7;
// Pictures larger than this on a side are refused.
constexpr int MAX_SIDE = 16000;

std::string temp_path(const char* path)
{
    std::string p = path ? path : "";
    const char* dir = app_dir_table[DIR_TEMP];
    if (p.empty() || p[0] == '/' || !dir[0]) return p;
    std::string d = dir;
    if (d.back() != '/') d += '/';
    return d + p;
}

int pixel(double v)
{
    // Converting NaN or a value outside int's range is undefined, so non-finite values become 0
    // and the rest are clamped before truncation.
    if (!std::isfinite(v)) return 0;
    return int(std::fmax(-1e6, std::fmin(1e6, v)));
}

// Toggles each loop of the file into the mask. false when a read fails.
bool fill_loops(FILE* f, int32_t count, int height, const double origin[2], double scale, DcMask* mask)
{
    std::vector<DcPoint> loop;
    // Closes the loop by repeating its first pixel unless it already ends there, then toggles it.
    // A single point is dropped, while two distinct pixels become three points and still reach the
    // mask.
    auto flush = [&]() {
        if (loop.size() > 1 && (loop.back().h != loop.front().h || loop.back().v != loop.front().v))
            loop.push_back(loop.front());
        if (loop.size() > 2) dc_mask_polygon(mask, loop.data(), int(loop.size()));
        loop.clear();
    };
    if (std::fseek(f, VECFILE_HEADER_SIZE, SEEK_SET) != 0) return false;
    uint8_t rec[VECFILE_RECORD_SIZE];
    for (int32_t i = 0; i < count; i++) {
        if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) return false;
        PathPoint p;
        vecfile_decode_record(rec, &p);
        // A start record ends the loop before it; at the first record the loop is empty and
        // nothing is drawn.
        if ((p.code & LOOP_KIND_MASK) == 1) flush();
        try {
            // File y grows upward and pixel rows downward, hence the flip: with origin 0, scale 2
            // and height 100, the point (10, 10) lands on (21, 79).
            loop.push_back(DcPoint{pixel((p.x - origin[0]) * scale + 1), pixel(height - (p.y - origin[1]) * scale - 1)});
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // No start record follows the last loop, so it is toggled here.
    flush();
    return true;
}

}  // namespace

PICTURE sys_tempfile_bitmap(const char* path, int width, int height, bool fit, double origin[2], double* scale,
                            int* error)
{
    int dummy = 0;
    int& err = error ? *error : dummy;
    err = 0;
    if (!origin || !scale) return err = VECBMP_ERR_OPEN, nullptr;
    // Fitting takes two pixels off each side, so 3 is the least that leaves a positive extent.
    if (width < 3 || height < 3 || width > MAX_SIDE || height > MAX_SIDE) return err = VECBMP_ERR_IMAGE, nullptr;
    FILE* f = os_fopen(temp_path(path).c_str(), "rb");
    if (!f) return err = VECBMP_ERR_OPEN, nullptr;
    VecFileHeader h;
    if (vecfile_read_header(f, &h) != 0) {
        std::fclose(f);
        return err = VECBMP_ERR_OPEN, nullptr;
    }
    if (fit) {
        const double dx = h.max_x - h.min_x, dy = h.max_y - h.min_y;
        // The tighter side decides: a 200 x 50 box in 102 x 52 pixels gives min(0.5, 1) = 0.5. A
        // side without extent sets no limit, and if neither does, the scale becomes 1.
        double s = std::fmin(dx > 0 ? (width - 2) / dx : HUGE_VAL, dy > 0 ? (height - 2) / dy : HUGE_VAL);
        *scale = std::isfinite(s) ? s : 1.0;
        origin[0] = h.min_x;
        origin[1] = h.min_y;
    }
    DcMask* mask = dc_mask_create(width, height);
    // The dc is tried only once the mask exists, so a null dc below stands for either failure.
    DrawDC* dc = mask ? dc_create_memory(width, height) : nullptr;
    PICTURE pict = nullptr;
    if (!dc) {
        err = VECBMP_ERR_IMAGE;
    } else if (!fill_loops(f, h.count, height, origin, *scale, mask)) {
        err = VECBMP_ERR_MEMORY;
    } else {
        dc_mask_paint(dc, 0, 0, mask, 0x000000, DC_PAINT_THROUGH);
        pict = sys_pict_from_dc(dc);
        if (!pict) err = VECBMP_ERR_IMAGE;
    }
    dc_free(dc);
    dc_mask_free(mask);
    std::fclose(f);
    return pict;
}
