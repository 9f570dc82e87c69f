// The loop store: loading a vector object into loops and writing them back,
// the lock cache, inserting and deleting loops, flushing.
#include "digi_fixture.h"

#include <cmath>

#include "geometry/flatten.h"

using namespace digi_test;

namespace {

// Checks that a vector object survives the trip into the editor's loop table and back. digi_enter
// fills the shared digi_state() from the object's outline. Points are then reached by locking or
// inserting a loop, writing through the buffer handed out and releasing the cache entry with
// DCE_CHANGED. digi_flush_loops writes the loops to the work container, while digi_leave and
// digi_write_object store them in the object. Further fixtures below cover the undo steps that
// leaving records, closing the window while editing, saving in mid-edit, the stored box and the
// renumbering of the cache.
class DigiStore : public DigiTest {};

// Two colours, three loops, straight and curve points.
std::vector<LayerSpec> three_loops()
{
    // Both spline points sit next to each other at indices 1 and 2, which fixes the number of
    // fillers expected further down. The last point repeats the first, so the loop is closed.
    Points curve = {{PT_MOVE, 10, 10}, {PT_SPLINE, 20, 25}, {PT_SPLINE, 35, 20}, {PT_LINE, 40, 10}, {PT_LINE, 10, 10}};
    // The order matters to the tests: loops 0 and 1 come from the first colour and loop 2 from the
    // second.
    return {{0xFF0000, {square(5, 5, 10), curve}}, {0x0000FF, {square(50, 30, 20)}}};
}

// Compares codes exactly and coordinates within tol. A failed ASSERT here returns from this helper
// only, so the calling test goes on.
void expect_same(const std::vector<Points>& a, const std::vector<Points>& b, double tol)
{
    // The sizes are checked before the elements because the loops below index b with a's counts.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "pool " << i;
        for (size_t k = 0; k < a[i].size(); ++k) {
            EXPECT_EQ(a[i][k].code, b[i][k].code) << i << "/" << k;
            EXPECT_NEAR(a[i][k].x, b[i][k].x, tol) << i << "/" << k;
            EXPECT_NEAR(a[i][k].y, b[i][k].y, tol) << i << "/" << k;
        }
    }
}

TEST_F(DigiStore, AnObjectGoesIntoTheEditorAndBackUnchanged)
{
    // An untouched object comes first, then a plain rotation, then slant combined with one mirror
    // or both. The mixed cases would show a transform undone in the wrong order.
    struct Case {
        double rotation, slant;
        int16_t mirror_x, mirror_y;
    } cases[] = {{0, 0, 0, 0}, {30, 0, 0, 0}, {-20, 12, 1, 0}, {75, -8, 0, 1}, {140, 5, 1, 1}};
    for (const Case& c : cases) {
        DocContext* d = doc_window();
        DocObject* o = add_vector(d, three_loops(), 40, 30);
        o->rotation = c.rotation;
        o->slant = c.slant;
        o->mirror_x = c.mirror_x;
        o->mirror_y = c.mirror_y;
        // The transform fields were set directly, so the object is recomputed before the reference
        // outline and box are read from it.
        obj_recompute(d, o);
        // This is a copy, since leaving the editor writes the outline anew and the two are
        // compared afterwards.
        const std::vector<Points> before = pools_of(o->outline);
        const double x = o->x, y = o->y, w = o->width, h = o->height;

        ASSERT_EQ(digi_enter(d), 0);
        ASSERT_EQ(digi_state()->object, o);
        ASSERT_EQ(digi_state()->table.count, 3u);
        // In the editor the points are where the object shows them.
        const Points first = real_points(loop_points(0));
        // The position is worked out by hand for the untransformed case only: the square starts at
        // 5, 5 and the object is placed at 40, 30, which gives 45, 35.
        if (c.rotation == 0 && c.slant == 0 && !c.mirror_x && !c.mirror_y) {
            EXPECT_NEAR(first[0].x, 45, 1e-9);
            EXPECT_NEAR(first[0].y, 35, 1e-9);
        }
        ASSERT_EQ(digi_leave(d), 0);
        EXPECT_FALSE(d->kind & WINKIND_POINT_EDIT);
        EXPECT_EQ(d->event_filter, nullptr);
        // The points pass through the object's transform and back again, so they are compared with
        // a small tolerance and not bit for bit.
        expect_same(pools_of(o->outline), before, 1e-9);
        EXPECT_NEAR(o->x, x, 1e-9);
        EXPECT_NEAR(o->y, y, 1e-9);
        EXPECT_NEAR(o->width, w, 1e-9);
        EXPECT_NEAR(o->height, h, 1e-9);
        EXPECT_EQ(cnta_layer_count(o->outline), 2) << "one layer per colour";
        close(d);
    }
}

