// GEOS as an independent oracle for the geometry tests: a reentrant context
// of its own and the measures the suites compare with.
#pragma once

#include <geos_c.h>

#include <string>

class GeosOracle {
  public:
    GeosOracle() : h_(GEOS_init_r()) {}
    ~GeosOracle() { GEOS_finish_r(h_); }
    GeosOracle(const GeosOracle&) = delete;
    GeosOracle& operator=(const GeosOracle&) = delete;

    GEOSContextHandle_t h() const { return h_; }

    double area(const GEOSGeometry* g) const
    {
        double a = 0;
        GEOSArea_r(h_, g, &a);
        return a;
    }

    // Area of the symmetric difference of two geometries.
    double xor_area(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        GEOSGeometry* x = GEOSSymDifference_r(h_, a, b);
        double r = area(x);
        GEOSGeom_destroy_r(h_, x);
        return r;
    }

    GEOSGeometry* read(const std::string& wkt) const
    {
        GEOSWKTReader* rd = GEOSWKTReader_create_r(h_);
        GEOSGeometry* g = GEOSWKTReader_read_r(h_, rd, wkt.c_str());
        GEOSWKTReader_destroy_r(h_, rd);
        return g;
    }

    void free(GEOSGeometry* g) const
    {
        if (g) GEOSGeom_destroy_r(h_, g);
    }

  protected:
    GEOSContextHandle_t h_;
};
