// The writer of the allied plot file (.ZEI): it collects the outlines of
// every exported object, merges them by colour, places each colour layer at
// a fixed origin and writes a binary file of 6-byte text tokens and 16-bit
// path records (signed, little-endian), padded to 512-byte blocks.
//
// Layout: per layer a 162-byte header, the start record, its path records
// and the layer end; then the file end and zero bytes up to the next
// multiple of 512. A path record is 11, n, 0 and one point record per
// point: kind and the move from the current position in hundredths of a
// millimetre, short (kind, dx, dy) or long (kind + 10, dx high, dx low,
// kind + 10, dy high, dy low) when a move does not fit 16 bits.
#include "exchange/expfile.h"
#include "exchange/expvec.h"
#include "exchange/expwriters.h"
#include "exchange/zei.h"
#include "geometry/cntacmd.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "plot/plot.h"
#include "render/out.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t ZEI_HEADER_SIZE = 162;
constexpr double ZEI_ORIGIN = 10.0;     // lower left corner of a placed layer (mm)
constexpr double ZEI_MARGIN = 20.0;     // added to a layer's width and height
constexpr double ZEI_ORIENT_TOLERANCE = 0.05;
constexpr int ZEI_BLOCK = 512;

// The writer's state of one export, in the export's user record.
struct ZeiState {
    int32_t layers;   // number of layers written
    int32_t counter;  // numbers the layers from 1
    int32_t written;  // bytes written
    int32_t path_running;
    double x, y;  // current position (mm)
    int32_t unused;
    OutlineContainer* collected;
    ZeiBytes* header;
};

ZeiState* state_of(void* u)
{
    auto* user = static_cast<ExportUser*>(u);
    return user ? static_cast<ZeiState*>(user->allied) : nullptr;
}

// Sends the bytes through the export's byte sink.
void send(ZeiState* s, const ZeiBytes& bytes)
{
    if (bytes.empty() || exp_state.aborted || !plot_job().hooks.drv_send) return;
    if (plot_job().hooks.drv_send(nullptr, reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<int32_t>(bytes.size())) >= 0)
        s->written += static_cast<int32_t>(bytes.size());
}

void zei_begin_document(DocContext*, void* u)
{
    auto* user = static_cast<ExportUser*>(u);
    auto* s = new (std::nothrow) ZeiState{};
    if (!s) return;
    s->header = new (std::nothrow) ZeiBytes();
    s->collected = cnta_new(4);
    if (!s->header || !s->collected) {
        delete s->header;
        if (s->collected) cnta_free(s->collected);
        delete s;
        return;
    }
    user->allied = s;
}

void zei_begin_object(DocContext*, void* u, OutlineContainer* c)
{
    ZeiState* s = state_of(u);
    if (!s || exp_state.aborted) return;
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* copy = layr_clone(cnta_layer(c, i));
        if (copy && cnta_append_layer(s->collected, &copy) < 0) layr_free(copy);
    }
}

// Orders and orients, merges colours and places the layers; the boxes the
// layers count with.
void arrange(ZeiState* s, int32_t flags, std::vector<DRect>& boxes)
{
    OutlineContainer* c = s->collected;
    if (flags & EXPF_CHECK_ORDER)
        for (int i = 0; i < cnta_layer_count(c); ++i) {
            LayerRequest req{LAYRO_SORT | LAYRO_ORIENT, cnta_layer(c, i)};
            layr_orient(&req, ZEI_ORIENT_TOLERANCE);
        }
    if (cnta_layer_count(c) > 1) cnta_merge_same_colour(c);
    if (flags & EXPF_SELECTED) {
        DRect all{};
        cnta_query(c, CNTAQ_BBOX, &all);
        cnta_translate(c, ZEI_ORIGIN - all.left, ZEI_ORIGIN - all.bottom);
    }
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* layer = cnta_layer(c, i);
        layr_update_bbox(layer);
        if (!(flags & EXPF_SELECTED)) {
            layr_translate(layer, ZEI_ORIGIN - layer->bbox.left, ZEI_ORIGIN - layer->bbox.bottom);
            layr_update_bbox(layer);
        }
        DRect box = layer->bbox;
        box.left = box.bottom = ZEI_ORIGIN;
        boxes.push_back(box);
    }
}

