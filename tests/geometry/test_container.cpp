/*
 * Exercises a container that holds layers, which in turn hold pools of points: boxes and queries,
 * colours, transforms, the stored form, flattening and the pool visitor. Most cases start from
 * sample(), so its coordinates and counts explain the expected numbers. Appending hands a layer to
 * the container and a pool to its layer, and cnta_free releases the whole tree, so the tests free
 * just the container unless they take a layer out again. The stored-form cases write to a
 * descriptor, then read the bytes back whole, cut short or with one field changed.
 */
#include "geo_fixture.h"

#include "core/arry.h"
#include "geometry/flatten.h"
#include "platform/os/bytes.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

using ContainerTest = GeoTest;

static ColorSpec named(const char* name)
{
    ColorSpec c;
    // The zeroed record also supplies the terminator, since strncpy writes none when the name
    // fills the length it is given.
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.name, name, sizeof c.name - 1);
    return c;
}

static PathLayer* square_layer(double x, double y, double side, const char* colour)
{
    PathLayer* l = layr_new(1);
    // Five points for four corners: the first is repeated at the end, which closes the ring.
    PointPool* p = make_pool({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}});
    layr_append_pool(l, &p);
    ColorSpec c = named(colour);
    layr_set_colour(l, &c);
    return l;
}

// A container of two layers: a square with a hole in "Rot", a spline run
// with a marked point in "Blau".
static OutlineContainer* sample()
{
    OutlineContainer* c = cnta_new(1);
    PathLayer* a = square_layer(0, 0, 10, "Rot");
    PointPool* hole = make_pool({{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}});
    layr_append_pool(a, &hole);
    cnta_append_layer(c, &a);
    PathLayer* b = square_layer(20, 0, 1, "Blau");
    PointPool* s = pool_new(3);
    // The middle point carries the edit mark in its code. The length query therefore counts (20,0)
    // to (21,2) as straight, sqrt(1 + 4), and the later clearing of point flags must bring back
    // the bare PT_SPLINE.
    const PathPoint pts[] = {{PT_MOVE, 20, 0}, {PT_SPLINE | PT_EDIT_MARK, 21, 2}, {PT_SPLINE, 23, -1}};
    for (const PathPoint& q : pts) pool_append_point(s, &q);
    layr_append_pool(b, &s);
    cnta_append_layer(c, &b);
    c->type = 7;
    cnta_set_attribute(c, 3);
    DRect box;
    // cnta_write stores the box as the container holds it, so the box is asked for before the
    // sample is handed out.
    cnta_query(c, CNTAQ_BBOX, &box);
    return c;
}

TEST_F(ContainerTest, BoxesAndQueries)
{
    OutlineContainer* c = cnta_new(1);
    // Preset to ones, so that a query which leaves the box untouched cannot pass for the zero box
    // of a container without layers.
    DRect b{1, 1, 1, 1};
    ASSERT_EQ(cnta_query(c, CNTAQ_BBOX, &b), 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.right, 0);
    PathLayer* empty = layr_new(1);
    cnta_append_layer(c, &empty);
    cnta_query(c, CNTAQ_BBOX, &b);
    EXPECT_TRUE(drect_is_empty(b));
    // One layer without points gives the inverted empty box instead of the zero box, so the two
    // kinds of empty container can be told apart.
    EXPECT_EQ(b.top, -GEO_BIG);
    cnta_free(c);

    c = sample();
    cnta_query(c, CNTAQ_BBOX, &b);
    // With y up, top is the greatest y. It comes from the square of side 10, while bottom and
    // right come from the last spline point, (23, -1).
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, -1);
    EXPECT_EQ(b.right, 23);
    EXPECT_EQ(c->bbox.right, 23);
    EXPECT_EQ(cnta_query(c, CNTAQ_LAYERS, nullptr), 2);
    EXPECT_EQ(cnta_query(c, CNTAQ_POOLS, nullptr), 4);
    // Three rings of 5 points and the spline run of 3 make 18.
    EXPECT_EQ(cnta_query(c, CNTAQ_POINTS, nullptr), 18);
    EXPECT_EQ(cnta_query(c, CNTAQ_ATTRIBUTE, nullptr), 3);
    PathPoint in_hole{0, 5, 5}, in_ring{0, 1, 5};
    // A ray from (5, 5) leaves the hole and then the outer square: two crossings, an even number,
    // so the point is outside the filled area. The point (1, 5) lies between the two rings and
    // meets one edge.
    EXPECT_EQ(cnta_query(c, CNTAQ_RAY_CROSSINGS, &in_hole), 2);
    EXPECT_EQ(cnta_query(c, CNTAQ_RAY_CROSSINGS, &in_ring), 1);
    ArryHeader* colours = nullptr;
    ASSERT_EQ(cnta_query(c, CNTAQ_COLOURS, &colours), 0);
    // The query hands out the container's own array and not a copy, so the caller does not destroy
    // it.
    EXPECT_EQ(colours, c->colours);
    EXPECT_EQ(cnta_query(nullptr, CNTAQ_LAYERS, nullptr), 0);

    double straight = 0, curved = 0;
    // The rings add 40, 16 and 4 for sides of 10, 4 and 1; the spline run adds sqrt(5) to the
    // straight part.
    ASSERT_EQ(cnta_length(c, &straight, &curved), 0);
    // A marked spline code is not a spline code: its first segment is straight.
    EXPECT_DOUBLE_EQ(straight, 40 + 16 + 4 + std::sqrt(5.0));
    // The unmarked spline point ends the segment from (21, 2) to (23, -1), which is sqrt(4 + 9)
    // long.
    EXPECT_DOUBLE_EQ(curved, std::sqrt(13.0));
    cnta_free(c);
}

