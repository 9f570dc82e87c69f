/*
 * Checks layers, which hold point pools together with a bounding box, a colour, flags and a user
 * value. The box is computed lazily: removals and transforms mark it stale, and the next box query
 * recomputes it and clears the mark, which is why many tests query before they compare. Pools
 * appended to a layer are freed with it, while a removed pool goes back to the caller. The last
 * test fixes the stored form byte by byte.
 */
#include "geo_fixture.h"

#include "core/arry.h"

#include <cstring>

using LayerTest = GeoTest;

static ColorSpec named(const char* name)
{
    ColorSpec c;
    // Clears the whole struct so that the unset fields and the bytes behind the name are zero; the
    // stored form is compared byte by byte. It also ends the name, as strncpy copies at most one
    // byte less than the field holds.
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.model = COLOR_MODEL_CMYK;
    c.k = 100;
    return c;
}

// Each square is given by its lower left corner and its side, and becomes a closed clockwise pool
// of five points. Two squares go into a layer made with 1, so that argument is no upper limit.
static PathLayer* layer_of_squares(std::initializer_list<std::pair<XY, double>> squares)
{
    PathLayer* l = layr_new(1);
    for (const auto& [at, side] : squares) {
        PointPool* p = make_pool(
            {{at.x, at.y}, {at.x, at.y + side}, {at.x + side, at.y + side}, {at.x + side, at.y}, {at.x, at.y}});
        layr_append_pool(l, &p);
    }
    return l;
}

TEST_F(LayerTest, NewLayerAndItsBox)
{
    PathLayer* l = layr_new(2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->magic, LAYR_MAGIC);
    EXPECT_EQ(layr_query(l, LAYRQ_POOLS, nullptr), 0);
    EXPECT_TRUE(layr_test_flags(l, LAYRF_BBOX_STALE));
    DRect b;
    ASSERT_EQ(layr_query(l, LAYRQ_BBOX, &b), 0);
    // The empty box is inside out, with the top and right at the low extreme and the left and
    // bottom at the high one, so that the first point added replaces all four.
    EXPECT_EQ(b.top, -GEO_BIG);
    EXPECT_EQ(b.right, -GEO_BIG);
    EXPECT_EQ(b.left, GEO_BIG);
    EXPECT_EQ(b.bottom, GEO_BIG);
    EXPECT_FALSE(layr_test_flags(l, LAYRF_BBOX_STALE));
    EXPECT_EQ(layr_query(l, LAYRQ_BBOX, nullptr), -1);
    EXPECT_EQ(layr_query(nullptr, LAYRQ_POOLS, nullptr), 0);

    // A valid box widens with every pool appended.
    PointPool* p = make_pool({{1, 2}, {3, -4}});
    layr_append_pool(l, &p);
    EXPECT_FALSE(layr_test_flags(l, LAYRF_BBOX_STALE));
    EXPECT_EQ(l->bbox.top, 2);
    EXPECT_EQ(l->bbox.bottom, -4);
    PointPool* q = make_pool({{-10, 0}});
    // Inserting at index 0 puts q before p, which the fetch of pool 0 below relies on.
    layr_insert_pools(l, 0, &q);
    EXPECT_EQ(l->bbox.left, -10);
    EXPECT_EQ(layr_query(l, LAYRQ_POINTS, nullptr), 3);
    PointPool* got = nullptr;
    layr_get_pool(l, 0, &got);
    EXPECT_EQ(got, q);
    layr_remove_pools(l, 0, 1);
    // Removal only detaches the pool, so the test frees it. The box can't be narrowed without
    // looking at the remaining points, so it turns stale and its left edge returns from -10 to 1.
    pool_free(q);
    EXPECT_TRUE(layr_test_flags(l, LAYRF_BBOX_STALE));
    layr_query(l, LAYRQ_BBOX, &b);
    EXPECT_EQ(b.left, 1);
    layr_free(l);
}

TEST_F(LayerTest, FixedBoxSurvivesRemovals)
{
    PathLayer* l = layer_of_squares({{{0, 0}, 10}, {{20, 0}, 5}});
    // The fields are in the order top, left, bottom, right.
    DRect fixed{100, -100, -100, 100};
    layr_set_bbox(l, &fixed);
    layr_set_flags(l, LAYRF_BBOX_FIXED);
    PointPool* p = nullptr;
    layr_get_pool(l, 1, &p);
    layr_remove_pools(l, 1, 1);
    pool_free(p);
    DRect b;
    layr_query(l, LAYRQ_BBOX, &b);
    EXPECT_EQ(b.top, 100);
    EXPECT_EQ(b.left, -100);
    // With the flag gone the query measures the pools again, and the remaining square of side 10
    // gives the top.
    layr_clear_flags(l, LAYRF_BBOX_FIXED);
    layr_query(l, LAYRQ_BBOX, &b);
    EXPECT_EQ(b.top, 10);

    DRect aux{1, 2, 3, 4};
    layr_set_aux_box(l, &aux);
    DRect got;
    ASSERT_EQ(layr_query(l, LAYRQ_AUX_BOX, &got), 0);
    EXPECT_EQ(got.right, 4);
    layr_free(l);
}

