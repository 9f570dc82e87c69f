// The undo stack of a document and its records.
//
// The data of the entries is never kept in memory: each command appends its
// record to the stack's temporary file, and an entry only remembers where
// its record and its sections begin. Records are written field by field,
// little-endian, and every length, count and offset is checked when a record
// is read back: a damaged step is lost and reported, the rest of the history
// stays.
#include "document/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "colour/colour.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/bytes.h"
#include "core/dlg.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/tempfile.h"
#include "digitize/digi.h"
#include "docfile/docfile.h"
#include "document/docref.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "geometry/container.h"
#include "platform/toolkit/xvt.h"
#include "render/vcache.h"
#include "text/text.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/view.h"

// ---------------------------------------------------------------------------
// Module state. Only the user-interface thread records and restores, and
// only one object record is open at a time.

static DocObject* g_open_obj = nullptr;  // object of the open object record
static UndoRecFlags g_open_flags = 0;    // its flags
static bool g_write_failed = false;      // a write of the current record failed
static bool g_read_failed = false;       // a read of the record being restored failed
static int64_t g_read_limit = -1;        // end of the record being restored

// Menu item formats (Undo plain, Undo with name, Redo plain, Redo with name)
// and the cached names of the last actions shown.
static std::string g_menu_formats[4];
static intptr_t g_cached_action[2] = {-1, -1};
static std::string g_cached_name[2];

static constexpr int32_t kCompactFirstOffset = 5000000;
static constexpr int32_t kCompactMinBytes = 1000000;

// The largest magnitude a recorded number may have: lengths and positions
// in millimetres, factors and angles in degrees all lie far below; a larger
// value is damage.
static constexpr double kMaxRecordedValue = 1e9;
// An arc setting spans at most two full turns (the arc angle is half the
// angle spanned, in radians).
static constexpr double kMaxArcAngle = 2 * M_PI;

// ---------------------------------------------------------------------------
// The stack's file.

static UndoStack* stack_of(DocContext* doc)
{
    return doc ? doc->undo : nullptr;
}

static int64_t file_pos(UndoStack* st)
{
    if (!st || st->fd < 0) return -1;
    return static_cast<int64_t>(lseek(st->fd, 0, SEEK_CUR));
}

