// The private clipboard: objects travel between documents of the program
// as "MOR1" data on the desktop's clipboard, a sequence of fixed 1010-byte
// object blocks (longer for texts), with what does not fit a block (module
// data, point data, outline containers, tab stops) in the exchange file
// "MORVEK.CLP" of the program's temporary directory. The blocks refer to
// the exchange file by position, never by address. The point editor's
// loops go as "MOR2" with the same file; text goes as plain text.
//
// Any program can put "MOR1" data on the clipboard: a paste checks every
// block against the data and the exchange file before it creates anything,
// and pastes nothing when one does not fit.
#include "document/clip.h"

#include "core/textcode.h"
#include "core/arry.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/log.h"
#include "core/sysutil.h"
#include "core/tempfile.h"
#include "document/doccontext.h"
#include "document/docservice.h"
#include "document/docref.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objtext.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/select.h"
#include "geometry/container.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/xvt.h"
#include "document/objplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char FORMAT_OBJECTS[] = "MOR1";
constexpr char FORMAT_LOOPS[] = "MOR2";
constexpr char LOOPS_MARK[] = "DIGI_CLIPBOARD";
constexpr int STR_EXCHANGE_FILE = 1996;  // "MORVEK.CLP"
constexpr int STR_NO_CLIPBOARD = 2008;   // "Zugriff auf das Clipboard nicht möglich !"
constexpr intptr_t ACT_PASTE = 24;       // "Einsetzen"
constexpr int32_t TYPE_END = 0x7FFFFFFF;
// A pasted text keeps at most this many bytes with its zero: the 10,203
// characters the text dialog and the editor take.
constexpr int32_t TEXT_PASTE_MAX = 10204;
constexpr size_t OFF_POINTS = 689, OFF_OUTLINE = 693, OFF_TABS = 697, OFF_TAIL = 733;
constexpr size_t OFF_TEXT_VAR = 785;
constexpr uint32_t WINKIND_POINT_EDITOR = WINKIND_POINT_EDIT, WINKIND_TEXT_EDITOR = WINKIND_TEXT_EDIT;
// Nesting deeper than this is refused (a group inside a group ... ).
constexpr int32_t MAX_DEPTH = 64;

// The point editor's side of "MOR2" (clip_set_loop_hooks).
ClipLoopHooks g_loop_hooks{};
// The text floor's side of text blocks and text (clip_set_text_hooks).
ClipTextHooks g_text_hooks{};

void no_clipboard()
{
    dlg_message_res(STR_NO_CLIPBOARD);
}

std::string exchange_path()
{
    char name[64] = "";
    sys_load_string(STR_EXCHANGE_FILE, name);
    if (!name[0]) std::snprintf(name, sizeof name, "%s", "MORVEK.CLP");
    return std::string(app_dir_table[DIR_TEMP]) + "/" + name;
}

bool is_group(const DocObject* o)
{
    return o->type == OBJ_GROUP;
}

DocObject* pair_partner(const DocObject* o)
{
    return (o->flags & OBJF_PAIR_MASTER) && o->partner ? o->partner : nullptr;
}

// The bytes of the run and line records of a text block: none without
// runs.
int64_t text_records(int64_t runs, int64_t lines)
{
    return runs > 0 ? runs * int64_t(g_text_hooks.run_size) + lines * int64_t(g_text_hooks.line_size) : 0;
}

// Whether a copy writes the text's runs and lines.
bool copies_records(const ObjTextTail& t)
{
    return t.runs && t.run_count > 0 && g_text_hooks.put_records;
}

// The variable part of a text block: runs and lines (when there are runs)
// and the text with its zero.
size_t text_variable(const DocObject* o)
{
    const ObjTextTail& t = o->tail.text;
    size_t n = 0;
    if (copies_records(t)) n += size_t(text_records(t.run_count, std::max(t.line_count, 0)));
    n += (t.text ? std::strlen(t.text) : 0) + 1;
    return n;
}

size_t block_size(const DocObject* o)
{
    return CLIP_BLOCK_SIZE + (o->type == OBJ_TEXT ? text_variable(o) : 0);
}

// Where a block of `size` bytes goes when the data stand at `offset`: a
// block that does not fit into the rest of the current 64 KB page starts
// at the next one. The rest skipped (0 for none).
int64_t page_rest(int64_t offset, int64_t size)
{
    const int64_t rest = CLIP_PAGE_SIZE - offset % CLIP_PAGE_SIZE;
    return (offset % CLIP_PAGE_SIZE != 0 && size > rest) ? rest : 0;
}

// Texts are kept in the OEM set with the euro sign as 0xFE; the desktop's
// text is Windows-1252. A character the own set lacks becomes the nearest
// one it has, or is left out; the user is told.
void desktop_to_own(std::string& s)
{
    TextcodeChanges changed;
    s = textcode_text_to_stored(s, &changed);
    textcode_tell(changed);
}

