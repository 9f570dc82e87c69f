// The records of the undo stack: object records (states before and after
// a command, and the objects it created), list records (objects created or
// deleted) and module records, written field by field, little-endian, into
// the stack's file, and the restore functions that read them back.
//
// Every length, count, offset and number is checked when a record is read
// back: a damaged step is lost and reported, the rest of the history
// stays.
#include "document/undo.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "core/arry.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/msgcodes.h"
#include "core/tempfile.h"
#include "document/paintface.h"
#include "document/docref.h"
#include "document/docservice.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/objlist.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "document/objtype.h"
#include "document/textrec.h"
#include "document/undofile.h"
#include "document/vcacherec.h"
#include "geometry/container.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

// The open object record: only one at a time, on the user-interface thread.
static DocObject* g_open_obj = nullptr;  // object of the open object record
static UndoRecFlags g_open_flags = 0;    // its flags

// The largest magnitude a recorded number may have: lengths and positions
// in millimetres, factors and angles in degrees all lie far below; a larger
// value is damage.
static constexpr double kMaxRecordedValue = 1e9;
// An arc setting spans at most two full turns (the arc angle is half the
// angle spanned, in radians).
static constexpr double kMaxArcAngle = 2 * M_PI;

// An object block begins with nine words: id, group id, partner id, flags,
// type, second flags, refusals, list index and the block's length.
static constexpr int kBlockHeaderWords = 9;
// Group members are recorded this deep at most.
static constexpr int kMaxGroupDepth = 64;

// ---------------------------------------------------------------------------
// Writing helpers.

static bool write_bytes(UndoStack* st, const ByteWriter& w)
{
    return undo_file_write(st, w.data().data(), w.size());
}

static void write_i32(UndoStack* st, int32_t v)
{
    uint8_t b[4];
    put_le32(b, static_cast<uint32_t>(v));
    undo_file_write(st, b, 4);
}

// ---------------------------------------------------------------------------
// Field groups of the object types.

uint32_t undo_type_groups(int32_t type)
{
    // Every type that can be set on an arc carries the arc group, so that
    // an object deleted or created on its arc comes back on it. Bitmaps,
    // placed documents and groups refuse the arc (OPM_NOARC).
    switch (type) {
    case OBJ_FRAME:
        return URF_COMMON | URF_ARC | URF_FRAME;
    case OBJ_TEXT:
        return URF_COMMON | URF_ARC | URF_NAMES | URF_TEXT_LAYOUT | URF_TEXT_CONTENT;
    case OBJ_LOGO:
        return URF_COMMON | URF_ARC | URF_NAMES | URF_SYMBOL;
    case OBJ_VECTOR:
        return URF_COMMON | URF_ARC | URF_SYMBOL | URF_POINTDATA;
    case OBJ_BITMAP:
        return URF_COMMON | URF_NAMES | URF_BITMAP;
    case OBJ_DOCREF:
        return URF_COMMON | URF_NAMES | URF_DOCREF;
    case OBJ_GROUP:
        return URF_COMMON | URF_GROUP;
    case OBJ_PLUGIN:
        return URF_COMMON | URF_ARC | URF_NAMES | URF_PLUGIN;
    default:
        return URF_COMMON;
    }
}

// ---------------------------------------------------------------------------
// Writing object blocks.

// The point data of the object's first reference into or out of the undo
// stream (the document file floor's work): 0, or negative when it could
// not be written or read.
static int save_points(DocObject* o, int fd)
{
    return doc_put_object_points(o, fd, 0);
}

static int load_points(DocObject* o, int fd)
{
    return doc_take_object_points(o, fd, 0);
}

static void put_text(ByteWriter& w, const char* s, size_t n)
{
    const size_t len = strnlen(s, n);
    w.bytes(s, len);
    w.zeros(n - len);
}

static void put_point(ByteWriter& w, const DPoint& p)
{
    w.le_f64(p.y);
    w.le_f64(p.x);
}

// The shape fields of the common group after the text's tabs: corners,
// perspective, sphere, colour, contour and mirroring.
static void put_shape_fields(ByteWriter& v, const DocObject* o)
{
    v.le16(static_cast<uint16_t>(o->freeform));
    for (const DPoint& c : o->corners) put_point(v, c);
    put_point(v, o->arc_centre);
    v.le32(static_cast<uint32_t>(o->fit_options));
    v.le16(static_cast<uint16_t>(o->perspective));
    v.le_f64(o->persp_angle_a);
    v.le_f64(o->persp_angle_b);
    v.le32(static_cast<uint32_t>(o->sphere));
    v.le_f64(o->sphere_width);
    v.le_f64(o->sphere_height);
    v.le32(o->color);
    col_spec_write(v, o->color_spec);
    v.le16(static_cast<uint16_t>(o->contour_mode));
    v.le16(static_cast<uint16_t>(o->contour_on));
    for (double d : o->contour_dist) v.le_f64(d);
    v.le16(static_cast<uint16_t>(o->contour_corner_limit));
    v.le32(static_cast<uint32_t>(o->contour_corner_angle));
    v.le16(static_cast<uint16_t>(o->mirror_x));
    v.le16(static_cast<uint16_t>(o->mirror_y));
}

// The object's outline, or an empty container when it has none.
static void write_outline(UndoStack* st, const DocObject* o)
{
    if ((o->flags & OBJF_OUTLINE) && o->outline) {
        if (cnta_write(o->outline, st->fd) != 0) undo_io.write_failed = true;
    } else {
        OutlineContainer* empty = cnta_new(0);
        if (!empty || cnta_write(empty, st->fd) != 0) undo_io.write_failed = true;
        if (empty) cnta_free(empty);
    }
}

// The common group: place, module data, size and turn (a text's line
// spacing and tabs), the shape fields and the outline.
static void write_common(UndoStack* st, const DocObject* o)
{
    const ObjTextTail& t = o->tail.text;
    ByteWriter w;
    w.le_f64(o->y);
    w.le_f64(o->x);
    w.le32(static_cast<uint32_t>(o->href));
    w.le32(static_cast<uint32_t>(o->vref));
    write_bytes(st, w);
    if (module_data_write(st->fd, o->module_data) != 0) undo_io.write_failed = true;
    ByteWriter v;
    v.le_f64(o->rotation);
    v.le_f64(o->slant);
    v.le_f64(o->width);
    v.le_f64(o->height);
    v.le_f64(o->width_factor);
    if (o->type == OBJ_TEXT) {
        v.le_f64(t.line_spacing);
        const int32_t tabs = t.tabs ? arry_count(t.tabs) : 0;
        v.le32(static_cast<uint32_t>(tabs));
        write_bytes(st, v);
        if (tabs > 0 && arry_write(t.tabs, st->fd) != 0) undo_io.write_failed = true;
        v = ByteWriter();
    }
    put_shape_fields(v, o);
    write_bytes(st, v);
    write_outline(st, o);
}

