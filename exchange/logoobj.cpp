// Symbol and point-data objects: point-file references, creation, storing
// layers and containers, reading the geometry back, and the painters of
// point data and supplementary point files.
#include "exchange/logoobj.h"
#include "exchange/exchost.h"

#include "core/arry.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/tempfile.h"
#include "document/objframe.h"
#include "document/object.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "exchange/logo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/vecfile.h"
#include "platform/os/bytes.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "render/draw.h"
#include "render/out.h"
#include "text/text.h"
#include "text/textarc.h"
#include "document/doccontext.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int POOL_ROOM = 100;
// Supplementary point files: their job flags (read buffer, 20-byte points,
// no view cache, no after-path, statistics added, no extent test) and the
// flag added while printing (no placement of its own: the file is drawn
// inside the printed object's placement).
constexpr uint32_t TEMPFILE_JOB = 0x481B;
constexpr uint32_t TEMPFILE_JOB_PRINTING = 0x1000;
constexpr const char* TEMPFILE_MISSING = "can_t open tempfile !!!";
// The frame extent that stands for a zero one.
constexpr double LEAST_EXTENT = 0.001;
// What a point file that cannot be read lost, in the report of a damaged
// file.
constexpr int STR_LOST_ALL_POINTS = 4142;  // "alle Punkte"

// The point-file reference the object works on.
LogoRef* current_ref(DocObject* obj)
{
    // Null means the object has no usable reference. Callers test for it before touching the file
    // name.
    if (!obj->logo_refs || obj->logo_ref_count <= 0) return nullptr;
    // An index outside the array falls back to the first reference. With one reference and
    // logo_index 3, for example, entry 0 is returned instead of reading past the end.
    const int32_t i = obj->logo_index >= 0 && obj->logo_index < obj->logo_ref_count ? obj->logo_index : 0;
    return &obj->logo_refs[i];
}

// What was reported: the document, the message and the file name.
using Reported = std::pair<const DocContext*, std::string>;
// The document pointer is used as a key and is not followed from here, so an entry does no harm to
// a document being torn down. Entries stay until the document closes or logo_exit clears the set.
std::set<Reported> g_reported;
BusSubscriber* g_window_sub = nullptr;

// A closed document's reports are forgotten: reopened, it reports again.
int on_window(uint32_t code, void* data, intptr_t)
{
    // A closing message without a record names no document, so there is nothing to forget.
    if (code != WIN_MSG_CLOSING || !data) return 0;
    const auto* rec = static_cast<const ObjMsgRecord*>(data);
    // The tag is compared before rec->doc is used, because the data pointer arrives untyped and
    // may lead to some other kind of record.
    if (rec->tag != OBJ_MSG_RECORD_TAG) return 0;
    // Dropping the entries also matters because a document opened later may get the same address
    // and would otherwise inherit the silence of the closed one. erase returns the next iterator,
    // so the loop must not advance again after it.
    for (auto it = g_reported.begin(); it != g_reported.end();)
        it = it->first == rec->doc ? g_reported.erase(it) : std::next(it);
    return 0;
}

}  // namespace

// The subscription is made only while none is held, so a second call does not register on_window
// twice.
int logo_init()
{
    if (!g_window_sub) g_window_sub = bus_subscribe(on_window, MSG_CLASS_WINDOW, 100, 0);
    exchange_host_init();
    return 0;
}

// The pointer is set to null after unsubscribing, so a later logo_init subscribes afresh and a
// second logo_exit does not unsubscribe again.
int logo_exit()
{
    exchange_host_exit();
    if (g_window_sub) bus_unsubscribe(g_window_sub);
    g_window_sub = nullptr;
    g_reported.clear();
    return 0;
}

// True just for the first report of this document, message and name; insert's result does the test
// and the recording in one step. The newline between message and name keeps pairs such as "a" +
// "bc" and "ab" + "c" apart. A null message or name counts as empty.
bool logo_first_report(const DocContext* doc, const char* message, const char* name)
{
    return g_reported.insert(Reported{doc, std::string(message ? message : "") + '\n' + (name ? name : "")}).second;
}

void logo_report_missing(DocContext* doc, const char* name)
{
    if (logo_first_report(doc, "2012", name)) dlg_message_res_value(LOGO_STR_NOT_FOUND, name ? name : "");
}

