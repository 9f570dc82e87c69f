// Undo of the point editor: the stored forms of its entries byte for byte,
// undo and redo through the document's stack, dragging selected points,
// and a damaged entry that must fail as a reported lost step.
#include "digi_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "digitize/digimove.h"
#include "digitize/digisel.h"
#include "digitize/digiundo.h"
#include "ui/tool.h"

using namespace digi_test;

namespace {

// The expected stored form, built from plain little-endian values.
struct Bytes {
    // Grows with each put or loop in the order of the calls, without padding, so the chain of
    // calls reads like the stored layout.
    std::vector<uint8_t> b;
    template <class T>
    Bytes& put(T v)
    {
        // Copies the value as it lies in memory. The template type decides how many bytes are
        // added, which is why callers name int16_t or int32_t outright, and the bytes come out
        // little-endian only on a little-endian machine.
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof v);
        b.insert(b.end(), raw, raw + sizeof v);
        return *this;
    }
    // One loop record takes 56 bytes: six 4-byte integers, the last one zero, and four doubles for
    // the bounds. The loop's layer is not among them.
    Bytes& loop(const DigiLoop& l)
    {
        put<int32_t>(int32_t(l.count)).put<int32_t>(l.points).put<int32_t>(l.selected).put<int32_t>(l.runs);
        put<uint32_t>(l.flags).put<int32_t>(0);
        return put(l.xmin).put(l.ymin).put(l.xmax).put(l.ymax);
    }
};

// The stack's temporary file through its descriptor (it may have no name).
std::string fd_path(const UndoStack* st)
{
    // Opening this path reaches the file even without a name, and gives a file position of its
    // own, so reading or patching here does not move the stack's position. It needs a system with
    // /proc.
    return "/proc/self/fd/" + std::to_string(st->fd);
}

class DigiUndo : public DigiTest {
  protected:
    DocContext* d = nullptr;

    // Brings up a document window with the given loops and the point editor on them. Choosing the
    // digitize tool is what fills digi_state, so the object can be checked only afterwards; the
    // focus comes last, so that the window is ready for mouse events.
    void edit(const std::vector<LayerSpec>& layers)
    {
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, layers, 0, 0);
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        ASSERT_TRUE(digi_state->object);
        d->tool = DIGI_TOOL_SELECT;
        xvt_headless_focus(d->window);
    }
    // Selects exactly the points named, by setting the flags directly in the locked buffer. The
    // lock must be released with DCE_CHANGED after writing. With an empty set the point flags are
    // cleared but the loop's own flag stays as it was.
    static void select_points(int loop, const std::set<int>& which)
    {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(digi_state->object, loop, &buf);
        ASSERT_GE(idx, 0);
        for (uint32_t k = 0; k < digi_state->table.loops[loop].count; ++k) {
            // A filler entry is recognised by its whole code, so a selection bit added to it would
            // make it look like something else.
            if (buf[k].code == PT_SPLINE_FILL) continue;
            buf[k].code &= ~PTF_SELECTED;
            if (which.count(int(k))) buf[k].code |= PTF_SELECTED;
        }
        if (!which.empty()) digi_state->table.loops[loop].flags |= DLF_SELECTED;
        digi_release_loop(digi_state->object, idx, DCE_CHANGED);
    }
    // Turns a place in the drawing into the window pixel a mouse event needs.
    PNT pixel_of(double x, double y)
    {
        PathPoint p{PT_LINE, x, y};
        PNT s{};
        digi_to_screen(d, &p, &s, 1, 0, 0);
        return s;
    }
    // The bytes of the newest entry of the editor's stack.
    std::vector<uint8_t> top_entry()
    {
        UndoStack* st = d->undo;
        EXPECT_GT(st->count, 0);
        std::ifstream f(fd_path(st), std::ios::binary);
        std::vector<uint8_t> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const int32_t from = st->entries[st->count - 1].offsets[0];
        if (from < 0 || size_t(from) > all.size()) return {};
        return std::vector<uint8_t>(all.begin() + from, all.end());
    }
    static std::vector<double> xs(int loop)
    {
        std::vector<double> out;
        for (const PathPoint& p : real_points(loop_points(loop))) out.push_back(p.x);
        return out;
    }
    static std::vector<double> ys(int loop)
    {
        std::vector<double> out;
        for (const PathPoint& p : real_points(loop_points(loop))) out.push_back(p.y);
        return out;
    }
    // Plays a whole drag through the window's own event handling, with an intermediate move 5
    // pixels off the start. PNT lists v before h, while the mouse call takes h first.
    void drag(PNT from, PNT to, bool shift = false, bool control = false)
    {
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, from.h, from.v, shift, control);
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(from.h + 5), short(from.v + 5), shift, control);
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, to.h, to.v, shift, control);
        xvt_headless_mouse(d->window, E_MOUSE_UP, to.h, to.v, shift, control);
    }
};