static bool file_seek(UndoStack* st, int64_t pos)
{
    if (!st || st->fd < 0 || pos < 0) return false;
    return lseek(st->fd, static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(pos);
}

static int64_t file_size(UndoStack* st)
{
    struct stat sb;
    if (!st || st->fd < 0 || fstat(st->fd, &sb) != 0) return -1;
    return static_cast<int64_t>(sb.st_size);
}

static bool write_all(UndoStack* st, const void* data, size_t n)
{
    if (!st || st->fd < 0) {
        g_write_failed = true;
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::write(st->fd, p, n);
        if (w <= 0) {
            g_write_failed = true;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

static bool read_all(UndoStack* st, void* data, size_t n)
{
    if (!st || st->fd < 0) return false;
    uint8_t* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::read(st->fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

static bool write_bytes(UndoStack* st, const ByteWriter& w)
{
    return write_all(st, w.data().data(), w.size());
}

static void write_i32(UndoStack* st, int32_t v)
{
    uint8_t b[4];
    put_le32(b, static_cast<uint32_t>(v));
    write_all(st, b, 4);
}

// ---------------------------------------------------------------------------
// Messages.

static void show_message_res(int id)
{
    dlg_message_res(id);
}

static void report_lost_step(const char* what)
{
    dlg_message("%s", what);
}

// ---------------------------------------------------------------------------
// Field groups of the object types.

uint32_t undo_type_groups(int32_t type)
{
    switch (type) {
    case OBJ_FRAME:
        return 0x208;
    case OBJ_TEXT:
        return 0xF8;
    case OBJ_LOGO:
        return 0x128;
    case OBJ_VECTOR:
        return 0x908;
    case OBJ_BITMAP:
        return 0x428;
    case OBJ_DOCREF:
        return 0x2028;
    case OBJ_GROUP:
        return 0x1008;
    case OBJ_PLUGIN:
        return 0x4028;
    default:
        return 0x8;
    }
}

// ---------------------------------------------------------------------------
// Stack.

static std::string load_string(int id)
{
    char buf[256];
    buf[0] = 0;
    if (!xvt_res_get_str(id, buf, sizeof(buf))) buf[0] = 0;
    return buf;
}

// Turns a menu format text into its title pattern: "%c" becomes the tab,
// "%%" one percent sign; other characters stay. No format string from a
// resource ever reaches a printf.
static std::string expand_format(const std::string& f)
{
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size()) {
            if (f[i + 1] == 'c') {
                out += '\t';
                ++i;
                continue;
            }
            if (f[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += f[i];
    }
    return out;
}

// The title with "%s" replaced by the name.
static std::string with_name(const std::string& pattern, const std::string& name)
{
    const size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

void undo_create(DocContext* doc)
{
    if (!doc) return;
    UndoStack* st = static_cast<UndoStack*>(std::calloc(1, sizeof(UndoStack)));
    if (!st) {
        dlg_message_res(2001);
        return;
    }
    st->entries = static_cast<UndoEntry*>(std::calloc(UNDO_MAX_ENTRIES + 1, sizeof(UndoEntry)));
    if (!st->entries) {
        std::free(st);
        dlg_message_res(2001);
        return;
    }
    st->fd = sys_create_temp_file(st->file_name);
    if (st->fd < 0) {
        st->fd = -1;
        st->file_name[0] = 0;
    }
    doc->undo = st;
    g_cached_action[0] = g_cached_action[1] = -1;
    for (int i = 0; i < 4; ++i) g_menu_formats[i] = expand_format(load_string(5000 + i));
}

void undo_destroy(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st) return;
    if (st->fd != -1) ::close(st->fd);
    doc_remove_tempfile(st->file_name);
    std::free(st->entries);
    std::free(st);
    doc->undo = nullptr;
}

void undo_push_stack(DocContext* doc)
{
    if (!doc) return;
    UndoStack* outer = doc->undo;
    undo_create(doc);
    if (doc->undo && doc->undo != outer)
        doc->undo->outer = outer;
    else
        doc->undo = outer;
}

void undo_pop_stack(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st) return;
    UndoStack* outer = st->outer;
    undo_destroy(doc);
    doc->undo = outer;
}

int undo_refresh_ui(DocContext* doc)
{
    view_update_status(doc);
    menu_update_state(doc);
    return 0;
}

void undo_cleanTempfile(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st || st->fd < 0) return;
    const int64_t P = st->entries[0].offsets[0];
    if (P < kCompactFirstOffset) return;
    const int64_t end = file_pos(st);
    const int64_t B = end - P;
    if (B < kCompactMinBytes) return;
    size_t size = 65000;
    uint8_t* buf = nullptr;
    while (!(buf = static_cast<uint8_t*>(std::malloc(size))) && size > 1) size /= 2;
    if (!buf) return;
    log_trace("***  undo_cleanTempfile");
    log_trace("     stack[0].fPtr: %ld", static_cast<long>(P));
    log_trace("     bytes2copy: %ld", static_cast<long>(B));
    log_trace("     bufferSize: %ld", static_cast<long>(size));
    int64_t src = P, dst = 0, left = B;
    bool ok = true;
    while (left > 0 && ok) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(size)));
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(st->fd, buf + got, n - got, static_cast<off_t>(src + got));
            if (r <= 0) {
                ok = false;
                break;
            }
            got += static_cast<size_t>(r);
        }
        size_t put = 0;
        while (ok && put < n) {
            const ssize_t w = ::pwrite(st->fd, buf + put, n - put, static_cast<off_t>(dst + put));
            if (w <= 0) {
                ok = false;
                break;
            }
            put += static_cast<size_t>(w);
        }
        src += static_cast<int64_t>(n);
        dst += static_cast<int64_t>(n);
        left -= static_cast<int64_t>(n);
    }
    std::free(buf);
    if (!ok) {
        // The copy broke off: the offsets still point where the data are,
        // so leave them and the position as they were.
        file_seek(st, end);
        return;
    }
    file_seek(st, B);
    for (int i = 0; i < st->count; ++i)
        for (int32_t& off : st->entries[i].offsets)
            if (off != -1) off = static_cast<int32_t>(off - P);
}

int undo_push(DocContext* doc, intptr_t action, UndoRestoreFn restore)
{
    UndoStack* st = stack_of(doc);
    if (!st) return -1;
    if (st->count + 1 > UNDO_MAX_ENTRIES) {
        std::memmove(&st->entries[0], &st->entries[1], sizeof(UndoEntry) * (UNDO_MAX_ENTRIES - 1));
        std::memset(&st->entries[UNDO_MAX_ENTRIES - 1], 0, sizeof(UndoEntry) * 2);
        st->count = UNDO_MAX_ENTRIES - 1;
        undo_cleanTempfile(doc);
    }
    UndoEntry& e = st->entries[st->count];
    e.action = action;
    e.restore = restore;
    const int64_t pos = file_pos(st);
    e.offsets[0] = pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
    for (int i = 1; i < 6; ++i) e.offsets[i] = -1;
    st->count++;
    st->redo_limit = st->count;
    g_write_failed = false;
    return undo_refresh_ui(doc);
}

int32_t undo_mark(DocContext* doc, int n)
{
    UndoStack* st = stack_of(doc);
    if (!st || st->count <= 0 || n < 0 || n > 5) return -1;
    const int64_t pos = file_pos(st);
    const int32_t v = pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
    st->entries[st->count - 1].offsets[n] = v;
    return v;
}

// Positions the file at section n of the entry being restored. A mark that
// was never set, or a seek that fails, loses this step: the restore stops
// and the caller drops the entry and tells the user.
static int seek_section(DocContext* doc, int n)
{
    UndoStack* st = stack_of(doc);
    if (!st || n < 0 || n > 5 || st->count < 0 || st->count > UNDO_MAX_ENTRIES) {
        g_read_failed = true;
        return -1;
    }
    const int32_t off = st->entries[st->count].offsets[n];
    if (off == -1 || !file_seek(st, off)) {
        if (!g_read_failed) report_lost_step("undo seek failure");
        g_read_failed = true;
        return -1;
    }
    return 0;
}

void undo_seek(DocContext* doc, int n)
{
    seek_section(doc, n);
}

void undo_reset(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st) return;
    st->count = 0;
    st->redo_limit = 0;
    file_seek(st, 0);
    undo_refresh_ui(doc);
}

