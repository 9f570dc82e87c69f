// Undo records of the point editor: state records, loop records, loop
// images and the restore functions of the editor's entries.
#include "pointedit/digiundo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/colour.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidelete.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "document/toolface.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "document/doccontext.h"

namespace {

// Bytes of one point as put_points writes it: a 32-bit code and two doubles, 4 + 8 + 8 = 20. The
// bounds checks and the zero filling rely on this agreeing with the writer.
constexpr int POINT_SIZE = PATHPOINT_STORED_SIZE;

DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

// The writers collect a whole block in memory and hand it to the undo service in one piece; an
// empty block is not written.
void flush(DocContext* doc, const ByteWriter& w)
{
    if (w.size() > 0) undo_write_raw(doc, w.data().data(), int32_t(w.size()));
}

// Six 32-bit values and four doubles, 56 bytes. EntryReader::loop reads the same fields in the
// same order, so the two must change together, along with DIGI_LOOP_STORED_SIZE.
void put_loop(ByteWriter& w, const DigiLoop& l)
{
    w.le32(l.count);
    w.le32(uint32_t(l.points));
    w.le32(uint32_t(l.selected));
    w.le32(uint32_t(l.runs));
    w.le32(l.flags);
    w.le32(0);  // reserved (the layer): never read back
    w.le_f64(l.xmin);
    w.le_f64(l.ymin);
    w.le_f64(l.xmax);
    w.le_f64(l.ymax);
}

void put_points(ByteWriter& w, const PathPoint* pts, uint32_t n)
{
    for (uint32_t i = 0; pts && i < n; ++i) {
        w.le32(uint32_t(pts[i].code));
        w.le_f64(pts[i].x);
        w.le_f64(pts[i].y);
    }
}

// A loop without a layer still gets a colour record, the default one, because the readers expect
// one at this place.
void put_colour(ByteWriter& w, PathLayer* layer)
{
    ColorSpec cs{};
    if (layer) layr_get_colour(layer, &cs);
    col_spec_write(w, cs);
}

// Reads from the entry being restored. The first short read or stored
// count beyond the entry marks the step failed; every later read fails.
class EntryReader {
  public:
    explicit EntryReader(DocContext* doc) : doc_(doc) {}
    bool ok() const { return ok_; }
    bool fail()
    {
        if (ok_) undo_read_fail(doc_);
        ok_ = false;
        return false;
    }
    bool bytes(void* out, size_t n)
    {
        if (!ok_) return false;
        if (n == 0) return true;
        if (undo_read_raw(doc_, out, int32_t(n)) != int32_t(n)) return fail();
        return true;
    }
    // True when n records of the size can still be in the entry.
    bool fits(int64_t n, int64_t size)
    {
        if (!ok_) return false;
        const int64_t left = undo_read_left(doc_);
        // Dividing what is left avoids an overflow in n * size: with 100 bytes left and size 20, n
        // = 5 passes and 6 fails. A negative rest sets no limit, while a negative n fails in
        // either case.
        if (n < 0 || (left >= 0 && n > left / size)) return fail();
        return true;
    }
    bool i16(int16_t& v)
    {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        // Low byte first, whatever the machine's own order: bytes 34 12 (hex) give 0x1234.
        v = int16_t(uint16_t(b[0] | (b[1] << 8)));
        return true;
    }
    bool i32(int32_t& v)
    {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        BufferReader r(b, 4);
        return r.le_i32(v);
    }
    bool f64(double& v)
    {
        uint8_t b[8];
        if (!bytes(b, 8)) return false;
        BufferReader r(b, 8);
        return r.le_f64(v);
    }
    // A stored loop record; the layer is not stored.
    bool loop(DigiLoop& l)
    {
        uint8_t b[DIGI_LOOP_STORED_SIZE];
        if (!bytes(b, sizeof b)) return false;
        BufferReader r(b, sizeof b);
        int32_t reserved = 0;
        r.le32(l.count);
        r.le_i32(l.points);
        r.le_i32(l.selected);
        r.le_i32(l.runs);
        r.le32(l.flags);
        r.le_i32(reserved);
        r.le_f64(l.xmin);
        r.le_f64(l.ymin);
        r.le_f64(l.xmax);
        r.le_f64(l.ymax);
        // Counts are later cast to int and enlarged by a spare, so a stored count too near the int
        // limit is refused here.
        if (l.count > uint32_t(INT32_MAX - DIGI_GROW_SPARE)) return fail();
        return true;
    }
    bool points(PathPoint* out, uint32_t n)
    {
        // Checked before the vector is allocated, so a damaged count cannot ask for more memory
        // than the entry could fill.
        if (!fits(n, POINT_SIZE)) return false;
        std::vector<uint8_t> b(size_t(n) * POINT_SIZE);
        if (!bytes(b.data(), b.size())) return false;
        BufferReader r(b.data(), b.size());
        for (uint32_t i = 0; i < n; ++i) {
            r.le_i32(out[i].code);
            r.le_f64(out[i].x);
            r.le_f64(out[i].y);
        }
        return true;
    }
    bool colour(ColorSpec& cs)
    {
        uint8_t b[COLORSPEC_STORED_SIZE];
        if (!bytes(b, sizeof b)) return false;
        BufferReader r(b, sizeof b);
        if (!col_spec_read(r, cs)) return fail();
        return true;
    }