// The text's content group: factors, the text, its runs and line records.
static void put_text_content(ByteWriter& w, const DocObject* o)
{
    const ObjTextTail& t = o->tail.text;
    const bool text = o->type == OBJ_TEXT;
    w.le_f64(t.top_factor);
    w.le_f64(t.bottom_factor);
    const int32_t lines = text && t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    const int32_t runs = text && t.runs ? std::min(t.run_count, t.run_capacity) : 0;
    w.le32(static_cast<uint32_t>(text ? t.line_count : 0));
    const size_t len = (text && t.text) ? std::strlen(t.text) : 0;
    w.le32(static_cast<uint32_t>(len + 1));
    if (len) w.bytes(t.text, len);
    w.u8(0);
    w.le32(static_cast<uint32_t>(runs));
    if (runs) {
        for (int32_t i = 0; i < runs; ++i) text_attr_write(w, t.runs[i]);
        // The line records always follow the runs, line_count of them.
        const int32_t n = text ? t.line_count : 0;
        for (int32_t i = 0; i < lines; ++i) text_line_write(w, t.lines[i]);
        if (n > lines) w.zeros(TEXT_LINE_STORED_SIZE * static_cast<size_t>(n - lines));
    }
}

// The groups of the arc, the names and the text.
static void put_arc_names_text(ByteWriter& w, const DocObject* o, UndoRecFlags flags)
{
    const ObjTextTail& t = o->tail.text;
    if (flags & URF_ARC) {
        w.le_f64(o->arc_angle);
        w.le_f64(o->arc_radius);
        put_point(w, o->arc_centre);
    }
    if (flags & URF_NAMES) {
        put_text(w, o->name, sizeof(o->name));
        put_text(w, o->style_name, sizeof(o->style_name));
    }
    if (flags & URF_TEXT_LAYOUT) {
        w.le32(static_cast<uint32_t>(o->text_align));
        w.le32(static_cast<uint32_t>(t.spacing_mode));
        w.le_f64(t.letter_spacing);
        w.le_f64(t.italic_angle);
    }
    if (flags & URF_TEXT_CONTENT) put_text_content(w, o);
}

// The groups of the type tails: symbol, frame, bitmap, group, placed
// document.
static void put_tails(ByteWriter& w, const DocObject* o, UndoRecFlags flags)
{
    if (flags & URF_SYMBOL) {
        const ObjSymbolTail& s = o->tail.sym;
        put_text(w, s.symbol_name, sizeof(s.symbol_name));
        w.le_f64(s.orig_width);
        w.le_f64(s.orig_height);
        for (double d : s.src_box) w.le_f64(d);
        w.le32(static_cast<uint32_t>(s.src_flags));
        w.le_f64(s.src_value);
    }
    if (flags & URF_FRAME) {
        const ObjFrameTail& f = o->tail.frame;
        w.le32(static_cast<uint32_t>(f.frame_style));
        w.le32(static_cast<uint32_t>(f.frame_param));
        for (double d : f.frame_values) w.le_f64(d);
        w.le_f64(f.frame_extra_a);
        w.le_f64(f.frame_extra_b);
    }
    if (flags & URF_BITMAP) {
        const ObjBitmapTail& b = o->tail.bmp;
        put_text(w, b.dir, sizeof(b.dir));
        w.le32(static_cast<uint32_t>(b.image_a));
        w.le32(static_cast<uint32_t>(b.image_b));
        w.le32(static_cast<uint32_t>(b.image_c));
    }
    if (flags & URF_GROUP) {
        w.le_f64(o->tail.group.ref_width);
        w.le_f64(o->tail.group.ref_height);
    }
    if (flags & URF_DOCREF) {
        const ObjDocrefTail& r = o->tail.docref;
        put_text(w, r.dir, sizeof(r.dir));
        w.le_f64(r.ref_width);
        w.le_f64(r.ref_height);
    }
}

// The field groups the flags name, in their order.
static void write_groups(UndoStack* st, DocObject* o, UndoRecFlags flags)
{
    if (flags & URF_COMMON) write_common(st, o);
    ByteWriter w;
    put_arc_names_text(w, o, flags);
    put_tails(w, o, flags);
    write_bytes(st, w);
    if (flags & URF_POINTDATA) {
        if (save_points(o, st->fd) < 0) undo_io.write_failed = true;
    }
    if (flags & URF_PLUGIN) {
        ByteWriter p;
        p.le32(static_cast<uint32_t>(o->tail.plug.module_id));
        p.le_f64(o->tail.plug.plugin_value_a);
        p.le_f64(o->tail.plug.plugin_value_b);
        write_bytes(st, p);
    }
}

// The bits of a record's flags that apply to an object of the type: a
// record about objects of several types (the selection) names the field
// groups of all of them, and each object's block carries those of its own
// type only; the tails of the types share their storage.
static UndoRecFlags own_groups(int32_t type)
{
    return ~(URF_FIELD_GROUPS & ~undo_type_groups(type));
}

// The flags a created object is recorded with: a group is relinked with its
// members when it comes back.
static UndoRecFlags created_flags(const DocObject* o)
{
    return undo_type_groups(o->type) | URF_CREATED |
           (o->type == OBJ_GROUP ? UndoRecFlags(URF_GROUP_RELINK) : UndoRecFlags(0));
}

static void write_block(DocContext* doc, UndoStack* st, DocObject* o, UndoRecFlags flags, bool with_groups,
                        int32_t index = -2)
{
    if (index == -2) index = obj_index(doc, o);
    ByteWriter w;
    if (flags & URF_WITH_FLAGS) w.le32(flags);
    w.le32(static_cast<uint32_t>(o->id));
    w.le32(static_cast<uint32_t>(o->group_id));
    w.le32(static_cast<uint32_t>(o->partner_id));
    w.le32(o->flags);
    w.le32(static_cast<uint32_t>(o->type));
    w.le32(o->flags2);
    w.le32(o->opmask);
    w.le32(static_cast<uint32_t>(index));
    write_bytes(st, w);
    const int64_t len_pos = undo_file_pos(st);
    write_i32(st, 0);
    if (with_groups) write_groups(st, o, flags & own_groups(o->type));
    const int64_t end = undo_file_pos(st);
    if (len_pos < 0 || end < len_pos || !undo_file_seek(st, len_pos)) {
        undo_io.write_failed = true;
        return;
    }
    write_i32(st, static_cast<int32_t>(end - len_pos));
    undo_file_seek(st, end);
}