void undo_drop_top(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st || st->count == 0) return;
    st->count--;
    st->redo_limit = st->count;
    file_seek(st, st->entries[st->count].offsets[0]);
    undo_refresh_ui(doc);
}

UndoHookFn undo_set_hook(DocContext* doc, UndoHookFn hook)
{
    UndoStack* st = stack_of(doc);
    if (!st) return nullptr;
    UndoHookFn old = st->hook;
    st->hook = hook;
    return old;
}

// The end of entry i's record: the next entry's start, or the file's end.
static int64_t record_end(UndoStack* st, int i)
{
    if (i + 1 < st->redo_limit && st->entries[i + 1].offsets[0] >= 0) return st->entries[i + 1].offsets[0];
    return file_size(st);
}

// Removes entry i (a step whose record cannot be read) and closes the gap.
static void lose_entry(UndoStack* st, int i)
{
    if (i < 0 || i >= st->redo_limit) return;
    std::memmove(&st->entries[i], &st->entries[i + 1], sizeof(UndoEntry) * static_cast<size_t>(st->redo_limit - i - 1));
    std::memset(&st->entries[st->redo_limit - 1], 0, sizeof(UndoEntry));
    st->redo_limit--;
    if (st->count > st->redo_limit) st->count = st->redo_limit;
}

static int16_t run_restore(DocContext* doc, UndoStack* st, UndoEntry* e, int mode)
{
    g_read_failed = false;
    g_read_limit = record_end(st, st->count);
    int16_t ok = 0;
    if (e->restore) ok = e->restore(doc, e, mode);
    g_read_limit = -1;
    return ok;
}

int undo_undo(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st) return -1;
    if (st->busy) return st->busy;
    st->busy = 1;
    if (st->hook) st->hook(doc, UNDO_HOOK_START, &st->entries[st->count]);
    if (st->count == 0) {
        st->busy = 0;
        return -1;
    }
    // The end of the valid records: where the next command writes while
    // this entry stays undoable.
    const int64_t behind = file_pos(st);
    st->count--;
    UndoEntry* e = &st->entries[st->count];
    const int32_t start = e->offsets[0];
    file_seek(st, start);
    if (st->hook) st->hook(doc, UNDO_HOOK_UNDO_BEFORE, e);
    const int16_t ok = run_restore(doc, st, e, UNDO_MODE_UNDO);
    bool kept = false;
    if (g_read_failed) {
        // The step cannot be read back: it is lost, the rest stays.
        lose_entry(st, st->count);
        report_lost_step("undo read failure: one step is lost");
    } else if (!ok) {
        st->count++;
        kept = true;
        show_message_res(2042);
    }
    if (st->hook) st->hook(doc, UNDO_HOOK_UNDO_AFTER, g_read_failed ? nullptr : e);
    // Only an entry really undone may be overwritten by the next command.
    file_seek(st, kept ? behind : start);
    g_read_failed = false;
    docwin_set_modified(doc, 1);
    undo_refresh_ui(doc);
    st->busy = 0;
    return 0;
}

int undo_redo(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    if (st->busy) return st->busy;
    st->busy = 1;
    if (st->count == st->redo_limit) {
        st->busy = 0;
        return 0;
    }
    UndoEntry* e = &st->entries[st->count];
    const int64_t remembered = file_pos(st);
    file_seek(st, e->offsets[0]);
    if (st->hook) st->hook(doc, UNDO_HOOK_REDO_BEFORE, e);
    const int16_t ok = run_restore(doc, st, e, UNDO_MODE_REDO);
    if (g_read_failed) {
        lose_entry(st, st->count);
        file_seek(st, remembered);
        report_lost_step("undo read failure: one step is lost");
    } else if (ok) {
        st->count++;
    } else {
        st->redo_limit = st->count;
        file_seek(st, remembered);
        show_message_res(2043);
    }
    if (st->hook) st->hook(doc, UNDO_HOOK_REDO_AFTER, g_read_failed ? nullptr : e);
    g_read_failed = false;
    docwin_set_modified(doc, 1);
    undo_refresh_ui(doc);
    st->busy = 0;
    return 0;
}

static std::string action_name(intptr_t action)
{
    if (action >= 0x10000) {
        const char* p = reinterpret_cast<const char*>(action);
        return std::string(p, strnlen(p, 50));
    }
    std::string s = load_string(static_cast<int>(5100 + action));
    if (s.size() > 50) s.resize(50);
    return s;
}

static const std::string& cached_name(int item, intptr_t action)
{
    if (g_cached_action[item] != action) {
        g_cached_action[item] = action;
        g_cached_name[item] = action_name(action);
    }
    return g_cached_name[item];
}