// A point file that is there but whose header its reader refuses (points
// counted beyond its end, a header cut short): a damaged file, of which
// nothing is drawn. Once per document and file, naming it.
static void report_damaged(DocContext* doc, const std::string& path)
{
    // The key holds the full path, whereas logo_draw_object reports a missing file by its bare
    // name. The message number keeps the two kinds of report apart, so one does not silence the
    // other.
    if (!logo_first_report(doc, "4130", path.c_str())) return;
    DamageList lost;
    lost.part(STR_LOST_ALL_POINTS, true);
    dlg_message_damaged(path.c_str(), lost);
}

// Replaces the object's whole reference array with a single entry. The old array is freed only
// after the new entry has been allocated, so when memory runs out the object keeps what it had.
// Returns 0, or -10.
int logo_obj_alloc_ref(DocContext*, DocObject* obj)
{
    if (!obj) return -10;
    // calloc leaves the file name empty, which makes logo_write_points create a new temporary file
    // on the first logo_obj_store.
    LogoRef* ref = static_cast<LogoRef*>(std::calloc(1, sizeof(LogoRef)));
    if (!ref) return -10;
    ref->index = -1;
    std::free(obj->logo_refs);
    obj->logo_refs = ref;
    obj->logo_ref_count = 1;
    return 0;
}

// Makes an empty point-data object backed by a temporary file that holds just a header, then
// selects it. Returns 1, or 0 with the half-made object removed again.
int logo_new_object(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = obj_create(doc, OBJ_VECTOR);
    if (!obj) return 0;
    LogoRef* ref = current_ref(obj);
    char name[32];
    // Without a reference there would be nowhere to keep the name, so no file is created and the
    // failure path below is taken.
    const int fd = ref ? sys_create_temp_file(name) : -1;
    LgoHeader h;
    logo_init_header(&h);
    uint8_t head[LOGO_HEAD_LARGE];
    logo_header_encode(h, head);
    const bool ok = fd >= 0 && os_write_full(fd, head, sizeof head);
    if (fd >= 0) {
        // The name is stored even when writing the header failed, because the object must know its
        // file for the file to be deleted along with it.
        std::snprintf(ref->file, sizeof ref->file, "%s", name);
        ::close(fd);
    }
    if (!ok) {
        // The object model deletes the file with the object.
        obj_unlink_free(doc, obj, 0, 1);
        return 0;
    }
    sel_clear(doc, 0);
    sel_add(doc, obj, 0, 1);
    // The frame comes first, since the handles are computed from it.
    obj_calc_frame(obj);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
    return 1;
}

// Writes the layer to the object's point file and takes size, box and counts from the final
// header. The layer is consumed on every path: freed here when there is no reference, otherwise
// handed to logo_write_points. A result other than 0 leaves the object's sizes and counts
// untouched.
int logo_obj_store(DocContext*, DocObject* obj, PathLayer* layer, int flags, ProgressWindow* progress)
{
    LogoRef* ref = obj ? current_ref(obj) : nullptr;
    if (!ref) {
        if (layer) layr_free(layer);
        return -10;
    }
    LgoHeader h;
    logo_init_header(&h);
    // With flag 1 the object's present size goes into the header and is kept there. Without it the
    // size comes back from the written points.
    if (flags & 1) {
        h.width = float(obj->width);
        h.height = float(obj->height);
    }
    // ref->file is both input and output: an empty name is filled with that of the new temporary
    // file.
    const int rc = logo_write_points(layer, ref->file, nullptr, LOGO_KIND_TEMP, &h, progress, flags & 1);
    if (rc != 0) return rc;
    obj->flags |= OBJF_FLOATPOINTS;
    // Current and original size are set equal, so the drawing scale starts at 1. If the object is
    // later widened from 50 to 100, logo_draw_object computes 100 / 50 = 2.
    obj->width = obj->tail.sym.orig_width = h.width;
    obj->height = obj->tail.sym.orig_height = h.height;
    obj->tail.sym.src_box[0] = h.min_x;
    obj->tail.sym.src_box[1] = h.min_y;
    obj->tail.sym.src_box[2] = h.max_x;
    obj->tail.sym.src_box[3] = h.max_y;
    obj->width_factor = 1.0;
    obj->stat_points = h.point_count;
    obj->stat_segments = h.path_count;
    return 0;
}

