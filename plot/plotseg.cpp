/*
 * Plots one segment of the job: it sets the segment's offsets and rectangles, runs through the X
 * copies and within each the Y copies, and sends the objects that pass the filters and meet the
 * segment. Frames, marks and dimensions follow the objects of each copy, and cut lines follow the
 * last copy. The steps share their state through plot_job(), so the rectangles and copy offsets
 * must be set before any object is tested or drawn. The object boxes measured for the segment test
 * are kept from one segment to the next until plot_seg_forget_boxes clears them.
 */
#include "plot/plotseg.h"

#include "core/arry.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/pool.h"
#include "plot/driver.h"
#include "plot/extent.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotdim.h"
#include "plot/plotgroup.h"
#include "plot/plotjob.h"
#include "plot/cutbox.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/tooltab.h"
#include "plot/plotwin.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "document/doccontext.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Output flags of objects left out of the printer's output (the plotter's
// is OPM_NOPLOT).
constexpr uint32_t OPM_NO_GDI_PRINT = 0x10000;
constexpr uint32_t OPM_NO_PS_PRINT = 0x20000;

// Bit of the first byte of the weeding block: a frame around every copy.
constexpr uint8_t WEED_BLOCK_FRAME = 0x1;

// A segment plots without the plot window when its context has none or
// none is open.
bool silent(const DocContext* ctx)
{
    return !ctx || (ctx->kind & WINKIND_NO_WINDOW) || !plot_job().window_open;
}

int output_event(uint32_t code, DocContext* ctx)
{
    // The record lives on this stack frame, so a listener must not keep its address after the
    // broadcast returns.
    OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), ctx, 0, nullptr, 0};
    return bus_broadcast(code, &rec, 0);
}

// How the copies lie on every segment.
struct CopyLayout {
    double step_x, step_y;    // the job's origin in job coordinates: copies start at their offset
    double frame_w, frame_h;  // the weeding frame: the copy with the frame distance on every side, unswapped
    double pitch_x, pitch_y;  // from one copy to the next
};

// Gives the origin in plotted size, so that subtracting it from the copy offset puts the job's
// corner on the copy's corner. Without axis swap, origin 100 at scale 2 gives step 50; with a left
// margin of 5 an object at x 100 lands at 100 / 2 + 5 - 50 = 5.
CopyLayout copy_layout()
{
    const PlotParams& p = plot_job().params;
    const double s = plot_scale_factor();
    CopyLayout c{};
    c.step_x = (plot_job().output.axis_swap ? p.job_origin_y : p.job_origin_x) / s;
    c.step_y = (plot_job().output.axis_swap ? p.job_origin_x : p.job_origin_y) / s;
    // The frame lies at its distance round the copy on all four sides, as
    // it starts at (-d, -d): the margins (wider for marks or weeding room)
    // only make room for it.
    c.frame_w = p.job_width + 2 * p.weed_frame_dist;
    c.frame_h = p.job_height + 2 * p.weed_frame_dist;
    // One copy plus one distance: a copy 100 wide with 5 between copies starts a new one every
    // 105.
    c.pitch_x = p.copy_width + plot_job().copydist_x;
    c.pitch_y = p.copy_height + plot_job().copydist_y;
    return c;
}

// The height of all copies: what rows counted from the top of the media
// count down from.
double copies_height()
{
    // n copies have n - 1 gaps between them: 3 copies of 50 with distance 10 make 170.
    const int32_t n = plot_job().output.copies_y;
    return n * plot_job().params.copy_height + (n - 1) * plot_job().copydist_y;
}

