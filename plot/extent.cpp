/*
 * Decides pass by pass which objects are plotted in the current window of media and how far the
 * media then moves. plot_extent_begin hangs the table in the job parameters and runs a measuring
 * pass whose boxes arrive through plot_extent_add. After that each pass needs
 * plot_extent_pass_begin first, then plot_extent_check and plot_extent_clip for the objects, and
 * plot_extent_feed last. The check leaves next_start and waiting in the table, and the feed turns
 * them into a distance. Strip and copy column are file-wide state shared by all these calls.
 */
#include "plot/extent.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotseg.h"
#include "plot/plotsend.h"
#include "render/out.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

ExtentStrip g_strip{};
int g_column = 0;  // the copy column being output

// Within a pass a decision repeats for the further outline jobs of the
// same object.
constexpr int32_t NO_PASS = -1;

PlotExtentTable* table()
{
    return plot_job().params.extent_table;
}

// Plot area width less the plotter's x offset: the strip's width.
double usable_width()
{
    const DRect& a = plot_job().output.plot_area;
    return (a.right - a.left) - plot_job().settings.x_offset;
}

// Distance between the starts of neighbouring copies: a copy 200 wide with a gap of 10 gives 210.
double pitch_x()
{
    return plot_job().params.copy_width + plot_job().copydist_x;
}

// Output x of a box x of the current copy column.
double out_x(double x)
{
    const PlotOutputState& o = plot_job().output;
    return x + g_column * pitch_x() - o.job_rect.left + o.output_offset_x;
}

// Job x of an output x of the current copy (the clip box's coordinates).
double job_x(double out)
{
    const PlotOutputState& o = plot_job().output;
    const double s = plot_scale_factor();
    const double step_x = (o.axis_swap ? plot_job().params.job_origin_y : plot_job().params.job_origin_x) / s;
    // The copy offset while the objects are output (plot_copy_column moves
    // it by the job origin) less the first column's.
    const double shift = o.copy_offset_x + step_x - plot_job().params.margin_box.left;
    // Undoes out_x term by term, then adds the shift of the copy being output.
    return out - o.output_offset_x + o.job_rect.left - g_column * pitch_x() + shift;
}

// Without this second id an object of a placed document could share a key with one of the job's
// own objects, which get 0.
int32_t embedding_id(const PlotExtentTable* t, const DocObject* obj)
{
    auto it = t->embedding.find(obj->doc);
    return it == t->embedding.end() ? 0 : it->second;
}

ExtentKey key_of(const PlotExtentTable* t, const DocObject* obj)
{
    return ExtentKey{obj->id, embedding_id(t, obj)};
}

// A text object without a string counts as an ordinary object and gets a single record.
bool is_text(const DocObject* obj)
{
    return obj->type == OBJ_TEXT && obj->tail.text.text;
}

// The record of the object (its character `part`), or null.
ExtentRecord* record_of(PlotExtentTable* t, const DocObject* obj, int part)
{
    auto it = t->index.find(key_of(t, obj));
    if (it == t->index.end()) return nullptr;
    ExtentEntry& e = t->entries[size_t(it->second)];
    const size_t i = e.text ? size_t(part) : 0;
    return i < e.records.size() ? &e.records[i] : nullptr;
}

// The box in job millimetres of the first copy column: the corners
// through the output transform (mirror, scale, axis swap), moved as the
// first copy is, widened by the border margin.
void job_box(const float* box, float* out)
{
    const PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    // Boxes run top, left, bottom, right, so x comes from places 1 and 3. Mirroring or an axis
    // swap can exchange the corners, hence the min and max below.
    const DPoint a = plot_job_point(box[1], box[0]);
    const DPoint b = plot_job_point(box[3], box[2]);
    const double s = plot_scale_factor();
    const double step_x = (o.axis_swap ? p.job_origin_y : p.job_origin_x) / s;
    const double step_y = (o.axis_swap ? p.job_origin_x : p.job_origin_y) / s;
    const double dx = p.margin_box.left - step_x - o.copy_offset_x;
    const double dy = p.margin_box.bottom - step_y - o.copy_offset_y;
    const double m = p.border_margin;
    out[0] = float(std::max(a.y, b.y) + dy + m);
    out[1] = float(std::min(a.x, b.x) + dx - m);
    out[2] = float(std::min(a.y, b.y) + dy - m);
    out[3] = float(std::max(a.x, b.x) + dx + m);
}