// Gives the object ownership of the container and frees the one it held before. Passing the
// container it already holds is allowed and frees nothing. The caller must have set the object's
// width and height, as they are recorded here as the original size. On -10 the container still
// belongs to the caller.
int logo_obj_set_container(DocContext*, DocObject* obj, OutlineContainer* container)
{
    if (!obj || !container) return -10;
    if (obj->outline && obj->outline != container) cnta_free(obj->outline);
    obj->outline = container;
    obj->flags |= OBJF_OUTLINE | OBJF_FLOATPOINTS;
    const int layers = cnta_query(container, CNTAQ_LAYERS, nullptr);
    // A single layer lends its colour to the object, both as specification and as packed RGB. With
    // several layers no one colour fits, so the object's own colour stays and OPM_COLOR is set
    // instead.
    if (layers == 1) {
        PathLayer* layer = nullptr;
        cnta_get_layer(container, 0, &layer);
        ColorSpec c{};
        if (layer && layr_get_colour(layer, &c) >= 0) {
            obj->color_spec = c;
            int32_t packed = 0;
            col_spec_to_rgb(&c, &packed);
            obj->color = uint32_t(packed);
        }
    } else if (layers > 1) {
        obj->opmask |= OPM_COLOR;
    }
    obj->tail.sym.orig_width = obj->width;
    obj->tail.sym.orig_height = obj->height;
    DRect box{};
    // The box is stored bottom before top, giving smallest x, smallest y, largest x, largest y,
    // the order in which logo_obj_store fills it and logo_draw_object reads its origin.
    if (cnta_query(container, CNTAQ_BBOX, &box) == 0) {
        obj->tail.sym.src_box[0] = box.left;
        obj->tail.sym.src_box[1] = box.bottom;
        obj->tail.sym.src_box[2] = box.right;
        obj->tail.sym.src_box[3] = box.top;
    }
    obj->width_factor = 1.0;
    return 0;
}

// The container is lent and stays the object's property; the caller must not free it. Objects of
// another type, or without OBJF_OUTLINE, give null.
OutlineContainer* logo_obj_get_container(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || obj->type != OBJ_VECTOR || !(obj->flags & OBJF_OUTLINE)) return nullptr;
    return obj->outline;
}

// ---------------------------------------------------------------- reading back

namespace {

// Paths of the records of a point file, built into a layer.
struct LayerBuild {
    // The layer is not freed here; it outlives the builder and passes to the caller of
    // logo_obj_read_layer.
    PathLayer* layer;
    PointPool* pool = nullptr;
    bool full = false;  // memory ran out: the rest is dropped

