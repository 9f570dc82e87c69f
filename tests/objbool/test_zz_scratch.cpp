/*
 * Stresses the boolean operations on random input: each seed builds two sets of lattice cells,
 * turns them into loops for the code under test and into GEOS regions for the reference, and
 * compares the two results by the area in which they differ. LR and RF carry rings between the two
 * representations. Union, difference and intersection run on objects first, then the same cells
 * are united as the pools of one layer. Mismatches are printed with their seed, so a single case
 * can be replayed.
 */
#include "geometry/objbool.h"
#include "geometry/layerbool.h"
#include "geometry/poolcross.h"
#include "objfix.h"
#include "../support/lattice.h"
#include <random>
using namespace objbool_test;
static lattice::Rings LR(const Rings& rs) { lattice::Rings out; for (auto& p : rs) { lattice::Ring r; for (auto& q : p) r.push_back({q.first, q.second}); out.push_back(r);} return out; }
static Rings RF(const lattice::Rings& rs) { Rings out; for (auto& r : rs) { Pts p; for (auto& q : r) p.push_back({q.x, q.y}); out.push_back(closed(p)); } return out; }
TEST_F(BoolTest, ZZStress) {
    GeosOracle g; int bad = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        double size = seed % 3 == 0 ? 0.1 : seed % 3 == 1 ? 0.7 : 3.3;
        double ox = (rng() % 7) * 0.1 - 0.3;
        lattice::Cells a = lattice::random_cells(rng, 6, 0.5, size, ox, ox);
        // The second set is shifted by -2 to 2 whole steps of size in each direction, so that
        // edges often coincide.
        lattice::Cells b = lattice::random_cells(rng, 6, 0.5, size, ox + size * (int(rng() % 5) - 2), ox + size * (int(rng() % 5) - 2));
        auto ra = lattice::loops_of(a, lattice::random_style(rng), g, &rng), rb = lattice::loops_of(b, lattice::random_style(rng), g, &rng);
        GEOSGeometry* ga = lattice::region_of(a, g); GEOSGeometry* gb = lattice::region_of(b, g);
        for (int op = 0; op < 3; ++op) {
            // Built anew for each op, because the result is read back from oa's own outline.
            Obj oa({RF(ra)}); Obj ob({RF(rb)}); BoolObjectParams req{}; req.op = op;
            poly_bool_objects(oa.get(), ob.get(), &req);
            auto r = LR(container_rings(oa.get()->outline));
            GEOSGeometry* e = op==0?GEOSUnion_r(g.h(),ga,gb):op==1?GEOSDifference_r(g.h(),ga,gb):GEOSIntersection_r(g.h(),ga,gb);
            GEOSGeometry* got = lattice::parity_region(r, g);
            double x = g.xor_area(got, e);
            // The tolerance is relative above an area of 1 and absolute below it.
            if (!lattice::all_closed(r) || x > 1e-9 * std::max(1.0, g.area(e))) { printf("seed %u op %d size %g xor %g closed %d\n", seed, op, size, x, (int)lattice::all_closed(r)); ++bad; }
            g.free(e); g.free(got);
        }
        // unite
        { Rings rr = RF(lattice::loops_of(a, lattice::Style::Outline, g)); for (auto& p : RF(lattice::loops_of(b, lattice::random_style(rng), g))) rr.push_back(p);
          PathLayer* l = make_layer(rr); layr_unite_pools(&l); auto r = LR(layer_rings(l));
          GEOSGeometry* e = GEOSUnion_r(g.h(), ga, gb); GEOSGeometry* got = lattice::parity_region(r, g);
          double x = g.xor_area(got, e);
          if (!lattice::all_closed(r) || x > 1e-9 * std::max(1.0, g.area(e))) { printf("seed %u unite size %g xor %g\n", seed, size, x); ++bad; }
          g.free(e); g.free(got); layr_free(l); }
        g.free(ga); g.free(gb);
    }
    printf("bad %d\n", bad);
}
