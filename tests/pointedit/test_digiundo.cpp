// Undo of the point editor: the stored forms of its entries byte for byte,
// undo and redo through the document's stack, dragging selected points,
// and a damaged entry that must fail as a reported lost step.
#include "digi_edit_fixture.h"

using namespace digi_test;

namespace {

// Checks the undo entries of the point editor as bytes and as behaviour. The expected bytes are
// put together field by field in a Bytes buffer and compared with the top entry; undo and redo
// then have to bring back points, selection, flags and layers. An entry describes the state before
// the change, so groups are built and the entry is written before points move or go. Marks divide
// the longer entries into the state before, the stored loops and the state after. The damage tests
// overwrite one count in the stack's file and expect a reported failure with the loops left
// usable.
class DigiUndo : public DigiEdit {};

TEST_F(DigiUndo, TheStateRecordIsStoredByteForByte)
{
    edit({{0x000000, {square(20, 20, 40), square(100, 20, 40)}}});
    select_points(1, {1, 2});
    // Control and Shift differ so that their order in the record can be seen: Control is stored
    // first, as 1, and Shift second, as 0.
    d->control_down = 1;
    d->shift_down = 0;
    digi_groups_build(d);
    // Points 1 and 2 are neighbours and form one run.
    ASSERT_EQ(digi_state()->group_count, 1);
    undo_push(d, DIGI_UNDO_MOVE, digi_undo_restore_move);
    digi_undo_write_move(d, 0, 2.5, -1.25, 0, 0);
    digi_undo_save_state(d);
    const DigiGroup& g = digi_state()->groups[0];
    // The move header comes first: rotation flag, dx, dy and copy flag, 20 bytes in all.
    Bytes want;
    want.put<int16_t>(0).put(2.5).put(-1.25).put<int16_t>(0);
    want.put<int16_t>(1).put<int16_t>(0).put<int32_t>(1);
    // The run is written field by field, which pins down the order of its fields and leaves no
    // room for padding between them.
    want.put(g.start).put(g.end).put(g.loop).put(g.flags).put(g.screen_offset).put(g.screen_count).put(g.fillers);
    want.put<int32_t>(2).loop(digi_state()->table.loops[0]).loop(digi_state()->table.loops[1]);
    EXPECT_EQ(top_entry(), want.b);
    // Header 20, Control, Shift and run count 8, one run 28, loop count 4 and two loop records of
    // 56 make 172 bytes.
    EXPECT_EQ(want.b.size(), 2u + 16 + 2 + 8 + 28 + 4 + 2 * 56);
    digi_groups_free();
}

TEST_F(DigiUndo, ADragMovesThePointsAndUndoMovesThemBack)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    const std::vector<double> x0 = xs(0), y0 = ys(0);
    const PNT a = pixel_of(60, 60);
    // PNT takes the vertical value first, so the drag goes 10 pixels along v and 30 along h. The
    // larger part is horizontal and is the one Shift keeps.
    const PNT b{short(a.v - 10), short(a.h + 30)};
    // Shift: only the larger component (x) is kept.
    drag(a, b, true);
    EXPECT_FALSE(digi_state()->drag_active);
    // Pixels are turned into document units by the view's scale.
    const double dx = 30 / d->view.scale_x;
    const double px = 1 / d->view.scale_x;  // the pointer is one pixel exact
    const std::vector<double> x1 = xs(0), y1 = ys(0);
    EXPECT_NEAR(x1[2], 60 + dx, px);
    EXPECT_EQ(y1, y0) << "Shift locks the axis";
    EXPECT_EQ(x1[1], x0[1]) << "only the picked point moves";
    // The entry: header with dx, dy 0 and no copy.
    std::vector<uint8_t> e = top_entry();
    ASSERT_GE(e.size(), 20u);
    // The variables start with values other than those expected, so a comparison cannot pass on an
    // untouched one.
    int16_t rotate = -1, copy = -1;
    double sx = 0, sy = 1;
    std::memcpy(&rotate, &e[0], 2);
    // Copied out byte by byte because a double at offset 2 is not aligned for direct access.
    std::memcpy(&sx, &e[2], 8);
    std::memcpy(&sy, &e[10], 8);
    std::memcpy(&copy, &e[18], 2);
    EXPECT_EQ(rotate, 0);
    EXPECT_DOUBLE_EQ(sx, x1[2] - 60) << "the move applied is the one stored";
    EXPECT_EQ(sy, 0.0);
    EXPECT_EQ(copy, 0);

    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(xs(0), x0);
    EXPECT_EQ(ys(0), y0);
    EXPECT_TRUE(loop_points(0)[2].code & PTF_SELECTED) << "the selection comes back with the points";
    ASSERT_EQ(undo_redo(d), 0);
    // Redo has to land on exactly the same coordinates, as the stored distance is the one that was
    // applied.
    EXPECT_EQ(xs(0), x1);
}