void undo_write_objects(DocContext* doc, DocObject* obj, UndoRecFlags flags)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return;
    std::vector<DocObject*> list;
    if ((flags & URF_SELECTED) == URF_SELECTED) {
        for (DocObject* o = doc->first_object; o; o = o->next)
            if (sel_is_selected(doc, o)) list.push_back(o);
    } else if (obj) {
        list.push_back(obj);
    } else {
        for (DocObject* o = doc->current_object; o; o = o->chain_next) list.push_back(o);
    }
    // List places of all objects at once: a large selection must not walk
    // the list once per object.
    std::unordered_map<const DocObject*, int32_t> places;
    if (list.size() > 1) {
        int32_t i = 0;
        for (const DocObject* o = doc->first_object; o; o = o->next) places[o] = i++;
    }
    bool first = true;
    for (DocObject* o : list) {
        int32_t index = -1;
        if (list.size() > 1) {
            const auto it = places.find(o);
            index = it == places.end() ? -1 : it->second;
        } else {
            index = obj_index(doc, o);
        }
        write_block(doc, st, o, flags, (flags & URF_ALL_OBJECTS) || first, index);
        first = false;
    }
}

// A record whose writing failed is useless: drop it and say so.
static int finish_record(DocContext* doc)
{
    if (!undo_io.write_failed) return 1;
    undo_io.write_failed = false;
    undo_drop_top(doc);
    undo_report_lost_step("undo write failure: this step cannot be undone");
    return 0;
}

int undo_begin_objects(DocContext* doc, DocObject* obj, UndoRecFlags flags, intptr_t action)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return 0;
    WINDOW win = static_cast<WINDOW>(doc->window);
    int old_cursor = 0;
    if (win) {
        old_cursor = xvt_win_get_cursor(win);
        xvt_win_set_cursor(win, CURSOR_WAIT);
    }
    undo_push(doc, action, undo_restore_objects);
    const int32_t n = obj ? 1 : sel_count(doc, 0);
    write_i32(st, static_cast<int32_t>(flags));
    write_i32(st, n);
    undo_mark(doc, 1);
    undo_write_objects(doc, obj, flags);
    g_open_obj = obj;
    g_open_flags = flags;
    if (win) xvt_win_set_cursor(win, old_cursor);
    return 1;
}

// Whether the record's state before (section 1 to 2) and after (section 2
// to the end) are the same bytes: the command changed nothing. The file
// is left at its end.
static bool record_unchanged(UndoStack* st)
{
    if (st->count <= 0 || undo_io.write_failed) return false;
    const int32_t* off = st->entries[st->count - 1].offsets;
    const int64_t end = undo_file_pos(st);
    if (off[1] < 0 || off[2] < 0 || end < 0 || off[2] - off[1] != end - off[2]) return false;
    bool same = true;
    char a[4096], b[4096];
    for (int64_t at = 0, n = off[2] - off[1]; same && at < n;) {
        const size_t k = size_t(std::min<int64_t>(n - at, int64_t(sizeof a)));
        same = undo_file_seek(st, off[1] + at) && undo_file_read(st, a, k) && undo_file_seek(st, off[2] + at) &&
               undo_file_read(st, b, k) && std::memcmp(a, b, k) == 0;
        at += int64_t(k);
    }
    undo_file_seek(st, end);
    return same;
}

int undo_end_objects(DocContext* doc, DocObject* first_created)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return 0;
    undo_mark(doc, 2);
    undo_write_objects(doc, g_open_obj, g_open_flags);
    // A record holding no change is no step the user could undo.
    if (!first_created && record_unchanged(st)) {
        g_open_obj = nullptr;
        g_open_flags = 0;
        undo_drop_top(doc);
        return 1;
    }
    if (first_created) {
        undo_mark(doc, 3);
        int32_t m = 0;
        for (DocObject* o = first_created; o; o = o->next) ++m;
        write_i32(st, m);
        int32_t index = obj_index(doc, first_created);
        for (DocObject* o = first_created; o; o = o->next) write_block(doc, st, o, created_flags(o), true, index++);
    }
    g_open_obj = nullptr;
    g_open_flags = 0;
    return finish_record(doc);
}

// Opens a record of the restore whose head holds the values, and sets its
// mark 1: 1, or 0 without an undo stack.
static int begin_record(DocContext* doc, intptr_t action, UndoRestoreFn restore, std::initializer_list<int32_t> head)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return 0;
    undo_push(doc, action, restore);
    for (int32_t v : head) write_i32(st, v);
    undo_mark(doc, 1);
    return 1;
}

int undo_begin_list(DocContext* doc, int32_t count, intptr_t action)
{
    return begin_record(doc, action, undo_restore_list, {count});
}

int undo_end_list(DocContext* doc)
{
    if (!undo_stack_of(doc)) return 0;
    undo_mark(doc, 2);
    return finish_record(doc);
}

int undo_begin_objects_raw(DocContext* doc, int32_t count, UndoRecFlags flags, intptr_t action)
{
    return begin_record(doc, action, undo_restore_objects, {static_cast<int32_t>(flags), count});
}

int undo_mark_after(DocContext* doc)
{
    undo_mark(doc, 2);
    return 1;
}

void undo_record_created(DocContext* doc, DocObject* obj, intptr_t action)
{
    if (!obj || !undo_stack_of(doc)) return;
    undo_begin_list(doc, 1, action);
    write_block(doc, undo_stack_of(doc), obj, created_flags(obj), true);
    undo_end_list(doc);
}

// List places of a whole selection being recorded, so that deleting many
// objects does not walk the list once per object.
static const std::unordered_map<const DocObject*, int32_t>* g_places = nullptr;

static void record_one(DocContext* doc, UndoStack* st, DocObject* o, UndoRecFlags flags)
{
    int32_t index = -2;
    if (g_places) {
        const auto it = g_places->find(o);
        index = it == g_places->end() ? -1 : it->second;
    }
    write_block(doc, st, o, flags | undo_type_groups(o->type), true, index);
}