TEST_F(DigiUndo, TheStateRecordIsStoredByteForByte)
{
    edit({{0x000000, {square(20, 20, 40), square(100, 20, 40)}}});
    select_points(1, {1, 2});
    // Both modifier keys are part of the stored state: they appear below as the 16-bit values 1
    // and 0.
    d->control_down = 1;
    d->shift_down = 0;
    // The groups must exist before the state is saved, since they are written with it. Points 1
    // and 2 are neighbours and form a single run, hence one group.
    digi_groups_build(d);
    ASSERT_EQ(digi_group_count, 1);
    // The push opens the entry, and the two writes append to it in this order: first the header of
    // the move, then the state.
    undo_push(d, DIGI_UNDO_MOVE, digi_undo_restore_move);
    digi_undo_write_move(d, 0, 2.5, -1.25, 0, 0);
    digi_undo_save_state(d);
    const DigiGroup& g = digi_groups[0];
    Bytes want;
    // The header of 20 bytes: rotation flag, the two components of the move, copy flag.
    want.put<int16_t>(0).put(2.5).put(-1.25).put<int16_t>(0);
    want.put<int16_t>(1).put<int16_t>(0).put<int32_t>(1);
    want.put(g.start).put(g.end).put(g.loop).put(g.flags).put(g.screen_offset).put(g.screen_count).put(g.fillers);
    want.put<int32_t>(2).loop(digi_state->table.loops[0]).loop(digi_state->table.loops[1]);
    EXPECT_EQ(top_entry(), want.b);
    // In total 172 bytes: 20 for the header, 8 for the keys and the group count, 28 for one group,
    // 4 for the loop count and 112 for two loops.
    EXPECT_EQ(want.b.size(), 2u + 16 + 2 + 8 + 28 + 4 + 2 * 56);
    // The groups are global, so they are given back here and do not reach the next test. The
    // reference g is invalid from here on.
    digi_groups_free();
}

TEST_F(DigiUndo, ADragMovesThePointsAndUndoMovesThemBack)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    const std::vector<double> x0 = xs(0), y0 = ys(0);
    const PNT a = pixel_of(60, 60);
    // PNT takes v first: the target lies 10 pixels up and 30 to the right of corner 2, which is at
    // (60, 60).
    const PNT b{short(a.v - 10), short(a.h + 30)};
    // Shift: only the larger component (x) is kept.
    drag(a, b, true);
    EXPECT_FALSE(digi_state->drag_active);
    // Dividing by the view's scale turns the 30 pixels into document units.
    const double dx = 30 / d->view.scale_x;
    const double px = 1 / d->view.scale_x;  // the pointer is one pixel exact
    const std::vector<double> x1 = xs(0), y1 = ys(0);
    EXPECT_NEAR(x1[2], 60 + dx, px);
    EXPECT_EQ(y1, y0) << "Shift locks the axis";
    EXPECT_EQ(x1[1], x0[1]) << "only the picked point moves";
    // The entry: header with dx, dy 0 and no copy.
    std::vector<uint8_t> e = top_entry();
    ASSERT_GE(e.size(), 20u);
    // These start with values other than the expected ones, so a check cannot pass without the
    // bytes having been copied.
    int16_t rotate = -1, copy = -1;
    double sx = 0, sy = 1;
    std::memcpy(&rotate, &e[0], 2);
    std::memcpy(&sx, &e[2], 8);
    std::memcpy(&sy, &e[10], 8);
    std::memcpy(&copy, &e[18], 2);
    EXPECT_EQ(rotate, 0);
    EXPECT_DOUBLE_EQ(sx, x1[2] - 60) << "the move applied is the one stored";
    EXPECT_EQ(sy, 0.0);
    EXPECT_EQ(copy, 0);

    // The entry holds no old coordinates, just the move, so undo has to shift the selected points
    // back; redo must arrive at the same x values as the drag itself.
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(xs(0), x0);
    EXPECT_EQ(ys(0), y0);
    EXPECT_TRUE(loop_points(0)[2].code & PTF_SELECTED) << "the selection comes back with the points";
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(xs(0), x1);
}

