// Booleans of outline objects, pools and layers whose outlines touch at
// corners and share edges: tiles on a lattice, frames, thin wedges, many
// overlapping circles, and pools that grow while crossings go in; against
// GEOS.
#include "document/objbool.h"
#include "geometry/layerbool.h"
#include "geometry/poolcross.h"
#include "objfix.h"

#include "../../support/lattice.h"

#include <random>

using namespace objbool_test;

namespace {

Pts pts_of(const lattice::Ring& r)
{
    Pts p;
    for (const lattice::XY& q : r) p.push_back({q.x, q.y});
    return closed(p);
}

Rings rings_from(const lattice::Rings& rs)
{
    Rings out;
    for (const lattice::Ring& r : rs) out.push_back(pts_of(r));
    return out;
}

lattice::Rings lattice_rings(const Rings& rs)
{
    lattice::Rings out;
    for (const Pts& p : rs) {
        lattice::Ring r;
        for (const auto& q : p) r.push_back({q.first, q.second});
        out.push_back(r);
    }
    return out;
}

lattice::Cells cells_from(int n, double size, std::initializer_list<std::pair<int, int>> on)
{
    lattice::Cells c{n, size, 0, 0, std::vector<char>(size_t(n * n), 0)};
    for (auto [col, row] : on) c.on[size_t(row * n + col)] = 1;
    return c;
}

GEOSGeometry* op_of(const GeosOracle& g, int op, const GEOSGeometry* a, const GEOSGeometry* b)
{
    return op == BOOL_UNION        ? GEOSUnion_r(g.h(), a, b)
           : op == BOOL_DIFFERENCE ? GEOSDifference_r(g.h(), a, b)
                                   : GEOSIntersection_r(g.h(), a, b);
}

// A pool whose point array is exactly full, so that the first point that
// goes in moves the array.
PointPool* full_pool(const Pts& pts)
{
    return make_pool(pts, PT_LINE, 0);
}

// Every operation of the object booleans on two outlines of one layer each.
void check_objects(const Rings& a, const Rings& b, const GEOSGeometry* ga, const GEOSGeometry* gb, const GeosOracle& g,
                   double x0, double y0, int n, double size, double tol = 1e-9)
{
    for (int op : {BOOL_UNION, BOOL_DIFFERENCE, BOOL_INTERSECTION}) {
        SCOPED_TRACE(testing::Message() << "op " << op);
        Obj oa({a});
        Obj ob({b});
        BoolObjectParams req{};
        req.op = op;
        ASSERT_EQ(poly_bool_objects(oa.get(), ob.get(), &req), 0);
        const Rings r = container_rings(oa.get()->outline);
        EXPECT_TRUE(lattice::all_closed(lattice_rings(r)));
        GEOSGeometry* want = op_of(g, op, ga, gb);
        EXPECT_TRUE(lattice::covers(lattice_rings(r), want, g, x0, y0, n, size, tol));
        g.free(want);
    }
}

// The union of the pools of one layer.
void check_unite(const Rings& rings, const GEOSGeometry* want, const GeosOracle& g, double x0, double y0, int n,
                 double size)
{
    PathLayer* l = make_layer(rings);
    layr_unite_pools(&l);
    const Rings r = layer_rings(l);
    EXPECT_TRUE(lattice::all_closed(lattice_rings(r)));
    EXPECT_TRUE(lattice::covers(lattice_rings(r), want, g, x0, y0, n, size));
    layr_free(l);
}

GEOSGeometry* union_of(const GeosOracle& g, const std::vector<GEOSGeometry*>& parts)
{
    GEOSGeometry* acc = g.read("POLYGON EMPTY");
    for (const GEOSGeometry* p : parts) {
        GEOSGeometry* u = GEOSUnion_r(g.h(), acc, p);
        g.free(acc);
        acc = u;
    }
    return acc;
}

}  // namespace

