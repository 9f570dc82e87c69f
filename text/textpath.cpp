// Text on a path: the command with its dialog, binding and releasing the
// pair with their undo records, and the placement of each glyph along the
// path's flattened outline.
#include "text/textpath.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/xvt.h"
#include "render/draw.h"
#include "text/text.h"
#include "text/textdlg.h"
#include "document/doccontext.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int DLG_PATH = 173;

// The three radio ids must stay consecutive and in this order. check_align uses id - PC_LEFT as an
// array index, and path_confirm turns it into the stored alignment: 5 - 4 + 1 = 2, which is
// TEXT_PATH_CENTRE.
enum PathCtl {
    PC_LEFT = 4,
    PC_CENTRE = 5,
    PC_RIGHT = 6,
    PC_DISTANCE = 7,
    PC_TURN = 8,
};

// First value of each undo record; it decides what follows the two object ids. A change holds the
// old settings, mark 1, then the new ones. A binding holds the new settings, then the path's own
// settings and colour. A release holds only the settings in force.
enum PathKind : int32_t { KIND_CHANGED = 0, KIND_BOUND = 1, KIND_UNBOUND = 2 };

// The settings as the undo record keeps them.
struct Settings {
    int32_t word;
    double distance;
};

Settings settings_of(const DocObject* path)
{
    return {path->tail.sym.src_flags, path->tail.sym.src_value};
}

void put_settings(DocObject* path, const Settings& s)
{
    path->tail.sym.src_flags = s.word;
    path->tail.sym.src_value = s.distance;
}

void update_window(DocContext* doc)
{
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
}

// A short write counts as a failure, so callers can chain writes with && and stop at the first one
// that does not fit.
bool write_all(DocContext* doc, const void* data, int32_t n)
{
    return undo_write_raw(doc, data, n) == n;
}

// The fields go out one by one, which keeps the padding between the 32-bit word and the double out
// of the record. read_settings has to read them in the same order.
bool write_settings(DocContext* doc, const Settings& s)
{
    return write_all(doc, &s.word, sizeof s.word) && write_all(doc, &s.distance, sizeof s.distance);
}

bool read_settings(DocContext* doc, Settings* s)
{
    return undo_read_raw(doc, &s->word, sizeof s->word) == int32_t(sizeof s->word) &&
           undo_read_raw(doc, &s->distance, sizeof s->distance) == int32_t(sizeof s->distance);
}

// What binding takes of the path's own: its settings and its colour (it
// gets the text's). The undo record of a binding keeps them from before.
bool write_own(DocContext* doc, const DocObject* path)
{
    return write_settings(doc, settings_of(path)) && write_all(doc, &path->color, sizeof path->color) &&
           write_all(doc, &path->color_spec, sizeof path->color_spec);
}

// Mirrors write_own field by field; a change to one order or size needs the same change in the
// other.
bool read_own(DocContext* doc, Settings* s, uint32_t* color, ColorSpec* spec)
{
    return read_settings(doc, s) && undo_read_raw(doc, color, sizeof *color) == int32_t(sizeof *color) &&
           undo_read_raw(doc, spec, sizeof *spec) == int32_t(sizeof *spec);
}

// Drops the incomplete entry so that undo does not meet a half-written record. The callers carry
// on with the command itself; only the undo step is lost.
void write_failed(DocContext* doc)
{
    undo_drop_top(doc);
    dlg_message("%s", "undo write failure: this step cannot be undone");
}

// Path layers and points of a path object's outline; layers 0 when it has
// no outline of its own.
void outline_size(const DocObject* o, int* layers, int32_t* points)
{
    *layers = 0;
    *points = 0;
    // The zeros set above stay for an object without an outline, so it passes both limits in
    // text_path_cmd.
    if (!(o->flags & OBJF_OUTLINE) || !o->outline) return;
    OutlineContainer* c = o->outline;
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* layer = cnta_layer(c, i);
        // Empty layers are not counted: one filled layer beside two empty ones still gives 1 and
        // can be bound.
        if (layr_pool_count(layer) <= 0) continue;
        ++*layers;
        for (int k = 0; k < layr_pool_count(layer); ++k) {
            const int n = pool_query(layr_pool(layer, k), POOLQ_COUNT, nullptr);
            if (n > 0) *points += n;
        }
    }
}