  private:
    DocContext* doc_;
    bool ok_ = true;
};

// Position 0 is the start of the entry and has no undo_mark call; the higher numbers are the marks
// set while the entry was written. When undo_read_left is negative the position is left alone.
bool seek(DocContext* doc, EntryReader& in, int n)
{
    if (!in.ok()) return false;
    if (undo_read_left(doc) >= 0) {
        undo_seek(doc, n);
        // A failed seek marks the step failed in the service; the reads
        // below would fail on the wrong position anyway.
    }
    return in.ok();
}

// Writes the state record; the run table is built for it when none is.
void save_state_built(DocContext* doc)
{
    const bool build = digi_state()->groups == nullptr;
    if (build) digi_groups_build(doc);
    digi_undo_save_state(doc);
    if (build) digi_groups_free();
}

// Gives loop k the colour: a layer of its own unless its layer has the
// colour's name already.
void give_colour(int k, const ColorSpec& cs)
{
    DigiLoopTable* t = table();
    DigiLoop& l = t->loops[k];
    // Only the names are compared. A layer of the same name is kept even if other parts of the
    // colour differ.
    if (l.layer && std::strncmp(l.layer->colour.name, cs.name, sizeof cs.name) == 0) return;
    PathLayer* layer = layr_new(1);
    if (!layer) return;
    layr_set_colour(layer, &cs);
    PathLayer* old = l.layer;
    // Assigned before the search below, so that loop k itself no longer counts as a user of the
    // old layer.
    l.layer = layer;
    bool used = false;
    for (uint32_t i = 0; i < t->count && !used; ++i) used = t->loops[i].layer == old;
    // Layers are shared between loops, so the old one is freed only when no loop points to it and
    // the lookup in the work container returns nonzero.
    if (old && !used && cnta_find_layer(digi_state()->work, old) != 0) layr_free(old);
}

// Reads `count` points into loop k's buffer, grown when the stored count
// is beyond it; released as changed. False on a failed read.
bool read_points_into(EntryReader& in, int k, uint32_t count)
{
    if (!in.fits(count, POINT_SIZE)) return false;
    // Read whole before the loop changes: a short entry leaves it as it was.
    std::vector<PathPoint> read(count);
    if (!in.points(read.data(), count)) return false;
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(digi_state()->object, k, &buf);
    if (idx < 0 || !buf) return in.fail();
    // May move the buffer, which is why buf goes in by address and is tested again. On failure the
    // loop is released without DCE_CHANGED, as its points are untouched.
    if (digi_reserve_points(digi_state()->object, idx, int(count) + DIGI_LOAD_SPARE, &buf) < 0 || !buf) {
        digi_release_loop(digi_state()->object, idx, 0);
        return in.fail();
    }
    std::copy(read.begin(), read.end(), buf);
    table()->loops[k].count = count;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    return true;
}

// Reads a loop image (record and points) into existing loop k.
bool read_image(DocContext* doc, EntryReader& in, int k)
{
    DigiLoop rec{};
    if (!in.loop(rec)) return false;
    DigiLoop& l = table()->loops[k];
    // The count takes the stored value only with the points behind it.
    const uint32_t count = rec.count;
    // Count, point and selection totals and the layer stay those of the live loop, because its
    // buffer still holds the old points. If the read below fails, the count still fits the buffer.
    rec.count = l.count;
    rec.points = l.points;
    rec.selected = l.selected;
    rec.layer = l.layer;
    l = rec;
    if (!read_points_into(in, k, count)) return false;
    // The bounds are worked out again from the points just read and replace those of the record.
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, k, &buf);
    if (idx >= 0 && buf) digi_loop_bounds(doc, buf, k);
    digi_release_loop(digi_state()->object, idx, 0);
    return true;
}

// Drawing is by XOR, so the restore functions call this once before they change a loop, to take
// the old picture off, and once after, to show the new one. The flags must not change between a
// loop's drawing and its removal.
void draw_loop(DocContext* doc, int k)
{
    DigiLoopTable* t = table();
    if (k < 0 || k >= int(t->count)) return;
    digi_xor_loops(doc, k, (t->loops[k].flags & DLF_SELECTED) ? 1 : 0, 1);
}

// An index outside the table fails the whole step through the reader, so later reads stop as well.
bool valid_loop(EntryReader& in, int32_t k)
{
    DigiLoopTable* t = table();
    if (!t || k < 0 || k >= int(t->count)) return in.fail();
    return true;
}

void finish_cursor(DocContext* doc)
{
    if (doc->window) doc_tool_cursor(doc);
}

void wait_cursor(DocContext* doc)
{
    if (doc->window) xvt_win_set_cursor(static_cast<WINDOW>(doc->window), CURSOR_WAIT);
}

