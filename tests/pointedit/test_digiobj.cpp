// "&Auflösen" in the point editor: copies of the selected loops become a
// new object in the colour picked; the edited object keeps its loops; one
// undo step removes the object and brings it back.
#include "digi_edit_fixture.h"
#include "document/object.h"
#include "exchange/logoobj.h"
#include "pointedit/digiobj.h"

using namespace digi_test;

namespace {

// Checks the command that copies selected loops into a new object, called directly or through menu
// command 1539. The tests fill the editor with squares, select loops, and compare objects() and
// the undo count before and after. The colour dialog is played by a step pushed before the command
// runs; holding Shift skips the dialog. The modifier keys are toolkit state that outlives a test,
// so TearDown() releases them before the base fixture cleans up.
class DigiObj : public DigiEdit {
  protected:
    int objects() const
    {
        int n = 0;
        for (DocObject* o = d->first_object; o; o = o->next) ++n;
        return n;
    }
    void TearDown() override
    {
        xvt_headless_modifiers(false, false);
        DigiEdit::TearDown();
    }
};

TEST_F(DigiObj, NothingHappensWithoutASelectedLoop)
{
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40)}}});
    const int steps = d->undo->count, before = objects();
    EXPECT_EQ(digi_loops_to_object(d), 0);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(d->undo->count, steps);
}

TEST_F(DigiObj, CancellingTheColourLeavesNoObject)
{
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40)}}});
    digi_select_loop(d, 1, 1, 1);
    const int steps = d->undo->count, before = objects();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    // The command returns 1 although nothing was made: a cancelled dialog still counts as handled.
    EXPECT_EQ(digi_menu_command(d, 1539), 1);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(d->undo->count, steps);
}

TEST_F(DigiObj, WithShiftTheSelectedLoopsBecomeANewObjectAndUndoTakesItAway)
{
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40), square(140, 20, 40)}}});
    DocObject* edited = digi_state()->object;
    digi_select_loop(d, 0, 1, 1);
    digi_select_loop(d, 2, 1, 1);
    // This copy is taken after selecting, so the comparison below shows only what the command
    // changed.
    const std::vector<Points> loops = all_loops();
    const int before = objects();
    xvt_headless_clear_shown();
    xvt_headless_modifiers(true, false);
    EXPECT_EQ(digi_loops_to_object(d), 1);
    EXPECT_TRUE(xvt_headless_shown().empty()) << "no colour dialog with Shift";
    ASSERT_EQ(objects(), before + 1);
    DocObject* made = d->last_object;
    ASSERT_NE(made, edited);
    OutlineContainer* c = logo_obj_get_container(d, made);
    ASSERT_NE(c, nullptr);
    const std::vector<Points> pools = pools_of(c);
    // Loops 0 and 2 are selected, so the middle square must be missing; both copies have one
    // colour and share a layer.
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(cnta_layer_count(c), 1);
    // The copies at their places in the world.
    EXPECT_DOUBLE_EQ(pools[0][0].x + made->x, 20);
    // Container points are relative to the object's position, so made->x and made->y are added
    // back; pools[1][2] is then the corner (180, 60) of the third square.
    EXPECT_DOUBLE_EQ(pools[1][0].x + made->x, 140);
    EXPECT_DOUBLE_EQ(pools[1][2].y + made->y, 60);
    EXPECT_EQ(table_difference(all_loops(), loops), "") << "the edited object keeps its loops";
    EXPECT_EQ(digi_state()->object, edited);

    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(d->current_object, edited) << "the edited object is selected again";
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(objects(), before + 1);
}

TEST_F(DigiObj, TheChosenColourGoesToObjectAndLayer)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 1, 1);
    xvt_headless_modifiers(false, true);  // the mixer, which takes typed numbers
    xvt_headless_push_step([](WINDOW dlg) {
        // Only the first of the four numbers is typed; the name (20/0/0/100) shows the other three
        // as the dialog had them.
        xvt_headless_type_id(dlg, 1005, "20");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(digi_menu_command(d, 1539), 1);
    DocObject* made = d->last_object;
    ASSERT_NE(made, digi_state()->object);
    EXPECT_STREQ(made->color_spec.name, "(20/0/0/100)");
    ColorSpec layer_colour{};
    layr_get_colour(cnta_layer(logo_obj_get_container(d, made), 0), &layer_colour);
    EXPECT_STREQ(layer_colour.name, made->color_spec.name);
}

}  // namespace
