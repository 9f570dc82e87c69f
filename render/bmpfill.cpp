// The bitmap-fill module: one vector object filled with bitmap objects
// (menu "Bitmapfüllung" in the Manipulieren menu). The bitmaps become
// hidden members of a group with the vector object, which carries the
// module's data block; drawing the vector object draws the bitmaps clipped
// to its outline (on screen by exclusive-or blits around the black-painted
// outline, in PostScript with eoclip). Ungrouping dissolves the fill; both
// steps are undone and redone through the module's undo records.
//
// Stored forms, little-endian int32 each:
//   data block on the vector object (module id BMPFILL_DATA_ID):
//     0x500, BMPFILL_DATA_ID, number of bitmaps (12 + 4 x count bytes
//     allocated, the first 12 written);
//   undo record (after the module id the undo stack keeps): kind (1 fill
//     made, 2 fill dissolved), vector id, count, count x bitmap id, group id.
// User-interface thread only.
#include "render/bmpfill.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/group.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/view.h"
#include "platform/draw/dc.h"
#include "platform/os/bytes.h"
#include "render/bmp.h"
#include "render/outservice.h"
#include "render/prnrec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// No module library may declare the id of this built-in module.
static_assert(plugin_builtin_id(BMPFILL_DATA_ID));

namespace {

constexpr int STR_ACTION = 1747;
// What a fill needs and that locked objects are not filled.
constexpr int STR_FILL_NEEDS = 1753, STR_FILL_LOCKED = 1754;
constexpr MENU_TAG MENU_MANIPULATE = 768;
constexpr uint32_t BUS_CLASSES = 0xBC000000u;
constexpr int32_t BUS_PRIORITY = 100;
constexpr int32_t BLOCK_VERSION = 0x500;
constexpr int32_t BLOCK_HEAD = 12;
constexpr uint32_t OPM_LOADED = 0x40000;
constexpr uint32_t OPM_DISSOLVED = 0x40020;
constexpr uint32_t OBJF_GROUP_DISSOLVED = 0x20000;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr int32_t MODE_PS = 2;
constexpr int32_t MODE_PS_MARK = 0x4;
constexpr int32_t KIND_MADE = 1, KIND_DISSOLVED = 2;
// Output requests: clip the page to the paths, and end that clip.
constexpr int32_t OUT_CLIP_PATHS = 0x209;
constexpr int32_t OUT_CLIP_END = 0x20A;
// The house mark's pen: colour value 200 (red 200).
constexpr int HOUSE_RED = 200;

BitmapFillState g_state;

bool is_vector(const DocObject* o)
{
    return o->type >= 0 && o->type <= 3;
}

ModuleDataItem* block_of(DocObject* o)
{
    if (!o || !o->module_data) return nullptr;
    const int i = module_data_find(o->module_data, BMPFILL_DATA_ID);
    return i < 0 ? nullptr : &o->module_data->items[i];
}

// The bitmap objects of the vector object's group, in list order.
std::vector<DocObject*> bitmaps_of(DocContext* doc, const DocObject* vec)
{
    std::vector<DocObject*> out;
    if (!vec || vec->group_id == 0) return out;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o->type == OBJ_BITMAP && o->group_id == vec->group_id) out.push_back(o);
    return out;
}

void write_i32(DocContext* doc, int32_t v)
{
    uint8_t b[4];
    put_le32(b, uint32_t(v));
    undo_write_raw(doc, b, 4);
}

bool read_i32(DocContext* doc, int32_t* v)
{
    uint8_t b[4];
    if (undo_read_raw(doc, b, 4) != 4) return false;
    *v = int32_t(get_le32(b));
    return true;
}

intptr_t action_name()
{
    return reinterpret_cast<intptr_t>(g_state.name);
}

// Reads count and ids, checking the count against what is left.
bool read_ids(DocContext* doc, std::vector<int32_t>& ids)
{
    int32_t count = 0;
    if (!read_i32(doc, &count) || count < 0 || (undo_read_left(doc) >= 0 && count > undo_read_left(doc) / 4)) {
        undo_read_fail(doc);
        return false;
    }
    ids.resize(size_t(count));
    for (int32_t& id : ids)
        if (!read_i32(doc, &id)) return false;
    return true;
}

// The group object of a vector object, null when none.
DocObject* group_of(DocContext* doc, const DocObject* vec)
{
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o->type == OBJ_GROUP && o->id == vec->group_id) return o;
    return nullptr;
}

