// The outline commands: splitting by layers, dissolving into elements,
// cutting by lines, weeding lines, the container helpers, and the contour
// command driven with filled settings.
#include "objcmd_fixture.h"

#include "document/group.h"
#include "document/objcmd.h"
#include "document/outlinecmd.h"
#include "geometry/cntacmd.h"

#include <algorithm>

using namespace objcmd_test;

namespace {

// The tests compare the document before and after a command through two helpers. Both leave out
// group members, so a group counts as one object here, while doc.object_count includes its
// members.
class OutlineCmd : public ObjFixture {
  protected:
    // The top-level objects of the document in list order.
    std::vector<DocObject*> objects()
    {
        std::vector<DocObject*> v;
        for (DocObject* o = doc.first_object; o; o = o->next)
            if (!(o->flags & OBJF_MEMBER)) v.push_back(o);
        return v;
    }
    // The dumps are joined in list order, so a changed order or number of objects shows up as well
    // as a changed object.
    std::string all_dumps()
    {
        std::string s;
        for (DocObject* o : objects()) s += dump(o);
        return s;
    }
};

TEST_F(OutlineCmd, SplittingByLayersGivesOneObjectPerLayerInItsColour)
{
    const ColorSpec red = colour_named("Rot", 0xFF0000), blue = colour_named("Blau", 0xFF),
                    green = colour_named("Gruen", 0xFF00);
    // Layer coordinates are relative to the object's place at (50, 60). The second layer, 10 to 12
    // by 0 to 6, is therefore expected at 60 to 62 by 60 to 66.
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 4, 4)}, red), layer_of({rect_ring(10, 0, 12, 6)}, blue),
                                   layer_of({rect_ring(20, 2, 25, 3)}, green)},
                                  50, 60);
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    ASSERT_EQ(geo_split_by_layers(&doc, o), 0);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 3u);
    const char* names[] = {"Rot", "Blau", "Gruen"};
    const Rings expected[] = {{rect_ring(50, 60, 54, 64)}, {rect_ring(60, 60, 62, 66)}, {rect_ring(70, 62, 75, 63)}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(objs[i]->color_spec.name, names[i]);
        // A piece carries its colour twice, in the object and in its single layer; the name is
        // checked on the object.
        ASSERT_EQ(cnta_layer_count(objs[i]->outline), 1);
        EXPECT_LT(xor_area(drawn(objs[i]), expected[i]), 1e-6) << "each piece stays where it was";
        EXPECT_EQ(objs[i]->opmask & OPM_COLOR, 0u);
    }
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(all_dumps(), before) << "one step brings back the original";
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(objects().size(), 3u);
}

// An "8"-like outer loop with two holes and an "O" with one: two objects,
// each with its holes.
TEST_F(OutlineCmd, DissolvingKeepsHolesWithTheirOuterLoop)
{
    const ColorSpec black = colour_named("Schwarz", 0);
    // Two outer loops of 10 by 20: the first holds two holes of 6 by 6, the second one hole of 6
    // by 16. Dissolving must give one object of three pools and one of two.
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 10, 20), rect_ring(2, 2, 8, 8), rect_ring(2, 12, 8, 18),
                                             rect_ring(20, 0, 30, 20), rect_ring(22, 2, 28, 18)},
                                            black)},
                                  0, 0);
    sel_add(&doc, o, 1, 0);
    ASSERT_EQ(geo_dissolve_elements(&doc, o), 0);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 2u);
    std::vector<int> pools;
    for (DocObject* p : objs) pools.push_back(cnta_query(p->outline, CNTAQ_POOLS, nullptr));
    // The counts are sorted because the order in which the two objects come out is not part of
    // what is tested.
    std::sort(pools.begin(), pools.end());
    EXPECT_EQ(pools, (std::vector<int>{2, 3}));
    Rings all;
    for (DocObject* p : objs)
        for (const Ring& r : drawn(p)) all.push_back(r);
    // The holes count against their loops: 200 - 72 leaves 128, 200 - 96 leaves 104, together 232.
    // A hole that lost its outer loop would change the sum.
    EXPECT_NEAR(area(all), 200 - 72 + 200 - 96, 1e-6);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(objects().size(), 1u);
}