// ------------------------------------------------------------ dialog

struct PathWork {
    Settings s;
    double unit;  // display factor of the document's unit
};

int align_control(int32_t word)
{
    // A word whose low bits hold neither centre nor right, zero included, shows as left.
    // text_path_new falls back the same way.
    switch (word & TEXT_PATH_ALIGN_MASK) {
    case TEXT_PATH_CENTRE:
        return PC_CENTRE;
    case TEXT_PATH_RIGHT:
        return PC_RIGHT;
    default:
        return PC_LEFT;
    }
}

void check_align(WINDOW dlg, int id)
{
    WINDOW radios[3] = {xvt_win_get_ctl(dlg, PC_LEFT), xvt_win_get_ctl(dlg, PC_CENTRE), xvt_win_get_ctl(dlg, PC_RIGHT)};
    // The id must be one of the three radios, since it picks the array element directly.
    xvt_ctl_check_radio_button(radios[id - PC_LEFT], radios, 3);
}

void path_create(WINDOW dlg, PathWork& w)
{
    check_align(dlg, align_control(w.s.word));
    // The distance is stored in document measure and shown multiplied by the unit factor;
    // path_confirm divides by the same factor, which therefore must not be zero.
    dlg_set_double(dlg, PC_DISTANCE, w.s.distance * w.unit);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, PC_TURN), (w.s.word & TEXT_PATH_TURN) != 0);
}

void path_control(WINDOW dlg, PathWork&, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id == PC_LEFT || id == PC_CENTRE || id == PC_RIGHT) check_align(dlg, id);
}

bool path_confirm(WINDOW dlg, PathWork& w)
{
    int align = TEXT_PATH_LEFT;
    for (int id = PC_LEFT; id <= PC_RIGHT; ++id)
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id))) align = id - PC_LEFT + 1;
    // Only the alignment and turn bits are replaced; other bits of the word survive. With 0x1002
    // stored, choosing right and keeping the turn box ticked clears 0x100F, then sets 3 and
    // 0x1000, giving 0x1003.
    int32_t word = (w.s.word & ~int32_t(TEXT_PATH_ALIGN_MASK | TEXT_PATH_TURN)) | align;
    if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, PC_TURN))) word |= TEXT_PATH_TURN;
    w.s.word = word;
    w.s.distance = dlg_get_double(dlg, PC_DISTANCE) / w.unit;
    return true;
}

constexpr DlgStages<PathWork> PATH_STAGES{
    .place = DLG_PATH, .create = path_create, .control = path_control, .confirm = path_confirm};

}  // namespace

// ------------------------------------------------------------- command

