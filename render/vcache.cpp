/*
 * Steers the drawing of objects on screen through a single state record, st. A view's begin picks
 * the drawing target; an object's begin computes its clipped rectangle, painters that ask for a
 * target with a rectangle get an offscreen image made on demand, and the object's end copies that
 * image out in bands. Begin and end must be paired, and an object begun outside a view picks and
 * releases its own target. Targets made here are released here, while a context's own bitmap
 * target is left alone.
 */
#include "render/vcache.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/sysutil.h"
#include "core/systime.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/geom.h"
#include "platform/draw/dc.h"
#include "render/vcache_store.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum : uint32_t {
    STATE_DREW_OFFSCREEN = 0x2,
    STATE_IN_VIEW = 0x10,
};

// Rows of an offscreen image of this many bytes or more are padded.
constexpr int64_t WIDE_IMAGE_BYTES = 65536;

struct ScreenCacheState {
    uint32_t state = 0;
    DocContext* ctx = nullptr;
    DocObject* object = nullptr;
    // The start time while a view is being drawn, its duration once the view has ended.
    uint32_t view_ticks = 0;
    int left = 0, top = 0, width = 0, height = 0;
    DrawDC* target = nullptr;
    bool target_made = false;  // released at the end of the view
    DrawDC* dc1 = nullptr;     // the object's offscreen image
    int off_width = 0;         // its size, made on first use
    bool raster = false;
    uint32_t brush = 0;  // colour of the object's paint
    uint32_t copy_rop = DC_SRCCOPY;
    int bits_per_pixel = 32;
    int band = 0;
};

ScreenCacheState* st = nullptr;

void* state_record()
{
    return st;
}

const IniKey vcache_keys[] = {
    ini_int("SCREEN_BAND", INI_FIELD(ScreenCacheState, band), 0, INI_READ_ONLY),
};
const IniTable vcache_table = ini_table(vcache_keys, state_record);

bool is_raster(const DocObject* obj)
{
    return obj && (obj->flags2 & OBJF2_CACHE_EXACT);  // flag 0x8: bitmap-like objects
}

void release_offscreen()
{
    dc_free(st->dc1);
    st->dc1 = nullptr;
}

// The drawing target of a context: its own with VIEW_BITMAP, else its
// window's (made: to be released).
DrawDC* target_of(DocContext* doc, bool& made)
{
    // The flag tells release_target whether to free the handle: a context's own draw_dc must
    // outlive the view, one made for the window must not.
    made = false;
    if (doc && (doc->view_flags & VIEW_BITMAP)) return doc->draw_dc;
    DrawDC* dc = doc && doc->window ? dc_for_window(doc->window) : nullptr;
    made = dc != nullptr;
    return dc;
}

void release_target()
{
    if (st->target_made) dc_free(st->target);
    st->target = nullptr;
    st->target_made = false;
}

// The offscreen image of the current object: row bytes of wide images go
// up to the next power of two.
DrawDC* offscreen()
{
    if (st->dc1) return st->dc1;
    if (st->width < 1 || st->height < 1) return nullptr;
    int width = st->width;
    if (st->object && st->object->screen_cache && (st->object->screen_cache->flags & SCREEN_CACHE_WIDE)) {
        // Rows count whole 16-bit words. For 1000 pixels of 24 bits a row takes 3000 bytes, which
        // goes up to 4096, and the image becomes 4096 * 8 / 24 = 1365 pixels wide; copy_out still
        // transfers only the first 1000.
        int64_t row = (int64_t(width) * st->bits_per_pixel + 15) / 16 * 2, pow2 = 1;
        while (pow2 < row) pow2 <<= 1;
        width = int(std::min<int64_t>(pow2 * 8 / st->bits_per_pixel, 1 << 20));
    }
    st->dc1 = dc_create_memory(width, st->height);
    if (!st->dc1) return nullptr;
    st->off_width = width;
    if (!st->raster) dc_fill(st->dc1, 0x000000);  // a mask: drawn parts set
    return st->dc1;
}

void broadcast(uint32_t code, DrawEventRecord& rec)
{
    bus_broadcast(code, &rec, 0);
}

// Copies the offscreen image to the target in bands.
void copy_out(DocContext* ctx, DocObject* obj, int rop)
{
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.doc = ctx;
    rec.obj = obj;
    rec.window = ctx->window ? reinterpret_cast<void*>(xvt_vobj_get_attr(ctx->window, ATTR_NATIVE_WINDOW)) : nullptr;
    rec.target = st->target;
    // A copy, so that a listener writing through rec.brush changes this transfer only and not the
    // object's stored colour.
    uint32_t brush = st->brush;
    rec.brush = &brush;
    rec.rop = int32_t(rop ? uint32_t(rop) : st->copy_rop);
    broadcast(EV_DRAW_PATHS_BEGIN, rec);
    // Read back after the broadcast, because a listener can replace the raster operation or the
    // brush in the record; a null brush falls back to the object's colour.
    const uint32_t use_rop = uint32_t(rec.rop);
    const uint32_t use_brush = rec.brush ? *static_cast<const uint32_t*>(rec.brush) : st->brush;
    int row = 0;
    for (int rows : vcache_band_rows(st->height, st->band)) {
        dc_blit(st->target, st->left, st->top + row, st->width, rows, st->dc1, 0, row, use_rop, use_brush);
        row += rows;
    }
    broadcast(EV_DRAW_PATHS_END, rec);
}

}  // namespace