void undo_menu_texts(DocContext* doc)
{
    UndoStack* st = stack_of(doc);
    if (!doc || !st || !doc->window) return;
    WINDOW win = static_cast<WINDOW>(doc->window);
    char probe[8];
    if (!xvt_menu_get_item_title(win, 513, probe, sizeof(probe)) ||
        !xvt_menu_get_item_title(win, 514, probe, sizeof(probe)))
        return;
    bool can_undo, can_redo;
    intptr_t undo_action = 0, redo_action = 0;
    if (doc->interaction == 14) {
        int32_t pos = 0, end = 0;
        digi_point_history(doc, &pos, &end);
        can_undo = pos != 0;
        can_redo = end != pos;
        undo_action = redo_action = 67;
    } else {
        can_undo = st->count != 0;
        can_redo = st->count != st->redo_limit;
        if (can_undo) undo_action = st->entries[st->count - 1].action;
        if (can_redo) redo_action = st->entries[st->count].action;
    }
    if (can_undo) {
        xvt_menu_set_item_title(win, 513, with_name(g_menu_formats[1], cached_name(0, undo_action)).c_str());
        doc->doc_flags |= DOC_CAN_UNDO;
    } else {
        xvt_menu_set_item_title(win, 513, g_menu_formats[0].c_str());
        doc->doc_flags &= ~DOC_CAN_UNDO;
    }
    if (can_redo) {
        xvt_menu_set_item_title(win, 514, with_name(g_menu_formats[3], cached_name(1, redo_action)).c_str());
        doc->doc_flags |= DOC_CAN_REDO;
    } else {
        xvt_menu_set_item_title(win, 514, g_menu_formats[2].c_str());
        doc->doc_flags &= ~DOC_CAN_REDO;
    }
}

// ---------------------------------------------------------------------------
// Writing object blocks.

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

static void write_groups(UndoStack* st, DocObject* o, UndoRecFlags flags)
{
    const ObjTextTail& t = o->tail.text;
    const bool text = o->type == OBJ_TEXT;
    if (flags & URF_COMMON) {
        ByteWriter w;
        w.le_f64(o->y);
        w.le_f64(o->x);
        w.le32(static_cast<uint32_t>(o->href));
        w.le32(static_cast<uint32_t>(o->vref));
        write_bytes(st, w);
        if (module_data_write(st->fd, o->module_data) != 0) g_write_failed = true;
        ByteWriter v;
        v.le_f64(o->rotation);
        v.le_f64(o->slant);
        v.le_f64(o->width);
        v.le_f64(o->height);
        v.le_f64(o->width_factor);
        if (text) {
            v.le_f64(t.line_spacing);
            const int32_t tabs = t.tabs ? arry_count(t.tabs) : 0;
            v.le32(static_cast<uint32_t>(tabs));
            write_bytes(st, v);
            if (tabs > 0 && arry_write(t.tabs, st->fd) != 0) g_write_failed = true;
            v = ByteWriter();
        }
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
        write_bytes(st, v);
        if ((o->flags & OBJF_OUTLINE) && o->outline) {
            if (cnta_write(o->outline, st->fd) != 0) g_write_failed = true;
        } else {
            OutlineContainer* empty = cnta_new(0);
            if (!empty || cnta_write(empty, st->fd) != 0) g_write_failed = true;
            if (empty) cnta_free(empty);
        }
    }
    ByteWriter w;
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
    if (flags & URF_TEXT_CONTENT) {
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
            w.bytes(t.runs, TEXT_RUN_SIZE * static_cast<size_t>(runs));
            // The line records always follow the runs, line_count of them.
            const int32_t n = text ? t.line_count : 0;
            if (lines > 0) w.bytes(t.lines, TEXT_LINE_SIZE * static_cast<size_t>(lines));
            if (n > lines) w.zeros(TEXT_LINE_SIZE * static_cast<size_t>(n - lines));
        }
    }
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
    write_bytes(st, w);
    if (flags & URF_POINTDATA) {
        if (doc_save_object_points(o, st->fd, 0) < 0) g_write_failed = true;
    }
    if (flags & URF_PLUGIN) {
        ByteWriter p;
        p.le32(static_cast<uint32_t>(o->tail.plug.module_id));
        p.le_f64(o->tail.plug.plugin_value_a);
        p.le_f64(o->tail.plug.plugin_value_b);
        write_bytes(st, p);
    }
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
    const int64_t len_pos = file_pos(st);
    write_i32(st, 0);
    if (with_groups) write_groups(st, o, flags);
    const int64_t end = file_pos(st);
    if (len_pos < 0 || end < len_pos || !file_seek(st, len_pos)) {
        g_write_failed = true;
        return;
    }
    write_i32(st, static_cast<int32_t>(end - len_pos));
    file_seek(st, end);
}