int text_path_cmd(DocContext* doc)
{
    if (!doc || !doc->current_object) return TEXT_PATH_ERR_SELECTION;
    DocObject* first = doc->current_object;
    DocObject* path = nullptr;
    DocObject* text = nullptr;
    int32_t kind = KIND_BOUND;
    // A new binding starts the dialog with left alignment, turning letters and no distance; an
    // existing pair replaces these with its own settings.
    Settings before{TEXT_PATH_LEFT | TEXT_PATH_TURN, 0.0};
    // A current object that already leads a pair means editing, and only a text-on-path pair is
    // accepted. The layer and point limits are not checked again here.
    if ((first->flags & OBJF_PAIR_MASTER) && first->partner) {
        if (!(first->flags & OBJF_ONPATH)) return TEXT_PATH_ERR_SELECTION;
        path = first;
        text = first->partner;
        kind = KIND_CHANGED;
        before = settings_of(path);
    } else {
        DocObject* second = first->chain_next;
        if (!second) return TEXT_PATH_ERR_SELECTION;
        // The two objects may be selected in either order. If both are vectors, the second is
        // taken as the text and the type check below refuses it.
        path = first->type == OBJ_VECTOR ? first : second;
        text = path == first ? second : first;
        if (path->type != OBJ_VECTOR || text->type != OBJ_TEXT || (path->flags & OBJF_PAIR_MASTER) ||
            (text->flags & (OBJF_PAIR_MASTER | OBJF_PAIR_PARTNER)))
            return TEXT_PATH_ERR_SELECTION;
        int layers = 0;
        int32_t points = 0;
        outline_size(path, &layers, &points);
        if (layers > 1) return TEXT_PATH_ERR_LAYERS;
        if (points > TEXT_PATH_MAX_POINTS) return TEXT_PATH_ERR_POINTS;
    }
    // The dialog works on a copy, so cancelling leaves the objects and the undo stack untouched.
    PathWork w{before, text_unit_factor(doc->unit)};
    if (!dlg_run_modal(DLG_PATH, dlg_stages_handler<PATH_STAGES>, reinterpret_cast<long>(&w))) return 1;

    // The record is written before anything changes: write_own must still find the path's earlier
    // settings and colour, which put_settings and text_bind_path overwrite.
    bool recorded = undo_push(doc, TEXT_PATH_ACT_BIND, text_path_undo) >= 0;
    if (recorded) {
        const int32_t head[3] = {kind, path->id, text->id};
        recorded = write_all(doc, head, sizeof head) && (kind != KIND_CHANGED || write_settings(doc, before));
        // Mark 1 sits between the old and the new settings; redo seeks to it to skip the old ones.
        if (recorded && kind == KIND_CHANGED) recorded = undo_mark(doc, 1) >= 0;
        if (recorded) recorded = write_settings(doc, w.s);
        if (recorded && kind == KIND_BOUND) recorded = write_own(doc, path);
        if (!recorded) write_failed(doc);
    }
    put_settings(path, w.s);
    if (kind == KIND_CHANGED) {
        // Invalidated before and after the recompute, so both the old and the new extent are
        // redrawn.
        obj_invalidate(doc, path, 1);
        obj_recompute(doc, path);
        obj_invalidate(doc, path, 1);
        update_window(doc);
    } else {
        // The settings are already in the path at this point, because binding recomputes both
        // objects.
        text_bind_path(doc, path, text, 1);
    }
    doc_set_modified(doc, 1);
    return 0;
}

int text_unbind_cmd(DocContext* doc)
{
    // Answers 1 when a pair was released and 0 when there was nothing to release, unlike
    // text_path_cmd, where 0 means done.
    if (!doc) return 0;
    DocObject* path = doc->current_object;
    if (!path || !(path->flags & OBJF_ONPATH) || !path->partner) return 0;
    DocObject* text = path->partner;
    if (undo_push(doc, TEXT_PATH_ACT_UNBIND, text_path_undo) >= 0) {
        const int32_t head[3] = {KIND_UNBOUND, path->id, text->id};
        // The settings are kept so that undoing the release can bind the pair with them again.
        if (!write_all(doc, head, sizeof head) || !write_settings(doc, settings_of(path))) write_failed(doc);
    }
    text_unbind_path(doc, path, text);
    doc_set_modified(doc, 1);
    return 1;
}

// ---------------------------------------------------------------- links

void text_bind_path(DocContext* doc, DocObject* path, DocObject* text, int redraw)
{
    if (!doc || !path || !text) return;
    if (redraw) {
        // The text is invalidated at its present place because it is about to be hidden;
        // afterwards only the path needs redrawing.
        obj_invalidate(doc, path, 1);
        obj_invalidate(doc, text, 1);
    }
    path->flags |= OBJF_ONPATH;
    // Each side holds both the id and the pointer of the other. The four fields and the flags are
    // set and cleared together, here and in text_unbind_path.
    path->partner_id = text->id;
    path->partner = text;
    // The path's former colour is lost here, so a caller that wants it back must save it first, as
    // write_own does.
    path->color = text->color;
    path->color_spec = text->color_spec;
    // A hidden text must not stay selected; the path alone stands for the pair.
    if (sel_is_selected(doc, text)) sel_remove(doc, text);
    text->flags |= OBJF_PATH | OBJF_HIDDEN;
    text->partner_id = path->id;
    text->partner = path;
    text->contour_dirty = 1;
    obj_recompute(doc, text);
    obj_recompute(doc, path);
    if (redraw) {
        obj_invalidate(doc, path, 1);
        update_window(doc);
    }
    doc_menu_state(doc);
}