TEST_F(DigiStore, LoopsOfOneColourShareALayerAndCarryFillersOnlyAtCurves)
{
    DocContext* d = doc_window();
    add_vector(d, three_loops());
    ASSERT_EQ(digi_enter(d), 0);
    const DigiLoopTable& t = digi_state()->table;
    ASSERT_EQ(t.count, 3u);
    // Three loops plus room for fifty more; an object without loops gets the fifty alone.
    EXPECT_EQ(t.capacity, 53u);
    EXPECT_EQ(t.loops[0].layer, t.loops[1].layer);
    EXPECT_NE(t.loops[1].layer, t.loops[2].layer);
    // count is the stored length with fillers and points the number of real points. They agree
    // here, but for the curved loop they are 14 and 5.
    EXPECT_EQ(t.loops[0].count, 5u) << "no curve, no fillers";
    EXPECT_EQ(t.loops[0].points, 5);
    // Curve points at 1 and 2: segments 0-1, 1-2, 2-3 get three each.
    EXPECT_EQ(t.loops[1].count, 5u + 9u);
    EXPECT_EQ(t.loops[1].points, 5);
    // Three loops of five real points each; the nine fillers of loop 1 are not counted.
    EXPECT_EQ(digi_state()->total_points, 15);
    EXPECT_TRUE(t.loops[0].flags & DLF_CLOSED);
    // Loop 2 is the square from 50, 30 with side 20, so its box starts at x 50 and ends at y 30 +
    // 20 = 50.
    EXPECT_DOUBLE_EQ(t.loops[2].xmin, 50);
    EXPECT_DOUBLE_EQ(t.loops[2].ymax, 50);
    // One valid cache entry per loop.
    int valid[3] = {0, 0, 0};
    for (const DigiLockEntry& e : t.cache)
        if ((e.flags & DCE_VALID) && e.loop >= 0 && e.loop < 3) ++valid[e.loop];
    // Each loop has its own decimal digit, so a failure shows which count is off: a second entry
    // for loop 0 would give 112.
    EXPECT_EQ(valid[0] + valid[1] * 10 + valid[2] * 100, 111);
}

TEST_F(DigiStore, AnObjectWithoutPathsLoadsAsNoLoopsWithRoomForFifty)
{
    DocContext* d = doc_window();
    add_vector(d, {});
    ASSERT_EQ(digi_enter(d), 0);
    EXPECT_EQ(digi_state()->table.count, 0u);
    EXPECT_EQ(digi_state()->table.capacity, 50u);
    // The object was there before the editor was entered, so it does not count as new although it
    // has no loops.
    EXPECT_EQ(digi_state()->new_object, 0);
}

TEST_F(DigiStore, LoopIndicesOutsideTheTableAreRefused)
{
    DocContext* d = doc_window();
    add_vector(d, three_loops());
    ASSERT_EQ(digi_enter(d), 0);
    DocObject* o = digi_state()->object;
    const size_t entries = digi_state()->table.cache.size();
    // With three loops these are the index just below the table, the one just past its end and one
    // far beyond.
    for (int loop : {-1, 3, 1000}) {
        // The pointer starts out as something other than null and is never followed, so finding
        // null afterwards proves that the failed lock reset it.
        PathPoint* buf = reinterpret_cast<PathPoint*>(0x1);
        EXPECT_LT(dc_lockLoop(o, loop, &buf), 0) << loop;
        EXPECT_EQ(buf, nullptr) << loop;
    }
    EXPECT_EQ(digi_state()->table.cache.size(), entries) << "no entry made for a loop that is not there";
    // A failed lock returns a negative index. Passing such an index to the release is accepted and
    // does nothing, even with DCE_CHANGED.
    EXPECT_EQ(digi_release_loop(o, -1, DCE_CHANGED), 0);
    EXPECT_LT(digi_delete_loop(o, 3), 0);
}

