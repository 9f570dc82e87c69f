/*
 * Draws dimension lines and a part list around a plotted page, through the draw callbacks of the
 * document context. plot_dim_begin creates the one text object that the numbers and list lines
 * reuse; until it has succeeded, plot_dimension returns without drawing. plot_dimension then
 * collects sorted edge values, sends them as chains through plot_dim_value and plot_dim_line, and
 * ends with the part list. g_dim carries the stacking and the reach of the current chain from
 * value to value, and g_list the list's position. Layout is computed in plotted millimetres and
 * multiplied by scale() on output. plot_dim_space computes the margins by the same layout rules.
 */
#include "plot/plotdim.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/xform.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/geom.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotseg.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "render/vcache.h"
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int STR_NO_PLOT_FONT = 2064;  // "Schrift "PLOT" nicht gefunden, ..."
constexpr int STR_POINTS = 2136;        // "Punkte"
constexpr int STR_LENGTH = 2304;        // "Länge:"
constexpr int STR_HEIGHT = 2305;        // "Höhe:"

constexpr const char* PLOT_FONT = "PLOT";
// Capacity in bytes of the text object's buffer, closing zero included. set_text cuts longer text
// to it, and plot_dim_partlist_cb sizes its line buffer by it.
constexpr int TEXT_BUFFER = 250;
constexpr double CHAR_HEIGHT = 2.5;    // mm, as plotted
constexpr double CHAR_WIDTH = 0.75;    // width factor of the numbers
// Compared with the distance to the previous value in plotted millimetres. With values 10, 20 and
// 45, 20 goes one row further out (distance 10) and 45 returns to the first row (distance 25).
constexpr double STACK_GAP = 17.0;     // values closer than this stack up
constexpr double ROW = 6.0;            // distance of stacked rows
constexpr double SHORT_BELOW = 12.25;  // values below it get the short form
constexpr double LINE_STEP = 12.25;    // a dimension line's length before its value
constexpr double SHORT_LINE = 7.0;     // the short form's two lines
constexpr double ARROW = 3.5;          // arrow head length
// Half the opening angle of the head, in radians (7.5 degrees). With a length of 3.5 the base
// reaches 3.5 * tan(7.5°), about 0.46 mm, to either side of the axis.
constexpr double ARROW_ANGLE = 0.1308996938925;
constexpr double EXTENSION_BEYOND = 2.0;  // extension lines reach past the dimension line
constexpr double LIST_LINE = 3.75;        // part list line distance
constexpr double LIST_COLUMN = 100.0;     // part list column width
constexpr int LIST_ROWS_MAX = 14;         // lines per column before another column starts
constexpr int LABEL_MAX = 20;

// Multipliers from document millimetres, indexed by the document's unit and paired with
// UNIT_DECIMALS. A value of 210 prints as "210", "8.268" or "595.3" for units 0, 1 and 2. A new
// unit needs an entry in both tables and a wider range in unit_of.
const double UNIT_FACTOR[] = {1.0, 0.039370078, 2.83464567};
const int UNIT_DECIMALS[] = {0, 3, 1};

// Owned here: set by plot_dim_begin, deleted by plot_dim_end and null in between. set_text,
// render_text and the chain helpers use it unchecked, so they may run only below an entry point
// that has tested it.
PlotDimState* g_dim = nullptr;

// The part list's walk: origin, layout and where the next line goes.
struct PartList {
    double origin_x = 0, origin_y = 0;
    int rows = 1;     // lines per column
    int line = 0;     // lines in the current column
    int column = -1;  // the current column
    double y = 0;     // the baseline of the last line
} g_list;

int unit_of(const DocContext* ctx)
{
    return ctx && ctx->unit >= 0 && ctx->unit <= 2 ? ctx->unit : 0;
}

// Document millimetres per plotted millimetre.
double scale()
{
    const double s = plot_scale_factor();
    // The result is used as a divisor throughout, so zero, negative, infinite and NaN factors
    // become 1.
    return s > 0 && std::isfinite(s) ? s : 1.0;
}

// The page width in plotted millimetres: a page of 420 at scale 2 gives 210. The chain positions
// are offsets from this edge.
double page_w(const DocContext* ctx)
{
    return ctx->page_width / scale();
}

double page_h(const DocContext* ctx)
{
    return ctx->page_height / scale();
}