// A square and a figure-eight outside it that touches itself at the
// square's corner, both pools full: the crossing engine must not read the
// square's points after an insertion moved them.
TEST_F(BoolTest, CrossingsGoInWhilePoolsGrow)
{
    const Pts square = rect(0, 0, 10, 10);
    const Pts eight = closed({{10, 10}, {13, 17}, {17, 13}, {10, 10}, {17, 7}, {13, 3}});
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "eight first" : "square first");
        PointPool* a = full_pool(swap ? eight : square);
        PointPool* b = full_pool(swap ? square : eight);
        // They only touch: no union.
        EXPECT_EQ(poly_bool_two_pools(a, b, 0), nullptr);
        EXPECT_EQ(pool_pts(swap ? b : a).front(), square.front());
        pool_free(a);
        pool_free(b);

        PathLayer* la = layr_new(1);
        PathLayer* lb = layr_new(1);
        PointPool* pa = full_pool(swap ? eight : square);
        PointPool* pb = full_pool(swap ? square : eight);
        layr_append_pool(la, &pa);
        layr_append_pool(lb, &pb);
        EXPECT_GE(layr_insert_crossings(&la, &lb, 0), 1);
        layr_free(la);
        layr_free(lb);
    }
}

// Tiles of 4 mm, each a pool of its own: two tiles of one object meeting
// at a corner that lies on the other's outline, a tile inside another with
// a tile beside it.
TEST_F(BoolTest, ObjectBooleansOfTilesMeetingAtCorners)
{
    struct Case {
        const char* name;
        lattice::Cells a, b;
    };
    const Case cases[] = {
        {"L of three tiles", cells_from(2, 4, {{0, 0}, {1, 1}}), cells_from(2, 4, {{1, 0}})},
        {"tiles meeting at a corner", cells_from(2, 4, {{0, 0}, {1, 1}}), cells_from(2, 4, {{0, 1}})},
        {"two tiles side by side and one on top", cells_from(2, 4, {{0, 0}, {1, 0}}), cells_from(2, 4, {{0, 1}})},
    };
    GeosOracle g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEOSGeometry* ga = lattice::region_of(c.a, g);
        GEOSGeometry* gb = lattice::region_of(c.b, g);
        check_objects(rings_from(lattice::loops_of(c.a, lattice::Style::EachCell, g)),
                      rings_from(lattice::loops_of(c.b, lattice::Style::EachCell, g)), ga, gb, g, 0, 0, 2, 4);
        g.free(ga);
        g.free(gb);
    }
    SCOPED_TRACE("a tile inside another and one beside it");
    const Rings a{rect(0, 0, 8, 8)};
    const Rings b{rect(2, 2, 6, 6), rect(8, 0, 12, 4)};
    GEOSGeometry* ga = lattice::parity_region(lattice_rings(a), g);
    GEOSGeometry* gb = lattice::parity_region(lattice_rings(b), g);
    check_objects(a, b, ga, gb, g, -0.7, -0.3, 4, 3);
    g.free(ga);
    g.free(gb);
}

// Random cells of two overlapping lattices as outline objects, each drawn
// as separate squares, as row runs or as outlines with holes.
TEST_F(BoolTest, ObjectBooleansOfRandomTilingsAgreeWithGeos)
{
    GeosOracle g;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const lattice::Cells a = lattice::random_cells(rng, 4, 0.55, 2);
        const lattice::Cells b =
            lattice::random_cells(rng, 4, 0.55, 2, 2.0 * (int(rng() % 3) - 1), 2.0 * (int(rng() % 3) - 1));
        GEOSGeometry* ga = lattice::region_of(a, g);
        GEOSGeometry* gb = lattice::region_of(b, g);
        check_objects(rings_from(lattice::loops_of(a, lattice::random_style(rng), g, &rng)),
                      rings_from(lattice::loops_of(b, lattice::random_style(rng), g, &rng)), ga, gb, g, -2, -2, 6, 2);
        g.free(ga);
        g.free(gb);
    }
}