TEST_F(OutlineCmd, RefusalsOfTheSplittingCommands)
{
    // The square has a container with a single pool, so there is nothing to dissolve; the plain
    // vector object was created without any container.
    DocObject* single = square(0, 0, 5);
    DocObject* plain = obj_create(&doc, OBJ_VECTOR);
    // Both commands share one signature, so a table of function pointers covers them. The codes
    // are -10 for no document, -20 for no object, -30 for no container and -50 for a single pool;
    // each row spoils one argument only, so the code names its cause.
    const struct {
        const char* what;
        int32_t (*fn)(DocContext*, DocObject*);
        DocContext* d;
        DocObject* o;
        int32_t rc;
    } cases[] = {
        {"dissolve one pool", geo_dissolve_elements, &doc, single, -50},
        {"dissolve no object", geo_dissolve_elements, &doc, nullptr, -20},
        {"dissolve no document", geo_dissolve_elements, nullptr, single, -10},
        {"dissolve no container", geo_dissolve_elements, &doc, plain, -30},
        {"split no container", geo_split_by_layers, &doc, plain, -30},
        {"split no object", geo_split_by_layers, &doc, nullptr, -20},
        {"split no document", geo_split_by_layers, nullptr, single, -10},
    };
    const std::string before = all_dumps();
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.d, c.o), c.rc) << c.what;
    EXPECT_EQ(all_dumps(), before);
    // The count is still 0 after all the calls, so a refusal must come before an undo step is
    // opened.
    EXPECT_EQ(doc.undo->count, 0);
}

// Turns each pair into a path of its own with two points. The codes given in the pairs are
// ignored: the first point becomes PT_MOVE and the second PT_LINE.
PathLayer* lines_of(std::vector<std::pair<PathPoint, PathPoint>> lines)
{
    Rings rings;
    for (auto& l : lines) rings.push_back({{PT_MOVE, l.first.x, l.first.y}, {PT_LINE, l.second.x, l.second.y}});
    return layer_of(rings, ColorSpec{});
}

TEST_F(OutlineCmd, CuttingByLinesMakesOnePiecePerSide)
{
    // The lines are given in the object's own coordinates, so x = 5 and y = 4 cut the drawn square
    // at 45 and 54. They reach 1 beyond it on both sides. The pieces are two of 5 by 4 and two of
    // 5 by 6, which add up to 100.
    DocObject* o = square(40, 50, 10);
    const double area_before = area(drawn(o));
    // A vertical and a horizontal line through the middle: four pieces.
    ASSERT_EQ(geo_cut_object_by_lines(
                  &doc, o, lines_of({{{PT_MOVE, 5, -1}, {PT_LINE, 5, 11}}, {{PT_MOVE, -1, 4}, {PT_LINE, 11, 4}}}), 0),
              0);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 4u);
    Rings all;
    for (DocObject* p : objs) {
        const Rings r = drawn(p);
        all.insert(all.end(), r.begin(), r.end());
        EXPECT_TRUE(sel_is_selected(&doc, p));
    }
    EXPECT_NEAR(area(all), area_before, 1e-6);
    // The sum of the areas alone would not notice pieces that moved; comparing the region with the
    // whole square also fixes their place.
    EXPECT_LT(xor_area(all, {rect_ring(40, 50, 50, 60)}), 1e-6);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(objects().size(), 1u);
}

TEST_F(OutlineCmd, LinesThatMissLeaveTheObject)
{
    DocObject* o = square(0, 0, 10);
    const std::string before = all_dumps();
    // The line at y = 20 passes above the square, which ends at 10. The command answers 0 here
    // just as after a cut, so only the unchanged dump and the empty undo stack tell the two apart.
    EXPECT_EQ(geo_cut_object_by_lines(&doc, o, lines_of({{{PT_MOVE, 0, 20}, {PT_LINE, 10, 20}}}), 0), 0);
    EXPECT_EQ(all_dumps(), before);
    EXPECT_EQ(doc.undo->count, 0);
}

// ------------------------------------------------------------- helpers