TEST_F(DigiUndo, ADragBackToItsStartStillRecordsAMoveOfNothing)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    select_points(0, {2});
    const int before = d->undo->count;
    // The drag functions are called directly here, without mouse events, so the grabbed loop and
    // point are set by hand.
    digi_state()->cur_loop = 0;
    digi_state()->cur_point = 2;
    d->pointer = DPoint{60, 60};
    ASSERT_EQ(digi_drag_begin(d), 1);
    d->pointer = DPoint{70, 75};
    digi_drag_track(d);
    d->pointer = DPoint{60, 60};
    // The pointer is back at its start, but it was tracked away from it in between, and that is
    // enough for the move to be recorded.
    digi_drag_track(d);
    digi_drag_finish(d);
    ASSERT_EQ(d->undo->count, before + 1);
    std::vector<uint8_t> e = top_entry();
    ASSERT_GE(e.size(), 20u);
    double sx = 1, sy = 1;
    std::memcpy(&sx, &e[2], 8);
    std::memcpy(&sy, &e[10], 8);
    // Exactly zero: the distance is that from start to end, with no remainder from the tracking on
    // the way.
    EXPECT_EQ(sx, 0.0);
    EXPECT_EQ(sy, 0.0);
}

TEST_F(DigiUndo, CopyingOnePointDoesNothingAndCopyingARunMakesALoop)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_loop(d, 0, 0, 1);
    const int before = d->undo->count;
    const PNT a = pixel_of(60, 60);
    // The last argument holds Control down, which turns the move into a copy; the single point
    // selected by the press makes no run.
    drag(a, PNT{short(a.v + 20), short(a.h + 20)}, false, true);
    EXPECT_EQ(d->undo->count, before) << "a copy of one point records nothing";
    EXPECT_EQ(digi_state()->table.count, 1u);

    select_points(0, {1, 2});
    digi_state()->cur_loop = 0;
    digi_state()->cur_point = 2;
    d->control_down = 1;
    d->pointer = DPoint{60, 60};
    ASSERT_EQ(digi_drag_begin(d), 1);
    // The vertical value comes first in a DPoint too: this is x 70, y 60, so the copies shift by
    // 10 in x and keep their y.
    d->pointer = DPoint{60, 70};
    digi_drag_track(d);
    digi_drag_finish(d);
    ASSERT_EQ(digi_state()->table.count, 2u);
    const Points copy = real_points(loop_points(1));
    ASSERT_EQ(copy.size(), 2u);
    // Point 1 was a line in the source, but it opens the new loop and therefore has to become a
    // move.
    EXPECT_EQ(pt_kind(copy[0].code), PT_MOVE);
    EXPECT_EQ(pt_kind(copy[1].code), PT_LINE);
    EXPECT_EQ(copy[0].x, 70);
    EXPECT_EQ(copy[1].y, 60);
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_SELECTED);
    EXPECT_FALSE(digi_state()->table.loops[0].flags & DLF_SELECTED) << "the source loses its selection";
    EXPECT_EQ(digi_state()->table.loops[0].selected, 0);
}

TEST_F(DigiUndo, CoincidentPointsArePulledApart)
{
    edit({{0x000000, {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 20, 0}, {PT_LINE, 30, 0}}}}});
    select_points(0, {1});
    digi_groups_build(d);
    // Moving point 1 by 10 would put it exactly on point 2 at x 20. The moved point gives way by
    // DIGI_APART_STEP and the one at rest stays where it is.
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
    // For a rotation the header takes the angle and then the centre, in place of dx and dy.
    digi_undo_write_move(d, 1, 0.5, 40, 40, 0);
    digi_undo_save_state(d);
    // The move follows the saved state, since undo needs the runs and loops as they were before
    // it.
    digi_move_groups(d, 0, 0, 1, 0.5, DPoint{40, 40});
    digi_groups_free();
    // Guards the checks below, which would also pass if the rotation had done nothing.
    EXPECT_NE(xs(0)[1], x0[1]);
    ASSERT_EQ(undo_undo(d), 0);
    for (size_t i = 0; i < x0.size(); ++i) {
        // Turning by 0.5 and back by -0.5 leaves rounding errors, so the points are compared with
        // a tolerance.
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
    int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    // The change falls between begin and end, which record the loop before and after it.
    buf[1].x = 70;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_undo_loop_end(d, 0);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(xs(0)[1], 60);
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(xs(0)[1], 70);

    // A new loop, as the point input tool makes one.
    digi_undo_loop_begin(d, 1, 1, DIGI_UNDO_DIGITIZE);
    // Room for 60 points is reserved but three are used, so the count below has to be set before
    // the box is computed and the loop recorded.
    idx = digi_insert_loop(digi_state()->object, 60, -1, &buf);
    const Points tri{{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 5, 5}};
    std::copy(tri.begin(), tri.end(), buf);
    digi_state()->table.loops[1].count = 3;
    digi_loop_bounds(d, buf, 1);
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_undo_loop_end(d, 1);
    // For a new loop, undo removes the whole loop instead of restoring an earlier image.
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(digi_state()->table.count, 1u);
    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(xs(1), (std::vector<double>{0, 5, 5}));
    EXPECT_EQ(digi_state()->table.loops[1].layer, digi_state()->table.loops[0].layer) << "same colour, same layer";
}