TEST_F(ContainerTest, ColourBoxes)
{
    OutlineContainer* c = sample();
    DRect b;
    // No colours assigned: the plain box.
    cnta_colour_bbox(&b, c);
    EXPECT_EQ(b.right, 23);
    ColorSpec blue = named("Blau"), green = named("Gruen");
    cnta_add_colour(c, &blue);
    cnta_add_colour(c, &green);  // matches no layer: adds nothing
    cnta_colour_bbox(&b, c);
    // Once a colour is assigned, just the layers of that colour count: "Blau" leaves out the
    // square at 0 to 10, so left is 20 and top is 2, from the point (21, 2).
    EXPECT_EQ(b.left, 20);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.bottom, -1);
    // Here the colour passed in decides and the container's own list does not: "Blau" is still
    // assigned, yet green finds no layer and the box is empty.
    cnta_colour_layers_bbox(&b, c, green);
    EXPECT_TRUE(drect_is_empty(b));

    // A clone has no colours, so its colour box is its plain box.
    OutlineContainer* d = cnta_clone(c);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(arry_count(d->colours), 0);
    EXPECT_EQ(d->attribute, 3);
    // The clone keeps the attribute but not the type, which is 7 in the sample.
    EXPECT_EQ(d->type, 0);
    cnta_colour_bbox(&b, d);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 23);

    ArryHeader* names = cnta_layer_colours(c);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(arry_count(names), 2);
    // The cast below steps by sizeof(ColorSpec), so the second name is found only if the stored
    // element has that same size.
    EXPECT_EQ(arry_info(names, ARRY_INFO_ELEM_SIZE), 123);
    EXPECT_STREQ(static_cast<ColorSpec*>(arry_data(names))[1].name, "Blau");
    // Unlike the array from CNTAQ_COLOURS, this one is made for the caller, who must destroy it.
    arry_destroy(names);
    cnta_clear_colours(c);
    EXPECT_EQ(arry_count(c->colours), 0);
    OutlineContainer* none = cnta_new(1);
    // Without layers the answer is null and not an empty array, so callers must test for it.
    EXPECT_EQ(cnta_layer_colours(none), nullptr);
    cnta_free(none);
    cnta_free(d);
    cnta_free(c);
}

