// The placed EPS object module: its state and setting, the menu item, the
// answers to the plug-in object messages, the data block through the host's
// memory requests, the screen preview and the embedding into PostScript
// printouts.
#include "exchange/epsobj.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/doccontext.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/plugobj.h"
#include "platform/imaging/image.h"
#include "platform/os/osfile.h"
#include "render/bmp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

// No module library may declare the id of this built-in module.
static_assert(plugin_builtin_id(EPS_DATA_ID));

namespace {

// Ties each placed EPS object to a data block holding its file path, and serves the host's
// requests to choose, show and print that file. eps_obj_init creates the shared state and
// subscribes eps_obj_on_message, which sorts messages by code and then by class; menu and tool
// commands end in eps_obj_edit, drawing in on_draw. Drawing and printing go through read_file,
// which finds the block and parses the file anew. Decoded previews are cached by object address,
// so code that replaces a block or ends an object must drop the entry. eps_obj_exit saves the
// settings before it frees the state they live in.
EpsObjState* g_state = nullptr;
// Set by eps_obj_init and cleared by eps_obj_exit; in between, host() forwards to it.
PluginHostFn g_host = nullptr;

// Menus, windows, panels, objects and output, and also the broadcasts of the
// placement dialog (plug-in object class) and the tool strip, which the
// module answers.
constexpr uint32_t EPS_MESSAGE_MASK = 0xBC000000u | MSG_CLASS_PLUGOBJ | MSG_CLASS_TOOL;
constexpr int32_t EPS_PRIORITY = 100;
constexpr int32_t EPS_MODULE_VERSION = 1;
constexpr int EPS_MENU_PLACE = 3;
constexpr uint32_t EPS_OPMASK_BIT = 0x8000;
constexpr int TOOL_MODULE_ID = 94;
constexpr int COPY_PIECE = 1024;

// The record of TOOL_MSG_SELECT (MSGREC_TOOL), as the tool strip sends it.
struct ToolSelectRecord {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    void* object;
    int32_t zero;
    int32_t tool;
};
// True when both the subscription and the registration succeeded. eps_obj_exit needs it to tell
// who removes the subscription.
bool g_registered = false;

// The decoded preview of an object, kept as decoded (never turned or
// mirrored itself) beside its block while the program runs.
struct Preview {
    // Negative means nothing decoded; 0 is a valid handle.
    int image = -1;
    // The file the image came from; a different path makes cached_preview decode again.
    std::string path;
};
std::map<const DocObject*, Preview>& previews()
{
    static std::map<const DocObject*, Preview> m;
    return m;
}

void drop_preview(const DocObject* obj)
{
    // Looked up with find, since operator[] would add an empty entry for an object that has none.
    auto it = previews().find(obj);
    if (it == previews().end()) return;
    if (it->second.image >= 0) IMG_delete_bitmap(it->second.image);
    previews().erase(it);
}

// ------------------------------------------------------------- settings

void* state_record()
{
    // The settings table gets this function rather than a pointer because g_state is still null
    // when the table is built at program start.
    return g_state;
}

const IniKey eps_keys[] = {
    ini_text("EPSOBJ_LASTPATH", INI_FIELD(EpsObjState, last_path), EPS_LASTPATH_SIZE, ""),
};
const IniTable eps_table = ini_table(eps_keys, state_record);
const IniTable* const eps_tables[] = {&eps_table};

// ------------------------------------------------------------- host

int32_t host(int32_t request, void* p, void* q = nullptr)
{
    // Without a host the answer is -1, which callers testing for 0 or for an index of at least 0
    // take as failure.
    return g_host ? g_host(request, p, q) : -1;
}

void* as_ptr(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

int32_t object_type(DocObject* obj)
{
    // Preset to -1, so a null object or an unanswered request matches no plug-in object.
    int32_t type = -1;
    if (obj) host(0xD03, obj, &type);
    return type;
}

int32_t owner_id(DocObject* obj)
{
    int32_t id = 0;
    if (obj) host(0x1203, obj, &id);
    return id;
}

bool is_eps_object(DocObject* obj)
{
    return obj && object_type(obj) == OBJ_PLUGIN && owner_id(obj) == EPS_DATA_ID;
}

void set_opmask_bit(DocObject* obj)
{
    uint32_t mask = 0;
    // The mask is read, extended and written back so that its other bits survive; if it cannot be
    // read, nothing is written.
    if (host(0xD11, obj, &mask) == 0) {
        mask |= EPS_OPMASK_BIT;
        host(0xD12, obj, &mask);
    }
}

ModuleDataItem* find_item(DocObject* obj)
{
    ModuleDataList* list = nullptr;
    if (!obj || host(0xD0F, obj, &list) != 0 || !list) return nullptr;
    const int32_t i = host(0x003, list, as_ptr(EPS_DATA_ID));
    // The index is checked against the list before use. The returned pointer leads into the list
    // itself, so it must not be kept across requests that add or remove items.
    if (i < 0 || i >= list->count) return nullptr;
    return &list->items[i];
}

void load_text(int id, char* out, long size)
{
    // A missing resource yields an empty string, so callers can use the text without a test.
    if (!xvt_res_get_str(id, out, size)) out[0] = '\0';
}

// The type name without trailing dots.
std::string type_name()
{
    std::string s = g_state ? g_state->type_name : "";
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

// ------------------------------------------------------------- data blocks

uint8_t* eps_obj_new_data(DocObject* obj)
{
    ModuleDataList* list = nullptr;
    if (!obj || host(0xD0F, obj, &list) != 0) return nullptr;
    // The list pointer goes in by address and is handed back to the object before the index is
    // tested, so a changed pointer reaches the object even when no item was added.
    const int32_t i = host(0x001, &list, as_ptr(EPS_DATA_ID));
    host(0xD10, obj, &list);
    if (i < 0 || !list) return nullptr;
    ModuleDataItem* item = &list->items[i];
    // The item first exists without its bytes. If they cannot be had, the item is removed again so
    // that later searches do not find an empty one.
    if (host(0x004, item, as_ptr(EPS_DATA_SIZE)) != 0) {
        host(0x002, list, as_ptr(i));
        return nullptr;
    }
    drop_preview(obj);
    // The contents are not set here; the caller must fill the block with eps_data_write.
    return item->data;
}

void eps_obj_delete_data(DocObject* obj)
{
    ModuleDataList* list = nullptr;
    if (!obj || host(0xD0F, obj, &list) != 0 || !list) return;
    const int32_t i = host(0x003, list, as_ptr(EPS_DATA_ID));
    if (i >= 0) host(0x002, list, as_ptr(i));
    drop_preview(obj);
}

uint8_t* eps_obj_find_data(DocObject* obj)
{
    ModuleDataItem* item = find_item(obj);
    // A block shorter than the layout is refused, because eps_data_read does not check sizes.
    if (!item || !item->data || item->size < EPS_DATA_SIZE) return nullptr;
    EpsObjData d;
    eps_data_read(item->data, &d);
    if (d.version != 0) return item->data;
    // An older block: rebuilt with the path and the option word it had.
    eps_obj_delete_data(obj);
    // The old block is gone by now and d holds the copy of its values. Block pointers taken before
    // this call are stale, and if the new block fails the object is left without one.
    uint8_t* block = eps_obj_new_data(obj);
    if (!block) return nullptr;
    d.version = EPS_DATA_VERSION;
    eps_data_write(d, block);
    return block;
}

int eps_obj_preview_count()
{
    int n = 0;
    // Entries whose decoding failed stay in the map with -1 and are not counted.
    for (const auto& [obj, p] : previews()) n += p.image >= 0 ? 1 : 0;
    return n;
}

EpsObjState* eps_obj_state()
{
    return g_state;
}

// ------------------------------------------------------------- editing

namespace {

HostPlugObjRec plugobj_rec(DocContext* doc, DocObject* obj, const char* title, int32_t title_id, char* path)
{
    // The record holds bare pointers, so title and path must outlive it. The path buffer works
    // both ways: it carries the starting path in and the chosen path out.
    HostPlugObjRec r{};
    r.tag = HOSTREC_PLUGOBJ;
    r.size = static_cast<int32_t>(sizeof r);
    r.doc = doc;
    r.obj = obj;
    r.module_id = EPS_DATA_ID;
    r.action = reinterpret_cast<intptr_t>(title);
    r.value = title_id;
    r.path = path;
    return r;
}

// The directory part of a path becomes the last directory (unless it is
// too long for the setting).
void keep_directory(const char* path)
{
    std::string dir = path;
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos) dir.resize(slash);
    // "/art/logo.eps" has become "/art" here. The strict comparison leaves room for the
    // terminator; a directory that does not fit leaves the previous setting in place.
    if (dir.size() < sizeof g_state->last_path) std::memcpy(g_state->last_path, dir.c_str(), dir.size() + 1);
}

int insert_object(DocContext* doc)
{
    char path[EPS_PATH_SIZE];
    std::snprintf(path, sizeof path, "%s", g_state->last_path);
    HostPlugObjRec r = plugobj_rec(doc, nullptr, g_state->insert_title, EPS_STR_INSERT_TITLE, path);
    host(0x1201, &r);
    // No object in the record means that nothing was placed, which counts as success and raises no
    // error in run_command.
    if (!r.obj) return 0;
    // The object may already have been given a block by on_attrs_applied while the dialog ran, so
    // that one is looked for before a new one is made.
    uint8_t* block = eps_obj_find_data(r.obj);
    if (!block) block = eps_obj_new_data(r.obj);
    if (!block) return -40;
    EpsObjData d{};
    d.version = EPS_DATA_VERSION;
    std::snprintf(d.path, sizeof d.path, "%s", path);
    eps_data_write(d, block);
    keep_directory(path);
    set_opmask_bit(r.obj);
    return 0;
}

int change_object(DocContext* doc, DocObject* obj)
{
    if (object_type(obj) != OBJ_PLUGIN) return -10;
    if (owner_id(obj) != EPS_DATA_ID) return -20;
    uint8_t* block = eps_obj_find_data(obj);
    if (!block) return -30;
    char path[EPS_PATH_SIZE];
    EpsObjData d;
    eps_data_read(block, &d);
    // The dialog works on this copy, so a refused or cancelled change leaves the stored path
    // untouched.
    std::snprintf(path, sizeof path, "%s", d.path);
    HostPlugObjRec r = plugobj_rec(doc, obj, g_state->change_title, EPS_STR_CHANGE_TITLE, path);
    if (host(0x1202, &r) != 0) return 0;
    // The dialog may have made a new block (attributes applied).
    if ((block = eps_obj_find_data(obj))) {
        // Read again from the current block, so that the option word set during the dialog is kept
        // and just the path is replaced.
        eps_data_read(block, &d);
        std::snprintf(d.path, sizeof d.path, "%s", path);
        eps_data_write(d, block);
    }
    // Dropped even when the path is the same: the cache compares paths, not contents, and would go
    // on showing the old picture.
    drop_preview(obj);
    return 0;
}

}  // namespace

int eps_obj_edit(DocContext* doc, DocObject* obj)
{
    // Both branches read titles and paths from the state. A null object means insert, so callers
    // that intend a change must rule out null themselves.
    if (!g_state) return -10;
    return obj ? change_object(doc, obj) : insert_object(doc);
}

// ------------------------------------------------------------- drawing

namespace {

// The object's file read, with its path; false when it cannot be.
bool read_file(DocObject* obj, EpsObjData* d, EpsFileInfo* info)
{
    const uint8_t* block = eps_obj_find_data(obj);
    if (!block) return false;
    eps_data_read(block, d);
    // The header is read from disk on each call, so a file moved or edited since placement is
    // noticed here. info counts only when the result is true.
    return eps_parse_header(d->path, info) == EPS_OK;
}

// The TIFF preview section decoded from the file's bytes; -1 when it cannot be.
int decode_preview(const char* path, const EpsFileInfo& info)
{
    FILE* f = os_fopen(path, "rb");
    if (!f) return -1;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, info.tiff_offset, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.tiff_length));
        // The section was checked against the file size when the header was parsed, but the file
        // may have become shorter since, so a partial read is refused.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) return -1;
    const int image = IMG_decompress_bitmap_mem(bytes.data(), bytes.size());
    return image < 0 ? -1 : image;
}

// The cached preview of the object (decoded on first use); -1 for none.
int cached_preview(DocObject* obj, const char* path, const EpsFileInfo& info)
{
    // Creates the entry on first use. When decoding fails the image stays -1, so the next draw
    // tries again.
    Preview& p = previews()[obj];
    if (p.image >= 0 && p.path == path) return p.image;
    if (p.image >= 0) IMG_delete_bitmap(p.image);
    host(0x612, nullptr);
    p.image = decode_preview(path, info);
    host(0x613, nullptr);
    p.path = path;
    return p.image;
}

// A copy of the preview turned and mirrored for one display; the cached
// image keeps its orientation.
int display_copy(int image, const PlugObjDrawRec* rec, RCT* rect)
{
    const uint8_t* dib = IMG_bitmap_info(image, nullptr, nullptr, nullptr);
    const int copy = dib ? IMG_create_handle(dib, IMG_dib_length(image)) : -1;
    // From here on the copy belongs to the caller, which must delete it after drawing.
    if (copy < 0) return -1;
    // Truncation is toward zero, 3.7 to 3 and -3.7 to -3. The results are then narrowed to short
    // for the rectangle.
    double left = std::trunc(rec->left), top = std::trunc(rec->top);
    double right = std::trunc(rec->right), bottom = std::trunc(rec->bottom);
    if (rec->rotation == 90) IMG_rotate_bitmap(copy, 9000);
    // Swapped edges stand for a mirrored object: left 300 and right 100 become 100 and 300, and
    // the copy is flipped in x. Turning comes before this so that the flips follow the page's
    // axes.
    if (right < left) std::swap(left, right), IMG_flip_bitmapx(copy);
    if (bottom < top) std::swap(top, bottom), IMG_flip_bitmapy(copy);
    *rect = RCT{static_cast<short>(top), static_cast<short>(left), static_cast<short>(bottom),
                static_cast<short>(right)};
    return copy;
}

// The screen preview: 0 drawn (or decoding failed), -10 the file cannot be
// read, -99 it has no preview.
int draw_preview(PlugObjDrawRec* rec)
{
    EpsObjData d;
    EpsFileInfo info;
    if (!read_file(rec->obj, &d, &info)) return -10;
    // A plain text EPS has no binary header, so both values are still 0 from the parse.
    if (info.tiff_offset == 0 || info.tiff_length == 0) return EPS_NO_PREVIEW;
    const int image = cached_preview(rec->obj, d.path, info);
    if (image < 0) return 0;
    RCT r{};
    const int copy = display_copy(image, rec, &r);
    if (copy < 0) return 0;
    bmp_draw_dc(rec->doc, copy, &r, static_cast<DrawDC*>(rec->device), 0);
    // The turned copy lasts for one draw; the cached image stays for the next.
    IMG_delete_bitmap(copy);
    return 0;
}

// A printer without PostScript: the preview into the box through the print
// job's bitmap output; 0 when there is no preview (the object's default
// appearance), else 1.
int print_preview(PlugObjDrawRec* rec)
{
    EpsObjData d;
    EpsFileInfo info;
    if (!read_file(rec->obj, &d, &info) || info.tiff_offset == 0 || info.tiff_length == 0) return 0;
    // Decoded apart from the screen cache, so this image is released here once the host has had
    // it.
    const int image = decode_preview(d.path, info);
    if (image < 0) return 0;
    HostBitmapRec b{};
    b.tag = HOSTREC_BITMAP;
    b.size = static_cast<int32_t>(sizeof b);
    b.doc = rec->doc;
    b.image = image;
    // The edges go out unsorted and untruncated, unlike in display_copy.
    b.top = rec->top, b.left = rec->left, b.bottom = rec->bottom, b.right = rec->right;
    const int32_t rc = host(0xF01, &b);
    IMG_delete_bitmap(image);
    return rc == 0 ? 1 : 0;
}

int on_draw(PlugObjDrawRec* rec)
{
    if (!rec || !is_eps_object(rec->obj)) return 0;
    // Outside a job this is a screen draw. The codes of draw_preview are turned round: its 0
    // becomes 1 for handled, and a missing file or preview becomes 0.
    if (!(rec->out_flags & PLUGOBJ_OUT_JOB)) return draw_preview(rec) == 0 ? 1 : 0;
    const DRect box{rec->top, rec->left, rec->bottom, rec->right};
    if ((rec->out_flags & PLUGOBJ_OUT_PRINT) && (rec->out_flags & PLUGOBJ_OUT_POSTSCRIPT)) {
        eps_obj_write_ps(rec->doc, rec->obj, &box, rec->out_flags);
        return 1;
    }
    if (rec->out_flags & PLUGOBJ_OUT_PRINT) return print_preview(rec);
    // A job that is not a print gets no output from here but still counts as handled.
    return 1;
}

}  // namespace