OutlineContainer* container_of(std::vector<PathLayer*> layers)
{
    // The container takes the layers one by one, in the order given, and that order decides the
    // layer and pool indices the tests use. The tests free only the container afterwards, not the
    // layers.
    OutlineContainer* c = cnta_new(1);
    for (PathLayer* l : layers) cnta_append_layer(c, &l);
    return c;
}

// cnta_cut_line changes the container it is given and returns the other part as a new one, so
// after a cut there are two containers to free. Null means there was nothing to cut, and a line
// that merely touches the edge counts as that.
TEST_F(OutlineCmd, CutLineAnswersNullOutsideTheBox)
{
    OutlineContainer* c = container_of({layer_of({rect_ring(0, 0, 10, 10)}, ColorSpec{})});
    EXPECT_EQ(cnta_cut_line(c, {PT_MOVE, 0, 12}, {PT_LINE, 10, 12}), nullptr) << "above the box";
    EXPECT_EQ(cnta_cut_line(c, {PT_MOVE, 10, 0}, {PT_LINE, 10, 10}), nullptr) << "on its edge";
    // The two points only give the line's direction: running from x = 3 to 7, it still cuts the
    // square across its full width. Here c keeps y 0 to 4 and the returned container holds y 4 to
    // 10.
    OutlineContainer* far = cnta_cut_line(c, {PT_MOVE, 3, 4}, {PT_LINE, 7, 4});
    ASSERT_NE(far, nullptr);
    DRect near_box{}, far_box{};
    cnta_query(c, CNTAQ_BBOX, &near_box);
    cnta_query(far, CNTAQ_BBOX, &far_box);
    EXPECT_NEAR(near_box.top, 4, 1e-9);
    EXPECT_NEAR(far_box.bottom, 4, 1e-9);
    cnta_free(far);
    cnta_free(c);
}

