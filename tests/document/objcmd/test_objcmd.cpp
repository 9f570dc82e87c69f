// Object commands: delete, duplicate, grid and circle copies (through
// their dialogs), a copy that runs out of memory, drawing order, reset of
// distortions, hide and show, fill off and the object dialog; each checked
// on the objects and by one undo and redo step.
#include "objcmd_fixture.h"

#include "core/dlg.h"
#include "document/objcmd.h"
#include "../../support/window_faces.h"

#include <cmath>

using namespace objcmd_test;

namespace {

// Adds installed dialogs to the object fixture, and helpers that turn the document's object chain
// into values (dumps, ids, places) a test can compare before a command, after it, and after undo
// and redo.
class ObjCmd : public ObjFixture {
  protected:
    void SetUp() override
    {
        ObjFixture::SetUp();
        window_faces::install_dialogs();
    }

    void TearDown() override
    {
        // Switches the allocation failure off even when a test ended early at an ASSERT; otherwise
        // it would still be set for the next test. The dialogs go before the base fixture is torn
        // down, the reverse of the set-up.
        obj_alloc_fail_after(-1);
        window_faces::remove_all();
        ObjFixture::TearDown();
    }
    // Walks the document's chain from first to last, which is also the drawing order. Group
    // members are left out, so a group counts as one object; an empty document gives an empty
    // list.
    std::vector<DocObject*> objects()
    {
        std::vector<DocObject*> v;
        for (DocObject* o = doc.first_object; o; o = o->next)
            if (!(o->flags & OBJF_MEMBER)) v.push_back(o);
        return v;
    }
    // Joins the dumps in chain order, so a changed order shows as a difference just as a changed
    // field does. Members of a group get no dump of their own here.
    std::string all_dumps()
    {
        std::string s;
        for (DocObject* o : objects()) s += dump(o);
        return s;
    }
    // Ids stand for the objects, so an order can be compared across undo and redo without holding
    // on to pointers.
    std::vector<int32_t> order()
    {
        std::vector<int32_t> v;
        for (DocObject* o : objects()) v.push_back(o->id);
        return v;
    }
    // The lower left corners (x, y) of the objects after the first `skip`.
    std::vector<std::pair<double, double>> places(size_t skip)
    {
        // With `skip` 1 the original is left out and the copies remain, in the order they were
        // made. A `skip` at or beyond the number of objects gives an empty list.
        std::vector<std::pair<double, double>> v;
        const auto objs = objects();
        for (size_t i = skip; i < objs.size(); ++i) v.push_back({objs[i]->x, objs[i]->y});
        return v;
    }
    // Undo gives back what was before, redo what was after.
    void check_undo_redo(const std::string& before)
    {
        // The state after the command is read here, so this must be called before anything else
        // changes the document or adds an undo entry. A failed ASSERT leaves just this helper; the
        // calling test goes on.
        const std::string after = all_dumps();
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(all_dumps(), before) << "undo";
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(all_dumps(), after) << "redo";
    }
    // Types into an edit field of a dialog and leaves it.
    static void enter(WINDOW dlg, int id, const char* text)
    {
        // The field needs the focus before the typing, and moving the focus to control 2
        // afterwards makes the field lose it, as when a user tabs on. Control 2 is not clicked, so
        // the dialog stays open.
        xvt_headless_focus(xvt_win_get_ctl(dlg, id));
        xvt_headless_type_id(dlg, id, text);
        xvt_headless_focus(xvt_win_get_ctl(dlg, 2));
    }
};

TEST_F(ObjCmd, DuplicateMovesTheCopyByAQuarterOfTheFrame)
{
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 40, 20)}, colour_named("A", 0))}, 30, 40);
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    ASSERT_EQ(obj_duplicate(&doc), 1);
    ASSERT_EQ(doc.object_count, 2);
    DocObject* c = doc.last_object;
    // The frame is 40 by 20, so a quarter is 10 across and 5 up: from (30, 40) the copy comes to
    // (40, 45).
    EXPECT_EQ(c->x, 40);
    EXPECT_EQ(c->y, 45);
    EXPECT_TRUE(sel_is_selected(&doc, c));
    EXPECT_FALSE(sel_is_selected(&doc, o)) << "the copies become the selection";
    check_undo_redo(before);
}