std::vector<int> vcache_band_rows(int height, int band)
{
    std::vector<int> rows;
    if (height < 1) return rows;
    if (band <= 0 || band >= height) return {height};
    // Height 100 with band 30 gives 30, 30, 30 and 10; the last band takes what is left.
    for (int done = 0; done < height; done += band) rows.push_back(std::min(band, height - done));
    return rows;
}

// ------------------------------------------------------------------ lifecycle

int vcache_init()
{
    delete st;
    st = new (std::nothrow) ScreenCacheState;
    if (!st) return -1;
    // The state has to exist by now, since the table finds its record through state_record.
    const IniTable* tables[] = {&vcache_table};
    ini_load_keys(app_settings_section(), tables, 1, 0);
    if (st->band < 0) st->band = 0;
    return 0;
}

int vcache_exit()
{
    if (!st) return -1;
    release_offscreen();
    release_target();
    delete st;
    st = nullptr;
    return 0;
}

int vcache_begin_view(DocContext* doc)
{
    // Views do not nest: a second begin is refused and leaves the running view as it is.
    if (!st || (st->state & STATE_IN_VIEW)) return -1;
    st->state |= STATE_IN_VIEW;
    st->ctx = doc;
    release_target();
    st->target = target_of(doc, st->target_made);
    st->bits_per_pixel = st->target ? dc_bits_per_pixel(st->target) : 32;
    st->view_ticks = sys_ticks();
    return 0;
}

int vcache_end_view(DocContext* doc)
{
    if (!st || !(st->state & STATE_IN_VIEW)) return -1;
    st->state &= ~STATE_IN_VIEW;
    release_offscreen();
    release_target();
    st->view_ticks = sys_ticks() - st->view_ticks;
    if (log_flags().debug && doc) log_trace("doc %s:  t %ld", doc->file.name, long(st->view_ticks));
    st->ctx = nullptr;
    return 0;
}

// ------------------------------------------------------------------ objects

int vcache_begin_object(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    if (!st) return 0;
    release_offscreen();
    if (!(st->state & STATE_IN_VIEW)) {  // one object drawn alone: its own target
        release_target();
        st->target = target_of(doc, st->target_made);
        st->bits_per_pixel = st->target ? dc_bits_per_pixel(st->target) : 32;
    }
    st->object = obj;
    st->raster = is_raster(obj);
    RCT r = obj ? view_world_to_window_rect(doc, obj->bbox) : RCT{0, 0, 0, 0};
    long top = r.top, left = r.left, bottom = r.bottom, right = r.right;
    // Objects other than raster ones get a margin before the clipping: edges at 10 and 20 become 9
    // and 22.
    if (!st->raster) top -= 1, left -= 1, bottom += 2, right += 2;
    const RCT& c = doc->view.client_rect;
    top = std::max<long>(top, c.top), left = std::max<long>(left, c.left);
    bottom = std::min<long>(bottom, c.bottom), right = std::min<long>(right, c.right);
    st->left = int(left), st->top = int(top);
    // An object wholly outside the client area gets a width or height of 0, and offscreen() then
    // makes no image for it.
    st->width = int(std::max(0L, right - left)), st->height = int(std::max(0L, bottom - top));
    if (obj && obj->screen_cache) {
        ScreenCacheRecord* rec = obj->screen_cache;
        // Clipping can leave bottom above top or right before left; taking the larger value makes
        // the stored rectangle empty instead of inverted.
        rec->rect = RCT{short(top), short(left), short(std::max(top, bottom)), short(std::max(left, right))};
        int64_t bytes = (int64_t(st->width) * st->bits_per_pixel + 15) / 16 * 2 * st->height;
        if (st->raster || bytes > WIDE_IMAGE_BYTES)
            rec->flags |= SCREEN_CACHE_WIDE;
        else
            rec->flags &= ~SCREEN_CACHE_WIDE;
    }
    if (st->raster) {
        st->copy_rop = DC_SRCCOPY;
    } else {
        st->brush = obj ? sys_colorspec_to_colorref(&obj->color_spec) : 0;
        st->copy_rop = DC_PAINT_THROUGH;
    }
    st->state &= ~STATE_DREW_OFFSCREEN;
    return 0;
}

int vcache_end_object(DocContext* doc, DocObject* obj, int rop)
{
    if (!doc) return -10;
    if (!st) return 0;
    // Copies only when a painter asked for the image and got one; an object drawn straight to the
    // target leaves nothing to transfer.
    if ((st->state & STATE_DREW_OFFSCREEN) && st->dc1 && st->target) copy_out(doc, obj, rop);
    st->state &= ~STATE_DREW_OFFSCREEN;
    release_offscreen();
    if (!(st->state & STATE_IN_VIEW)) release_target();
    st->object = nullptr;
    return 0;
}

DrawDC* vcache_target_dc(RCT* rect)
{
    if (!st) return nullptr;
    if (st->object && rect) {
        // The flag is set and the rectangle moved even if offscreen() then yields null. With the
        // object's left edge at 40, a rectangle starting at 50 comes back starting at 10.
        st->state |= STATE_DREW_OFFSCREEN;
        rect->left = short(rect->left - st->left), rect->right = short(rect->right - st->left);
        rect->top = short(rect->top - st->top), rect->bottom = short(rect->bottom - st->top);
        return offscreen();
    }
    return st->target;
}

DrawDC* vcache_target_dc_rect(int32_t* rect)
{
    if (!st) return nullptr;
    if (st->object && rect) {
        st->state |= STATE_DREW_OFFSCREEN;
        rect[0] -= st->top, rect[2] -= st->top;
        rect[1] -= st->left, rect[3] -= st->left;
        return offscreen();
    }
    return st->target;
}
