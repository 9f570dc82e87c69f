// Gradient working copies for the colour tests: stops and records of
// colour stops with a midpoint marker between each pair.
#pragma once

#include "colour/grad.h"

#include <utility>
#include <vector>

namespace grad_records {

inline GradientStop stop(int32_t id, int32_t pos, uint32_t colorref, int16_t marker = 0)
{
    GradientStop s;
    s.id = id;
    s.position = pos;
    s.colour = colorref;
    s.marker = marker;
    s.balance = marker ? 50 : 0;
    grad_spec_of(colorref, &s.spec);
    return s;
}

// A record of colour stops (and markers between them) at the positions.
inline GradWork record(std::vector<std::pair<int32_t, uint32_t>> colours, int32_t mode = GRAD_LINEAR)
{
    GradWork w;
    grad_default(&w, colours[0].second);
    w.head.mode = mode;
    for (int i = 0; i < 3; ++i) w.head.param[i] = grad_modes[mode].defaults[i];
    w.stops.assign(1, GradientStop{});
    int id = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i > 0) {
            const auto& a = colours[i - 1];
            const auto& b = colours[i];
            w.stops.push_back(
                stop(++id, grad_marker_position(a.first, b.first, 50), grad_average_colour(a.second, b.second), 1));
        }
        w.stops.push_back(stop(++id, colours[i].first, colours[i].second));
    }
    w.head.stop_count = int32_t(colours.size());
    w.head.marker_count = int32_t(colours.size()) - 1;
    w.head.last_id = id;
    return w;
}

}  // namespace grad_records
