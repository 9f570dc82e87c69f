// Operations on whole path layers.
#include "geometry/layerops.h"

int layr_set_nesting(PathLayer* layer, double tolerance)
{
    if (!layer) return -10;
    const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
    int largest = 0;
    for (int i = 0; i < pools; ++i) {
        PointPool* pi = nullptr;
        layr_get_pool(layer, i, &pi);
        const int n = pool_query(pi, POOLQ_COUNT, nullptr);
        PathPoint test{};
        if (n > 2 && pool_is_closed(pi, tolerance))
            pool_get_point(pi, 0, &test);
        else if (n > 3 && pool_is_closed_from_second(pi, tolerance))
            pool_get_point(pi, 1, &test);
        else
            continue;
        int level = 0;
        for (int j = 0; j < pools; ++j) {
            PointPool* pj = nullptr;
            layr_get_pool(layer, j, &pj);
            if (!pool_is_closed(pj, tolerance) && !pool_is_closed_from_second(pj, tolerance)) {
                pool_set_level(pj, -1);
            } else if (j != i && pool_query(pj, POOLQ_COUNT, nullptr) > 1) {
                if (pool_ray_crossings(pj, test.x, test.y) & 1) ++level;
            }
        }
        pool_set_level(pi, level);
        if (level > largest) largest = level;
    }
    return largest;
}