// The record lives on this stack frame, so a receiver of the broadcast must not keep its address.
void output_event(uint32_t code, DocContext* ctx)
{
    OutputEventRecord r{};
    r.tag = MSGREC_OUTPUT;
    r.size = int32_t(sizeof r);
    r.doc = ctx;
    bus_broadcast(code, &r, 0);
}

// A dimension line's drawing: between the context's object callbacks,
// scaled by the plot transform (unless printing), so that plotted
// millimetres times the scale land where they are meant to.
struct LineScope {
    DocContext* ctx;
    // The flags and the scale are read here, before the constructor body changes them; the
    // destructor restores from these copies.
    uint32_t flags = plot_job().params.flags;
    double kept_scale = plot_job().params.scale;
    explicit LineScope(DocContext* c) : ctx(c)
    {
        if (ctx->draw.object_begin) ctx->draw.object_begin(ctx, ctx->current_object);
        if (!prn_job().active) {
            plot_job().params.scale = scale();
            plot_job().params.flags |= PPF_SCALED;
        }
    }
    ~LineScope()
    {
        // Puts back just the PPF_SCALED bit, so changes made to other flags during the scope
        // survive. The scale and the bit are restored before after_path runs, which therefore sees
        // the caller's values.
        plot_job().params.flags = (plot_job().params.flags & ~uint32_t(PPF_SCALED)) | (flags & PPF_SCALED);
        plot_job().params.scale = kept_scale;
        if (ctx->draw.after_path) ctx->draw.after_path(ctx, ctx->current_object);
    }
    // A copy would run the destructor a second time and call after_path twice for one
    // object_begin.
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;
    void line(double x1, double y1, double x2, double y2) const
    {
        const double s = scale();
        const PathPoint a{PT_MOVE, x1 * s, y1 * s}, b{PT_LINE, x2 * s, y2 * s};
        if (ctx->draw.move_to) ctx->draw.move_to(ctx, &a);
        if (ctx->draw.draw_to) ctx->draw.draw_to(ctx, &b);
    }
    // A closed arrow head whose tip is (x, y), pointing along (ux, uy).
    void arrow(double x, double y, double ux, double uy) const
    {
        const double half = ARROW * std::tan(ARROW_ANGLE);
        // (bx, by) is the middle of the head's base, 3.5 mm behind the tip; (-uy, ux) is the
        // perpendicular. For a tip at (10, 0) pointing along (1, 0) the corners are (6.5, 0.46)
        // and (6.5, -0.46). The direction must have length 1, or the head is distorted.
        const double bx = x - ux * ARROW, by = y - uy * ARROW;
        const double s = scale();
        const PathPoint pts[] = {{PT_MOVE, x * s, y * s},
                                 {PT_LINE, (bx - uy * half) * s, (by + ux * half) * s},
                                 {PT_LINE, (bx + uy * half) * s, (by - ux * half) * s},
                                 {PT_LINE, x * s, y * s}};
        if (ctx->draw.move_to) ctx->draw.move_to(ctx, &pts[0]);
        for (int i = 1; i < 4; ++i)
            if (ctx->draw.draw_to) ctx->draw.draw_to(ctx, &pts[i]);
    }
};

bool vertical_chain(uint32_t flags)
{
    return (flags & (PDIM_LEFT | PDIM_RIGHT)) != 0;
}

// The extension line through an arrow's tip at t along the chain's axis,
// across a dimension line that lies at `at` across it.
void extension(DocContext* ctx, const LineScope& scope, uint32_t flags, double t, double at)
{
    const bool vertical = vertical_chain(flags);
    double from, to;
    // The short form is tested first because it comes combined with a chain flag; its extension
    // just crosses the dimension line by 2 mm each way. Otherwise the line starts a fixed distance
    // outside the page and ends 2 mm beyond the dimension line. The last branch serves the left
    // and bottom chains, whose coordinates are negative.
    if (flags & PDIM_SHORT) {
        from = at - EXTENSION_BEYOND;
        to = at + EXTENSION_BEYOND;
    } else if (flags & PDIM_TOP) {
        from = page_h(ctx) + 6;
        to = at + EXTENSION_BEYOND;
    } else if (flags & PDIM_RIGHT) {
        from = page_w(ctx) + 8;
        to = at + EXTENSION_BEYOND;
    } else {
        from = -8;
        to = at - EXTENSION_BEYOND;
    }
    if (vertical)
        scope.line(from, t, to, t);
    else
        scope.line(t, from, t, to);
    // Keeps the farthest reach of the chain as an absolute value, also for the negative sides.
    // page_chains and object_chains read it to end their base lines flush with the extension
    // lines.
    if (g_dim) g_dim->extreme = std::max({g_dim->extreme, std::fabs(from), std::fabs(to)});
}