void own_to_desktop(std::string& s)
{
    s = textcode_text_from_stored(s);
}

// ---------------------------------------------------------------- writing

struct ClipWriter {
    uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t offset = 0;
    int64_t previous = -1;  // offset of the block written last
    int fd = -1;            // exchange file
    bool failed = false;
    std::string trace;
};

// The position of the exchange file, -1 without one.
int64_t file_pos(const ClipWriter& w)
{
    return w.fd >= 0 ? int64_t(lseek(w.fd, 0, SEEK_CUR)) : -1;
}

void put_common(ByteWriter& b, const DocObject* o, size_t size, int32_t depth)
{
    b.le32(uint32_t(size));
    b.le32(0);  // skip, patched when the next block moves to a new page
    b.le32(uint32_t(depth));
    b.le32(uint32_t(o->type));
    b.text(std::string(o->name, strnlen(o->name, sizeof o->name)), 256);
    b.text(std::string(o->style_name, strnlen(o->style_name, sizeof o->style_name)), 32);
    b.le32(o->flags);
    b.le32(o->flags2);
    b.le32(o->opmask);
    b.le32(uint32_t(o->id));
    b.le32(uint32_t(o->group_id));
    b.le32(uint32_t(o->partner_id));
    b.le_f64(o->y);
    b.le_f64(o->x);
    b.le32(uint32_t(o->href));
    b.le32(uint32_t(o->vref));
    b.le_f64(o->height);
    b.le_f64(o->width);
    b.le_f64(o->width_factor);
    b.le_f64(o->rotation);
    b.le32(uint32_t(o->page_code));
    b.le_f64(o->slant);
    b.le16(uint16_t(o->mirror_x));
    b.le16(uint16_t(o->mirror_y));
    b.le32(uint32_t(o->text_align));
    for (double d : o->contour_dist) b.le_f64(d);
    b.le16(uint16_t(o->contour_on));
    b.le16(uint16_t(o->contour_mode));
    b.le16(uint16_t(o->contour_corner_limit));
    b.le32(uint32_t(o->contour_corner_angle));
    b.le16(uint16_t(o->freeform));
    for (const DPoint& c : o->corners) {
        b.le_f64(c.y);
        b.le_f64(c.x);
    }
    b.le32(uint32_t(o->fit_options));
    b.le16(uint16_t(o->perspective));
    b.le_f64(o->persp_angle_a);
    b.le_f64(o->persp_angle_b);
    b.le32(uint32_t(o->sphere));
    b.le_f64(o->sphere_width);
    b.le_f64(o->sphere_height);
    b.le32(o->color);
    col_spec_write(b, o->color_spec);
}

void put_tail(ByteWriter& b, const DocObject* o)
{
    switch (o->type) {
    case OBJ_FRAME: {
        const ObjFrameTail& f = o->tail.frame;
        b.le32(uint32_t(f.frame_style));
        b.le32(uint32_t(f.frame_param));
        for (double d : f.frame_values) b.le_f64(d);
        b.le_f64(f.frame_extra_a);
        b.le_f64(f.frame_extra_b);
        break;
    }
    case OBJ_TEXT: {
        const ObjTextTail& t = o->tail.text;
        b.le32(uint32_t(t.spacing_mode));
        b.le_f64(t.letter_spacing);
        b.le_f64(t.italic_angle);
        b.le_f64(t.line_spacing);
        b.le_f64(t.top_factor);
        b.le_f64(t.bottom_factor);
        const bool runs = copies_records(t);
        b.le32(uint32_t(std::max(t.line_count, 0)));
        b.le32(uint32_t(runs ? t.run_count : 0));
        if (runs) g_text_hooks.put_records(b, o);
        const std::string s = t.text ? t.text : "";
        b.bytes(s.c_str(), s.size() + 1);
        break;
    }
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        // A symbol: its name first; point data: its source's flags and
        // value after the box.
        const ObjSymbolTail& s = o->tail.sym;
        const bool symbol = o->type == OBJ_LOGO;
        if (symbol) b.text(std::string(s.symbol_name, strnlen(s.symbol_name, sizeof s.symbol_name)), 64);
        b.le_f64(s.orig_width);
        b.le_f64(s.orig_height);
        for (double d : s.src_box) b.le_f64(d);
        if (!symbol) {
            b.le32(uint32_t(s.src_flags));
            b.le_f64(s.src_value);
        }
        break;
    }
    case OBJ_BITMAP: {
        const ObjBitmapTail& m = o->tail.bmp;
        b.le32(uint32_t(m.image_a));
        b.le32(uint32_t(m.image_b));
        b.le32(uint32_t(m.image_c));
        b.text(std::string(m.dir, strnlen(m.dir, sizeof m.dir)), 261);
        break;
    }
    case OBJ_DOCREF: {
        const ObjDocrefTail& r = o->tail.docref;
        b.le_f64(r.ref_width);
        b.le_f64(r.ref_height);
        b.text(std::string(r.dir, strnlen(r.dir, sizeof r.dir)), 261);
        break;
    }
    case OBJ_GROUP:
        b.le_f64(o->tail.group.ref_width);
        b.le_f64(o->tail.group.ref_height);
        break;
    case OBJ_PLUGIN:
        b.le32(uint32_t(o->tail.plug.module_id));
        b.le_f64(o->tail.plug.plugin_value_a);
        b.le_f64(o->tail.plug.plugin_value_b);
        break;
    default:
        break;
    }
}

