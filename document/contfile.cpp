// Contours of point files.
#include "document/contfile.h"

#include "core/log.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "geometry/contour.h"
#include "geometry/layerops.h"
#include "geometry/polybool.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// The header bytes that a contour file carries along from its source file.
struct HeaderTail {
    uint8_t bytes[VECFILE_HEADER_SIZE] = {};
};

// The contour file's header: magic, version, the running count, zeros in
// the first box block and the source header's remaining bytes.
bool write_contour_header(FILE* f, int32_t count, const HeaderTail& tail)
{
    uint8_t h[VECFILE_HEADER_SIZE];
    vecfile_header_fresh(h, count, 0, 0, 0, 0);
    vecfile_header_keep_tail(h, tail.bytes);
    long at = std::ftell(f);
    bool ok = vecfile_write_header_bytes(f, h) == 0;
    if (at >= 0) std::fseek(f, at, SEEK_SET);
    return ok;
}

void contour_points(DocObject* obj, std::vector<PathPoint>& pts, HeaderTail tail, int16_t new_file, int16_t unite);
bool oriented_source(const char* source, std::vector<PathPoint>& pts, HeaderTail& tail);

// A path of the program's temporary directory when the name has none.
std::string full_path(const char* name)
{
    if (std::strchr(name, '/')) return name;
    return std::string(app_dir_table[DIR_TEMP]) + name;
}

// Splits the points into loops at every move and brings them into the
// orientation rule.
bool orient_points(std::vector<PathPoint>& pts, double tolerance)
{
    PathLayer* layer = layr_new(4);
    if (!layer) return false;
    bool ok = true;
    size_t i = 0;
    while (i < pts.size() && ok) {
        size_t j = i + 1;
        while (j < pts.size() && pt_kind(pts[j].code) != PT_MOVE) ++j;
        ok = layr_append_points(layer, pts.data() + i, int(j - i));
        i = j;
    }
    if (ok) {
        LayerRequest req{LAYRO_ORIENT, layer};
        layr_orient(&req, tolerance);
        std::vector<PathPoint> out;
        const int n = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int k = 0; k < n; ++k) {
            PointPool* p = layr_pool(layer, k);
            const int c = pool_query(p, POOLQ_COUNT, nullptr);
            out.insert(out.end(), pool_points(p), pool_points(p) + c);
        }
        pts.swap(out);
    }
    layr_free(layer);
    return ok;
}

// The loops of the points, each a path of the layer: a loop runs from a
// move to a close, to the point before the next move, or to the end. A
// loop whose end lies within the tolerance of its start (in x and in y)
// ends on its start exactly, so that the engine joins the corner there;
// any other stays open. Loops of fewer than two points are left out. Null
// when memory ran out.
PathLayer* loops_layer(const std::vector<PathPoint>& pts, double tolerance)
{
    PathLayer* layer = layr_new(4);
    bool ok = layer != nullptr;
    size_t i = 0;
    while (ok && i < pts.size()) {
        size_t j = i + 1;
        while (j < pts.size() && pt_kind(pts[j].code) != PT_MOVE && pt_kind(pts[j - 1].code) != PT_CLOSE) ++j;
        std::vector<PathPoint> loop(pts.begin() + long(i), pts.begin() + long(j));
        i = j;
        if (loop.size() < 2) continue;
        for (PathPoint& p : loop) {
            p.code &= 0xFF;
            if (p.code == PT_CLOSE) p.code = PT_LINE;
        }
        loop.front().code = PT_MOVE;
        if (std::fabs(loop.back().x - loop.front().x) <= tolerance &&
            std::fabs(loop.back().y - loop.front().y) <= tolerance) {
            loop.back().x = loop.front().x;
            loop.back().y = loop.front().y;
        }
        ok = layr_append_points(layer, loop.data(), int(loop.size()));
    }
    if (!ok && layer) {
        layr_free(layer);
        layer = nullptr;
    }
    return layer;
}

// One point of the contour file, written and told to the debug trace.
bool put_point(FILE* f, const PathPoint& p)
{
    log_trace("Punktcode: %d  x: %10.3f  y: %10.3f", p.code, p.x, p.y);
    return vecfile_put_record(f, p);
}