static void record_group(DocContext* doc, UndoStack* st, DocObject* grp, UndoRecFlags flags, int depth)
{
    if (depth > kMaxGroupDepth) return;
    for (DocObject* m = grp->tail.group.first_member; m; m = m->chain_next) {
        if (m->type == OBJ_GROUP) record_group(doc, st, m, flags, depth + 1);
        if ((m->flags & OBJF_PAIR_MASTER) && m->partner) record_one(doc, st, m->partner, flags);
        record_one(doc, st, m, flags);
    }
}

void undo_record_group(DocContext* doc, DocObject* grp, UndoRecFlags flags)
{
    if (!grp || grp->type != OBJ_GROUP || !undo_stack_of(doc)) return;
    record_group(doc, undo_stack_of(doc), grp, flags, 0);
}

// An object, its group's members and its partner, written as a deleted
// object's blocks are.
static void record_whole(DocContext* doc, UndoStack* st, DocObject* o, UndoRecFlags flags)
{
    if (o->type == OBJ_GROUP) record_group(doc, st, o, flags, 0);
    if ((o->flags & OBJF_PAIR_MASTER) && o->partner) record_one(doc, st, o->partner, flags);
    record_one(doc, st, o, flags);
}

std::vector<uint8_t> undo_object_state(DocContext* doc, DocObject* obj)
{
    std::vector<uint8_t> out;
    if (!doc || !obj) return out;
    UndoStack st{};
    st.fd = memfd_create("undo-state", MFD_CLOEXEC);
    if (st.fd < 0) return out;
    const UndoIo kept = undo_io;
    undo_io = UndoIo{};
    record_whole(doc, &st, obj, URF_DELETED | URF_GROUP_RELINK);
    const int64_t size = undo_file_pos(&st);
    if (!undo_io.write_failed && size > 0) {
        out.resize(size_t(size));
        if (pread(st.fd, out.data(), out.size(), 0) != static_cast<ssize_t>(size)) out.clear();
    }
    undo_io = kept;
    close(st.fd);
    return out;
}

void undo_record_made(DocContext* doc, DocObject* obj, UndoRecFlags flags)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || !obj) return;
    record_whole(doc, st, obj, flags | URF_CREATED | URF_GROUP_RELINK);
}

void undo_record_selection(DocContext* doc, DocObject* obj, UndoRecFlags flags)
{
    if (!undo_stack_of(doc)) return;
    const UndoRecFlags f = flags + (URF_DELETED | URF_GROUP_RELINK);
    UndoStack* st = undo_stack_of(doc);
    if (obj) {
        record_whole(doc, st, obj, f);
        return;
    }
    std::unordered_map<const DocObject*, int32_t> places;
    int32_t i = 0;
    for (const DocObject* o = doc->first_object; o; o = o->next) places[o] = i++;
    g_places = &places;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (sel_is_selected(doc, o)) record_whole(doc, st, o, f);
    g_places = nullptr;
}

void undo_record_deleted_shifted(DocContext* doc, DocObject* obj, int32_t from, int32_t by)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || !obj) return;
    std::unordered_map<const DocObject*, int32_t> places;
    int32_t i = 0;
    for (const DocObject* o = doc->first_object; o; o = o->next, ++i) places[o] = i >= from ? i + by : i;
    g_places = &places;
    record_whole(doc, st, obj, URF_DELETED | URF_GROUP_RELINK);
    g_places = nullptr;
}

int undo_begin_module(DocContext* doc, int32_t module_id, intptr_t action)
{
    return begin_record(doc, action, undo_restore_module, {module_id});
}

int32_t undo_write_raw(DocContext* doc, const void* buffer, int32_t length)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || !buffer || length < 0) return -1;
    return undo_file_write(st, buffer, static_cast<size_t>(length)) ? length : -1;
}

int32_t undo_read_raw(DocContext* doc, void* buffer, int32_t length)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || !buffer || length < 0) return -1;
    if (!undo_file_read(st, buffer, static_cast<size_t>(length))) {
        undo_io.read_failed = true;
        return -1;
    }
    return length;
}

int64_t undo_read_left(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || undo_io.read_limit < 0) return -1;
    const int64_t pos = undo_file_pos(st);
    return pos < 0 || pos > undo_io.read_limit ? 0 : undo_io.read_limit - pos;
}

void undo_read_fail(DocContext*)
{
    undo_io.read_failed = true;
}

// ---------------------------------------------------------------------------
// Reading object blocks.

namespace {

// Reads from the stack's file within the end of the current block.
struct BlockReader {
    UndoStack* st;
    int64_t end;
    bool ok = true;

    bool bytes(void* out, size_t n)
    {
        if (!ok) return false;
        const int64_t pos = undo_file_pos(st);
        if (pos < 0 || pos + static_cast<int64_t>(n) > end || !undo_file_read(st, out, n)) ok = false;
        return ok;
    }
    bool i32(int32_t& v)
    {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = static_cast<int32_t>(get_le32(b));
        return true;
    }
    bool u32(uint32_t& v)
    {
        int32_t t;
        if (!i32(t)) return false;
        v = static_cast<uint32_t>(t);
        return true;
    }
    bool i16(int16_t& v)
    {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        v = static_cast<int16_t>(get_le16(b));
        return true;
    }
    // Every number read from a record is finite and within what an object
    // can hold; anything else is damage.
    bool f64(double& v, double limit = kMaxRecordedValue)
    {
        uint8_t b[8];
        if (!bytes(b, 8)) return false;
        const double d = get_le_f64(b);
        if (!std::isfinite(d) || std::fabs(d) > limit) ok = false;
        if (ok) v = d;
        return ok;
    }
    // A plug-in's own values: whatever its module keeps, as long as finite.
    bool f64_any(double& v) { return f64(v, DBL_MAX); }
    bool point(DPoint& p) { return f64(p.y) && f64(p.x); }
    bool text(char* out, size_t n)
    {
        if (!bytes(out, n)) return false;
        out[n - 1] = 0;
        return true;
    }
    bool left(int64_t need) const
    {
        const int64_t pos = undo_file_pos(st);
        return pos >= 0 && need >= 0 && pos + need <= end;
    }
    // After a reader of another module: it must not have run past the block.
    bool within()
    {
        const int64_t pos = undo_file_pos(st);
        if (pos < 0 || pos > end) ok = false;
        return ok;
    }
};

}  // namespace