TEST_F(DigiUndo, ADragBackToItsStartStillRecordsAMoveOfNothing)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    select_points(0, {2});
    const int before = d->undo->count;
    // The current point and the pointer are set by hand, in document units, in place of a mouse
    // press. The drag functions are then called in the order a real drag needs: begin, track,
    // finish.
    digi_cur_loop = 0;
    digi_cur_point = 2;
    d->pointer = DPoint{60, 60};
    ASSERT_EQ(digi_drag_begin(d), 1);
    d->pointer = DPoint{70, 75};
    digi_drag_track(d);
    // Tracking away and back makes the total move zero although points have moved in between. The
    // entry is still added, with both components exactly 0.
    d->pointer = DPoint{60, 60};
    digi_drag_track(d);
    digi_drag_finish(d);
    ASSERT_EQ(d->undo->count, before + 1);
    std::vector<uint8_t> e = top_entry();
    ASSERT_GE(e.size(), 20u);
    double sx = 1, sy = 1;
    std::memcpy(&sx, &e[2], 8);
    std::memcpy(&sy, &e[10], 8);
    EXPECT_EQ(sx, 0.0);
    EXPECT_EQ(sy, 0.0);
}

TEST_F(DigiUndo, CopyingOnePointDoesNothingAndCopyingARunMakesALoop)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    const int before = d->undo->count;
    const PNT a = pixel_of(60, 60);
    // Control makes the drag a copy. One point alone cannot form a line, so neither an entry nor a
    // loop may appear.
    drag(a, PNT{short(a.v + 20), short(a.h + 20)}, false, true);
    EXPECT_EQ(d->undo->count, before) << "a copy of one point records nothing";
    EXPECT_EQ(digi_state->table.count, 1u);

    select_points(0, {1, 2});
    digi_cur_loop = 0;
    digi_cur_point = 2;
    d->control_down = 1;
    d->pointer = DPoint{60, 60};
    ASSERT_EQ(digi_drag_begin(d), 1);
    // DPoint takes y first, as PNT does: {60, 70} is x 70 and y 60. The drag goes 10 to the right,
    // so the copy of points (60, 20) and (60, 60) stands at x 70 with its y values unchanged.
    d->pointer = DPoint{60, 70};
    digi_drag_track(d);
    digi_drag_finish(d);
    ASSERT_EQ(digi_state->table.count, 2u);
    const Points copy = real_points(loop_points(1));
    ASSERT_EQ(copy.size(), 2u);
    // The first copied point was a PT_LINE in the square; it becomes PT_MOVE because a loop has to
    // open with one.
    EXPECT_EQ(pt_kind(copy[0].code), PT_MOVE);
    EXPECT_EQ(pt_kind(copy[1].code), PT_LINE);
    EXPECT_EQ(copy[0].x, 70);
    EXPECT_EQ(copy[1].y, 60);
    EXPECT_TRUE(digi_state->table.loops[1].flags & DLF_SELECTED);
    EXPECT_FALSE(digi_state->table.loops[0].flags & DLF_SELECTED) << "the source loses its selection";
    EXPECT_EQ(digi_state->table.loops[0].selected, 0);
}

TEST_F(DigiUndo, CoincidentPointsArePulledApart)
{
    edit({{0x000000, {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 20, 0}, {PT_LINE, 30, 0}}}}});
    select_points(0, {1});
    digi_groups_build(d);
    // Moving point 1 by 10 puts it at x 20, right on point 2. The moved point is pushed on by
    // DIGI_APART_STEP while its neighbour stays where it was.
    digi_move_groups(d, 10, 0, 0, 0, DPoint{});
    digi_groups_free();
    const std::vector<double> x = xs(0);
    EXPECT_DOUBLE_EQ(x[1], 20 + DIGI_APART_STEP);
    EXPECT_EQ(x[2], 20);
}