    void point(int32_t code, double x, double y)
    {
        if (full) return;
        const int32_t kind = pt_kind(code);
        // A move closes the path in progress and opens the next. A point that arrives with no path
        // open starts one too, so a file whose first record is not a move does not lose that
        // point.
        if (kind == PT_MOVE || !pool) {
            finish();
            pool = pool_new(POOL_ROOM);
            if (!pool) {
                full = true;
                return;
            }
        }
        const PathPoint p{kind, x, y};
        if (pool_append_point(pool, &p) < 0) full = true;
    }
    // Hands the open path to the layer, or frees it when the layer cannot take it. It must also be
    // called once after the last point, since otherwise a path is handed over only when the next
    // move arrives. With no path open it does nothing.
    void finish()
    {
        if (pool && layr_append_pool(layer, &pool) < 0) {
            pool_free(pool);
            full = true;
        }
        pool = nullptr;
    }
};

// The records of a file of point layouts.
void read_records(int fd, const LgoHeader& h, int64_t offset, int32_t count, double ox, double oy, LayerBuild& b)
{
    // Versions 0x400, 0x300 and 0x100 are matched by name; what remains is read as the 20-byte
    // records of the point files.
    const int size = h.version == LOGO_VERSION_POINTS                                     ? LOGO_POINT_SIZE
                     : (h.version == LOGO_VERSION_OLD16 || h.version == LOGO_VERSION_OLD) ? 6
                                                                                          : VECFILE_RECORD_SIZE;
    constexpr int PIECE = 2048;
    std::vector<uint8_t> buf(size_t(PIECE) * size_t(size));
    for (int32_t i = 0; i < count && !b.full;) {
        const int n = count - i < PIECE ? count - i : PIECE;
        // Each piece is read at an explicit offset, so the descriptor's position does not matter.
        // With 5000 ten-byte records from offset 128 the pieces hold 2048, 2048 and 904 records,
        // the second starting at 128 + 20480 = 20608.
        const size_t got = os_read_at(fd, buf.data(), size_t(n) * size_t(size), offset + int64_t(i) * size);
        // The division drops a record cut off by the end of the file: 25 bytes of ten-byte records
        // give 2.
        const int whole = int(got / size_t(size));
        for (int k = 0; k < whole; ++k) {
            const uint8_t* r = buf.data() + size_t(k) * size_t(size);
            PathPoint p;
            if (size == LOGO_POINT_SIZE) {
                p = PathPoint{int16_t(get_le16(r)), get_le_f32(r + 2), get_le_f32(r + 6)};
            } else if (size == 6) {
                // The casts to int16_t restore the sign before scaling; without them a stored -400
                // would become 65136 instead of -10 mm. The origin is already in millimetres and
                // is taken off after scaling. The other two layouts keep their coordinates as
                // stored.
                p = PathPoint{int16_t(get_le16(r)), int16_t(get_le16(r + 2)) * LOGO_OLD_UNIT - ox,
                              int16_t(get_le16(r + 4)) * LOGO_OLD_UNIT - oy};
            } else {
                vecfile_decode_record(r, &p);
            }
            b.point(p.code, p.x, p.y);
        }
        if (whole < n) break;  // the file ended early: what was read stands
        i += n;
    }
}

// The paths of every layer of a layout-0x500 file's objects.
void read_objects(int fd, int64_t offset, LayerBuild& b)
{
    // cnta_read is given no offset and reads from the descriptor's position, so the seek must
    // succeed first.
    if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) return;
    OutlineContainer* c = cnta_read(fd);
    if (!c) return;
    cnta_each_pool(c, [&](PointPool* pool) {
        if (b.full) return false;
        const int n = pool_query(pool, POOLQ_COUNT, nullptr);
        const PathPoint* p = n > 0 ? pool_points(pool) : nullptr;
        // The first point of a pool is forced to a move, so pools stay separate paths in the new
        // layer whatever code they begin with. The points are copied, which lets the container be
        // freed afterwards.
        for (int k = 0; p && k < n; ++k) b.point(k == 0 ? PT_MOVE : p[k].code, p[k].x, p[k].y);
        return true;
    });
    cnta_free(c);
}

}  // namespace

// Reads the geometry from the object's file, not from a container held in memory, into a new layer
// that the caller must free. Null when there is no readable file, no points or no layer. If
// reading stops early, the layer holds the paths built so far and may be empty.
PathLayer* logo_obj_read_layer(DocContext*, DocObject* obj)
{
    if (!obj) return nullptr;
    double ox = 0, oy = 0;
    int32_t count = 0;
    int64_t offset = 0;
    LgoHeader h{};
    if (!logo_read_header(obj, nullptr, &ox, &oy, nullptr, nullptr, &count, &offset, &h) || count <= 0) return nullptr;
    std::string path;
    if (!logo_object_path(obj, nullptr, &path)) return nullptr;
    const int fd = os_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    LayerBuild b{layr_new(4)};
    if (b.layer) {
        if (h.version == LOGO_VERSION_OBJECTS)
            read_objects(fd, offset, b);
        else
            read_records(fd, h, offset, count, ox, oy, b);
        // The last path has no move after it to close it.
        b.finish();
    }
    ::close(fd);
    return b.layer;
}

// ---------------------------------------------------------------- painters