// Opens an entry that restore reads back: the wait cursor, the state as
// built, the first mark. False without a document or a loop table.
bool open_entry(DocContext* doc, int32_t action, UndoRestoreFn restore)
{
    if (!doc || !table()) return false;
    wait_cursor(doc);
    undo_push(doc, action, restore);
    // Written directly after the push, so the state from before the change sits at position 0 and
    // the entry's own data starts at mark 1.
    save_state_built(doc);
    undo_mark(doc, 1);
    return true;
}

}  // namespace

// ------------------------------------------------------------ state records

void digi_undo_save_state(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    ByteWriter w;
    w.le16(uint16_t(doc->control_down));
    w.le16(uint16_t(doc->shift_down));
    w.le32(uint32_t(digi_state()->groups ? digi_state()->group_count : 0));
    for (int g = 0; digi_state()->groups && g < digi_state()->group_count; ++g) {
        const DigiGroup& r = digi_state()->groups[g];
        w.le32(uint32_t(r.start));
        w.le32(uint32_t(r.end));
        w.le32(uint32_t(r.loop));
        w.le32(r.flags);
        w.le32(uint32_t(r.screen_offset));
        w.le32(uint32_t(r.screen_count));
        w.le32(uint32_t(r.fillers));
    }
    w.le32(t->count);
    for (uint32_t i = 0; i < t->count; ++i) put_loop(w, t->loops[i]);
    flush(doc, w);
}

namespace {

// Reads a block of digi_undo_save_state from the current position. From the loop records only the
// flags are taken over; the point selection is rebuilt from the runs, and points, counts and
// bounds stay as they are. Without read_loops the reader stops before the loop count, so a caller
// can go through the records itself. With keep_runs the run table stays for a following delete,
// move or copy, and the caller has to free it.
bool load_state(DocContext* doc, EntryReader& in, bool read_header, bool keep_runs, bool read_loops)
{
    DigiLoopTable* t = table();
    if (!t) return in.fail();
    if (read_header) {
        int16_t control = 0, shift = 0;
        int32_t n = 0;
        // The run count is checked against the rest of the entry before the keys or the old run
        // table are touched; 3 runs need 84 bytes.
        if (!in.i16(control) || !in.i16(shift) || !in.i32(n) || !in.fits(n, DIGI_GROUP_STORED_SIZE)) return false;
        doc->control_down = control;
        doc->shift_down = shift;
        digi_groups_free();
        if (n > 0) {
            std::vector<uint8_t> b(size_t(n) * DIGI_GROUP_STORED_SIZE);
            if (!in.bytes(b.data(), b.size())) return false;
            digi_state()->groups = static_cast<DigiGroup*>(std::calloc(size_t(n), sizeof(DigiGroup)));
            if (!digi_state()->groups) return false;
            digi_state()->group_count = n;
            BufferReader r(b.data(), b.size());
            for (int g = 0; g < n; ++g) {
                DigiGroup& d = digi_state()->groups[g];
                r.le_i32(d.start);
                r.le_i32(d.end);
                r.le_i32(d.loop);
                r.le32(d.flags);
                r.le_i32(d.screen_offset);
                r.le_i32(d.screen_count);
                r.le_i32(d.fillers);
            }
        }
    }
    if (read_loops) {
        int32_t m = 0;
        if (!in.i32(m) || !in.fits(m, DIGI_LOOP_STORED_SIZE)) return false;
        for (int j = 0; j < m; ++j) {
            DigiLoop rec{};
            if (!in.loop(rec)) return false;
            // A record beyond the live table is still read, then dropped, so that the position
            // ends up behind the list.
            if (j >= int(t->count)) continue;
            DigiLoop& l = t->loops[j];
            // A loop's selection is on the screen only when it is both selected and visible;
            // either flag alone draws nothing.
            const bool shown = (l.flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE);
            const bool shown_after =
                (rec.flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE) && (l.flags & DLF_VISIBLE);
            const bool points = (rec.flags & DLF_HAS_SELECTED) || (l.flags & DLF_HAS_SELECTED);
            // With no selected points before or after and the same display state, the flags alone
            // are enough and the loop needs neither locking nor redrawing.
            if (!points && shown == shown_after) {
                l.flags = rec.flags;
                continue;
            }
            // Must come before the points and flags change, since XOR removes a picture only when
            // exactly the same one is drawn again.
            if (shown) digi_xor_loops(doc, j, 1, 0);
            if (points) {
                PathPoint* buf = nullptr;
                const int idx = dc_lockLoop(digi_state()->object, j, &buf);
                if (idx >= 0 && buf) {
                    const int n = int(l.count);
                    // Cleared for the whole loop first, so that afterwards just the points inside
                    // the stored runs are selected.
                    for (int k = 0; k < n; ++k) buf[k].code &= ~PTF_SELECTED;
                    for (int g = 0; digi_state()->groups && g < digi_state()->group_count; ++g) {
                        const DigiGroup& r = digi_state()->groups[g];
                        if (r.loop != j) continue;
                        // The end of a run is inclusive: start 2 and end 4 select points 2, 3 and
                        // 4. Both limits are held inside the loop in case its count differs from
                        // the stored one. Spline fill points are skipped because they never carry
                        // the selection bit here.
                        for (int k = std::max(r.start, 0); k <= r.end && k < n; ++k)
                            if (buf[k].code != PT_SPLINE_FILL) buf[k].code |= PTF_SELECTED;
                    }
                }
                digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
            }
            // Set after the release and before the redraw, so the loop is drawn with the flags it
            // will keep.
            l.flags = rec.flags;
            if (shown_after) digi_xor_loops(doc, j, 1, 0);
        }
    }
    if (!keep_runs) digi_groups_free();
    return in.ok();
}

}  // namespace