// The text of a value as the document's unit prints it, without sign.
std::string value_text(const DocContext* ctx, double value, uint32_t flags)
{
    // PDIM_MM prints millimetres whatever unit the document has.
    const int unit = (flags & PDIM_MM) ? 0 : unit_of(ctx);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", UNIT_DECIMALS[unit], std::fabs(value * UNIT_FACTOR[unit]));
    return text;
}

// The dimension text set to `text` (its length cut to the buffer), its
// width in plotted millimetres.
double set_text(const char* text, double rotation)
{
    // Overwrites the one shared text object, so a text must be rendered before the next is set.
    // The lines are counted before the width is calculated, and the width is divided by the scale
    // because the object is kept in document units.
    DocObject* o = g_dim->text;
    std::snprintf(o->tail.text.text, TEXT_BUFFER, "%s", text);
    for (char* c = o->tail.text.text; *c; ++c)
        if (*c == '\t') *c = ' ';
    o->rotation = rotation;
    text_count_lines(o);
    text_calc_width(o);
    return o->width / scale();
}

// The text rendered with its first baseline's left end at (x, y), plotted.
void render_text(DocContext* ctx, double x, double y)
{
    DocObject* o = g_dim->text;
    o->x = x * scale();
    o->y = y * scale();
    text_measure(o);
    text_outline(ctx, o);
}

void diagonal_value(DocContext* ctx, double q, double a, uint32_t flags)
{
    // The sine of 45 degrees. A positive q is a radius rounding the page corner: the middle of its
    // arc lies q * (1 - s) in from both edges, 2.93 for q = 10. A negative q is an arc centred on
    // the corner itself, whose middle lies |q| * s in, 7.07 for q = -10.
    const double s = std::sin(0.7853981633975);
    const double d = q < 0 ? std::fabs(q * s) : q * (1 - s);
    const double h = page_w(ctx) - d, g = page_h(ctx) - d;
    (void)a;
    // Along the diagonal this offset is 7 mm and across it 1 mm, so the text starts where the 7 mm
    // line ends, slightly to its left.
    render_text(ctx, h + 6 * s, g + 8 * s);
    plot_dim_line(ctx, h, h + 7 * s, g, g + 7 * s, (flags & ~PDIM_ARROW_END) | PDIM_DIAGONAL | PDIM_ARROW_START);
}

// The across-coordinate of a chain's text baseline at its stack count.
double across_of(const DocContext* ctx, uint32_t flags, int count)
{
    // Rows move outwards by 6 mm per stacked value. On the left, counts 0, 1 and 2 give baselines
    // at -11, -17 and -23. Changes to these offsets must be matched in plot_dim_space, which
    // reserves the margin for them.
    if (flags & PDIM_LEFT) return -(count * ROW + 11);
    if (flags & PDIM_RIGHT) return page_w(ctx) + 3 + (count + 1) * ROW;
    if (flags & PDIM_BOTTOM) return -((count + 1) * ROW + 4);
    return page_h(ctx) + 8 + count * ROW;
}