TEST_F(ObjCmd, AreaCopyPlacesTheGridThroughItsDialog)
{
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 20, 10)}, colour_named("A", 0))}, 0, 0);
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    // Starts as true so that the check below also fails when the dialog step never ran.
    bool ok_enabled_for_one = true;
    // The step is queued before the command because the dialog runs inside obj_area_copy. The
    // state of the OK button is read in the step, while the dialog exists.
    xvt_headless_push_step([&](WINDOW dlg) {
        enter(dlg, 4, "1");
        enter(dlg, 5, "1");
        ok_enabled_for_one = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1));
        enter(dlg, 4, "3");
        enter(dlg, 5, "2");
        enter(dlg, 6, "10");
        enter(dlg, 7, "5");
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(obj_area_copy(&doc), 1);
    EXPECT_FALSE(ok_enabled_for_one) << "one copy in all is no grid";
    // Fields 6 and 7 are gaps between the objects, so the steps are 20 + 10 = 30 across and 10 + 5
    // = 15 up. The original fills the first of the 3 x 2 places; the five copies follow row by row
    // from the bottom.
    const std::vector<std::pair<double, double>> expected = {{30, 0}, {60, 0}, {0, 15}, {30, 15}, {60, 15}};
    EXPECT_EQ(places(1), expected);
    EXPECT_EQ(doc.selected_count, 5);
    check_undo_redo(before);
}

// Count 4 round the whole circle: three copies, each a quarter turn on.
TEST_F(ObjCmd, CircleCopyPlacesTheCopiesRoundTheCentre)
{
    DocObject* o = outline_object({layer_of({rect_ring(0, 0, 10, 4)}, colour_named("A", 0))}, 100, 100);
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    xvt_headless_push_step([&](WINDOW dlg) {
        enter(dlg, 12, "4");
        enter(dlg, 16, "20");
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(obj_circle_copy(&doc), 1);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 4u);
    // The centre lies 20 below the middle of the bottom edge.
    const double cx = 105, cy = 80;
    // Index 0 is the original, which must not have moved. For index 1 the corner's offset from the
    // centre, (-5, 20), turns by 90 degrees into (-20, -5), which gives the place (85, 75).
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double a = i * M_PI / 2;
        const double ex = cx + (100 - cx) * std::cos(a) - (100 - cy) * std::sin(a);
        const double ey = cy + (100 - cx) * std::sin(a) + (100 - cy) * std::cos(a);
        EXPECT_NEAR(objs[i]->x, ex, 1e-9);
        EXPECT_NEAR(objs[i]->y, ey, 1e-9);
        // Adding 360 before the remainder brings a negative rotation into the range from 0: -90 is
        // compared as 270.
        EXPECT_NEAR(std::fmod(objs[i]->rotation + 360, 360), 90.0 * double(i), 1e-9);
    }
    // Unlike after duplicating, the original stays the current object and is selected together
    // with its three copies.
    EXPECT_EQ(doc.current_object, o);
    EXPECT_EQ(doc.selected_count, 4);
    check_undo_redo(before);
}