// What the block does not hold goes to the exchange file; the positions
// go into the block.
void put_extras(ClipWriter& w, const DocObject* o, int32_t pos[3])
{
    pos[0] = pos[1] = pos[2] = -1;
    if (w.fd < 0) return;
    if (module_data_write(w.fd, o->module_data) != 0) w.failed = true;
    if (o->type == OBJ_VECTOR && !(o->flags & OBJF_OUTLINE) && o->logo_refs && o->logo_ref_count > 0 &&
        o->logo_refs[0].file[0]) {
        pos[0] = int32_t(file_pos(w));
        if (doc_put_object_points(const_cast<DocObject*>(o), w.fd, 0) != 0) w.failed = true;
    }
    // An object converted to outlines keeps its geometry in its container
    // whatever its type: the container goes too.
    if (o->outline && (o->type == OBJ_VECTOR || (o->flags & OBJF_OUTLINE))) {
        pos[1] = int32_t(file_pos(w));
        if (cnta_write(o->outline, w.fd) != 0) w.failed = true;
    }
    if (o->type == OBJ_TEXT && o->tail.text.tabs) {
        pos[2] = int32_t(file_pos(w));
        if (arry_write(o->tail.text.tabs, w.fd) != 0) w.failed = true;
    }
}

void write_block(ClipWriter& w, const DocObject* o, int32_t depth)
{
    const size_t size = block_size(o);
    const int64_t rest = page_rest(w.offset, int64_t(size));
    if (rest > 0 && w.previous >= 0) {
        put_le32(w.data + w.previous + 4, uint32_t(rest));
        w.offset += rest;
    }
    if (w.offset + int64_t(size) > w.size) {
        w.failed = true;
        return;
    }
    int32_t pos[3];
    put_extras(w, o, pos);
    ByteWriter b;
    put_common(b, o, size, depth);
    for (int32_t p : pos) b.le32(uint32_t(p));
    b.le_f64(o->arc_radius);
    b.le_f64(o->arc_angle);
    b.le_f64(o->arc_centre.y);
    b.le_f64(o->arc_centre.x);
    put_tail(b, o);
    const std::vector<uint8_t>& bytes = b.data();
    std::memcpy(w.data + w.offset, bytes.data(), std::min(bytes.size(), size));
    char line[96];
    std::snprintf(line, sizeof line, "%d\t %d\t %d\t %d\n", o->id, o->type, depth, o->group_id);
    w.trace += line;
    w.previous = w.offset;
    w.offset += int64_t(size);
}

std::vector<DocObject*> selection_in_order(DocContext* doc)
{
    std::vector<DocObject*> out;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (!sel_is_selected(doc, o)) continue;
        // A selected partner goes with its selected master.
        if ((o->flags & OBJF_PAIR_PARTNER) && o->partner && sel_is_selected(doc, o->partner)) continue;
        out.push_back(o);
    }
    return out;
}

// ---------------------------------------------------------------- reading

int32_t get_i32(const uint8_t* p)
{
    return int32_t(get_le32(p));
}

// One block's frame as checked: its offset and the values the walk needs.
struct BlockInfo {
    int64_t offset;
    int64_t size;
    int64_t skip;
    int32_t depth;
    int32_t type;
};

// Checks every block of the data; the blocks to read, or false when one
// does not fit the data or the exchange file.
bool check_blocks(const uint8_t* data, int64_t size, int64_t file_size, std::vector<BlockInfo>* out)
{
    int64_t at = 0;
    int32_t depth = 0;
    int32_t last_type = -1;
    while (at + 16 <= size) {
        const uint8_t* b = data + at;
        BlockInfo i{at, get_i32(b), get_i32(b + 4), get_i32(b + 8), get_i32(b + 12)};
        if (i.type < 0 || i.type >= OBJ_TYPE_COUNT) break;  // the end of the data
        if (i.size < CLIP_BLOCK_SIZE || i.size > size - at || i.skip < 0 || i.skip > size - at - i.size) return false;
        // The first block is at the top; a step down goes into a group.
        const int32_t max_depth = out->empty() ? 0 : depth + (last_type == OBJ_GROUP ? 1 : 0);
        if (i.depth < 0 || i.depth > max_depth || i.depth > MAX_DEPTH) return false;
        if (i.type == OBJ_TEXT) {
            const int32_t lines = get_i32(b + 777), runs = get_i32(b + 781);
            if (lines < 0 || runs < 0) return false;
            const int64_t records = text_records(runs, lines);
            if (int64_t(OFF_TEXT_VAR) + records >= i.size) return false;
            const int64_t text_at = int64_t(OFF_TEXT_VAR) + records;
            const void* nul = std::memchr(b + text_at, 0, size_t(i.size - text_at));
            if (!nul) return false;
            const int64_t text_len = static_cast<const uint8_t*>(nul) - (b + text_at);
            if (i.size != CLIP_BLOCK_SIZE + records + text_len + 1) return false;
        }
        for (size_t off : {OFF_POINTS, OFF_OUTLINE, OFF_TABS}) {
            const int32_t pos = get_i32(b + off);
            if (pos != -1 && file_size >= 0 && (pos < 0 || pos >= file_size)) return false;
        }
        out->push_back(i);
        depth = i.depth;
        last_type = i.type;
        at += i.size + i.skip;
    }
    return true;
}