// Weeding lines stop the gap short of every outline they cross; a line
// ending inside an outline keeps its last piece uncut.
TEST_F(OutlineCmd, WeedingLinesStopShortOfTheOutlines)
{
    // The square spans x 10 to 20 and the gap is 1. A line from 0 to 30 at y = 5 thus loses the
    // stretch from 9 to 21 and leaves two pieces. The line ending at 15 meets only one edge and
    // stays whole.
    OutlineContainer* c = container_of({layer_of({rect_ring(10, 0, 20, 10)}, ColorSpec{})});
    const struct {
        const char* what;
        PathPoint a, b;
        std::vector<double> xs;  // the pieces' ends along the line, in order
    } cases[] = {
        {"across", {PT_MOVE, 0, 5}, {PT_LINE, 30, 5}, {0, 9, 21, 30}},
        {"ending inside", {PT_MOVE, 0, 5}, {PT_LINE, 15, 5}, {0, 15}},
        {"missing", {PT_MOVE, 0, 20}, {PT_LINE, 30, 20}, {0, 30}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PathLayer* lines = lines_of({{k.a, k.b}});
        PathLayer* out = cnta_cut_lines(lines, c, 1.0);
        ASSERT_NE(out, nullptr);
        // The pieces of a line stay together in one pool as pairs of move and line, so four
        // numbers in xs stand for two pieces.
        ASSERT_EQ(layr_pool_count(out), 1);
        PointPool* p = layr_pool(out, 0);
        ASSERT_EQ(size_t(pool_point_count(p)), k.xs.size());
        for (size_t i = 0; i < k.xs.size(); ++i) {
            EXPECT_NEAR(pool_points(p)[i].x, k.xs[i], 1e-9) << i;
            EXPECT_NEAR(pool_points(p)[i].y, k.a.y, 1e-9) << i;
            EXPECT_EQ(pool_points(p)[i].code, i % 2 ? PT_LINE : PT_MOVE);
        }
        // The result is a layer of its own, so both it and the input lines are freed. The
        // container is used again by the next case and must come through the call unchanged.
        layr_free(out);
        layr_free(lines);
    }
    // A slanting line: the pieces lie on it.
    PathLayer* lines = lines_of({{{PT_MOVE, 0, 0}, {PT_LINE, 30, 10}}});
    PathLayer* out = cnta_cut_lines(lines, c, 1.0);
    // The line y = x / 3 enters the square at x = 10 and leaves it at x = 20, hence two pieces
    // with four ends. Where exactly the pieces stop is not checked, only that the ends lie on the
    // line.
    ASSERT_EQ(pool_point_count(layr_pool(out, 0)), 4);
    for (int i = 0; i < 4; ++i) {
        const PathPoint& q = pool_points(layr_pool(out, 0))[i];
        EXPECT_NEAR(q.y, q.x / 3, 1e-9);
    }
    layr_free(out);
    layr_free(lines);
    cnta_free(c);
}

TEST_F(OutlineCmd, ContainerHelpers)
{
    const ColorSpec a = colour_named("A", 1), b = colour_named("B", 2);
    OutlineContainer* c = container_of({layer_of({rect_ring(0, 0, 2, 2)}, a), layer_of({rect_ring(-1, -1, 4, 4)}, b),
                                        layer_of({rect_ring(-2, -2, 6, 6), rect_ring(1, 1, 1.5, 1.5)}, a)});
    int in_layer = -1;
    PathLayer* layer = nullptr;
    // Pools are numbered through all layers: 0 and 1 are the single pools of the first two layers,
    // 2 and 3 belong to the third. Pool 3 is thus the one at position 1 in layer 2, and 4 is past
    // the end.
    EXPECT_EQ(cnta_get_pool(c, 3, &in_layer, &layer), layr_pool(cnta_layer(c, 2), 1));
    EXPECT_EQ(in_layer, 1);
    EXPECT_EQ(layer, cnta_layer(c, 2));
    EXPECT_EQ(cnta_get_pool(c, 4, nullptr, nullptr), nullptr);
    // The colours run A, B, A. Only direct neighbours are merged by this call, so the two A layers
    // stay apart until cnta_merge_same_colour.
    EXPECT_EQ(cnta_merge_adjacent_colour(c), 0);
    EXPECT_EQ(cnta_layer_count(c), 3) << "no neighbours of one colour";
    // The level counts the outlines around a pool across all layers, not just its own. The
    // smallest square, 1 to 1.5, lies inside the other three and gets 3; the largest lies in none
    // and gets 0.
    ASSERT_EQ(cnta_set_nesting(c, 0.01), 0);
    EXPECT_EQ(cnta_get_pool(c, 0, nullptr, nullptr)->level, 2) << "inside the 4 and the 6 square";
    EXPECT_EQ(cnta_get_pool(c, 2, nullptr, nullptr)->level, 0);
    EXPECT_EQ(cnta_get_pool(c, 3, nullptr, nullptr)->level, 3);
    // Reversing brings the layer with two pools to the front. Merging by colour then adds the
    // other A pool to it, which makes three, and leaves B as the second layer.
    EXPECT_EQ(cnta_reverse_layers(c), 0);
    EXPECT_EQ(layr_pool_count(cnta_layer(c, 0)), 2);
    EXPECT_EQ(cnta_merge_same_colour(c), 0);
    ASSERT_EQ(cnta_layer_count(c), 2);
    EXPECT_EQ(layr_pool_count(cnta_layer(c, 0)), 3);
    EXPECT_EQ(cnta_divide_coords(c, 2), 0);
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    // The largest square reached 6 on the right, and dividing by 2 brings it to 3.
    EXPECT_NEAR(box.right, 3, 1e-9);
    // This merge ignores the colours. With a single layer left, merging by colour has nothing to
    // work on and answers -20, unlike the -10 for a missing container.
    cnta_merge_layers(c);
    EXPECT_EQ(cnta_layer_count(c), 1);
    EXPECT_EQ(cnta_merge_same_colour(c), -20);
    EXPECT_EQ(cnta_merge_same_colour(nullptr), -10);
    EXPECT_EQ(cnta_divide_coords(nullptr, 2), -10);
    cnta_free(c);
}

// --------------------------------------------------------------- contour

ContourSettings settings(DocContext* doc, uint32_t flags, std::vector<double> d)
{
    // The vector d must hold at least five distances, because the loop reads five without
    // checking. Entry 0 stays zero, as the distances start at entry 1. The colour names K0 to K4
    // let a test trace a contour back to its distance.
    ContourSettings s{};
    s.context = doc;
    s.flags = flags;
    s.corner_angle = 40;
    for (size_t i = 0; i < 5; ++i) {
        s.entries[i + 1].distance = d[i];
        s.entries[i + 1].colour = colour_named(("K" + std::to_string(i)).c_str(), uint32_t(0x10 * i));
    }
    return s;
}

TEST_F(OutlineCmd, TheContourAttributeTakesTheSortedDistances)
{
    // Distances are sorted upwards and zeros fall away, so 2, 0, 5, 0, 1 becomes 1, 2, 5. A value
    // of 0.0004 counts as zero, while -1 is kept and sorts first. With no distance left the
    // contour goes off and the mode is 1, even without CONT_ORIGINAL.
    const struct {
        uint32_t flags;
        std::vector<double> in, out;
        int16_t on, mode;
    } cases[] = {
        {CONT_ADDITIONAL | CONT_ORIGINAL, {2, 0, 5, 0, 1}, {1, 2, 5, 0, 0}, 1, 1},
        {CONT_ADDITIONAL, {0.0004, -1, 0, 0, 3}, {-1, 3, 0, 0, 0}, 1, 0},
        {CONT_ADDITIONAL, {0, 0, 0, 0, 0.0004}, {0, 0, 0, 0, 0}, 0, 1},
    };
    for (const auto& k : cases) {
        DocObject* o = square(0, 0, 10);
        o->id = obj_new_id(&doc);
        const std::string before = dump(o);
        const ContourSettings s = settings(&doc, k.flags | CONT_CUT_CORNERS | CONT_MERGE, k.in);
        ASSERT_EQ(contour_apply(&doc, o, &s), 0);
        // Exact comparison is enough here, since the distances are only sorted and not computed.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(o->contour_dist[i], k.out[size_t(i)]) << i;
        EXPECT_EQ(o->contour_on, k.on);
        EXPECT_EQ(o->contour_mode, k.mode);
        EXPECT_EQ(o->contour_corner_limit, 1);
        EXPECT_EQ(o->contour_corner_angle, 40);
        EXPECT_EQ(o->flags2 & CONT_MERGE, CONT_MERGE);
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(dump(o), before);
        obj_unlink_free(&doc, o, 0, 1);
    }
}

// Contours as objects: the larger distances first (further back), the
// copy of the original in front; the original's attribute cleared.
TEST_F(OutlineCmd, ContoursAsObjectsLieBehindTheOriginal)
{
    DocObject* o = square(10, 10, 10);
    // The object starts with a contour of its own, so that the check further down for a cleared
    // attribute has something to find.
    o->contour_on = 1;
    o->contour_dist[0] = 3;
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    // The test square runs counter-clockwise, so its contours lie inside it:
    // every distance leaves a contour.
    const ContourSettings s = settings(&doc, CONT_ADDITIONAL | CONT_AS_OBJECTS, {2, 0, 4, 0, 1});
    ASSERT_EQ(contour_apply(&doc, o, &s), 0);
    const auto objs = objects();
    // The distances 2, 4 and 1 give one object each and the two zeros give none; the fourth object
    // is the original's copy.
    ASSERT_EQ(objs.size(), 4u);
    // The order, the colours and the kind of the objects.
    const char* colours[] = {"K2", "K0", "K4"};  // distances 4, 2 and 1
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(colours[i]);
        DocObject* k = objs[size_t(i)];
        EXPECT_TRUE(k->flags & OBJF_OUTLINE);
        EXPECT_EQ(k->type, OBJ_VECTOR);
        EXPECT_EQ(k->contour_on, 0);
        EXPECT_STREQ(k->color_spec.name, colours[i]);
        // The colour has to be in the layers too, not just in the object's own colour field.
        for (int l = 0; l < cnta_layer_count(k->outline); ++l)
            EXPECT_STREQ(cnta_layer(k->outline, l)->colour.name, colours[i]);
    }
    DocObject* front = objs[3];
    EXPECT_EQ(front->contour_on, 0);
    EXPECT_EQ(front->contour_mode, 1);
    EXPECT_EQ(front->contour_dist[0], 0);
    EXPECT_LT(xor_area(drawn(front), {rect_ring(10, 10, 20, 20)}), 1e-6);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(all_dumps(), before);
}