void axis_value(DocContext* ctx, double q, double a, uint32_t flags)
{
    const bool vertical = vertical_chain(flags);
    const bool is_short = q < SHORT_BELOW;
    double along;
    if (is_short) {
        // Before the origin, but not beyond the room kept for it.
        const DRect& room = plot_job().params.margin_box;
        along = std::max(-a - 3.5, -(vertical ? room.bottom : room.left));
    } else {
        // A centred text stands in the middle of the line from 0 to q; otherwise it starts at the
        // tail of the 12.25 mm line that ends at q.
        along = (flags & PDIM_CENTRED) ? (q - a) * 0.5 : q - LINE_STEP;
    }
    const double across = across_of(ctx, flags, g_dim->stack);
    // A vertical text reads upwards with its glyphs left of the baseline;
    // the line runs 1 mm right of it, or 1 mm below a horizontal one.
    const double at = vertical ? across + 1 : across - 1;
    if (vertical)
        render_text(ctx, across, along);
    else
        render_text(ctx, along, across);
    auto line = [&](double from, double to, uint32_t f) {
        if (vertical)
            plot_dim_line(ctx, at, at, from, to, f);
        else
            plot_dim_line(ctx, from, to, at, at, f);
    };
    const uint32_t chain = flags & (PDIM_LEFT | PDIM_RIGHT | PDIM_TOP | PDIM_BOTTOM);
    if (is_short) {
        // Too little room for a line between the two points, so two arrows point at them from
        // outside. For q = 5 the lines run from -7 to 0 and from 5 to 12, with heads at 0 and 5
        // and an extension line at both.
        line(-SHORT_LINE, 0, chain | PDIM_SHORT | PDIM_ARROW_END);
        line(q, q + SHORT_LINE, chain | PDIM_SHORT | PDIM_ARROW_START);
    } else if (flags & PDIM_FIRST) {
        // The start arrow gets no extension line at 0 here, since plot_dim_line adds one at a
        // start arrow only for the short form. The base line drawn after the chain marks the
        // origin instead.
        line(0, q, chain | PDIM_ARROW_START | PDIM_ARROW_END);
    } else {
        line(q - LINE_STEP, q, chain | PDIM_ARROW_END);
    }
}