// A click on the side already chosen changes nothing; each change of side
// turns the object upside down once (its centre angle grows by 180).
TEST_F(ObjCmd, CircleCopySideButtons)
{
    DocObject* o = square(0, 0, 5);
    sel_add(&doc, o, 1, 0);
    std::vector<std::string> angles;
    xvt_headless_push_step([&](WINDOW dlg) {
        enter(dlg, 12, "4");
        enter(dlg, 16, "20");
        char text[64];
        // Reads the centre angle as the text the dialog shows. The first reading comes before any
        // click, so angles[n] belongs to the n-th click and angles[0] to the dialog's initial
        // side.
        auto angle = [&] {
            xvt_vobj_get_title(xvt_win_get_ctl(dlg, 14), text, sizeof text);
            angles.push_back(text);
        };
        angle();
        for (int id : {10, 11, 11, 10}) {
            xvt_headless_click_id(dlg, id);
            angle();
        }
        // Leaves the dialog through control 2, so nothing is copied and the command returns 0.
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(obj_circle_copy(&doc), 0);
    ASSERT_EQ(angles.size(), 5u);
    EXPECT_EQ(angles[1], angles[0]) << "on the arc already";
    EXPECT_NE(angles[2], angles[1]) << "under the arc";
    EXPECT_EQ(angles[3], angles[2]) << "under the arc already";
    EXPECT_EQ(angles[4], angles[0]) << "back on the arc";
}

TEST_F(ObjCmd, CircleCopyRefusals)
{
    // No dialog step is queued for this call: without a current object the command returns before
    // it needs one.
    EXPECT_EQ(obj_circle_copy(&doc), 0) << "no current object";
    DocObject* o = square(0, 0, 5);
    sel_add(&doc, o, 1, 0);
    xvt_headless_push_step([&](WINDOW dlg) {
        enter(dlg, 12, "4");
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1))) << "no radius";
        // The click on the disabled button must have no effect; the dialog is still open for the
        // click on control 2, which ends it without copies or an undo entry.
        xvt_headless_click_id(dlg, 1);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(obj_circle_copy(&doc), 0);
    EXPECT_EQ(doc.object_count, 1);
    EXPECT_EQ(doc.undo->count, 0);
}

// A copy that cannot be made stops the copying: the copies made stay and
// one undo step removes exactly them.
TEST_F(ObjCmd, AFailedCopyKeepsTheCopiesMade)
{
    DocObject* o = square(0, 0, 5);
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    // Two allocations succeed and the third fails, while a 3 x 2 array asks for five copies. The
    // call still returns 1, since some copies were made.
    obj_alloc_fail_after(2);
    EXPECT_EQ(obj_copy_array(&doc, nullptr, 3, 2, 10, 10, 0, OCL_MOVE), 1);
    obj_alloc_fail_after(-1);
    ASSERT_EQ(doc.object_count, 3);
    // The distances passed here are whole steps, not gaps as in the dialog: the first copy of the
    // square 5 wide lies at 10, not at 15.
    EXPECT_EQ(places(1), (std::vector<std::pair<double, double>>{{10, 0}, {20, 0}}));
    EXPECT_EQ(doc.selected_count, 2);
    check_undo_redo(before);
}

TEST_F(ObjCmd, DeleteRecordsWhatGoes)
{
    DocObject* a = square(0, 0, 5);
    DocObject* b = square(10, 0, 5);
    a->flags |= OBJF_LOCKED;
    sel_add(&doc, a, 0, 0);
    obj_delete_selection(&doc, nullptr, OBJ_ACT_DELETE);
    EXPECT_EQ(doc.object_count, 2) << "only locked objects: nothing goes";
    EXPECT_EQ(doc.undo->count, 0);
    a->flags &= ~uint32_t(OBJF_LOCKED);
    sel_add(&doc, a, 0, 0);
    sel_add(&doc, b, 0, 0);
    // Read after the lock is cleared, so that the dump holds the objects exactly as the deletion
    // finds them.
    const std::string before = all_dumps();
    obj_delete_selection(&doc, nullptr, OBJ_ACT_DELETE);
    EXPECT_EQ(doc.object_count, 0);
    check_undo_redo(before);
}

TEST_F(ObjCmd, DrawingOrder)
{
    const struct {
        const char* what;
        int moved;  // index of the object moved (swap: with the next one)
        void (*fn)(DocContext*, DocObject*, int);
        std::vector<int> expected;  // the new order of the original indices
    } cases[] = {
        {"forward", 1, obj_forward, {0, 2, 1, 3}},
        {"backward", 1, obj_backward, {1, 0, 2, 3}},
        {"to front", 0, obj_to_front, {1, 2, 3, 0}},
        {"to back", 3, obj_to_back, {3, 0, 1, 2}},
        {"forward at the end", 3, obj_forward, {0, 1, 2, 3}},
        {"to back at the start", 0, obj_to_back, {0, 1, 2, 3}},
        {"swap", 0, nullptr, {2, 1, 0, 3}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<DocObject*> objs;
        for (int i = 0; i < 4; ++i) objs.push_back(square(10.0 * i, 0, 5));
        std::vector<int32_t> expected;
        for (int i : k.expected) expected.push_back(objs[size_t(i)]->id);
        const std::vector<int32_t> before = order();
        // The undo stack keeps growing from case to case, so a case that changes nothing is
        // checked against the count at its own start, not against zero.
        const int32_t entries = doc.undo->count;
        if (k.fn) {
            k.fn(&doc, objs[size_t(k.moved)], 1);
        } else {
            // The swap case exchanges the first and third objects, with both selected: 0 1 2 3
            // becomes 2 1 0 3, and the object between them keeps its place.
            sel_add(&doc, objs[0], 0, 0);
            sel_add(&doc, objs[2], 0, 0);
            obj_swap(&doc, objs[0], objs[2], 1);
        }
        EXPECT_EQ(order(), expected);
        if (expected == before) {
            EXPECT_EQ(doc.undo->count, entries) << "nothing recorded";
        } else {
            ASSERT_EQ(undo_undo(&doc), 0);
            EXPECT_EQ(order(), before);
            ASSERT_EQ(undo_redo(&doc), 0);
            EXPECT_EQ(order(), expected);
        }
        // The selection is emptied before its objects are freed, and the document is cleared so
        // that each case starts with just its own four squares.
        sel_clear(&doc, 0);
        while (doc.first_object) obj_unlink_free(&doc, doc.first_object, 0, 1);
    }
    // "Umgekehrte Anordnung" with one selected object: nothing to exchange.
    DocObject* a = square(0, 0, 5);
    // A second object that is not selected, so that an unwanted exchange would show in the order.
    square(10, 0, 5);
    sel_add(&doc, a, 1, 0);
    const std::vector<int32_t> before = order();
    const int32_t entries = doc.undo->count;
    obj_swap(&doc, doc.current_object, doc.current_object->chain_next, 1);
    EXPECT_EQ(order(), before);
    EXPECT_EQ(doc.undo->count, entries);
}

TEST_F(ObjCmd, ResetOfDistortions)
{
    DocObject* o = square(10, 10, 8);
    o->rotation = 30;
    o->slant = 12;
    o->mirror_x = 1;
    o->width_factor = 1.5;
    o->flags |= OBJF_DISTORTED;
    o->contour_on = 1;
    o->contour_mode = 0;
    o->freeform = 1;
    // The fields were written directly, so the object is recomputed before its dump is taken as
    // the state undo has to restore.
    recompute(&doc, o);
    sel_add(&doc, o, 1, 0);
    const std::string before = all_dumps();
    ASSERT_EQ(obj_reset_attributes(&doc), 1);
    EXPECT_EQ(o->rotation, 0);
    EXPECT_EQ(o->slant, 0);
    EXPECT_EQ(o->mirror_x, 0);
    EXPECT_EQ(o->width_factor, 1);
    EXPECT_EQ(o->freeform, 0);
    EXPECT_EQ(o->contour_on, 0);
    // The reset value is 1, not 0: with the contours off, the object's own outline has to be
    // drawn.
    EXPECT_EQ(o->contour_mode, 1);
    EXPECT_FALSE(o->flags & OBJF_DISTORTED);
    check_undo_redo(before);
    sel_clear(&doc, 0);
    EXPECT_EQ(obj_reset_attributes(&doc), 0) << "no selection";
}

// A selection of a text and a point-data object: the record names the
// text's layout fields, which the point-data object has not; each object's
// block carries its own, and one undo step gives both back.
TEST_F(ObjCmd, ResetOfAMixedSelection)
{
    DocObject* t = make(OBJ_TEXT, 3);
    DocObject* o = square(10, 10, 8);
    o->rotation = 30;
    recompute(&doc, o);
    sel_add(&doc, t, 1, 0);
    // Passing 0 as the third argument adds to the selection, so the text stays selected beside the
    // square.
    sel_add(&doc, o, 0, 0);
    const std::string before = all_dumps();
    ASSERT_EQ(obj_reset_attributes(&doc), 1);
    EXPECT_EQ(t->tail.text.italic_angle, 0);
    EXPECT_EQ(o->rotation, 0);
    check_undo_redo(before);
    EXPECT_TRUE(shown().empty()) << "no step lost";
}

TEST_F(ObjCmd, HideShowAndFillOff)
{
    DocObject* bmp = obj_create(&doc, OBJ_BITMAP);
    DocObject* o = square(0, 0, 5);
    // The cases run in order on the same two objects, so each also shows that the state before it
    // is cleared. With bitmap_mode 1 a bitmap gets bit 0x1 of flags2 instead of OBJF_FRAMEONLY;
    // the outline object gets OBJF_FRAMEONLY even then.
    const struct {
        DocObject* obj;
        int hide, bitmap_mode;
        uint32_t flags, flags2;
    } cases[] = {
        {bmp, 1, 1, 0, 0x1}, {bmp, 1, 0, OBJF_FRAMEONLY, 0}, {bmp, 0, 0, 0, 0}, {o, 1, 1, OBJF_FRAMEONLY, 0},
        {o, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(obj_set_frameonly(&doc, k.obj, k.hide, k.bitmap_mode), 1);
        EXPECT_EQ(k.obj->flags & OBJF_FRAMEONLY, k.flags);
        EXPECT_EQ(k.obj->flags2 & 0x1u, k.flags2);
    }
    sel_add(&doc, o, 1, 0);
    sel_add(&doc, bmp, 0, 0);
    // A null object means the whole selection; the later call that names an object clears the flag
    // on that one.
    EXPECT_EQ(obj_set_nofill(&doc, nullptr, 1), 1);
    EXPECT_TRUE(o->flags & OBJF_NOFILL);
    EXPECT_TRUE(bmp->flags & OBJF_NOFILL);
    EXPECT_EQ(obj_set_nofill(&doc, o, 0), 1);
    EXPECT_FALSE(o->flags & OBJF_NOFILL);
}

TEST_F(ObjCmd, TheObjectDialogOfAGroupChangesItsSize)
{
    EXPECT_EQ(obj_edit(&doc, nullptr), 1);
    DocObject* a = square(0, 0, 10);
    DocObject* b = square(20, 0, 10);
    sel_add(&doc, a, 0, 0);
    sel_add(&doc, b, 0, 0);
    // Grouped without GRP_UNDO, so that the step undone at the end is the dialog's.
    ASSERT_EQ(grp_create(&doc, 0, -1), 0);
    DocObject* g = doc.current_object;
    g->flags |= OBJF_LOCKED;
    EXPECT_EQ(obj_edit(&doc, g), 1) << "locked: nothing opens";
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    g->flags &= ~uint32_t(OBJF_LOCKED);
    const std::string before = all_dumps();
    xvt_headless_push_step([&](WINDOW dlg) {
        // Field 7 takes the group's x: the group moves from 0 to 50 and keeps its size, and its
        // squares at 0 and 20 are drawn at 50 and 70.
        enter(dlg, 7, "50");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(obj_edit(&doc, g), 1);
    EXPECT_EQ(g->x, 50);
    EXPECT_LT(xor_area(drawn(g), {rect_ring(50, 0, 60, 10), rect_ring(70, 0, 80, 10)}), 1e-9);
    check_undo_redo(before);
}

}  // namespace