// Draws the bitmaps of the fill and collects the union of their window
// rectangles.
bool draw_bitmaps(DrawEventRecord* rec, const std::vector<DocObject*>& bitmaps, bool ps, RCT* box)
{
    DocContext* doc = rec->doc;
    bool any = false;
    static const uint32_t rop = SRCINVERT;
    for (DocObject* b : bitmaps) {
        b->flags &= ~uint32_t(OBJF_HIDDEN);
        obj_calc_frame(b);
        b->flags |= OBJF_HIDDEN;
        DRect out = b->frame;
        bmp_draw_object(doc, b, &rop, &out, (ps ? BMP_DRAW_NO_PAGE_CLIP : 0) | BMP_DRAW_NOT_DIRECT);
        if (ps) continue;
        const RCT r = view_world_to_window_rect(doc, b->frame);
        RCT n{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
              std::max(r.left, r.right)};
        if (!any) *box = n;
        box->top = std::min(box->top, n.top), box->left = std::min(box->left, n.left);
        box->bottom = std::max(box->bottom, n.bottom), box->right = std::max(box->right, n.right);
        any = true;
    }
    return any;
}

// A printer page that cannot combine bits (PDF): the bitmaps drawn once
// under the output's clip to the object's outline (even-odd), as in
// PostScript; the object itself then paints nothing, its paths were the
// clip. Without a clip the bitmaps are drawn once and the object as it is.
void on_page(uint32_t code, DrawEventRecord* rec, const std::vector<DocObject*>& bitmaps)
{
    if (code != EV_DC_PATHS_BEGIN) return;
    auto* paths = static_cast<OutlineContainer*>(rec->collector);
    HostOutputRec clip{HOSTREC_OUTPUT, int32_t(sizeof(HostOutputRec)), rec->doc, rec->obj, 0, 0};
    const bool clipped = paths && plugin_host(OUT_CLIP_PATHS, &clip, paths) >= 0;
    RCT unused{};
    draw_bitmaps(rec, bitmaps, true, &unused);
    if (!clipped) return;
    plugin_host(OUT_CLIP_END, &clip, nullptr);
    if (OutlineContainer* none = cnta_new(1)) {
        rec->collector = none;
        cnta_free(paths);
    }
}

// Whether the drawing goes to a printer page that cannot combine bits:
// the object's print events and its device output there.
bool on_printer_page(uint32_t code)
{
    const PrintRecord* r = prn_job().record;
    const bool page_event = code == EV_DC_PATHS_BEGIN || code == EV_DC_PATHS_END || code == EV_PRINT_OBJECT_BEGIN ||
                            code == EV_PRINT_OBJECT_END;
    return page_event && r && r->device && !r->postscript;
}

void on_draw(uint32_t code, DrawEventRecord* rec)
{
    if (!rec || !rec->doc || !rec->obj || !block_of(rec->obj)) return;
    DocContext* doc = rec->doc;
    const bool ps = rec->mode == MODE_PS || (rec->mode & MODE_PS_MARK);
    const bool begin = code == EV_DRAW_PATHS_BEGIN || code == EV_DC_PATHS_BEGIN || code == EV_PRINT_OBJECT_BEGIN;
    if (!group_of(doc, rec->obj)) return;
    const std::vector<DocObject*> bitmaps = bitmaps_of(doc, rec->obj);
    if (ps && begin) {
        for (const char* l : {"gsave", "\r\n/*U {} def", "/*u {} def", "/*S {} def", "initclip newpath\r\n"})
            out_plot_send_text(l);
        rec->mode |= MODE_PS_MARK;
        // No clip rectangle of the PostScript writer may replace the clip
        // until the object's printing ends.
        if (prn_job().record) prn_job().record->flags |= PRF_NO_CLIP;
        return;
    }
    if (!ps && on_printer_page(code)) {
        on_page(code, rec, bitmaps);
        return;
    }
    if (ps) {
        for (const char* l :
             {"eoclip", "\r\n/*U /eofill ldef", "/*u /newpath ldef", "/*S {eofill stroke} bind def\r\n"})
            out_plot_send_text(l);
        RCT unused{};
        draw_bitmaps(rec, bitmaps, true, &unused);
        out_plot_send_text("grestore");
        rec->mode &= ~MODE_PS_MARK;
        return;
    }
    // Screen: the bitmaps inverted, the outline painted black inside
    // their rectangles, the bitmaps inverted again: the picture inside the
    // outline, the background outside.
    RCT box{};
    if (!draw_bitmaps(rec, bitmaps, false, &box)) return;
    if (!begin) {
        xvt_dwin_set_clip(rec->win, g_state.clip.right > g_state.clip.left ? &g_state.clip : nullptr);
        return;
    }
    // The outline is painted black: inside it the second inversion brings
    // the picture back.
    rec->fill_colour = 0x000000;
    if (auto* paths = static_cast<OutlineContainer*>(rec->collector)) {
        ColorSpec black{};
        black.k = 100;
        for (int l = 0; l < cnta_layer_count(paths); ++l) layr_set_colour(cnta_layer(paths, l), &black);
    }
    RCT old{};
    g_state.clip = (rec->win && xvt_dwin_get_clip(rec->win, &old)) ? old : RCT{};
    if (rec->win) xvt_dwin_set_clip(rec->win, &box);
}

