// Outline conversion: objects turned into outline objects through the
// render stage's capture output (positions, merging of a selection, one
// undo step, refusals, allocation failures that leave everything as it
// was), and outline point files read back through the point-file reader.
#include "objcmd_fixture.h"

#include "core/tempfile.h"
#include "docfile/pointfile.h"
#include "exchange/logo.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace objcmd_test;

namespace {

class OutConv : public ObjFixture {};

// A rotated, stretched square converts into exactly the shape drawn: the
// corners worked out by hand, compared as regions in GEOS.
TEST_F(OutConv, ARotatedObjectConvertsIntoTheShapeItIsDrawnAs)
{
    DocObject* o = square(20, 30, 10);
    o->width = 20;  // stretched to 20 x 10
    o->rotation = 90;
    recompute(&doc, o);
    sel_add(&doc, o, 1, 0);
    ASSERT_EQ(geo_convert_to_outline(&doc, nullptr, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 1);
    EXPECT_EQ(o->type, OBJ_VECTOR);
    EXPECT_TRUE(o->flags & OBJF_OUTLINE);
    EXPECT_EQ(o->rotation, 0);
    // Turned a quarter about its reference point (20, 30): x 10..20, y 30..50.
    const Rings expected = {rect_ring(10, 30, 20, 50)};
    EXPECT_NEAR(area(world_rings(o)), 200, 1e-6);
    EXPECT_LT(xor_area(world_rings(o), expected), 1e-6);
    EXPECT_NEAR(o->x, 10, 1e-6);
    EXPECT_NEAR(o->y, 30, 1e-6);
    EXPECT_NEAR(o->width, 10, 1e-6);
    EXPECT_NEAR(o->height, 20, 1e-6);
    // Drawn again it gives the same shape.
    EXPECT_LT(xor_area(drawn(o), expected), 1e-6);
}

// Three selected objects become one holding the layers of all three in
// list order; the other two go; one undo step brings back all three as
// they were, and redo the merged object.
TEST_F(OutConv, ASelectionMergesIntoOneObjectInOneUndoStep)
{
    DocObject* a = square(10, 10, 5, colour_named("Rot", 0xFF0000));
    DocObject* b = square(30, 40, 5, colour_named("Blau", 0x0000FF));
    DocObject* c = square(50, 20, 5, colour_named("Rot", 0xFF0000));
    const std::string before = dump(a) + dump(b) + dump(c);
    const int32_t ids[3] = {a->id, b->id, c->id};
    for (DocObject* o : {a, b, c}) sel_add(&doc, o, 0, 0);
    ASSERT_EQ(geo_convert_to_outline(&doc, nullptr, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 1);
    ASSERT_EQ(doc.object_count, 1);
    DocObject* m = doc.first_object;
    EXPECT_EQ(m, a) << "the head of the selection becomes the outline object";
    EXPECT_NE(m->id, ids[0]) << "with an id of its own";
    ASSERT_EQ(cnta_layer_count(m->outline), 3);
    EXPECT_STREQ(cnta_layer(m->outline, 0)->colour.name, "Rot");
    EXPECT_STREQ(cnta_layer(m->outline, 1)->colour.name, "Blau");
    EXPECT_NEAR(m->x, 10, 1e-9);
    EXPECT_NEAR(m->y, 10, 1e-9);
    EXPECT_NEAR(m->width, 45, 1e-9);
    EXPECT_NEAR(m->height, 35, 1e-9);
    const Rings expected = {rect_ring(10, 10, 15, 15), rect_ring(30, 40, 35, 45), rect_ring(50, 20, 55, 25)};
    EXPECT_LT(xor_area(world_rings(m), expected), 1e-6);
    const std::string after = dump(m);

    ASSERT_EQ(undo_undo(&doc), 0);
    ASSERT_EQ(doc.object_count, 3);
    std::string restored;
    for (int32_t id : ids) {
        DocObject* o = obj_find(&doc, id);
        ASSERT_NE(o, nullptr);
        restored += dump(o);
    }
    EXPECT_EQ(restored, before);
    ASSERT_EQ(undo_redo(&doc), 0);
    ASSERT_EQ(doc.object_count, 1);
    EXPECT_EQ(dump(doc.first_object), after);
}

TEST_F(OutConv, WithZeroOriginThePointsKeepTheirPlace)
{
    DocObject* o = square(20, 30, 10);
    doc.doc_flags |= DOC_ALL_FRAMES;  // the view of frames converts all the same
    o->flags |= OBJF_FRAMEONLY;
    ASSERT_EQ(geo_convert_to_outline(&doc, o, 0, GEO_OUTLINE_MARK | GEO_NO_UNDO, 1, 0, 0, 0), 1);
    EXPECT_EQ(o->x, 0);
    EXPECT_EQ(o->y, 0);
    DRect box{};
    cnta_query(o->outline, CNTAQ_BBOX, &box);
    EXPECT_NEAR(box.left, 20, 1e-9);
    EXPECT_NEAR(box.bottom, 30, 1e-9);
    EXPECT_LT(xor_area(drawn(o), {rect_ring(20, 30, 30, 40)}), 1e-6);
}

TEST_F(OutConv, NeighbouringLayersOfOneColourAreMerged)
{
    const ColorSpec red = colour_named("Rot", 0xFF0000), blue = colour_named("Blau", 0xFF);
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 1, 1)}, red), layer_of({rect_ring(2, 0, 3, 1)}, red),
                                   layer_of({rect_ring(4, 0, 5, 1)}, blue), layer_of({rect_ring(6, 0, 7, 1)}, red)},
                                  0, 0);
    ASSERT_EQ(geo_convert_to_outline(&doc, o, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 1);
    ASSERT_EQ(cnta_layer_count(o->outline), 3);
    EXPECT_EQ(layr_pool_count(cnta_layer(o->outline, 0)), 2);
    EXPECT_STREQ(cnta_layer(o->outline, 2)->colour.name, "Rot");
}

