// The contour attribute stored with an object in a document: the five
// distances and the switches read back as they were written.
#include "docfile_fixture.h"

#include <algorithm>
#include <iterator>

using namespace docfile_test;

namespace {

class ContourStored : public DocFileTest {};

}  // namespace

TEST_F(ContourStored, FiveDistancesAndSwitchesReadBack)
{
    DocContext* d = new_doc();
    fill_document(d);
    DocObject* o = add_outline_object(d, 4, {0x102030});
    ASSERT_NE(o, nullptr);
    const double dist[5] = {0.5, 1.25, 2, 3.5, -4};
    std::copy(std::begin(dist), std::end(dist), o->contour_dist);
    o->contour_on = 1;
    o->contour_mode = 0;
    o->contour_corner_limit = 1;
    o->contour_corner_angle = 40;
    settle(d);
    int rc = 0;
    DocContext* back = read(write(d, DOC_MODE_CURRENT), 0, &rc);
    ASSERT_EQ(rc, 1);
    DocObject* b = back->first_object;
    while (b && b->id != o->id) b = b->next;
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b->contour_dist[i], dist[i]) << i;
    EXPECT_EQ(b->contour_on, 1);
    EXPECT_EQ(b->contour_mode, 0);
    EXPECT_EQ(b->contour_corner_limit, 1);
    EXPECT_EQ(b->contour_corner_angle, 40);
    forget(back);
    forget(d);
}
