// Groups: the group's place and reference size, the member chain, the
// world geometry of the members kept through grouping, moving, scaling,
// rotating and ungrouping, members without width, nesting, counting, and
// the undo records of grouping and ungrouping.
#include "objcmd_fixture.h"

#include "document/group.h"
#include "document/objtype.h"
#include "ui/floorserve.h"

using namespace objcmd_test;

namespace {

class Group : public ObjFixture {
  protected:
    DocObject* group_of(std::vector<DocObject*> objs)
    {
        sel_clear(&doc, 0);
        for (DocObject* o : objs) sel_add(&doc, o, 0, 0);
        EXPECT_EQ(grp_create(&doc, GRP_UNDO, -1), 0);
        return doc.current_object;
    }
    // The rings of several objects as drawn.
    Rings drawn_all(std::vector<DocObject*> objs)
    {
        Rings all;
        for (DocObject* o : objs) {
            const Rings r = drawn(o);
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    }
    // How far the corners of two sets of rings lie apart: for every ring
    // of one, the farthest of its corners from the nearest corner of the
    // other's ring of the same place (a mirrored ring may start at another
    // corner); infinity when the forms differ.
    static double distance(const Rings& a, const Rings& b)
    {
        if (a.size() != b.size()) return 1e300;
        double d = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].size() != b[i].size()) return 1e300;
            for (const Ring* r : {&a[i], &b[i]}) {
                const Ring& other = r == &a[i] ? b[i] : a[i];
                for (const PathPoint& p : *r) {
                    double best = 1e300;
                    for (const PathPoint& q : other) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
                    d = std::max(d, best);
                }
            }
        }
        return d;
    }
};

TEST_F(Group, TheGroupSitsAtItsMembersBox)
{
    DocObject* a = outline_object({layer_of({rect_ring(0, 0, 10, 5)}, colour_named("A", 0))}, 5, 5);
    DocObject* b = outline_object({layer_of({rect_ring(0, 0, 10, 10)}, colour_named("A", 0))}, 20, 10);
    DocObject* g = group_of({a, b});
    ASSERT_EQ(g->type, OBJ_GROUP);
    EXPECT_EQ(g->x, 5);
    EXPECT_EQ(g->y, 5);
    EXPECT_EQ(g->width, 25);
    EXPECT_EQ(g->tail.group.ref_width, 25);
    EXPECT_EQ(g->height, 15);
    EXPECT_EQ(g->tail.group.ref_height, 15);
    EXPECT_EQ(b->x, 15);
    EXPECT_EQ(b->y, 5);
    EXPECT_TRUE(b->flags & OBJF_MEMBER);
    EXPECT_EQ(b->group_id, g->id);
    EXPECT_EQ(g->tail.group.first_member, a);
    EXPECT_EQ(g->tail.group.last_member, b);
    EXPECT_EQ(doc.selected_count, 1);
    EXPECT_EQ(grp_count_members(&doc, g), 2);
    EXPECT_EQ(grp_count_groups(&doc, 1), 1);
}

TEST_F(Group, RefusalsOfGrouping)
{
    DocObject* a = square(0, 0, 5);
    DocObject* b = square(10, 0, 5);
    sel_add(&doc, a, 0, 0);
    EXPECT_EQ(grp_create(&doc, GRP_UNDO, -1), -1) << "one object";
    sel_add(&doc, b, 0, 0);
    a->flags |= OBJF_LOCKED;
    b->flags |= OBJF_LOCKED;
    EXPECT_EQ(grp_create(&doc, GRP_UNDO, -1), -5) << "all locked";
    EXPECT_EQ(doc.object_count, 2);
    EXPECT_EQ(doc.undo->count, 0);
    // One locked object stays outside; the other is grouped alone.
    b->flags &= ~uint32_t(OBJF_LOCKED);
    EXPECT_EQ(grp_create(&doc, GRP_UNDO, -1), 0);
    EXPECT_FALSE(a->flags & OBJF_MEMBER);
    EXPECT_TRUE(b->flags & OBJF_MEMBER);
}

