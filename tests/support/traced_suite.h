// A suite of tests on traced pictures, each traced once for the whole
// suite: its outlines made into the rings GEOS takes (valid, shells
// clockwise, holes counter-clockwise) and their polygon. The layer module
// and a GEOS oracle live as long as the suite. A suite derives from
// TracedSuite<itself> and names its pictures in a static sources().
#pragma once

#include "tests/support/geos_oracle.h"
#include "tests/support/traced_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace traced_shapes {

// A picture traced into a path layer in millimetres.
struct TracedSource {
    std::string name;
    std::function<PathLayer*()> make;
};

// Its outlines as both engines take them, and their polygon.
struct TracedOutlines {
    std::string name;
    PathLayer* layer;
    GEOSGeometry* polygon;
};

template <class Suite>
class TracedSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_GE(layr_init(), 0);
        geos_ = new GeosOracle;
        for (const TracedSource& s : Suite::sources()) {
            PathLayer* l = s.make();
            ASSERT_GT(layr_pool_count(l), 0) << s.name;
            GEOSGeometry* g = oracle_ready(geos_->h(), &l);
            traced_.push_back(TracedOutlines{s.name, l, g});
        }
    }
    static void TearDownTestSuite()
    {
        for (TracedOutlines& t : traced_) {
            geos_->free(t.polygon);
            layr_free(t.layer);
        }
        traced_.clear();
        delete geos_;
        geos_ = nullptr;
        layr_exit();
    }
    static inline GeosOracle* geos_ = nullptr;
    static inline std::vector<TracedOutlines> traced_;
};

}  // namespace traced_shapes