TEST_F(ContainerTest, TransformsAndLayerList)
{
    OutlineContainer* c = sample();
    DRect b;
    ASSERT_EQ(cnta_rotate(c, PathPoint{0, 0, 0}, 0), 0);
    cnta_query(c, CNTAQ_BBOX, &b);
    EXPECT_EQ(b.right, 23);
    // Left goes from 0 to -20, right from 23 to 3 and top from 10 to 11.
    ASSERT_EQ(cnta_translate(c, -20, 1), 0);
    PathLayer* l = nullptr;
    cnta_get_layer(c, 1, &l);
    // Moving the points marks the layer's box as stale; the box query that follows has to answer
    // from the moved points and not from the old box.
    EXPECT_TRUE(layr_test_flags(l, LAYRF_BBOX_STALE));
    cnta_query(c, CNTAQ_BBOX, &b);
    EXPECT_EQ(b.left, -20);
    EXPECT_EQ(b.right, 3);
    EXPECT_EQ(b.top, 11);
    // Half a turn about the origin negates both coordinates, so the old right of 3 becomes left -3
    // and the old top of 11 becomes bottom -11.
    ASSERT_EQ(cnta_rotate(c, PathPoint{0, 0, 0}, 180), 0);
    cnta_query(c, CNTAQ_BBOX, &b);
    EXPECT_EQ(b.left, -3);
    EXPECT_EQ(b.right, 20);
    EXPECT_EQ(b.bottom, -11);

    ASSERT_EQ(cnta_clear_point_flags(c), 0);
    PointPool* s = nullptr;
    layr_get_pool(l, 1, &s);
    EXPECT_EQ(pool_points(s)[1].code, PT_SPLINE);

    // The layer sits at index 1, yet the answer is 0: the result tells found (0) from missing (-1)
    // and is no index.
    EXPECT_EQ(cnta_find_layer(c, l), 0);
    PathLayer* stranger = layr_new(1);
    EXPECT_EQ(cnta_find_layer(c, stranger), -1);
    cnta_set_layer(c, 1, &stranger);
    EXPECT_EQ(cnta_find_layer(c, l), -1);
    // cnta_set_layer put another layer in this place without freeing the old one, so the test must
    // free it.
    layr_free(l);
    // The 5 reaches beyond the two layers held; the call still succeeds and leaves the container
    // empty.
    ASSERT_EQ(cnta_delete_layers(c, 0, 5, 1), 0);
    EXPECT_EQ(cnta_query(c, CNTAQ_LAYERS, nullptr), 0);
    EXPECT_EQ(cnta_set_user(c, 9), 0);
    EXPECT_EQ(cnta_get_user(c), 9);
    EXPECT_EQ(cnta_get_user(nullptr), -1);
    // A null container gives -10 from the transform, while cnta_get_user answers -1 and the count
    // queries answer 0.
    EXPECT_EQ(cnta_translate(nullptr, 1, 1), -10);
    cnta_free(c);
}

