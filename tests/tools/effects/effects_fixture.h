// Surroundings of the effect tests: the object-command fixture with GEOS
// shapes for the test outlines, the expected shadow areas, and snapshots
// of the document's objects field by field for the undo checks.
#pragma once

#include "../../document/objcmd/objcmd_fixture.h"

#include "document/undo.h"

#include <map>

namespace effects_test {

using namespace objcmd_test;

// Closed test shapes: a square, an L, a ring and a letter "A" with its
// counter (outer loops clockwise, holes counter-clockwise).
inline Ring poly_ring(std::initializer_list<std::pair<double, double>> pts)
{
    Ring r;
    for (auto [x, y] : pts) r.push_back({r.empty() ? PT_MOVE : PT_LINE, x, y});
    r.push_back({PT_LINE, r.front().x, r.front().y});
    return r;
}
inline Rings shape_square()
{
    return {poly_ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}})};
}
inline Rings shape_l()
{
    return {poly_ring({{0, 0}, {0, 20}, {6, 20}, {6, 6}, {16, 6}, {16, 0}})};
}
inline Rings shape_ring()
{
    return {poly_ring({{0, 0}, {0, 20}, {20, 20}, {20, 0}}), poly_ring({{6, 6}, {14, 6}, {14, 14}, {6, 14}})};
}
inline Rings shape_letter()
{
    return {poly_ring({{0, 0}, {7, 24}, {13, 24}, {20, 0}, {15, 0}, {13.5, 6}, {6.5, 6}, {5, 0}}),
            poly_ring({{7, 10}, {13, 10}, {10, 16}})};
}

class EffectFixture : public ObjFixture {
  protected:
    void TearDown() override
    {
        for (const std::string& f : xvt_headless_faults()) ADD_FAILURE() << "toolkit fault: " << f;
        ObjFixture::TearDown();
    }
    DocObject* object_of(const Rings& rings, double x = 0, double y = 0)
    {
        return outline_object({layer_of(rings, colour_named("Blau", 0xFF))}, x, y);
    }
    std::vector<DocObject*> objects()
    {
        std::vector<DocObject*> v;
        for (DocObject* o = doc.first_object; o; o = o->next)
            if (!(o->flags & OBJF_MEMBER)) v.push_back(o);
        return v;
    }
    // Every object of the document, members too, field by field with its
    // outline's stored bytes.
    std::string snapshot()
    {
        std::string s;
        for (DocObject* o = doc.first_object; o; o = o->next)
            s += dump(o) + "\noutline=" + container_bytes(o->outline) + "\n----\n";
        return s;
    }
    // One undo step restores `before`, one redo step `after`.
    void expect_one_undo_step(const std::string& before)
    {
        const std::string after = snapshot();
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(snapshot(), before) << "undo restores the document";
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(snapshot(), after) << "redo makes it again";
    }
    GEOSGeometry* region(const Rings& r) { return geos.parity_region(r); }
    GEOSGeometry* translate(const Rings& rings, double dx, double dy)
    {
        Rings m = rings;
        for (Ring& r : m)
            for (PathPoint& p : r) p.x += dx, p.y += dy;
        return region(m);
    }
    // The area swept by the shape moving along (dx, dy): the shape, its
    // moved copy and the quadrilateral of every edge with its moved copy.
    GEOSGeometry* swept(const Rings& rings, double dx, double dy)
    {
        GEOSGeometry* s = region(rings);
        GEOSGeometry* t = translate(rings, dx, dy);
        GEOSGeometry* acc = GEOSUnion_r(geos.h(), s, t);
        geos.free(s);
        geos.free(t);
        for (const Ring& r : rings)
            for (size_t i = 0; i + 1 < r.size(); ++i) {
                const PathPoint a = r[i], b = r[i + 1];
                Ring q = poly_ring({{a.x, a.y}, {b.x, b.y}, {b.x + dx, b.y + dy}, {a.x + dx, a.y + dy}});
                GEOSGeometry* g = geos.ring_polygon(q);
                GEOSGeometry* u = GEOSUnion_r(geos.h(), acc, g);
                geos.free(acc);
                geos.free(g);
                acc = u;
            }
        return acc;
    }
    GEOSGeometry* buffer(const GEOSGeometry* g, double d)
    {
        GEOSBufferParams* bp = GEOSBufferParams_create_r(geos.h());
        GEOSBufferParams_setJoinStyle_r(geos.h(), bp, GEOSBUF_JOIN_MITRE);
        GEOSBufferParams_setMitreLimit_r(geos.h(), bp, 10);
        GEOSGeometry* out = GEOSBufferWithParams_r(geos.h(), g, bp, d);
        GEOSBufferParams_destroy_r(geos.h(), bp);
        return out;
    }
    // The region of the rings against the expected geometry (consumed).
    void expect_matches(const Rings& got, GEOSGeometry* want, double rel = 1e-6)
    {
        GEOSGeometry* have = region(got);
        const double a = geos.area(want);
        EXPECT_NEAR(geos.area(have), a, rel * a + 1e-9);
        EXPECT_LT(geos.xor_area(have, want), rel * a + 1e-9);
        geos.free(have);
        geos.free(want);
    }
};

}  // namespace effects_test
