// What the plot benchmarks share: a document of outline objects, its
// painter through the render stage, and the lettering-sized document of
// 10,000 objects.
#pragma once

#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/plot.h"
#include "render/draw.h"
#include "ui/doccontext.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace bench_plot {

// The painter of the bench's objects: their outline through the render
// stage, as a module drawing its own objects does.
inline int painter(uint32_t code, void* data, intptr_t)
{
    if (code != EV_PLOT_OBJECT_BEGIN) return 0;
    auto* rec = static_cast<DrawEventRecord*>(data);
    DocObject* obj = rec->obj;
    if (!obj || !obj->outline) return 0;
    OutlineJob job{};
    job.fd = -1;
    job.flags = OJF_CONTAINER;
    job.scale_x = job.scale_y = 1.0;
    draw_outline_begin(&job, rec->doc, obj);
    PathLayer* layer = cnta_layer(obj->outline, 0);
    const int pools = layer ? layr_query(layer, LAYRQ_POOLS, nullptr) : 0;
    for (int j = 0; j < pools; ++j) {
        PointPool* pool = nullptr;
        layr_get_pool(layer, j, &pool);
        job.count = pool_query(pool, POOLQ_COUNT, nullptr);
        job.points = pool_points(pool);
        draw_outline_points(&job);
    }
    draw_outline_end(&job);
    return 1;
}

struct Document {
    DocRecord doc{};
    std::vector<DocObject*> objects;

    ~Document()
    {
        for (DocObject* o : objects) {
            cnta_free(o->outline);
            std::free(o);
        }
    }
    void add(std::vector<PointPool*> paths)
    {
        PathLayer* layer = layr_new(int(paths.size()));
        for (PointPool* p : paths) layr_append_pool(layer, &p);
        OutlineContainer* c = cnta_new(1);
        cnta_append_layer(c, &layer);
        auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        o->type = OBJ_VECTOR;
        o->flags = OBJF_OUTLINE;
        o->width_factor = 1.0;
        o->outline = c;
        o->doc = &doc;
        o->id = int32_t(objects.size()) + 1;
        DRect box{};
        cnta_query(c, CNTAQ_BBOX, &box);
        c->bbox = box;
        obj_calc_frame(o);
        obj_calc_handles(&doc, o, o->frame, o->handles);
        obj_calc_bbox(&doc, o);
        o->prev = doc.last_object;
        (doc.last_object ? doc.last_object->next : doc.first_object) = o;
        doc.last_object = o;
        ++doc.object_count;
        objects.push_back(o);
    }
};

inline PointPool* polyline(const std::vector<std::pair<double, double>>& pts)
{
    PointPool* p = pool_new(int(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        const PathPoint q{i == 0 ? PT_MOVE : PT_LINE, pts[i].first, pts[i].second};
        pool_append_point(p, &q);
    }
    return p;
}

// 10,000 objects as lettering makes them, on a 100 x 100 grid: each a
// letter-sized outline of 96 points (a rounded, wavy contour) with a
// counter of 40 points, curves already flattened.
inline void many_objects(Document& d)
{
    for (int i = 0; i < 10000; ++i) {
        const double x = (i % 100) * 12.0 + 5, y = (i / 100) * 12.0 + 5;
        std::vector<std::pair<double, double>> outer, inner;
        for (int k = 0; k <= 96; ++k) {
            const double a = 2 * M_PI * (k % 96) / 96, r = 4.5 + 0.4 * std::sin(5 * a);
            outer.push_back({x + r * std::cos(a), y + r * std::sin(a)});
        }
        for (int k = 0; k <= 40; ++k) {
            const double a = -2 * M_PI * (k % 40) / 40;
            inner.push_back({x + 1.8 * std::cos(a), y + 2.2 * std::sin(a)});
        }
        d.add({polyline(outer), polyline(inner)});
    }
}

}  // namespace bench_plot