// Sorted, each value once.
void sort_unique(std::vector<double>& v)
{
    // std::unique removes only equal neighbours, so the sort must come first. Values are compared
    // exactly; ones that differ slightly both stay and stack up.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The objects that are output, in plot order (group members are plotted
// with their group).
template <typename F>
void each_output_object(DocContext* ctx, F&& f)
{
    // An abort ends the walk early, so a count or an edge list gathered during one may be
    // incomplete.
    for (DocObject* o = plot_next_object(ctx, nullptr, 0); o && !plot_job().output.plot_abort; o = plot_next_object(ctx, o, 0))
        if (!(o->flags & OBJF_MEMBER)) f(o);
}

int count_output_objects(DocContext* ctx)
{
    int n = 0;
    each_output_object(ctx, [&](DocObject*) { ++n; });
    return n;
}

// Columns and lines per column of a part list of n objects.
void list_layout(int n, int* columns, int* rows)
{
    *columns = std::max(1, (n + LIST_ROWS_MAX - 1) / LIST_ROWS_MAX);
    *rows = std::max(1, (n + *columns - 1) / *columns);
}

// One chain of values: the first with `first` flags, the rest with `rest`.
void chain(DocContext* ctx, const std::vector<double>& values, uint32_t first, uint32_t rest)
{
    // The values must be sorted ascending, because stacking compares each one with its
    // predecessor. The flags in `first` must contain PDIM_FIRST, which clears the stack and the
    // reach left by the previous chain.
    for (size_t i = 0; i < values.size() && !plot_job().output.plot_abort; ++i) plot_dim_value(ctx, values[i], i ? rest : first);
}

// A base line, drawn like a dimension line without arrows.
void base_line(DocContext* ctx, double x1, double y1, double x2, double y2)
{
    LineScope scope(ctx);
    scope.line(x1, y1, x2, y2);
}

void page_chains(DocContext* ctx)
{
    PlotDimEdges page;
    plot_dim_page_edges(ctx, &page);
    chain(ctx, page.x, PDIM_CENTRED | PDIM_FIRST | PDIM_TOP, PDIM_TOP);
    // The reach has to be read before the next chain starts, as its first value resets it. The
    // base lines come last because their ends depend on it.
    const double top = g_dim->extreme;
    chain(ctx, page.y, PDIM_CENTRED | PDIM_FIRST | PDIM_RIGHT, PDIM_RIGHT);
    const double right = g_dim->extreme;
    if (!page.x.empty()) base_line(ctx, 0, page_h(ctx) + 6, 0, top);
    if (!page.y.empty()) base_line(ctx, page_w(ctx) + 8, 0, right, 0);
    const DocObject* sheet = ctx->sheet_object;
    if (sheet && ctx->sheet_in_use && !plot_job().output.tool_mode && sheet->tail.frame.frame_style == 2)
        plot_dim_value(ctx, sheet->tail.frame.frame_extra_a, PDIM_MM | PDIM_DIAGONAL);
}

// The object chains; the part list's origin from their extremes.
void object_chains(DocContext* ctx)
{
    PlotDimEdges objects;
    // Without output objects nothing is drawn, and the part list's origin stays at 0, 0.
    if (plot_dim_object_edges(ctx, &objects) != 0) return;
    chain(ctx, objects.x, PDIM_CENTRED | PDIM_FIRST | PDIM_BOTTOM, PDIM_BOTTOM);
    const double bottom = g_dim->extreme;
    base_line(ctx, 0, -8, 0, -bottom);
    chain(ctx, objects.y, PDIM_CENTRED | PDIM_FIRST | PDIM_LEFT, PDIM_LEFT);
    const double left = g_dim->extreme;
    base_line(ctx, -8, 0, -left, 0);
    // The list starts at the outer ends of the base lines, below the bottom chain and flush with
    // the left one. That is why plot_dimension runs the object chains before the list.
    g_list.origin_x = -left;
    g_list.origin_y = -bottom;
}

void part_list(DocContext* ctx)
{
    const int n = count_output_objects(ctx);
    if (n <= 0) return;
    int columns = 1;
    // Columns are kept nearly equal in length: 30 objects need 3 columns (14 lines at most in
    // one), which gives 10 lines each; 15 objects give 2 columns of 8 and 7.
    list_layout(n, &columns, &g_list.rows);
    g_list.column = -1;
    // A full column before the first one: the first callback then opens column 0 and writes its
    // heading.
    g_list.line = g_list.rows;
    const Xform kept = ctx->xform;
    set_text("", 0);
    each_output_object(ctx, [&](DocObject* o) {
        // Each line starts from the same transform, whatever the previous one left in the context;
        // the last restore does the same for the caller.
        ctx->xform = kept;
        plot_dim_partlist_cb(ctx, o);
    });
    ctx->xform = kept;
}

// The length of the vector (dx, dy) of the object's own coordinates on the
// page.
double placed_length(DocContext* ctx, DocObject* obj, double dx, double dy)
{
    // Without the offset the vector is transformed as a direction, so the object's position does
    // not enter the length. Taking the hypotenuse makes the result independent of rotation.
    xform_apply_point(ctx, obj, &dx, &dy, XFA_NO_OFFSET);
    return std::hypot(dx, dy);
}

// The label and second column of a part list line, by the object's type.
void list_label(DocContext* ctx, DocObject* o, std::string* label, std::string* second, double* h, double* w)
{
    // h and w come in holding the sizes of the object's box; a case changes them only where the
    // type has sizes of its own.
    char text[256] = "";
    switch (o->type) {
    case OBJ_FRAME:
        // Style 3 gives "E", any other style "R", followed by the parameter: style 1 with
        // parameter 2 is listed as "R2".
        std::snprintf(text, sizeof text, "%c%d", o->tail.frame.frame_style == 3 ? 'E' : 'R',
                      (int)o->tail.frame.frame_param);
        *label = text;
        break;
    case OBJ_TEXT:
        if (o->tail.text.text) {
            *label = std::string(o->tail.text.text).substr(0, LABEL_MAX);
            // Line breaks would split the list entry over several lines, as set_text replaces only
            // tabs.
            for (char& c : *label)
                if (c == '\r' || c == '\n') c = ' ';
        }
        *second = o->name;
        *h = o->height;
        break;
    case OBJ_VECTOR:
        sys_load_string_n(STR_POINTS, text, sizeof text);
        *label = text;
        break;
    case OBJ_DOCREF:
        *h = o->tail.docref.ref_height;
        *w = o->tail.docref.ref_width;
        *label = o->name;
        break;
    case OBJ_GROUP:
        break;
    default:
        *label = o->name;
        break;
    }
    (void)ctx;
}

}  // namespace