namespace {

// The steps that come after the points of a painter: free the arc layout,
// end the job, end the capture of a fitted object or a path, restore the
// draw mode and draw the partner.
struct PainterEnd {
    DocContext* doc;
    DocObject* obj;
    OutlineJob* job;
    int32_t saved_mode;
    bool captured;
};

void begin_capture(DocContext* doc, DocObject* obj, OutlineJob* job, PainterEnd* end)
{
    *end = PainterEnd{doc, obj, job, doc->draw_mode, false};
    // Other objects draw straight through, and captured stays false so that finish_painter skips
    // the matching end and free. The draw mode was saved above, before a path object switches it
    // to DRAW_OUTLINE.
    if (!(obj->flags & (OBJF_FITTED | OBJF_ONPATH))) return;
    draw_capture_begin(doc, obj, job);
    end->captured = true;
    if (obj->flags & OBJF_ONPATH) doc->draw_mode = DRAW_OUTLINE;
}

// The order matters: the job ends before its capture, the draw mode is restored before the partner
// is drawn, and the capture is freed last so that it still exists while the partner is drawn. An
// fd of -1 means there is no file to close.
void finish_painter(PainterEnd& e, ArcTextLayout* arc, int fd)
{
    if (arc) text_arc_free(arc);
    draw_outline_end(e.job);
    if (e.captured) draw_capture_end(e.doc, e.obj, e.job, (e.obj->flags & OBJF_FITTED) ? 1 : 0);
    if (fd >= 0) ::close(fd);
    e.doc->draw_mode = e.saved_mode;
    DocObject* partner = e.obj->partner;
    if ((e.obj->flags & OBJF_FITTED) && partner) {
        xform_shapefit_draw_shape(e.doc, e.obj);
        obj_calc_bbox(e.doc, partner);
    } else if ((e.obj->flags & OBJF_ONPATH) && partner) {
        // This test needs the restored mode. Before the restore it would see the DRAW_OUTLINE set
        // by begin_capture and never recognise a measuring pass.
        if (e.doc->draw_mode != DRAW_MEASURE_PATH) obj_calc_bbox(e.doc, partner);
        text_outline(e.doc, partner);
    }
    if (e.captured) draw_capture_free(e.doc, e.obj, e.job);
}

ArcTextLayout* arc_layout(DocContext* doc, DocObject* obj, OutlineJob* job)
{
    // Null means a straight drawing; angles below 0.001 in size count as straight. finish_painter
    // accepts the null.
    if (std::fabs(obj->arc_angle) < 0.001) return nullptr;
    ArcTextLayout* arc = text_arc_new(doc, obj, job);
    if (arc) {
        arc->ascent = obj->height;
        arc->advance = obj->width;
        arc->y_offset = 0.0;
    }
    return arc;
}

}  // namespace

// Draws the container layer by layer, flattening each layer's pools into one run of points for the
// job. The job must already have been begun, and its points and count are cleared on return. With
// a colour list set in the container, only layers whose colour name is listed are drawn.
void logo_draw_container(DocContext* doc, DocObject* obj, OutlineJob* job, OutlineContainer* source, bool always_tell)
{
    ArryHeader* filter = nullptr;
    cnta_query(source, CNTAQ_COLOURS, &filter);
    const int wanted = filter ? arry_count(filter) : 0;
    const int layers = cnta_query(source, CNTAQ_LAYERS, nullptr);
    // The points of a layer in a row; the buffer stays from one object to
    // the next (a painter nested in the drawing gets one of its own).
    constexpr size_t KEPT_POINTS_MAX = 65536;
    static std::vector<PathPoint> kept;
    static bool kept_in_use = false;
    std::vector<PathPoint> own;
    // A nested call must not touch the shared buffer, because the outer call's job still points
    // into it.
    const bool nested = kept_in_use;
    std::vector<PathPoint>& points = nested ? own : kept;
    kept_in_use = true;
    for (int i = 0; i < layers; ++i) {
        PathLayer* layer = nullptr;
        if (cnta_get_layer(source, i, &layer) < 0 || !layer) continue;
        ColorSpec colour{};
        layr_get_colour(layer, &colour);
        // An empty colour list means no filter, so every layer passes.
        bool drawn = wanted == 0;
        for (int k = 0; k < wanted && !drawn; ++k) {
            ColorSpec listed{};
            if (arry_get(filter, k, &listed) >= 0 && std::strncmp(listed.name, colour.name, sizeof colour.name) == 0)
                drawn = true;
        }
        if (!drawn) continue;
        PathLayer* out = draw_outline_new_layer(doc);
        if (out) {
            layr_set_colour(out, &colour);
            // When the new layer is not taken over, it still belongs to this function and is freed
            // here.
            if (draw_outline_add_layer(doc, out) != 0) layr_free(out);
        }
        points.clear();
        const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int j = 0; j < pools; ++j) {
            PointPool* pool = nullptr;
            if (layr_get_pool(layer, j, &pool) < 0 || !pool) continue;
            const int n = pool_query(pool, POOLQ_COUNT, nullptr);
            const PathPoint* p = n > 0 ? pool_points(pool) : nullptr;
            if (p) points.insert(points.end(), p, p + n);
        }
        // The object wears the layer's colour while the layer is drawn.
        const ColorSpec saved_spec = obj->color_spec;
        const uint32_t saved_colour = obj->color;
        obj->color_spec = colour;
        int32_t packed = 0;
        col_spec_to_rgb(&colour, &packed);
        obj->color = uint32_t(packed);
        // Plotter output hears of the layer only when the caller asks with always_tell. The call
        // comes after the colour change, so the callback finds the layer's colour on the object.
        if ((always_tell || !(doc->output_kind & OUT_PLOTTER)) && doc->draw.path_out) doc->draw.path_out(doc, obj, 1);
        job->count = int32_t(points.size());
        job->points = points.data();
        if (!points.empty()) draw_outline_points(job);
        obj->color_spec = saved_spec;
        obj->color = saved_colour;
    }
    // The buffer may be released or refilled for another object after this, so the job must not
    // keep a pointer into it.
    job->points = nullptr;
    job->count = 0;
    if (!nested) {
        // A very large outline does not keep its buffer.
        if (kept.capacity() > KEPT_POINTS_MAX) std::vector<PathPoint>().swap(kept);
        kept_in_use = false;
    }
    // The colour list filters one drawing only.
    cnta_clear_colours(source);
}