// Every member keeps its place on the page through grouping and
// ungrouping, and follows the group's move, scale and rotation: what the
// group draws before ungrouping is what its members draw afterwards.
TEST_F(Group, UngroupingKeepsEveryMembersWorldGeometry)
{
    const struct {
        const char* what;
        double dx, dy, width_scale, height_scale, rotation, slant;
        int16_t mirror_x, mirror_y;
    } cases[] = {
        {"as made", 0, 0, 1, 1, 0, 0, 0, 0},
        {"moved", 12.5, -3.25, 1, 1, 0, 0, 0, 0},
        {"scaled", 0, 0, 2, 0.5, 0, 0, 0, 0},
        {"rotated", 0, 0, 1, 1, 30, 0, 0, 0},
        {"scaled and rotated", 4, 4, 1.5, 3, -75, 0, 0, 0},
        {"slanted", 0, 0, 1, 1, 0, 20, 0, 0},
        {"mirrored", 0, 0, 1, 1, 0, 0, 1, 0},
        {"mirrored up and down", 0, 0, 1, 1, 0, 0, 0, 1},
        {"mirrored both ways, scaled and rotated", 3, 1, 2, 0.75, 40, 0, 1, 1},
        {"mirrored, slanted and rotated", 0, 0, 1, 1, 25, 15, 1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* a = outline_object({layer_of({rect_ring(0, 0, 10, 5)}, colour_named("A", 0))}, 5, 5);
        DocObject* b =
            outline_object({layer_of({rect_ring(0, 0, 4, 8), rect_ring(1, 1, 2, 2)}, colour_named("B", 0))}, 20, 10);
        b->rotation = 15;
        recompute(&doc, b);
        const Rings before = drawn_all({a, b});
        DocObject* g = group_of({a, b});
        EXPECT_LT(distance(drawn(g), before), 1e-9) << "grouped";

        g->x += k.dx;
        g->y += k.dy;
        g->width *= k.width_scale;
        g->height *= k.height_scale;
        g->rotation = k.rotation;
        g->slant = k.slant;
        g->mirror_x = k.mirror_x;
        g->mirror_y = k.mirror_y;
        recompute(&doc, g);
        grp_update_members(&doc, g);
        const Rings placed = drawn(g);
        ASSERT_EQ(grp_ungroup(&doc, g, 0), 0);
        EXPECT_FALSE(a->flags & OBJF_MEMBER);
        EXPECT_EQ(b->group_id, 0);
        EXPECT_EQ(doc.selected_count, 2);
        EXPECT_LT(distance(drawn_all({a, b}), placed), 1e-9) << "ungrouped";
        EXPECT_GT(a->height, 0);
        EXPECT_GT(b->height, 0);
        EXPECT_GT(a->width, 0);
        obj_unlink_free(&doc, a, 0, 1);
        obj_unlink_free(&doc, b, 0, 1);
    }
}

// A text member released from a group scaled to twice its size is
// rescaled by the text row, from its frame to one twice as high.
TEST_F(Group, ATextMemberIsRescaledByTheTextRow)
{
    static DocObject* seen;
    static DRect saved, frame;
    static int16_t edge, anchor;
    seen = nullptr;
    DocObject* t = make(OBJ_TEXT, 3);
    DocObject* b = square(20, 10, 5);
    const DRect before = t->frame;
    DocObject* g = group_of({t, b});
    g->width *= 2;
    g->height *= 2;
    recompute(&doc, g);
    grp_update_members(&doc, g);
    ObjTypeClass row = obj_type_class(OBJ_TEXT);
    row.scale_to_frame = [](DocObject* o, const DRect& s, const DRect& f, int16_t e, int16_t a) {
        seen = o, saved = s, frame = f, edge = e, anchor = a;
    };
    obj_type_register(OBJ_TEXT, &row);
    const int32_t rc = grp_ungroup(&doc, g, 0);
    floors_serve_document();
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(seen, t);
    EXPECT_DOUBLE_EQ(saved.top - saved.bottom, before.top - before.bottom);
    EXPECT_NEAR(frame.top - frame.bottom, 2 * (saved.top - saved.bottom), 1e-9);
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(anchor, 0);
}

// A member without width (a vertical stroke) is released as an ordinary
// object: visible, selectable, at its place.
TEST_F(Group, AMemberWithoutWidthIsReleasedAsAnOrdinaryObject)
{
    DocObject* line = outline_object({layer_of({Ring{{PT_MOVE, 0, 0}, {PT_LINE, 0, 10}}}, colour_named("A", 0))}, 3, 4);
    ASSERT_EQ(line->width, 0);
    DocObject* b = square(20, 10, 5);
    DocObject* g = group_of({line, b});
    g->x += 10;
    recompute(&doc, g);
    grp_update_members(&doc, g);
    ASSERT_EQ(grp_ungroup(&doc, g, 1), 0);
    EXPECT_FALSE(line->flags & (OBJF_MEMBER | OBJF_HIDDEN));
    EXPECT_EQ(line->group_id, 0);
    EXPECT_TRUE(sel_is_selected(&doc, line));
    EXPECT_NEAR(line->x, 13, 1e-9);
    EXPECT_NEAR(line->y, 4, 1e-9);
    EXPECT_EQ(grp_count_groups(&doc, 0), 0);
    const Rings r = drawn(line);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0][1].y - r[0][0].y, 10, 1e-9);
}

