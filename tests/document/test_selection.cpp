// The selection chain with its change messages, the counting and box
// queries, the commands (all, invert, equal colours, step, pick, drop
// locked) and the handles drawn in exclusive-or into a headless window.
#include "docedit_fixture.h"

using namespace docedit_test;

namespace {

// Tally of selection-change messages since the last reset. It is global because the bus calls a
// plain function; SetUp zeroes it, and tests zero it again before counting one step.
int g_changes = 0;
// Bus subscriber that counts only WIN_MSG_SELECTION and ignores other codes. It also checks each
// record: the tag must be 0x4701 and obj null, so a malformed message fails whichever test
// provoked it.
int count_changes(uint32_t code, void* data, intptr_t)
{
    if (code == WIN_MSG_SELECTION) {
        auto* rec = static_cast<ObjMsgRecord*>(data);
        EXPECT_EQ(rec->tag, 0x4701);
        EXPECT_EQ(rec->obj, nullptr);
        ++g_changes;
    }
    return 0;
}

// Subscribes after the base fixture is set up and unsubscribes before it is torn down, so messages
// sent by either of those are not counted.
class SelectionTest : public DocFixture {
  protected:
    BusSubscriber* sub = nullptr;
    void SetUp() override
    {
        DocFixture::SetUp();
        g_changes = 0;
        sub = bus_subscribe(count_changes, MSG_CLASS_WINDOW, 10, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(sub);
        DocFixture::TearDown();
    }

    // Sets the geometry, then calls recompute so the stored frame matches it. Writing x or y
    // directly later leaves that frame stale.
    DocObject* box(double x, double y, double w, double h)
    {
        DocObject* o = obj_create(&doc, OBJ_FRAME);
        o->x = x;
        o->y = y;
        o->width = w;
        o->height = h;
        recompute(&doc, o);
        return o;
    }

    // Copies the selection in link order, starting at doc.current_object, so element 0 is the
    // current object and comparisons check order as well as membership.
    std::vector<DocObject*> chain()
    {
        std::vector<DocObject*> v;
        for (DocObject* o = doc.current_object; o; o = o->chain_next) v.push_back(o);
        return v;
    }
};

TEST_F(SelectionTest, ChainKeepsOrderAndSendsItsMessages)
{
    DocObject* a = box(0, 0, 10, 10);
    DocObject* b = box(20, 0, 10, 10);
    DocObject* c = box(40, 0, 10, 10);
    // The third argument picks the end: 0 appends, 1 puts the object at the head. Here a, then b
    // appended, then c in front gives c, a, b. The fourth argument asks for the change message.
    EXPECT_EQ(sel_add(&doc, a, 0, 1), 1);  // at the end of nothing: the head
    EXPECT_EQ(doc.current_object, a);
    sel_add(&doc, b, 0, 1);
    sel_add(&doc, c, 1, 1);
    EXPECT_EQ(chain(), (std::vector<DocObject*>{c, a, b}));
    EXPECT_EQ(g_changes, 3);
    g_changes = 0;
    // The result is the selection count, still 3 since b was already in the chain and is not
    // linked twice.
    EXPECT_EQ(sel_add(&doc, b, 1, 1), 3);  // moves: remove, then add
    EXPECT_EQ(g_changes, 2);
    EXPECT_EQ(chain(), (std::vector<DocObject*>{b, c, a}));
    sel_remove(&doc, b);
    EXPECT_EQ(doc.current_object, c);
    EXPECT_EQ(doc.selected_count, 2);
    sel_make_current(&doc, a);
    EXPECT_EQ(chain(), (std::vector<DocObject*>{a, c}));
    EXPECT_EQ(sel_has_several(&doc), 1);
    sel_remove(&doc, a);
    sel_remove(&doc, c);
    EXPECT_EQ(doc.current_object, nullptr);
    EXPECT_EQ(doc.selected_count, 0);
    // A null object or a null document must be tolerated.
    sel_remove(&doc, nullptr);
    sel_remove(nullptr, a);
    g_changes = 0;
    // With a last argument of 0 neither call sends a message. Clearing must also reset a's
    // chain_next, and a clear with 1 reports a change even though the chain is already empty.
    sel_add(&doc, a, 1, 0);
    sel_clear(&doc, 0);
    EXPECT_EQ(g_changes, 0);
    EXPECT_EQ(a->chain_next, nullptr);
    sel_clear(&doc, 1);
    EXPECT_EQ(g_changes, 1);
}

TEST_F(SelectionTest, CountsWithMembersAndPartners)
{
    DocObject* m[3] = {box(0, 0, 1, 1), box(2, 0, 1, 1), box(4, 0, 1, 1)};
    DocObject* g = obj_create(&doc, OBJ_GROUP);
    for (DocObject* o : m) {
        o->flags |= OBJF_MEMBER;
        o->group_id = g->id;
    }
    grp_link_members(&doc, g);
    DocObject* path = box(10, 10, 5, 5);
    DocObject* text = box(10, 10, 5, 5);
    // The pair is linked in both directions; only the object flagged OBJF_PATH is hidden, and only
    // its partner is selected.
    path->flags |= OBJF_ONPATH;
    text->flags |= OBJF_PATH | OBJF_HIDDEN;
    path->partner = text;
    text->partner = path;
    sel_add(&doc, g, 1, 0);
    sel_add(&doc, path, 1, 0);
    EXPECT_EQ(sel_count(&doc, 0), 2);
    // One group, its three members, the path object and its hidden partner make 6; without the
    // extras only the two chain entries count.
    EXPECT_EQ(sel_count(&doc, 1), 1 + 3 + 1 + 1);
    EXPECT_EQ(sel_is_selected(&doc, m[0]), 0);
    EXPECT_EQ(sel_any_of_type(&doc, nullptr, OBJ_GROUP), 1);
    // box() creates OBJ_FRAME objects, so the variable named text does not count as OBJ_TEXT.
    EXPECT_EQ(sel_any_of_type(&doc, nullptr, OBJ_TEXT), 0);
    path->opmask |= OPM_ROTATE;
    // One matching bit is enough: only OPM_ROTATE is set. Passing g instead of null leaves path's
    // bit out of the answer.
    EXPECT_EQ(sel_any_opmask(&doc, nullptr, OPM_ROTATE | OPM_SPHERE), 1);
    EXPECT_EQ(sel_any_opmask(&doc, g, OPM_ROTATE), 0);
    // Members never join the selection.
    EXPECT_EQ(sel_add(&doc, m[1], 1, 0), 2);
    EXPECT_EQ(sel_is_selected(&doc, m[1]), 0);
    // Inverting leaves the hidden partner and the members out.
    sel_clear(&doc, 0);
    sel_invert(&doc);
    EXPECT_EQ(chain(), (std::vector<DocObject*>{path, g}));
    sel_invert(&doc);
    EXPECT_EQ(doc.current_object, nullptr);
    sel_all(&doc);
    EXPECT_EQ(doc.selected_count, 2);
    path->partner = nullptr;
    text->partner = nullptr;
}

TEST_F(SelectionTest, BoxesOfTheSelectionOrThePage)
{
    DRect r;
    sel_bbox(&r, &doc, 1);
    // With nothing selected the page is the box, 200 high and 400 wide, with top above bottom
    // because y grows upwards.
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(r.right, 400);
    int16_t w[4];
    sel_screen_rect(&doc, 1, w);
    // Two pixels per unit, measured up from pixel row 600: the page top is 600 - 2 * 200 = 200 and
    // the right edge 2 * 400 = 800.
    EXPECT_EQ(w[0], 600 - 400);
    EXPECT_EQ(w[2], 600);
    EXPECT_EQ(w[3], 800);
    DocObject* a = box(10, 10, 10, 10);
    DocObject* b = box(50, -5, 10, 10);
    box(100, 100, 1, 1);
    sel_add(&doc, a, 1, 0);
    sel_add(&doc, b, 1, 0);
    a->x = 0;  // moved since its box was computed: recomputed first
    sel_bbox(&r, &doc, 1);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, -5);
    EXPECT_EQ(r.right, 60);
    sel_bbox(&r, &doc, 0);
    // An argument of 0 takes in unselected objects too: 101 is the top of the third box, 100 + 1.
    EXPECT_EQ(r.top, 101);
}

TEST_F(SelectionTest, StepWrapsAndSkipsMembersAndHidden)
{
    DocObject* a = box(0, 0, 1, 1);
    DocObject* hidden = box(0, 0, 1, 1);
    hidden->flags |= OBJF_HIDDEN;
    DocObject* b = box(0, 0, 1, 1);
    EXPECT_EQ(sel_step(&doc, 1), 1);
    EXPECT_EQ(doc.current_object, a);
    sel_step(&doc, 1);
    EXPECT_EQ(doc.current_object, b);
    sel_step(&doc, 1);
    EXPECT_EQ(doc.current_object, a);  // wrapped
    // Stepping backwards from the first object wraps to the last visible one, and each step
    // replaces the selection, so the count stays 1.
    sel_step(&doc, 0);
    EXPECT_EQ(doc.current_object, b);
    EXPECT_EQ(doc.selected_count, 1);
    a->flags |= OBJF_HIDDEN;
    b->flags |= OBJF_MEMBER;
    // With no object left to step to, the old selection is dropped as well.
    EXPECT_EQ(sel_step(&doc, 1), 0);
    EXPECT_EQ(doc.current_object, nullptr);
    b->flags &= ~static_cast<uint32_t>(OBJF_MEMBER);
}

TEST_F(SelectionTest, PickTakesTheNearerEdgeAndExtendDeselects)
{
    DocObject* big = box(0, 0, 100, 100);
    DocObject* small = box(40, 40, 20, 20);
    auto click = [&](double x, double y) {
        doc.pointer.x = x;
        doc.pointer.y = y;
        return sel_pick(&doc);
    };
    // Both boxes contain the point, but the big one's nearest edge is 45 away, so the small one
    // wins.
    EXPECT_EQ(click(45, 50), 1);  // 5 from the small one's left edge
    EXPECT_EQ(doc.current_object, small);
    EXPECT_EQ(click(5, 50), 1);  // only the big one
    EXPECT_EQ(doc.current_object, big);
    EXPECT_EQ(doc.selected_count, 1);
    // After this hit picked_object holds the object that was current before the click; a miss
    // empties both.
    EXPECT_EQ(doc.picked_object, small);
    EXPECT_EQ(click(150, 50), 0);  // nothing there
    EXPECT_EQ(doc.picked_object, nullptr);
    EXPECT_EQ(doc.current_object, nullptr);
    doc.select_extend = 1;
    click(5, 50);
    click(45, 50);
    EXPECT_EQ(doc.selected_count, 2);
    EXPECT_EQ(click(45, 50), 0);  // already selected: extend takes it out
    EXPECT_EQ(doc.selected_count, 1);
    EXPECT_EQ(doc.current_object, big);
}

TEST_F(SelectionTest, EqualColoursAndLockedObjects)
{
    DocObject* a = box(0, 0, 1, 1);
    DocObject* b = box(2, 0, 1, 1);
    DocObject* c = box(4, 0, 1, 1);
    std::snprintf(a->color_spec.name, sizeof(a->color_spec.name), "Rot");
    std::snprintf(b->color_spec.name, sizeof(b->color_spec.name), "Rot");
    // Names are compared with case, so "rot" does not match "Rot" and c stays out.
    std::snprintf(c->color_spec.name, sizeof(c->color_spec.name), "rot");
    sel_add(&doc, a, 1, 0);
    // OPM_COLOR on the current object stops the search for equals; once it is cleared, b joins at
    // the head.
    a->opmask |= OPM_COLOR;
    sel_same_color(&doc);
    EXPECT_EQ(doc.selected_count, 1);
    a->opmask &= ~static_cast<uint32_t>(OPM_COLOR);
    sel_same_color(&doc);
    EXPECT_EQ(chain(), (std::vector<DocObject*>{b, a}));
    b->flags |= OBJF_LOCKED;
    sel_drop_locked(&doc, 1);
    EXPECT_EQ(chain(), (std::vector<DocObject*>{a}));
}

TEST_F(SelectionTest, HandlesDrawnTwiceLeaveTheWindowAsItWas)
{
    RCT rct{0, 0, 600, 900};
    WINDOW win = xvt_win_create(W_DOC, &rct, "Dokument", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    ASSERT_NE(win, NULL_WIN);
    doc.window = win;
    obj_handles_init(1024);
    // x is 2 * 20 = 40 and y is 600 - 2 * 20 = 560.
    DocObject* o = box(20, 20, 40, 20);  // handle 6 at pixel (40, 560)
    DocObject* locked = box(100, 20, 10, 10);
    locked->flags |= OBJF_LOCKED;
    sel_add(&doc, o, 1, 0);
    sel_add(&doc, locked, 0, 0);
    const COLOR before = xvt_headless_pixel(win, 40, 560);
    const COLOR edge_before = xvt_headless_pixel(win, 36, 556);
    sel_draw_handles(&doc, nullptr, nullptr);
    EXPECT_NE(xvt_headless_pixel(win, 40, 560), before);  // filled handle 6
    EXPECT_NE(xvt_headless_pixel(win, 36, 556), edge_before);
    EXPECT_NE(xvt_headless_pixel(win, 200, 560), xvt_headless_pixel(win, 300, 300));  // the locked one
    // Exclusive-or undoes itself, so a second identical draw must restore the sampled pixels.
    // Objects must not move between the two.
    sel_draw_handles(&doc, nullptr, nullptr);
    EXPECT_EQ(xvt_headless_pixel(win, 40, 560), before);
    EXPECT_EQ(xvt_headless_pixel(win, 36, 556), edge_before);
    // While placing, the current object's handles are not drawn.
    doc.placing = 1;
    sel_draw_handles(&doc, o, nullptr);
    EXPECT_EQ(xvt_headless_pixel(win, 40, 560), before);
    doc.placing = 0;
    // Detached before the window is destroyed, so the document never holds a dead handle during
    // teardown.
    doc.window = nullptr;
    xvt_vobj_destroy(win);
}

}  // namespace