// The output offsets and the segment and clip rectangles of (column, row).
void place_segment(int column, int row)
{
    PlotOutputState& o = plot_job().output;
    const bool from_top = (plot_job().params.flags & PPF_ROWS_FROM_TOP) != 0;
    // The job position counts only in column 0; later columns continue at the left edge of the
    // plot area. The vertical position below follows the same rule for row 0, but is left out when
    // rows count from the top, while y_offset goes into every row.
    o.output_offset_x = o.plot_area.left + (column == 0 ? o.job_pos_x + plot_job().settings.x_offset : 0.0);
    o.output_offset_y = o.plot_area.bottom + plot_job().settings.y_offset + (row == 0 && !from_top ? o.job_pos_y : 0.0);
    DRect r{};
    plot_seg_rect(&r, column, row);
    // The clip rectangle keeps the rectangle as plot_seg_rect gave it; only the segment rectangle
    // is turned over below.
    o.clip_rect = r;
    if (from_top) {
        const double h = copies_height();
        // Both edges are computed before either is stored, as each needs the other's old value.
        // With a height of 170, a row from 0 to 100 becomes 70 to 170.
        const double top = h - r.bottom, bottom = h - r.top;
        r.top = top;
        r.bottom = bottom;
    }
    o.segment_rect = r;
}

void announce(DocContext* ctx, const CopyLayout& c)
{
    const PlotOutputState& o = plot_job().output;
    SegmentParamsMsg m{};
    m.tag = MSGREC_SEGMENT;
    m.size = int32_t(sizeof m);
    m.doc = ctx;
    // These are the full copy counts: plot_segment reduces them for PDF_ONE_COPY only after this
    // message.
    m.copies_x = o.copies_x;
    m.copies_y = o.copies_y;
    m.pitch_x = c.pitch_x;
    m.pitch_y = c.pitch_y;
    m.offset_x = o.copy_offset_x;
    m.offset_y = o.copy_offset_y;
    bus_broadcast(EV_PLOT_SEGMENT_PARAMS, &m, 0);
    output_event(EV_PLOT_SEGMENT_BEGIN, ctx);
}

// What the job adds to every copy after its objects.
void copy_extras(DocContext* ctx, const CopyLayout& c)
{
    const PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    // The copy offsets are back at the copy's corner here, so frames and marks count from (0, 0)
    // of the copy and not from the job's origin. The dimensioning is left out while the weeding
    // frame is on.
    if (o.weed_frame_on && (p.weed_block[0] & WEED_BLOCK_FRAME)) plot_weed_frame(ctx, c.frame_w, c.frame_h);
    if (p.flags & PPF_REG_MARKS) plot_reg_marks(ctx);
    if (p.flags & PPF_CORNER_MARKS) plot_corner_marks(ctx);
    if (p.measure && !o.weed_frame_on) plot_dimension(ctx);
}

// One pass over the Y copies of X copy i: whether the copy is done (the
// plotted-extent table may ask for another pass after feeding the media).
bool plot_copy_column(DocContext* ctx, const CopyLayout& c, int i, bool first)
{
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    o.copy_offset_y = p.margin_box.bottom;
    o.last_copy_y = 0;
    // With no Y copies this stays true, which ends the repeat loop in plot_copies.
    bool done = true;
    for (int j = 0; j < o.copies_y; ++j) {
        const int32_t before = p.progress_done;
        o.last_copy_y = j == o.copies_y - 1 ? 1 : 0;
        plot_extent_pass_begin(ctx, i, j, first ? 1 : 0);
        // Objects carry job coordinates, so the origin is taken off for them alone and added again
        // before the extras and the next copy. The restore comes ahead of the abort check, so an
        // abort leaves the offsets whole.
        o.copy_offset_x -= c.step_x;
        o.copy_offset_y -= c.step_y;
        plot_copy_objects(ctx, i, j);
        // The flag lifts the segment test for one run over the objects only; from the next copy
        // on, objects outside the segment are skipped again.
        p.flags &= ~PPF_NO_SEGMENT_TEST;
        o.copy_offset_x += c.step_x;
        o.copy_offset_y += c.step_y;
        if (o.plot_abort) break;
        copy_extras(ctx, c);
        done = plot_extent_feed(ctx, i, j) != 0;
        if (o.plot_abort) break;
        if (done) {
            // Brings the count up to a whole copy even when objects reported fewer units. From 40
            // with 10 units a copy and only 43 reached, it becomes 49 ahead of the progress step.
            p.progress_done = std::max(before + p.units_per_copy, p.progress_done) - 1;
            plot_progress_step();
        }
        o.copy_offset_y += c.pitch_y;
    }
    return done;
}