// Leaves the path's colour and settings as they were during the binding. Only undoing a binding
// puts the earlier ones back, and text_path_undo does that itself.
void text_unbind_path(DocContext* doc, DocObject* path, DocObject* text)
{
    if (!doc || !path || !text) return;
    obj_invalidate(doc, path, 1);
    path->flags &= ~uint32_t(OBJF_ONPATH);
    path->partner_id = 0;
    path->partner = nullptr;
    if (!sel_is_selected(doc, text)) sel_add(doc, text, 0, 1);
    text->flags &= ~uint32_t(OBJF_PATH | OBJF_HIDDEN);
    text->partner_id = 0;
    text->partner = nullptr;
    text->contour_dirty = 1;
    obj_recompute(doc, path);
    obj_recompute(doc, text);
    obj_invalidate(doc, path, 1);
    obj_invalidate(doc, text, 1);
    update_window(doc);
    doc_menu_state(doc);
}

int16_t text_path_undo(DocContext* doc, UndoEntry* entry, int mode)
{
    if (!doc || !entry) return 0;
    undo_seek(doc, 0);
    int32_t head[3];
    if (undo_read_raw(doc, head, sizeof head) != int32_t(sizeof head)) return 0;
    DocObject* path = obj_find(doc, head[1]);
    DocObject* text = obj_find(doc, head[2]);
    if (!path || !text) return 0;
    const int32_t kind = head[0];
    Settings s{};
    if (kind == KIND_CHANGED) {
        // Undo reads on straight after the head, where the old settings are; redo jumps to the new
        // ones.
        if (mode == UNDO_MODE_REDO) undo_seek(doc, 1);
        if (!read_settings(doc, &s)) return 0;
        obj_invalidate(doc, path, 1);
        put_settings(path, s);
        obj_recompute(doc, path);
        obj_invalidate(doc, path, 1);
        update_window(doc);
        return 1;
    }
    // Both objects are selected first. Binding then takes the text out again, while releasing
    // finds it already selected and does not add it twice.
    sel_clear(doc, 1);
    sel_add(doc, path, 0, 1);
    sel_add(doc, text, 0, 1);
    const bool undo = mode == UNDO_MODE_UNDO;
    // Four cases come down to two actions: undoing a binding and redoing a release part the pair,
    // while redoing a binding and undoing a release join it.
    if ((kind == KIND_BOUND && undo) || (kind == KIND_UNBOUND && !undo)) {
        // An undone binding gives the path its own settings and colour again.
        Settings own = settings_of(path);
        uint32_t color = path->color;
        ColorSpec spec = path->color_spec;
        // The binding's settings in s are read only to get past them to the path's own. For a
        // redone release nothing is read, and the current values are put back unchanged.
        if (kind == KIND_BOUND && (!read_settings(doc, &s) || !read_own(doc, &own, &color, &spec))) return 0;
        if (path->flags & OBJF_ONPATH) text_unbind_path(doc, path, text);
        put_settings(path, own);
        path->color = color;
        path->color_spec = spec;
        // The colour changes after text_unbind_path has done its redraw, so the path is
        // invalidated once more.
        obj_invalidate(doc, path, 1);
        update_window(doc);
    } else {
        if (!read_settings(doc, &s)) return 0;
        // The record is read to its end: what follows is written after it.
        Settings own{};
        uint32_t color = 0;
        ColorSpec spec{};
        if (kind == KIND_BOUND && !read_own(doc, &own, &color, &spec)) return 0;
        put_settings(path, s);
        text_bind_path(doc, path, text, 1);
    }
    return 1;
}

// ------------------------------------------------------------ placement

PathTextLayout* text_path_new(DocContext* doc, DocObject* text, OutlineJob* job)
{
    if (!text || !job || !text->partner) return nullptr;
    const OutlineJob* cap = draw_capture_active();
    // Works only while the capture of this text's own partner path is active; another path's
    // points are refused.
    if (!cap || cap->capture_object != text->partner || !cap->capture.points || cap->capture.count < 1) return nullptr;
    auto* l = static_cast<PathTextLayout*>(std::calloc(1, sizeof(PathTextLayout)));
    if (!l) return nullptr;
    const DocObject* path = text->partner;
    l->doc = doc;
    l->text = text;
    l->job = job;
    // The points are borrowed from the capture, not copied, so the layout must not be used after
    // the capture's points are gone.
    l->points = cap->capture.points;
    l->count = cap->capture.count;
    // Adds up the segment lengths: points (0,0), (3,4), (3,10) give 5 + 6 = 11.
    for (int32_t i = 1; i < l->count; ++i)
        l->length += std::hypot(l->points[i].x - l->points[i - 1].x, l->points[i].y - l->points[i - 1].y);
    l->distance = path->tail.sym.src_value;
    l->turn = (path->tail.sym.src_flags & TEXT_PATH_TURN) ? 1 : 0;
    // The text may be wider than the path. With length 80 and width 100, centring starts at -10
    // and right alignment at -20, which text_path_point places on the backward extension.
    const double width = text->frame.right - text->frame.left;
    switch (path->tail.sym.src_flags & TEXT_PATH_ALIGN_MASK) {
    case TEXT_PATH_CENTRE:
        l->start_offset = (l->length - width) / 2;
        break;
    case TEXT_PATH_RIGHT:
        l->start_offset = l->length - width;
        break;
    default:
        l->start_offset = 0;
        break;
    }
    // Starts from the identity matrix. text_path_place_char overwrites it only for turning
    // letters, so upright ones keep it.
    job->flags |= OJF_MATRIX;
    job->matrix[0] = job->matrix[3] = 1;
    job->matrix[1] = job->matrix[2] = 0;
    return l;
}