TEST_F(DigiStore, AFlushAfterDeletingALoopKeepsTheOthersInOrder)
{
    DocContext* d = doc_window();
    // The sides differ so that point 1 of each loop tells them apart by its x, left edge plus
    // side: 1, 12, 23 and 34.
    add_vector(d, {{0xFF0000, {square(0, 0, 1), square(10, 0, 2), square(20, 0, 3)}}, {0x00FF00, {square(30, 0, 4)}}});
    ASSERT_EQ(digi_enter(d), 0);
    DocObject* o = digi_state()->object;
    PathLayer* shared = digi_state()->table.loops[0].layer;
    ASSERT_EQ(digi_delete_loop(o, 1), 1);
    ASSERT_EQ(digi_state()->table.count, 3u);
    // The loops behind the deleted one move down, so index 1 now holds the former loop 2, which
    // lies on the same layer.
    EXPECT_EQ(digi_state()->table.loops[1].layer, shared) << "the layer stays while a loop uses it";
    // Four loops of five points less the five deleted.
    EXPECT_EQ(digi_state()->total_points, 15);
    ASSERT_EQ(digi_flush_loops(), 1);
    const std::vector<Points> pools = pools_of(digi_state()->work);
    ASSERT_EQ(pools.size(), 3u);
    // The loop with x 12 is gone and the remaining three keep their order, across the layer
    // boundary too.
    EXPECT_DOUBLE_EQ(pools[0][1].x, 1);
    EXPECT_DOUBLE_EQ(pools[1][1].x, 23);
    EXPECT_DOUBLE_EQ(pools[2][1].x, 34);
    // The green loop alone on its layer: deleting it frees the layer, and
    // the container loses it at the next flush.
    ASSERT_EQ(digi_delete_loop(o, 2), 1);
    ASSERT_EQ(digi_flush_loops(), 1);
    EXPECT_EQ(cnta_layer_count(digi_state()->work), 1);
    EXPECT_EQ(pools_of(digi_state()->work).size(), 2u);
}

TEST_F(DigiStore, InsertedLoopsRenumberTheCacheAndTakeTheLayerBeforeThem)
{
    DocContext* d = doc_window();
    add_vector(d, {{0xFF0000, {square(0, 0, 1), square(10, 0, 2)}}});
    ASSERT_EQ(digi_enter(d), 0);
    DocObject* o = digi_state()->object;
    PathPoint* buf = nullptr;
    // Reserves room for 10 points at loop index 1. The value returned is the cache entry to
    // release, not the loop's index.
    const int idx = digi_insert_loop(o, 10, 1, &buf);
    ASSERT_GE(idx, 0);
    ASSERT_NE(buf, nullptr);
    buf[0] = {PT_MOVE, 100, 100};
    buf[1] = {PT_LINE, 110, 100};
    // The insert only reserves room; the caller states how many points it filled in, and does so
    // before the release.
    digi_state()->table.loops[1].count = 2;
    digi_release_loop(o, idx, DCE_CHANGED);
    EXPECT_EQ(digi_state()->table.loops[1].layer, digi_state()->table.loops[0].layer);
    // The old loop 1 is now loop 2 and still reaches its own points.
    EXPECT_DOUBLE_EQ(loop_points(2)[1].x, 12);
    // Two lookups together show the renumbering: index 1 reaches the new points and index 2 the
    // square moved up.
    EXPECT_DOUBLE_EQ(loop_points(1)[1].x, 110);
    // More loops than the table's room: it grows by fifty.
    for (int i = 0; i < 60; ++i) {
        // An index of -1 appends, so the new loop is the last of the table and its count is set
        // through table.count - 1.
        const int k = digi_insert_loop(o, 2, -1, &buf);
        buf[0] = {PT_MOVE, double(i), 0};
        buf[1] = {PT_LINE, double(i), 1};
        digi_state()->table.loops[digi_state()->table.count - 1].count = 2;
        digi_release_loop(o, k, DCE_CHANGED);
    }
    // The two squares, the loop inserted between them and the sixty appended ones.
    EXPECT_EQ(digi_state()->table.count, 63u);
    EXPECT_GE(digi_state()->table.capacity, 63u);
    ASSERT_EQ(digi_flush_loops(), 1);
    EXPECT_EQ(pools_of(digi_state()->work).size(), 63u);
}