// Refusals leave the object exactly as it was.
TEST_F(OutConv, RefusalsChangeNothing)
{
    DocObject* o = square(5, 5, 4);
    o->opmask |= OPM_OUTLINE;
    const std::string before = dump(o);
    EXPECT_EQ(geo_convert_to_outline(&doc, o, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 0) << "the object refuses";
    EXPECT_EQ(dump(o), before);
    EXPECT_EQ(geo_convert_to_outline(&doc, nullptr, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 0) << "nothing selected";
    EXPECT_EQ(geo_convert_to_outline(nullptr, o, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 0);
    EXPECT_EQ(doc.undo->count, 0);
    EXPECT_EQ(geo_convert_to_outline(&doc, o, 0, GEO_OUTLINE_MARK | GEO_ANY_OBJECT, 0, 0, 0, 0), 1)
        << "unless any object is asked for";
}

// Memory for the capture running out at any step refuses the conversion;
// the object and the undo stack stay as they were.
TEST_F(OutConv, AFailedCaptureAllocationLeavesTheObjectUnchanged)
{
    const ColorSpec red = colour_named("Rot", 0xFF0000), blue = colour_named("Blau", 0xFF);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE("allocation " + std::to_string(step));
        DocObject* o =
            outline_object({layer_of({rect_ring(0, 0, 1, 1)}, red), layer_of({rect_ring(2, 0, 3, 1)}, blue)}, 7, 8);
        const std::string before = dump(o);
        const int32_t entries = doc.undo->count;
        geo_capture_fail_at(step);
        EXPECT_EQ(geo_convert_to_outline(&doc, o, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 0);
        geo_capture_fail_at(0);
        EXPECT_EQ(dump(o), before);
        EXPECT_EQ(doc.undo->count, entries);
        obj_unlink_free(&doc, o, 0, 1);
    }
}

// A group converts into the outlines of its members as they are drawn.
TEST_F(OutConv, AGroupConvertsIntoItsMembersOutlines)
{
    DocObject* a = square(10, 10, 10);
    DocObject* b = square(30, 15, 5);
    sel_add(&doc, a, 0, 0);
    sel_add(&doc, b, 0, 0);
    ASSERT_EQ(grp_create(&doc, 0, -1), 0);
    DocObject* g = doc.current_object;
    ASSERT_EQ(g->type, OBJ_GROUP);
    g->width *= 2;  // the group stretched to twice its width from its left edge
    recompute(&doc, g);
    grp_update_members(&doc, g);
    ASSERT_EQ(geo_convert_to_outline(&doc, g, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0), 1);
    EXPECT_EQ(doc.object_count, 1) << "the members went with the group";
    const Rings expected = {rect_ring(10, 10, 30, 20), rect_ring(50, 15, 60, 20)};
    EXPECT_LT(xor_area(world_rings(g), expected), 1e-6);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(doc.object_count, 3);
}

// ------------------------------------------------------------ point files

struct ReadBack {
    LgoLayout layout{};
    std::vector<GlyphPoint> points;
    std::vector<LgoPathEntry> paths;
};

ReadBack read_back(const std::string& name)
{
    ReadBack r;
    const std::string path = std::string(app_dir_table[DIR_TEMP]) + name;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    EXPECT_EQ(logo_parse_layout(bytes.data(), bytes.size(), bytes.size(), &r.layout, &why), 0) << why;
    r.points.resize(size_t(r.layout.point_count));
    logo_decode_points(r.layout, bytes.data() + r.layout.data_offset, 0, r.layout.point_count, r.points.data());
    for (int i = 0; i < r.layout.path_count; ++i) {
        LgoPathEntry e{};
        logo_path_entry_decode(bytes.data() + r.layout.index_offset + i * LOGO_PATH_ENTRY_SIZE, &e);
        r.paths.push_back(e);
    }
    return r;
}

TEST_F(OutConv, TheOutlineFileReadsBackWithItsLoopTable)
{
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 10, 10), rect_ring(2, 2, 4, 4)}, colour_named("A", 0)),
                                   layer_of({rect_ring(20, 0, 25, 5)}, colour_named("B", 0xFF))},
                                  100, 50);
    char name[LOGO_NAME_MAX] = "";
    ASSERT_EQ(geo_write_outline_file(&doc, o, name, GEO_FILE_1024, 0, 0, 0, 0), 1);
    EXPECT_STREQ(geo_last_outline_file(), name);
    const ReadBack r = read_back(name);
    EXPECT_EQ(r.layout.version, LOGO_VERSION_POINTS);
    ASSERT_EQ(r.layout.point_count, 15);
    ASSERT_EQ(r.paths.size(), 3u) << "one loop record per path";
    EXPECT_EQ(r.paths[1].count, 5);
    EXPECT_FLOAT_EQ(r.paths[1].min_x, 2);
    EXPECT_FLOAT_EQ(r.paths[2].max_x, 25);
    EXPECT_EQ(r.points[0].code & 0xF, PT_MOVE);
    EXPECT_EQ(r.points[4].code & 0xF, PT_LINE);
    EXPECT_FLOAT_EQ(r.points[10].x, 20);
    doc_remove_tempfile(name);
}

