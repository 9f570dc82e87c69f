// The direction of a vector as the import and the glyph converters take it.
#include "exchange/imppoint.h"

#include <gtest/gtest.h>

namespace {

TEST(ImpVectorAngle, DirectionsInDegrees)
{
    struct Case {
        double x1, y1, x2, y2, want;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},
        {0, 0, 1, 1, 45},
        {0, 0, -1, 0, -180},  // pi in degrees comes out a hair above 180 and is lowered
        {0, 0, -1, -1, -135},
        {2, 3, 2, 9, 90},
        {2, 3, 2, -9, -90},
        {0, 0, 0, 0, 90},             // no length: 90
        {0, 0, 0.0005, -5, -90},      // nearly vertical: -90
        {0, 0, 0.002, 1, 89.885409},  // not quite vertical
    };
    for (const Case& c : cases)
        EXPECT_NEAR(imp_vector_angle(c.x1, c.y1, c.x2, c.y2), c.want, 1e-6)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

}  // namespace