TEST_F(DigiUndo, SelectedLoopsEntriesRestoreBothStates)
{
    edit({{0x000000, {square(20, 20, 40), square(100, 20, 40)}}});
    // Loop 1 alone is selected; loop 0 serves as the control that has to come through undo and
    // redo unchanged.
    digi_select_loop(d, 1, 0, 1);
    digi_undo_loops_begin(d, 1, DIGI_UNDO_MOVE);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, 1, &buf);
    for (int i = 0; i < 5; ++i) buf[i].y += 7;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_undo_loops_end(d, 1);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(ys(1)[0], 20);
    ASSERT_EQ(undo_redo(d), 0);
    // The five points were moved up by 7, so y goes from 20 to 27.
    EXPECT_EQ(ys(1)[0], 27);
    EXPECT_EQ(ys(0)[0], 20);
}

TEST_F(DigiUndo, UndoOfAWholeLoopDeletionBringsTheLoopBackWithItsColour)
{
    // The loop to be deleted lies between two of another colour, so restoring it has to get both
    // its index and its layer right.
    edit({{0x000000, {square(20, 20, 40)}}, {0xFF0000, {square(100, 20, 40)}}, {0x000000, {square(200, 20, 40)}}});
    ASSERT_EQ(digi_state()->table.count, 3u);
    const std::vector<double> x1 = xs(1);
    ColorSpec red{};
    layr_get_colour(digi_state()->table.loops[1].layer, &red);
    digi_select_loop(d, 1, 1, 1);
    digi_groups_build(d);
    // The deletion as the delete command records it.
    undo_push(d, DIGI_UNDO_DELETE, digi_undo_restore_delete);
    digi_undo_save_state(d);
    undo_mark(d, 1);
    // The images are written before the loop is deleted, as its points cannot be read afterwards.
    digi_undo_write_images(d);
    digi_delete_loop(digi_state()->object, 1);
    // Freed before the second state is saved, so that the state after the deletion does not list a
    // run in a loop that is gone.
    digi_groups_free();
    undo_mark(d, 2);
    digi_undo_save_state(d);
    undo_mark(d, 3);
    ASSERT_EQ(digi_state()->table.count, 2u);

    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 3u);
    EXPECT_EQ(xs(1), x1);
    EXPECT_EQ(xs(2)[0], 200) << "at its old index";
    ColorSpec back{};
    layr_get_colour(digi_state()->table.loops[1].layer, &back);
    EXPECT_STREQ(back.name, red.name);
    // The loop record is restored along with the points, its box included.
    EXPECT_EQ(digi_state()->table.loops[1].xmin, 100);
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_SELECTED);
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
    // The entry starts at offsets[0]. Behind the 20-byte header come Control and Shift with two
    // bytes each, and then the count, which puts it 24 bytes in.
    const int32_t at = st->entries[st->count - 1].offsets[0] + 20 + 4;
    {
        // Opened for reading and writing together, which keeps the existing contents; the block
        // closes the file so that the change is written before the undo reads it.
        std::fstream f(fd_path(st), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(at);
        // Far more runs than the entry can hold. At 28 bytes each, their total size does not even
        // fit in 32 bits.
        const int32_t huge = 0x7FFFFFF0;
        f.write(reinterpret_cast<const char*>(&huge), 4);
    }
    xvt_headless_clear_shown();
    undo_undo(d);
    EXPECT_FALSE(xvt_headless_shown().empty()) << "the user is told";
    // The count has to be rejected before any point is moved back, so the dragged position stays
    // in place.
    EXPECT_EQ(xs(0), moved) << "nothing half restored";
    // Runs read from the entry may not stay behind in the shared state after the failure.
    EXPECT_EQ(digi_state()->groups, nullptr);
}

}  // namespace

namespace {

TEST_F(DigiUndo, ALoopImageCountBeyondTheEntryFailsTheStep)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_undo_loop_begin(d, 0, 0, DIGI_UNDO_INSERT);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    buf[1].x = 70;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_undo_loop_end(d, 0);
    // The image before: behind the flag and index at offset 1 its record,
    // whose first field is the point count.
    UndoStack* st = d->undo;
    // offsets[1] marks the start of the image. The flag takes two bytes and the index four, which
    // leaves the count at 6.
    const int32_t at = st->entries[st->count - 1].offsets[1] + 2 + 4;
    {
        std::fstream f(fd_path(st), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(at);
        const int32_t many = 5000000;
        f.write(reinterpret_cast<const char*>(&many), 4);
    }
    xvt_headless_clear_shown();
    undo_undo(d);
    EXPECT_FALSE(xvt_headless_shown().empty()) << "the user is told";
    // The square has five points, and the failed step may leave the loop with those or fewer.
    EXPECT_LE(digi_state()->table.loops[0].count, 5u) << "no points read from beyond the entry";
}

}  // namespace