TEST_F(ContainerTest, StoredFormByteForByte)
{
    OutlineContainer* c = cnta_new(1);
    std::vector<uint8_t> got = stored_bytes([&](int fd) { EXPECT_EQ(cnta_write(c, fd), 0); });
    std::vector<uint8_t> want = {'A', 'T', 'N', 'C', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // The box fills bytes 16 to 47 and the layer count bytes 48 to 51, so the first layer starts
    // at offset 52.
    want.resize(48, 0);                     // the box as held: all zero
    want.insert(want.end(), {0, 0, 0, 0});  // no layers
    EXPECT_EQ(got, want);

    // One layer of one pool of ten points.
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(10);
    for (int i = 0; i < 10; ++i) {
        PathPoint q{PT_LINE, double(i), 0};
        pool_append_point(p, &q);
    }
    layr_append_pool(l, &p);
    cnta_append_layer(c, &l);
    // With descriptor -1 nothing is written and the size is returned: 52 for the container, 175
    // for the layer, 48 for the pool, 28 for the array header and 10 points of 20 bytes make 503.
    EXPECT_EQ(cnta_write(c, -1), 503);
    got = stored_bytes([&](int fd) { cnta_write(c, fd); });
    ASSERT_EQ(got.size(), 503u);
    EXPECT_EQ(get_le32(got.data() + 48), 1u);
    EXPECT_EQ(std::memcmp(got.data() + 52, "RYAL", 4), 0);
    // The pool count is the last four bytes of the 175-byte layer record, so the first pool
    // follows at 52 + 175 = 227.
    EXPECT_EQ(get_le32(got.data() + 52 + 171), 1u);
    EXPECT_EQ(std::memcmp(got.data() + 227, "POOL", 4), 0);
    EXPECT_EQ(get_le32(got.data() + 227 + 48 + 16), 10u);  // point count
    // A point ends with x and y of 8 bytes each, which puts the last x 16 bytes before the end.
    EXPECT_EQ(get_le_f64(got.data() + 503 - 16), 9.0);     // last x
    std::vector<uint8_t> layer_alone = stored_bytes([&](int fd) { layr_write(l, fd); });
    // A layer inside a container is stored exactly as layr_write stores it alone, with nothing
    // added around it.
    EXPECT_TRUE(std::equal(layer_alone.begin(), layer_alone.end(), got.begin() + 52));
    EXPECT_EQ(cnta_write(nullptr, -1), 0);
    cnta_free(c);
}

TEST_F(ContainerTest, StoredFormRoundTrip)
{
    OutlineContainer* c = sample();
    std::vector<uint8_t> bytes = stored_bytes([&](int fd) { cnta_write(c, fd); });
    ASSERT_EQ((int64_t)bytes.size(), cnta_write(c, -1));
    BytesFile f(bytes);
    OutlineContainer* d = cnta_read(f.fd());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, 7);
    EXPECT_EQ(d->attribute, 3);
    EXPECT_EQ(cnta_query(d, CNTAQ_POINTS, nullptr), 18);
    PathLayer* l = nullptr;
    cnta_get_layer(d, 1, &l);
    EXPECT_STREQ(l->colour.name, "Blau");
    std::vector<uint8_t> again = stored_bytes([&](int fd) { cnta_write(d, fd); });
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(cnta_read(-1), nullptr);

    // Two containers one after the other on one descriptor.
    std::vector<uint8_t> twice = bytes;
    twice.insert(twice.end(), bytes.begin(), bytes.end());
    BytesFile g(twice);
    OutlineContainer* e1 = cnta_read(g.fd());
    OutlineContainer* e2 = cnta_read_exch(g.fd());
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    // Each read must stop right behind its own container. Reading ahead would make the second one
    // start at the wrong byte, and the final position would not be the end of the file.
    EXPECT_EQ(lseek(g.fd(), 0, SEEK_CUR), (off_t)twice.size());
    cnta_free(e2);
    cnta_free(e1);
    cnta_free(d);
    cnta_free(c);
}

TEST_F(ContainerTest, TruncatedFilesAreRefused)
{
    OutlineContainer* c = sample();
    std::vector<uint8_t> bytes = stored_bytes([&](int fd) { cnta_write(c, fd); });
    cnta_free(c);
    // Every proper prefix is tried, from the empty file to the one that lacks just the last byte.
    for (size_t n = 0; n < bytes.size(); ++n) {
        BytesFile f(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        EXPECT_EQ(cnta_read(f.fd()), nullptr) << "cut at " << n;
    }
    // Nothing read in part is left behind in the registries.
    EXPECT_EQ(list_info(pool_module()->registry, LIST_INFO_COUNT), 0);
    EXPECT_EQ(list_info(layr_module()->registry, LIST_INFO_COUNT), 0);
}

TEST_F(ContainerTest, LyingCountsAreRefused)
{
    OutlineContainer* c = sample();
    std::vector<uint8_t> bytes = stored_bytes([&](int fd) { cnta_write(c, fd); });
    cnta_free(c);
    // Offsets into the sample's file. In the array header that follows the pool record, the point
    // count is at 16, the capacity at 20 and the element size at 24.
    const size_t layer0 = 52, pool0 = layer0 + 175, array0 = pool0 + 48;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"layer count huge", 48, 0x7FFFFFFF},
        {"layer count negative", 48, 0xFFFFFFFF},
        {"layer count one too many", 48, 3},
        {"pool count huge", layer0 + 171, 0x10000000},
        {"pool count negative", layer0 + 171, 0x80000000},
        {"point count huge", array0 + 16, 0x7FFFFFF0},
        {"point count negative", array0 + 16, 0xFFFFFFFF},
        {"capacity below count", array0 + 20, 1},
        {"element size", array0 + 24, 24},
    };
    // One four-byte field is changed per case and the rest stays valid. A layer count of 3, for
    // example, sends the reader past the second layer into the end of the data, and a capacity of
    // 1 is below the 5 points of the first ring.
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        std::vector<uint8_t> bad = bytes;
        put_le32(bad.data() + t.offset, t.value);
        BytesFile f(bad);
        EXPECT_EQ(cnta_read(f.fd()), nullptr);
    }
    // On a pipe the size is unknown: a lying point count runs into the end
    // of the data instead of into a huge allocation.
    std::vector<uint8_t> bad = bytes;
    put_le32(bad.data() + array0 + 16, 0x7FFFFFF0);
    // The capacity is raised along with the count, since a capacity below the count is refused on
    // its own and the points would never be reached.
    put_le32(bad.data() + array0 + 20, 0x7FFFFFF0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], bad.data(), bad.size()), (ssize_t)bad.size());
    // The reader sees the end of the data only when the write end is closed; with it open, the
    // read would wait for more.
    close(fds[1]);
    EXPECT_EQ(cnta_read(fds[0]), nullptr);
    close(fds[0]);
}

