#include "ui/docpaint.h"

#include <algorithm>
#include <cmath>

#include "core/arry.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "pointedit/digi.h"
#include "tablet/tablet.h"
#include "document/paintface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/draw/dc.h"
#include "plot/plot.h"
#include "plot/plotseg.h"
#include "render/out.h"
#include "render/vcache.h"
#include "text/tedit.h"
#include "text/teditmode.h"
#include "ui/doccontext.h"
#include "ui/guide.h"
#include "ui/menu.h"
#include "ui/tool.h"
#include "document/view.h"
#include "ui/viewfill.h"
#include "ui/viewlayout.h"

namespace {

// The red of the grid points.
constexpr COLOR GRID_COLOUR = XVT_MAKE_COLOR(255, 0, 0);
constexpr short GRID_PEN_WIDTH = 2;

RCT normalised(RCT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

RCT rect_of(const int16_t r[4])
{
    return normalised(RCT{r[0], r[1], r[2], r[3]});
}

bool editing(const DocContext* doc)
{
    return (doc->kind & (WINKIND_POINT_EDIT | WINKIND_TEXT_EDIT)) != 0;
}

// The clip a paint began with (the area of the update event, or none) and
// clipping inside it: a paint never draws beyond the area it was asked to
// paint, as the window's own update region would hold it.
class PaintClip {
  public:
    explicit PaintClip(WINDOW win) : win_(win) { had_ = xvt_dwin_get_clip(win, &outer_); }
    ~PaintClip() { xvt_dwin_set_clip(win_, had_ ? &outer_ : nullptr); }
    PaintClip(const PaintClip&) = delete;
    PaintClip& operator=(const PaintClip&) = delete;

    // Clips to the rectangle (null: the whole window) inside the outer
    // clip; an empty result clips everything away.
    void set(const RCT* r)
    {
        if (!r && !had_) {
            xvt_dwin_set_clip(win_, nullptr);
            return;
        }
        RCT c = r ? normalised(*r) : outer_;
        if (r && had_) c = view_rect_intersect(c, outer_);
        if (c.right < c.left || c.bottom < c.top) c = RCT{0, 0, 0, 0};
        xvt_dwin_set_clip(win_, &c);
    }
    // The area the paint may touch; false when it is the whole window.
    bool outer(RCT* out) const
    {
        if (had_ && out) *out = outer_;
        return had_;
    }

  private:
    WINDOW win_;
    RCT outer_{};
    bool had_ = false;
};

// Whether the object's window box lies in the area being painted.
bool in_paint_area(DocContext* doc, const DocObject* o)
{
    const RCT box = rect_of(o->screen_rect);
    RCT area = doc->view.client_rect;
    RCT outer;
    if (doc->window && xvt_dwin_get_clip(doc->window, &outer)) area = view_rect_intersect(area, outer);
    if (area.right < area.left || area.bottom < area.top) return false;
    return view_rects_overlap(box, area) != 0;
}

// Whether the paint draws the object (before the object under edit is set
// aside).
// The records an outline object's painter reads first lie scattered over
// the heap: object, container, layers, pools and their arrays. While one
// object is drawn, the objects after it have their records fetched into
// the cache, one level deeper the nearer an object comes (stage 0 is the
// object itself, PREFETCH_STAGES - 1 its first points), so each level is
// in the cache when the next is read.
constexpr int PREFETCH_STAGES = 10;
constexpr int PREFETCH_LAYERS = 4, PREFETCH_POOLS = 16;

inline void fetch(const void* p)
{
    if (p) __builtin_prefetch(p, 0, 1);
}

template <typename T>
inline const T* array_item(const ArryHeader* a, int i)
{
    return reinterpret_cast<const T*>(a->data + size_t(i) * size_t(a->elem_size));
}

void prefetch_stage(const DocObject* o, int stage)
{
    if (stage == 0) {
        fetch(o);
        fetch(&o->outline);
        return;
    }
    if (!(o->flags & OBJF_OUTLINE) || !o->outline) return;
    const OutlineContainer* c = o->outline;
    if (stage == 1) return fetch(c);
    const ArryHeader* layers = c->layers;
    if (!layers) return;
    if (stage == 2) return fetch(layers);
    if (stage == 3) return fetch(layers->data);
    const int nl = std::min(layers->count, PREFETCH_LAYERS);
    for (int i = 0; i < nl; ++i) {
        const PathLayer* layer = *array_item<PathLayer*>(layers, i);
        if (!layer) continue;
        if (stage == 4) {
            fetch(layer);
            fetch(&layer->colour);
            continue;
        }
        const ArryHeader* pools = layer->pools;
        if (!pools) continue;
        if (stage == 5) {
            fetch(pools);
            continue;
        }
        if (stage == 6) {
            fetch(pools->data);
            continue;
        }
        const int np = std::min(pools->count, PREFETCH_POOLS);
        for (int j = 0; j < np; ++j) {
            const PointPool* pool = *array_item<PointPool*>(pools, j);
            if (!pool) continue;
            if (stage == 7) {
                fetch(pool);
            } else if (pool->points) {
                if (stage == 8)
                    fetch(pool->points);
                else
                    fetch(pool->points->data);
            }
        }
    }
}

bool paints(DocContext* doc, const DocObject* o, int in_output_order)
{
    if (o->flags & OBJF_MEMBER) return false;
    if (doc->view_flags & VIEW_BITMAP) return true;
    if (doc->placing && o == doc->current_object) return false;
    if (in_output_order || (doc->view_flags & VIEW_DRAW_ALL)) return true;
    if (doc->full_repaint) return doc->interaction == IA_NONE || in_paint_area(doc, o);
    return view_rects_overlap(rect_of(o->screen_rect), normalised(doc->damaged_rect)) != 0;
}

bool is_edited(const DocContext* doc, const DocObject* o)
{
    return editing(doc) && doc->current_object && o->id == doc->current_object->id && !(doc->view_flags & VIEW_BITMAP);
}

// A group is drawn: its members lose their output-order mark.
void clear_group_marks(DocContext* doc, const DocObject* group)
{
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o->group_id == group->id) o->flags2 &= ~uint32_t(OBJF2_PLOT_GROUP);
}

void announce_edited(DocContext* doc, DocObject* o)
{
    if (!(doc->view_flags & VIEW_FILLED)) return;
    DrawDC* dc = doc->window ? dc_for_window(doc->window) : nullptr;
    DrawEventRecord rec = docwin_draw_record(doc, o, dc);
    bus_broadcast(OBJ_MSG_PAINT_EDITED, &rec, 0);
    dc_free(dc);
}

// Paints the objects (the sheet first) into the window; the object under
// edit is left for its editor (draw_edited) and returned, null when none.
DocObject* paint_objects(DocContext* doc, int in_output_order);

// The object under edit, drawn by its editor inside the client rectangle.
void draw_edited(DocContext* doc, DocObject* o)
{
    WINDOW win = doc->window;
    if (!win) return;
    PaintClip clip(win);
    RCT c = doc->view.client_rect;
    RCT current;
    if (xvt_dwin_get_clip(win, &current)) c = view_rect_intersect(c, current);
    clip.set(&c);
    if (doc->kind & WINKIND_POINT_EDIT) {
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        digi_redraw(doc);
    } else if (doc->kind & WINKIND_TEXT_EDIT) {
        // A partial repaint cleared its area too: the text comes back there
        // (its glyphs stay inside the clip).
        tedit_caret_hide();
        tedit_redraw(doc, o, -1, -1);
        tedit_place_caret(doc);
        tedit_caret_show();
        // The sub-mode's frame, taken off for the repaint.
        if (!doc->full_repaint) tedit_submode_redraw(doc);
    }
}

DocObject* first_of(DocContext* doc, int in_output_order)
{
    return in_output_order ? plot_next_object(doc, nullptr, 0) : doc->first_object;
}

DocObject* next_of(DocContext* doc, DocObject* o, int in_output_order)
{
    return in_output_order ? plot_next_object(doc, o, 0) : o->next;
}

// Clears the area and clips to it: the client rectangle, or the damaged
// rectangle inside it. False when nothing is to be painted.
bool clear_paint_area(DocContext* doc, PaintClip& clip)
{
    WINDOW win = doc->window;
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    RCT area = doc->view.client_rect;
    if (!doc->full_repaint) {
        if (!doc->partial_repaint) return false;
        area = view_rect_intersect(normalised(doc->damaged_rect), doc->view.client_rect);
        if (area.right < area.left || area.bottom < area.top) area = RCT{0, 0, 0, 0};
    }
    clip.set(&area);
    xvt_dwin_draw_rect(win, &area);
    return true;
}

// Whether the paint is asked for nothing but the damaged rectangle: what
// else was invalidated meanwhile (a scroll, a zoom, an uncovered window)
// needs the complete paint, or it would stay as it was.
bool only_damage_asked(DocContext* doc, const PaintClip& clip)
{
    RCT outer;
    if (!clip.outer(&outer)) return false;
    const RCT asked = view_rect_intersect(outer, doc->view.client_rect);
    if (asked.right <= asked.left || asked.bottom <= asked.top) return true;
    return view_rect_inside(asked, normalised(doc->damaged_rect)) != 0;
}

}  // namespace