// ------------------------------------------------------------- PostScript

int eps_placement_lines(const DRect& file_box, const DRect& box, bool turned, double sx, double sy,
                        char lines[4][128])
{
    // The box was stored in millimetres and goes back to points, the unit of the file's own
    // coordinates. Its width and height must not be 0, as both are divisors below.
    const double llx = file_box.left * EPS_POINTS_PER_MM, lly = file_box.bottom * EPS_POINTS_PER_MM;
    const double urx = file_box.right * EPS_POINTS_PER_MM, ury = file_box.top * EPS_POINTS_PER_MM;
    int n = 0;
    if (turned) {
        // Turned by -90, the file's x axis runs down the page and its y axis to the right, so the
        // origin is the top left corner and the scales swap sides. A 100 by 50 point file in a box
        // 200 wide and 100 high, with units 1, gets "1.00 4.00 scale".
        std::snprintf(lines[n++], 128, "%.2lf %.2lf translate", box.left * sx, box.top * sy);
        std::snprintf(lines[n++], 128, "-90 rotate");
        std::snprintf(lines[n++], 128, "%.2lf %.2lf scale", (box.top - box.bottom) * sy / (urx - llx),
                      (box.right - box.left) * sx / (ury - lly));
    } else {
        // PostScript applies the last line to a point first. With file box 10, 20 to 110, 70,
        // object box 10, 20 to 210, 120 and units 1, the scale is 2.00 both ways: the corner 110,
        // 70 moves to 100, 50, grows to 200, 100 and lands on 210, 120.
        std::snprintf(lines[n++], 128, "%.2lf %.2lf translate", box.left * sx, box.bottom * sy);
        std::snprintf(lines[n++], 128, "%.2lf %.2lf scale", (box.right - box.left) * sx / (urx - llx),
                      (box.top - box.bottom) * sy / (ury - lly));
    }
    std::snprintf(lines[n++], 128, "%.2lf %.2lf translate", -llx, -lly);
    return n;
}

