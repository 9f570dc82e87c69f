// Object frames, handles and the drawing dispatch: the derived geometry of
// an object (frame, handles, bounding box, screen rectangle), the central
// per-object drawing entry with its plot and print events, frame outlines
// and handle hit tests.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;
struct DrawDC;
struct PointPool;

// The drawing events (EV_DRAW_PATHS_BEGIN, EV_PLOT_OBJECT_BEGIN ... in
// core/msgcodes.h) carry this record; words an event does not use are 0.
// Subscribers may replace the collector, the brush and the raster
// operation, which the sender reads back.
struct DrawEventRecord {
    int32_t tag;   // 0x4705
    int32_t size;  // sizeof(DrawEventRecord)
    DocContext* doc;
    DocObject* obj;
    void* window;     // the window's native handle (toolkit attribute 602)
    void* target;     // the drawing target (a DrawDC, or the printer's device)
    void* brush;      // the print brush, or the view cache's brush
    void* collector;  // path container of the output (OutlineContainer*)
    int32_t rop;      // raster operation of the view cache's copy
    int32_t mode;     // 1 GDI printing, 2 PostScript printing, 0 otherwise
    // The document windows' paint and filled display:
    WINDOW win;            // the toolkit window (`window` is its native handle)
    DrawDC* draw_target;   // the toolkit drawing target (`target` is its device side)
    uint32_t fill_colour;  // 0xRRGGBB painted by the filled display (its brush)
    uint32_t fill_rop;     // how the fill is painted: DC_PAINT_THROUGH, or DC_DSTCOPY to leave the window
};

constexpr int32_t MSGREC_DRAW_TAG = 0x4705;

// Handle half size in pixels, set at start-up from the screen width.
struct HandleSize {
    int32_t half_w = 3;
    int32_t half_h = 3;
};
HandleSize& obj_handle_size();
// Sets the handle half size from the screen width in pixels.
void obj_handles_init(int screen_width);
// The window rectangle of handle i around its pixel position (h, v).
struct RCT;
void obj_handle_rect(int i, int h, int v, RCT* out);
// Pointer cursor of a handle (0..7); 0 for inside and none.
int obj_handle_cursor(int handle);

void obj_calc_frame(DocObject* obj);
void obj_calc_handles(DocContext* doc, DocObject* obj, DRect frame, DPoint* handles);
void obj_calc_bbox(DocContext* doc, DocObject* obj);
// Frame, handles and box of the object anew, in that order.
void obj_recompute(DocContext* doc, DocObject* obj);
int32_t obj_calc_all_bboxes(DocContext* doc);
void obj_invalidate(DocContext* doc, DocObject* obj, int drop_cache);
void obj_draw(DocContext* doc, DocObject* obj, int force);
void obj_draw_frame(DocContext* doc, DocObject* obj, int dx, int dy, int xor_mode, int with_label);
void obj_draw_arc(DocContext* doc, DocObject* obj, DPoint centre, DPoint start, DPoint end, int long_way, int xor_mode);
int16_t obj_point_in_frame(double y, double x, const DPoint* handles);
int32_t obj_hit_handle(DocContext* doc, int make_current);
int16_t obj_selection_bbox(DocContext* doc, DRect* rect);
int16_t obj_collect_baselines(DocContext* doc, PointPool* pool);
void obj_text_baselines(DocObject* text, PointPool* pool);
void DBG_DUMP_OBJECTLIST(DocContext* doc);

// Bitmap objects: zero a cache field (-1); no stored preview (-1). The
// cache keys of their files are render/bitmaps/bmpcache.h.
int32_t bmp_release_cache_a(DocObject* obj);
int32_t bmp_release_cache_b(DocObject* obj);
int32_t bmp_get_preview(DocObject* obj);