void docwin_draw(DocContext* doc)
{
    if (!doc || !doc->window) return;
    WINDOW win = doc->window;
    const bool edit = editing(doc);
    sys_wait_cursor();
    if (edit) tablet_crosshair(doc, 1);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_set_draw_mode(win, M_COPY);
    {
        PaintClip clip(win);
        clip.set(nullptr);
        if ((doc->kind & WINKIND_POINT_EDIT) && doc->current_object) digi_hide_input_line(doc);

        // The frame around the drawing area.
        const RCT& c = doc->view.client_rect;
        const RCT frame{short(c.top - 1), short(c.left - 1), short(c.bottom + 1), short(c.right + 1)};
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        const CBRUSH hollow{PAT_HOLLOW, COLOR_WHITE};
        xvt_dwin_set_cbrush(win, &hollow);
        xvt_dwin_draw_rect(win, &frame);

        if (!doc->full_repaint && doc->partial_repaint && !only_damage_asked(doc, clip)) doc->full_repaint = 1;
        if (clear_paint_area(doc, clip)) {
            DocObject* edited = paint_objects(doc, 0);
            // The handles and the editors' marks come last: they are drawn
            // in exclusive or and taken off again the same way, which gives
            // back what lay under them only when nothing (a grid point) was
            // drawn over them meanwhile.
            if (doc->view_flags & VIEW_GRID) docwin_draw_grid(doc);
            if (edited) draw_edited(doc, edited);
            if (doc->selected_count > 0 && !edit) sel_draw_handles(doc, nullptr, nullptr);
        }
    }
    sys_normal_cursor();
    tool_set_cursor(doc);
    doc->full_repaint = 1;
    doc->partial_repaint = 0;
    doc->damaged_rect.right = 0;
}