TEST_F(DigiStore, ForcedEndKindsKeepOnlyTheSelectionAndKerfBits)
{
    DocContext* d = doc_window();
    add_vector(d,
               {{0x000000, {{{PT_LINE | 0x8000 | 0x100, 0, 0}, {PT_LINE, 5, 0}, {PT_MOVE | 0x4000 | 0x200, 5, 5}}}}});
    ASSERT_EQ(digi_enter(d), 0);
    const Points p = loop_points(0);
    ASSERT_EQ(p.size(), 3u);
    // The first point becomes a move and the last one a line, whatever they were. The bits 0x8000
    // and 0x4000 survive, while 0x100 and 0x200 are dropped.
    EXPECT_EQ(p[0].code, PT_MOVE | 0x8000);
    EXPECT_EQ(p[2].code, PT_LINE | 0x4000);
    // Of the two bits kept, on different points, just one counts as a selection.
    EXPECT_EQ(digi_state()->total_selected, 1);
}

TEST_F(DigiStore, LeavingWithEveryLoopDeletedRemovesTheObject)
{
    // An existing object goes through a "Löschen" step.
    DocContext* d = doc_window();
    DocObject* o = add_vector(d, three_loops());
    ASSERT_EQ(digi_enter(d), 0);
    while (digi_state()->table.count > 0) digi_delete_loop(o, 0);
    ASSERT_EQ(digi_leave(d), 0);
    EXPECT_EQ(d->first_object, nullptr);
    ASSERT_EQ(d->undo->count, 1);
    EXPECT_EQ(d->undo->entries[0].action, 22);
    // The object is looked up through the document from here on, because o was taken out of it by
    // the deletion.
    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_NE(d->first_object, nullptr) << "the deletion can be undone";
    EXPECT_EQ(pools_of(d->first_object->outline).size(), 3u);
}

TEST_F(DigiStore, ANewObjectLeftEmptyGoesWithoutAnUndoStep)
{
    DocContext* d = doc_window();
    // Without a current object, digi_enter has to create the one it edits.
    ASSERT_EQ(d->current_object, nullptr);
    ASSERT_EQ(digi_enter(d), 0);
    ASSERT_NE(digi_state()->object, nullptr);
    EXPECT_EQ(digi_state()->new_object, 1);
    EXPECT_EQ(digi_state()->table.count, 0u);
    ASSERT_EQ(digi_leave(d), 0);
    EXPECT_EQ(d->first_object, nullptr);
    // The object was created and dropped within the editor, so the document's own stack has
    // nothing to take back.
    EXPECT_EQ(d->undo->count, 0);
}
}  // namespace