// ------------------------------------------------------------ whole entries

namespace {

constexpr int32_t S = PTF_SELECTED;
constexpr uint32_t VIS = DLF_VISIBLE, SEL = DLF_SELECTED, HAS = DLF_HAS_SELECTED, CLOSED = DLF_CLOSED;

// A loop file of layout 0x200 with one path per point list.
std::vector<uint8_t> loop_file(const std::vector<Points>& paths)
{
    int32_t n = 0;
    for (const Points& p : paths) n += int32_t(p.size());
    ByteWriter w;
    w.bytes("ssQQ", 4);
    // 512 is the layout number 0x200 in decimal.
    w.le16(512);
    w.le32(uint32_t(n));
    for (double v : {0.0, 0.0, 100.0, 100.0, 0.0, 100.0, 0.0, 100.0}) w.le_f64(v);
    // Mark, version, point count and eight doubles take 4 + 2 + 4 + 64 = 74 bytes; the zeros fill
    // up to 90, where the points begin.
    w.zeros(90 - 74);
    for (const Points& p : paths)
        for (const PathPoint& q : p) {
            // A point takes 20 bytes: its code and two doubles. A new path is told by its move
            // code alone, as nothing else is written between the paths.
            w.le32(uint32_t(q.code));
            w.le_f64(q.x);
            w.le_f64(q.y);
        }
    return w.data();
}

// Compares whole entries, with their marks, against bytes put together by hand, and then takes
// each step back and forward again.
class DigiEntries : public DigiEdit {
  protected:
    // The square of the fixture, 20..60, with the selection bits given.
    static void square_points(Bytes& b, const std::set<int>& selected)
    {
        const double x[5] = {20, 60, 60, 20, 20}, y[5] = {20, 20, 60, 60, 20};
        // The first point is a move and the rest are lines; the selection bit is added for the
        // indices named in selected.
        for (int i = 0; i < 5; ++i) b.point((i == 0 ? PT_MOVE : PT_LINE) | (selected.count(i) ? S : 0), x[i], y[i]);
    }
};

TEST_F(DigiEntries, APasteRemovesExactlyThePastedLoopsAndComesBackAtTheirIndices)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    // An earlier selection is set on purpose, so the test can tell whether undo brings it back
    // after the paste has cleared it.
    select_points(0, {1});
    // The paste: state before, the earlier selection cleared, the loops
    // read and recorded, state after.
    const Points tri{{PT_MOVE, 100, 10}, {PT_LINE, 110, 10}, {PT_LINE, 110, 20}};
    const Points bar{{PT_MOVE, 100, 40}, {PT_LINE, 130, 40}};
    const std::vector<uint8_t> file = loop_file({tri, bar});
    ASSERT_EQ(digi_undo_begin(d, DIGI_UNDO_PASTE), 1);
    // Comes after digi_undo_begin, so the state before still contains the old selection and the
    // state after does not.
    digi_clear_point_selection(d);
    std::string why;
    // The return value is the number of points read, three of the triangle and two of the bar.
    ASSERT_EQ(digi_read_lgo_data(d, file.data(), file.size(), 0, 0, 0, DLGO_READ_UNDO | DLGO_READ_SELECT, &why), 5)
        << why;
    digi_undo_end(d);
    ASSERT_EQ(digi_state()->table.count, 3u);

