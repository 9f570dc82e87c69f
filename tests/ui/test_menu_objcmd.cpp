// The Edit and Manipulate menus on a small document: each object command
// chosen from the menu changes the objects and is one undo step.
#include "../support/ui_session.h"

#include "document/group.h"
#include "document/objframe.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "render/out.h"

#include <functional>

using namespace ui_test;

namespace {

// Runs object commands by their menu tags against a document holding two freshly built squares,
// and checks that each changes the objects as expected and adds exactly one undo entry. The
// fixture brackets every test with the session and the screen output set-up, and supplies helpers
// that build a square, send a command and list object ids in document order. A table pairs each
// tag with its selection and its check. One document serves all the cases, so each case undoes its
// command and empties the document before the next.
class ObjectMenus : public UiSession {
  protected:
    // The screen's path collector, which the program starts with its
    // output modules.
    void SetUp() override
    {
        UiSession::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
    }
    void TearDown() override
    {
        out_screen_exit();
        UiSession::TearDown();
    }
    // A point-data square of the side at (x, y), with one or two paths.
    DocObject* square(DocContext* d, double x, double y, double side, bool hole = false)
    {
        OutlineContainer* c = cnta_new(1);
        PathLayer* l = layr_new(2);
        auto add = [&](double x0, double y0, double x1, double y1) {
            // Five points make a closed square: one move, then four lines, the last returning to
            // the start.
            PointPool* p = pool_new(5);
            const PathPoint pts[] = {
                {PT_MOVE, x0, y0}, {PT_LINE, x1, y0}, {PT_LINE, x1, y1}, {PT_LINE, x0, y1}, {PT_LINE, x0, y0}};
            for (const PathPoint& pt : pts) pool_append_point(p, &pt);
            layr_append_pool(l, &p);
        };
        add(0, 0, side, side);
        if (hole) add(1, 1, 2, 2);
        cnta_append_layer(c, &l);
        DocObject* o = obj_create(d, OBJ_VECTOR);
        DRect box{};
        cnta_query(c, CNTAQ_BBOX, &box);
        o->width = o->height = side;
        logo_obj_set_container(d, o, c);
        logo_obj_alloc_ref(d, o);
        o->x = x;
        o->y = y;
        // The handles are computed from o->frame, so the frame has to be calculated first, after
        // size and position are set.
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }
    void run(DocContext* d, MENU_TAG tag)
    {
        xvt_headless_focus(d->window);
        menu_command(d->window, tag, false, false);
        // Pending events are handled before returning, so the caller's checks see their effects
        // too.
        xvt_app_process_pending_events();
    }
    static std::vector<int32_t> ids(DocContext* d)
    {
        std::vector<int32_t> v;
        for (DocObject* o = d->first_object; o; o = o->next) v.push_back(o->id);
        return v;
    }
};

TEST_F(ObjectMenus, EachCommandIsOneUndoStep)
{
    DocContext* d = new_doc();
    // The expected counts are absolute and assume two objects at the start: duplicating one gives
    // 3. With only two objects, one step forward already puts a last, just as "to front" does.
    const struct {
        MENU_TAG tag;
        const char* what;
        bool select_both;
        std::function<void(DocContext*, DocObject*, DocObject*)> check;
    } cases[] = {
        {524, "delete", true, [](DocContext* d, DocObject*, DocObject*) { EXPECT_EQ(d->object_count, 0); }},
        {525, "duplicate", false, [](DocContext* d, DocObject*, DocObject*) { EXPECT_EQ(d->object_count, 3); }},
        {786, "to front", false, [](DocContext* d, DocObject* a, DocObject*) { EXPECT_EQ(d->last_object, a); }},
        {783, "forward", false, [](DocContext* d, DocObject* a, DocObject*) { EXPECT_EQ(d->last_object, a); }},
        {785, "swap", true, [](DocContext* d, DocObject* a, DocObject*) { EXPECT_EQ(d->last_object, a); }},
        {789, "group", true,
         [](DocContext* d, DocObject* a, DocObject*) {
             EXPECT_TRUE(a->flags & OBJF_MEMBER);
             EXPECT_EQ(grp_count_groups(d, 0), 1);
         }},
        {531, "convert", true,
         [](DocContext* d, DocObject*, DocObject*) {
             EXPECT_EQ(d->object_count, 1);
             // The first square brings two paths and the second one, so the single converted
             // object holds 2 + 1 = 3.
             EXPECT_EQ(cnta_query(d->first_object->outline, CNTAQ_POOLS, nullptr), 3);
         }},
        {791, "dissolve", false, [](DocContext* d, DocObject*, DocObject*) { EXPECT_EQ(d->object_count, 3); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* a = square(d, 10, 10, 10, true);
        DocObject* b = square(d, 30, 10, 10);
        if (k.tag == 791) {
            // Two outer loops in one object.
            OutlineContainer* c = b->outline;
            PathLayer* l = cnta_layer(c, 0);
            PointPool* p = pool_clone(layr_pool(l, 0));
            // The square is 10 wide, so a shift of 20 leaves a gap of 10 and the loops neither
            // touch nor nest. Dissolving b then yields two objects, which with a makes 3.
            pool_translate(p, 20, 0);
            layr_append_pool(l, &p);
            cnta_query(c, CNTAQ_BBOX, &c->bbox);
        }
        sel_clear(d, 0);
        sel_add(d, k.tag == 791 ? b : a, 1, 0);
        if (k.select_both) sel_add(d, b, 0, 0);
        // Both values are taken after the squares are built and selected, so only the command
        // itself is measured.
        const std::vector<int32_t> before = ids(d);
        const int32_t entries = d->undo->count;
        run(d, k.tag);
        k.check(d, a, b);
        EXPECT_EQ(d->undo->count, entries + 1);
        ASSERT_EQ(undo_undo(d), 0);
        // The ids are compared in list order, so an undo that restores the objects but not their
        // stacking fails as well.
        EXPECT_EQ(ids(d), before);
        sel_clear(d, 0);
        while (d->first_object) obj_unlink_free(d, d->first_object, 0, 1);
    }
}

}  // namespace