void logo_draw_object(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return;
    // A shape that shows itself is drawn first as a plain object; the pass
    // below takes its path as the fit of its content.
    if ((obj->flags & OBJF_FITTED) && obj->partner && (obj->fit_options & FIT_SHOW_SHAPE)) {
        // Clearing the flag makes the inner call skip this branch, which ends the recursion after
        // one level, and also skip the capture. The flag is put back before the fitted pass.
        obj->flags &= ~uint32_t(OBJF_FITTED);
        logo_draw_object(doc, obj);
        obj->flags |= OBJF_FITTED;
    }
    OutlineJob job{};
    job.fd = -1;
    OutlineContainer* source = nullptr;
    double ox = 0, oy = 0, file_w = 0, file_h = 0;
    int fd = -1;
    bool short_points = false;
    if (obj->flags & OBJF_OUTLINE) {
        source = obj->outline;
        if (!source) return;
        job.flags = OJF_CONTAINER | OJF_POINT20;
        job.source = source;
        // The screen collector takes a fresh container for the layers.
        if ((doc->output_kind & OUT_SCREEN) && !(doc->output_kind & (OUT_EXPORT | OUT_DEVICE)))
            job.layers = out_screen_new_paths(2);
        // Size and origin come from what logo_obj_set_container recorded, as no file header is
        // read in this branch.
        file_w = obj->tail.sym.orig_width;
        file_h = obj->tail.sym.orig_height;
        ox = obj->tail.sym.src_box[0];
        oy = obj->tail.sym.src_box[1];
    } else {
        std::string path;
        if (!logo_object_path(obj, nullptr, &path)) return;
        if (!os_file_exists(path.c_str())) {
            logo_report_missing(doc, path.substr(path.find_last_of('/') + 1).c_str());
            return;
        }
        int32_t count = 0;
        int64_t offset = 0;
        LgoHeader h{};
        if (!logo_read_header(obj, nullptr, &ox, &oy, &file_w, &file_h, &count, &offset, &h)) {
            report_damaged(doc, path);
            return;
        }
        // An object fresh from logo_new_object has a count of 0 and ends here without any message.
        // Zero sizes would otherwise become divisors in the scale.
        if (count == 0 || file_w == 0 || file_h == 0) return;
        if (h.version == LOGO_VERSION_POINTS) {
            job.flags = OJF_READ_BUFFER | OJF_POINT10;
        } else if (h.version == LOGO_VERSION_OLD16 || h.version == LOGO_VERSION_OLD) {
            job.flags = OJF_READ_BUFFER;
            short_points = true;
        } else {
            log_trace("point data %s: layout 0x%X is not drawn", path.c_str(), unsigned(h.version) & 0xFFFF);
            return;
        }
        fd = os_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) {
            logo_report_missing(doc, path.substr(path.find_last_of('/') + 1).c_str());
            return;
        }
        // The job is given the descriptor but no offset, so the file must stand at its first point
        // record before drawing begins.
        if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) {
            ::close(fd);
            return;
        }
        job.fd = fd;
        job.count = count;
    }

    PainterEnd end;
    begin_capture(doc, obj, &job, &end);
    double frame_w = obj->frame.right - obj->frame.left;
    double frame_h = obj->frame.top - obj->frame.bottom;
    if (frame_w == 0) frame_w = LEAST_EXTENT;
    if (frame_h == 0) frame_h = LEAST_EXTENT;
    job.mirror_x_ref = frame_w;
    job.mirror_y_ref = frame_h;
    // Reached with zero only for containers, since files of zero size returned above. It keeps the
    // divisions below defined.
    if (file_w == 0) file_w = 1;
    if (file_h == 0) file_h = 1;
    // Scale from stored size to object size, with the width factor acting on x alone. A width of
    // 80, a factor of 1.5 and a stored width of 40 give 3.
    job.scale_x = obj->width * obj->width_factor / file_w;
    job.scale_y = obj->height / file_h;
    if (short_points) {
        // 1/40 mm: the origin is taken off, mirrored or not.
        job.scale_x /= 40.0;
        job.scale_y /= 40.0;
        // The scale is now per stored unit while the origin is in millimetres, hence the 40. With
        // a scale of 2 and an origin of 10 mm, the unit scale is 0.05 and the offset -20, which
        // cancels the 400 * 0.05 = 20 of a point on the origin.
        job.offset_x = -ox * job.scale_x * 40.0;
        job.offset_y = -oy * job.scale_y * 40.0;
    } else {
        // Unmirrored, these points get no offset. Mirrored, they are shifted by twice the scaled
        // origin: an origin of 5 at scale 2 gives -20.
        job.offset_x = obj->mirror_x ? -2.0 * ox * job.scale_x : 0.0;
        job.offset_y = obj->mirror_y ? -2.0 * oy * job.scale_y : 0.0;
    }

    draw_outline_begin(&job, doc, obj);
    // The collector owns the container once it took it; one that was never
    // started leaves it to us.
    if (job.layers && out_screen_paths() != job.layers) {
        cnta_free(job.layers);
        job.layers = nullptr;
    }
    ArcTextLayout* arc = arc_layout(doc, obj, &job);
    if (source)
        logo_draw_container(doc, obj, &job, source, false);
    else
        draw_outline_points(&job);
    finish_painter(end, arc, fd);
}