// Random lattice polygons (the outline of random cells) combined pool with
// pool. What the combination unites lies in the result or, where the pools
// stay apart, among the separate pools; the difference is the result; the
// intersection is the result where the insides overlap, and pool A as it
// was where they do not (pools that stay apart are left as they are).
TEST_F(BoolTest, CombinePoolsOfRandomLatticePolygonsAgreesWithGeos)
{
    GeosOracle g;
    int tried = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        auto polygon = [&](double x0, double y0) {
            lattice::Cells c = lattice::random_cells(rng, 4, 0.6, 2, x0, y0);
            lattice::Rings rs = lattice::loops_of(c, lattice::Style::Outline, g);
            lattice::Ring r = rs.empty() ? lattice::Ring{} : rs.front();
            if (!r.empty()) std::rotate(r.begin(), r.begin() + long(rng() % r.size()), r.end());
            return r;
        };
        const lattice::Ring ra = polygon(0, 0), rb = polygon(2.0 * (rng() % 3), 2.0 * (rng() % 3));
        if (ra.empty() || rb.empty()) continue;
        ++tried;
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GEOSGeometry* ga = lattice::parity_region({ra}, g);
        GEOSGeometry* gb = lattice::parity_region({rb}, g);
        GEOSGeometry* meet = GEOSIntersection_r(g.h(), ga, gb);
        const bool overlap = g.area(meet) > 0;
        g.free(meet);
        for (int mode : {POOLB_UNION, POOLB_DIFFERENCE, POOLB_INTERSECTION}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode);
            PointPool* pa = make_pool(pts_of(ra));
            PointPool* pb = make_pool(pts_of(rb));
            PathLayer* sep = layr_new(1);
            int err = 1;
            PathLayer* r = poly_combine_pools(&pa, &pb, sep, nullptr, mode, 0, 0, 0, &err);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(err, 0);
            lattice::Rings got = lattice_rings(layer_rings(r));
            const lattice::Rings apart = lattice_rings(layer_rings(sep));
            EXPECT_TRUE(lattice::all_closed(got));
            EXPECT_TRUE(lattice::all_closed(apart));
            GEOSGeometry* want = nullptr;
            if (mode == POOLB_UNION) {
                want = op_of(g, BOOL_UNION, ga, gb);
                GEOSGeometry* r1 = lattice::parity_region(got, g);
                GEOSGeometry* r2 = lattice::parity_region(apart, g);
                GEOSGeometry* both = GEOSUnion_r(g.h(), r1, r2);
                got = lattice::rings_of(both, g);
                g.free(r1);
                g.free(r2);
                g.free(both);
            } else if (mode == POOLB_INTERSECTION && !overlap) {
                want = GEOSGeom_clone_r(g.h(), ga);
            } else {
                want = op_of(g, mode, ga, gb);
            }
            EXPECT_TRUE(lattice::covers(got, want, g, 0, 0, 8, 2));
            g.free(want);
            layr_free(r);
            layr_free(sep);
            pool_free(pa);
            pool_free(pb);
        }
        g.free(ga);
        g.free(gb);
    }
    EXPECT_GT(tried, 100);
}

// Pools of one layer around an empty middle: three bars in a triangle, a
// frame of four bars with a fifth pool over its middle (covering it all,
// touching the bars, covering part of it, lying in it).
TEST_F(BoolTest, UnitePoolsAroundAnEmptyMiddle)
{
    auto bar = [](double x0, double y0, double x1, double y1, double w) {
        const double dx = x1 - x0, dy = y1 - y0, l = std::hypot(dx, dy);
        const double nx = -dy / l * w / 2, ny = dx / l * w / 2, ex = dx / l * w, ey = dy / l * w;
        return closed({{x0 - ex - nx, y0 - ey - ny},
                       {x0 - ex + nx, y0 - ey + ny},
                       {x1 + ex + nx, y1 + ey + ny},
                       {x1 + ex - nx, y1 + ey - ny}});
    };
    const Rings frame{rect(0, 0, 20, 4), rect(16, 0, 20, 20), rect(0, 16, 20, 20), rect(0, 0, 4, 20)};
    struct Case {
        const char* name;
        Rings rings;
    };
    std::vector<Case> cases{
        {"three bars in a triangle", {bar(0, 0, 20, 0, 3), bar(20, 0, 10, 17, 3), bar(10, 17, 0, 0, 3)}},
        {"frame", frame},
    };
    for (const Pts& fifth : {rect(2, 2, 18, 18), rect(4, 4, 16, 16), rect(2, 6, 14, 14), rect(6, 6, 14, 14)}) {
        Rings r = frame;
        r.push_back(fifth);
        cases.push_back({"frame and a fifth pool", r});
    }
    GeosOracle g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GEOSGeometry*> parts;
        for (const Pts& p : c.rings) parts.push_back(lattice::parity_region(lattice_rings({p}), g));
        GEOSGeometry* want = union_of(g, parts);
        for (GEOSGeometry* p : parts) g.free(p);
        check_unite(c.rings, want, g, -4.3, -6.1, 8, 4);
        g.free(want);
    }
}