// Ungrouping a mirrored or distorted group asks first: "no" keeps the
// group whole with what it carries, "yes" clears it and dissolves the group.
TEST_F(Group, UngroupingAsksBeforeDistortionsAreLost)
{
    const struct {
        const char* what;
        int16_t DocObject::*field;
    } cases[] = {
        {"mirrored across", &DocObject::mirror_x},
        {"mirrored up and down", &DocObject::mirror_y},
        {"free form", &DocObject::freeform},
        {"perspective", &DocObject::perspective},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* a = square(0, 0, 5);
        DocObject* b = square(10, 0, 5);
        DocObject* g = group_of({a, b});
        g->*c.field = 1;
        xvt_headless_clear_shown();
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        EXPECT_EQ(grp_ungroup(&doc, g, 1), -1);
        EXPECT_EQ(xvt_headless_shown().size(), 1u) << "the question was asked once";
        EXPECT_EQ(g->*c.field, 1);
        EXPECT_EQ(grp_count_groups(&doc, 0), 1);
        EXPECT_TRUE(a->flags & OBJF_MEMBER);

        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
        EXPECT_EQ(grp_ungroup(&doc, g, 1), 0);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_EQ(grp_count_groups(&doc, 0), 0);
        EXPECT_FALSE(a->flags & OBJF_MEMBER);
    }
    // Nothing to lose: no question.
    DocObject* g = group_of({square(0, 0, 5), square(10, 0, 5)});
    xvt_headless_clear_shown();
    EXPECT_EQ(grp_ungroup(&doc, g, 1), 0);
    EXPECT_TRUE(xvt_headless_shown().empty());
}

TEST_F(Group, NestedGroupsUngroupOneLevelAtATime)
{
    DocObject* a = square(0, 0, 5);
    DocObject* b = square(10, 0, 5);
    DocObject* c = square(20, 0, 5);
    DocObject* inner = group_of({a, b});
    DocObject* outer = group_of({inner, c});
    EXPECT_EQ(grp_count_members(&doc, outer), 4);
    EXPECT_TRUE(outer->flags & OBJF_HAS_GROUP);
    ASSERT_EQ(grp_ungroup_command(&doc), 0);
    EXPECT_FALSE(inner->flags & OBJF_MEMBER);
    EXPECT_EQ(inner->type, OBJ_GROUP);
    EXPECT_TRUE(a->flags & OBJF_MEMBER) << "still a member of the inner group";
    EXPECT_EQ(grp_count_groups(&doc, 0), 1);
    EXPECT_LT(xor_area(drawn(inner), {rect_ring(0, 0, 5, 5), rect_ring(10, 0, 15, 5)}), 1e-9);
}

TEST_F(Group, GroupingAndUngroupingAreUndoneAndRedone)
{
    DocObject* a = square(0, 0, 5);
    DocObject* b = square(10, 3, 5);
    const std::string before = dump(a) + dump(b);
    const int32_t ida = a->id, idb = b->id;
    DocObject* g = group_of({a, b});
    const int32_t gid = g->id;
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(obj_find(&doc, gid), nullptr);
    EXPECT_EQ(dump(obj_find(&doc, ida)) + dump(obj_find(&doc, idb)), before);
    EXPECT_EQ(doc.selected_count, 2);
    ASSERT_EQ(undo_redo(&doc), 0);
    g = obj_find(&doc, gid);
    ASSERT_NE(g, nullptr) << "the same group id again";
    EXPECT_EQ(g->tail.group.member_count, 2);

    g->rotation = 30;
    recompute(&doc, g);
    grp_update_members(&doc, g);
    const Rings placed = drawn(g);
    const std::string grouped = dump(g) + dump(obj_find(&doc, ida)) + dump(obj_find(&doc, idb));
    sel_clear(&doc, 0);
    sel_add(&doc, g, 1, 0);
    ASSERT_EQ(grp_ungroup_command(&doc), 0);
    EXPECT_EQ(obj_find(&doc, gid), nullptr);
    EXPECT_NEAR(obj_find(&doc, ida)->rotation, 30, 1e-12) << "the rotation folded into the member";
    ASSERT_EQ(undo_undo(&doc), 0);
    g = obj_find(&doc, gid);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(dump(g) + dump(obj_find(&doc, ida)) + dump(obj_find(&doc, idb)), grouped);
    EXPECT_EQ(doc.current_object, g);
    EXPECT_LT(xor_area(drawn(g), placed), 1e-9);
    EXPECT_EQ(doc.current_object, g);
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(obj_find(&doc, gid), nullptr);
    EXPECT_FALSE(obj_find(&doc, ida)->flags & OBJF_MEMBER);
}

// Without a group selected the command dissolves what the current object
// carries: an outline object splits into its layers.
TEST_F(Group, UngroupOnAnOutlineObjectSplitsItsLayers)
{
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 4, 4)}, colour_named("A", 0)),
                                   layer_of({rect_ring(6, 0, 8, 4)}, colour_named("B", 0xFF))},
                                  0, 0);
    sel_add(&doc, o, 1, 0);
    ASSERT_EQ(grp_ungroup_command(&doc), 0);
    EXPECT_EQ(doc.object_count, 2);
}

}  // namespace