// Layout 512: repeated points and lone moves go, a counter-clockwise loop
// starts with the direction mark 129.
TEST_F(OutConv, TheSmallLayoutMarksLoopDirections)
{
    Ring ccw = rect_ring(0, 0, 10, 10);
    Ring cw(ccw.rbegin(), ccw.rend());
    cw.front().code = PT_MOVE;
    cw.back().code = PT_LINE;
    for (PathPoint& p : cw) p.x += 20;
    DocObject* o = outline_object({layer_of({ccw, cw, Ring{{PT_MOVE, 40, 0}}}, colour_named("A", 0))}, 0, 0);
    char name[LOGO_NAME_MAX] = "";
    ASSERT_EQ(geo_write_outline_file(&doc, o, name, 0, 1, 1, 0, 1), 1);
    const std::string path = std::string(app_dir_table[DIR_TEMP]) + name;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size_t(VECFILE_HEADER_SIZE + 10 * PATHPOINT_STORED_SIZE)) << "the lone move was dropped";
    auto code = [&](int i) {
        return int32_t(get_le32(bytes.data() + VECFILE_HEADER_SIZE + i * PATHPOINT_STORED_SIZE));
    };
    EXPECT_EQ(code(0), 129);
    EXPECT_EQ(code(5), 1);
    EXPECT_EQ(code(9), PT_LINE);
    doc_remove_tempfile(name);
}

TEST_F(OutConv, NothingDrawnWritesNoFile)
{
    DocObject* o = outline_object({layer_of({Ring{{PT_MOVE, 1, 1}}}, colour_named("A", 0))}, 0, 0);
    char name[LOGO_NAME_MAX] = "x";
    EXPECT_EQ(geo_write_outline_file(&doc, o, name, GEO_FILE_1024, 0, 1, 0, 0), 0);
    EXPECT_STREQ(name, "x");
}

}  // namespace