// Returns 0, or 255, 254 or 253 on failure. Each failure releases what was built and sets measure
// to 0, which turns the dimensioning off. Any earlier state is ended first, so a repeated call
// does not leak.
int plot_dim_begin(DocContext* ctx)
{
    plot_dim_end();
    g_dim = new (std::nothrow) PlotDimState{};
    if (!g_dim) {
        plot_job().params.measure = 0;
        return 255;
    }
    char dir[FONT_DIRNAME_MAX + 1] = "";
    if (!ctx || !font_find(FONT_LIST_FONTS, PLOT_FONT, dir, 1)) {
        dlg_message_res(STR_NO_PLOT_FONT);
        plot_dim_end();
        plot_job().params.measure = 0;
        return 254;
    }
    auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    if (!o) {
        plot_dim_end();
        plot_job().params.measure = 0;
        return 254;
    }
    obj_set_defaults(ctx, o, OBJ_TEXT);
    // Handed to g_dim before the text buffer is allocated, so that plot_dim_end releases the
    // object if that allocation fails.
    g_dim->text = o;
    o->type = OBJ_TEXT;
    o->doc = ctx;
    std::snprintf(o->name, sizeof o->name, "%s", PLOT_FONT);
    std::snprintf(o->style_name, sizeof o->style_name, "%s", dir);
    // The height is fixed with the scale in force now, while positions and widths use the scale of
    // the moment; after a change of scale plot_dim_begin has to run again.
    o->height = CHAR_HEIGHT * scale();
    o->vref = TEXT_VANCHOR_FIRST_BASE;
    o->width_factor = CHAR_WIDTH;
    o->x = o->y = 0;
    o->href = 0;
    o->text_align = TEXT_ALIGN_LEFT;
    o->tail.text.text = static_cast<char*>(std::calloc(TEXT_BUFFER, 1));
    if (!o->tail.text.text) {
        plot_dim_end();
        plot_job().params.measure = 0;
        return 253;
    }
    return 0;
}

// May be called at any time, also twice or after a failed begin. The object's type data and cache
// entries are released while the object still exists; free matches the calloc in plot_dim_begin.
void plot_dim_end()
{
    if (!g_dim) return;
    if (DocObject* o = g_dim->text) {
        obj_release_type_data(o->doc, o, 0);
        vcache_detach(o->doc, o);
        std::free(o);
    }
    delete g_dim;
    g_dim = nullptr;
}

// Null unless a plot_dim_begin has succeeded; the pointer is invalid after plot_dim_end or another
// plot_dim_begin.
const PlotDimState* plot_dim_state()
{
    return g_dim;
}

void plot_dim_value(DocContext* ctx, double value, uint32_t flags)
{
    if (!g_dim || !ctx) return;
    output_event(EV_PLOT_DIM_TEXT_BEGIN, ctx);
    const double q = value / scale();
    // A very low start value, so that the chain's first extension line sets the reach.
    if (flags & PDIM_FIRST) g_dim->extreme = -1.7976931348623158e307;
    // The same gap rule as in plot_dim_depth. The two must be changed together, or the rows
    // outgrow the margin reserved for them.
    if ((flags & PDIM_FIRST) || q - g_dim->last > STACK_GAP)
        g_dim->stack = 0;
    else
        ++g_dim->stack;
    g_dim->last = int32_t(q);
    const double rotation = (flags & PDIM_DIAGONAL) ? 45 : vertical_chain(flags) ? 90 : 0;
    const double a = set_text(value_text(ctx, value, flags).c_str(), rotation);
    if (flags & PDIM_DIAGONAL)
        diagonal_value(ctx, q, a, flags);
    else
        axis_value(ctx, q, a, flags);
    output_event(EV_PLOT_DIM_TEXT_END, ctx);
}

// Mind the parameter order: both x values come first, then both y values, unlike LineScope::line.
// It also works without the dimensioning state; then no reach is recorded.
void plot_dim_line(DocContext* ctx, double x1, double x2, double y1, double y2, uint32_t flags)
{
    if (!ctx) return;
    LineScope scope(ctx);
    scope.line(x1, y1, x2, y2);
    double ux = x2 - x1, uy = y2 - y1;
    const double len = std::hypot(ux, uy);
    if (flags & PDIM_DIAGONAL) {
        ux = uy = std::sqrt(0.5);
    } else if (len > 1e-9) {
        ux /= len;
        uy /= len;
    } else {
        // Too short to give a direction: the chain's axis is used, which avoids a division by
        // zero.
        ux = vertical_chain(flags) ? 0 : 1;
        uy = vertical_chain(flags) ? 1 : 0;
    }
    const bool vertical = vertical_chain(flags);
    const bool diagonal = (flags & PDIM_DIAGONAL) != 0;
    if (flags & PDIM_ARROW_START) {
        // The start arrow points out of the line, away from its other end, so its direction is
        // reversed.
        scope.arrow(x1, y1, -ux, -uy);
        if ((flags & PDIM_SHORT) && !diagonal) extension(ctx, scope, flags, vertical ? y1 : x1, vertical ? x1 : y1);
    }
    if (flags & PDIM_ARROW_END) {
        scope.arrow(x2, y2, ux, uy);
        if (!diagonal) extension(ctx, scope, flags, vertical ? y2 : x2, vertical ? x2 : y2);
    }
}