namespace {

int send_line(const char* text)
{
    // No length goes along, so the text must be terminated.
    return host(0x20F, const_cast<char*>(text), nullptr);
}

// A piece of the PostScript part to the output, as those bytes only.
int send_piece(const char* data, int32_t length, void*)
{
    // The copy buffer has no terminator and may hold zero bytes, so the length has to travel in
    // the third argument.
    return host(0x20F, const_cast<char*>(data), as_ptr(length));
}

}  // namespace

int eps_obj_write_ps(DocContext* doc, DocObject* obj, const DRect* box, int32_t flags)
{
    if (!box || !g_state) return EPS_ERR_OPEN;
    // Page units per box unit in x and y; 1 stands if the host does not fill them in.
    double units[2] = {1, 1};
    host(0xA08, doc, units);
    EpsObjData d;
    EpsFileInfo info;
    if (!read_file(obj, &d, &info)) return EPS_ERR_OPEN;
    // A box without width or height cannot be scaled into the object.
    if (!(info.box.right - info.box.left > 0) || !(info.box.top - info.box.bottom > 0)) return EPS_ERR_OPEN;
    // File check, buffer and open all come before request 0x1103, so a failure in them leaves the
    // output untouched.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[COPY_PIECE]);
    if (!buffer) return EPS_ERR_COPY_MEMORY;
    FILE* f = os_fopen(d.path, "rb");
    if (!f) return EPS_ERR_COPY_OPEN;
    const int32_t begun = host(0x1103, nullptr, doc);
    // The opening request was refused, so the closing one, 0x1104, is not sent either.
    if (begun != 0) {
        std::fclose(f);
        return begun;
    }
    char lines[4][128];
    // The placement must precede the embedded document, since it sets the coordinates the file's
    // own code then draws in.
    const int n = eps_placement_lines(info.box, *box, (flags & PLUGOBJ_OUT_TURNED) != 0, units[0], units[1], lines);
    for (int i = 0; i < n; ++i) send_line(lines[i]);
    eps_document_line(d.path, g_state->line, sizeof g_state->line);
    send_line(g_state->line);
    // A short copy does not stop the sequence: the end line and 0x1104 follow regardless, so what
    // was opened is closed.
    eps_copy_part(f, info, buffer.get(), COPY_PIECE, send_piece, nullptr);
    send_line("%%EndDocument");
    host(0x1104, nullptr, doc);
    std::fclose(f);
    return EPS_OK;
}

