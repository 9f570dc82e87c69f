// Surroundings of the object-command tests: the document fixture of the
// document tests with an undo stack and the render stage's collectors
// running, outline objects made from plain paths, and the world geometry
// of objects as the render stage draws them (through the capture output),
// as rings for GEOS.
#pragma once

#include "../docedit_fixture.h"
#include "../../support/geos_oracle.h"

#include "document/outconv.h"
#include "exchange/logoobj.h"
#include "render/draw.h"
#include "render/out.h"

#include <cmath>
#include <string>
#include <vector>

namespace objcmd_test {

using namespace docedit_test;

using Ring = std::vector<PathPoint>;
using Rings = std::vector<Ring>;

inline Ring rect_ring(double x0, double y0, double x1, double y1)
{
    return {{PT_MOVE, x0, y0}, {PT_LINE, x1, y0}, {PT_LINE, x1, y1}, {PT_LINE, x0, y1}, {PT_LINE, x0, y0}};
}

inline ColorSpec colour_named(const char* name, uint32_t rgb)
{
    ColorSpec c{};
    col_rgb_to_spec(int32_t(rgb), &c);
    std::snprintf(c.name, sizeof c.name, "%s", name);
    return c;
}

// A layer of the rings in the colour.
inline PathLayer* layer_of(const Rings& rings, const ColorSpec& colour)
{
    PathLayer* l = layr_new(int(rings.size()) + 1);
    for (const Ring& r : rings) {
        PointPool* p = pool_new(int(r.size()));
        for (const PathPoint& pt : r) pool_append_point(p, &pt);
        layr_append_pool(l, &p);
    }
    layr_set_colour(l, &colour);
    return l;
}

class ObjFixture : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(logo_init(), 0);
        draw_default_callbacks(&doc.draw);
        doc.output_kind = OUT_SCREEN;
        doc.view_flags &= ~uint32_t(VIEW_AUX_CONTOURS);
        undo_create(&doc);
        ASSERT_NE(doc.undo, nullptr);
    }
    void TearDown() override
    {
        geo_capture_fail_at(0);
        logo_exit();
        out_screen_exit();
        DocFixture::TearDown();
    }

    // An outline object holding the layers (coordinates of the container),
    // placed with its box's lower left corner at (x, y) in its own size.
    DocObject* outline_object(std::vector<PathLayer*> layers, double x, double y)
    {
        OutlineContainer* c = cnta_new(int(layers.size()));
        for (PathLayer* l : layers) cnta_append_layer(c, &l);
        DocObject* o = obj_create(&doc, OBJ_VECTOR);
        DRect box{};
        cnta_query(c, CNTAQ_BBOX, &box);
        o->width = box.right - box.left;
        o->height = box.top - box.bottom;
        logo_obj_set_container(&doc, o, c);
        logo_obj_alloc_ref(&doc, o);
        o->x = x;
        o->y = y;
        recompute(&doc, o);
        return o;
    }
    DocObject* square(double x, double y, double side, const ColorSpec& colour = colour_named("Schwarz", 0))
    {
        return outline_object({layer_of({rect_ring(0, 0, side, side)}, colour)}, x, y);
    }

    // The paths the render stage draws for the object, in world
    // millimetres (the layers collected by the capture output).
    Rings drawn(DocObject* o)
    {
        Rings out;
        if (!capture(o, &out)) ADD_FAILURE() << "nothing drawn";
        return out;
    }

    // The outline container of an outline object in world millimetres
    // (its points are relative to the object's position).
    static Rings world_rings(const DocObject* o)
    {
        Rings out;
        OutlineContainer* c = o->outline;
        for (int l = 0; l < cnta_layer_count(c); ++l) {
            PathLayer* lay = cnta_layer(c, l);
            for (int i = 0; i < layr_pool_count(lay); ++i) {
                PointPool* p = layr_pool(lay, i);
                Ring r(pool_points(p), pool_points(p) + pool_point_count(p));
                for (PathPoint& pt : r) {
                    pt.x += o->x;
                    pt.y += o->y;
                }
                out.push_back(r);
            }
        }
        return out;
    }

    // The area of the region the rings fill by parity, and the area of its
    // symmetric difference with the other rings' region.
    double area(const Rings& a)
    {
        GEOSGeometry* g = geos.parity_region(a);
        const double r = geos.area(g);
        geos.free(g);
        return r;
    }
    double xor_area(const Rings& a, const Rings& b)
    {
        GEOSGeometry* ga = geos.parity_region(a);
        GEOSGeometry* gb = geos.parity_region(b);
        const double r = geos.xor_area(ga, gb);
        geos.free(ga);
        geos.free(gb);
        return r;
    }

    GeosOracle geos;

  private:
    // Converts a copy of the object with zero origin and reads its rings:
    // what the capture collected for it, in world coordinates.
    bool capture(DocObject* o, Rings* out)
    {
        // Copying a group starts its member chain, which resets the
        // selection's head: it is put back afterwards.
        DocObject* head = doc.current_object;
        const int32_t count = doc.selected_count;
        DocObject* copy = nullptr;
        obj_clone(&doc, o, nullptr, &copy, 0, 0, 0, OCL_NO_PARTNER);
        doc.current_object = head;
        doc.selected_count = count;
        if (!copy) return false;
        recompute(&doc, copy);
        const int ok = geo_convert_to_outline(
            &doc, copy, 0, GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NOT_SELECTED | GEO_NO_CURSOR, 1, 0,
            1, 0);
        if (ok) *out = world_rings(copy);
        obj_unlink_free(&doc, copy, 0, 1);
        return ok != 0;
    }
};

}  // namespace objcmd_test