    Bytes want;
    want.put<int16_t>(0).put<int16_t>(0).put<int32_t>(1).run(1, 1, 0, 0);
    want.put<int32_t>(1).rec(5, 5, 1, 1, VIS | SEL | HAS | CLOSED, 20, 20, 60, 60);
    const size_t mark1 = want.b.size();
    // A pasted loop is stored with its index, its record, its points with the selection bit set
    // and its colour, since redo has no other source for them.
    want.put<int32_t>(1).rec(3, 3, 3, 1, VIS | SEL | HAS, 100, 10, 110, 20);
    for (const PathPoint& p : tri) want.point(p.code | S, p.x, p.y);
    want.colour(0x000000);
    want.put<int32_t>(2).rec(2, 2, 2, 1, VIS | SEL | HAS, 100, 40, 130, 40);
    for (const PathPoint& p : bar) want.point(p.code | S, p.x, p.y);
    want.colour(0x000000);
    // An index of -1 ends the list of loops, for which no count is stored.
    want.put<int32_t>(-1);
    const size_t mark2 = want.b.size();
    // The state after has one run per pasted loop, covering points 0 to 2 of loop 1 and 0 to 1 of
    // loop 2, and loop 0 without its selection.
    want.put<int16_t>(0).put<int16_t>(0).put<int32_t>(2).run(0, 2, 1, 7).run(0, 1, 2, 7);
    want.put<int32_t>(3).rec(5, 5, 0, 0, VIS | CLOSED, 20, 20, 60, 60);
    want.rec(3, 3, 3, 1, VIS | SEL | HAS, 100, 10, 110, 20).rec(2, 2, 2, 1, VIS | SEL | HAS, 100, 40, 130, 40);
    // first_difference gives the position of the first unequal byte, or -1 when the two are equal,
    // which is easier to trace than a dump of both.
    EXPECT_EQ(first_difference(top_entry(), want.b), -1);
    // The last mark is the end of the entry, so the three marks also confirm the length of each
    // section.
    EXPECT_EQ(marks(), (std::vector<int32_t>{int32_t(mark1), int32_t(mark2), int32_t(want.b.size())}));
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_PASTE);

    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 1u);
    EXPECT_EQ(real_points(loop_points(0)).size(), 5u);
    EXPECT_TRUE(loop_points(0)[1].code & S) << "the earlier selection is back";
    EXPECT_EQ(digi_state()->table.loops[0].selected, 1);

    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 3u);
    EXPECT_EQ(xs(1), (std::vector<double>{100, 110, 110}));
    EXPECT_EQ(ys(2), (std::vector<double>{40, 40}));
    EXPECT_EQ(digi_state()->table.loops[2].layer, digi_state()->table.loops[0].layer) << "same colour, same layer";
    EXPECT_EQ(digi_state()->table.loops[2].selected, 2);
    EXPECT_FALSE(loop_points(0)[1].code & S);
    // Three points of the triangle and two of the bar; the square's point is deselected again by
    // the redo.
    EXPECT_EQ(digi_state()->total_selected, 5) << "the counts follow the restored points";
}

TEST_F(DigiEntries, ARestoredLoopOfAnotherColourGetsALayerOfItsOwn)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_clear_point_selection(d);
    // A loop-change entry as the contour command writes it: a new loop in
    // a colour of its own, selected.
    ASSERT_EQ(digi_undo_begin(d, DIGI_UNDO_CONTOUR), 1);
    PathPoint* buf = nullptr;
    const int idx = digi_insert_loop(digi_state()->object, 60, -1, &buf);
    const Points line{{PT_MOVE | S, 0, 0}, {PT_LINE | S, 5, 5}};
    std::copy(line.begin(), line.end(), buf);
    DigiLoop& l = digi_state()->table.loops[1];
    // Count and flags are filled in by the caller before the box is computed and the loop
    // recorded, because both go into the stored record.
    l.count = 2;
    l.flags = SEL | HAS;
    ColorSpec red{};
    col_rgb_to_spec(0xFF0000, &red);
    // The inserted loop is given a layer of its own here, so the second colour does not reach the
    // square.
    l.layer = layr_new(1);
    layr_set_colour(l.layer, &red);
    digi_loop_bounds(d, buf, 1);
    // The loop is recorded while its buffer is still held, as the points are read from it.
    digi_undo_write_loop(d, 1, buf);
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_undo_end(d);
    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 1u);
    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 2u);
    // Undo took the loop away, so redo has to make a layer for its colour again instead of joining
    // the black one.
    EXPECT_NE(digi_state()->table.loops[1].layer, digi_state()->table.loops[0].layer);
    ColorSpec back{};
    layr_get_colour(digi_state()->table.loops[1].layer, &back);
    EXPECT_STREQ(back.name, red.name);
}

TEST_F(DigiEntries, AWholeLoopDeletionIsUndoneAtItsOldIndexWithItsColourAndRedone)
{
    edit({{0x000000, {square(20, 20, 40)}}, {0xFF0000, {square(70, 20, 40)}}, {0x000000, {square(120, 20, 40)}}});
    digi_select_loop(d, 1, 1, 1);
    // Starts empty and is widened by the deletion to the area it touched, here the square from 70
    // to 110.
    DRect area = digi_empty_bounds();
    digi_undo_delete(d, 0, &area);
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(area.left, 70);
    EXPECT_EQ(area.right, 110);

    Bytes want;
    // The run spans points 0 to 4 of loop 1, the complete loop, so the deletion removes the loop
    // itself and not just points.
    want.put<int16_t>(0).put<int16_t>(0).put<int32_t>(1).run(0, 4, 1, 7);
    want.put<int32_t>(3).rec(5, 5, 0, 0, VIS | CLOSED, 20, 20, 60, 60);
    want.rec(5, 5, 5, 1, VIS | SEL | HAS | CLOSED, 70, 20, 110, 60);
    want.rec(5, 5, 0, 0, VIS | CLOSED, 120, 20, 160, 60);
    const size_t mark1 = want.b.size();
    const double x[5] = {70, 110, 110, 70, 70}, y[5] = {20, 20, 60, 60, 20};
    // Points and colour are enough in this section; index and record of the loop are already in
    // the state before.
    for (int i = 0; i < 5; ++i) want.point((i == 0 ? PT_MOVE : PT_LINE) | S, x[i], y[i]);
    want.colour(0xFF0000);
    const size_t mark2 = want.b.size();
    // After the deletion there is no run left, and the third loop has moved up to the second
    // place.
    want.put<int16_t>(0).put<int16_t>(0).put<int32_t>(0).put<int32_t>(2);
    want.rec(5, 5, 0, 0, VIS | CLOSED, 20, 20, 60, 60).rec(5, 5, 0, 0, VIS | CLOSED, 120, 20, 160, 60);
    EXPECT_EQ(first_difference(top_entry(), want.b), -1);
    EXPECT_EQ(marks(), (std::vector<int32_t>{int32_t(mark1), int32_t(mark2), int32_t(want.b.size())}));
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_DELETE);

    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 3u);
    EXPECT_EQ(xs(1), (std::vector<double>(x, x + 5)));
    EXPECT_EQ(xs(2)[0], 120) << "at its old index";
    const DigiLoop& back = digi_state()->table.loops[1];
    EXPECT_EQ(back.flags, VIS | SEL | HAS | CLOSED);
    EXPECT_EQ(back.xmin, 70);
    EXPECT_EQ(back.ymax, 60);
    // Both neighbours are black, so the restored red loop may not be put on their layer.
    EXPECT_NE(back.layer, digi_state()->table.loops[0].layer);
    ColorSpec red{}, got{};
    col_rgb_to_spec(0xFF0000, &red);
    layr_get_colour(back.layer, &got);
    EXPECT_STREQ(got.name, red.name);

    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 2u);
    // The redo removes the same loop again and the one at x 120 moves to index 1.
    EXPECT_EQ(xs(1)[0], 120);
}