namespace {

// Groups the tests of what a whole editor session leaves behind in the document's undo stack.
class DigiStoreSteps : public DigiTest {};

// Gives the edited object one more loop, a triangle, as an editing tool would.
void add_triangle(double x)
{
    PathPoint* buf = nullptr;
    const int idx = digi_insert_loop(digi_state()->object, 10, -1, &buf);
    ASSERT_GE(idx, 0);
    const PathPoint pts[4] = {{PT_MOVE, x, 10}, {PT_LINE, x + 10, 10}, {PT_LINE, x + 5, 20}, {PT_LINE, x, 10}};
    for (int i = 0; i < 4; ++i) buf[i] = pts[i];
    digi_state()->table.loops[digi_state()->table.count - 1].count = 4;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
}

TEST_F(DigiStoreSteps, ANewObjectWithLoopsIsOneDigitizeStep)
{
    DocContext* d = doc_window();
    ASSERT_EQ(digi_enter(d), 0);
    DocObject* o = digi_state()->object;
    ASSERT_NE(o, nullptr);
    EXPECT_NE(d->undo->outer, nullptr) << "the editor's steps go into a stack of their own";
    add_triangle(30);
    ASSERT_EQ(digi_leave(d), 0);
    ASSERT_EQ(d->first_object, o);
    // Leaving puts the document's own stack back, and the session appears there as a single entry.
    EXPECT_EQ(d->undo->outer, nullptr);
    ASSERT_EQ(d->undo->count, 1);
    EXPECT_EQ(d->undo->entries[0].action, DIGI_ACT_DIGITIZE);
    const std::vector<Points> pools = pools_of(o->outline);
    ASSERT_EQ(pools.size(), 1u);
    // Stored relative to the editor's frame, placed back where it was drawn.
    EXPECT_NEAR(pools[0][0].x + o->x, 30, 1e-9);
    // Point 2 is the apex, drawn at y 20. Outline and object position add up to the drawn place on
    // both axes.
    EXPECT_NEAR(pools[0][2].y + o->y, 20, 1e-9);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(d->first_object, nullptr) << "undoing the step takes the new object away";
}

TEST_F(DigiStoreSteps, AnExistingObjectIsOneChangePointsStep)
{
    DocContext* d = doc_window();
    DocObject* o = add_vector(d, {{0x000000, {square(10, 10, 10)}}});
    ASSERT_EQ(digi_enter(d), 0);
    add_triangle(60);
    ASSERT_EQ(digi_leave(d), 0);
    ASSERT_EQ(d->undo->count, 1);
    // The session ran on an object that already existed, so its step has a different action from
    // that of a new object.
    EXPECT_EQ(d->undo->entries[0].action, DIGI_ACT_POINTS);
    EXPECT_EQ(pools_of(o->outline).size(), 2u);
    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_NE(d->first_object, nullptr);
    // Undoing takes away the triangle alone; the square the object came with stays.
    EXPECT_EQ(pools_of(d->first_object->outline).size(), 1u);
}

TEST_F(DigiStoreSteps, ClosingTheWindowInTheEditorKeepsTheEdits)
{
    DocContext* d = doc_window();
    DocObject* o = add_vector(d, {{0x000000, {square(10, 10, 10)}}});
    ASSERT_EQ(digi_enter(d), 0);
    // A point moved in the editor.
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(o, 0, &buf);
    // Point 2 is the corner at 20, 20, so the edit stretches one corner to x 33.
    buf[2].x = 33;
    digi_release_loop(o, idx, DCE_CHANGED);
    // What the window's close does before it asks whether to save.
    EXPECT_EQ(digi_leave_on_close(d, 1), 1);
    EXPECT_FALSE(d->kind & WINKIND_POINT_EDIT);
    EXPECT_EQ(d->event_filter, nullptr);
    const std::vector<Points> pools = pools_of(o->outline);
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_NEAR(pools[0][2].x + o->x, 33, 1e-9);
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
    // The window itself going in the mode leaves cleanly too.
    ASSERT_EQ(digi_enter(d), 0);
    // digi_state() outlives the window, so closing in the mode has to clear its object or the next
    // session would find a stale one.
    close(d);
    EXPECT_EQ(digi_state()->object, nullptr);
}
}  // namespace

