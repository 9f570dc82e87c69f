// A painter for tests: an object whose geometry is its outline container
// (DocObject::outline), painted through the render stage as container
// points, each layer of the container a colour layer of its own when there
// are several. Real painters of frames, symbols and texts do the same with
// the geometry they build.
#pragma once

#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "render/draw.h"

#include <cstdint>

namespace outline_painter {

// Paints the object's outline; the answer of the last
// draw_outline_points.
inline int paint(DocContext* doc, DocObject* obj, uint32_t extra_flags = 0)
{
    OutlineJob job{};
    job.fd = -1;
    job.flags = OJF_CONTAINER | extra_flags;
    job.scale_x = job.scale_y = 1.0;
    draw_outline_begin(&job, doc, obj);
    const int layers = cnta_query(obj->outline, CNTAQ_LAYERS, nullptr);
    int rc = 0;
    for (int i = 0; i < layers; ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(obj->outline, i, &layer);
        if (layers > 1) {
            PathLayer* colour = draw_outline_new_layer(doc);
            ColorSpec c{};
            layr_get_colour(layer, &c);
            layr_set_colour(colour, &c);
            if (draw_outline_add_layer(doc, colour) != 0) layr_free(colour);
        }
        const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int j = 0; j < pools; ++j) {
            PointPool* pool = nullptr;
            layr_get_pool(layer, j, &pool);
            job.count = pool_query(pool, POOLQ_COUNT, nullptr);
            job.points = pool_points(pool);
            rc = draw_outline_points(&job);
        }
    }
    draw_outline_end(&job);
    return rc;
}

}  // namespace outline_painter
