// Booleans of files whose loops touch at corners and share edges: tiles on
// a lattice (several loops per file, meeting each other and the other
// file's loops), thin wedges, and the union of many overlapping circles,
// against GEOS.
#include "boolfix.h"

#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "geometry/polywalk.h"

#include "../../support/lattice.h"

#include <gtest/gtest.h>

#include <random>

using namespace geobool_test;

namespace {

Shape shape_of(const lattice::Rings& rings)
{
    Shape s;
    for (const lattice::Ring& r : rings) {
        Ring q;
        for (const lattice::XY& p : r) q.push_back({p.x, p.y});
        s.push_back({q});
    }
    return s;
}

lattice::Rings rings_of(const std::vector<std::vector<PathPoint>>& loops)
{
    lattice::Rings out;
    for (const auto& l : loops) {
        lattice::Ring r;
        for (const PathPoint& p : l) r.push_back({p.x, p.y});
        out.push_back(r);
    }
    return out;
}

const char* op_name(Op op)
{
    static const char* names[] = {"union", "intersection", "A-B", "B-A"};
    return names[int(op)];
}

// Runs one operation on two files of the given loops; returns the result's
// loops and the engine's code.
std::vector<std::vector<PathPoint>> run(const lattice::Rings& a, const lattice::Rings& b, Op op, int32_t* rc)
{
    TempDir dir;
    std::string pa = dir.file("a.tmp"), pb = dir.file("b.tmp");
    EXPECT_TRUE(write_shape(pa, shape_of(a)));
    EXPECT_TRUE(write_shape(pb, shape_of(b)));
    int16_t ra, rb;
    rules_of(op, &ra, &rb);
    *rc = poly_bool_files(pa.c_str(), pb.c_str(), ra, rb);
    return read_loops(pb);
}

// Every operation on the two sets of loops agrees with GEOS on the regions
// ga and gb, within the lattice box.
void check_all_ops(const lattice::Rings& a, const lattice::Rings& b, const GEOSGeometry* ga, const GEOSGeometry* gb,
                   const Geos& g, double x0, double y0, int n, double size, double tol = 1e-9)
{
    for (Op op : {Op::Union, Op::Intersection, Op::AminusB, Op::BminusA}) {
        SCOPED_TRACE(op_name(op));
        int32_t rc = 0;
        const auto loops = run(a, b, op, &rc);
        EXPECT_EQ(rc, POLY_OK);
        EXPECT_TRUE(lattice::all_closed(loops));
        GEOSGeometry* want = geos_op(g, op, ga, gb);
        EXPECT_TRUE(lattice::covers(rings_of(loops), want, g, x0, y0, n, size, tol));
        g.free(want);
    }
}

lattice::Cells cells_from(int n, std::initializer_list<std::pair<int, int>> on)
{
    lattice::Cells c{n, 1, 0, 0, std::vector<char>(size_t(n * n), 0)};
    for (auto [col, row] : on) c.on[size_t(row * n + col)] = 1;
    return c;
}

}  // namespace

// Two tiles of one file meeting at a corner that lies on the other file's
// outline; a tile inside another with a tile beside it; tiles that only
// touch. Each tile is a loop of its own.
TEST(BoolFilesLattice, TilesMeetingAtCorners)
{
    struct Case {
        const char* name;
        lattice::Cells a, b;
    };
    const Case cases[] = {
        {"L: two tiles corner to corner, the third on both", cells_from(2, {{0, 0}, {1, 1}}), cells_from(2, {{1, 0}})},
        {"L: two tiles side by side, the third on one", cells_from(2, {{0, 0}, {1, 0}}), cells_from(2, {{0, 1}})},
        {"tiles corner to corner, the third beside one", cells_from(2, {{0, 0}, {1, 1}}), cells_from(2, {{0, 1}})},
        {"one tile against two corner to corner", cells_from(2, {{1, 0}}), cells_from(2, {{0, 0}, {1, 1}})},
        {"square of four tiles against two of them", cells_from(2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
         cells_from(2, {{0, 0}, {1, 1}})},
        {"only touching at a corner", cells_from(2, {{0, 0}}), cells_from(2, {{1, 1}})},
    };
    Geos g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEOSGeometry* ga = lattice::region_of(c.a, g);
        GEOSGeometry* gb = lattice::region_of(c.b, g);
        check_all_ops(lattice::loops_of(c.a, lattice::Style::EachCell, g),
                      lattice::loops_of(c.b, lattice::Style::EachCell, g), ga, gb, g, 0, 0, 2, 1);
        g.free(ga);
        g.free(gb);
    }
    // A tile inside another (touching it at a corner) and a tile beside it.
    SCOPED_TRACE("a tile inside another and one beside it");
    const lattice::Rings a{lattice::rectangle(0, 0, 2, 2)};
    const lattice::Rings b{lattice::rectangle(0, 0, 1, 1), lattice::rectangle(2, 0, 3, 1)};
    GEOSGeometry* ga = lattice::parity_region(a, g);
    GEOSGeometry* gb = lattice::parity_region(b, g);
    check_all_ops(a, b, ga, gb, g, 0, 0, 3, 1);
    g.free(ga);
    g.free(gb);
}