// Draws the object's supplementary point file; value is passed on as the job's part. An object
// without such a file is skipped silently, and so is a file whose header does not parse. A file
// that cannot be opened is reported once per document.
void logo_draw_tempfile(DocContext* doc, DocObject* obj, int value)
{
    if (!doc || !obj || !obj->point_file[0]) return;
    const char* name = obj->point_file;
    const std::string path = name[0] == '/' ? std::string(name) : std::string(app_dir_table[DIR_TEMP]) + name;
    const int fd = os_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        if (logo_first_report(doc, TEMPFILE_MISSING, name)) dlg_message("%s", TEMPFILE_MISSING);
        return;
    }
    struct stat st;
    uint8_t head[VECFILE_HEADER_SIZE];
    VecFileHeader h;
    // The header is parsed against the file's real length before its count is used. The final seek
    // puts the descriptor on the first record, from where the job reads.
    if (::fstat(fd, &st) != 0 || os_read_at(fd, head, sizeof head, 0) != sizeof head ||
        vecfile_parse_header(head, sizeof head, uint64_t(st.st_size), &h) != 0 ||
        ::lseek(fd, VECFILE_HEADER_SIZE, SEEK_SET) != VECFILE_HEADER_SIZE) {
        ::close(fd);
        return;
    }
    OutlineJob job{};
    job.fd = fd;
    job.flags = TEMPFILE_JOB | ((doc->doc_flags & DOC_PRINTING) ? TEMPFILE_JOB_PRINTING : 0);
    job.count = h.count;
    job.mirror_y_ref = obj->height;
    job.mirror_x_ref = obj->width;
    job.part = value;
    // The flag is hidden only while the job begins and is back before the points are drawn. OR-ing
    // the saved bit leaves an object that did not have it unchanged.
    const uint32_t fitshape = obj->flags & OBJF_FITSHAPE;
    obj->flags &= ~uint32_t(OBJF_FITSHAPE);
    draw_outline_begin(&job, doc, obj);
    obj->flags |= fitshape;
    // Added after draw_outline_begin, so the setup runs without this flag and only the drawing and
    // ending of the points see it.
    job.flags |= OJF_EMIT;
    draw_outline_points(&job);
    draw_outline_end(&job);
    ::close(fd);
}