TEST_F(DigiEntries, AControlDeletionKeepsTheRunEndsAndItsRedoToo)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    select_points(0, {1, 2, 3});
    d->control_down = 1;
    // With Control the ends of the run, points 1 and 3, are kept and just point 2 between them
    // goes.
    digi_undo_delete(d, d->control_down, nullptr);
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 20, 20}));
    EXPECT_EQ(ys(0), (std::vector<double>{20, 20, 60, 20}));
    EXPECT_EQ(digi_state()->table.loops[0].selected, 0) << "the kept ends lose their selection";

    Bytes want;
    want.put<int16_t>(1).put<int16_t>(0).put<int32_t>(1).run(1, 3, 0, 0);
    want.put<int32_t>(1).rec(5, 5, 3, 1, VIS | SEL | HAS | CLOSED, 20, 20, 60, 60);
    const size_t mark1 = want.b.size();
    // The loop is stored with its five points and not just the one deleted, so undo can put it
    // back as a whole.
    square_points(want, {1, 2, 3});
    want.colour(0x000000);
    const size_t mark2 = want.b.size();
    want.put<int16_t>(1).put<int16_t>(0).put<int32_t>(0);
    // Four points are left and none is selected, yet the loop itself stays selected: SEL is set
    // and HAS is not.
    want.put<int32_t>(1).rec(4, 4, 0, 0, VIS | SEL | CLOSED, 20, 20, 60, 60);
    EXPECT_EQ(first_difference(top_entry(), want.b), -1);
    EXPECT_EQ(marks(), (std::vector<int32_t>{int32_t(mark1), int32_t(mark2), int32_t(want.b.size())}));

    // The key is up during undo and redo, so the behaviour has to come from the flag stored in the
    // entry.
    d->control_down = 0;
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 60, 20, 20}));
    EXPECT_EQ(digi_state()->table.loops[0].selected, 3) << "the interior points are back, selected";
    // Cleared once more, so that the redo does not depend on whatever the undo left in the
    // document.
    d->control_down = 0;
    ASSERT_EQ(undo_redo(d), 0);
    // Had the redo gone by the released key, points 1 to 3 would all be gone and just two points
    // left.
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 20, 20})) << "the Control state comes back from the entry";
}

TEST_F(DigiEntries, AMoveIsStoredWholeAndUndoneByMinusDxDy)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    select_points(0, {2});
    drag_point(0, 2, wp(60, 60), wp(70, 55));
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 70, 20, 20})) << "moved exactly, nothing left of the live move";
    EXPECT_EQ(ys(0), (std::vector<double>{20, 20, 55, 60, 20}));

    Bytes want;
    // The distance from 60, 60 to 70, 55 is 10 and -5.
    want.put<int16_t>(0).put(10.0).put(-5.0).put<int16_t>(0);
    // The live span of the run: from the point before to the point after.
    want.put<int16_t>(0).put<int16_t>(0).put<int32_t>(1).run(2, 2, 0, 0, 0, 3);
    // The record describes the loop before the move, with its old box of 20 to 60. The entry ends
    // here: no points are stored, because undo applies the opposite distance.
    want.put<int32_t>(1).rec(5, 5, 1, 1, VIS | SEL | HAS | CLOSED, 20, 20, 60, 60);
    EXPECT_EQ(first_difference(top_entry(), want.b), -1);
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_MOVE);

    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 60, 20, 20}));
    EXPECT_EQ(ys(0), (std::vector<double>{20, 20, 60, 60, 20}));
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(xs(0)[2], 70);
    EXPECT_EQ(ys(0)[2], 55);
}