void docwin_paint(DocContext* doc, int in_output_order)
{
    if (DocObject* edited = paint_objects(doc, in_output_order)) draw_edited(doc, edited);
}

namespace {

DocObject* paint_objects(DocContext* doc, int in_output_order)
{
    if (!doc) return nullptr;
    const bool bracket = (doc->view_flags & VIEW_CACHE) && doc->draw_mode <= DRAW_FILLED && doc->draw_mode >= 0;
    if (bracket) vcache_begin_view(doc);
    out_screen_hold_pools(1);
    if (doc->sheet_in_use && doc->sheet_object && !(in_output_order && plot_job().output.tool_mode))
        obj_draw(doc, doc->sheet_object, 0);
    if (doc->window) xvt_dwin_set_draw_mode(doc->window, M_COPY);
    DocObject* edited = nullptr;
    // The objects ahead in list order, nearest last.
    const DocObject* ahead[PREFETCH_STAGES] = {};
    const DocObject* front = in_output_order ? nullptr : doc->first_object;
    for (DocObject* o = first_of(doc, in_output_order); o; o = next_of(doc, o, in_output_order)) {
        if (!in_output_order) {
            // Keep front PREFETCH_STAGES objects beyond o (a shorter rest of
            // the list leaves the slots empty).
            if (o == doc->first_object)
                for (int k = PREFETCH_STAGES - 1; k >= 0 && front; --k) ahead[k] = front = front->next;
            else {
                std::copy_backward(ahead, ahead + PREFETCH_STAGES - 1, ahead + PREFETCH_STAGES);
                if (front) front = front->next;
                ahead[0] = front;
            }
            for (int k = 0; k < PREFETCH_STAGES; ++k)
                if (ahead[k]) prefetch_stage(ahead[k], k);
        }
        if (!paints(doc, o, in_output_order)) continue;
        if (is_edited(doc, o)) {
            edited = o;
            announce_edited(doc, o);
            continue;
        }
        obj_draw(doc, o, 0);
        if (o->type == OBJ_GROUP) clear_group_marks(doc, o);
    }
    out_screen_hold_pools(0);
    if (bracket) vcache_end_view(doc);
    return edited;
}

}  // namespace