// Every copy of the segment: X copies outside, Y copies inside.
void plot_copies(DocContext* ctx, const CopyLayout& c)
{
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    o.copy_offset_x = p.margin_box.left;
    o.last_copy_x = o.last_copy_y = 0;
    for (int i = 0; i < o.copies_x && !o.plot_abort; ++i) {
        const int32_t before = p.progress_done;
        o.last_copy_x = i == o.copies_x - 1 ? 1 : 0;
        // Repeats the whole column of Y copies until the feed reports it done. Each pass starts
        // again at the bottom margin, and only the first one is announced as first.
        for (bool first = true, done = false; !done && !o.plot_abort; first = false)
            done = plot_copy_column(ctx, c, i, first);
        if (o.plot_abort) break;
        // Must run before the X offset moves on, because plot_cutlist_add reads the offset of the
        // copy just finished.
        if ((plot_job().settings.options & PLOPT_CUT_OFF) && !prn_job().active) plot_cutlist_add(i);
        // Sets the count from the value before the column, so repeated passes do not add up: 3
        // copies of 10 units from 0 give 29 ahead of the step.
        p.progress_done = before + o.copies_y * p.units_per_copy - 1;
        plot_progress_step();
        o.copy_offset_x += c.pitch_x;
    }
}

// The boxes of what the job cuts of the objects of the plotted document,
// each taken once a job: a painter may draw beyond the object's box (a
// text anchored at its right edge has its letters left of its box).
std::unordered_map<const DocObject*, DRect>& cut_boxes()
{
    static std::unordered_map<const DocObject*, DRect> boxes;
    return boxes;
}

// Measures an object of the plotted document on first use and answers later calls from the map.
// Objects of other documents, such as a placed one, and calls without a plotted document use the
// plain bbox. The reference stays valid while further boxes are added, but not after the map is
// cleared.
const DRect& cut_box(DocObject* obj)
{
    DocContext* doc = plot_job().params.plot_doc;
    if (!doc || obj->doc != doc) return obj->bbox;
    auto known = cut_boxes().find(obj);
    if (known != cut_boxes().end()) return known->second;
    return cut_boxes().emplace(obj, plot_object_box(doc, obj)).first->second;
}

// Whether the box of what the job cuts of the object, placed as the
// current copy places it, meets the segment (touching counts).
bool box_meets_segment(DocObject* obj)
{
    const PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    const DRect& b = cut_box(obj);
    double left = b.left, right = b.right;
    // Mirroring and axis swap each turn x over, so together they cancel out. With one of them and
    // a mirror width of 200, left 20 and right 50 become 180 and 150. The edges are then in
    // reverse order, which the min and max below put right.
    if ((o.mirror != 0) != (o.axis_swap != 0)) {
        left = p.mirror_width - b.left;
        right = p.mirror_width - b.right;
    }
    // Scaling follows the mirroring because mirror_width is an unscaled size.
    const double s = plot_scale_factor();
    left /= s;
    right /= s;
    const double top = b.top / s, bottom = b.bottom / s;
    const double cx = o.copy_offset_x, cy = o.copy_offset_y;
    // DRect takes top, left, bottom, right. With axes swapped, the object's x range becomes the
    // vertical one: x 10 to 30 and y 20 to 40 at offset 0 cover 20 to 40 across and 10 to 30 up.
    DRect box = o.axis_swap ? DRect{cy + left, cx + bottom, cy + right, cx + top}
                            : DRect{cy + top, cx + left, cy + bottom, cx + right};
    const DRect& seg = o.segment_rect;
    const double x0 = std::min(box.left, box.right), x1 = std::max(box.left, box.right);
    const double y0 = std::min(box.bottom, box.top), y1 = std::max(box.bottom, box.top);
    const double sx0 = std::min(seg.left, seg.right), sx1 = std::max(seg.left, seg.right);
    const double sy0 = std::min(seg.bottom, seg.top), sy1 = std::max(seg.bottom, seg.top);
    return x0 <= sx1 && sx0 <= x1 && y0 <= sy1 && sy0 <= y1;
}