// A path of the result into the contour file: a move, then its points as
// lines or spline points. A single segment, which the engine hands back as
// it came (it has no contour of its own), goes moved by the distance to
// the left of its direction. The points written, or VECFILE_ERR_WRITE.
int write_path(FILE* f, PointPool* pool, double d)
{
    const int n = pool_point_count(pool);
    std::vector<PathPoint> path(pool_points(pool), pool_points(pool) + n);
    if ((pool->flags & POOLF_NOT_OFFSET) && n == 2) {
        const double dx = path[1].x - path[0].x, dy = path[1].y - path[0].y, len = std::hypot(dx, dy);
        if (len > 0)
            for (PathPoint& p : path) {
                p.x -= dy / len * d;
                p.y += dx / len * d;
            }
    }
    for (int i = 0; i < n; ++i) {
        PathPoint p = path[size_t(i)];
        p.code &= 0xFF;
        if (i == 0)
            p.code = PT_MOVE;
        else if (p.code == PT_MOVE || p.code == 0 || p.code == PT_CROSSING)
            p.code = PT_LINE;
        if (!put_point(f, p)) return VECFILE_ERR_WRITE;
    }
    return n;
}

// The contour of the loops at distance d appended to the contour file:
// the layer offset of all loops together, their offset lines united by
// winding as for an object's outline in memory. The points written, or a
// negative code (no memory, a failed write).
int contour_distance(PathLayer* loops, double d, bool corners, double limit, FILE* f)
{
    OffsetParams req{};
    req.flags = corners ? OFFS_CORNERS : 0;
    req.layer = layr_clone(loops);
    req.distance = d;
    req.corner_limit = corners ? limit : 0;
    if (!req.layer) return VECFILE_ERR_MEMORY;
    PathLayer* source = req.layer;
    const int rc = contour_offset_layer(&req);
    layr_free(source);
    if (rc != 0 || !req.layer) return VECFILE_ERR_MEMORY;
    int written = 0;
    const int n = layr_pool_count(req.layer);
    for (int k = 0; k < n && written >= 0; ++k) {
        PointPool* p = layr_pool(req.layer, k);
        if (pool_point_count(p) < 2) continue;
        const int w = write_path(f, p, d);
        written = w < 0 ? w : written + w;
    }
    layr_free(req.layer);
    return written;
}

}  // namespace

