// Shared setup of the point editor's tests: a running user interface with
// a document window (tests/ui/docwin_fixture.h), the editor's module
// started, vector objects made from point lists with any codes, and the
// editor's loops and the objects' containers read back as plain lists.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "../ui/docwin_fixture.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

namespace digi_test {

using Points = std::vector<PathPoint>;

// A layer of one colour with its pools.
struct LayerSpec {
    uint32_t rgb;
    std::vector<Points> pools;
};

inline Points square(double left, double bottom, double size)
{
    return {{PT_MOVE, left, bottom},
            {PT_LINE, left + size, bottom},
            {PT_LINE, left + size, bottom + size},
            {PT_LINE, left, bottom + size},
            {PT_LINE, left, bottom}};
}

inline OutlineContainer* container_of(const std::vector<LayerSpec>& layers)
{
    OutlineContainer* c = cnta_new(int(layers.size()));
    for (const LayerSpec& ls : layers) {
        PathLayer* layer = layr_new(int(ls.pools.size()));
        for (const Points& pts : ls.pools) {
            PointPool* pool = pool_new(int(pts.size()));
            for (const PathPoint& p : pts) pool_append_point(pool, &p);
            pool_update_bbox(pool);
            layr_append_pool(layer, &pool);
        }
        ColorSpec cs{};
        col_rgb_to_spec(int32_t(ls.rgb), &cs);
        layr_set_colour(layer, &cs);
        cnta_append_layer(c, &layer);
    }
    DRect b{};
    cnta_query(c, CNTAQ_BBOX, &b);
    return c;
}

// All pools of a container, layer after layer.
inline std::vector<Points> pools_of(OutlineContainer* c)
{
    std::vector<Points> out;
    for (int l = 0; l < cnta_layer_count(c); ++l) {
        PathLayer* layer = cnta_layer(c, l);
        for (int i = 0; i < layr_pool_count(layer); ++i) {
            PointPool* pool = layr_pool(layer, i);
            const PathPoint* p = pool_points(pool);
            out.emplace_back(p, p + pool_point_count(pool));
        }
    }
    return out;
}

// The points of loop i as the editor holds them (fillers included).
inline Points loop_points(int i)
{
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, i, &buf);
    Points out;
    if (idx >= 0) out.assign(buf, buf + digi_state()->table.loops[i].count);
    digi_release_loop(digi_state()->object, idx, 0);
    return out;
}

inline Points real_points(const Points& p)
{
    Points out;
    for (const PathPoint& q : p)
        if (q.code != PT_SPLINE_FILL) out.push_back(q);
    return out;
}

class DigiTest : public docwin_test::DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(digi_init(), 0);
    }
    void TearDown() override
    {
        // The windows go while the editor is there to leave them.
        while (DocContext* d = doc_list_head) {
            if (d->window)
                xvt_vobj_destroy(d->window);
            else
                docwin_destroy(d);
        }
        EXPECT_EQ(digi_exit(), 0);
        DocWinTest::TearDown();
    }

    // A document window of 800 x 600 pixels showing the page from 0, 0.
    DocContext* doc_window()
    {
        DocContext* d = window_doc(800, 600);
        if (d) set_view(d, 0, 0, 1);
        return d;
    }

    // A vector object from the layers, placed at x, y at its own size,
    // selected alone.
    static DocObject* add_vector(DocContext* d, const std::vector<LayerSpec>& layers, double x = 0, double y = 0)
    {
        DocObject* o = obj_create(d, OBJ_VECTOR);
        if (!o) return nullptr;
        OutlineContainer* c = container_of(layers);
        DRect b{};
        cnta_query(c, CNTAQ_BBOX, &b);
        o->x = x;
        o->y = y;
        o->width = b.right;
        o->height = b.top;
        o->width_factor = 1.0;
        col_rgb_to_spec(int32_t(layers.empty() ? 0 : layers[0].rgb), &o->color_spec);
        logo_obj_set_container(d, o, c);
        obj_recompute(d, o);
        sel_clear(d, 0);
        sel_add(d, o, 0, 0);
        return o;
    }

    // Selects exactly the points (and their loop when any).
    static void select_points(int loop, const std::set<int>& which)
    {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, loop, &buf);
        ASSERT_GE(idx, 0);
        for (uint32_t k = 0; k < digi_state()->table.loops[loop].count; ++k) {
            if (buf[k].code == PT_SPLINE_FILL) continue;
            buf[k].code &= ~PTF_SELECTED;
            if (which.count(int(k))) buf[k].code |= PTF_SELECTED;
        }
        if (!which.empty()) digi_state()->table.loops[loop].flags |= DLF_SELECTED;
        digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    }
};

}  // namespace digi_test