// Random cells of two overlapping lattices, each drawn as separate
// squares, as row runs or as outlines with holes, in random order, start
// and direction.
TEST(BoolFilesLattice, RandomTilingsAgreeWithGeos)
{
    Geos g;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const lattice::Cells a = lattice::random_cells(rng, 4, 0.55);
        const lattice::Cells b = lattice::random_cells(rng, 4, 0.55, 1, double(rng() % 3) - 1, double(rng() % 3) - 1);
        const lattice::Rings ra = lattice::loops_of(a, lattice::random_style(rng), g, &rng);
        const lattice::Rings rb = lattice::loops_of(b, lattice::random_style(rng), g, &rng);
        GEOSGeometry* ga = lattice::region_of(a, g);
        GEOSGeometry* gb = lattice::region_of(b, g);
        check_all_ops(ra, rb, ga, gb, g, -1, -1, 6, 1);
        g.free(ga);
        g.free(gb);
    }
}

// Wedges a few thousandths of a millimetre wide at their thin end against
// a square, the thin end inside it, on its edge or corner, or just beyond:
// every result closed and of the right area.
TEST(BoolFilesLattice, ThinWedges)
{
    Geos g;
    const lattice::Rings square{lattice::rectangle(0, 0, 50, 50)};
    GEOSGeometry* gs = lattice::parity_region(square, g);
    for (const lattice::Ring& w : lattice::thin_wedges()) {
        SCOPED_TRACE(testing::Message() << "wedge to (" << (w[1].x + w[2].x) / 2 << ", " << (w[1].y + w[2].y) / 2
                                        << ")");
        GEOSGeometry* gw = lattice::parity_region({w}, g);
        check_all_ops(square, {w}, gs, gw, g, -10.3, -10.7, 7, 10, 1e-7);
        g.free(gw);
    }
    g.free(gs);
}

// Circles of 64 points at random places and sizes, none inside another (a
// loop nested in another without crossing it stays, as a hole), united in
// one file: the union that GEOS gives.
TEST(BoolFilesLattice, ManyOverlappingCirclesUnite)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 200), rad(5, 15);
    struct Circle {
        double x, y, r;
    };
    std::vector<Circle> cs;
    Shape s;
    while (s.size() < 400) {
        const Circle c{pos(rng), pos(rng), rad(rng)};
        bool nested = false;
        for (const Circle& d : cs)
            nested |= std::hypot(c.x - d.x, c.y - d.y) + std::min(c.r, d.r) < std::max(c.r, d.r) + 0.5;
        if (nested) continue;
        cs.push_back(c);
        Ring r;
        for (int i = 0; i < 64; ++i) {
            const double t = -2 * M_PI * i / 64;
            r.push_back({c.x + c.r * std::cos(t), c.y + c.r * std::sin(t)});
        }
        s.push_back({r});
    }
    TempDir dir;
    std::string p = dir.file("u.tmp");
    ASSERT_TRUE(write_shape(p, s));
    FILE* f = os_fopen(p.c_str(), "r+b");
    ASSERT_EQ(poly_unite_file_loops(&f, p.c_str(), -1, 0), POLY_OK);
    std::fclose(f);
    poly_engine().result = nullptr;
    const auto loops = read_loops(p);
    EXPECT_TRUE(lattice::all_closed(loops));
    Geos g;
    GEOSGeometry* want = g.make(s);
    EXPECT_TRUE(lattice::covers(rings_of(loops), want, g, -20, -20, 12, 20, 1e-9));
    g.free(want);
}