void write_paths(ZeiState* s, PathLayer* layer)
{
    s->x = s->y = 0;
    for (int j = 0; j < layr_pool_count(layer) && !exp_state.aborted; ++j) {
        PointPool* pool = layr_pool(layer, j);
        const int n = pool_point_count(pool);
        if (n <= 0) continue;
        ZeiBytes bytes;
        s->path_running = 1;
        zei_path(bytes, pool_points(pool), n, &s->x, &s->y);
        s->path_running = 0;
        send(s, bytes);
        exp_state.done += n;
        exp_progress_show(exp_state.done);
    }
}

void zei_end_document(DocContext*, void* u)
{
    auto* user = static_cast<ExportUser*>(u);
    ZeiState* s = state_of(u);
    if (!s) return;
    std::vector<DRect> boxes;
    if (!exp_state.aborted) arrange(s, user->flags, boxes);
    for (int i = 0; i < cnta_layer_count(s->collected) && !exp_state.aborted; ++i) {
        PathLayer* layer = cnta_layer(s->collected, i);
        ++s->counter;
        ++s->layers;
        s->header->clear();
        s->header->reserve(ZEI_HEADER_SIZE + 6);
        const int width = static_cast<int>(boxes[size_t(i)].right - boxes[size_t(i)].left + ZEI_MARGIN);
        const int height = static_cast<int>(boxes[size_t(i)].top - boxes[size_t(i)].bottom + ZEI_MARGIN);
        zei_layer_header(*s->header, s->counter, layer->colour.name, width, height);
        zei_start_record(*s->header, width);
        send(s, *s->header);
        write_paths(s, layer);
        ZeiBytes end;
        zei_layer_end(end);
        send(s, end);
    }
    ZeiBytes tail;
    zei_file_end(tail);
    zei_pad(tail, s->written + static_cast<int32_t>(tail.size()));
    send(s, tail);
    cnta_free(s->collected);
    delete s->header;
    delete s;
    user->allied = nullptr;
}

void zei_setup(ExportDriver* d)
{
    d->begin_document = zei_begin_document;
    d->begin_object = zei_begin_object;
    d->end_object = nullptr;
    d->end_document = zei_end_document;
}

void put16(ZeiBytes& out, int v)
{
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

// Type byte, zero byte, four characters (blanks where text is short).
void token(ZeiBytes& out, char type, const char* text)
{
    out.push_back(static_cast<uint8_t>(type));
    out.push_back(0);
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        if (!text[i]) ended = true;
        out.push_back(static_cast<uint8_t>(ended ? ' ' : text[i]));
    }
}

// The point kind of point i of n (the last-point rule first).
int point_kind(const PathPoint* p, int i, int n)
{
    const bool spline_path = n >= 2 && pt_kind(p[1].code) == PT_SPLINE_CLOSED;
    if (i == n - 1) return spline_path ? 14 : 13;
    if (i == 0) return 12;
    const int32_t code = pt_kind(p[i].code);
    if (code == PT_ARC_END) return 15;
    if (code == PT_SPLINE_CLOSED || code == PT_SPLINE) return 14;
    return 13;
}

// A move in hundredths that does not fit 16 bits: the high and low words.
void put_split(ZeiBytes& out, int64_t v)
{
    const int64_t a = v < 0 ? -v : v;
    const int64_t high = a / 32768;
    int64_t low = a - high * 32768;
    if (v < 0) low = low ? -low : -1;
    put16(out, static_cast<int>(high));
    put16(out, static_cast<int>(low));
}

}  // namespace