// ---------------------------------------------------------------- the object filter

// The colour of a colour entry of the filter list.
struct FilterColour {
    int32_t number;  // 24-bit RGB
    const char* name;
};

bool names_equal(const char* a, const char* b)
{
    // The limit lets a name that fills its whole field without a closing zero be compared without
    // reading past it.
    for (int i = 0; i < COLORSPEC_NAME_SIZE; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

bool same_colour(const DocObject* obj, const FilterColour& f)
{
    // A named entry matches by name alone, even if the RGB values agree; the number decides only
    // for an entry without a name, and its top byte is ignored.
    if (f.name[0]) return names_equal(obj->color_spec.name, f.name);
    return (obj->color & 0xFFFFFF) == (uint32_t(f.number) & 0xFFFFFF);
}

// An object of several colour layers keeps only the entry's colour in its
// outline's colour list: true when it had that colour.
bool keep_only_colour(OutlineContainer* outline, const FilterColour& f)
{
    ArryHeader* colours = nullptr;
    cnta_query(outline, CNTAQ_COLOURS, &colours);
    bool found = false;
    // Runs from the end so that a deletion does not shift the entries still to be visited.
    for (int32_t i = arry_count(colours) - 1; i >= 0; --i) {
        ColorSpec c{};
        arry_get(colours, i, &c);
        if (names_equal(c.name, f.name))
            found = true;
        else
            arry_delete(colours, i, 1);
    }
    return found;
}

bool has_layer_colours(const DocObject* obj)
{
    if (!(obj->flags & OBJF_OUTLINE) || !obj->outline) return false;
    ArryHeader* colours = nullptr;
    cnta_query(obj->outline, CNTAQ_COLOURS, &colours);
    return arry_count(colours) > 0;
}

// Marks every group that encloses a passing member: it has something of
// the current tool.
void mark_groups(DocContext* ctx, const DocObject* member)
{
    const DocObject* o = member;
    // A group may itself be a member, so the climb goes on through the outer groups. The depth
    // limit ends it if the group numbers form a ring.
    for (int depth = 0; o && (o->flags & OBJF_MEMBER) && depth < 64; ++depth) {
        DocObject* group = obj_find(ctx, o->group_id);
        if (!group || group == o) break;
        group->flags2 |= OBJF2_PLOT_GROUP;
        o = group;
    }
}

// Decides whether the object belongs to the colour entry, and changes data on the way: it strips
// other colours from an outline, sets plot marks on partners and marks enclosing groups. Do not
// call it as a mere test.
int16_t colour_filter(DocContext* ctx, DocObject* obj, const FilterColour& f)
{
    bool pass;
    if (has_layer_colours(obj))
        pass = keep_only_colour(obj->outline, f);
    else
        pass = same_colour(obj, f);
    // A group's own colour does not count; it passes only if mark_groups has marked it for a
    // passing member.
    if (obj->type == OBJ_GROUP) pass = (obj->flags2 & OBJF2_PLOT_GROUP) != 0;
    if (obj->flags & (OBJF_PATH | OBJF_FITSHAPE)) pass = false;
    if (pass && (obj->flags & OBJF_PAIR_MASTER) && obj->partner) obj->partner->flags |= OBJF_PLOT_MARK;
    // A fitted object of another colour still passes when its partner has the entry's colour. This
    // comes after the path rule, so it can let through what that rule refused.
    if (!pass && (obj->flags & OBJF_FITTED) && obj->partner && same_colour(obj->partner, f)) {
        obj->flags |= OBJF_PLOT_MARK;
        pass = true;
    }
    if (pass && (obj->flags & OBJF_MEMBER)) mark_groups(ctx, obj);
    return pass ? 1 : 0;
}

// ---------------------------------------------------------------- marks

void point_to(DocContext* ctx, double x, double y, bool move)
{
    const PathPoint p{move ? PT_MOVE : PT_LINE, x, y};
    if (move && ctx->draw.move_to) ctx->draw.move_to(ctx, &p);
    if (!move && ctx->draw.draw_to) ctx->draw.draw_to(ctx, &p);
}

void line(DocContext* ctx, double x0, double y0, double x1, double y1)
{
    point_to(ctx, x0, y0, true);
    point_to(ctx, x1, y1, false);
}

// Marks are drawn unscaled (and at scale 1 while printing), outside the
// measuring of the render stage, with the default tool.
struct MarkScope {
    DocContext* ctx;
    uint32_t flags;
    double scale;
    // The members take the old flags and scale before the body changes them; the destructor relies
    // on these copies.
    explicit MarkScope(DocContext* c) : ctx(c), flags(plot_job().params.flags), scale(plot_job().params.scale)
    {
        if (prn_job().active) plot_job().params.scale = 1.0;
        plot_job().params.flags &= ~PPF_SCALED;
        if (ctx->draw.object_begin) ctx->draw.object_begin(ctx, nullptr);
        plot_select_tool(ctx, nullptr, PLOT_TOOL_DEFAULT);
    }
    ~MarkScope()
    {
        if (ctx->draw.after_path) ctx->draw.after_path(ctx, nullptr);
        // Only the scaling bit goes back to its old state, so other flags changed while the marks
        // were drawn keep their new values.
        plot_job().params.flags = (plot_job().params.flags & ~PPF_SCALED) | (flags & PPF_SCALED);
        plot_job().params.scale = scale;
    }
    // A copy would run the closing callback and the restore a second time.
    MarkScope(const MarkScope&) = delete;
    MarkScope& operator=(const MarkScope&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- the segment

void plot_seg_forget_boxes()
{
    // The map is keyed by object address, so a box kept too long would be used for a changed
    // object or for a new one at the same address.
    cut_boxes().clear();
}

void plot_segment(DocContext* ctx, int column, int row)
{
    if (!ctx) return;
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    // Taken once, so that both inversions run or neither does, even if the window closes while the
    // segment plots; the second undoes the first.
    const bool quiet = silent(ctx);
    p.cur_column = column;
    p.cur_row = row;
    if (!quiet) plot_window_invert_segment(column, row);
    const CopyLayout c = copy_layout();
    place_segment(column, row);
    announce(ctx, c);
    const int32_t copies_x = o.copies_x, copies_y = o.copies_y;
    // Limits the segment to one copy for such drivers. The full counts return only after the end
    // event, so its listeners still see 1 x 1 and the next segment starts with the full counts.
    if (plot_job().desc.flags & PDF_ONE_COPY) o.copies_x = o.copies_y = 1;
    plot_copies(ctx, c);
    output_event(EV_PLOT_SEGMENT_END, ctx);
    o.copies_x = copies_x;
    o.copies_y = copies_y;
    if ((plot_job().segcut_x || plot_job().segcut_y) && !p.extent_table) plot_segment_cut_lines(ctx, column, row);
    if (!quiet) plot_window_invert_segment(column, row);
}

// Sends the objects of one copy at the current offsets. The sheet object goes first and without a
// segment test, but not in tool mode. Members are passed over here, as their group goes through
// plot_object. The closing event is sent after an abort too.
void plot_copy_objects(DocContext* ctx, int, int)
{
    if (!ctx) return;
    const PlotOutputState& o = plot_job().output;
    output_event(EV_PLOT_OBJECTS_BEGIN, ctx);
    if (ctx->sheet_in_use && ctx->sheet_object && !o.tool_mode) plot_object(ctx, ctx->sheet_object, 0);
    const int test = (plot_job().params.flags & PPF_NO_SEGMENT_TEST) ? 0 : 1;
    for (DocObject* obj = plot_next_object(ctx, nullptr, 0); obj && !o.plot_abort; obj = plot_next_object(ctx, obj, 0))
        if (!(obj->flags & OBJF_MEMBER)) plot_object(ctx, obj, test);
    output_event(EV_PLOT_OBJECTS_END, ctx);
}

void plot_object(DocContext* ctx, DocObject* obj, int test)
{
    if (!ctx || !obj) return;
    const bool visible = !test || box_meets_segment(obj);
    // While the extent is being measured, objects outside the segment are drawn as well, so that
    // they count in the result.
    if (!visible && ctx->draw_mode != DRAW_MEASURE_EXTENT) {
        if (!plot_job().params.no_segmentation) plot_progress_skip(obj);
        return;
    }
    // A placed document is drawn by its own painter, under its placement;
    // only when path grouping took it are its objects plotted one by one.
    const bool paint = !(plot_job().params.flags & PPF_GROUPING) || plot_group_send(ctx, obj) < 0;
    if (paint)
        obj_draw(ctx, obj, 1);
    else if (obj->type == OBJ_DOCREF && obj->tail.docref.placed)
        plot_docref_objects(ctx, obj->tail.docref.placed);
}

// Plots the contents of a placed document one by one. They go to plot_object with the outer
// context, so its draw mode and callbacks apply; the embedded one supplies the list and its sheet
// object.
void plot_docref_objects(DocContext* ctx, DocContext* embedded)
{
    if (!ctx || !embedded) return;
    const PlotOutputState& o = plot_job().output;
    if (embedded->sheet_in_use && embedded->sheet_object && !o.tool_mode)
        plot_object(embedded, embedded->sheet_object, 0);
    const int test = (plot_job().params.flags & PPF_NO_SEGMENT_TEST) ? 0 : 1;
    for (DocObject* obj = plot_next_object(embedded, nullptr, 0); obj && !o.plot_abort; obj = plot_next_object(ctx, obj, 0))
        if (!(obj->flags & OBJF_MEMBER)) plot_object(ctx, obj, test);
}

// Finds the next object that passes the filters. Flag 0x4 starts at a group's first member, 0x1 at
// the object's chain successor, and without either the search follows the document's list, from
// its start when obj is null. 0x4 wins if both are set, and both go on along the chain past
// rejected objects.
DocObject* plot_next_object(DocContext* ctx, DocObject* obj, int flags)
{
    const bool chain = (flags & 0x5) != 0;
    DocObject* next;
    if (flags & 0x4)
        next = (obj && obj->type == OBJ_GROUP) ? obj->tail.group.first_member : nullptr;
    else if (flags & 0x1)
        next = obj ? obj->chain_next : nullptr;
    else
        next = obj ? obj->next : (ctx ? ctx->first_object : nullptr);
    for (; next; next = chain ? next->chain_next : next->next)
        if ((!plot_job().output.tool_mode || plot_tool_filter(ctx, next)) && plot_output_filter(next)) return next;
    return nullptr;
}

int16_t plot_output_filter(const DocObject* obj)
{
    if (!obj) return 0;
    uint32_t excluded = OPM_NOPLOT;
    // Printing looks at its own bit in place of OPM_NOPLOT, so an object kept from the plotter can
    // still print, and the reverse.
    if (prn_job().active)
        excluded = (prn_job().record && prn_job().record->postscript) ? OPM_NO_PS_PRINT : OPM_NO_GDI_PRINT;
    return (obj->opmask & excluded) ? 0 : 1;
}

int16_t plot_tool_filter(DocContext* ctx, DocObject* obj)
{
    if (!obj) return 0;
    const PlotWindow& w = plot_job().window;
    // Entry 0 is not a colour, and entry 1 is not one either while the context has a current
    // object. Filter 1 then falls through to the selection test, where group members pass without
    // being selected.
    const int first_colour = (ctx && ctx->current_object) ? 2 : 1;
    const int entry = w.filter;
    if (entry >= first_colour && entry < w.total_entries && w.filter_entries && w.colour_records) {
        const FilterColour f{w.filter_entries[entry].colour, w.colour_records[entry].name};
        return colour_filter(ctx, obj, f);
    }
    return ((ctx && sel_is_selected(ctx, obj)) || (obj->flags & OBJF_MEMBER)) ? 1 : 0;
}

// ---------------------------------------------------------------- frames, marks, cut list, cut lines

void plot_weed_frame(DocContext* ctx, double width, double height)
{
    if (!ctx) return;
    plot_select_tool(ctx, nullptr, PLOT_TOOL_DEFAULT);
    // The width already holds the distance twice: a job of 100 with distance 5 comes in as 110,
    // and the frame runs from -5 to 105.
    const double d = plot_job().params.weed_frame_dist;
    const PathPoint corners[] = {{PT_MOVE, -d, -d},
                                 {PT_LINE, -d, -d + height},
                                 {PT_LINE, -d + width, -d + height},
                                 {PT_LINE, -d + width, -d},
                                 {PT_LINE, -d, -d}};
    plot_move_to(ctx, &corners[0]);
    for (int i = 1; i < 5; ++i) plot_draw_to(ctx, &corners[i]);
}

void plot_reg_marks(DocContext* ctx)
{
    if (!ctx) return;
    MarkScope scope(ctx);
    const double W = plot_job().params.job_width, H = plot_job().params.job_height;
    // Two marks at each corner, 7 mm outside one edge and 7 mm in from the other. Their arms reach
    // 3.5 mm further, so they end 10.5 mm from the job, within PLOT_MARK_MARGIN.
    const double at[8][2] = {{7, -7},        {-7, 7},        {-7, H - 7}, {7, H + 7},
                             {W - 7, H + 7}, {W + 7, H - 7}, {W + 7, 7},  {W - 7, -7}};
    for (const auto& a : at) plot_reg_mark(ctx, a[0], a[1]);
}

void plot_reg_mark(DocContext* ctx, double x, double y)
{
    if (!ctx) return;
    line(ctx, x - 3.5, y, x + 3.5, y);
    line(ctx, x, y - 3.5, x, y + 3.5);
    constexpr double R = 2.5;
    PointPool* circle = pool_new(3);
    // The cross is already drawn, so a failed allocation costs only the circle.
    if (!circle) return;
    const PathPoint rec[3] = {{PT_MOVE, x - R, y}, {PT_CIRCLE, x, y}, {PT_CIRCLE, R, 1}};
    for (const PathPoint& q : rec) pool_append_point(circle, &q);
    // The quality divides the resolution below, so it must be at least 1; a factor of 8 at quality
    // 4 gives 2.
    const int quality = std::max(plot_job().quality, 1);
    FlattenParams req{};
    req.flags = FLAT_SPLINES | FLAT_ARCS | FLAT_CIRCLES;
    req.source = circle;
    req.spline_code = req.arc_code = req.circle_code = PT_LINE;
    req.spline_steps = req.arc_steps = req.circle_points = 3;
    req.spline_res = req.arc_res = req.circle_res = plot_job().desc.quality_factor / quality;
    PointPool* flat = pool_flatten(&req);
    pool_free(circle);
    if (!flat) return;
    const int n = pool_query(flat, POOLQ_COUNT, nullptr);
    const PathPoint* pts = pool_points(flat);
    for (int i = 0; pts && i < n; ++i) point_to(ctx, pts[i].x, pts[i].y, i == 0);
    pool_free(flat);
}

void plot_corner_marks(DocContext* ctx)
{
    if (!ctx) return;
    MarkScope scope(ctx);
    const double W = plot_job().params.job_width, H = plot_job().params.job_height;
    struct Tick {
        double x, y;
        int horizontal;
    };
    // Each tick lies on the line of a job edge and covers 3.5 to 10.5 mm outside the corner, so
    // nothing is drawn on the job itself.
    const Tick ticks[8] = {{0, -7, 0},    {-7, 0, 1},    {0, H + 7, 0}, {-7, H, 1},
                           {W, H + 7, 0}, {W + 7, H, 1}, {W, -7, 0},    {W + 7, 0, 1}};
    for (const Tick& t : ticks) plot_corner_tick(ctx, t.x, t.y, t.horizontal);
}

void plot_corner_tick(DocContext* ctx, double x, double y, int horizontal)
{
    if (!ctx) return;
    if (horizontal)
        line(ctx, x - 3.5, y, x + 3.5, y);
    else
        line(ctx, x, y - 3.5, x, y + 3.5);
}

void plot_cutlist_add(int x_copy)
{
    PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    if (!p.cut_list) return;
    double pos = p.job_width + p.margin_box.right + (o.output_offset_x + o.copy_offset_x - o.segment_rect.left);
    // The cut goes through the middle of the gap, or half a stripe distance behind the last copy.
    // Job width 100, right margin 5, copy offset 10 and copy distance 6 give 118, with the other
    // offsets 0.
    pos += (x_copy >= o.copies_x - 1) ? plot_job().settings.stripe_dist / 2 : plot_job().copydist_x / 2;
    // A position outside the plot area, its right edge included, is dropped without notice, as is
    // one that finds the list full.
    if (pos < o.plot_area.left || pos >= o.plot_area.right || p.cut_count >= PLOT_CUT_LIST_MAX) return;
    p.cut_list[p.cut_count++] = int32_t(pos);
}

void plot_segment_cut_lines(DocContext* ctx, int column, int row)
{
    if (!ctx || plot_job().params.extent_table) return;
    const PlotOutputState& o = plot_job().output;
    const DRect& a = o.plot_area;
    const double w = o.segment_rect.right - o.segment_rect.left, h = o.segment_rect.top - o.segment_rect.bottom;
    const double ox = o.output_offset_x, oy = o.output_offset_y;
    bool tool = false;
    auto cut = [&](DPoint from, DPoint to) {
        // The tool is selected at the first line only, so a segment without cut lines causes no
        // tool change.
        if (!tool) plot_select_tool(ctx, nullptr, PLOT_TOOL_DEFAULT);
        tool = true;
        if (plot_job().hooks.drv_move) plot_job().hooks.drv_move(ctx, &from);
        if (plot_job().hooks.drv_draw) plot_job().hooks.drv_draw(ctx, &to);
    };
    const int columns = plot_job().params.seg_columns, rows = plot_job().params.seg_rows;
    // Only edges shared with a neighbour are cut: of three columns the first cuts its right edge,
    // the middle one both and the last its left. Points give the vertical coordinate first.
    if (plot_job().segcut_x && column > 0) cut(DPoint{oy, a.left}, DPoint{oy + h, a.left});
    if (plot_job().segcut_y && row < rows - 1) cut(DPoint{a.top, ox + w}, DPoint{a.top, ox});
    if (plot_job().segcut_x && column < columns - 1) cut(DPoint{oy + h, a.right}, DPoint{oy, a.right});
    if (plot_job().segcut_y && row > 0) cut(DPoint{a.bottom, ox}, DPoint{a.bottom, ox + w});
}