TEST_F(LayerTest, SquareWithHoleCountsCrossings)
{
    PathLayer* l = layer_of_squares({{{0, 0}, 10}, {{3, 3}, 4}});
    // An odd count means inside. The counts fit a vertical ray: from (1.5, 5) it meets one side of
    // the outer square, while a ray to the right would meet three, at x = 3, 7 and 10.
    PathPoint in_hole{0, 5, 5}, in_ring{0, 1.5, 5}, outside{0, 12, 5};
    EXPECT_EQ(layr_query(l, LAYRQ_RAY_CROSSINGS, &in_hole), 2);
    EXPECT_EQ(layr_query(l, LAYRQ_RAY_CROSSINGS, &in_ring), 1);
    EXPECT_EQ(layr_query(l, LAYRQ_RAY_CROSSINGS, &outside), 0);
    EXPECT_EQ(layr_query(l, LAYRQ_RAY_CROSSINGS_STRICT, &in_hole), 2);
    EXPECT_EQ(layr_query(l, LAYRQ_OPEN_POOLS, nullptr), 0);
    PointPool* open = make_pool({{0, 0}, {1, 1}});
    layr_append_pool(l, &open);
    EXPECT_EQ(layr_query(l, LAYRQ_OPEN_POOLS, nullptr), 1);
    // Five points for each square and two for the open pool.
    EXPECT_EQ(layr_query(l, LAYRQ_POINTS_ALL, nullptr), 12);
    double straight = 0, curved = 0;
    ASSERT_EQ(layr_length(l, &straight, &curved), 0);
    EXPECT_DOUBLE_EQ(straight, 40 + 16 + std::sqrt(2.0));
    EXPECT_EQ(curved, 0);
    layr_free(l);
}

TEST_F(LayerTest, AppendLayerMovesOrCopies)
{
    PathLayer* a = layer_of_squares({{{0, 0}, 1}});
    PathLayer* b = layer_of_squares({{{5, 5}, 2}, {{9, 9}, 1}});
    // A last argument of 0 copies the pools and leaves b with its two; the 1 below moves them and
    // empties b. In both cases b itself still has to be freed.
    ASSERT_EQ(layr_append_layer(a, b, 0), 0);
    EXPECT_EQ(layr_query(a, LAYRQ_POOLS, nullptr), 3);
    EXPECT_EQ(layr_query(b, LAYRQ_POOLS, nullptr), 2);
    ASSERT_EQ(layr_append_layer_offset(a, b, 1, 100, 0), 0);
    EXPECT_EQ(layr_query(a, LAYRQ_POOLS, nullptr), 5);
    EXPECT_EQ(layr_query(b, LAYRQ_POOLS, nullptr), 0);
    EXPECT_TRUE(layr_test_flags(b, LAYRF_BBOX_STALE));
    DRect box;
    layr_query(a, LAYRQ_BBOX, &box);
    // The rightmost edge in b is 9 + 1 = 10, shifted by 100.
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.top, 10);
    layr_free(b);
    layr_free(a);
}

TEST_F(LayerTest, CloneClearAndAccessors)
{
    PathLayer* l = layer_of_squares({{{0, 0}, 3}});
    ColorSpec red = named("Rot");
    EXPECT_EQ(layr_set_colour(l, &red), 0);
    layr_set_user(l, 77);
    DRect aux{1, 1, 0, 2};
    layr_set_aux_box(l, &aux);
    layr_set_flags(l, LAYRF_AUX_BOX);
    PathLayer* c = layr_clone(l);
    ASSERT_NE(c, nullptr);
    // The user value is not carried over to a clone, unlike the colour, flags, auxiliary box and
    // pools, which are copied.
    EXPECT_EQ(layr_get_user(c), 0);
    ColorSpec got;
    layr_get_colour(c, &got);
    EXPECT_STREQ(got.name, "Rot");
    EXPECT_EQ(c->flags, l->flags);
    EXPECT_EQ(c->aux_box.right, 2);
    PointPool *p1 = nullptr, *p2 = nullptr;
    layr_get_pool(l, 0, &p1);
    layr_get_pool(c, 0, &p2);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(pool_query(p2, POOLQ_COUNT, nullptr), 5);
    EXPECT_EQ(layr_clone(nullptr), nullptr);
    EXPECT_EQ(layr_set_user(nullptr, 1), -1);
    EXPECT_EQ(layr_get_user(nullptr), 0);
    EXPECT_EQ(layr_set_colour(nullptr, &red), -1);

    layr_clear(c, 1);
    EXPECT_EQ(layr_query(c, LAYRQ_POOLS, nullptr), 0);
    // Clearing leaves the box marked as valid, whereas a new layer starts out stale.
    EXPECT_FALSE(layr_test_flags(c, LAYRF_BBOX_STALE));
    layr_free(c);
    // The module's exit frees what is left: l and its pool.
}

