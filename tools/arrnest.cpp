// libnest2d as the arrangement's nesting: rectangles on a box bin, placed by
// the no-fit-polygon placer with a bottom-left objective (lowest top edge
// first, then leftmost), taken in decreasing length.
#include "tools/arrnest.h"

#include <libnest2d/libnest2d.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace {

using namespace libnest2d;
using Placer = NfpPlacer;
using Config = NestConfig<Placer, FirstFitSelection>;

constexpr double UM_PER_MM = 1000.0;
constexpr Coord TURN_MARGIN_UM = 2;

// Sizes round up and the panel rounds down, so that what fits in whole
// micrometres fits in millimetres too.
Coord um_up(double mm)
{
    return Coord(std::ceil(mm * UM_PER_MM - 1e-6));
}
Coord um_down(double mm)
{
    return Coord(std::floor(mm * UM_PER_MM + 1e-6));
}

bool fits_across(const NestPart& p, double panel_width)
{
    const Coord w = um_down(panel_width);
    return um_up(p.width) <= w || (p.turnable && um_up(p.length) <= w);
}

// Whether the placer left the item turned by 90 degrees.
bool turned(const Item& item)
{
    const double deg = std::fmod(std::fabs(double(Degrees(item.rotation()))), 180.0);
    return std::fabs(deg - 90.0) < 1.0;
}

// The score of a candidate place: outside the panel's width (or below its
// start) is worse than any place inside; inside, a lower top edge wins,
// then a place further left.
double score_of(const Item& item, Coord panel_width)
{
    const Box bb = item.boundingBox();
    double out = 0;
    if (getX(bb.minCorner()) < 0) out -= double(getX(bb.minCorner()));
    if (getY(bb.minCorner()) < 0) out -= double(getY(bb.minCorner()));
    if (getX(bb.maxCorner()) > panel_width) out += double(getX(bb.maxCorner()) - panel_width);
    if (out > 0) return 1e18 + out * 1e6;
    if (turned(item) && !(item.priority() & 1)) return 1e30;
    return double(getY(bb.maxCorner())) * 1e6 + double(getX(bb.minCorner()));
}

Config config_for(const std::vector<NestPart>& parts, Coord panel_width, bool turning)
{
    Config cfg;
    auto& pc = cfg.placer_config;
    pc.rotations = {Radians(0.0)};
    if (turning && std::any_of(parts.begin(), parts.end(), [](const NestPart& p) { return p.turnable; }))
        pc.rotations.push_back(Radians(Degrees(90)));
    pc.alignment = Placer::Config::Alignment::BOTTOM_LEFT;
    pc.starting_point = Placer::Config::Alignment::BOTTOM_LEFT;
    pc.parallel = false;
    pc.accuracy = 1.0f;
    pc.object_function = [panel_width](const Item& item) { return score_of(item, panel_width); };
    return cfg;
}

// Longer parts go first (the selection sorts by priority); bit 0 of the
// priority says whether the part may turn, for the score. A part that fits
// across the panel only turned starts turned. A turned rectangle may come
// back a micrometre smaller than it is; margin micrometres more in each
// direction keep such a rounding from letting parts touch.
std::vector<Item> items_for(const std::vector<NestPart>& parts, Coord panel_width, Coord margin)
{
    std::vector<Item> items;
    items.reserve(parts.size());
    for (const NestPart& p : parts) {
        Item it = Rectangle(um_up(p.width) + margin, um_up(p.length) + margin);
        const Coord len = std::min(um_up(p.length), Coord(1000000000));
        it.priority(int(len / 1000 * 2 + (p.turnable ? 1 : 0)));
        if (um_up(p.width) > panel_width) it.rotation(Radians(Degrees(90)));
        items.push_back(std::move(it));
    }
    return items;
}

// The parts as placed, in whole micrometres with their exact sizes: none
// may reach into another or out of the panel's width. The library's
// answer is checked, not trusted.
bool sound(const std::vector<NestPart>& parts, const std::vector<Item>& items, Coord panel_width)
{
    struct R {
        int bin;
        Coord x0, y0, x1, y1;
    };
    std::vector<R> r;
    r.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.binId() < 0) return false;
        const bool t = turned(it);
        if (t && !parts[i].turnable) return false;
        const Box bb = it.boundingBox();
        const Coord w = um_up(t ? parts[i].length : parts[i].width), l = um_up(t ? parts[i].width : parts[i].length);
        const R q{it.binId(), getX(bb.minCorner()), getY(bb.minCorner()), getX(bb.minCorner()) + w,
                  getY(bb.minCorner()) + l};
        if (q.x0 < 0 || q.y0 < 0 || q.x1 > panel_width) return false;
        r.push_back(q);
    }
    for (size_t i = 0; i < r.size(); ++i)
        for (size_t j = i + 1; j < r.size(); ++j)
            if (r[i].bin == r[j].bin && r[i].x0 < r[j].x1 && r[j].x0 < r[i].x1 && r[i].y0 < r[j].y1 &&
                r[j].y0 < r[i].y1)
                return false;
    return true;
}

