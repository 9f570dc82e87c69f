// A text converted into an outline object gives the outline it is drawn
// with: the glyph boxes of the test font, turned with the text, compared
// as regions in GEOS.
#include "text_fixture.h"

#include "../support/geos_oracle.h"

#include "document/objframe.h"
#include "document/outconv.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "render/draw.h"
#include "render/out.h"

#include <cmath>
#include <cstring>

using namespace text_test;

namespace {

class Convert : public TextEnv {
  protected:
    void SetUp() override
    {
        TextEnv::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        draw_default_callbacks(&doc.draw);  // as a document window has them
    }
    void TearDown() override
    {
        out_screen_exit();
        TextEnv::TearDown();
    }
    GeosOracle geos;
};

using Ring = std::vector<std::pair<double, double>>;

// A glyph box of the test font in millimetres from the anchor (x0, y0),
// turned by `deg` about it.
Ring turned_box(double x0, double y0, double l, double b, double r, double t, double deg)
{
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Ring ring;
    for (auto [u, v] : {std::pair{l, b}, {r, b}, {r, t}, {l, t}, {l, b}})
        ring.push_back({x0 + c * u - s * v, y0 + s * u + c * v});
    return ring;
}

TEST_F(Convert, ATextConvertsIntoTheOutlineItIsDrawnWith)
{
    for (double rotation : {0.0, 30.0}) {
        SCOPED_TRACE(rotation);
        DocObject* o = make_text("AH");
        o->x = 20;
        o->y = 30;
        o->rotation = rotation;
        text_measure(o);
        obj_calc_frame(o);
        ASSERT_EQ(geo_convert_to_outline(&doc, o, 0,
                                         GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NOT_SELECTED |
                                             GEO_NO_CURSOR,
                                         0, 0, 0, 0),
                  1);
        EXPECT_EQ(o->type, OBJ_VECTOR);
        EXPECT_EQ(o->rotation, 0);
        EXPECT_EQ(o->tail.text.text, nullptr) << "the text's buffers went";
        std::vector<Ring> rings;
        for (int l = 0; l < cnta_layer_count(o->outline); ++l) {
            PathLayer* layer = cnta_layer(o->outline, l);
            for (int i = 0; i < layr_pool_count(layer); ++i) {
                PointPool* p = layr_pool(layer, i);
                Ring r;
                for (int k = 0; k < pool_point_count(p); ++k)
                    r.push_back({pool_points(p)[k].x + o->x, pool_points(p)[k].y + o->y});
                rings.push_back(r);
            }
        }
        // A: 0..6000 x 0..9600 units; H after A's advance 7200: 0..4800.
        const std::vector<Ring> expected = {turned_box(20, 30, 0, 0, mm(6000), mm(9600), rotation),
                                            turned_box(20, 30, mm(7200), 0, mm(7200 + 4800), mm(9600), rotation)};
        GEOSGeometry* got = geos.parity_region(rings);
        GEOSGeometry* want = geos.parity_region(expected);
        EXPECT_NEAR(geos.area(got), mm(6000) * mm(9600) + mm(4800) * mm(9600), 1e-6);
        EXPECT_LT(geos.xor_area(got, want), 1e-6);
        geos.free(got);
        geos.free(want);
        // What the fixture does not free of an outline object.
        cnta_free(o->outline);
        o->outline = nullptr;
        std::free(o->logo_refs);
        o->logo_refs = nullptr;
        std::memset(&o->tail, 0, sizeof o->tail);  // the text's fields are gone
    }
}

}  // namespace