// Entry point for restore functions elsewhere: a fresh reader carries on at the entry's current
// position. The three switches are those of load_state.
int digi_undo_load_state(DocContext* doc, int read_header, int keep_runs, int read_loops)
{
    if (!doc) return 0;
    EntryReader in(doc);
    return load_state(doc, in, read_header, keep_runs, read_loops) ? 1 : 0;
}

// ------------------------------------------------------------ loop-change entry

int digi_undo_begin(DocContext* doc, int32_t action)
{
    return open_entry(doc, action, digi_undo_restore_loops) ? 1 : 0;
}

void digi_undo_write_loop(DocContext* doc, int loop, const PathPoint* points)
{
    DigiLoopTable* t = table();
    if (!doc || !t || loop < 0 || loop >= int(t->count)) return;
    // The counts as the given points have them.
    DigiLoop l = t->loops[loop];
    if (points) {
        digi_count_points(points, &l);
        l.runs = digi_count_runs(points, int(l.count));
    }
    ByteWriter w;
    w.le32(uint32_t(loop));
    put_loop(w, l);
    put_points(w, points, points ? l.count : 0);
    // Zeros take the place of missing points: the record promises l.count of them, and the colour
    // behind them would otherwise be read from the wrong position.
    if (!points) w.zeros(size_t(l.count) * POINT_SIZE);
    put_colour(w, l.layer);
    flush(doc, w);
}

void digi_undo_end(DocContext* doc)
{
    if (!doc || !table()) return;
    ByteWriter w;
    // Ends the list, as the number of loops is not known when it is begun. The reader gets it back
    // as -1, which is no loop index.
    w.le32(0xFFFFFFFFu);
    flush(doc, w);
    undo_mark(doc, 2);
    save_state_built(doc);
    undo_mark(doc, 3);
    finish_cursor(doc);
}

// Undo loads the closing state at mark 2, whose selection covers the added loops, and deletes that
// selection. Redo inserts the loops stored from mark 1 on. Both then load the state that belongs
// to their side, position 0 for undo and mark 2 for redo, so selection and flags match the loops
// now present.
int16_t digi_undo_restore_loops(DocContext* doc, UndoEntry*, int mode)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    EntryReader in(doc);
    DRect bounds = digi_empty_bounds();
    if (mode == UNDO_MODE_UNDO) {
        if (!seek(doc, in, 2) || !load_state(doc, in, true, true, true)) return 0;
        // control_down was set by load_state just before, so the deletion runs with the key as it
        // was stored and not as it is held now.
        digi_delete_groups(doc, doc->control_down, &bounds);
        digi_groups_free();
    } else {
        if (!seek(doc, in, 1)) return 0;
        for (;;) {
            int32_t at = 0;
            if (!in.i32(at)) return 0;
            if (at == -1) break;
            DigiLoop rec{};
            if (!in.loop(rec) || !in.fits(rec.count, POINT_SIZE)) return 0;
            // An index outside the table stands for its end: with 4 loops, a stored 9 gives k = 4.
            const int k = (at < 0 || uint32_t(at) >= t->count) ? int(t->count) : at;
            PathPoint* buf = nullptr;
            const int idx = digi_insert_loop(digi_state()->object, int(rec.count) + DIGI_LOAD_SPARE, at, &buf);
            if (idx < 0 || !buf) return in.fail();
            // The counts follow the points when the loop is released.
            rec.points = rec.selected = 0;
            // The insertion has given the new loop a layer, and the stored record has none.
            // Without this line the assignment below would lose it.
            rec.layer = t->loops[k].layer;
            t->loops[k] = rec;
            const bool ok = in.points(buf, rec.count);
            // The buffer holds nothing valid after a short read, so the loop is released empty.
            if (!ok) t->loops[k].count = 0;
            digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
            ColorSpec cs{};
            if (!ok || !in.colour(cs)) return 0;
            give_colour(k, cs);
            digi_add_loop_bounds(&bounds, k);
            draw_loop(doc, k);
        }
    }
    digi_invalidate(doc, &bounds, 1);
    if (!seek(doc, in, mode == UNDO_MODE_UNDO ? 0 : 2) || !load_state(doc, in, true, false, true)) return 0;
    if (!seek(doc, in, 3)) return 0;
    return 1;
}