namespace {

// What a block's groups replace: the new blocks are owned here until the
// whole block has been read, and only then change hands.
struct Staged {
    DocObject v;
    bool md_set = false;
    ModuleDataList* md = nullptr;
    bool tabs_set = false;
    ArryHeader* tabs = nullptr;
    OutlineContainer* outline = nullptr;
    bool text_set = false;
    char* text = nullptr;
    TextAttr* runs = nullptr;
    TextLine* lines = nullptr;
    int32_t run_count = 0;
    int32_t line_records = 0;

    void discard()
    {
        module_data_free_all(&md);
        if (tabs) arry_destroy(tabs);
        if (outline) cnta_free(outline);
        std::free(text);
        std::free(runs);
        std::free(lines);
        tabs = nullptr;
        outline = nullptr;
        text = nullptr;
        runs = nullptr;
        lines = nullptr;
    }
};

}  // namespace

// Records of the text component, each in its stored form.
template <typename T>
static bool read_text_records(BlockReader& r, T* out, int32_t n, bool (*read)(ByteSource&, T&), size_t size)
{
    uint8_t buf[TEXT_ATTR_STORED_SIZE];
    for (int32_t i = 0; i < n; ++i) {
        if (!r.bytes(buf, size)) return false;
        BufferReader br(buf, size);
        if (!read(br, out[i])) return r.ok = false;
    }
    return true;
}

static bool read_groups(BlockReader& r, Staged& s, UndoRecFlags flags)
{
    DocObject& v = s.v;
    const bool text = v.type == OBJ_TEXT;
    ObjTextTail& t = v.tail.text;
    if (flags & URF_COMMON) {
        if (!(r.f64(v.y) && r.f64(v.x) && r.i32(v.href) && r.i32(v.vref))) return false;
        s.md = module_data_read(r.st->fd);
        s.md_set = true;
        if (!r.within()) return false;
        if (!(r.f64(v.rotation) && r.f64(v.slant) && r.f64(v.width) && r.f64(v.height) && r.f64(v.width_factor)))
            return false;
        if (text) {
            int32_t tabs = 0;
            if (!(r.f64(t.line_spacing) && r.i32(tabs)) || tabs < 0) return false;
            if (tabs > 0) {
                s.tabs = arry_read(r.st->fd);
                if (!s.tabs || !r.within()) return false;
                s.tabs_set = true;
            }
        }
        if (!r.i16(v.freeform)) return false;
        for (DPoint& c : v.corners)
            if (!r.point(c)) return false;
        if (!(r.point(v.arc_centre) && r.i32(v.fit_options) && r.i16(v.perspective) && r.f64(v.persp_angle_a) &&
              r.f64(v.persp_angle_b) && r.i32(v.sphere) && r.f64(v.sphere_width) && r.f64(v.sphere_height) &&
              r.u32(v.color)))
            return false;
        uint8_t cs[COLORSPEC_STORED_SIZE];
        if (!r.bytes(cs, sizeof(cs))) return false;
        BufferReader br(cs, sizeof(cs));
        if (!col_spec_read(br, v.color_spec)) return false;
        if (!(r.i16(v.contour_mode) && r.i16(v.contour_on))) return false;
        for (double& d : v.contour_dist)
            if (!r.f64(d)) return false;
        if (!(r.i16(v.contour_corner_limit) && r.i32(v.contour_corner_angle) && r.i16(v.mirror_x) && r.i16(v.mirror_y)))
            return false;
        s.outline = cnta_read(r.st->fd);
        if (!s.outline || !r.within()) return false;
    }
    if (flags & URF_ARC) {
        if (!(r.f64(v.arc_angle) && r.f64(v.arc_radius) && r.point(v.arc_centre))) return false;
        if (std::fabs(v.arc_angle) > kMaxArcAngle) return false;
    }
    if (flags & URF_NAMES) {
        if (!(r.text(v.name, sizeof(v.name)) && r.text(v.style_name, sizeof(v.style_name)))) return false;
    }
    if (flags & URF_TEXT_LAYOUT) {
        if (!(r.i32(v.text_align) && r.i32(t.spacing_mode) && r.f64(t.letter_spacing) && r.f64(t.italic_angle)))
            return false;
    }
    if (flags & URF_TEXT_CONTENT) {
        double top = 0, bottom = 0;
        int32_t lines = 0, n = 0, runs = 0;
        if (!(r.f64(top) && r.f64(bottom) && r.i32(lines) && r.i32(n))) return false;
        // Every line but the last holds at least one character or its
        // break, so a text of n bytes (its end included) has n lines at most.
        if (lines < 0 || n < 1 || lines > n || !r.left(n)) return false;
        s.text = static_cast<char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
        if (!s.text || !r.bytes(s.text, static_cast<size_t>(n))) return false;
        s.text_set = true;
        if (!r.i32(runs) || runs < 0) return false;
        if (runs > 0) {
            const int64_t need = static_cast<int64_t>(runs) * TEXT_ATTR_STORED_SIZE +
                                 static_cast<int64_t>(lines) * TEXT_LINE_STORED_SIZE;
            if (!r.left(need)) return false;
            s.runs = static_cast<TextAttr*>(std::calloc(static_cast<size_t>(runs), sizeof(TextAttr)));
            s.lines =
                lines > 0 ? static_cast<TextLine*>(std::calloc(static_cast<size_t>(lines), sizeof(TextLine))) : nullptr;
            if (!s.runs || (lines > 0 && !s.lines)) return false;
            if (!read_text_records(r, s.runs, runs, text_attr_read, TEXT_ATTR_STORED_SIZE)) return false;
            if (!read_text_records(r, s.lines, lines, text_line_read, TEXT_LINE_STORED_SIZE)) return false;
        }
        s.run_count = runs;
        s.line_records = runs > 0 ? lines : 0;
        if (text) {
            t.top_factor = top;
            t.bottom_factor = bottom;
            t.line_count = lines;
        }
    }
    if (flags & URF_SYMBOL) {
        ObjSymbolTail& sy = v.tail.sym;
        if (!(r.text(sy.symbol_name, sizeof(sy.symbol_name)) && r.f64(sy.orig_width) && r.f64(sy.orig_height)))
            return false;
        for (double& d : sy.src_box)
            if (!r.f64(d)) return false;
        if (!(r.i32(sy.src_flags) && r.f64(sy.src_value))) return false;
    }
    if (flags & URF_FRAME) {
        ObjFrameTail& f = v.tail.frame;
        if (!(r.i32(f.frame_style) && r.i32(f.frame_param))) return false;
        for (double& d : f.frame_values)
            if (!r.f64(d)) return false;
        if (!(r.f64(f.frame_extra_a) && r.f64(f.frame_extra_b))) return false;
    }
    if (flags & URF_BITMAP) {
        ObjBitmapTail& b = v.tail.bmp;
        if (!(r.text(b.dir, sizeof(b.dir)) && r.i32(b.image_a) && r.i32(b.image_b) && r.i32(b.image_c))) return false;
    }
    if (flags & URF_GROUP) {
        if (!(r.f64(v.tail.group.ref_width) && r.f64(v.tail.group.ref_height))) return false;
    }
    if (flags & URF_DOCREF) {
        ObjDocrefTail& d = v.tail.docref;
        if (!(r.text(d.dir, sizeof(d.dir)) && r.f64(d.ref_width) && r.f64(d.ref_height))) return false;
    }
    return r.ok;
}