void undo_write_objects(DocContext* doc, DocObject* obj, UndoRecFlags flags)
{
    UndoStack* st = stack_of(doc);
    if (!st) return;
    std::vector<DocObject*> list;
    if ((flags & 3) == 3) {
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
    if (!g_write_failed) return 1;
    g_write_failed = false;
    undo_drop_top(doc);
    report_lost_step("undo write failure: this step cannot be undone");
    return 0;
}

int undo_begin_objects(DocContext* doc, DocObject* obj, UndoRecFlags flags, intptr_t action)
{
    UndoStack* st = stack_of(doc);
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

int undo_end_objects(DocContext* doc, DocObject* first_created)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    undo_mark(doc, 2);
    undo_write_objects(doc, g_open_obj, g_open_flags);
    if (first_created) {
        undo_mark(doc, 3);
        int32_t m = 0;
        for (DocObject* o = first_created; o; o = o->next) ++m;
        write_i32(st, m);
        int32_t index = obj_index(doc, first_created);
        for (DocObject* o = first_created; o; o = o->next)
            write_block(doc, st, o, undo_type_groups(o->type) | URF_CREATED, true, index++);
    }
    g_open_obj = nullptr;
    g_open_flags = 0;
    return finish_record(doc);
}

int undo_begin_list(DocContext* doc, int32_t count, intptr_t action)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    undo_push(doc, action, undo_restore_list);
    write_i32(st, count);
    undo_mark(doc, 1);
    return 1;
}

int undo_end_list(DocContext* doc)
{
    if (!stack_of(doc)) return 0;
    undo_mark(doc, 2);
    return finish_record(doc);
}

int undo_begin_objects_raw(DocContext* doc, int32_t count, UndoRecFlags flags, intptr_t action)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    undo_push(doc, action, undo_restore_objects);
    write_i32(st, static_cast<int32_t>(flags));
    write_i32(st, count);
    undo_mark(doc, 1);
    return 1;
}

int undo_mark_after(DocContext* doc)
{
    undo_mark(doc, 2);
    return 1;
}

void undo_record_created(DocContext* doc, DocObject* obj, intptr_t action)
{
    if (!obj || !stack_of(doc)) return;
    undo_begin_list(doc, 1, action);
    write_block(doc, stack_of(doc), obj, undo_type_groups(obj->type) | URF_CREATED, true);
    undo_end_list(doc);
}

// List places of a whole selection being recorded, so that deleting many
// objects does not walk the list once per object.
static const std::unordered_map<const DocObject*, int32_t>* g_places = nullptr;

static void record_one(DocContext* doc, DocObject* o, UndoRecFlags flags)
{
    int32_t index = -2;
    if (g_places) {
        const auto it = g_places->find(o);
        index = it == g_places->end() ? -1 : it->second;
    }
    write_block(doc, stack_of(doc), o, flags | undo_type_groups(o->type), true, index);
}

static void record_group(DocContext* doc, DocObject* grp, UndoRecFlags flags, int depth)
{
    if (depth > 64) return;
    for (DocObject* m = grp->tail.group.first_member; m; m = m->chain_next) {
        if (m->type == OBJ_GROUP) record_group(doc, m, flags, depth + 1);
        if ((m->flags & OBJF_PAIR_MASTER) && m->partner) record_one(doc, m->partner, flags);
        record_one(doc, m, flags);
    }
}

void undo_record_group(DocContext* doc, DocObject* grp, UndoRecFlags flags)
{
    if (!grp || grp->type != OBJ_GROUP || !stack_of(doc)) return;
    record_group(doc, grp, flags, 0);
}

void undo_record_selection(DocContext* doc, DocObject* obj, UndoRecFlags flags)
{
    if (!stack_of(doc)) return;
    const UndoRecFlags f = flags + 0x5800000;
    auto one = [&](DocObject* o) {
        if (o->type == OBJ_GROUP) undo_record_group(doc, o, f);
        if ((o->flags & OBJF_PAIR_MASTER) && o->partner) record_one(doc, o->partner, f);
        record_one(doc, o, f);
    };
    if (obj) {
        one(obj);
        return;
    }
    std::unordered_map<const DocObject*, int32_t> places;
    int32_t i = 0;
    for (const DocObject* o = doc->first_object; o; o = o->next) places[o] = i++;
    g_places = &places;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (sel_is_selected(doc, o)) one(o);
    g_places = nullptr;
}

int undo_begin_module(DocContext* doc, int32_t module_id, intptr_t action)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    undo_push(doc, action, undo_restore_module);
    write_i32(st, module_id);
    undo_mark(doc, 1);
    return 1;
}

int32_t undo_write_raw(DocContext* doc, const void* buffer, int32_t length)
{
    UndoStack* st = stack_of(doc);
    if (!st || !buffer || length < 0) return -1;
    return write_all(st, buffer, static_cast<size_t>(length)) ? length : -1;
}

int32_t undo_read_raw(DocContext* doc, void* buffer, int32_t length)
{
    UndoStack* st = stack_of(doc);
    if (!st || !buffer || length < 0) return -1;
    if (!read_all(st, buffer, static_cast<size_t>(length))) {
        g_read_failed = true;
        return -1;
    }
    return length;
}

// ---------------------------------------------------------------------------
// Reading object blocks.

// Reads from the stack's file within the end of the current block.
struct BlockReader {
    UndoStack* st;
    int64_t end;
    bool ok = true;