int on_message(uint32_t code, void* data, intptr_t)
{
    if (ev_fill_drawing(code)) {
        on_draw(code, static_cast<DrawEventRecord*>(data));
        return 0;
    }
    switch (code) {
    case MENU_MSG_BUILT: {
        auto* m = static_cast<MsgRecMenu*>(data);
        if (m) g_state.command = doc_menu_append(m->win, MENU_MANIPULATE, g_state.name, 0);
        break;
    }
    case MENU_MSG_UPDATE: {
        auto* m = static_cast<MsgRecMenu*>(data);
        if (m && m->win && g_state.command) xvt_menu_set_item_enabled(m->win, g_state.command, m->doc != nullptr);
        break;
    }
    case MENU_MSG_COMMAND: {
        auto* m = static_cast<MsgRecMenu*>(data);
        if (m && g_state.command && m->command == int16_t(g_state.command)) bmp_fill_make(m->doc);
        break;
    }
    case MENU_MSG_MODULE_UNDO:
    case MENU_MSG_MODULE_REDO: {
        auto* r = static_cast<ObjMsgRecord*>(data);
        int32_t kind = 0;
        if (!r || !r->doc || !read_i32(r->doc, &kind)) break;
        const bool undo = code == MENU_MSG_MODULE_UNDO;
        if ((kind == KIND_MADE) == undo)
            bmp_fill_dissolve_from_record(r->doc);
        else
            bmp_fill_make_from_record(r->doc);
        break;
    }
    case OBJ_MSG_LOADED: {
        auto* r = static_cast<ObjMsgRecord*>(data);
        if (r && r->obj) r->obj->opmask |= OPM_LOADED;
        break;
    }
    case OBJ_MSG_UNGROUP: {
        auto* r = static_cast<ObjMsgRecord*>(data);
        if (r && r->doc && r->obj) bmp_fill_on_ungroup(r->doc, r->obj);
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

BitmapFillState& bmp_fill_state()
{
    return g_state;
}

int bmp_fill_init()
{
    g_state = BitmapFillState{};
    if (!xvt_res_get_str(STR_ACTION, g_state.name, sizeof g_state.name))
        std::snprintf(g_state.name, sizeof g_state.name, "%s", "Bitmapfüllung");
    g_state.sub = bus_subscribe(on_message, BUS_CLASSES, BUS_PRIORITY, 0);
    // A built-in module in the module list: the list then owns the
    // subscription and ends it.
    g_state.owned = g_state.sub && plugin_register_builtin(g_state.sub, BMPFILL_DATA_ID, 1) != 0;
    return 0;
}

int bmp_fill_exit()
{
    if (g_state.sub && g_state.owned) bus_unsubscribe(g_state.sub);
    g_state = BitmapFillState{};
    return 0;
}

int bmp_fill_link(DocContext* doc, const std::vector<DocObject*>& bitmaps, DocObject* vec, int32_t group_id)
{
    if (!doc || !vec || bitmaps.empty()) return -1;
    for (DocObject* b : bitmaps) b->flags |= OBJF_HIDDEN;
    ModuleDataItem* item = block_of(vec);
    if (!item) {
        if (module_data_add(&vec->module_data, BMPFILL_DATA_ID) < 0 || !(item = block_of(vec))) return -10;
        if (module_data_alloc(item, BLOCK_HEAD + 4 * int32_t(bitmaps.size())) != 0) return -10;
    }
    if (item->size < BLOCK_HEAD) return -10;
    put_le32(item->data, BLOCK_VERSION);
    put_le32(item->data + 4, uint32_t(BMPFILL_DATA_ID));
    put_le32(item->data + 8, uint32_t(bitmaps.size()));
    // A group that stands again (its ungrouping undone) keeps its members.
    DocObject* grp = group_id ? obj_find(doc, group_id) : nullptr;
    if (grp && vec->group_id == group_id) return 0;
    sel_clear(doc, 0);
    sel_add(doc, vec, 0, 0);
    for (DocObject* b : bitmaps) sel_add(doc, b, 0, 0);
    return grp_create(doc, GRP_NO_DRAW, group_id == 0 ? -1 : group_id);
}

int bmp_fill_make(DocContext* doc)
{
    if (!doc) return 0;
    std::vector<DocObject*> bitmaps;
    DocObject* vec = nullptr;
    int vectors = 0, locked = 0;
    for (DocObject* o = doc->current_object; o; o = o->chain_next) {
        if (o->type == OBJ_BITMAP) bitmaps.push_back(o);
        if (is_vector(o)) vectors++, vec = o;
        if (o->flags & OBJF_LOCKED) locked++;
    }
    if (vectors != 1 || bitmaps.empty() || locked) {
        // The user hears what the fill needs instead of nothing happening.
        dlg_message_res(locked ? STR_FILL_LOCKED : STR_FILL_NEEDS);
        return 0;
    }
    undo_begin_module(doc, BMPFILL_DATA_ID, action_name());
    write_i32(doc, KIND_MADE);
    write_i32(doc, vec->id);
    write_i32(doc, int32_t(bitmaps.size()));
    for (DocObject* b : bitmaps) write_i32(doc, b->id);
    bmp_fill_link(doc, bitmaps, vec, 0);
    write_i32(doc, doc->current_object ? doc->current_object->id : 0);
    undo_mark(doc, 2);
    doc_set_modified(doc, 1);
    doc_invalidate(doc);
    doc_menu_state(doc);
    return 1;
}

std::vector<DocObject*> bmp_fill_dissolve(DocContext* doc, DocObject* grp)
{
    std::vector<DocObject*> all;
    if (!doc || !grp) return all;
    for (DocObject* o = doc->first_object; o && o != grp; o = o->next) {
        if (!block_of(o) || o->group_id != grp->id) continue;
        grp->flags |= OBJF_GROUP_DISSOLVED;
        for (DocObject* b : bitmaps_of(doc, o)) {
            b->flags &= ~uint32_t(OBJF_HIDDEN);
            all.push_back(b);
        }
        module_data_remove(o->module_data, module_data_find(o->module_data, BMPFILL_DATA_ID));
        o->opmask &= ~OPM_DISSOLVED;
    }
    doc_invalidate(doc);
    return all;
}

void bmp_fill_on_ungroup(DocContext* doc, DocObject* grp)
{
    DocObject* vec = nullptr;
    for (DocObject* o = grp ? grp->prev : nullptr; o && !vec; o = o->prev)
        if (block_of(o) && o->group_id == grp->id) vec = o;
    if (!vec) return;
    undo_begin_module(doc, BMPFILL_DATA_ID, action_name());
    write_i32(doc, KIND_DISSOLVED);
    write_i32(doc, vec->id);
    const std::vector<DocObject*> bitmaps = bmp_fill_dissolve(doc, grp);
    write_i32(doc, int32_t(bitmaps.size()));
    for (DocObject* b : bitmaps) write_i32(doc, b->id);
    write_i32(doc, grp->id);
    undo_mark(doc, 2);
}

int bmp_fill_dissolve_from_record(DocContext* doc)
{
    int32_t vec_id = 0, group_id = 0;
    std::vector<int32_t> ids;
    if (!read_i32(doc, &vec_id) || !read_ids(doc, ids) || !read_i32(doc, &group_id)) return -1;
    DocObject* grp = obj_find(doc, group_id);
    if (!grp) return -1;
    sel_clear(doc, 0);
    sel_add(doc, grp, 0, 0);
    bmp_fill_dissolve(doc, grp);
    grp_ungroup(doc, grp, 0);
    doc_invalidate(doc);
    return 0;
}

int bmp_fill_make_from_record(DocContext* doc)
{
    int32_t vec_id = 0, group_id = 0;
    std::vector<int32_t> ids;
    if (!read_i32(doc, &vec_id) || !read_ids(doc, ids) || !read_i32(doc, &group_id)) return -1;
    DocObject* vec = obj_find(doc, vec_id);
    std::vector<DocObject*> bitmaps;
    for (int32_t id : ids)
        if (DocObject* b = obj_find(doc, id); b && b->type == OBJ_BITMAP) bitmaps.push_back(b);
    if (!vec || !is_vector(vec) || bitmaps.empty()) return -1;
    bmp_fill_link(doc, bitmaps, vec, group_id);
    doc_invalidate(doc);
    return 0;
}

void bmp_fill_house_mark(DrawDC* dc, int x, int y, int size)
{
    cairo_surface_t* s = dc ? dc_surface(dc) : nullptr;
    if (!s || size <= 0) return;
    const double w = size * 100.0, roof = size * 150.0;
    // In one stroke: base, diagonal, top, roof, left wall, diagonal, right wall.
    const double pts[][2] = {{0, 0}, {w, 0}, {0, w}, {w, w}, {w / 2, roof}, {0, w}, {0, 0}, {w, w}, {w, 0}};
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, HOUSE_RED / 255.0, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (size_t i = 0; i < sizeof pts / sizeof pts[0]; i++) {
        const double px = x + pts[i][0], py = y - pts[i][1];
        i == 0 ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(s);
    dc_changed(dc, long(x) - 2, long(y - roof) - 2, long(x + w) + 3, long(y) + 3);
}