// The largest number of rows a chain needs. The values must be ascending; null or empty input
// gives 1. At scale 1 the values 10, 20, 45, 50, 60 count 1, 2, 1, 2, 3, so the result is 3.
int plot_dim_depth(DocContext*, const double* values, int count)
{
    int depth = 1, best = 1;
    for (int i = 1; values && i < count; ++i) {
        depth = values[i] / scale() - values[i - 1] / scale() > STACK_GAP ? 1 : depth + 1;
        best = std::max(best, depth);
    }
    return best;
}

// Returns 0, or -10 without a context or target. The values are in document millimetres,
// ascending; equal ones are kept, unlike in plot_dim_object_edges.
int plot_dim_page_edges(DocContext* ctx, PlotDimEdges* edges)
{
    if (!ctx || !edges) return -10;
    edges->x = {ctx->page_width};
    edges->y = {ctx->page_height};
    const DocObject* sheet = ctx->sheet_object;
    if (sheet && ctx->sheet_in_use && !plot_job().output.tool_mode) {
        const ObjFrameTail& f = sheet->tail.frame;
        if (f.frame_style == 1) {
            edges->x.push_back(f.frame_extra_a);
            edges->y.push_back(f.frame_extra_b);
        }
        double sum = 0;
        // Capped at 4, so at most three panel widths are read. The edges are running sums, and the
        // last panel's end is left out: 3 panels with widths 100 and 50 first add 100 and 150.
        const int panels = std::min<int>(f.frame_param, 4);
        for (int i = 0; panels > 1 && i < panels - 1; ++i) edges->x.push_back(sum += f.frame_values[i]);
    }
    std::sort(edges->x.begin(), edges->x.end());
    std::sort(edges->y.begin(), edges->y.end());
    return 0;
}

// Returns 0, -1 when no object is output, or -2 for a null argument or lack of memory. An edge is
// the object's own origin (0, 0) as its placement puts it on the page, not a side of its box.
int plot_dim_object_edges(DocContext* ctx, PlotDimEdges* edges)
{
    if (!ctx || !edges) return -2;
    edges->x.clear();
    edges->y.clear();
    try {
        each_output_object(ctx, [&](DocObject* o) {
            double x = 0, y = 0;
            xform_apply_point(ctx, o, &x, &y, 0);
            edges->x.push_back(x);
            edges->y.push_back(y);
        });
    } catch (const std::bad_alloc&) {
        return -2;
    }
    if (edges->x.empty()) return -1;
    sort_unique(edges->x);
    sort_unique(edges->y);
    return 0;
}

int plot_dim_partlist_cb(DocContext* ctx, DocObject* obj)
{
    if (!g_dim || !ctx || !obj) return 0;
    char line[TEXT_BUFFER] = "";
    if (g_list.line >= g_list.rows) {
        ++g_list.column;
        g_list.line = 0;
        char height[32] = "", length[32] = "";
        sys_load_string_n(STR_HEIGHT, height, sizeof height);
        sys_load_string_n(STR_LENGTH, length, sizeof length);
        // The headings end at characters 38 and 46, where the two number fields of the list lines
        // (20 + 10 + 8 + 8) end too. A change to one format needs the same change in the other.
        std::snprintf(line, sizeof line, "%38s%8s", height, length);
        g_list.y = g_list.origin_y - 12;
        output_event(EV_PLOT_DIM_TEXT_BEGIN, ctx);
        set_text(line, 0);
        render_text(ctx, g_list.column * LIST_COLUMN + g_list.origin_x, g_list.y);
        output_event(EV_PLOT_DIM_TEXT_END, ctx);
    }
    double h = obj->bbox.top - obj->bbox.bottom, w = obj->bbox.right - obj->bbox.left;
    std::string label, second;
    list_label(ctx, obj, &label, &second, &h, &w);
    // Sizes of the object's own (a text's character height, a placed
    // document's reference size) as its placement scales them; the box is
    // placed already.
    if (obj->type == OBJ_TEXT) h = placed_length(ctx, obj, 0, h);
    if (obj->type == OBJ_DOCREF) {
        h = placed_length(ctx, obj, 0, h);
        w = placed_length(ctx, obj, w, 0);
    }
    label = label.substr(0, LABEL_MAX);
    const double f = UNIT_FACTOR[unit_of(ctx)];
    std::snprintf(line, sizeof line, "%-20s%-10s%8.0lf%8.0lf", label.c_str(), second.c_str(), h * f, w * f);
    // The step comes before the output, so the first entry stands 3.75 mm below the heading.
    g_list.y -= LIST_LINE;
    ++g_list.line;
    output_event(EV_PLOT_DIM_TEXT_BEGIN, ctx);
    set_text(line, 0);
    render_text(ctx, g_list.column * LIST_COLUMN + g_list.origin_x, g_list.y);
    output_event(EV_PLOT_DIM_TEXT_END, ctx);
    return 0;
}