    bool bytes(void* out, size_t n)
    {
        if (!ok) return false;
        const int64_t pos = file_pos(st);
        if (pos < 0 || pos + static_cast<int64_t>(n) > end || !read_all(st, out, n)) ok = false;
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
    bool f64(double& v)
    {
        uint8_t b[8];
        if (!bytes(b, 8)) return false;
        const double d = get_le_f64(b);
        if (!std::isfinite(d) || std::fabs(d) > kMaxRecordedValue) ok = false;
        if (ok) v = d;
        return ok;
    }
    bool point(DPoint& p) { return f64(p.y) && f64(p.x); }
    bool text(char* out, size_t n)
    {
        if (!bytes(out, n)) return false;
        out[n - 1] = 0;
        return true;
    }
    bool left(int64_t need) const
    {
        const int64_t pos = file_pos(st);
        return pos >= 0 && need >= 0 && pos + need <= end;
    }
    // After a reader of another module: it must not have run past the block.
    bool within()
    {
        const int64_t pos = file_pos(st);
        if (pos < 0 || pos > end) ok = false;
        return ok;
    }
};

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
    void* runs = nullptr;
    void* lines = nullptr;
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
        runs = lines = nullptr;
    }
};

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
            const int64_t need =
                static_cast<int64_t>(runs) * TEXT_RUN_SIZE + static_cast<int64_t>(lines) * TEXT_LINE_SIZE;
            if (!r.left(need)) return false;
            s.runs = std::malloc(TEXT_RUN_SIZE * static_cast<size_t>(runs));
            s.lines = lines > 0 ? std::malloc(TEXT_LINE_SIZE * static_cast<size_t>(lines)) : nullptr;
            if (!s.runs || (lines > 0 && !s.lines)) return false;
            if (!r.bytes(s.runs, TEXT_RUN_SIZE * static_cast<size_t>(runs))) return false;
            if (lines > 0 && !r.bytes(s.lines, TEXT_LINE_SIZE * static_cast<size_t>(lines))) return false;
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
            s.runs = s.lines = nullptr;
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
    if (obj->prev)
        obj->prev->next = obj->next;
    else
        doc->first_object = obj->next;
    if (obj->next)
        obj->next->prev = obj->prev;
    else
        doc->last_object = obj->prev;
    obj->prev = obj->next = nullptr;
    DocObject* before = nullptr;
    DocObject* at = doc->first_object;
    for (int32_t i = 0; i < index && at; ++i) {
        before = at;
        at = at->next;
    }
    obj->prev = before;
    obj->next = at;
    if (before)
        before->next = obj;
    else
        doc->first_object = obj;
    if (at)
        at->prev = obj;
    else
        doc->last_object = obj;
}

// Takes an object out of the selection chain without a change message.
static void unselect_quietly(DocContext* doc, DocObject* obj)
{
    if (!sel_is_selected(doc, obj)) return;
    if (obj->chain_prev) obj->chain_prev->chain_next = obj->chain_next;
    if (obj->chain_next) obj->chain_next->chain_prev = obj->chain_prev;
    if (doc->current_object == obj) doc->current_object = obj->chain_next;
    obj->chain_prev = obj->chain_next = nullptr;
    if (doc->selected_count > 0) doc->selected_count--;
}

// Takes obj out of every group's member chain it sits in.
static void leave_member_chains(DocContext* doc, DocObject* obj)
{
    for (DocObject* g = doc->first_object; g; g = g->next) {
        if (g->type != OBJ_GROUP) continue;
        ObjGroupTail& t = g->tail.group;
        bool in = false;
        for (DocObject* m = t.first_member; m; m = m->chain_next)
            if (m == obj) {
                in = true;
                break;
            }
        if (!in) continue;
        if (t.first_member == obj) t.first_member = obj->chain_next;
        if (t.last_member == obj) t.last_member = obj->chain_prev;
        if (obj->chain_prev) obj->chain_prev->chain_next = obj->chain_next;
        if (obj->chain_next) obj->chain_next->chain_prev = obj->chain_prev;
        if (t.member_count > 0) t.member_count--;
        obj->chain_prev = obj->chain_next = nullptr;
    }
}

// A block may change whether an object is a member: it leaves the chain it
// was in (selection or member chain) first, so both chains stay sound.
static void detach_from_chains(DocContext* doc, DocObject* obj)
{
    if (obj->flags & OBJF_MEMBER)
        leave_member_chains(doc, obj);
    else
        unselect_quietly(doc, obj);
}