TEST_F(DigiEntries, ARotationAboutTheReferencePointIsUndoneByTheNegatedAngle)
{
    edit({{0x000000, {{{PT_MOVE, 0, 40}, {PT_LINE, 20, 40}, {PT_LINE, 60, 40}, {PT_LINE, 80, 40}}}}});
    select_points(0, {2, 3});
    // With the reference point tool active, the same drag turns the selection instead of shifting
    // it.
    d->tool = DIGI_TOOL_REFPOINT;
    digi_state()->refpoint = wp(40, 40);
    // From right of the centre to above it is a quarter turn. Point 3, at distance 40, ends at 40,
    // 80 and point 2, at distance 20, at 40, 60.
    drag_point(0, 3, wp(80, 40), wp(40, 80));
    // The grabbed point follows the pointer round the reference point.
    EXPECT_NEAR(xs(0)[3], 40, 1e-9);
    EXPECT_NEAR(ys(0)[3], 80, 1e-9);
    EXPECT_NEAR(xs(0)[2], 40, 1e-9);
    EXPECT_NEAR(ys(0)[2], 60, 1e-9);

    // This works out as -(pi + pi / 2), about -4.71. It is stored as it comes, without being
    // reduced to the equal quarter turn of pi / 2, so the bytes have to be computed the same way.
    const double angle = -(std::atan2(0.0, -40.0) - std::atan2(-40.0, 0.0));
    Bytes want;
    // A rotation's header has three doubles, the angle and the centre, where a move has two.
    want.put<int16_t>(1).put(angle).put(40.0).put(40.0).put<int16_t>(0);
    // A rotation's band runs from the point before the run to its end.
    want.put<int16_t>(0).put<int16_t>(0).put<int32_t>(1).run(2, 3, 0, 2, 0, 3);
    want.put<int32_t>(1).rec(4, 4, 2, 1, VIS | SEL | HAS, 0, 40, 80, 40);
    EXPECT_EQ(first_difference(top_entry(), want.b), -1);
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_ROTATE);

    ASSERT_EQ(undo_undo(d), 0);
    const std::vector<double> x0{0, 20, 60, 80};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xs(0)[size_t(i)], x0[size_t(i)], 1e-9);
        EXPECT_NEAR(ys(0)[size_t(i)], 40, 1e-9);
    }
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_NEAR(ys(0)[3], 80, 1e-9);
}

TEST_F(DigiEntries, ACopyIsStoredWithBothStatesAndUndoneByDeletingTheCopies)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    select_points(0, {1, 2});
    // Control has to be down while the drag runs, as it makes it a copy; it is also why both
    // stored states carry a 1 for it.
    d->control_down = 1;
    drag_point(0, 2, wp(60, 60), wp(60, 70));
    d->control_down = 0;
    ASSERT_EQ(digi_state()->table.count, 2u);
    // The copies of 60, 20 and 60, 60 are shifted by 10 in y alone.
    EXPECT_EQ(xs(1), (std::vector<double>{60, 60}));
    EXPECT_EQ(ys(1), (std::vector<double>{30, 70}));

    Bytes want;
    want.put<int16_t>(0).put(0.0).put(10.0).put<int16_t>(1);
    // A copy's runs are pieces of their own: flags 1 and 2, no connections.
    want.put<int16_t>(1).put<int16_t>(0).put<int32_t>(1).run(1, 2, 0, 3, 0, 2);
    want.put<int32_t>(1).rec(5, 5, 2, 1, VIS | SEL | HAS | CLOSED, 20, 20, 60, 60);
    const size_t mark1 = want.b.size();
    // In the state after, the run lies in the new loop 1, whose two points are selected in place
    // of the originals.
    want.put<int16_t>(1).put<int16_t>(0).put<int32_t>(1).run(0, 1, 1, 7, 0, 2);
    want.put<int32_t>(2).rec(5, 5, 0, 0, VIS | CLOSED, 20, 20, 60, 60).rec(2, 2, 2, 1, VIS | SEL | HAS, 60, 30, 60, 70);
    EXPECT_EQ(first_difference(top_entry(), want.b), -1);
    // Two marks where paste and deletion have three: no section of stored points lies between the
    // states.
    EXPECT_EQ(marks(), (std::vector<int32_t>{int32_t(mark1), int32_t(want.b.size())}));
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_COPY);

    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 1u);
    EXPECT_EQ(digi_state()->table.loops[0].selected, 2) << "the originals' selection is back";
    EXPECT_TRUE(loop_points(0)[2].code & S);
    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(ys(1), (std::vector<double>{30, 70}));
    // Redo takes the selection off the originals again, as the copy did at first.
    EXPECT_EQ(digi_state()->table.loops[0].selected, 0);
}