// Hands the staged values to the object; the blocks they replace go.
static void commit_staged(DocObject* obj, Staged& s, UndoRecFlags flags)
{
    DocObject& v = s.v;
    // Links and ownership that a block never carries.
    v.prev = obj->prev;
    v.next = obj->next;
    v.chain_prev = obj->chain_prev;
    v.chain_next = obj->chain_next;
    v.doc = obj->doc;
    v.partner = obj->partner;
    v.screen_cache = obj->screen_cache;
    v.logo_refs = obj->logo_refs;
    v.logo_ref_count = obj->logo_ref_count;
    if (s.md_set) {
        module_data_free_all(&obj->module_data);
        v.module_data = s.md;
        s.md = nullptr;
    }
    if (flags & URF_COMMON) {
        if (obj->outline && obj->outline != s.outline) cnta_free(obj->outline);
        obj->outline = nullptr;
        if (v.flags & OBJF_OUTLINE) {
            v.outline = s.outline;
        } else {
            cnta_free(s.outline);
            v.outline = nullptr;
        }
        s.outline = nullptr;
    }
    if (v.type == OBJ_TEXT) {
        ObjTextTail& t = v.tail.text;
        if (s.tabs_set) {
            if (obj->tail.text.tabs) arry_destroy(obj->tail.text.tabs);
            t.tabs = s.tabs;
            s.tabs = nullptr;
        }
        if (s.text_set) {
            std::free(obj->tail.text.text);
            t.text = s.text;
            s.text = nullptr;
            std::free(obj->tail.text.runs);
            std::free(obj->tail.text.lines);
            t.runs = s.runs;
            t.run_count = t.run_capacity = s.run_count;
            t.lines = s.lines;
            t.line_capacity = s.line_records;
            s.runs = nullptr;
            s.lines = nullptr;
            // Without runs the layout is rebuilt from the text; the widths
            // hold one value per line, so they go too when the number of
            // lines is not the one they were measured for.
            if (s.run_count == 0 || t.line_count != obj->tail.text.line_count) {
                std::free(obj->tail.text.line_widths);
                t.line_widths = nullptr;
            }
        }
    }
    std::memcpy(obj, &v, sizeof(DocObject));
    // What the object's type cannot take (a text group in the block of a
    // frame) goes.
    s.discard();
}

static bool in_list(DocContext* doc, const DocObject* obj)
{
    for (const DocObject* o = doc->first_object; o; o = o->next)
        if (o == obj) return true;
    return false;
}

// Puts obj back at list position index (objects before it).
static void move_to_index(DocContext* doc, DocObject* obj, int32_t index)
{
    obj_list_remove(doc, obj);
    DocObject* at = doc->first_object;
    for (int32_t i = 0; i < index && at; ++i) at = at->next;
    obj_list_insert_before(doc, obj, at);
}

// A block may change whether an object is a member: it leaves the chain it
// was in (selection or member chain) first, so both chains stay sound.
static void detach_from_chains(DocContext* doc, DocObject* obj)
{
    if (obj->flags & OBJF_MEMBER)
        grp_unlink_member(doc, obj);
    else
        sel_unlink(doc, obj);
}

static void relink_group(DocContext* doc, DocObject* grp)
{
    sel_unlink(doc, grp);
    // Only members belong to the member chain; a top-level object that
    // names the group leaves the selection first, so its links are free.
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o != grp && o->group_id == grp->id && !(o->flags & OBJF_MEMBER)) sel_unlink(doc, o);
    DocObject* head = doc->current_object;
    const int32_t count = doc->selected_count;
    grp_link_members(doc, grp);
    doc->current_object = head;
    doc->selected_count = count;
    for (DocObject* m = grp->tail.group.first_member; m;) {
        DocObject* next = m->chain_next;
        if (!(m->flags & OBJF_MEMBER)) grp_unlink_member(doc, m);
        m = next;
    }
    grp_update_members(doc, grp);
    sel_add(doc, grp, 0, 1);
}

static void point_data_file(DocObject* obj)
{
    if (!obj->logo_refs || obj->logo_ref_count <= 0 || obj->logo_refs[0].file[0]) return;
    char name[32];
    const int fd = sys_create_temp_file(name);
    if (fd < 0) return;
    ::close(fd);
    std::snprintf(obj->logo_refs[0].file, sizeof(obj->logo_refs[0].file), "%s", name);
}

// A pair link holds only between a master and its partner pointing at each
// other; after the flags of a block changed, a link they no longer carry is
// broken on both sides, so that freeing either never leaves the other
// pointing at freed memory.
static void keep_pair_links_sound(DocObject* obj)
{
    DocObject* p = obj->partner;
    if (!p) return;
    const bool mutual = p->partner == obj;
    const bool paired = ((obj->flags & OBJF_PAIR_MASTER) && (p->flags & OBJF_PAIR_PARTNER)) ||
                        ((obj->flags & OBJF_PAIR_PARTNER) && (p->flags & OBJF_PAIR_MASTER));
    if (mutual && paired) return;
    if (mutual) p->partner = nullptr;
    obj->partner = nullptr;
}

namespace {

// The header of an object block as read.
struct BlockHead {
    int32_t id, group_id, partner_id, type, index;
    uint32_t flags, flags2, opmask;
    int64_t end;  // where the block ends
};

}  // namespace