void docwin_draw_grid(DocContext* doc)
{
    if (!doc || !doc->window) return;
    const ViewTransform& v = doc->view;
    const double hstep = v.grid_step_x * v.scale_x, vstep = v.grid_step_y * v.scale_y;
    if (!(hstep > DOCWIN_GRID_MIN_STEP && vstep > DOCWIN_GRID_MIN_STEP)) return;
    double x = v.origin_x, y = v.origin_y;
    view_snap(&x, v.grid_step_x, v.grid_offset_x);
    view_snap(&y, v.grid_step_y, v.grid_offset_y);
    const DPoint world{y, x};
    const PNT start = view_world_to_window(doc, &world);

    WINDOW win = doc->window;
    PaintClip clip(win);
    clip.set(&v.client_rect);
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    xvt_dwin_set_draw_mode(win, M_COPY);
    const CPEN pen{GRID_PEN_WIDTH, PAT_SOLID, P_SOLID, GRID_COLOUR};
    xvt_dwin_set_cpen(win, &pen);
    for (double h = start.h; h <= v.client_rect.right; h += hstep) {
        const short ph = short(std::lround(h)), ph0 = short(std::lround(h - 1));
        for (double vv = start.v; vv >= v.client_rect.top; vv -= vstep) {
            const short pv = short(std::lround(vv));
            xvt_dwin_draw_set_pos(win, PNT{pv, ph0});
            xvt_dwin_draw_line(win, PNT{pv, ph});
        }
    }
    xvt_dwin_set_draw_ctools(win, &saved);
}

void docwin_set_fill_display(DocContext* doc, int on)
{
    if (!doc) return;
    if (on) {
        doc->draw_mode = DRAW_FILLED;
        doc->view_flags |= VIEW_FILLED;
    } else {
        doc->draw_mode = DRAW_OUTLINE;
        doc->view_flags &= ~uint32_t(VIEW_FILLED);
    }
    vcache_invalidate(doc, nullptr);
    view_invalidate(doc, 0);
    menu_update_state(doc);
}

DrawEventRecord docwin_draw_record(DocContext* doc, DocObject* obj, DrawDC* target)
{
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    rec.obj = obj;
    if (doc && doc->window) {
        rec.win = doc->window;
        rec.window = reinterpret_cast<void*>(xvt_vobj_get_attr(doc->window, ATTR_NATIVE_WINDOW));
    }
    rec.target = target;
    rec.draw_target = target;
    return rec;
}

void docwin_invalidate(DocContext* doc)
{
    doc_invalidate(doc);
}

// ---------------------------------------------------------------- the floors' face

void docwin_paint_face_install()
{
    DocPaintFace f{};
    f.paint = docwin_paint;
    f.fill_display = docwin_set_fill_display;
    f.fill_moveto = view_fill_moveto;
    f.fill_lineto = view_fill_lineto;
    f.layout = view_layout;
    f.back = view_back;
    f.scroll = view_scroll;
    f.draw_guides = [](DocContext* doc) { guide_draw_all(doc); };
    paintface_install(&f);
}

void docwin_paint_face_remove()
{
    paintface_install(nullptr);
}