TEST_F(DigiEntries, AnEditorStepUndoneAfterLeavingRestoresTheObject)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    DocObject* o = digi_state()->object;
    const std::vector<Points> before = pools_of(o->outline);
    select_points(0, {2});
    drag_point(0, 2, wp(60, 60), wp(75, 60));
    select_points(0, {1});
    // A second, different step in the editor, so that leaving has more than one to combine.
    digi_undo_delete(d, 0, nullptr);
    ASSERT_EQ(d->undo->count, 2);
    ASSERT_EQ(digi_leave(d), 0);
    ASSERT_EQ(d->undo->count, 1) << "the editor's steps are one step outside it";
    const std::vector<Points> edited = pools_of(d->first_object->outline);
    ASSERT_EQ(edited.size(), 1u);
    // The square's five points less the one deleted.
    EXPECT_EQ(edited[0].size(), 4u);
    ASSERT_EQ(undo_undo(d), 0);
    const std::vector<Points> back = pools_of(d->first_object->outline);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].size(), before[0].size());
    for (size_t i = 0; i < back[0].size(); ++i) {
        // Outline points are relative to the object, so outline and position are added on both
        // sides before they are compared.
        EXPECT_NEAR(back[0][i].x + d->first_object->x, before[0][i].x + o->x, 1e-9);
        EXPECT_NEAR(back[0][i].y + d->first_object->y, before[0][i].y + o->y, 1e-9);
    }
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(pools_of(d->first_object->outline)[0].size(), 4u);
}

// A count of each entry kind made too large: the undo service reports the
// step lost, and nothing is read beyond the entry.
TEST_F(DigiEntries, DamagedCountsInEveryEntryKindAreReportedFailures)
{
    struct Case {
        const char* name;
        int kind;    // 0 paste, 1 deletion, 2 copy
        int mark;    // the mark the damaged count is behind
        int32_t at;  // its place behind the mark
        bool redo;   // damage seen by a redo
    };
    // The offsets follow the layout checked above. In a state record the run count is at 4; with a
    // single run of 28 bytes behind the first 8, the loop count is at 36 and the first loop's
    // point count at 40. A pasted loop has its index first, so its point count is at 4.
    const Case cases[] = {
        {"paste: a loop record's point count", 0, 1, 4, true},
        {"paste: the run count of the state after", 0, 2, 4, false},
        {"deletion: the loop count of the state before", 1, 0, 8 + 28, false},
        {"deletion: the point count of a stored loop", 1, 0, 8 + 28 + 4, false},
        {"copy: the run count of the state after the copy", 2, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit({{0x000000, {square(20, 20, 40)}}});
        // Neighbouring points, so the state before holds exactly one run, which the offsets 8 + 28
        // depend on.
        select_points(0, {1, 2});
        if (c.kind == 0) {
            const std::vector<uint8_t> file = loop_file({{{PT_MOVE, 100, 10}, {PT_LINE, 110, 10}}});
            digi_undo_begin(d, DIGI_UNDO_PASTE);
            digi_clear_point_selection(d);
            digi_read_lgo_data(d, file.data(), file.size(), 0, 0, 0, DLGO_READ_UNDO | DLGO_READ_SELECT, nullptr);
            digi_undo_end(d);
        } else if (c.kind == 1) {
            digi_undo_delete(d, 0, nullptr);
        } else {
            d->control_down = 1;
            drag_point(0, 2, wp(60, 60), wp(60, 70));
            d->control_down = 0;
        }
        // Loops stored by a paste are needed when it is redone, so this case is undone first while
        // the entry is still sound.
        if (c.redo) {
            ASSERT_EQ(undo_undo(d), 0);
        }
        const uint32_t loops = digi_state()->table.count;
        UndoStack* st = d->undo;
        // An undone entry lies just above the live ones, at index count; the next one to undo is
        // at count - 1.
        const UndoEntry& e = st->entries[c.redo ? st->count : st->count - 1];
        {
            std::fstream f(fd_path(st), std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(e.offsets[c.mark] + c.at);
            // Larger than any count the entry could hold, and still positive, so a check for
            // negative values alone would let it through.
            const int32_t huge = 0x3FFFFFF0;
            f.write(reinterpret_cast<const char*>(&huge), 4);
        }
        xvt_headless_clear_shown();
        if (c.redo)
            undo_redo(d);
        else
            undo_undo(d);
        EXPECT_FALSE(xvt_headless_shown().empty()) << "the user is told";
        EXPECT_EQ(digi_state()->groups, nullptr);
        // A failed step may have added one loop before it met the damage, but no more than that.
        EXPECT_LE(digi_state()->table.count, loops + 1);
        for (uint32_t k = 0; k < digi_state()->table.count; ++k)
            EXPECT_LT(digi_state()->table.loops[k].count, 100u) << "no points taken from beyond the entry";
        // The framework runs these once per test, so they are called by hand to give the next case
        // a fresh window and an empty stack.
        TearDown();
        SetUp();
    }
}

}  // namespace