// On false the object stays out of the index, and plot_extent_check then answers 0 for it in every
// pass.
bool append_entry(PlotExtentTable* t, const ExtentKey& key, const DocObject* obj, const float* box)
{
    try {
        ExtentEntry e{key, is_text(obj), {}};
        if (e.text) {
            // One record per byte of the string, with a zero box until plot_extent_add fills it. A
            // record left that way has width 0 and is reported as already plotted.
            e.records.assign(std::strlen(obj->tail.text.text), ExtentRecord{});
        } else {
            ExtentRecord r{};
            std::copy(box, box + 4, r.box);
            e.records.push_back(r);
        }
        // The table's pass starts at 0 and counts up, so -1 cannot match it and the first check
        // makes a real decision.
        for (ExtentRecord& r : e.records) r.pass = NO_PASS;
        t->entries.push_back(std::move(e));
        // A position rather than a pointer, since the entries may move when the vector grows.
        t->index[key] = int32_t(t->entries.size() - 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The placed documents of the job, with the ids of the objects placing
// them (keys of their objects' entries).
void find_embeddings(PlotExtentTable* t, DocContext* ctx)
{
    for (DocObject* o = ctx->first_object; o; o = o->next)
        if (o->type == OBJ_DOCREF && o->tail.docref.placed) t->embedding[o->tail.docref.placed] = o->id;
}

void measure(DocContext* ctx)
{
    // The objects go through the normal output path in measuring mode, so the previous mode has to
    // be put back even after an abort.
    const int32_t saved = ctx->draw_mode;
    ctx->draw_mode = DRAW_MEASURE_EXTENT;
    if (ctx->sheet_in_use && ctx->sheet_object && !plot_job().output.tool_mode) plot_object(ctx, ctx->sheet_object, 0);
    for (DocObject* obj = plot_next_object(ctx, nullptr, 0); obj && !plot_job().output.plot_abort;
         obj = plot_next_object(ctx, obj, 0))
        if (!(obj->flags & OBJF_MEMBER)) plot_object(ctx, obj, 0);
    ctx->draw_mode = saved;
}

// The segment cut lines at a strip's end (the segment output draws them
// only for tiled jobs).
void strip_cut_lines(DocContext* ctx, int column, int row)
{
    PlotExtentTable* t = plot_job().params.extent_table;
    // Only parked: the caller goes on using the table, so the pointer must be back before this
    // returns.
    plot_job().params.extent_table = nullptr;
    plot_segment_cut_lines(ctx, column, row);
    plot_job().params.extent_table = t;
}

// The feed after a copy (step 2 of plot_extent_feed): the distance, and
// whether the copy is complete.
double feed_distance(bool& complete, bool waiting, int column)
{
    const PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    PlotExtentTable* t = table();
    const double column_start = out_x(p.margin_box.left) - p.margin_box.left;
    const double job_end = out_x(p.margin_box.left + p.job_width);
    // A remainder below 0.001 mm at the end of the copy does not earn another pass.
    complete = !waiting || job_end - t->next_start < 0.001;
    double f = 0;
    if (!complete) {
        // Brings the start of the strip to next_start: with fed 0 and next_start 450 the media
        // moves 450.
        f = t->next_start - g_strip.fed;
        // Nothing to feed means nothing more can be plotted in this column.
        if (f <= 0.001) complete = true, f = 0;
    }
    // The next copy is fed for only if it does not fit whole. With copies 200 wide, pitch 210 and
    // a strip from 0 to 500, column 1 ends at 410 and needs no feed; column 2 would end at 620, so
    // the media moves 420 to its start.
    if (complete && column < o.copies_x - 1) {
        const double a = column_start + pitch_x();
        const double b = a + p.copy_width;
        if (g_strip.strip_end < b) f = a - g_strip.fed;
    } else if (complete) {
        // After the last column the media moves past the copy plus the stripe distance; after the
        // last row only if PLOPT_FEED_AFTER is set.
        f = column_start + p.copy_width - g_strip.fed + plot_job().settings.stripe_dist;
        if (p.cur_row >= p.seg_rows - 1 && !(plot_job().settings.options & PLOPT_FEED_AFTER)) f = 0;
    }
    return f;
}

}  // namespace

// ---------------------------------------------------------------- the table

int plot_extent_begin(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    if (p.extent_table) plot_extent_end();
    if (!ctx || !p.no_segmentation) return 0;
    const double u = usable_width();
    const int32_t n = plot_job().output.copies_x;
    // Two copies of 300 with a gap of 10 need 610, so a usable width of 620 makes no table. An
    // exact fit still makes one.
    if (u > n * p.copy_width + (n - 1) * plot_job().copydist_x) return 0;
    auto* t = new (std::nothrow) PlotExtentTable{};
    if (!t) return -1;
    try {
        // The max keeps a negative count from becoming a huge size_t.
        t->entries.reserve(size_t(std::max(0, ctx->object_count)) + (ctx->sheet_in_use ? 1 : 0));
        find_embeddings(t, ctx);
    } catch (const std::bad_alloc&) {
        delete t;
        return -2;
    }
    t->pass = 0;
    g_strip = ExtentStrip{0, u, plot_job().output.segment_rect};
    g_column = 0;
    // Must come before measure: plot_extent_add reaches the table through the job parameters and
    // drops the boxes while the pointer is null.
    p.extent_table = t;
    measure(ctx);
    return 0;
}

int plot_extent_end()
{
    delete plot_job().params.extent_table;
    plot_job().params.extent_table = nullptr;
    return 0;
}

int plot_extent_find(ExtentKey key)
{
    const PlotExtentTable* t = table();
    if (!t) return -1;
    auto it = t->index.find(key);
    return it == t->index.end() ? -1 : it->second;
}

const ExtentStrip& plot_extent_strip()
{
    return g_strip;
}

void plot_extent_add(DocContext*, DocObject* obj, const float* box, int part, int part2)
{
    PlotExtentTable* t = table();
    if (!t || !obj || !box) return;
    float b[4];
    job_box(box, b);
    const ExtentKey key = key_of(t, obj);
    const bool text = is_text(obj);
    // For a text only the call with part equal to part2 may create the entry; the other characters
    // just fill their records.
    if (!text || part == part2) {
        if (t->index.find(key) == t->index.end() && !append_entry(t, key, obj, b)) return;
    }
    if (text && part >= 0 && !t->entries.empty()) {
        // Character boxes go to the entry appended last, so all characters of a text must arrive
        // before another object's entry is made.
        ExtentEntry& last = t->entries.back();
        if (size_t(part) < last.records.size()) std::copy(b, b + 4, last.records[size_t(part)].box);
    }
}

int plot_extent_check(DocContext*, DocObject* obj, int part)
{
    PlotExtentTable* t = table();
    if (!t || !obj || part < 0) return 0;
    ExtentRecord* r = record_of(t, obj, part);
    if (!r) return 0;
    // Needed because plotted may already have moved on in this pass: a second outline job of the
    // same object would otherwise get -1 and be lost.
    if (r->pass == t->pass) return r->decision;
    const double left = r->box[1], right = r->box[3];
    const double width = right - left;
    int decision = 0;
    bool waiting = false;
    if (r->plotted >= width) {
        decision = -1;
    } else {
        // With a usable width of 500, an object from 450 to 600 waits (600 > 500); after a feed of
        // 450 the strip ends at 950 and takes it whole. One 1200 wide can never fit, so it is
        // plotted in parts.
        const bool piecewise = width > usable_width();
        waiting = piecewise;
        decision = piecewise || out_x(right) <= g_strip.strip_end ? 0 : 1;
        if (decision == 0) {
            const DRect& s = g_strip.saved;
            const double from = r->plotted > 0 ? out_x(left + r->plotted) : -GEO_BIG;
            // Set before plotted moves on, as the left edge is where the previous part ended. For
            // a first part it stays open.
            r->strip = DRect{s.top, from <= -GEO_BIG ? -GEO_BIG : job_x(from), s.bottom, job_x(g_strip.strip_end)};
            if (plot_job().output.last_copy_y) {
                // An object from 0 to 1200 reaches 500, 1000 and 1500 with strips of 500, and the
                // third covers it. The value is negative if the object starts beyond the strip,
                // which counts as not begun.
                r->plotted = float(g_strip.strip_end - out_x(left));
                r->plotted_max = std::max(r->plotted, r->plotted_max);
                // A long object whose last part this strip takes waits no more.
                if (r->plotted >= width) waiting = false;
            }
        } else {
            waiting = true;
        }
    }
    if (waiting) {
        t->next_start = std::min(t->next_start, float(r->plotted + out_x(left)));
        t->waiting = true;
    }
    r->pass = t->pass;
    r->decision = decision;
    return decision;
}

// Call after plot_extent_check has answered 0 for the object, since that is what sets the strip;
// until then it is all zeros.
int plot_extent_clip(DRect* out, DocContext*, DocObject* obj, int part)
{
    DRect dummy{};
    if (!out) out = &dummy;
    PlotExtentTable* t = table();
    int rc = 0;
    ExtentRecord* r = nullptr;
    if (!t)
        rc = -10;
    else if (part < 0)
        rc = -20;
    else if (!obj || !(r = record_of(t, obj, part)))
        rc = -30;
    if (rc != 0) {
        plot_seg_rect(out, plot_job().params.cur_column, plot_job().params.cur_row);
        return rc;
    }
    *out = r->strip;
    return 0;
}

// ---------------------------------------------------------------- passes

int plot_extent_pass_begin(DocContext*, int column, int row, int first)
{
    PlotExtentTable* t = table();
    if (!t) return 0;
    g_column = column;
    if (first) {
        if (column == 0 && row == 0) g_strip.saved = plot_job().output.segment_rect;
        // The copy columns share the records; without this reset the next column would find its
        // objects already plotted.
        if (row == 0)
            for (ExtentEntry& e : t->entries)
                for (ExtentRecord& r : e.records) r.plotted = r.plotted_max = 0;
        // fed runs on across the columns, as they lie on the same stretch of media.
        if (column == 0) {
            g_strip.fed = 0;
            g_strip.strip_end = usable_width();
        }
    }
    // Makes the decisions stored in all records stale at once.
    ++t->pass;
    t->waiting = false;
    // Starting at the strip's end limits the feed to one usable width, even when the nearest
    // waiting object lies further right.
    t->next_start = float(g_strip.strip_end);
    return 0;
}

int plot_extent_feed(DocContext* ctx, int column, int row)
{
    PlotExtentTable* t = table();
    if (!t) return 1;
    PlotOutputState& o = plot_job().output;
    bool complete = true;
    const double f = feed_distance(complete, t->waiting, column);
    if ((f != 0 || complete) && (plot_job().segcut_x || plot_job().segcut_y)) strip_cut_lines(ctx, column, row);
    // Copies side by side in y share the strip, so the media moves only after the last of them.
    if (f != 0 && o.last_copy_y) {
        StripFeedRecord rec{MSGREC_OUTPUT, int32_t(sizeof(StripFeedRecord)), ctx, f};
        bus_broadcast(EV_PLOT_STRIP_FEED, &rec, 0);
        if (plot_job().hooks.drv_segment_end && plot_job().hooks.drv_segment_end(ctx, column, row, f) == 3) o.plot_abort = 1;
        g_strip.fed += f;
        g_strip.strip_end = g_strip.fed + usable_width();
    }
    if (o.copies_y > 1 && o.last_copy_y)
        for (ExtentEntry& e : t->entries)
            for (ExtentRecord& r : e.records) r.plotted = r.plotted_max;
    return complete ? 1 : 0;
}