int read_back(const std::vector<NestPart>& parts, const std::vector<Item>& items, NestRun& run,
              std::vector<NestPlacement>& out)
{
    int panels = 0;
    for (const Item& it : items) {
        if (it.binId() < 0) return NEST_FAILED;
        panels = std::max(panels, it.binId() + 1);
    }
    // The length each panel uses; a further panel starts behind them.
    std::vector<Coord> used(size_t(panels), 0);
    for (const Item& it : items) used[size_t(it.binId())] = std::max(used[size_t(it.binId())], getY(it.boundingBox().maxCorner()));
    std::vector<Coord> start(size_t(panels), 0);
    for (int b = 1; b < panels; ++b) start[size_t(b)] = start[size_t(b) - 1] + used[size_t(b) - 1];
    out.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        const Box bb = it.boundingBox();
        const bool t = turned(it);
        NestPlacement p;
        p.width_at = double(getX(bb.minCorner())) / UM_PER_MM;
        p.length_at = double(getY(bb.minCorner()) + start[size_t(it.binId())]) / UM_PER_MM;
        p.placed_width = t ? parts[i].length : parts[i].width;
        p.placed_length = t ? parts[i].width : parts[i].length;
        p.turned = t;
        p.panel = it.binId();
        out.push_back(p);
    }
    run.panels_used = panels;
    run.length_used = panels ? double(start.back() + used.back()) / UM_PER_MM : 0;
    return NEST_OK;
}

}  // namespace

int nest_parts(const std::vector<NestPart>& parts, NestRun& run, std::vector<NestPlacement>& out)
{
    run.bad_part = -1;
    run.panels_used = 0;
    run.length_used = 0;
    if (parts.empty() || !(run.panel_width > 0) || !(run.panel_length > 0)) return NEST_BAD_INPUT;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!(parts[i].width > 0) || !(parts[i].length > 0)) return NEST_BAD_INPUT;
        if (!fits_across(parts[i], run.panel_width)) {
            run.bad_part = int32_t(i);
            return NEST_TOO_WIDE;
        }
    }
    const Coord w = um_down(run.panel_width);
    const Box bin({0, 0}, {w, um_down(run.panel_length)});
    // With turning first (the parts a little larger); should that layout
    // not be sound, once more at their exact sizes with only the turns
    // that a part needs to fit across.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(run.max_seconds);
    const bool may_turn = std::any_of(parts.begin(), parts.end(), [](const NestPart& p) { return p.turnable; });
    for (const bool turning : {true, false}) {
        if (turning && !may_turn) continue;
        std::vector<Item> items = items_for(parts, w, turning ? TURN_MARGIN_UM : 0);
        try {
            Config cfg = config_for(parts, w, turning);
            NestControl ctl([deadline] { return std::chrono::steady_clock::now() > deadline; });
            nest<Placer, FirstFitSelection>(items, bin, 0, cfg, ctl);
        } catch (const std::exception&) {
            continue;
        }
        if (sound(parts, items, w)) return read_back(parts, items, run, out);
    }
    // Out of time (or no sound layout): the library's quick bottom-left
    // placer, which leaves no part without a place.
    std::vector<Item> items = items_for(parts, w, 0);
    try {
        NestConfig<BottomLeftPlacer, FirstFitSelection> cfg;
        cfg.placer_config.epsilon = 0;
        cfg.placer_config.allow_rotations = may_turn;
        // Its edge test is strict: one micrometre more lets a part end on
        // the panel's edge.
        const Box wide({0, 0}, {w + 1, um_down(run.panel_length) + 1});
        nest<BottomLeftPlacer, FirstFitSelection>(items, wide, 0, cfg);
    } catch (const std::exception&) {
        return NEST_FAILED;
    }
    return sound(parts, items, w) ? read_back(parts, items, run, out) : NEST_FAILED;
}