static void relink_group(DocContext* doc, DocObject* grp)
{
    unselect_quietly(doc, grp);
    // Only members belong to the member chain; a top-level object that
    // names the group leaves the selection first, so its links are free.
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o != grp && o->group_id == grp->id && !(o->flags & OBJF_MEMBER)) unselect_quietly(doc, o);
    DocObject* head = doc->current_object;
    const int32_t count = doc->selected_count;
    grp_link_members(doc, grp);
    doc->current_object = head;
    doc->selected_count = count;
    for (DocObject* m = grp->tail.group.first_member; m;) {
        DocObject* next = m->chain_next;
        if (!(m->flags & OBJF_MEMBER)) leave_member_chains(doc, m);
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

// Reads one block; false when the file cannot be read on (the caller stops).
static bool read_block(DocContext* doc, UndoStack* st, UndoRecFlags flags, bool first, bool& any_drawn)
{
    (void)any_drawn;
    if (flags & URF_WITH_FLAGS) {
        uint8_t b[4];
        if (!read_all(st, b, 4)) return false;
    }
    uint8_t hb[36];
    const int64_t limit = g_read_limit >= 0 ? g_read_limit : file_size(st);
    const int64_t start = file_pos(st);
    if (start < 0 || start + 36 > limit || !read_all(st, hb, sizeof(hb))) return false;
    int32_t h[9];
    for (int i = 0; i < 9; ++i) h[i] = static_cast<int32_t>(get_le32(hb + 4 * i));
    const int64_t len_pos = start + 32;
    const int32_t L = h[8];
    if (L < 4 || len_pos + L > limit) return false;
    const int64_t end = len_pos + L;
    const int32_t id = h[0], group_id = h[1], partner_id = h[2], type = h[4], index = h[7];
    const uint32_t rflags = static_cast<uint32_t>(h[3]), rflags2 = static_cast<uint32_t>(h[5]),
                   ropmask = static_cast<uint32_t>(h[6]);
    const bool created = (flags & URF_CREATED) == URF_CREATED;
    const bool deleted = (flags & URF_DELETED) == URF_DELETED;

    DocObject* obj = nullptr;
    if (created) {
        if (type < 0 || type >= OBJ_TYPE_COUNT) {
            g_read_failed = true;
            file_seek(st, end);
            return true;
        }
        obj = obj_create(doc, type);
        if (!obj) {
            file_seek(st, end);
            return true;
        }
        obj->id = id;
    } else {
        if (rflags & OBJF_PAIR_PARTNER) {
            file_seek(st, end);
            return true;
        }
        obj = obj_find(doc, id);
        if (!obj) {
            file_seek(st, end);
            return true;
        }
        vcache_invalidate(doc, obj);
    }
    // Field groups that the object's type does not have would land in the
    // data of another type (the tails share their storage): such a block
    // is damage, before anything of it is applied.
    const bool reads_groups = (flags & URF_ALL_OBJECTS) || first;
    if (reads_groups && (flags & URF_FIELD_GROUPS & ~undo_type_groups(obj->type)) != 0) {
        g_read_failed = true;
        if (created) obj_unlink_free(doc, obj, 0, 1);
        file_seek(st, end);
        return true;
    }
    int16_t old_rect[4];
    std::memcpy(old_rect, obj->screen_rect, sizeof(old_rect));

    if ((obj->flags & OBJF_MEMBER) != (rflags & OBJF_MEMBER)) detach_from_chains(doc, obj);
    obj->group_id = group_id;
    obj->partner_id = partner_id;
    obj->flags = rflags;
    obj->flags2 = rflags2;
    obj->opmask = ropmask;
    keep_pair_links_sound(obj);
    UndoRecFlags f = flags;
    if (obj->flags & OBJF_PAIR_PARTNER) f |= URF_QUIET;
    const bool quiet = (f & URF_QUIET) != 0;

    if (deleted) {
        if (!(obj->flags & OBJF_MEMBER)) {
            obj_unlink_free(doc, obj, quiet ? 0 : 1, 1);
            file_seek(st, end);
            return true;
        }
    }
    sel_add(doc, obj, 0, 0);
    if (!(f & URF_ALL_OBJECTS) && !first) {
        sel_draw_handles(doc, obj, nullptr);
        file_seek(st, end);
        return true;
    }
    if (f & URF_POSITION) move_to_index(doc, obj, index);

    Staged s;
    std::memcpy(&s.v, obj, sizeof(DocObject));
    BlockReader r{st, end};
    bool ok = read_groups(r, s, f);
    if (ok && (f & URF_POINTDATA)) {
        point_data_file(obj);
        ok = doc_load_object_points(obj, st->fd, 0) >= 0 && r.within();
        s.v.logo_refs = obj->logo_refs;
    }
    if (ok && (f & URF_PLUGIN)) {
        ok = r.i32(s.v.tail.plug.module_id) && r.f64(s.v.tail.plug.plugin_value_a) &&
             r.f64(s.v.tail.plug.plugin_value_b);
        if (ok) s.v.tail.plug.subscription = plugin_find_subscription(s.v.tail.plug.module_id);
    }
    if (!ok) {
        // A damaged block leaves the object as it was.
        s.discard();
        g_read_failed = true;
        if (created) obj_unlink_free(doc, obj, 0, 1);
        file_seek(st, end);
        return true;
    }
    commit_staged(obj, s, f);
    obj->contour_dirty = 1;
    file_seek(st, end);

    if (obj->type == OBJ_GROUP && (f & URF_GROUP_RELINK)) relink_group(doc, obj);
    if (created && obj->type == OBJ_DOCREF) docref_resolve(doc, obj);
    if ((obj->flags & OBJF_PAIR_MASTER) && obj->partner_id) {
        DocObject* p = obj_find(doc, obj->partner_id);
        if (p && p != obj && !(p->flags & OBJF_PAIR_MASTER) && (p->flags & OBJF_PAIR_PARTNER)) {
            // One partner per master and one master per partner: a link
            // either side had before goes, so no pointer is left to an
            // object freed with the other pair.
            if (p->partner && p->partner != obj && p->partner->partner == p) p->partner->partner = nullptr;
            if (obj->partner && obj->partner != p && obj->partner->partner == obj) obj->partner->partner = nullptr;
            int16_t keep[4];
            std::memcpy(keep, obj->screen_rect, sizeof(keep));
            obj->partner = p;
            p->partner = obj;
            p->partner_id = obj->id;
            if (obj->flags & OBJF_FITTED)
                xform_shapefit_link(doc, obj, p, 0);
            else
                text_bind_path(doc, obj, p, 0);
            std::memcpy(obj->screen_rect, keep, sizeof(keep));
        }
    }
    if (!(f & URF_NO_RECOMPUTE)) {
        obj_calc_frame(obj);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
    }
    if (!quiet) {
        if (!created) docwin_invalidate_rect(doc, old_rect);
        docwin_invalidate_rect(doc, obj->screen_rect);
        obj_broadcast(OBJ_MSG_CHANGED, doc, obj);
    }
    return true;
}

void undo_read_objects(DocContext* doc, UndoRecFlags flags, int32_t count)
{
    UndoStack* st = stack_of(doc);
    if (!st) return;
    if (!(flags & URF_KEEP_SELECTION)) sel_clear(doc, 1);
    bool drawn = false;
    for (int32_t i = 0; i < count; ++i) {
        if (!read_block(doc, st, flags, i == 0, drawn)) {
            g_read_failed = true;
            break;
        }
    }
    if (!(flags & URF_QUIET) && doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
}

// The blocks of a list: count, then blocks each with its own flag word.
static void restore_list_blocks(DocContext* doc, UndoStack* st, int mode)
{
    uint8_t b[4];
    if (!read_all(st, b, 4)) {
        g_read_failed = true;
        return;
    }
    const int32_t n = static_cast<int32_t>(get_le32(b));
    const int64_t limit = g_read_limit >= 0 ? g_read_limit : file_size(st);
    if (n < 0 || static_cast<int64_t>(n) * 40 > limit - file_pos(st)) {
        g_read_failed = true;
        return;
    }
    for (int32_t i = 0; i < n && !g_read_failed; ++i) {
        const int64_t at = file_pos(st);
        if (!read_all(st, b, 4)) {
            g_read_failed = true;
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
        file_seek(st, at);
        undo_read_objects(doc, f, 1);
    }
}

int16_t undo_restore_list(DocContext* doc, UndoEntry*, int mode)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    sel_clear(doc, 0);
    if (seek_section(doc, 0) != 0) return 0;
    restore_list_blocks(doc, st, mode);
    if (doc->current_object) {
        for (DocObject* o = doc->current_object; o; o = o->chain_next) {
            obj_invalidate(doc, o, 0);
            obj_broadcast(OBJ_MSG_CHANGED, doc, o);
        }
    }
    return g_read_failed ? 0 : 1;
}

int16_t undo_restore_objects(DocContext* doc, UndoEntry* entry, int mode)
{
    UndoStack* st = stack_of(doc);
    if (!st || !entry) return 0;
    if (seek_section(doc, 0) != 0) return 0;
    uint8_t b[8];
    if (!read_all(st, b, 8)) {
        g_read_failed = true;
        return 0;
    }
    const UndoRecFlags flags = get_le32(b);
    const int32_t n = static_cast<int32_t>(get_le32(b + 4));
    if (n < 0) {
        g_read_failed = true;
        return 0;
    }
    if (seek_section(doc, mode == UNDO_MODE_UNDO ? 1 : 2) != 0) return 0;
    // The before-state ends where the after-state begins.
    const int64_t saved_limit = g_read_limit;
    if (mode == UNDO_MODE_UNDO && entry->offsets[2] != -1)
        g_read_limit = entry->offsets[2];
    else if (entry->offsets[3] != -1)
        g_read_limit = entry->offsets[3];
    undo_read_objects(doc, flags, n);
    g_read_limit = saved_limit;
    if (entry->offsets[3] != -1 && !g_read_failed) {
        DocObject* head = doc->current_object;
        if (seek_section(doc, 3) != 0) return 0;
        restore_list_blocks(doc, st, mode);
        sel_clear(doc, 1);
        if (head && in_list(doc, head)) {
            sel_add(doc, head, 1, 1);
            sel_draw_handles(doc, head, nullptr);
        }
        doc->full_repaint = 1;
    }
    return g_read_failed ? 0 : 1;
}

int16_t undo_restore_module(DocContext* doc, UndoEntry*, int mode)
{
    UndoStack* st = stack_of(doc);
    if (!st) return 0;
    if (seek_section(doc, 0) != 0) return 0;
    uint8_t b[4];
    if (!read_all(st, b, 4)) {
        g_read_failed = true;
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
    return g_read_failed ? 0 : 1;
}