TEST_F(DigiUndo, RotationUndoesByTheNegatedAngle)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    select_points(0, {1, 2});
    const std::vector<double> x0 = xs(0), y0 = ys(0);
    digi_groups_build(d);
    undo_push(d, DIGI_UNDO_ROTATE, digi_undo_restore_move);
    // For a rotation the first value is the angle, followed by the centre (40, 40). Header and
    // state are written before the points move, so the state is the one from before the rotation.
    digi_undo_write_move(d, 1, 0.5, 40, 40, 0);
    digi_undo_save_state(d);
    digi_move_groups(d, 0, 0, 1, 0.5, DPoint{40, 40});
    digi_groups_free();
    // Makes sure the rotation did move something, as otherwise the comparison after undo would
    // prove nothing.
    EXPECT_NE(xs(0)[1], x0[1]);
    ASSERT_EQ(undo_undo(d), 0);
    for (size_t i = 0; i < x0.size(); ++i) {
        // Turning there and back goes through sines and cosines, so the points return within
        // rounding and not bit for bit.
        EXPECT_NEAR(xs(0)[i], x0[i], 1e-9);
        EXPECT_NEAR(ys(0)[i], y0[i], 1e-9);
    }
}

TEST_F(DigiUndo, OneLoopEntriesForChangedAndNewLoops)
{
    edit({{0x112233, {square(20, 20, 40)}}});
    // A changed loop.
    digi_undo_loop_begin(d, 0, 0, DIGI_UNDO_INSERT);
    PathPoint* buf = nullptr;
    // The change has to lie between begin and end: begin stores the loop as it was and end as it
    // has become. Undo goes back to x 60 from the first image, redo to 70 from the second.
    int idx = dc_lockLoop(digi_state->object, 0, &buf);
    buf[1].x = 70;
    digi_release_loop(digi_state->object, idx, DCE_CHANGED);
    digi_undo_loop_end(d, 0);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(xs(0)[1], 60);
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(xs(0)[1], 70);

    // A new loop, as the point input tool makes one.
    digi_undo_loop_begin(d, 1, 1, DIGI_UNDO_DIGITIZE);
    // The new loop comes back locked with buf on its points. The count and the bounds are set by
    // hand before the release, as only three points are used.
    idx = digi_insert_loop(digi_state->object, 60, -1, &buf);
    const Points tri{{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 5, 5}};
    std::copy(tri.begin(), tri.end(), buf);
    digi_state->table.loops[1].count = 3;
    digi_loop_bounds(d, buf, 1);
    digi_release_loop(digi_state->object, idx, DCE_CHANGED);
    digi_undo_loop_end(d, 1);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(digi_state->table.count, 1u);
    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state->table.count, 2u);
    EXPECT_EQ(xs(1), (std::vector<double>{0, 5, 5}));
    EXPECT_EQ(digi_state->table.loops[1].layer, digi_state->table.loops[0].layer) << "same colour, same layer";
}

TEST_F(DigiUndo, SelectedLoopsEntriesRestoreBothStates)
{
    edit({{0x000000, {square(20, 20, 40), square(100, 20, 40)}}});
    digi_select_loop(d, 1, 0, 1);
    // Stores the selected loops, here loop 1 alone; the unselected loop 0 must keep its place
    // through undo and redo.
    digi_undo_loops_begin(d, 1, DIGI_UNDO_MOVE);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state->object, 1, &buf);
    // All five points are moved, including the one that closes the square, so that it stays
    // closed.
    for (int i = 0; i < 5; ++i) buf[i].y += 7;
    digi_release_loop(digi_state->object, idx, DCE_CHANGED);
    digi_undo_loops_end(d, 1);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(ys(1)[0], 20);
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(ys(1)[0], 27);
    EXPECT_EQ(ys(0)[0], 20);
}