TEST_F(ContainerTest, FailedWriteIsReported)
{
    OutlineContainer* c = sample();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
    // Ignored, it lets the write fail and cnta_write return -1.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(cnta_write(c, fds[1]), -1);
    close(fds[1]);
    cnta_free(c);
}

// A container file made by hand, outside this program's writer: two layers,
// a square with a hole, and a spline run with a circle.
TEST_F(ContainerTest, ReadsAFileMadeElsewhere)
{
    std::string path = std::string(MORVEK_SOURCE_DIR) + "/fuzz/corpus/container_read/two_layers";
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    OutlineContainer* c = cnta_read(fileno(f));
    std::fclose(f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, 7);
    EXPECT_EQ(c->attribute, 3);
    ASSERT_EQ(cnta_query(c, CNTAQ_LAYERS, nullptr), 2);
    EXPECT_EQ(cnta_query(c, CNTAQ_POOLS, nullptr), 4);
    EXPECT_EQ(cnta_query(c, CNTAQ_POINTS, nullptr), 19);
    PathLayer* a = nullptr;
    PathLayer* b = nullptr;
    cnta_get_layer(c, 0, &a);
    cnta_get_layer(c, 1, &b);
    EXPECT_STREQ(a->colour.name, "Rot");
    EXPECT_STREQ(a->colour.source, "TABName:test.ctb");
    PathPoint in_hole{0, 5, 5}, in_ring{0, 1, 5};
    EXPECT_EQ(layr_query(a, LAYRQ_RAY_CROSSINGS, &in_hole) % 2, 0);
    EXPECT_EQ(layr_query(a, LAYRQ_RAY_CROSSINGS, &in_ring) % 2, 1);
    PointPool* spline = nullptr;
    PointPool* circle = nullptr;
    layr_get_pool(b, 0, &spline);
    layr_get_pool(b, 1, &circle);
    EXPECT_EQ(pool_query(spline, POOLQ_SPLINE, nullptr), 1);
    EXPECT_EQ(pool_query(circle, POOLQ_CIRCLE, nullptr), 1);
    // The whole code is compared, so the high bit above spline code 5 must survive the reading.
    EXPECT_EQ(pool_points(spline)[3].code, 0x8005);
    DRect box;
    cnta_query(c, CNTAQ_BBOX, &box);
    EXPECT_EQ(box.right, 23);
    EXPECT_EQ(box.bottom, -1);
    cnta_free(c);
}

