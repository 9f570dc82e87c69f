#include "plot/weed.h"

#include "core/pending.h"
#include "plot/plot.h"
#include "plot/plotwin.h"

#include <cstring>

static_assert(sizeof plot_params.weed_block >= 2 * sizeof(int32_t) + 2 * sizeof(double));

WeedBlock weed_block_get()
{
    const uint8_t* b = plot_params.weed_block;
    WeedBlock w{};
    std::memcpy(&w.weed_type, b, sizeof(int32_t));
    std::memcpy(&w.weed_flags, b + 4, sizeof(int32_t));
    std::memcpy(&w.dist_per_obj, b + 8, sizeof(double));
    std::memcpy(&w.dist_around_obj, b + 16, sizeof(double));
    return w;
}

void weed_block_set(const WeedBlock& w)
{
    uint8_t* b = plot_params.weed_block;
    std::memcpy(b, &w.weed_type, sizeof(int32_t));
    std::memcpy(b + 4, &w.weed_flags, sizeof(int32_t));
    std::memcpy(b + 8, &w.dist_per_obj, sizeof(double));
    std::memcpy(b + 16, &w.dist_around_obj, sizeof(double));
}

void weed_block_from_window()
{
    plot_params.weed_frame_dist = plot_output.weed_frame_on ? plot_window.weed_dist : 0;
    weed_block_set({plot_window.weed_type, plot_window.weed_flags, plot_window.weed_dist_per_obj,
                    plot_window.weed_dist_around_obj});
}

int weed_init()
{
    PENDING_COMPONENT("weed");
    return 0;
}

int weed_exit()
{
    PENDING_COMPONENT("weed");
    return 0;
}