// ------------------------------------------------------------- messages

namespace {

void on_menu_built()
{
    char title[64];
    load_text(EPS_STR_MENU_ITEM, title, sizeof title);
    HostMenuRec r{};
    r.tag = HOSTREC_MENU;
    r.size = static_cast<int32_t>(sizeof r);
    r.item = EPS_MENU_PLACE;
    r.title = title;
    r.enabled = 1;
    host(0x301, nullptr, &r);
    // The record goes in with the wanted place and is read back as the item's id. An id of 0
    // becomes -1, which the update and command handlers reject with their test for more than 0.
    g_state->menu_id = r.item ? r.item : -1;
}

void on_menu_update(const MsgRecMenu* m)
{
    int32_t kind = 0;
    if (!m || g_state->menu_id <= 0 || !m->doc || host(0xC08, m->doc, &kind) != 0 || kind != WINKIND_DOCUMENT)
        return;
    DocObject* first = nullptr;
    host(0xC05, m->doc, &first);
    HostMenuRec r{};
    r.tag = HOSTREC_MENU;
    r.size = static_cast<int32_t>(sizeof r);
    r.item = g_state->menu_id;
    // Enabled for the two cases eps_obj_edit can serve: no object, which inserts, or an EPS object
    // of this module, which changes.
    r.enabled = !first || is_eps_object(first) ? 1 : 0;
    host(0x303, m->win, &r);
}

void run_command(DocContext* doc)
{
    if (!doc) return;
    DocObject* first = nullptr;
    host(0xC05, doc, &first);
    // A cancelled dialog returns 0 and stays silent; the negative codes lead to request 0x503.
    if (eps_obj_edit(doc, first) < 0) host(0x503, nullptr);
}

// PLUGOBJ_FILE_CHOSEN: the file's box into the record.
int on_file_chosen(PlugObjFileRec* r)
{
    if (!r || !r->path) return EPS_ERR_OPEN;
    EpsFileInfo info;
    const int rc = eps_parse_header(r->path, &info);
    // The record's box is touched on success alone. It may be all zero when the file has no box
    // comment.
    if (rc == EPS_OK) r->top = info.box.top, r->left = info.box.left, r->bottom = info.box.bottom,
                      r->right = info.box.right;
    return rc;
}

// After the attributes dialog: the object has a block, its option word 0.
int on_attrs_applied(PlugObjModuleRec* r)
{
    if (!r || !is_eps_object(r->obj)) return 0;
    uint8_t* block = eps_obj_find_data(r->obj);
    EpsObjData d{};
    if (block) {
        eps_data_read(block, &d);
    } else {
        if (!(block = eps_obj_new_data(r->obj))) return 0;
        d.version = EPS_DATA_VERSION;
        // A new block takes its path from the record. An existing block keeps the path it had, and
        // just its option word is reset.
        if (r->path) std::snprintf(d.path, sizeof d.path, "%s", r->path);
    }
    d.options = 0;
    eps_data_write(d, block);
    return 0;
}

int on_object_message(uint32_t code, void* data)
{
    auto* rec = static_cast<ObjMsgRecord*>(data);
    DocObject* obj = rec ? rec->obj : nullptr;
    switch (code) {
    case OBJ_MSG_EDIT_REQUEST:
        // is_eps_object also rules out null here, which eps_obj_edit would take as a request to
        // insert.
        return rec && is_eps_object(obj) && eps_obj_edit(rec->doc, obj) == 0 ? 1 : 0;
    case OBJ_MSG_DELETING:
        if (!is_eps_object(obj)) return 0;
        // The cache is keyed by address; an entry left behind could be matched to a later object
        // at the same place.
        drop_preview(obj);
        return 1;
    case OBJ_MSG_CLONED:
        if (!is_eps_object(obj)) return 0;
        drop_preview(obj);
        return 1;
    default:
        return 0;
    }
}

int on_plugobj_message(uint32_t code, void* data)
{
    switch (code) {
    case PLUGOBJ_DRAW:
        return on_draw(static_cast<PlugObjDrawRec*>(data));
    case PLUGOBJ_CHECK: {
        EpsObjData d;
        EpsFileInfo info;
        // For this message the data is the object itself, not a record.
        return read_file(static_cast<DocObject*>(data), &d, &info) ? 0 : -10;
    }
    case PLUGOBJ_FILE_CHOSEN:
        return on_file_chosen(static_cast<PlugObjFileRec*>(data));
    case PLUGOBJ_STATUS_BITMAP:
        return 0;
    case PLUGOBJ_LOADED: {
        auto* rec = static_cast<ObjMsgRecord*>(data);
        if (!rec || !rec->obj) return 1;
        set_opmask_bit(rec->obj);
        // The object may have new contents under a known address, so its preview is decoded afresh
        // at the next draw.
        drop_preview(rec->obj);
        return 1;
    }
    case PLUGOBJ_TYPE_NAME_LEN:
        // The length leaves out the terminator, while PLUGOBJ_TYPE_NAME copies it too, so the
        // receiving buffer needs one byte more.
        if (data) *static_cast<int32_t*>(data) = static_cast<int32_t>(type_name().size());
        return 0;
    case PLUGOBJ_TYPE_NAME:
        if (data) std::memcpy(data, type_name().c_str(), type_name().size() + 1);
        return 0;
    case PLUGOBJ_ASK_FILE: {
        auto* rec = static_cast<PlugObjModuleRec*>(data);
        return rec && is_eps_object(rec->obj) ? 1 : 0;
    }
    case PLUGOBJ_OPTION_QUERY: {
        auto* rec = static_cast<PlugObjModuleRec*>(data);
        const uint8_t* block = rec && is_eps_object(rec->obj) ? eps_obj_find_data(rec->obj) : nullptr;
        EpsObjData d;
        // A null block is allowed and yields zeroed values, so d is defined in both cases.
        eps_data_read(block, &d);
        return block && d.options != 0 ? 1 : 0;
    }
    case PLUGOBJ_ATTRS_APPLIED:
        return on_attrs_applied(static_cast<PlugObjModuleRec*>(data));
    case PLUGOBJ_FILE_QUERY: {
        auto* rec = static_cast<PlugObjModuleRec*>(data);
        uint8_t* block = rec && is_eps_object(rec->obj) ? eps_obj_find_data(rec->obj) : nullptr;
        // This points into the block, not to a copy, and goes stale when the block is rebuilt or
        // deleted.
        if (rec && block) rec->path = reinterpret_cast<char*>(block + EPSD_PATH);
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

int eps_obj_on_message(uint32_t code, void* data, intptr_t)
{
    // The handlers below use the state without testing it.
    if (!g_state) return 0;
    switch (code) {
    case MENU_MSG_BUILT:
        on_menu_built();
        return 0;
    case MENU_MSG_UPDATE:
        on_menu_update(static_cast<MsgRecMenu*>(data));
        return 0;
    case MENU_MSG_COMMAND: {
        auto* m = static_cast<MsgRecMenu*>(data);
        // The test for more than 0 keeps a failed menu entry, stored as -1, from matching a
        // command.
        if (m && g_state->menu_id > 0 && m->command == g_state->menu_id) run_command(m->doc);
        return 0;
    }
    case TOOL_MSG_SELECT: {
        auto* t = static_cast<ToolSelectRecord*>(data);
        if (t && t->tool == TOOL_MODULE_ID) run_command(t->doc);
        return 0;
    }
    default:
        break;
    }
    // The exact codes were dealt with above; here all bits of a class must be set in the code for
    // it to match.
    if ((code & MSG_CLASS_OBJECT) == MSG_CLASS_OBJECT) return on_object_message(code, data);
    if ((code & MSG_CLASS_PLUGOBJ) == MSG_CLASS_PLUGOBJ) return on_plugobj_message(code, data);
    return 0;
}

// ------------------------------------------------------------- start and end

int eps_obj_init()
{
    // A second call changes nothing and reports success.
    if (g_state) return 0;
    g_host = plugin_host_entry();
    g_state = new (std::nothrow) EpsObjState{};
    if (!g_state) return -10;
    g_state->menu_id = -1;
    load_text(EPS_STR_INSERT_TITLE, g_state->insert_title, sizeof g_state->insert_title);
    load_text(EPS_STR_CHANGE_TITLE, g_state->change_title, sizeof g_state->change_title);
    load_text(EPS_STR_TYPE_NAME, g_state->type_name, sizeof g_state->type_name);
    load_text(EPS_STR_FILTER, g_state->filter, sizeof g_state->filter);
    // Loading needs the state to exist, because the table writes into it, and comes before the
    // subscription so that the first message finds the last directory set.
    if (app_info) ini_load_keys(app_get_ini_section(), eps_tables, 1, 0);
    BusSubscriber* sub = bus_subscribe(eps_obj_on_message, EPS_MESSAGE_MASK, EPS_PRIORITY, 0);
    g_state->subscription = sub;
    // If registration fails the module still listens and 0 is returned; g_registered then stays
    // false and eps_obj_exit removes the subscription itself.
    g_registered = sub && plugin_register_builtin(sub, EPS_DATA_ID, EPS_MODULE_VERSION) == 0;
    return 0;
}

int eps_obj_exit()
{
    if (!g_state) return 0;
    // Saved while g_state still exists, since the table reads the values through state_record.
    if (app_info && ini_get_file()) ini_save_keys(app_get_ini_section(), eps_tables, 1, 0);
    while (!previews().empty()) drop_preview(previews().begin()->first);
    // A registered subscription is the manager's to remove while it holds
    // the module; once the manager has ended it is gone already.
    PluginModule* m = g_registered ? plugin_find(EPS_DATA_ID) : nullptr;
    // Detached first, so that the manager no longer holds a subscription that is about to be
    // removed here.
    if (m) m->subscription = nullptr;
    // Removed here if never registered or if the manager still has the module. Registered but no
    // longer found means it is already gone, and the stored pointer must not be used.
    if (g_state->subscription && (!g_registered || m))
        bus_unsubscribe(static_cast<BusSubscriber*>(g_state->subscription));
    g_registered = false;
    // Freed after unsubscribing, so that no message arrives while the state is being torn down.
    delete g_state;
    g_state = nullptr;
    g_host = nullptr;
    return 0;
}
