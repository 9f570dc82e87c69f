// Logo files: the point files of version 512 through which the geometry
// operations on files hand paths to the layer code and back.
#include "exchange/logo.h"

#include "core/pending.h"
#include "core/tempfile.h"
#include "geometry/pool.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int LOGO_POOL_ROOM = 100;
constexpr double CLOSED_WITHIN = 0.001;

// Relative names live in the temporary directory (when it is known);
// absolute ones stand as they are.
std::string resolve(const char* path)
{
    if (path[0] == '/' || !app_dir_table[DIR_TEMP][0]) return path;
    return std::string(app_dir_table[DIR_TEMP]) + path;
}

bool closed(const PathPoint& a, const PathPoint& b)
{
    return std::fabs(a.x - b.x) < CLOSED_WITHIN && std::fabs(a.y - b.y) < CLOSED_WITHIN;
}

// The records of one pool as they go to the file.
void pool_records(PointPool* pool, int flags, std::vector<PathPoint>& out)
{
    const int n = pool_query(pool, POOLQ_COUNT, nullptr);
    if (n <= 0) return;
    const PathPoint* p = pool_points(pool);
    const size_t first = out.size();
    if (flags & 2) {
        const bool was_closed = closed(p[0], p[n - 1]);
        for (int i = 0; i < n; ++i)
            if (p[i].code != PT_SPLINE_FILL) out.push_back(p[i]);
        if (out.size() == first) return;
        if (was_closed && !closed(out[first], out.back()))
            out.push_back(PathPoint{PT_LINE, out[first].x, out[first].y});
        out.back().code = PT_LINE;
    } else {
        out.insert(out.end(), p, p + n);
    }
    out[first].code = PT_MOVE;
}

}  // namespace

PathLayer* logo_read(const char* path, uint8_t* header)
{
    if (!path || !*path) return nullptr;
    FILE* f = os_fopen(resolve(path).c_str(), "rb");
    if (!f) return nullptr;
    std::vector<PathPoint> pts;
    uint8_t head[LOGO_HEADER_SIZE];
    bool ok = vecfile_read(f, pts) == 0 && std::fseek(f, 0, SEEK_SET) == 0 &&
              std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!ok) return nullptr;
    if (header) std::memcpy(header, head, sizeof head);

    PathLayer* layer = layr_new(4);
    if (!layer) return nullptr;
    PointPool* pool = nullptr;
    for (size_t i = 0; i < pts.size(); ++i) {
        PathPoint p = pts[i];
        if (i == 0) p.code = PT_MOVE;
        if (i == 0 || pt_kind(p.code) == PT_MOVE) {
            if (pool && layr_append_pool(layer, &pool) < 0) {
                pool_free(pool);
                return layer;
            }
            pool = pool_new(LOGO_POOL_ROOM);
            // Out of memory: the paths read so far are what the file gives.
            if (!pool) return layer;
        }
        if (pool_append_point(pool, &p) < 0) break;
    }
    if (pool && layr_append_pool(layer, &pool) < 0) pool_free(pool);
    return layer;
}

int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags)
{
    auto give_back = [&](int code) {
        if ((flags & 1) && layer) layr_free(layer);
        return code;
    };
    if (!path || !*path) return give_back(-1);

    // The records, one pool after the other.
    std::vector<PathPoint> pts;
    try {
        const int npools = layer ? layr_query(layer, LAYRQ_POOLS, nullptr) : 0;
        for (int i = 0; i < npools; ++i) {
            PointPool* pool = nullptr;
            if (layr_get_pool(layer, i, &pool) < 0 || !pool) continue;
            pool_records(pool, flags, pts);
        }
    } catch (const std::bad_alloc&) {
        return give_back(-3);
    }
    if (pts.size() > size_t(INT32_MAX / VECFILE_RECORD_SIZE)) return give_back(-3);

    const std::string name = (flags & 8) ? std::string(path) : resolve(path);
    FILE* f = os_fopen(name.c_str(), "r+b");
    if (!f) f = os_fopen(name.c_str(), "w+b");
    if (!f) return give_back(-1);

    // Count and box follow the records actually written; a caller's header
    // keeps its own bytes apart from the count.
    int rc = vecfile_write(f, pts.data(), int(pts.size()));
    if (rc == 0 && header) {
        uint8_t head[LOGO_HEADER_SIZE];
        std::memcpy(head, header, sizeof head);
        const uint32_t n = uint32_t(pts.size());
        head[6] = uint8_t(n);
        head[7] = uint8_t(n >> 8);
        head[8] = uint8_t(n >> 16);
        head[9] = uint8_t(n >> 24);
        if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(head, 1, sizeof head, f) != sizeof head ||
            std::fflush(f) != 0)
            rc = -2;
    }
    if (rc == 0 && !pts.empty() && geo_tempfile_mark_loops(f, -1, nullptr) != 1) rc = -2;
    if (std::fclose(f) != 0 && rc == 0) rc = -2;
    return give_back(rc == 0 ? 0 : -2);
}

// Not built yet: the painter of point data. Until it exists point data
// draw nothing.
void logo_draw_object(DocContext*, DocObject*)
{
    PENDING_COMPONENT("logo");
}

void logo_draw_tempfile(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("logo");
}