// Layers of several lattice shapes (outlines with their holes, rows or
// single cells) whose outlines overlap, touch and cover each other's holes.
TEST_F(BoolTest, UnitePoolsOfRandomTilingsAgreesWithGeos)
{
    GeosOracle g;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        Rings rings;
        std::vector<GEOSGeometry*> parts;
        for (int k = 0; k < 3; ++k) {
            const lattice::Cells c = lattice::random_cells(rng, 4, 0.5, 2, 2.0 * (rng() % 3), 2.0 * (rng() % 3));
            lattice::Rings rs = lattice::loops_of(c, lattice::random_style(rng), g);
            for (lattice::Ring& r : rs) std::rotate(r.begin(), r.begin() + long(rng() % r.size()), r.end());
            for (const Pts& p : rings_from(rs)) rings.push_back(p);
            parts.push_back(lattice::region_of(c, g));
        }
        GEOSGeometry* want = union_of(g, parts);
        for (GEOSGeometry* p : parts) g.free(p);
        check_unite(rings, want, g, 0, 0, 6, 2);
        g.free(want);
    }
}

// 400 circles of 64 points at random places and sizes in one layer: the
// union GEOS gives for all of them.
TEST_F(BoolTest, UnitePoolsOfManyOverlappingCircles)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(0, 200), rad(5, 15), phase(0, 1);
    Rings rings;
    std::vector<GEOSGeometry*> parts;
    GeosOracle g;
    for (int i = 0; i < 400; ++i) {
        rings.push_back(ngon(pos(rng), pos(rng), rad(rng), 64, phase(rng)));
        parts.push_back(lattice::parity_region(lattice_rings({rings.back()}), g));
    }
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(g.h(), GEOS_GEOMETRYCOLLECTION, parts.data(), unsigned(parts.size()));
    GEOSGeometry* want = GEOSUnaryUnion_r(g.h(), all);
    g.free(all);
    check_unite(rings, want, g, -20, -20, 12, 20);
    g.free(want);
}

// Wedges a few thousandths of a millimetre wide at their thin end against
// a 50 mm square, the thin end inside it, on its edge or corner, or just
// beyond: the object booleans (both differences too) and the pool union
// from every start point of the wedge give closed pools of the right area.
TEST_F(BoolTest, ThinWedges)
{
    GeosOracle g;
    const Pts square = rect(0, 0, 50, 50);
    GEOSGeometry* gs = lattice::parity_region(lattice_rings({square}), g);
    for (const lattice::Ring& w : lattice::thin_wedges()) {
        SCOPED_TRACE(testing::Message() << "wedge to (" << (w[1].x + w[2].x) / 2 << ", " << (w[1].y + w[2].y) / 2
                                        << ")");
        const Pts wedge = pts_of(w);
        GEOSGeometry* gw = lattice::parity_region({w}, g);
        check_objects({square}, {wedge}, gs, gw, g, -10.3, -10.7, 7, 10, 1e-7);
        {
            SCOPED_TRACE("the wedge first");
            check_objects({wedge}, {square}, gw, gs, g, -10.3, -10.7, 7, 10, 1e-7);
        }
        GEOSGeometry* want = op_of(g, BOOL_UNION, gs, gw);
        for (size_t start = 0; start < w.size(); ++start) {
            SCOPED_TRACE(testing::Message() << "pool union, wedge from point " << start);
            lattice::Ring turned = w;
            std::rotate(turned.begin(), turned.begin() + long(start), turned.end());
            PointPool* pa = make_pool(square);
            PointPool* pb = make_pool(pts_of(turned));
            PathLayer* sep = layr_new(1);
            PathLayer* r = poly_combine_pools(&pa, &pb, sep, nullptr, POOLB_UNION, 0, 0, 0);
            ASSERT_NE(r, nullptr);
            const lattice::Rings got = lattice_rings(layer_rings(r));
            EXPECT_TRUE(lattice::all_closed(got));
            EXPECT_TRUE(lattice::covers(got, want, g, -10.3, -10.7, 7, 10, 1e-7));
            layr_free(r);
            layr_free(sep);
            pool_free(pa);
            pool_free(pb);
        }
        g.free(want);
        g.free(gw);
    }
    g.free(gs);
}