// ------------------------------------------------------------ deletion entry

void digi_undo_write_images(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    ByteWriter w;
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!(t->loops[i].flags & DLF_HAS_SELECTED)) continue;
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, int(i), &buf);
        if (buf) put_points(w, buf, t->loops[i].count);
        digi_release_loop(digi_state()->object, idx, 0);
        put_colour(w, t->loops[i].layer);
    }
    flush(doc, w);
}

// Makes the deletion itself as well as its entry. The runs are rebuilt first so that the stored
// ones match the present selection, and the images are written before digi_delete_groups changes
// the points. The entry then reads: state, mark 1, images, mark 2, state afterwards, mark 3.
void digi_undo_delete(DocContext* doc, int keep_ends, DRect* bounds)
{
    if (!doc || !table()) return;
    digi_groups_free();
    digi_groups_build(doc);
    undo_push(doc, DIGI_UNDO_DELETE, digi_undo_restore_delete);
    digi_undo_save_state(doc);
    undo_mark(doc, 1);
    digi_undo_write_images(doc);
    digi_delete_groups(doc, keep_ends, bounds);
    digi_groups_free();
    undo_mark(doc, 2);
    save_state_built(doc);
    undo_mark(doc, 3);
}

// Redo loads the opening state and deletes its selection again. Undo goes through the opening
// state's loop records one by one, puts loops that had vanished back in place, and in a second
// pass fills the changed loops from the images.
int16_t digi_undo_restore_delete(DocContext* doc, UndoEntry*, int mode)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    EntryReader in(doc);
    DRect bounds = digi_empty_bounds();
    bool ok = true;
    if (mode == UNDO_MODE_REDO) {
        ok = load_state(doc, in, true, true, true);
        if (ok) digi_delete_groups(doc, doc->control_down, &bounds);
        ok = ok && seek(doc, in, 3);
    } else {
        // The loop list is left unread here because its indices fit the table only once the
        // missing loops are back.
        ok = load_state(doc, in, true, true, false);
        int32_t m = 0;
        ok = ok && in.i32(m) && in.fits(m, DIGI_LOOP_STORED_SIZE);
        std::vector<uint32_t> counts(ok ? size_t(m) : 0);
        for (int k = 0; ok && k < m; ++k) {
            DigiLoop rec{};
            if (!(ok = in.loop(rec))) break;
            bool whole = false;
            for (int g = 0; g < digi_state()->group_count; ++g)
                if (digi_state()->groups[g].loop == k && (digi_state()->groups[g].flags & DGF_WHOLE)) whole = true;
            // One run that covers the whole loop means the deletion removed the loop, so an empty
            // one is inserted at its old index. If loop 1 of 0, 1, 2 was deleted, the table holds
            // two loops; after the insertion at 1, record 2 meets the old loop 2 again.
            if (rec.runs == 1 && whole) {
                PathPoint* buf = nullptr;
                const int idx = digi_insert_loop(digi_state()->object, int(rec.count) + DIGI_LOAD_SPARE, k, &buf);
                if (idx < 0) {
                    ok = in.fail();
                    break;
                }
                digi_release_loop(digi_state()->object, idx, 0);
            } else if (k < int(t->count) && t->loops[k].selected > 0) {
                // The loop survived the deletion but has selected points now. They are cleared
                // between two XOR drawings, one for the old picture and one for the new.
                if ((t->loops[k].flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE))
                    digi_xor_loops(doc, k, 1, 0);
                PathPoint* buf = nullptr;
                const int idx = dc_lockLoop(digi_state()->object, k, &buf);
                for (uint32_t i = 0; buf && i < t->loops[k].count; ++i) buf[i].code &= ~PTF_SELECTED;
                digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
                if ((t->loops[k].flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE))
                    digi_xor_loops(doc, k, 1, 0);
            }
            if (!(ok = valid_loop(in, k))) break;
            DigiLoop& l = t->loops[k];
            l.flags = rec.flags;
            l.xmin = rec.xmin;
            l.xmax = rec.xmax;
            l.ymin = rec.ymin;
            l.ymax = rec.ymax;
            l.runs = rec.runs;
            counts[size_t(k)] = rec.count;
            // A loop with an image gets its points and count from it.
            if (!(rec.flags & DLF_HAS_SELECTED)) l.count = std::min(l.count, rec.count);
        }
        // A second pass is needed because the images stand behind the complete list of loop
        // records.
        for (int k = 0; ok && k < m && k < int(t->count); ++k) {
            DigiLoop& l = t->loops[k];
            if (!(l.flags & DLF_HAS_SELECTED)) continue;
            // Kept across read_points_into, which releases the loop as changed, so that the stored
            // flags are the ones that remain.
            const uint32_t flags = l.flags;
            if (!(ok = read_points_into(in, k, counts[size_t(k)]))) break;
            l.flags = flags;
            ColorSpec cs{};
            if (!(ok = in.colour(cs))) break;
            give_colour(k, cs);
            draw_loop(doc, k);
            digi_add_loop_bounds(&bounds, k);
        }
    }
    digi_groups_free();
    digi_invalidate(doc, &bounds, 1);
    return ok && in.ok() ? 1 : 0;
}