void calcContour(DocObject* obj, const PathPoint* points, int32_t count, int16_t new_file, int16_t, int16_t,
                 int16_t unite)
{
    if (!obj) return;
    std::vector<PathPoint> pts;
    HeaderTail tail;
    try {
        if (count == -1) {
            if (obj->logo_ref_count <= 0 || !obj->logo_refs || obj->logo_index < 0 ||
                obj->logo_index >= obj->logo_ref_count)
                return;
            const char* name = obj->logo_refs[obj->logo_index].file;
            if (!name[0]) return;
            FILE* src = os_fopen(full_path(name).c_str(), "rb");
            if (!src) return;
            const int rc = vecfile_read(src, pts);
            if (rc == 0 && vecfile_read_header_bytes(src, tail.bytes, nullptr) != 0)
                std::memset(tail.bytes, 0, sizeof tail.bytes);
            std::fclose(src);
            if (rc != 0) {
                log_trace("calcContour: the point file %s cannot be read", name);
                return;
            }
        } else if (points && count > 0) {
            pts.assign(points, points + count);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    contour_points(obj, pts, tail, new_file, unite);
}

namespace {

// The contour file of the object, positioned at its end: made anew (at
// its contour path, else as a new temporary file whose name is stored
// there) or opened to append to; its point count so far into *total, and
// the header bytes it carries along into tail. Null when it cannot be had.
FILE* open_contour_file(DocObject* obj, int16_t new_file, HeaderTail& tail, int32_t* total)
{
    FILE* f = nullptr;
    if (new_file) {
        if (!obj->point_file[0]) {
            char name[256] = {};
            const int fd = sys_create_temp_file(name);
            if (fd < 0) {
                log_trace("calcContour: no temporary file for the contour");
                return nullptr;
            }
            ::close(fd);
            std::snprintf(obj->point_file, sizeof obj->point_file, "%s", name);
        }
        f = os_fopen(full_path(obj->point_file).c_str(), "w+b");
    } else if (obj->point_file[0]) {
        f = os_fopen(full_path(obj->point_file).c_str(), "r+b");
    }
    if (!f) {
        log_trace("calcContour: the contour file cannot be opened");
        return nullptr;
    }
    *total = 0;
    if (new_file) {
        write_contour_header(f, 0, tail);
    } else {
        VecFileHeader h;
        if (vecfile_read_header(f, &h) == 0) *total = h.count;
        HeaderTail keep;
        if (vecfile_read_header_bytes(f, keep.bytes, nullptr) == 0) tail = keep;
    }
    std::fseek(f, long(vecfile_record_offset(*total)), SEEK_SET);
    return f;
}

void contour_points(DocObject* obj, std::vector<PathPoint>& pts, HeaderTail tail, int16_t new_file, int16_t unite)
{
    if (pts.empty()) return;

    // Width 0 would make every loop open: the engine's own tolerance then.
    const double tolerance = obj->width > 0 ? obj->width / 240 : 1.0;
    if ((obj->flags2 & OBJF2_LOOP_CHECK) && !orient_points(pts, tolerance)) return;

    int32_t total = 0;
    FILE* f = open_contour_file(obj, new_file, tail, &total);
    if (!f) return;
    PathLayer* loops = loops_layer(pts, tolerance);
    if (!loops) {
        log_trace("calcContour: not enough memory for loopInfo !");
        std::fclose(f);
        return;
    }
    const bool corners = obj->contour_corner_limit != 0;
    const double limit = double(obj->contour_corner_angle);

    bool failed = false;
    for (int k = 0; k < 5 && !failed; ++k) {
        const double d = obj->contour_dist[k];
        if (std::fabs(d) <= 0.001) continue;
        const int n = contour_distance(loops, d, corners, limit, f);
        if (n < 0) {
            failed = true;
            break;
        }
        total += n;
        if (!write_contour_header(f, total, tail)) failed = true;
    }
    layr_free(loops);
    if (failed) log_trace("calcContour: the contour was abandoned (no memory or a failed write)");
    std::fflush(f);

    if (unite && !failed && total > 0) {
        const std::string path = full_path(obj->point_file);
        if (poly_unite_file_loops(&f, path.c_str(), -1, 0) < 0) log_trace("calcContour: the loops were not united");
    }
    if (f) std::fclose(f);
    obj->contour_dirty = 0;
}

// The source file of a contour read once and brought into form in memory:
// its loops marked by direction, their ends snapped and their directions
// turned into the orientation rule; the file then takes that form too (as
// far as it came when its loops cannot be told). false when the file
// cannot be read or written, its loops cannot be told, or it is no point
// file of the known layout.
bool oriented_source(const char* source, std::vector<PathPoint>& pts, HeaderTail& tail)
{
    FILE* f = os_fopen(source, "r+b");
    if (!f) return false;
    const int rc = vecfile_load(f, tail.bytes, pts);
    std::fclose(f);
    if (rc != 0) return false;
    bool changed = false;
    const int loops = vecfile_mark_points(pts, &changed);
    LoopInfo* infos = nullptr;
    const bool found = loops > 0 && loopinfos_of_points(pts, &infos, loops, 1.5, true, &changed) == 1;
    if (found) vecfile_orient_points(pts, infos, loops, 0, 0, &changed);
    loopinfo_free(infos);
    if (changed && vecfile_save_beside(source, tail.bytes, pts) != 0) return false;
    const uint64_t size = uint64_t(vecfile_record_offset(int64_t(pts.size())));
    return found && vecfile_parse_header(tail.bytes, VECFILE_HEADER_SIZE, size, nullptr) == 0;
}

}  // namespace

int32_t contour_tempfile(const char* source, char* contour_path, double distance, int16_t unite, void*)
{
    if (!source || !contour_path) return 0;
    contour_path[0] = '\0';
    std::vector<PathPoint> pts;
    HeaderTail tail;
    if (!oriented_source(source, pts, tail)) return 0;

    DocObject* obj = new (std::nothrow) DocObject();
    LogoRef* ref = new (std::nothrow) LogoRef();
    if (!obj || !ref) {
        delete obj;
        delete ref;
        return 0;
    }
    obj->contour_dist[0] = distance;
    obj->contour_corner_limit = 1;
    obj->contour_corner_angle = 30;
    obj->width = 240;
    obj->contour_on = 1;
    obj->contour_mode = 0;
    obj->contour_dirty = 1;
    std::snprintf(ref->file, sizeof ref->file, "%s", source);
    ref->index = -1;
    obj->logo_refs = ref;
    obj->logo_ref_count = 1;
    // The contour of the points in hand, as calcContour makes it from the
    // source file.
    contour_points(obj, pts, tail, 1, unite);

    int32_t count = 0;
    if (obj->point_file[0]) {
        const std::string path = full_path(obj->point_file);
        std::snprintf(contour_path, 256, "%s", path.c_str());
        FILE* c = os_fopen(path.c_str(), "r+b");
        if (c) {
            VecFileHeader h;
            if (vecfile_read_header(c, &h) == 0) count = h.count;
            geo_tempfile_mark_loops(c, -1, nullptr);
            std::fclose(c);
        }
    }
    delete ref;
    delete obj;
    return count;
}