TEST_F(DigiUndo, UndoOfAWholeLoopDeletionBringsTheLoopBackWithItsColour)
{
    edit({{0x000000, {square(20, 20, 40)}}, {0xFF0000, {square(100, 20, 40)}}, {0x000000, {square(200, 20, 40)}}});
    ASSERT_EQ(digi_state->table.count, 3u);
    const std::vector<double> x1 = xs(1);
    ColorSpec red{};
    // The colour is kept for comparison by name, so the test does not depend on the layer having
    // the same index after undo.
    layr_get_colour(digi_state->table.loops[1].layer, &red);
    digi_select_loop(d, 1, 1, 1);
    digi_groups_build(d);
    // The deletion as the delete command records it.
    undo_push(d, DIGI_UNDO_DELETE, digi_undo_restore_delete);
    digi_undo_save_state(d);
    undo_mark(d, 1);
    digi_undo_write_images(d);
    digi_delete_loop(digi_state->object, 1);
    digi_groups_free();
    undo_mark(d, 2);
    digi_undo_save_state(d);
    undo_mark(d, 3);
    ASSERT_EQ(digi_state->table.count, 2u);

    ASSERT_EQ(undo_undo(d), 0);
    // The loop must return between its neighbours: the one at x 200, which had moved up to index
    // 1, is at index 2 again.
    ASSERT_EQ(digi_state->table.count, 3u);
    EXPECT_EQ(xs(1), x1);
    EXPECT_EQ(xs(2)[0], 200) << "at its old index";
    ColorSpec back{};
    layr_get_colour(digi_state->table.loops[1].layer, &back);
    EXPECT_STREQ(back.name, red.name);
    EXPECT_EQ(digi_state->table.loops[1].xmin, 100);
    EXPECT_TRUE(digi_state->table.loops[1].flags & DLF_SELECTED);
}

TEST_F(DigiUndo, ADamagedEntryIsAReportedFailureNotACrash)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    const PNT a = pixel_of(60, 60);
    drag(a, PNT{a.v, short(a.h + 30)});
    const std::vector<double> moved = xs(0);
    // The run count of the state record behind the 20-byte header.
    UndoStack* st = d->undo;
    // Past the 20-byte header come the two 16-bit key states, so the count starts 4 bytes further
    // on.
    const int32_t at = st->entries[st->count - 1].offsets[0] + 20 + 4;
    {
        // Opening for both reading and writing keeps the contents; for writing alone the file
        // would be emptied.
        std::fstream f(fd_path(st), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(at);
        // Positive, so a test for negative counts does not catch it, yet at 28 bytes a group the
        // total size no longer fits into 32 bits.
        const int32_t huge = 0x7FFFFFF0;
        f.write(reinterpret_cast<const char*>(&huge), 4);
    }
    xvt_headless_clear_shown();
    undo_undo(d);
    EXPECT_FALSE(xvt_headless_shown().empty()) << "the user is told";
    EXPECT_EQ(xs(0), moved) << "nothing half restored";
    // The failed step must also leave the global groups empty, not half read.
    EXPECT_EQ(digi_groups, nullptr);
}

}  // namespace

namespace {

TEST_F(DigiUndo, ALoopImageCountBeyondTheEntryFailsTheStep)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_undo_loop_begin(d, 0, 0, DIGI_UNDO_INSERT);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state->object, 0, &buf);
    buf[1].x = 70;
    digi_release_loop(digi_state->object, idx, DCE_CHANGED);
    digi_undo_loop_end(d, 0);
    // The image before: behind the flag and index at offset 1 its record,
    // whose first field is the point count.
    UndoStack* st = d->undo;
    // Offset 1 is the first mark, where the image of the loop before the change begins. The flag
    // takes 2 bytes and the index 4, and the point count follows.
    const int32_t at = st->entries[st->count - 1].offsets[1] + 2 + 4;
    {
        std::fstream f(fd_path(st), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(at);
        // Far more points than the entry holds; the square itself has five.
        const int32_t many = 5000000;
        f.write(reinterpret_cast<const char*>(&many), 4);
    }
    xvt_headless_clear_shown();
    undo_undo(d);
    EXPECT_FALSE(xvt_headless_shown().empty()) << "the user is told";
    EXPECT_LE(digi_state->table.loops[0].count, 5u) << "no points read from beyond the entry";
}

}  // namespace
