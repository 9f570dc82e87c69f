// Shared setup of the document-window drawing tests: a running user
// interface with the render stage's collectors, the view cache and the
// filled display installed; a document window of a chosen client size;
// objects made from polygons; a painter for them; the window read back
// through a PNG file with libpng.
//
// Objects are vector objects with their outline in memory, drawn by their
// own painter; a recording path_out notes which objects were drawn.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../support/png_pixels.h"
#include "../support/ui_session.h"
#include "core/colour.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "render/draw.h"
#include "render/out.h"
#include "render/vcache.h"
#include "ui/docpaint.h"
#include "document/view.h"
#include "ui/viewfill.h"
#include "ui/viewlayout.h"

namespace docwin_test {

struct XY {
    double x, y;
};
using Path = std::vector<XY>;

// A closed polygon with n corners on a circle, counter-clockwise.
inline Path circle(double cx, double cy, double r, int n)
{
    Path p;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

inline Path box(double left, double bottom, double right, double top)
{
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}};
}

// The objects the fixture's painter drew, in order.
inline std::vector<DocObject*>& painted()
{
    static std::vector<DocObject*> list;
    return list;
}

// The object drawn by itself: the painter of vector objects.
inline void paint_outline(DocContext* doc, DocObject* obj)
{
    logo_draw_object(doc, obj);
}

// The recording painter: the context's path_out, which the object drawing
// calls for every object it draws before the object's painter (and the
// render stage again for each of its colour layers: noted once).
inline int painter(DocContext*, DocObject* obj, int)
{
    if (painted().empty() || painted().back() != obj) painted().push_back(obj);
    return 0;
}

// An outline container of one layer in the colour.
inline OutlineContainer* outline_of(const std::vector<Path>& paths, uint32_t rgb)
{
    PathLayer* layer = layr_new(int(paths.size()));
    for (const Path& p : paths) {
        PointPool* pool = pool_new(int(p.size()));
        for (size_t i = 0; i < p.size(); ++i) {
            const PathPoint pp{i == 0 ? PT_MOVE : PT_LINE, p[i].x, p[i].y};
            pool_append_point(pool, &pp);
        }
        layr_append_pool(layer, &pool);
    }
    ColorSpec c{};
    col_rgb_to_spec(int32_t(rgb), &c);
    layr_set_colour(layer, &c);
    OutlineContainer* out = cnta_new(1);
    cnta_append_layer(out, &layer);
    return out;
}

class DocWinTest : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(vcache_init(), 0);
        view_fill_init();
        painted().clear();
    }
    void TearDown() override
    {
        // The screen collector may still hold the paths of the last
        // object drawn: freed while the geometry modules are up.
        out_screen_exit();
        UiSession::TearDown();
        view_fill_exit();
        vcache_exit();
    }

    // A new document whose window has a client area of w x h pixels, laid
    // out, with the fixture's painter, nothing waiting to be painted.
    DocContext* window_doc(int w, int h)
    {
        DocContext* d = new_doc();
        if (!d) return nullptr;
        RCT r{};
        xvt_vobj_get_client_rect(d->window, &r);
        RCT outer{50, 50, short(50 + h), short(50 + w)};
        xvt_vobj_move(d->window, &outer);
        d->draw.path_out = painter;
        xvt_app_process_pending_events();
        painted().clear();
        return d;
    }

    // Origin and zoom as given, laid out.
    static void set_view(DocContext* d, double ox, double oy, double zoom)
    {
        d->view.origin_x = ox;
        d->view.origin_y = oy;
        d->view.zoom = zoom;
        view_layout(d, 0);
    }

    // A vector object of the document from closed paths, its frame,
    // handles and box computed.
    static DocObject* add_object(DocContext* d, const std::vector<Path>& paths, uint32_t rgb = 0x000000)
    {
        DocObject* o = obj_create(d, OBJ_VECTOR);
        if (!o) return nullptr;
        o->flags |= OBJF_OUTLINE;
        o->color = rgb;
        col_rgb_to_spec(int32_t(rgb), &o->color_spec);
        o->outline = outline_of(paths, rgb);
        o->width_factor = 1.0;
        o->x = o->y = 0.0;
        DRect b{};
        cnta_query(o->outline, CNTAQ_BBOX, &b);
        obj_calc_frame(o);
        o->width = o->frame.right - o->frame.left;
        o->height = o->frame.top - o->frame.bottom;
        // The outline at its own size: drawn where its points are.
        o->tail.sym.orig_width = o->width;
        o->tail.sym.orig_height = o->height;
        o->tail.sym.src_box[0] = b.left;
        o->tail.sym.src_box[1] = b.bottom;
        o->tail.sym.src_box[2] = b.right;
        o->tail.sym.src_box[3] = b.top;
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }

    // Paints what is waiting.
    static void paint_now(DocContext* d)
    {
        xvt_dwin_update(d->window);
        xvt_app_process_pending_events();
    }

    // The whole window repainted.
    static void repaint(DocContext* d)
    {
        xvt_dwin_invalidate_rect(d->window, nullptr);
        paint_now(d);
    }

    // The window's pixels, read back from a PNG file by libpng.
    PngPixels pixels(WINDOW win)
    {
        const std::string path = root + "/snapshot.png";
        EXPECT_TRUE(xvt_headless_save_png(win, path.c_str()));
        PngPixels px;
        std::string err;
        EXPECT_TRUE(png_read_pixels(path, px, &err)) << err;
        unlink(path.c_str());
        return px;
    }

    // The window pixel of a world point.
    static PNT at(DocContext* d, double x, double y)
    {
        const DPoint p{y, x};
        return view_world_to_window(d, &p);
    }
};

}  // namespace docwin_test