void take_common(DocObject* o, BufferReader& r)
{
    std::string s;
    r.text(s, 256);
    std::snprintf(o->name, sizeof o->name, "%s", s.c_str());
    r.text(s, 32);
    std::snprintf(o->style_name, sizeof o->style_name, "%s", s.c_str());
    uint32_t u = 0;
    int32_t i = 0;
    r.le32(o->flags);
    r.le32(o->flags2);
    r.le32(o->opmask);
    r.le_i32(i);  // id: the pasted object keeps its new one
    r.le_i32(i);  // group id: given by the group read
    r.le_i32(i);  // partner id: linked below
    r.le_f64(o->y);
    r.le_f64(o->x);
    r.le_i32(o->href);
    r.le_i32(o->vref);
    r.le_f64(o->height);
    r.le_f64(o->width);
    r.le_f64(o->width_factor);
    r.le_f64(o->rotation);
    r.le_i32(o->page_code);
    r.le_f64(o->slant);
    r.le_i16(o->mirror_x);
    r.le_i16(o->mirror_y);
    r.le_i32(o->text_align);
    for (double& d : o->contour_dist) r.le_f64(d);
    r.le_i16(o->contour_on);
    r.le_i16(o->contour_mode);
    r.le_i16(o->contour_corner_limit);
    r.le_i32(o->contour_corner_angle);
    r.le_i16(o->freeform);
    for (DPoint& c : o->corners) {
        r.le_f64(c.y);
        r.le_f64(c.x);
    }
    r.le_i32(o->fit_options);
    r.le_i16(o->perspective);
    r.le_f64(o->persp_angle_a);
    r.le_f64(o->persp_angle_b);
    r.le_i32(o->sphere);
    r.le_f64(o->sphere_width);
    r.le_f64(o->sphere_height);
    r.le32(u);
    o->color = u;
    col_spec_read(r, o->color_spec);
}

// A text's runs, lines and text from its block (already checked).
void take_text(DocObject* o, BufferReader& r)
{
    ObjTextTail& t = o->tail.text;
    int32_t mode = 0, lines = 0, runs = 0;
    r.le_i32(mode);
    t.spacing_mode = mode;
    r.le_f64(t.letter_spacing);
    r.le_f64(t.italic_angle);
    r.le_f64(t.line_spacing);
    r.le_f64(t.top_factor);
    r.le_f64(t.bottom_factor);
    r.le_i32(lines);
    r.le_i32(runs);
    obj_text_free_records(t);
    // An array that cannot be had goes with its counts.
    if (runs > 0 && !(g_text_hooks.take_records && g_text_hooks.take_records(r, o, runs, lines)))
        r.seek(OFF_TEXT_VAR + uint64_t(text_records(runs, lines)));
    const uint8_t* p = r.data() + r.position();
    const size_t len = strnlen(reinterpret_cast<const char*>(p), r.remaining());
    std::free(t.text);
    t.text = static_cast<char*>(std::malloc(len + 1));
    if (t.text) {
        std::memcpy(t.text, p, len);
        t.text[len] = 0;
    }
    if (g_text_hooks.count_lines) g_text_hooks.count_lines(o);
}