void plot_dimension(DocContext* ctx)
{
    if (!g_dim || !ctx) return;
    output_event(EV_PLOT_DIMENSION_BEGIN, ctx);
    PlotParams& p = plot_job().params;
    p.flags |= PPF_DIMENSIONING;
    // Saved here, cleared while the dimensions are drawn and restored at the end. The print record
    // may be absent, hence the tests around it. An abort only skips the remaining parts, so the
    // restore still runs.
    const int16_t kept_word = ctx->plot_spare;
    const int16_t kept_fill = plot_job().output.hatch_on;
    const int16_t kept_print_fill = prn_job().record ? prn_job().record->fill : 0;
    ctx->plot_spare = 0;
    plot_job().output.hatch_on = 0;
    if (prn_job().record) prn_job().record->fill = 0;
    if (ctx->draw.path_out) ctx->draw.path_out(ctx, nullptr, plot_job().desc.def_tool);
    g_list = PartList{};

    page_chains(ctx);
    // Page chains are drawn for every value of measure; 2 adds the object chains, 3 the part list
    // and 4 both. plot_dim_space reads its level the same way.
    if ((p.measure == 2 || p.measure == 4) && !plot_job().output.plot_abort) object_chains(ctx);
    if ((p.measure == 3 || p.measure == 4) && !plot_job().output.plot_abort) part_list(ctx);

    ctx->plot_spare = kept_word;
    plot_job().output.hatch_on = kept_fill;
    if (prn_job().record) prn_job().record->fill = kept_print_fill;
    p.flags &= ~uint32_t(PPF_DIMENSIONING);
    output_event(EV_PLOT_DIMENSION_END, ctx);
}

// The margins are in plotted millimetres, and zero without a context or with a level of 0 or less.
// The right and left sides depend on the y values, the top and bottom on the x values, because a
// chain's rows stack across its axis.
void plot_dim_space(DRect* out, DocContext* ctx, int level)
{
    if (!out) return;
    DRect m{0, 0, 0, 0};
    if (ctx && level > 0) {
        PlotDimEdges page;
        plot_dim_page_edges(ctx, &page);
        m.right += plot_dim_depth(ctx, page.y.data(), int(page.y.size())) * ROW + 11;
        m.top += plot_dim_depth(ctx, page.x.data(), int(page.x.size())) * ROW + 4 + CHAR_HEIGHT;
        PlotDimEdges objects;
        if ((level == 2 || level == 4) && plot_dim_object_edges(ctx, &objects) == 0) {
            m.left += plot_dim_depth(ctx, objects.y.data(), int(objects.y.size())) * ROW + 11;
            m.bottom += (plot_dim_depth(ctx, objects.x.data(), int(objects.x.size())) + 1) * ROW + 4;
        }
        const int n = (level == 3 || level == 4) ? count_output_objects(ctx) : 0;
        if (n > 0) {
            int columns = 1, rows = 1;
            list_layout(n, &columns, &rows);
            // The heading lies 12 mm below the chains and the entries follow at 3.75 mm. With 10
            // rows the last baseline is at 49.5 and 53.25 is reserved, one line more.
            m.bottom += (rows + 1) * LIST_LINE + 12;
            // The list starts in the left margin and may reach past the page: 3 columns on a 200
            // mm page with a left margin of 17 need 300 - 200 - 17 = 83 mm on the right.
            m.right = std::max(m.right, (columns - 1) * LIST_COLUMN + LIST_COLUMN - page_w(ctx) - m.left);
        }
        if (plot_job().output.axis_swap) m = DRect{m.left, m.bottom, m.right, m.top};
    }
    *out = m;
}