// Reads a block's header (after its own flag word, when the record has
// them) and checks its length against the file; false when the file
// cannot be read on.
static bool read_block_head(UndoStack* st, UndoRecFlags flags, BlockHead& head)
{
    if (flags & URF_WITH_FLAGS) {
        uint8_t b[4];
        if (!undo_file_read(st, b, 4)) return false;
    }
    uint8_t hb[4 * kBlockHeaderWords];
    const int64_t limit = undo_io.read_limit >= 0 ? undo_io.read_limit : undo_file_size(st);
    const int64_t start = undo_file_pos(st);
    if (start < 0 || start + int64_t(sizeof(hb)) > limit || !undo_file_read(st, hb, sizeof(hb))) return false;
    int32_t h[kBlockHeaderWords];
    for (int i = 0; i < kBlockHeaderWords; ++i) h[i] = static_cast<int32_t>(get_le32(hb + 4 * i));
    const int64_t len_pos = start + 4 * (kBlockHeaderWords - 1);
    const int32_t L = h[8];
    if (L < 4 || len_pos + L > limit) return false;
    head.end = len_pos + L;
    head.id = h[0];
    head.group_id = h[1];
    head.partner_id = h[2];
    head.type = h[4];
    head.index = h[7];
    head.flags = static_cast<uint32_t>(h[3]);
    head.flags2 = static_cast<uint32_t>(h[5]);
    head.opmask = static_cast<uint32_t>(h[6]);
    return true;
}

// The object a block is about: made anew for a created object, else found
// by its id (a pair's partner follows its master and is passed over).
// Null when the block is passed over.
static DocObject* block_object(DocContext* doc, const BlockHead& head, bool created)
{
    if (created) {
        if (head.type < 0 || head.type >= OBJ_TYPE_COUNT) {
            undo_io.read_failed = true;
            return nullptr;
        }
        DocObject* obj = obj_create(doc, head.type);
        if (obj) obj->id = head.id;
        return obj;
    }
    if (head.flags & OBJF_PAIR_PARTNER) return nullptr;
    DocObject* obj = obj_find(doc, head.id);
    if (obj) vcache_invalidate(doc, obj);
    return obj;
}

// The header's links and flags put on the object.
static void apply_block_head(DocContext* doc, DocObject* obj, const BlockHead& head)
{
    if ((obj->flags & OBJF_MEMBER) != (head.flags & OBJF_MEMBER)) detach_from_chains(doc, obj);
    obj->group_id = head.group_id;
    obj->partner_id = head.partner_id;
    obj->flags = head.flags;
    obj->flags2 = head.flags2;
    obj->opmask = head.opmask;
    keep_pair_links_sound(obj);
}

// Reads the block's field groups, point data and plug-in values into s;
// false when the block is damaged.
static bool read_block_fields(UndoStack* st, DocObject* obj, Staged& s, UndoRecFlags f, int64_t end)
{
    std::memcpy(&s.v, obj, sizeof(DocObject));
    BlockReader r{st, end};
    bool ok = read_groups(r, s, f);
    if (ok && (f & URF_POINTDATA)) {
        point_data_file(obj);
        ok = load_points(obj, st->fd) >= 0 && r.within();
        s.v.logo_refs = obj->logo_refs;
        // The points of an object kept in its outline come as a new
        // container, and loading freed the one staged above.
        s.v.outline = obj->outline;
    }
    if (ok && (f & URF_PLUGIN)) {
        ok = r.i32(s.v.tail.plug.module_id) && r.f64_any(s.v.tail.plug.plugin_value_a) &&
             r.f64_any(s.v.tail.plug.plugin_value_b);
        if (ok) s.v.tail.plug.subscription = plugin_find_subscription(s.v.tail.plug.module_id);
    }
    // Bytes left over are groups the object's type does not have: the
    // writer leaves them out, so such a block is damage.
    return ok && undo_file_pos(st) == end;
}

// A pair's master links its partner again.
static void relink_partner(DocContext* doc, DocObject* obj)
{
    DocObject* p = obj_find(doc, obj->partner_id);
    if (!p || p == obj || (p->flags & OBJF_PAIR_MASTER) || !(p->flags & OBJF_PAIR_PARTNER)) return;
    // One partner per master and one master per partner: a link either
    // side had before goes, so no pointer is left to an object freed with
    // the other pair.
    if (p->partner && p->partner != obj && p->partner->partner == p) p->partner->partner = nullptr;
    if (obj->partner && obj->partner != p && obj->partner->partner == obj) obj->partner->partner = nullptr;
    int16_t keep[4];
    std::memcpy(keep, obj->screen_rect, sizeof(keep));
    xform_pair_link(doc, obj, p);
    std::memcpy(obj->screen_rect, keep, sizeof(keep));
}

// After the block was taken: groups, placed documents and pairs linked
// again, frame and box recomputed, the screen told.
static void finish_block(DocContext* doc, DocObject* obj, UndoRecFlags f, bool created, const int16_t* old_rect)
{
    if (obj->type == OBJ_GROUP && (f & URF_GROUP_RELINK)) relink_group(doc, obj);
    if (created && obj->type == OBJ_DOCREF) docref_resolve(doc, obj);
    if ((obj->flags & OBJF_PAIR_MASTER) && obj->partner_id) relink_partner(doc, obj);
    if (!(f & URF_NO_RECOMPUTE)) {
        obj_calc_frame(obj);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
    }
    if (!(f & URF_QUIET)) {
        if (!created) doc_invalidate_rect(doc, old_rect);
        doc_invalidate_rect(doc, obj->screen_rect);
        obj_broadcast(OBJ_MSG_CHANGED, doc, obj);
    }
}

// Reads one block; false when the file cannot be read on (the caller stops).
static bool read_block(DocContext* doc, UndoStack* st, UndoRecFlags flags, bool first, bool& any_drawn)
{
    (void)any_drawn;
    BlockHead head{};
    if (!read_block_head(st, flags, head)) return false;
    const bool created = (flags & URF_CREATED) == URF_CREATED;
    const bool deleted = (flags & URF_DELETED) == URF_DELETED;
    DocObject* obj = block_object(doc, head, created);
    if (!obj) {
        undo_file_seek(st, head.end);
        return true;
    }
    // Field groups that the object's type does not have would land in the
    // data of another type (the tails share their storage): the writer left
    // them out of this block, and the reader does so too (a block that
    // holds them all the same is damage, found by its length below).
    flags &= own_groups(obj->type);
    int16_t old_rect[4];
    std::memcpy(old_rect, obj->screen_rect, sizeof(old_rect));
    apply_block_head(doc, obj, head);
    UndoRecFlags f = flags;
    if (obj->flags & OBJF_PAIR_PARTNER) f |= URF_QUIET;

    if (deleted && !(obj->flags & OBJF_MEMBER)) {
        // Quiet or not, an object that goes leaves the screen with it:
        // its area (handles included) is painted again.
        obj_unlink_free(doc, obj, 1, 1);
        undo_file_seek(st, head.end);
        return true;
    }
    sel_add(doc, obj, 0, 0);
    if (!(f & URF_ALL_OBJECTS) && !first) {
        sel_draw_handles(doc, obj, nullptr);
        undo_file_seek(st, head.end);
        return true;
    }
    if (f & URF_POSITION) move_to_index(doc, obj, head.index);

    Staged s;
    if (!read_block_fields(st, obj, s, f, head.end)) {
        // A damaged block leaves the object as it was.
        s.discard();
        undo_io.read_failed = true;
        if (created) obj_unlink_free(doc, obj, 0, 1);
        undo_file_seek(st, head.end);
        return true;
    }
    commit_staged(obj, s, f);
    obj->contour_dirty = 1;
    undo_file_seek(st, head.end);
    finish_block(doc, obj, f, created, old_rect);
    return true;
}