void take_tail(DocObject* o, BufferReader& r)
{
    std::string s;
    switch (o->type) {
    case OBJ_FRAME: {
        ObjFrameTail& f = o->tail.frame;
        r.le_i32(f.frame_style);
        r.le_i32(f.frame_param);
        for (double& d : f.frame_values) r.le_f64(d);
        r.le_f64(f.frame_extra_a);
        r.le_f64(f.frame_extra_b);
        break;
    }
    case OBJ_TEXT:
        take_text(o, r);
        break;
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        ObjSymbolTail& y = o->tail.sym;
        const bool symbol = o->type == OBJ_LOGO;
        if (symbol) {
            r.text(s, 64);
            std::snprintf(y.symbol_name, sizeof y.symbol_name, "%s", s.c_str());
        }
        r.le_f64(y.orig_width);
        r.le_f64(y.orig_height);
        for (double& d : y.src_box) r.le_f64(d);
        if (!symbol) {
            r.le_i32(y.src_flags);
            r.le_f64(y.src_value);
        }
        break;
    }
    case OBJ_BITMAP: {
        ObjBitmapTail& m = o->tail.bmp;
        r.le_i32(m.image_a);
        r.le_i32(m.image_b);
        r.le_i32(m.image_c);
        r.text(s, 261);
        std::snprintf(m.dir, sizeof m.dir, "%s", s.c_str());
        m.cache_a = m.cache_b = 0;
        break;
    }
    case OBJ_DOCREF: {
        ObjDocrefTail& d = o->tail.docref;
        r.le_f64(d.ref_width);
        r.le_f64(d.ref_height);
        r.text(s, 261);
        std::snprintf(d.dir, sizeof d.dir, "%s", s.c_str());
        d.placed = nullptr;
        break;
    }
    case OBJ_GROUP:
        r.le_f64(o->tail.group.ref_width);
        r.le_f64(o->tail.group.ref_height);
        break;
    case OBJ_PLUGIN:
        r.le_i32(o->tail.plug.module_id);
        r.le_f64(o->tail.plug.plugin_value_a);
        r.le_f64(o->tail.plug.plugin_value_b);
        o->tail.plug.subscription = plugin_find_subscription(o->tail.plug.module_id);
        break;
    default:
        break;
    }
}

// The block's data of the exchange file, in the order they were written.
bool take_extras(ClipReader* rd, DocObject* o, const uint8_t* b)
{
    if (rd->fd < 0) return true;  // without the file: no module data, no point data
    if (lseek(rd->fd, rd->file_next, SEEK_SET) < 0) return false;
    module_data_free_all(&o->module_data);
    o->module_data = module_data_read(rd->fd);
    const int32_t points = get_i32(b + OFF_POINTS), outline = get_i32(b + OFF_OUTLINE), tabs = get_i32(b + OFF_TABS);
    if (points >= 0 && o->type == OBJ_VECTOR) {
        if (lseek(rd->fd, points, SEEK_SET) < 0) return false;
        if (!o->logo_refs && (doc_alloc_outline_ref(rd->doc, o) != 0 || !o->logo_refs)) return false;
        char name[32] = "";
        const int tf = sys_create_temp_file(name);
        if (tf < 0) return false;
        ::close(tf);
        std::snprintf(o->logo_refs[0].file, sizeof o->logo_refs[0].file, "%s", name);
        const uint32_t keep = o->flags;
        o->flags &= ~uint32_t(OBJF_OUTLINE);
        const int rc = doc_take_object_points(o, rd->fd, 0);
        o->flags = keep;
        if (rc != 0) return false;
    }
    if (outline >= 0) {
        if (lseek(rd->fd, outline, SEEK_SET) < 0) return false;
        OutlineContainer* c = cnta_read(rd->fd);
        if (!c) return false;
        if (o->outline) cnta_free(o->outline);
        o->outline = c;
    }
    if (tabs >= 0 && o->type == OBJ_TEXT) {
        if (lseek(rd->fd, tabs, SEEK_SET) < 0) return false;
        ArryHeader* a = arry_read(rd->fd);
        if (!a) return false;
        if (o->tail.text.tabs) arry_destroy(o->tail.text.tabs);
        o->tail.text.tabs = a;
    }
    const off_t end = lseek(rd->fd, 0, SEEK_CUR);
    rd->file_next = end < 0 ? rd->file_next : int64_t(end);
    return true;
}

// Links the master of a pair to the object made just before it.
void link_pair(DocContext* doc, DocObject* master, DocObject* before)
{
    if (!(master->flags & OBJF_PAIR_MASTER)) return;
    if (!before || !(before->flags & OBJF_PAIR_PARTNER) || before->partner) {
        master->flags &= ~uint32_t(OBJF_PAIR_MASTER);
        return;
    }
    master->partner = before;
    before->partner = master;
    master->partner_id = before->id;
    before->partner_id = master->id;
    obj_recompute(doc, before);
}