void zei_layer_header(ZeiBytes& out, int layer_number, const char* colour_name, int width, int height)
{
    char text[32];
    char colour[24];
    std::snprintf(colour, sizeof colour, "000001%-14.14s", colour_name ? colour_name : "");
    char size[16];
    std::snprintf(size, sizeof size, "%6u", static_cast<unsigned>(width));
    char hsize[16];
    std::snprintf(hsize, sizeof hsize, "%6u", static_cast<unsigned>(height));
    token(out, 'o', " 211");
    std::snprintf(text, sizeof text, "%4u", static_cast<unsigned>(layer_number));
    token(out, 'r', text);
    token(out, 'o', " 223");
    token(out, 'r', "   3");
    token(out, 'o', " 212");
    token(out, 'r', "   1");
    token(out, 'o', " 213");
    for (int i = 0; i < 4; ++i) token(out, 'p', colour + 4 * i);
    token(out, 'r', colour + 16);
    token(out, 'o', " 218");
    token(out, 'r', "   0");
    token(out, 'o', " 219");
    token(out, 'r', "  10");
    token(out, 'o', " 220");
    token(out, 'r', "  10");
    token(out, 'o', " 221");
    token(out, 'r', "   0");
    token(out, 'o', " 222");
    token(out, 'r', "   0");
    token(out, 'o', " 217");
    token(out, 'p', size);
    const char mixed[5] = {size[4], size[5], hsize[0], hsize[1], 0};
    token(out, 'p', mixed);
    token(out, 'r', hsize + 2);
    for (uint8_t b : {0xFF, 0xFF, 0, 0, 0, 0}) out.push_back(b);
}

void zei_start_record(ZeiBytes& out, int width)
{
    put16(out, 301);
    put16(out, width);
    put16(out, 0);
}

void zei_path(ZeiBytes& out, const PathPoint* points, int n, double* x, double* y)
{
    if (!points || n <= 0) return;
    put16(out, 11);
    put16(out, n);
    put16(out, 0);
    for (int i = 0; i < n; ++i) {
        const int kind = point_kind(points, i, n);
        const auto dx = static_cast<int64_t>(std::trunc((points[i].x - *x) * 100));
        const auto dy = static_cast<int64_t>(std::trunc((points[i].y - *y) * 100));
        if (std::llabs(dx) <= 32767 && std::llabs(dy) <= 32767) {
            put16(out, kind);
            put16(out, static_cast<int>(dx));
            put16(out, static_cast<int>(dy));
        } else {
            put16(out, kind + 10);
            put_split(out, dx);
            put16(out, kind + 10);
            put_split(out, dy);
        }
        *x += static_cast<double>(dx) / 100;
        *y += static_cast<double>(dy) / 100;
    }
}

void zei_layer_end(ZeiBytes& out)
{
    for (int v : {0, 0, 0, 110}) put16(out, v);
    for (char c : {' ', '2', '1', '4'}) out.push_back(static_cast<uint8_t>(c));
}

void zei_file_end(ZeiBytes& out)
{
    put16(out, 110);
    for (char c : {' ', '2', '1', '6'}) out.push_back(static_cast<uint8_t>(c));
}

void zei_pad(ZeiBytes& out, int64_t total)
{
    const int64_t rest = total % ZEI_BLOCK;
    if (rest) out.insert(out.end(), static_cast<size_t>(ZEI_BLOCK - rest), 0);
}

// Inner knots keep their codes; bytes go out unchanged.
const ExportWriter exp_zei_writer = {
    .mode = EXP_MODE_OTHER,
    .units_per_mm = 1.0,
    .flatten = exp_flattening(FLAT_KNOT_CODES, 2, 0, 0, 0),
    .setup = zei_setup,
    .reset = nullptr,
    .finish = nullptr,
    .header = 0,
    .trailer = 0,
    .sink = exp_byte_sink,
    .settings = nullptr,
};
