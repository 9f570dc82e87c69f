// Logo files: the writers of layout 0x400 (point records and path index)
// and layout 0x500 (an object container), and the preview picture that a
// file of either layout may carry.
#include "exchange/logo.h"

#include "core/colour.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/tempfile.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"
#include "render/bitmaps/bmpimage.h"

#include <cairo.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Point records moved per read or write.
constexpr int RECORDS_PER_PIECE = 2048;
// Path-index entries held before they are written.
constexpr int ENTRIES_PER_BLOCK = 256;
// Flattening of logo_write_points: only paths that need it, three-point
// arcs and circles sampled (24 steps per arc, 16 points per circle).
constexpr uint32_t WRITE_FLATTEN = FLAT_CONSUME | FLAT_ARCS | FLAT_ARC_FIXED | FLAT_CIRCLES | FLAT_CIRCLE_FIXED;
// Room the imaging kit's encoder gets beyond the picture's size.
constexpr size_t PREVIEW_SLACK = 50000;
constexpr int BMP_FORMAT = 1;

bool has_dot(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// The file of a logo name in a directory of the logo list (the first when
// none is named); false for a name that is not a plain file name or a
// directory that is not on disk.
bool library_path(const char* name, const char* directory, std::string* out)
{
    if (!name || !font_name_is_plain(name)) return false;
    FontDir dir;
    const bool named = directory && *directory;
    if (font_dir_get(FONT_LIST_LOGOS, named ? directory : "", &dir, named ? 0 : 1) != 0) return false;
    if ((dir.flags & FONTDIR_VIRTUAL) || !dir.path[0]) return false;
    std::string file = dir.path;
    if (file.back() != '/') file += '/';
    file += name;
    if (!has_dot(name)) file += ".LGO";
    // A logo of the same name in another case is the one replaced.
    *out = os_path_any_case(file.c_str());
    return true;
}

// The logo directory of a library file is made on first use (a fresh
// install has none yet); false when it cannot be had.
bool make_library_dir(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    return slash != std::string::npos && sys_make_data_dir(file.substr(0, slash).c_str()) == 0;
}

// A file being written: a temporary point file written in place, or a
// library logo written beside the old one and put in its place at the end.
struct Target {
    bool replace = false;
    OsReplace rep;
    int fd = -1;

    bool commit()
    {
        if (replace) return os_replace_commit(&rep);
        const bool ok = ::close(fd) == 0;
        fd = -1;
        return ok;
    }
    void abandon()
    {
        if (replace) {
            os_replace_abandon(&rep);
        } else if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
    }
};

int open_target(char* path, const char* directory, int kind, Target* t)
{
    if (!path || (kind != LOGO_KIND_LIBRARY && kind != LOGO_KIND_TEMP)) return LOGO_ERR_NAME;
    if (kind == LOGO_KIND_LIBRARY) {
        std::string file;
        if (!library_path(path, directory, &file)) return LOGO_ERR_NAME;
        if (!make_library_dir(file) || !os_replace_begin(file.c_str(), &t->rep)) return LOGO_ERR_CREATE;
        t->replace = true;
        t->fd = t->rep.fd;
        return 0;
    }
    if (!path[0]) {
        char name[32];
        t->fd = sys_create_temp_file(name);
        if (t->fd < 0) return LOGO_ERR_TEMP;
        std::snprintf(path, LOGO_NAME_MAX, "%s", name);
        return 0;
    }
    std::string file = path;
    if (file[0] != '/') file = std::string(app_dir_table[DIR_TEMP]) + file;
    t->fd = os_open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return t->fd < 0 ? LOGO_ERR_TEMP : 0;
}

// Shows the share of paths written; false when the user cancelled.
bool show_progress(ProgressWindow* progress, int done, int total)
{
    if (!progress) return true;
    const int32_t percent = total > 0 ? int32_t(int64_t(done) * 100 / total) : 0;
    if (percent != progress->percent || done == 0) {
        progress->percent = percent;
        dlg_progress_update(progress);
    } else {
        xvt_app_process_pending_events();
    }
    return !progress->cancelled;
}

// Point records gathered and written at the file's position.
struct RecordOut {
    int fd;
    std::vector<uint8_t> bytes;
    int64_t records = 0;
    bool failed = false;

    void add(int16_t code, float x, float y)
    {
        uint8_t r[LOGO_POINT_SIZE];
        put_le16(r, uint16_t(code));
        put_le_f32(r + 2, x);
        put_le_f32(r + 6, y);
        bytes.insert(bytes.end(), r, r + LOGO_POINT_SIZE);
        ++records;
        if (bytes.size() >= size_t(RECORDS_PER_PIECE) * LOGO_POINT_SIZE) flush();
    }
    void flush()
    {
        if (!bytes.empty() && !os_write_full(fd, bytes.data(), bytes.size())) failed = true;
        bytes.clear();
    }
};

// One path flattened and written; false when memory ran out.
bool write_path(PointPool* pool, RecordOut& out)
{
    FlattenParams req{};
    req.flags = WRITE_FLATTEN;
    req.source = pool;
    req.arc_code = PT_SPLINE;
    req.circle_code = PT_SPLINE_CLOSED;
    PointPool* flat = pool_flatten(&req);
    if (!flat) {
        if (req.source) pool_free(req.source);
        return false;
    }
    const int n = pool_query(flat, POOLQ_COUNT, nullptr);
    const PathPoint* p = n > 0 ? pool_points(flat) : nullptr;
    for (int k = 0; p && k < n; ++k)
        out.add(k == 0 ? int16_t(PT_MOVE) : int16_t(pt_kind(p[k].code)), float(p[k].x), float(p[k].y));
    pool_free(flat);
    return true;
}

bool write_header(int fd, const LgoHeader& h)
{
    uint8_t head[LOGO_HEAD_LARGE];
    logo_header_encode(h, head);
    return os_write_at(fd, head, sizeof head, 0);
}

// The path index under construction.
struct IndexBuilder {
    int fd;
    int64_t at;  // where the next entries go
    std::vector<uint8_t> block;
    int32_t paths = 0;
    bool open = false;
    LgoPathEntry cur{};
    float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool failed = false;

    void close_path()
    {
        if (!open) return;
        box[0] = std::min(box[0], cur.min_x);
        box[1] = std::min(box[1], cur.min_y);
        box[2] = std::max(box[2], cur.max_x);
        box[3] = std::max(box[3], cur.max_y);
        uint8_t e[LOGO_PATH_ENTRY_SIZE];
        logo_path_entry_encode(cur, e);
        block.insert(block.end(), e, e + sizeof e);
        ++paths;
        open = false;
        if (block.size() >= size_t(ENTRIES_PER_BLOCK) * LOGO_PATH_ENTRY_SIZE) flush();
    }
    void start_path(int64_t behind_first)
    {
        close_path();
        cur = LgoPathEntry{0, int32_t(behind_first), FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        open = true;
    }
    void add(float x, float y)
    {
        ++cur.count;
        cur.min_x = std::min(cur.min_x, x);
        cur.min_y = std::min(cur.min_y, y);
        cur.max_x = std::max(cur.max_x, x);
        cur.max_y = std::max(cur.max_y, y);
    }
    void flush()
    {
        if (block.empty()) return;
        if (!os_write_at(fd, block.data(), block.size(), at)) failed = true;
        at += int64_t(block.size());
        block.clear();
    }
};

}  // namespace

int logo_write_index(int fd, LgoHeader* header, int flags)
{
    if (fd < 0 || !header) return LOGO_ERR_WRITE;
    struct stat st;
    if (::fstat(fd, &st) != 0) return LOGO_ERR_WRITE;
    LgoHeader& h = *header;
    const int64_t first = h.points_offset > 0 ? h.points_offset : LOGO_HEAD_LARGE;
    // A file that ends early gives the records it holds.
    const int64_t held = int64_t(st.st_size) > first ? (int64_t(st.st_size) - first) / LOGO_POINT_SIZE : 0;
    const int32_t count = int32_t(std::max<int64_t>(0, std::min<int64_t>(h.point_count, held)));

    IndexBuilder index{fd, first + int64_t(count) * LOGO_POINT_SIZE, {}};
    std::vector<uint8_t> piece(size_t(RECORDS_PER_PIECE) * LOGO_POINT_SIZE);
    for (int32_t i = 0; i < count;) {
        const int n = std::min(RECORDS_PER_PIECE, count - i);
        const int64_t at = first + int64_t(i) * LOGO_POINT_SIZE;
        if (os_read_at(fd, piece.data(), size_t(n) * LOGO_POINT_SIZE, at) != size_t(n) * LOGO_POINT_SIZE)
            return LOGO_ERR_WRITE;
        for (int k = 0; k < n; ++k, ++i) {
            const uint8_t* r = piece.data() + size_t(k) * LOGO_POINT_SIZE;
            if (i == 0 || pt_kind(int16_t(get_le16(r))) == PT_MOVE)
                index.start_path(first + int64_t(i + 1) * LOGO_POINT_SIZE);
            index.add(get_le_f32(r + 2), get_le_f32(r + 6));
        }
    }
    index.close_path();
    index.flush();
    if (index.failed) return LOGO_ERR_WRITE;

    h.point_count = count;
    h.points_offset = int32_t(first);
    h.index_offset = int32_t(first + int64_t(count) * LOGO_POINT_SIZE);
    h.path_count = uint16_t(index.paths);
    if (count > 0) {
        h.min_x = index.box[0];
        h.min_y = index.box[1];
        h.max_x = index.box[2];
        h.max_y = index.box[3];
    } else {
        h.min_x = h.min_y = h.max_x = h.max_y = 0;
    }
    if (flags & 1) {
        h.width = h.max_x - h.min_x;
        h.height = h.max_y - h.min_y;
    }
    return write_header(fd, h) ? 0 : LOGO_ERR_WRITE;
}

int logo_write_points(PathLayer* layer, char* path, const char* directory, int kind, LgoHeader* header,
                      ProgressWindow* progress, int flags)
{
    Target t;
    int rc = open_target(path, directory, kind, &t);
    if (rc != 0) {
        if (layer) layr_free(layer);
        return rc;
    }
    uint8_t zeros[LOGO_HEAD_LARGE] = {};
    RecordOut out{t.fd, {}};
    bool ok = ::lseek(t.fd, 0, SEEK_SET) == 0 && os_write_full(t.fd, zeros, sizeof zeros);

    bool cancelled = false;
    const int paths = layer ? layr_query(layer, LAYRQ_POOLS, nullptr) : 0;
    for (int i = 0; ok && i < paths; ++i) {
        if (!show_progress(progress, i, paths)) {
            cancelled = true;
            break;
        }
        PointPool* pool = nullptr;
        if (layr_get_pool(layer, 0, &pool) < 0 || !pool || layr_remove_pools(layer, 0, 1) < 0) break;
        ok = write_path(pool, out) && !out.failed;
        // More than the header's count can say: the file would lie.
        if (out.records > (INT32_MAX - LOGO_HEAD_LARGE) / LOGO_POINT_SIZE - 1) ok = false;
    }
    if (layer) layr_free(layer);
    out.flush();
    if (cancelled) {
        // A library logo stays as it was; a temporary file keeps what was
        // written and no header.
        t.abandon();
        return LOGO_CANCELLED;
    }
    if (!ok || out.failed) {
        t.abandon();
        return LOGO_ERR_WRITE;
    }

    LgoHeader h;
    logo_init_header(&h);
    h.point_count = int32_t(out.records);
    h.path_count = uint16_t(paths);
    h.index_offset = int32_t(LOGO_HEAD_LARGE + out.records * LOGO_POINT_SIZE);
    const bool keep_size = (flags & 1) && header;
    if (keep_size) {
        h.width = header->width;
        h.height = header->height;
    }
    // A reused temporary file may have been longer: the index ends it.
    ok = ::ftruncate(t.fd, off_t(h.index_offset)) == 0 && logo_write_index(t.fd, &h, keep_size ? 0 : 1) == 0;
    if (!ok) {
        t.abandon();
        return LOGO_ERR_WRITE;
    }
    if (!t.commit()) return LOGO_ERR_WRITE;
    if (header) *header = h;
    return 0;
}

bool logo_write_objects_fd(OutlineContainer* container, int fd)
{
    DRect box{};
    if (cnta_query(container, CNTAQ_BBOX, &box) != 0) box = DRect{};
    LgoHeader h{};
    h.version = LOGO_VERSION_OBJECTS;
    h.point_count = cnta_query(container, CNTAQ_POINTS, nullptr);
    h.path_count = uint16_t(cnta_query(container, CNTAQ_POOLS, nullptr));
    h.index_offset = LOGO_HEAD_LARGE;
    h.min_x = float(box.left);
    h.min_y = float(box.bottom);
    h.max_x = float(box.right);
    h.max_y = float(box.top);
    h.width = float(box.right - box.left);
    h.height = float(box.top - box.bottom);
    return write_header(fd, h) && ::lseek(fd, LOGO_HEAD_LARGE, SEEK_SET) == LOGO_HEAD_LARGE &&
           cnta_write(container, fd) == 0;
}

int logo_write_objects(OutlineContainer* container, const char* name, const char* directory, std::string* path_out)
{
    std::string file;
    if (!container || !library_path(name, directory, &file)) return LOGO_ERR_NAME;
    DRect box{};
    if (cnta_query(container, CNTAQ_BBOX, &box) != 0) box = DRect{};
    cnta_translate(container, -box.left, -box.bottom);


    OsReplace r;
    if (!make_library_dir(file) || !os_replace_begin(file.c_str(), &r)) return LOGO_ERR_CREATE;
    if (!logo_write_objects_fd(container, r.fd)) {
        os_replace_abandon(&r);
        return LOGO_ERR_WRITE;
    }
    if (!os_replace_commit(&r)) return LOGO_ERR_WRITE;
    if (path_out) *path_out = file;
    return 0;
}

// ---------------------------------------------------------------- preview

namespace {

// The image as the bytes of a BMP file image; empty when it cannot be
// encoded.
std::vector<uint8_t> dib_bytes(ImageHandle image)
{
    std::vector<uint8_t> out;
    const int64_t size = bmp_dib_size(image);
    if (size <= 0) return out;
    try {
        out.assign(size_t(size) + PREVIEW_SLACK, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (IMG_save_bitmap_mem(image, out.data(), out.size(), BMP_FORMAT) < size) return {};
    out.resize(size_t(size));
    return out;
}

// The path with its extension replaced by ".BMP".
std::string bmp_name(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot) + ".BMP";
    return path + ".BMP";
}

// Appends the picture to a file of a 128-byte-header layout; a picture
// already at the file's end gives way to the new one.
void append_preview(const char* path, const std::vector<uint8_t>& dib)
{
    const int fd = os_open(path, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return;
    uint8_t head[LOGO_HEAD_LARGE];
    struct stat st;
    LgoHeader h{};
    bool ok = ::fstat(fd, &st) == 0 && os_read_at(fd, head, sizeof head, 0) == sizeof head &&
              std::memcmp(head, "ssQQ", 4) == 0;
    if (ok) logo_header_decode(head, &h);
    ok = ok && (h.version == LOGO_VERSION_POINTS || h.version == LOGO_VERSION_OBJECTS);
    int64_t at = int64_t(st.st_size);
    if (ok && h.preview_offset >= LOGO_HEAD_LARGE && int64_t(h.preview_offset) + h.preview_size == at)
        at = h.preview_offset;
    ok = ok && at + int64_t(dib.size()) <= INT32_MAX;
    if (ok && os_write_at(fd, dib.data(), dib.size(), at) && ::ftruncate(fd, off_t(at + int64_t(dib.size()))) == 0) {
        h.preview_size = int32_t(dib.size());
        h.preview_offset = int32_t(at);
        if (!write_header(fd, h)) log_printf("logo preview: the header of %s was not rewritten", path);
    } else if (ok) {
        // Nothing half-written stays behind the file's old end.
        if (::ftruncate(fd, st.st_size) != 0) log_printf("logo preview: %s could not be restored", path);
    }
    ::close(fd);
}

}  // namespace

int logo_preview_from_objects(OutlineContainer* container, const char* path, int width, int height, int separate)
{
    if (!path || !*path) return 1;
    int64_t size = 0;
    const ImageHandle image = cnta_render_dib(width, height, 24, &size, container);
    if (image < 0) return 1;
    const std::vector<uint8_t> dib = dib_bytes(image);
    bmp_free(image);
    if (dib.empty()) return 1;
    if (separate) {
        const std::string file = bmp_name(path);
        if (!os_replace_file(file.c_str(), dib.data(), dib.size()))
            log_printf("logo preview: %s could not be written", file.c_str());
    } else {
        append_preview(path, dib);
    }
    return 1;
}

namespace {

struct Fit {
    double scale, min_x, min_y;
    int dx, dy, height;

    int px(double x) const { return int((x - min_x) * scale) + dx; }
    int py(double y) const { return height - int(scale * (y - min_y)) - dy; }
};

// The paths of a layer as one polygon set in pixels: paths of more than two
// points, equal neighbours dropped, those keeping more than one pixel.
void layer_polygons(cairo_t* cr, PathLayer* layer, const Fit& fit)
{
    const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
    for (int j = 0; j < pools; ++j) {
        PointPool* pool = nullptr;
        if (layr_get_pool(layer, j, &pool) < 0 || !pool) continue;
        const int n = pool_query(pool, POOLQ_COUNT, nullptr);
        if (n <= 2) continue;
        const PathPoint* p = pool_points(pool);
        std::vector<std::pair<int, int>> px;
        for (int k = 0; k < n; ++k) {
            const std::pair<int, int> q{fit.px(p[k].x), fit.py(p[k].y)};
            if (px.empty() || px.back() != q) px.push_back(q);
        }
        if (px.size() < 2) continue;
        cairo_move_to(cr, px[0].first + 0.5, px[0].second + 0.5);
        for (size_t k = 1; k < px.size(); ++k) cairo_line_to(cr, px[k].first + 0.5, px[k].second + 0.5);
        cairo_close_path(cr);
    }
}

}  // namespace

int32_t cnta_render_dib(int width, int height, int bits, int64_t* size, OutlineContainer* container)
{
    if (size) *size = 0;
    if (!container) return RENDER_DIB_NO_CONTAINER;
    if (bits != 24) return RENDER_DIB_DEPTH;
    if (width <= 0 || height <= 0) return RENDER_DIB_SURFACE;
    DRect box{};
    if (cnta_query(container, CNTAQ_BBOX, &box) != 0) return RENDER_DIB_EMPTY_BOX;
    const double bw = std::fabs(box.right - box.left), bh = std::fabs(box.top - box.bottom);
    if (!(bw > 0) || !(bh > 0) || !std::isfinite(bw) || !std::isfinite(bh)) return RENDER_DIB_EMPTY_BOX;
    const double s = std::min(width / bw, height / bh);
    const Fit fit{s,
                  std::min(box.left, box.right),
                  std::min(box.bottom, box.top),
                  int((width - s * bw) / 2),
                  int((height - s * bh) / 2),
                  height};

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return RENDER_DIB_SURFACE;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cr, 1.0);
    const int layers = cnta_query(container, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < layers; ++i) {
        PathLayer* layer = nullptr;
        if (cnta_get_layer(container, i, &layer) < 0 || !layer) continue;
        ColorSpec spec{};
        layr_get_colour(layer, &spec);
        int32_t rgb = 0;
        col_spec_to_rgb(&spec, &rgb);
        cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_new_path(cr);
        layer_polygons(cr, layer, fit);
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const ImageHandle image = bmp_from_ddb(surface);
    cairo_surface_destroy(surface);
    if (image < 0) return RENDER_DIB_IMAGE;
    if (size) *size = bmp_dib_size(image);
    return image;
}