// ------------------------------------------------------------ move entry

void digi_undo_write_move(DocContext* doc, int rotate, double a, double b, double c, int copy)
{
    ByteWriter w;
    w.le16(uint16_t(rotate ? 1 : 0));
    w.le_f64(a);
    w.le_f64(b);
    if (rotate) w.le_f64(c);
    w.le16(uint16_t(copy ? 1 : 0));
    flush(doc, w);
}

namespace {

struct MoveHeader {
    int16_t rotate = 0, copy = 0;
    double a = 0, b = 0, c = 0;
};

// The copy field comes last, behind a header of varying length, so rotate has to be read before
// its position is known.
bool read_move(EntryReader& in, MoveHeader& h)
{
    if (!in.i16(h.rotate) || !in.f64(h.a) || !in.f64(h.b)) return false;
    if (h.rotate && !in.f64(h.c)) return false;
    return in.i16(h.copy);
}

// Sign -1 runs the stored change backwards: a move by 5, -2 becomes one by -5, 2, and a rotation
// by 30 becomes -30 about the same centre, which is not negated.
void apply_move(DocContext* doc, const MoveHeader& h, double sign, bool copy)
{
    const double dx = h.rotate ? 0 : sign * h.a, dy = h.rotate ? 0 : sign * h.b;
    const double angle = h.rotate ? sign * h.a : 0;
    DPoint centre{};
    centre.x = h.rotate ? h.b : 0;
    centre.y = h.rotate ? h.c : 0;
    if (copy)
        digi_copy_groups(doc, dx, dy, h.rotate, angle, centre);
    else if (doc->view_flags & VIEW_FILLED)
        digi_move_groups_filled(doc, dx, dy, h.rotate, angle, centre);
    else
        digi_move_groups(doc, dx, dy, h.rotate, angle, centre);
}

}  // namespace

// A plain move is undone by selecting the stored runs and moving them back. A copy cannot be
// undone that way: the state at mark 1, with the copies selected, is loaded and its selection
// deleted. The header comes first in the entry because its copy field decides between the two.
int16_t digi_undo_restore_move(DocContext* doc, UndoEntry*, int mode)
{
    if (!doc || !table()) return 0;
    EntryReader in(doc);
    MoveHeader h;
    if (!read_move(in, h)) return 0;
    const bool undo = mode == UNDO_MODE_UNDO;
    if (undo && h.copy) {
        DRect bounds = digi_empty_bounds();
        if (!seek(doc, in, 1) || !load_state(doc, in, true, true, true)) {
            digi_groups_free();
            return 0;
        }
        digi_delete_groups(doc, 0, &bounds);
        digi_groups_free();
        digi_invalidate(doc, &bounds, 1);
        // The header is read a second time only to get past it, since the opening state follows it
        // directly.
        if (!seek(doc, in, 0) || !read_move(in, h) || !load_state(doc, in, true, false, true)) return 0;
        return 1;
    }
    if (!load_state(doc, in, true, true, true)) {
        digi_groups_free();
        return 0;
    }
    if (!undo && h.copy) {
        // Redoing a copy makes new loops from the stored runs; the seek then passes over the
        // closing state, which only undo needs.
        apply_move(doc, h, 1, true);
        seek(doc, in, 2);
    } else {
        apply_move(doc, h, undo ? -1 : 1, false);
    }
    digi_groups_free();
    return in.ok() ? 1 : 0;
}

// ------------------------------------------------------------ loop images

namespace {

// Record and points without index or colour. When the buffer cannot be had, zeros keep the length
// that the count in the record announces.
void put_image(ByteWriter& w, int k)
{
    DigiLoopTable* t = table();
    put_loop(w, t->loops[k]);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, k, &buf);
    put_points(w, buf, buf ? t->loops[k].count : 0);
    if (!buf) w.zeros(size_t(t->loops[k].count) * POINT_SIZE);
    digi_release_loop(digi_state()->object, idx, 0);
}

// Nonzero picks the loops flagged as selected, zero those that have selected points.
uint32_t mask_of(int which)
{
    return which ? uint32_t(DLF_SELECTED) : uint32_t(DLF_HAS_SELECTED);
}

void put_images(DocContext* doc, int which)
{
    DigiLoopTable* t = table();
    const uint32_t mask = mask_of(which);
    ByteWriter w;
    // The number stands in front of the images, so the flagged loops are counted in a pass of
    // their own.
    int32_t n = 0;
    for (uint32_t i = 0; i < t->count; ++i)
        if (t->loops[i].flags & mask) ++n;
    w.le32(uint32_t(n));
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!(t->loops[i].flags & mask)) continue;
        w.le32(i);
        put_image(w, int(i));
    }
    flush(doc, w);
}

}  // namespace