TEST_F(LayerTest, TransformsReachEveryPool)
{
    PathLayer* l = layer_of_squares({{{0, 0}, 2}, {{10, 0}, 2}});
    ASSERT_EQ(layr_translate(l, 5, 1), 0);
    EXPECT_TRUE(layr_test_flags(l, LAYRF_BBOX_STALE));
    DRect b;
    layr_query(l, LAYRQ_BBOX, &b);
    EXPECT_EQ(b.left, 5);
    EXPECT_EQ(b.right, 17);
    EXPECT_EQ(b.top, 3);
    // A positive angle turns counter-clockwise. The squares span x 5 to 17 and y 1 to 3; about (5,
    // 1) the width of 12 becomes height, giving y 1 to 13, and the height of 2 goes left, giving x
    // 3 to 5.
    ASSERT_EQ(layr_rotate(l, PathPoint{0, 5, 1}, 90), 0);
    layr_query(l, LAYRQ_BBOX, &b);
    EXPECT_EQ(b.left, 3);
    EXPECT_EQ(b.right, 5);
    EXPECT_EQ(b.bottom, 1);
    EXPECT_EQ(b.top, 13);
    // The transforms report a null layer with -10, not with the -1 of the setters.
    EXPECT_EQ(layr_translate(nullptr, 1, 1), -10);
    EXPECT_EQ(layr_rotate(nullptr, PathPoint{}, 1), -10);
    layr_free(l);
}

TEST_F(LayerTest, StoredFormSizeAndBytes)
{
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(10);
    for (int i = 0; i < 10; ++i) {
        PathPoint q{PT_LINE, double(i), 1};
        pool_append_point(p, &q);
    }
    layr_append_pool(l, &p);
    // With descriptor -1 the call returns the size in bytes instead of 0. Of the 451, 175 are the
    // layer's own, as counted below, and 276 come from the pool.
    EXPECT_EQ(layr_write(l, -1), 451);
    layr_free(l);

    // An empty layer as made: stale box flag, the empty box, no colour.
    l = layr_new(1);
    ColorSpec c = named("Blau");
    c.model = COLOR_MODEL_RGB;
    c.c = 0;
    c.k = 0;
    c.y = 255;
    layr_set_colour(l, &c);
    layr_set_user(l, 0x01020304);
    std::vector<uint8_t> got = stored_bytes([&](int fd) { EXPECT_EQ(layr_write(l, fd), 0); });
    // Numbers are stored low byte first, so the magic reads backwards here and the user value
    // 0x01020304 ends up as 4, 3, 2, 1.
    std::vector<uint8_t> want = {'R', 'Y', 'A', 'L', 1, 0, 0, 0, 2, 0, 0, 0};
    const uint8_t neg_big[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF};
    const uint8_t pos_big[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F};
    want.insert(want.end(), neg_big, neg_big + 8);  // top
    want.insert(want.end(), pos_big, pos_big + 8);  // left
    want.insert(want.end(), pos_big, pos_big + 8);  // bottom
    want.insert(want.end(), neg_big, neg_big + 8);  // right
    want.insert(want.end(), {4, 3, 2, 1});          // user
    std::vector<uint8_t> colour(123, 0);
    std::memcpy(colour.data(), "Blau", 4);
    colour[43] = 255;  // y (blue)
    colour[51] = 2;    // model
    want.insert(want.end(), colour.begin(), colour.end());
    want.insert(want.end(), {0, 0, 0, 0});  // no pools
    // 12 bytes of head, 32 of box, 4 of user value, 123 of colour and 4 of pool count.
    ASSERT_EQ(want.size(), 175u);
    EXPECT_EQ(got, want);
    layr_free(l);
}