// Area and flattening walk every layer: a square with a square hole in one
// layer, a circle record of radius 5 in another.
TEST_F(ContainerTest, AreaAndFlatteningOfEveryLayer)
{
    OutlineContainer* c = cnta_new(1);
    PathLayer* a = square_layer(0, 0, 10, "Rot");
    PointPool* hole = make_pool({{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}});
    layr_append_pool(a, &hole);
    cnta_append_layer(c, &a);

    PathLayer* b = layr_new(1);
    PointPool* circle = pool_new(4);
    // A circle record has four points: a start on the rim, the centre, the radius with the
    // direction in y, and the start again.
    const PathPoint pts[] = {{PT_MOVE, 25, 0}, {PT_CIRCLE, 20, 0}, {PT_CIRCLE, 5, -1}, {PT_LINE, 25, 0}};
    for (const PathPoint& q : pts) pool_append_point(circle, &q);
    layr_append_pool(b, &circle);
    cnta_append_layer(c, &b);

    FlattenParams req{};
    // No source is set in the request, because the container's walk supplies the pools;
    // FLAT_CONSUME gives up each pool that is replaced.
    req.flags = FLAT_CONSUME | FLAT_CIRCLES | FLAT_CIRCLE_FIXED;
    req.circle_code = PT_LINE;
    req.circle_points = 720;
    ASSERT_EQ(cnta_flatten(c, &req), 0);
    int circles = 0;
    for (int i = 0; i < 2; ++i) {
        PathLayer* l = nullptr;
        cnta_get_layer(c, i, &l);
        for (int k = 0; k < layr_query(l, LAYRQ_POOLS, nullptr); ++k) {
            PointPool* p = nullptr;
            layr_get_pool(l, k, &p);
            for (int j = 0; j < pool_query(p, POOLQ_COUNT, nullptr); ++j) {
                PathPoint q;
                pool_get_point(p, j, &q);
                if (pt_kind(q.code) == PT_CIRCLE) ++circles;
            }
        }
    }
    EXPECT_EQ(circles, 0);

    double area = 0;
    ASSERT_EQ(cnta_area(c, &area), 0);
    // The hole takes 4 x 4 from the square, and the disc adds 78.54, which makes about 162.54.
    const double want = 100 - 16 + M_PI * 25;
    EXPECT_NEAR(area, want, M_PI * 25 * 1e-4);  // a 720-gon loses 1e-5 of the disc
    EXPECT_EQ(cnta_area(nullptr, &area), -10);
    EXPECT_EQ(cnta_flatten(c, nullptr), -20);
    cnta_free(c);
}

// The pool visitor meets every pool in layer order with its place, calls
// the layer hook once per finished layer, passes over an empty layer, and
// stops where the visit says so.
TEST_F(ContainerTest, PoolVisitorOrderPlacesAndStop)
{
    OutlineContainer* c = sample();
    PathLayer* empty = layr_new(1);
    cnta_append_layer(c, &empty);
    struct Seen {
        int layer, pool, points;
    };
    std::vector<Seen> seen;
    std::vector<int> layers_done;
    // The visit here returns nothing, which lets the walk run to its end, and takes the place as a
    // second argument; further down it takes the pool alone.
    EXPECT_TRUE(cnta_each_pool(
        c,
        [&](PointPool* p, const PoolPlace& at) {
            EXPECT_EQ(layr_pool(at.layer, at.pool_index), p);
            EXPECT_EQ(cnta_layer(c, at.layer_index), at.layer);
            seen.push_back({at.layer_index, at.pool_index, pool_point_count(p)});
        },
        [&](PathLayer* l, int i) {
            EXPECT_EQ(cnta_layer(c, i), l);
            layers_done.push_back(i);
        }));
    ASSERT_EQ(seen.size(), 4u);
    const Seen want[] = {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 3}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].layer, want[i].layer) << i;
        EXPECT_EQ(seen[i].pool, want[i].pool) << i;
        EXPECT_EQ(seen[i].points, want[i].points) << i;
    }
    // The empty layer gets no visit, yet its hook is called, so index 2 is in the list.
    EXPECT_EQ(layers_done, (std::vector<int>{0, 1, 2}));

    // A visit answering false stops the walk before the next pool and the
    // hook of its layer.
    int visits = 0;
    layers_done.clear();
    EXPECT_FALSE(cnta_each_pool(
        c, [&](PointPool*) { return ++visits < 3; }, [&](PathLayer*, int i) { layers_done.push_back(i); }));
    // The third visit is the first pool of layer 1: layer 0 was finished and had its hook, layer 1
    // was not.
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(layers_done, (std::vector<int>{0}));

    // A null container counts as a completed walk: true, without a visit.
    EXPECT_TRUE(cnta_each_pool(nullptr, [&](PointPool*) { ADD_FAILURE(); }));
    cnta_free(c);
}