// Opens an entry for one loop. A new loop is stored by its index alone, since undo just deletes
// it; an existing one gets its image from before the change. digi_undo_loop_end adds the image
// from after the change at mark 2.
int digi_undo_loop_begin(DocContext* doc, int loop, int new_loop, int32_t action)
{
    DigiLoopTable* t = table();
    if (!open_entry(doc, action, digi_undo_restore_loop)) return 0;
    ByteWriter w;
    w.le16(uint16_t(new_loop ? 1 : 0));
    w.le32(uint32_t(loop));
    if (!new_loop && loop >= 0 && loop < int(t->count)) put_image(w, loop);
    flush(doc, w);
    finish_cursor(doc);
    return 1;
}

int digi_undo_loop_end(DocContext* doc, int loop)
{
    DigiLoopTable* t = table();
    // Index -1 or one outside the table counts as done: the result is 1, and neither a mark nor an
    // image is written.
    if (!doc || !t || loop == -1) return 1;
    if (loop < 0 || loop >= int(t->count)) return 1;
    wait_cursor(doc);
    undo_mark(doc, 2);
    ByteWriter w;
    w.le32(uint32_t(loop));
    put_image(w, loop);
    flush(doc, w);
    finish_cursor(doc);
    return 1;
}

// Stores the chosen loops before a change that keeps their number and order. Together with
// digi_undo_loops_end the entry reads: state, mark 1, images before, mark 2, images after, mark 3,
// state, mark 4.
int digi_undo_loops_begin(DocContext* doc, int which, int32_t action)
{
    if (!open_entry(doc, action, digi_undo_restore_loopset)) return 0;
    put_images(doc, which);
    return 1;
}

int digi_undo_loops_end(DocContext* doc, int which)
{
    if (!doc || !table()) return 0;
    undo_mark(doc, 2);
    put_images(doc, which);
    undo_mark(doc, 3);
    save_state_built(doc);
    undo_mark(doc, 4);
    finish_cursor(doc);
    return 1;
}

// Both directions load the opening state first and then read the new-loop field at mark 1. Undo
// carries on from there, while redo jumps to mark 2 for the later index and image. An existing
// loop is overwritten in place; a new one is deleted by undo and inserted by redo.
int16_t digi_undo_restore_loop(DocContext* doc, UndoEntry*, int mode)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    EntryReader in(doc);
    DRect bounds = digi_empty_bounds();
    if (!load_state(doc, in, true, false, true) || !seek(doc, in, 1)) return 0;
    int16_t new_loop = 0;
    int32_t k = -1;
    if (!in.i16(new_loop)) return 0;
    if (mode == UNDO_MODE_REDO && !seek(doc, in, 2)) return 0;
    if (!in.i32(k)) return 0;
    if (!new_loop) {
        if (!valid_loop(in, k)) return 0;
        // The area from before the change is added here and the one from after it at the end, so
        // the repaint covers both.
        digi_add_loop_bounds(&bounds, k);
        draw_loop(doc, k);
        if (!read_image(doc, in, k)) return 0;
        draw_loop(doc, k);
    } else if (mode == UNDO_MODE_UNDO) {
        if (!valid_loop(in, k)) return 0;
        draw_loop(doc, k);
        digi_add_loop_bounds(&bounds, k);
        digi_delete_loop(digi_state()->object, k);
        digi_invalidate(doc, &bounds, 1);
        // Returns at once, as k no longer names the deleted loop and the shared ending would add
        // the bounds of another one.
        return 1;
    } else {
        DigiLoop rec{};
        if (!in.loop(rec) || !in.fits(rec.count, POINT_SIZE)) return 0;
        // An index equal to the count is allowed, because it appends: with 3 loops, 3 is valid and
        // 4 fails.
        if (k < 0 || uint32_t(k) > t->count) return in.fail();
        rec.points = rec.selected = 0;
        PathPoint* buf = nullptr;
        const int idx = digi_insert_loop(digi_state()->object, int(rec.count) + DIGI_LOAD_SPARE, k, &buf);
        if (idx < 0 || !buf) return in.fail();
        rec.layer = t->loops[k].layer;
        t->loops[k] = rec;
        const bool ok = in.points(buf, rec.count);
        if (!ok) t->loops[k].count = 0;
        digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
        if (!ok) return 0;
        draw_loop(doc, k);
    }
    digi_add_loop_bounds(&bounds, k);
    digi_invalidate(doc, &bounds, 1);
    return in.ok() ? 1 : 0;
}