namespace {

// Groups the tests of single parts of the store: saving while editing, the stored box and the
// cache functions.
class DigiStoreParts : public DigiTest {};

TEST_F(DigiStoreParts, ASaveWhileEditingWritesTheLoopsAndKeepsEditing)
{
    DocContext* d = doc_window();
    DocObject* o = add_vector(d, {{0x000000, {square(10, 10, 10)}}});
    ASSERT_EQ(digi_enter(d), 0);
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(o, 0, &buf);
    buf[1].x = 27;
    digi_release_loop(o, idx, DCE_CHANGED);
    // Writes the loops into the object without ending the session; DIGI_SAVED records that this
    // has happened.
    EXPECT_EQ(digi_write_object(d, o), 1);
    EXPECT_TRUE(digi_state()->flags & DIGI_SAVED);
    EXPECT_TRUE(d->kind & WINKIND_POINT_EDIT);
    EXPECT_NEAR(pools_of(o->outline)[0][1].x + o->x, 27, 1e-9);
    // Editing goes on on the same loops.
    EXPECT_EQ(digi_state()->table.count, 1u);
    // The loops still hold the position as drawn, not the object-relative value the save put into
    // the outline.
    EXPECT_DOUBLE_EQ(loop_points(0)[1].x, 27);
    idx = dc_lockLoop(o, 0, &buf);
    buf[1].x = 29;
    digi_release_loop(o, idx, DCE_CHANGED);
    ASSERT_EQ(digi_leave(d), 0);
    // An edit made after the save has to reach the object as well, so leaving may not rely on what
    // was saved earlier.
    EXPECT_NEAR(pools_of(o->outline)[0][1].x + o->x, 29, 1e-9);
    EXPECT_LT(digi_write_object(d, o), 0) << "not in the editor any more";
}

// The object the editor stores is as large as it draws: a loop of curve
// points on a circle, none of them at its top, bottom or sides, bulges
// beyond its points' box (of 2 r cos 22.5 degrees) to the circle's (of
// 2 r); its frame holds the drawn curve, which the flattened outline tells
// independently of the points. A sweep of radii and centres.
TEST_F(DigiStoreParts, TheStoredBoxHoldsTheCurvesBulge)
{
    for (const double r : {5.0, 20.0, 73.5}) {
        for (const double cx : {30.0, 211.25}) {
            SCOPED_TRACE("r " + std::to_string(r) + " at " + std::to_string(cx));
            Points circle;
            // Nine points for eight directions: the last one, at 382.5 degrees, falls on the first
            // and closes the loop.
            for (int k = 0; k <= 8; ++k) {
                // Steps of 45 degrees starting at 22.5 never hit an axis, so the extremes of the
                // circle lie between points.
                const double t = (22.5 + 45.0 * k) * M_PI / 180.0;
                circle.push_back({k == 0 ? PT_MOVE : PT_SPLINE, cx + r * std::cos(t), 150 + r * std::sin(t)});
            }
            DocContext* d = doc_window();
            DocObject* o = add_vector(d, {{0x000000, {circle}}});
            ASSERT_EQ(digi_enter(d), 0);
            PathPoint* buf = nullptr;
            // No point is moved; the release with DCE_CHANGED alone marks the loop as edited
            // before the object is written.
            const int idx = dc_lockLoop(o, 0, &buf);
            digi_release_loop(o, idx, DCE_CHANGED);
            ASSERT_EQ(digi_write_object(d, o), 1);
            ASSERT_EQ(digi_leave(d), 0);
            obj_recompute(d, o);
            const double w = o->frame.right - o->frame.left, h = o->frame.top - o->frame.bottom;
            // The limit lies between the two candidate widths. For r 20 the points span about
            // 36.96, the circle 40, and the frame has to exceed 39 while staying below 42.
            EXPECT_GT(w, 1.95 * r);
            EXPECT_GT(h, 1.95 * r);
            EXPECT_LT(w, 2.1 * r);
            // Every point of the flattened outline lies inside the frame
            // (as closely as the chords of the frame's own flattening, of
            // a resolution of 0.1, follow the curve).
            FlattenParams req{};
            req.flags = FLAT_SPLINES;
            req.spline_code = PT_LINE;
            // Ten times finer than the resolution behind the frame, so the check sees the curve
            // more closely than the box did.
            req.spline_res = 0.01;
            const std::vector<Points> pools = pools_of(o->outline);
            ASSERT_EQ(pools.size(), 1u);
            PointPool* src = pool_new(int(pools[0].size()));
            for (const PathPoint& p : pools[0]) pool_append_point(src, &p);
            req.source = src;
            // The flattened pool is separate from the source, and both are freed at the end of the
            // case.
            PointPool* flat = pool_flatten(&req);
            ASSERT_NE(flat, nullptr);
            const PathPoint* f = pool_points(flat);
            for (int i = 0; i < pool_point_count(flat); ++i) {
                // A chord of length c strays from a circle of radius R by about c * c / (8 R). The
                // 0.00125 used here covers radii from 1 up, and the smallest in the sweep is 5.
                const double chord = 0.1 * 0.1 / 8;
                EXPECT_GE(f[i].x + o->x, o->frame.left - chord);
                EXPECT_LE(f[i].x + o->x, o->frame.right + chord);
                EXPECT_GE(f[i].y + o->y, o->frame.bottom - chord);
                EXPECT_LE(f[i].y + o->y, o->frame.top + chord);
            }
            pool_free(flat);
            pool_free(src);
            close(d);
        }
    }
}

TEST_F(DigiStoreParts, CacheRenumberingRotationAndScratchBuffers)
{
    DocContext* d = doc_window();
    // The squares share a corner and differ in side, so x of point 1 is 1, 2 or 3 and names the
    // loop.
    DocObject* o = add_vector(d, {{0x000000, {square(0, 0, 1), square(0, 0, 2), square(0, 0, 3)}}});
    ASSERT_EQ(digi_enter(d), 0);
    // Loop 2 becomes the first, the others move up.
    ASSERT_EQ(digi_cache_rotate(o, 2), 1);
    // The rotate call renumbers the cache alone, so the table has to be permuted to match. Two
    // swaps turn the order 1, 2, 3 into 3, 2, 1 and then into 3, 1, 2.
    std::swap(digi_state()->table.loops[0], digi_state()->table.loops[2]);
    std::swap(digi_state()->table.loops[1], digi_state()->table.loops[2]);
    EXPECT_DOUBLE_EQ(loop_points(0)[1].x, 3);
    EXPECT_DOUBLE_EQ(loop_points(1)[1].x, 1);
    EXPECT_DOUBLE_EQ(loop_points(2)[1].x, 2);
    // A permutation without collisions: 0 <-> 2, 1 stays.
    digi_cache_renumber(o, 0, -1);
    // The entry sent from 0 to 2 must not be caught by the following call from 2 to 0. The sides
    // 3, 1, 2 have to come out as 2, 1, 3.
    digi_cache_renumber(o, 0, 2);
    digi_cache_renumber(o, 2, 0);
    digi_cache_renumber(o, 1, 1);
    std::swap(digi_state()->table.loops[0], digi_state()->table.loops[2]);
    EXPECT_DOUBLE_EQ(loop_points(0)[1].x, 2);
    EXPECT_DOUBLE_EQ(loop_points(2)[1].x, 3);
    // No entry may keep its renumbering mark, or a later pass would start from a false state.
    for (const DigiLockEntry& e : digi_state()->table.cache) EXPECT_FALSE(e.flags & DCE_RENUMBER);
    // Scratch buffers stay out of the loops and go together.
    PathPoint* scratch = nullptr;
    const int s = digi_scratch_buffer(o, 100, &scratch);
    ASSERT_GE(s, 0);
    // Writes the last of the 100 points asked for, so the buffer has to have its full length.
    scratch[99] = {PT_LINE, 1, 1};
    ASSERT_EQ(digi_flush_loops(), 1);
    EXPECT_EQ(pools_of(digi_state()->work).size(), 3u);
    digi_scratch_free(o);
    // One entry per loop is left; freeing the scratch buffers removes their entries from the
    // cache.
    EXPECT_EQ(digi_state()->table.cache.size(), 3u);
    // A loop into a pool, without its fillers; run limits around a curve.
    PointPool* pool = pool_new(4);
    EXPECT_EQ(digi_loop_to_pool(d, 0, pool), 0);
    EXPECT_EQ(pool_point_count(pool), 5);
    pool_free(pool);
    const PathPoint run[7] = {{1, 0, 0}, {15, 0, 0}, {5, 0, 0}, {15, 0, 0}, {5, 0, 0}, {2, 0, 0}, {2, 0, 0}};
    int first = -1, last = -1;
    // Starting at index 3, the run reaches back over the 15 and 5 codes to the start at 0 and
    // forward to the first point of code 2. That is index 5; index 6 no longer belongs to it.
    digi_run_limits(run, 3, 3, 7, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
}
}  // namespace