// A group draws its members, each with its own contour: its contour as an
// object is the contour of its outline as a whole, at the distance, the
// same as that of one outline object of the same geometry, and it stands
// at its own place. Undo, redo and undo bring back the group's members.
TEST_F(OutlineCmd, AGroupsContourAsAnObjectLiesAtTheDistanceAroundIt)
{
    for (double d : {1.0, 2.5, 4.0}) {
        SCOPED_TRACE(d);
        // The reference is a single object with both shapes, drawn at 30 to 40 by 20 to 30 and 44
        // to 54 by 20 to 26. The group built below has the same geometry from two members.
        DocObject* one = outline_object(
            {layer_of({rect_ring(0, 0, 10, 10), rect_ring(14, 0, 24, 6)}, colour_named("Schwarz", 0))}, 30, 20);
        const ContourSettings s = settings(&doc, CONT_ADDITIONAL | CONT_AS_OBJECTS, {d, 0, 0, 0, 0});
        sel_add(&doc, one, 1, 0);
        ASSERT_EQ(contour_apply(&doc, one, &s), 0);
        // The rings are copied out before the document is emptied, because the contour object is
        // freed with the rest. The undo stack is then reset so that its steps do not outlast the
        // objects they were recorded for.
        const Rings expected = world_rings(objects()[0]);
        while (doc.last_object) obj_unlink_free(&doc, doc.last_object, 0, 1);
        undo_reset(&doc);

        DocObject* a = square(30, 20, 10);
        DocObject* b = outline_object({layer_of({rect_ring(0, 0, 10, 6)}, colour_named("Schwarz", 0))}, 44, 20);
        sel_add(&doc, a, 1, 0);
        sel_add(&doc, b, 0, 0);
        ASSERT_EQ(grp_create(&doc, 0, -1), 0);
        DocObject* grp = doc.current_object;
        const std::string before = all_dumps();
        ASSERT_EQ(contour_apply(&doc, grp, &s), 0);
        const auto objs = objects();
        ASSERT_EQ(objs.size(), 2u);
        DocObject* k = objs[0];
        // Contours made member by member would belong to each shape separately; the comparison
        // with the single object tells whether the group was treated as one outline.
        EXPECT_LT(xor_area(world_rings(k), expected), 1e-6) << "the distance is applied to the whole";
        EXPECT_DOUBLE_EQ(k->x, k->frame.left) << "at its own place";
        EXPECT_DOUBLE_EQ(k->y, k->frame.bottom);
        const std::string made = all_dumps();
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(all_dumps(), before);
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(all_dumps(), made);
        EXPECT_EQ(doc.object_count, 4) << "the contour, the group and its two members";
        // A second undo after the redo checks that redo left the step usable and the members
        // recoverable.
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(all_dumps(), before);
        while (doc.last_object) {
            DocObject* o = doc.last_object;
            obj_unlink_free(&doc, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
        }
        undo_reset(&doc);
    }
}

// A contour command that changes nothing (no contour to make, the
// attribute as it was) records no step and leaves the modified mark.
TEST_F(OutlineCmd, AContourThatChangesNothingIsNoStep)
{
    // In the first case there is a distance of 3 but no CONT_ADDITIONAL to ask for it; in the
    // second the request is there but no distance. The third sets an attribute the object already
    // has.
    const struct {
        const char* what;
        uint32_t flags;
        std::vector<double> d;
    } cases[] = {
        {"as objects alone", CONT_AS_OBJECTS, {3, 0, 0, 0, 0}},
        {"as objects, all distances 0", CONT_AS_OBJECTS | CONT_ADDITIONAL, {0, 0, 0, 0, 0}},
        {"the attribute as it is", CONT_ORIGINAL, {0, 0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* o = square(10, 10, 10);
        o->id = obj_new_id(&doc);
        sel_add(&doc, o, 1, 0);
        // Building the object may have set the mark, so it is cleared here; if it is set at the
        // end, contour_apply did it.
        doc.doc_flags &= ~uint32_t(DOC_MODIFIED);
        const ContourSettings s = settings(&doc, k.flags | CONT_CUT_CORNERS, k.d);
        // The settings carry an angle of 40. Giving it to the object beforehand keeps the angle
        // from counting as a change.
        o->contour_corner_angle = s.corner_angle;
        const std::string as_set = all_dumps();
        ASSERT_EQ(contour_apply(&doc, o, &s), 0);
        EXPECT_EQ(all_dumps(), as_set);
        EXPECT_EQ(doc.undo->count, 0);
        EXPECT_EQ(doc.doc_flags & DOC_MODIFIED, 0u);
        while (doc.last_object) obj_unlink_free(&doc, doc.last_object, 0, 1);
        undo_reset(&doc);
    }
}

TEST_F(OutlineCmd, TheContourCommandWithoutDialogChangesNothing)
{
    EXPECT_EQ(contour_cmd(nullptr), -10);
    EXPECT_EQ(contour_cmd(&doc), -20);
    DocObject* o = square(0, 0, 10);
    sel_add(&doc, o, 1, 0);
    const std::string before = dump(o);
    // The click is queued first because contour_cmd opens the dialog and returns only after it has
    // closed. A cancelled dialog gives 0 here, not an error code.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(contour_cmd(&doc), 0) << "the dialog answers cancel";
    EXPECT_EQ(dump(o), before);
    ContourSettings s{}, t{};
    contour_settings_of(&doc, o, &s);
    EXPECT_EQ(contour_copy_settings(&s, &t), 1);
    EXPECT_EQ(contour_copy_settings(nullptr, &t), 0);
    // This comes after the refused copy from null, so it also shows that the refusal left the
    // flags copied before in place.
    EXPECT_EQ(t.flags, s.flags);
}

}  // namespace

// "Ecken abrunden" with contours as objects: the contour object's corners
// become fillets of the round-corners radius (5 mm by default).
TEST_F(OutlineCmd, RoundCornersRoundsTheContourObjects)
{
    for (bool round : {false, true}) {
        SCOPED_TRACE(round ? "rounded" : "sharp");
        // With the contour 2 inside, its sides are 36 long. Fillets of radius 5 take 10 from each
        // side, so all four fit with 26 of straight edge between them.
        DocObject* o = square(0, 0, 40);
        sel_add(&doc, o, 1, 0);
        const ContourSettings s = settings(
            &doc, CONT_ADDITIONAL | CONT_AS_OBJECTS | (round ? uint32_t(CONT_ROUND_CORNERS) : 0u), {2, 0, 0, 0, 0});
        ASSERT_EQ(contour_apply(&doc, o, &s), 0);
        const auto objs = objects();
        ASSERT_EQ(objs.size(), 2u);
        int arcs = 0;
        for (const Ring& r : world_rings(objs[0]))
            for (const PathPoint& p : r) arcs += pt_kind(p.code) == PT_ARC_MID;
        // An arc is stored as three points, and its middle one has the kind PT_ARC_MID. Counting
        // those counts the fillets, one per corner.
        EXPECT_EQ(arcs, round ? 4 : 0);
        for (DocObject* k : objs) obj_unlink_free(&doc, k, 0, 1);
    }
}

// Contours as objects beside an object shown as its frame only (a traced
// bitmap faded after vectorising): the frame drawn after the command,
// through the window's point sinks, reaches no collector's freed layer
// or path.
TEST_F(OutlineCmd, AFrameDrawnAfterContoursAsObjectsReachesNoFreedPath)
{
    DocObject* faded = square(60, 10, 20);
    obj_set_frameonly(&doc, faded, 1, 0);
    ASSERT_TRUE(faded->flags & OBJF_FRAMEONLY);
    DocObject* o = square(10, 10, 10);
    // Only the second square is selected, so the faded one takes no part in the command and is
    // merely drawn afterwards.
    sel_add(&doc, o, 1, 0);
    const ContourSettings s = settings(&doc, CONT_ADDITIONAL | CONT_AS_OBJECTS, {2, 0, 0, 0, 0});
    ASSERT_EQ(contour_apply(&doc, o, &s), 0);
    // Nothing is compared after drawing: the test passes if both draws return. A stale pointer
    // would show as a crash or as a report from a memory checker.
    obj_draw(&doc, faded, 1);
    obj_draw(&doc, faded, 1);
}