// Each image goes back into the loop with its stored index, so the table must have the same order
// as when the entry was written. Undo takes the images at mark 1, redo those at mark 2.
int16_t digi_undo_restore_loopset(DocContext* doc, UndoEntry*, int mode)
{
    if (!doc || !table()) return 0;
    EntryReader in(doc);
    DRect bounds = digi_empty_bounds();
    const bool undo = mode == UNDO_MODE_UNDO;
    int32_t n = 0;
    if (!seek(doc, in, undo ? 1 : 2) || !in.i32(n) || !in.fits(n, 4 + DIGI_LOOP_STORED_SIZE)) return 0;
    for (int i = 0; i < n; ++i) {
        int32_t k = -1;
        if (!in.i32(k) || !valid_loop(in, k)) return 0;
        draw_loop(doc, k);
        if (!read_image(doc, in, k)) return 0;
        draw_loop(doc, k);
        digi_add_loop_bounds(&bounds, k);
    }
    // The state comes after the images, because read_image has put stored flags into the loops and
    // the selection has to be settled on the final points.
    if (!seek(doc, in, undo ? 0 : 3) || !load_state(doc, in, true, false, true) || !seek(doc, in, 4)) return 0;
    digi_invalidate(doc, &bounds, 1);
    return 1;
}

// ------------------------------------------------------------ whole table

namespace {

// Every loop: int32 n, then n times the loop record, its points and its
// colour.
void put_table(DocContext* doc)
{
    DigiLoopTable* t = table();
    ByteWriter w;
    w.le32(t->count);
    for (uint32_t i = 0; i < t->count; ++i) {
        put_image(w, int(i));
        put_colour(w, t->loops[i].layer);
    }
    flush(doc, w);
}

// One loop of the table held in memory, without its layer; the colour is what a layer is found or
// made from later.
struct StoredLoop {
    DigiLoop rec{};
    std::vector<PathPoint> points;
    ColorSpec colour{};
};

// The table as stored, read whole before anything changes.
bool read_table(EntryReader& in, std::vector<StoredLoop>* out)
{
    int32_t n = 0;
    // Tests the least a loop can take, a record and a colour without points. The points are tested
    // loop by loop below, before the vector is sized.
    if (!in.i32(n) || !in.fits(n, DIGI_LOOP_STORED_SIZE + COLORSPEC_STORED_SIZE)) return false;
    for (int32_t i = 0; i < n; ++i) {
        StoredLoop s;
        if (!in.loop(s.rec) || !in.fits(s.rec.count, POINT_SIZE)) return false;
        s.points.resize(s.rec.count);
        if (!in.points(s.points.data(), s.rec.count) || !in.colour(s.colour)) return false;
        out->push_back(std::move(s));
    }
    return true;
}

// Replaces every loop by the stored ones.
bool put_back_table(DocContext* doc, EntryReader& in, const std::vector<StoredLoop>& loops)
{
    DigiLoopTable* t = table();
    // Runs from the last loop to the first, so the indices of the loops still to be deleted do not
    // shift. Each is drawn once more before it goes, which takes its picture off the screen.
    for (int k = int(t->count) - 1; k >= 0; --k) {
        draw_loop(doc, k);
        digi_delete_loop(digi_state()->object, k);
    }
    for (size_t k = 0; k < loops.size(); ++k) {
        PathPoint* buf = nullptr;
        const int idx = digi_insert_loop(digi_state()->object, int(loops[k].rec.count) + DIGI_LOAD_SPARE, int(k), &buf);
        if (idx < 0 || !buf) return in.fail();
        DigiLoop rec = loops[k].rec;
        // The stored totals are cleared and follow from the points when the loop is released as
        // changed; the layer is the one given by the insertion.
        rec.points = rec.selected = 0;
        rec.layer = t->loops[k].layer;
        t->loops[k] = rec;
        std::copy(loops[k].points.begin(), loops[k].points.end(), buf);
        digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
        give_colour(int(k), loops[k].colour);
        draw_loop(doc, int(k));
    }
    digi_flush_loops();
    return true;
}

}  // namespace

// Stores the complete table, for actions that may change the number of loops. digi_undo_table_end
// adds a second copy, so the entry reads: state, mark 1, table before, mark 2, table after, mark
// 3, state, mark 4.
int digi_undo_table_begin(DocContext* doc, int32_t action)
{
    if (!open_entry(doc, action, digi_undo_restore_table)) return 0;
    put_table(doc);
    finish_cursor(doc);
    return 1;
}

int digi_undo_table_end(DocContext* doc)
{
    if (!doc || !table()) return 0;
    undo_mark(doc, 2);
    put_table(doc);
    undo_mark(doc, 3);
    save_state_built(doc);
    undo_mark(doc, 4);
    return 1;
}

// Undo and redo differ only in the copy and the state they pick: mark 1 and position 0, or marks 2
// and 3. The table has to be back before the state is loaded, since load_state applies flags and
// runs by loop index.
int16_t digi_undo_restore_table(DocContext* doc, UndoEntry*, int mode)
{
    if (!doc || !table()) return 0;
    EntryReader in(doc);
    const bool undo = mode == UNDO_MODE_UNDO;
    std::vector<StoredLoop> loops;
    if (!seek(doc, in, undo ? 1 : 2) || !read_table(in, &loops)) return 0;
    if (!put_back_table(doc, in, loops)) return 0;
    if (!seek(doc, in, undo ? 0 : 3) || !load_state(doc, in, true, false, true) || !seek(doc, in, 4)) return 0;
    // No bounds were gathered while the loops were replaced, so the whole window is repainted.
    if (doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
    return 1;
}