// Creates the objects of the blocks from `*next` on at `depth`; false when
// the exchange file does not hold what a block says.
bool read_level(DocContext* doc, ClipReader* rd, const std::vector<BlockInfo>& blocks, size_t* next, int32_t depth,
                int32_t group_id)
{
    DocObject* before = nullptr;
    while (*next < blocks.size()) {
        const BlockInfo& i = blocks[*next];
        if (i.depth < depth) return true;
        ++*next;
        DocObject* o = obj_create(doc, i.type);
        if (!o) return false;
        const uint8_t* b = rd->data + i.offset;
        BufferReader r(b, size_t(i.size));
        r.seek(16);
        take_common(o, r);
        r.seek(OFF_POINTS + 12);
        r.le_f64(o->arc_radius);
        r.le_f64(o->arc_angle);
        r.le_f64(o->arc_centre.y);
        r.le_f64(o->arc_centre.x);
        r.seek(OFF_TAIL);
        take_tail(o, r);
        // Membership follows the blocks' depth, not the flags they carry.
        o->group_id = depth > 0 ? group_id : 0;
        if (depth > 0)
            o->flags |= OBJF_MEMBER;
        else
            o->flags &= ~uint32_t(OBJF_MEMBER);
        o->partner = nullptr;
        o->partner_id = 0;
        const bool top = depth == 0 && !(o->flags & OBJF_PAIR_PARTNER);
        if (top) {
            if (rd->first_block) {
                rd->origin_x = o->x;
                rd->origin_y = o->y;
                rd->first_block = 0;
            }
            o->x -= rd->origin_x;
            o->y -= rd->origin_y;
        }
        o->contour_dirty = 1;
        if (!take_extras(rd, o, b)) return false;
        if (o->type == OBJ_DOCREF) docref_resolve(doc, o);
        link_pair(doc, o, before);
        if (is_group(o)) {
            if (!read_level(doc, rd, blocks, next, depth + 1, o->id)) return false;
            grp_link_members(doc, o);
        }
        if (depth == 0) obj_recompute(doc, o);
        before = o;
    }
    return true;
}

// Frees every object after `last` (the document's last object before the
// paste began).
void drop_new_objects(DocContext* doc, DocObject* last)
{
    std::vector<DocObject*> made;
    for (DocObject* o = last ? last->next : doc->first_object; o; o = o->next) made.push_back(o);
    // Members and partners go with their owners.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        DocObject* o = *it;
        o->flags &= ~uint32_t(OBJF_MEMBER | OBJF_PAIR_MASTER | OBJF_PAIR_PARTNER);
        o->partner = nullptr;
        if (o->type == OBJ_GROUP) {
            o->tail.group.first_member = o->tail.group.last_member = nullptr;
            o->tail.group.member_count = 0;
        }
    }
    for (DocObject* o : made) obj_unlink_free(doc, o, 0, 0);
}

int16_t paste_objects(DocContext* doc, const uint8_t* data, int64_t size)
{
    const std::string path = exchange_path();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const int64_t file_size = fd >= 0 && fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
    std::vector<BlockInfo> blocks;
    const bool sound = check_blocks(data, size, fd >= 0 ? file_size : -1, &blocks);
    if (!sound) {
        if (fd >= 0) ::close(fd);
        log_printf("clip_paste: the clipboard data do not fit together");
        no_clipboard();
        return 0;
    }
    if (blocks.empty()) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    DocObject* last = doc->last_object;
    ClipReader rd{};
    rd.fd = fd;
    rd.data = data;
    rd.size = size;
    rd.first_block = 1;
    rd.doc = doc;
    rd.file_next = 0;
    size_t next = 0;
    const bool ok = read_level(doc, &rd, blocks, &next, 0, 0);
    if (fd >= 0) ::close(fd);
    if (!ok) {
        drop_new_objects(doc, last);
        log_printf("clip_paste: the exchange file does not hold what the clipboard says");
        no_clipboard();
        return 0;
    }
    // A pair side whose other side was not among the blocks is no pair.
    for (DocObject* o = last ? last->next : doc->first_object; o; o = o->next)
        if (!o->partner) o->flags &= ~uint32_t(OBJF_PAIR_MASTER | OBJF_PAIR_PARTNER);
    std::vector<DocObject*> top;
    for (DocObject* o = last ? last->next : doc->first_object; o; o = o->next)
        if (!(o->flags & (OBJF_MEMBER | OBJF_PAIR_PARTNER))) top.push_back(o);
    sel_clear(doc, 0);
    for (auto it = top.rbegin(); it != top.rend(); ++it) sel_add(doc, *it, 1, 1);
    return top.empty() ? 0 : 1;
}