int text_path_free(PathTextLayout* layout)
{
    std::free(layout);
    return 0;
}

int text_path_point(const PathTextLayout* l, double x, double* out_x, double* out_y)
{
    if (!l || !l->points || l->count < 1) return -1;
    const PathPoint* p = l->points;
    const int32_t n = l->count;
    // The segments with a length; a path of one point (or of one place)
    // has no direction, and every distance lands on it.
    int32_t first = -1, last = -1;
    for (int32_t i = 1; i < n; ++i)
        if (p[i].x != p[i - 1].x || p[i].y != p[i - 1].y) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) {
        *out_x = p[0].x;
        *out_y = p[0].y;
        return 0;
    }
    // Segment i must have a length, since t is divided by it. A t below 0 or above the length is
    // not clamped and lands on the segment's extension.
    auto along = [&](int32_t i, double t) {
        const double len = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        *out_x = p[i - 1].x + (p[i].x - p[i - 1].x) * t / len;
        *out_y = p[i - 1].y + (p[i].y - p[i - 1].y) * t / len;
    };
    if (x < 0) {
        along(first, x);
        return 0;
    }
    double s0 = 0;
    for (int32_t i = first; i <= last; ++i) {
        const double len = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        // Repeated points inside the path are skipped, as they would divide by zero in along.
        if (len == 0) continue;
        // A distance exactly at a corner belongs to the following segment. With lengths 5 and 6, x
        // = 5 gives the second segment at 0, and x = 13 gives t = 8 there, 2 past the end.
        if (x < s0 + len || i == last) {
            along(i, x - s0);
            return 0;
        }
        s0 += len;
    }
    return 0;
}

// Reads the job's offset as a position in the run and overwrites it with the glyph's place, so the
// offset and the advance must be set anew before each call.
int text_path_place_char(PathTextLayout* l)
{
    if (!l || !l->job) return 0;
    OutlineJob& j = *l->job;
    const double d0 = j.offset_x + l->start_offset;
    const double d1 = d0 + l->advance;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (text_path_point(l, d0, &x0, &y0) != 0 || text_path_point(l, d1, &x1, &y1) != 0) return 0;
    // The direction is the chord from the glyph's start to its end on the path, so a glyph across
    // a corner takes the angle between both sides.
    double angle = std::atan2(y1 - y0, x1 - x0);
    if (x1 == x0 && y1 == y0) {
        // A glyph without advance takes the direction of the path there.
        double xa = 0, ya = 0;
        text_path_point(l, d0 + 0.001, &xa, &ya);
        // On a path of a single place both differences are zero, and atan2 gives the angle 0.
        angle = std::atan2(ya - y0, xa - x0);
    }
    const double c = std::cos(angle), s = std::sin(angle);
    if (l->turn) {
        j.matrix[0] = c;
        j.matrix[1] = -s;
        j.matrix[2] = s;
        j.matrix[3] = c;
    }
    // The height is measured at right angles to the path, even for letters that do not turn. At
    // angle 0 it shifts y by h; at 90 degrees it shifts x by -h.
    const double h = j.offset_y + l->distance;
    // The result is relative to the text object's own position, hence the subtraction.
    j.offset_x = x0 - l->text->x - s * h;
    j.offset_y = y0 - l->text->y + c * h;
    return 0;
}