void undo_read_objects(DocContext* doc, UndoRecFlags flags, int32_t count)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return;
    if (!(flags & URF_KEEP_SELECTION)) sel_clear(doc, 1);
    bool drawn = false;
    for (int32_t i = 0; i < count; ++i) {
        if (!read_block(doc, st, flags, i == 0, drawn)) {
            undo_io.read_failed = true;
            break;
        }
    }
    if (!(flags & URF_QUIET) && doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
}

// The blocks of a list: count, then blocks each with its own flag word.
static void restore_list_blocks(DocContext* doc, UndoStack* st, int mode)
{
    uint8_t b[4];
    if (!undo_file_read(st, b, 4)) {
        undo_io.read_failed = true;
        return;
    }
    const int32_t n = static_cast<int32_t>(get_le32(b));
    const int64_t limit = undo_io.read_limit >= 0 ? undo_io.read_limit : undo_file_size(st);
    if (n < 0 || static_cast<int64_t>(n) * 4 * (kBlockHeaderWords + 1) > limit - undo_file_pos(st)) {
        undo_io.read_failed = true;
        return;
    }
    for (int32_t i = 0; i < n && !undo_io.read_failed; ++i) {
        const int64_t at = undo_file_pos(st);
        if (!undo_file_read(st, b, 4)) {
            undo_io.read_failed = true;
            return;
        }
        UndoRecFlags f = get_le32(b);
        UndoRecFlags quiet_bit;
        if (mode == UNDO_MODE_UNDO) {
            if ((f & URF_CREATED) == URF_CREATED)
                f = (f & ~static_cast<UndoRecFlags>(URF_CREATED)) | URF_DELETED;
            else if ((f & URF_DELETED) == URF_DELETED)
                f = (f & ~static_cast<UndoRecFlags>(URF_DELETED)) | URF_CREATED;
            quiet_bit = URF_QUIET_UNDO;
        } else {
            quiet_bit = URF_QUIET_REDO;
        }
        if (f & quiet_bit) f |= URF_QUIET;
        f |= URF_KEEP_SELECTION;
        if ((f & URF_CREATED) == URF_CREATED) f |= URF_QUIET;
        f |= URF_WITH_FLAGS;
        undo_file_seek(st, at);
        undo_read_objects(doc, f, 1);
    }
}

int16_t undo_restore_list(DocContext* doc, UndoEntry*, int mode)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return 0;
    sel_clear(doc, 0);
    if (undo_seek_section(doc, 0) != 0) return 0;
    restore_list_blocks(doc, st, mode);
    if (doc->current_object) {
        for (DocObject* o = doc->current_object; o; o = o->chain_next) {
            obj_invalidate(doc, o, 0);
            obj_broadcast(OBJ_MSG_CHANGED, doc, o);
        }
    }
    return undo_io.read_failed ? 0 : 1;
}

int16_t undo_restore_objects(DocContext* doc, UndoEntry* entry, int mode)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || !entry) return 0;
    if (undo_seek_section(doc, 0) != 0) return 0;
    uint8_t b[8];
    if (!undo_file_read(st, b, 8)) {
        undo_io.read_failed = true;
        return 0;
    }
    const UndoRecFlags flags = get_le32(b);
    const int32_t n = static_cast<int32_t>(get_le32(b + 4));
    if (n < 0) {
        undo_io.read_failed = true;
        return 0;
    }
    if (undo_seek_section(doc, mode == UNDO_MODE_UNDO ? 1 : 2) != 0) return 0;
    // The before-state ends where the after-state begins.
    const int64_t saved_limit = undo_io.read_limit;
    if (mode == UNDO_MODE_UNDO && entry->offsets[2] != -1)
        undo_io.read_limit = entry->offsets[2];
    else if (entry->offsets[3] != -1)
        undo_io.read_limit = entry->offsets[3];
    undo_read_objects(doc, flags, n);
    undo_io.read_limit = saved_limit;
    if (entry->offsets[3] != -1 && !undo_io.read_failed) {
        DocObject* head = doc->current_object;
        if (undo_seek_section(doc, 3) != 0) return 0;
        restore_list_blocks(doc, st, mode);
        sel_clear(doc, 1);
        if (head && in_list(doc, head)) {
            sel_add(doc, head, 1, 1);
            sel_draw_handles(doc, head, nullptr);
        }
        doc->full_repaint = 1;
    }
    return undo_io.read_failed ? 0 : 1;
}

int16_t undo_restore_module(DocContext* doc, UndoEntry*, int mode)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return 0;
    if (undo_seek_section(doc, 0) != 0) return 0;
    uint8_t b[4];
    if (!undo_file_read(st, b, 4)) {
        undo_io.read_failed = true;
        return 0;
    }
    const int32_t id = static_cast<int32_t>(get_le32(b));
    const uint32_t code = mode == UNDO_MODE_UNDO ? MENU_MSG_MODULE_UNDO : MENU_MSG_MODULE_REDO;
    ObjMsgRecord rec{};
    rec.tag = OBJ_MSG_RECORD_TAG;
    rec.size = static_cast<int32_t>(sizeof(rec));
    rec.doc = doc;
    rec.obj = nullptr;
    void* sub = plugin_find_subscription(id);
    if (sub)
        bus_send(static_cast<BusSubscriber*>(sub), code, &rec);
    else
        bus_broadcast(code, &rec, 0);
    return undo_io.read_failed ? 0 : 1;
}
