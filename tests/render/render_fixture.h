// Shared setup of the render tests: the modules the drawing path needs, a
// document context with a headless window, objects made from outline
// containers, a painter that feeds them through the render stage, a
// recorder of the drawing events and window pixels.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/bus.h"
#include "core/list.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/xform.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "render/draw.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "../support/outline_painter.h"

namespace render_test {

struct XY {
    double x, y;
};

// A pool through the points: the first a move, the others of `code`.
inline PointPool* make_pool(std::initializer_list<XY> pts, int32_t code = PT_LINE)
{
    PointPool* p = pool_new(int(pts.size()));
    bool first = true;
    for (const XY& q : pts) {
        const PathPoint pp{first ? PT_MOVE : code, q.x, q.y};
        pool_append_point(p, &pp);
        first = false;
    }
    return p;
}

inline PointPool* make_pool(const std::vector<XY>& pts)
{
    PointPool* p = pool_new(int(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        const PathPoint pp{i == 0 ? PT_MOVE : PT_LINE, pts[i].x, pts[i].y};
        pool_append_point(p, &pp);
    }
    return p;
}

// A closed polygon with n corners on an ellipse, counter-clockwise.
inline std::vector<XY> ellipse(double cx, double cy, double rx, double ry, int n)
{
    std::vector<XY> v;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        v.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return v;
}

inline ColorSpec rgb_colour(uint32_t rgb)
{
    ColorSpec c{};
    col_rgb_to_spec(int32_t(rgb), &c);
    return c;
}

// A layer of pools in a colour.
inline PathLayer* make_layer(std::vector<PointPool*> pools, uint32_t rgb)
{
    PathLayer* l = layr_new(int(pools.size()));
    for (PointPool* p : pools) layr_append_pool(l, &p);
    const ColorSpec c = rgb_colour(rgb);
    layr_set_colour(l, &c);
    return l;
}

inline OutlineContainer* make_container(std::vector<PathLayer*> layers)
{
    OutlineContainer* c = cnta_new(int(layers.size()));
    for (PathLayer* l : layers) cnta_append_layer(c, &l);
    return c;
}

// Objects of the tests: zeroed records with a colour, an outline and the
// outline's box as frame and box (no placement: x, y 0, no rotation).
struct TestObject {
    DocObject* obj;
    explicit TestObject(OutlineContainer* outline, uint32_t rgb = 0x000000, uint32_t flags = 0)
    {
        obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        obj->type = OBJ_VECTOR;
        obj->flags = flags | OBJF_OUTLINE;
        obj->width_factor = 1.0;
        obj->color_spec = rgb_colour(rgb);
        obj->color = rgb;
        obj->outline = outline;
        obj->bbox = drect_empty();
        DRect box{};
        if (outline && cnta_query(outline, CNTAQ_BBOX, &box) == 0) obj->bbox = box;
        obj->frame = obj->bbox;
    }
    ~TestObject()
    {
        if (obj->outline) cnta_free(obj->outline);
        std::free(obj);
    }
    TestObject(const TestObject&) = delete;
    TestObject& operator=(const TestObject&) = delete;
};

// The painter of the tests (tests/support/outline_painter.h).
using outline_painter::paint;

inline int live_pools()
{
    return list_info(pool_module()->registry, LIST_INFO_COUNT);
}
inline int live_layers()
{
    return list_info(layr_module()->registry, LIST_INFO_COUNT);
}

// What a bus subscriber saw: codes with their records' objects and
// containers or layers.
struct Seen {
    uint32_t code;
    DocObject* obj;
    void* what;  // DrawEventRecord collector, OutputEventRecord layer
};

class RenderTest : public ::testing::Test {
  protected:
    static constexpr short W = 400, H = 300;
    DocRecord doc{};
    WINDOW win = NULL_WIN;

    void SetUp() override
    {
        xvt_headless_open(1920, 1080);
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(out_plot_init(), 0);
        ASSERT_EQ(out_dc_init(), 0);
        ASSERT_EQ(out_export_init(), 0);
        xform_init(&doc.xform);
        draw_default_callbacks(&doc.draw);
        doc.kind = WINKIND_DOCUMENT;
        doc.output_kind = OUT_SCREEN;
        doc.draw_mode = DRAW_OUTLINE;
        doc.view.scale_x = doc.view.scale_y = 4.0;  // pixels per millimetre
        doc.view.client_rect = RCT{0, 0, H, W};
    }

    void TearDown() override
    {
        if (sub) bus_unsubscribe(sub);
        out_export_exit();
        out_dc_exit();
        out_plot_exit();
        out_screen_exit();
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(layr_exit(), 0);
        xvt_headless_close();
    }

    void open_window()
    {
        RCT r{0, 0, H, W};
        win = xvt_win_create(W_PLAIN, &r, "render", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
        ASSERT_NE(win, NULL_WIN);
        doc.window = win;
        ASSERT_NE(xvt_win_surface(win), nullptr);
        ASSERT_EQ(cairo_image_surface_get_width(xvt_win_surface(win)), W);
    }

    uint32_t pixel(int h, int v) const
    {
        cairo_surface_t* s = xvt_win_surface(win);
        cairo_surface_flush(s);
        const unsigned char* row =
            cairo_image_surface_get_data(s) + size_t(v) * size_t(cairo_image_surface_get_stride(s));
        uint32_t px;
        std::memcpy(&px, row + 4 * h, 4);
        return px & 0xFFFFFF;
    }

    std::vector<uint32_t> pixels() const
    {
        std::vector<uint32_t> v;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) v.push_back(pixel(x, y));
        return v;
    }

    void clear_window()
    {
        cairo_t* cr = cairo_create(xvt_win_surface(win));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }

    // Subscribes a recorder of every event of the classes.
    void record(uint32_t mask)
    {
        seen.clear();
        sub = bus_subscribe(recorder, mask, 50, reinterpret_cast<intptr_t>(this));
    }

    std::vector<Seen> seen;
    BusSubscriber* sub = nullptr;

  private:
    static int recorder(uint32_t code, void* data, intptr_t user)
    {
        auto* self = reinterpret_cast<RenderTest*>(user);
        void* what = nullptr;
        DocObject* obj = nullptr;
        const auto* head = static_cast<const MsgHeader*>(data);
        if (head && head->tag == MSGREC_DRAW) {
            const auto* r = static_cast<const DrawEventRecord*>(data);
            obj = r->obj;
            what = r->collector;
        } else if (head && head->tag == MSGREC_OUTPUT) {
            what = static_cast<const OutputEventRecord*>(data)->layer;
        } else if (head && head->tag == MSGREC_OBJECT) {
            obj = static_cast<const ObjMsgRecord*>(data)->obj;
        }
        self->seen.push_back({code, obj, what});
        return 0;
    }
};

}  // namespace render_test