// A new text object with the clipboard's text, through the text dialog.
int16_t paste_text(DocContext* doc, const char* text)
{
    std::string s(text, strnlen(text, TEXT_PASTE_MAX - 1));
    const int16_t ok = view_place_new_object(
        doc, OBJ_TEXT, int32_t(ACT_PASTE),
        [&](DocContext* d) -> int16_t {
            DocObject* o = d->current_object;
            if (!o || o->type != OBJ_TEXT || !g_text_hooks.open_new) return 0;
            std::string own = s;
            desktop_to_own(own);
            return g_text_hooks.open_new(d, o, own.c_str());
        },
        {});
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- the calls

int16_t clip_can_paste(DocContext* doc)
{
    if (!xvt_cb_open(false)) return 0;
    int16_t can = 0;
    const uint32_t kind = doc ? doc->kind : 0;
    if (kind & WINKIND_POINT_EDITOR)
        can = xvt_cb_has_format(CB_APPL, FORMAT_LOOPS);
    else if (kind & WINKIND_TEXT_EDITOR)
        can = xvt_cb_has_format(CB_TEXT, nullptr);
    else
        can = xvt_cb_has_format(CB_APPL, FORMAT_OBJECTS) || xvt_cb_has_format(CB_TEXT, nullptr);
    xvt_cb_close();
    return can;
}

void clip_measure_object(DocContext* doc, DocObject* obj, int64_t* size)
{
    if (!obj || !size) return;
    if (DocObject* p = pair_partner(obj)) clip_measure_object(doc, p, size);
    const int64_t n = int64_t(block_size(obj));
    *size += page_rest(*size, n) + n;
    if (is_group(obj))
        for (DocObject* m = obj->tail.group.first_member; m; m = m->chain_next) {
            if ((m->flags & OBJF_PAIR_PARTNER) && m->partner && m->partner->group_id == obj->id) continue;
            clip_measure_object(doc, m, size);
        }
}

void clip_write_object(DocContext* doc, DocObject* obj, void* stream, int32_t depth)
{
    auto* w = static_cast<ClipWriter*>(stream);
    if (!obj || !w || w->failed) return;
    if (DocObject* p = pair_partner(obj)) write_block(*w, p, depth);
    write_block(*w, obj, depth);
    if (is_group(obj))
        for (DocObject* m = obj->tail.group.first_member; m; m = m->chain_next) {
            if ((m->flags & OBJF_PAIR_PARTNER) && m->partner && m->partner->group_id == obj->id) continue;
            clip_write_object(doc, m, stream, depth + 1);
        }
}

void clip_copy(DocContext* doc)
{
    if (!doc) return;
    if (doc->kind & WINKIND_POINT_EDITOR) {
        clip_copy_digitizer(doc);
        return;
    }
    const std::vector<DocObject*> sel = selection_in_order(doc);
    if (sel.empty()) return;
    if (!xvt_cb_open(true)) {
        no_clipboard();
        return;
    }
    int64_t size = 0;
    for (DocObject* o : sel) clip_measure_object(doc, o, &size);
    char* data = size <= INT32_MAX ? xvt_cb_alloc(long(size)) : nullptr;
    if (!data) {
        xvt_cb_close();
        no_clipboard();
        return;
    }
    const std::string path = exchange_path();
    ClipWriter w;
    w.data = reinterpret_cast<uint8_t*>(data);
    w.size = size;
    w.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (DocObject* o : sel) clip_write_object(doc, o, &w, 0);
    log_printf("********** CLIP_SELECTED **********\nid\t type\t level\t g_id\n%s%s\n%s", w.trace.c_str(),
               "==================================", "***********************************");
    if (w.failed || !xvt_cb_put_data(CB_APPL, FORMAT_OBJECTS, long(size), nullptr)) no_clipboard();
    xvt_cb_close();
    if (w.fd >= 0) {
        const off_t end = lseek(w.fd, 0, SEEK_END);
        ::close(w.fd);
        if (end == 0) ::unlink(path.c_str());
    }
}

void clip_read_objects(DocContext* doc, ClipReader* reader, int32_t group_id)
{
    if (!doc || !reader || !reader->data) return;
    std::vector<BlockInfo> blocks;
    if (!check_blocks(reader->data, reader->size, -1, &blocks)) return;
    size_t next = 0;
    reader->doc = doc;
    read_level(doc, reader, blocks, &next, group_id ? 1 : 0, group_id);
}

int16_t clip_paste(DocContext* doc)
{
    if (!doc) return 0;
    if (doc->kind & WINKIND_POINT_EDITOR) {
        clip_paste_digitizer(doc);
        return 0;  // the loops are pasted in place; nothing follows the pointer
    }
    if (!xvt_cb_open(false)) {
        no_clipboard();
        return 0;
    }
    sel_clear(doc, 1);
    int16_t result = 0;
    long size = 0;
    if (xvt_cb_has_format(CB_APPL, FORMAT_OBJECTS)) {
        const char* data = xvt_cb_get_data(CB_APPL, FORMAT_OBJECTS, &size);
        if (data) {
            const std::vector<uint8_t> copy(data, data + size);
            xvt_cb_free_data();
            result = paste_objects(doc, copy.data(), int64_t(copy.size()));
        }
        xvt_cb_close();
    } else if (const char* text = xvt_cb_get_data(CB_TEXT, nullptr, &size)) {
        const std::string copy(text, size_t(size));
        xvt_cb_free_data();
        xvt_cb_close();
        return paste_text(doc, copy.c_str());
    } else {
        xvt_cb_close();
    }
    if (result) {
        doc->rubber_band.top = doc->rubber_band.left = 0;
        view_placing_action = int32_t(ACT_PASTE);
    }
    return result;
}

void clip_invalidate()
{
    // Only objects of this session need the end block; a clipboard holding
    // anything else stays as it is.
    if (!xvt_cb_open(false)) return;
    const bool ours = xvt_cb_has_format(CB_APPL, FORMAT_OBJECTS);
    xvt_cb_close();
    if (!ours || !xvt_cb_open(true)) return;
    char* data = xvt_cb_alloc(CLIP_BLOCK_SIZE);
    if (data) {
        put_le32(reinterpret_cast<uint8_t*>(data), CLIP_BLOCK_SIZE);
        put_le32(reinterpret_cast<uint8_t*>(data) + 12, uint32_t(TYPE_END));
        xvt_cb_put_data(CB_APPL, FORMAT_OBJECTS, CLIP_BLOCK_SIZE, nullptr);
    }
    xvt_cb_close();
}

void clip_set_loop_hooks(const ClipLoopHooks* hooks)
{
    g_loop_hooks = hooks ? *hooks : ClipLoopHooks{};
}

void clip_copy_digitizer(DocContext* doc)
{
    if (!doc) return;
    if (!xvt_cb_open(true)) {
        no_clipboard();
        return;
    }
    // The loops go into the exchange file; the record on the clipboard
    // only says that they are there.
    const int written = g_loop_hooks.write ? g_loop_hooks.write(doc, exchange_path().c_str()) : 0;
    if (written > 0) {
        char* rec = xvt_cb_alloc(CLIP_MOR2_SIZE);
        if (!rec) {
            no_clipboard();
        } else {
            std::memcpy(rec, LOOPS_MARK, sizeof LOOPS_MARK);
            put_le_f64(reinterpret_cast<uint8_t*>(rec) + 40, 1.0);
            if (!xvt_cb_put_data(CB_APPL, FORMAT_LOOPS, CLIP_MOR2_SIZE, nullptr)) no_clipboard();
        }
    }
    xvt_cb_close();
}

void clip_paste_digitizer(DocContext* doc)
{
    if (!doc) return;
    if (!xvt_cb_open(false)) {
        no_clipboard();
        return;
    }
    long size = 0;
    const char* rec = xvt_cb_has_format(CB_APPL, FORMAT_LOOPS) ? xvt_cb_get_data(CB_APPL, FORMAT_LOOPS, &size) : nullptr;
    const bool ours = rec && size >= long(sizeof LOOPS_MARK) && std::memcmp(rec, LOOPS_MARK, sizeof LOOPS_MARK) == 0;
    xvt_cb_free_data();
    xvt_cb_close();
    if (!ours || !g_loop_hooks.paste) return;
    g_loop_hooks.paste(doc, exchange_path().c_str());
}

void clip_set_text_hooks(const ClipTextHooks* hooks)
{
    g_text_hooks = hooks ? *hooks : ClipTextHooks{};
}

void clip_put_text(const std::string& own)
{
    std::string s = own;
    own_to_desktop(s);
    const size_t len = s.size();
    if (!xvt_cb_open(true)) {
        no_clipboard();
        return;
    }
    char* data = xvt_cb_alloc(long(len + 1));
    if (!data) {
        xvt_cb_close();
        no_clipboard();
        return;
    }
    std::memcpy(data, s.c_str(), len + 1);
    if (!xvt_cb_put_data(CB_TEXT, nullptr, long(len), nullptr)) no_clipboard();
    xvt_cb_close();
}

std::string clip_take_text()
{
    if (!xvt_cb_open(false)) {
        no_clipboard();
        return {};
    }
    long size = 0;
    const char* got = xvt_cb_get_data(CB_TEXT, nullptr, &size);
    std::string s = got ? std::string(got, strnlen(got, size_t(size))) : std::string();
    xvt_cb_free_data();
    xvt_cb_close();
    desktop_to_own(s);
    return s;
}

void clip_convert_legacy_text(char* text)
{
    // Entry b - 128 for the bytes 128 .. 255 of the 2.x character set.
    // Bytes 177 .. 183 have no counterpart and become "?": a zero there
    // would end the text and lose the rest of it.
    static const uint8_t table[128] = {
        128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149,
        150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 228, 229, 168, 198, 199, 171,
        172, 173, 248, 225, 176, 63,  63,  63,  63,  63,  63,  63,  142, 143, 128, 144, 165, 153, 154, 160, 133, 131,
        132, 169, 134, 135, 130, 138, 136, 137, 161, 141, 140, 139, 164, 162, 149, 147, 148, 166, 163, 151, 150, 129,
        63,  164, 63,  156, 127, 63,  63,  225, 172, 176, 171, 63,  63,  63,  146, 157, 63,  63,  174, 175, 63,  63,
        63,  63,  63,  63,  63,  63,  63,  63,  145, 155, 168, 173, 63,  63,  63,  63,  63,  63,
    };
    if (!text) return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p == 26)
            *p = 175;
        else if (*p == 27)
            *p = 174;
        else if (*p >= 128 && *p != 248 && *p != 225)
            *p = table[*p - 128];
    }
}
