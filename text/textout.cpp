// The painter of text objects: lays a text out glyph by glyph with the
// font's advances and pair spacing, the text's spacing, alignment, line
// spacing, slant and attribute runs, and hands every glyph to the render
// stage as an OutlineJob. The pen follows the rules of text_measure, so
// that a text's frame and its drawing agree.
#include "core/settings.h"
#include "document/object.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/layer.h"
#include "plot/extent.h"
#include "plot/plot.h"
#include "render/draw.h"
#include "text/text.h"
#include "text/textarc.h"
#include "text/textlayout.h"
#include "text/textpath.h"
#include "text/texttabs.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double DEG = 0.017453292519;
// A justification gap above this many character heights is not used.
constexpr double JUSTIFY_GAP_LIMIT = 0.8;
// Point-copy room for the contour of a character, and the room added.
constexpr int32_t COPY_CAPACITY = 300;
constexpr int32_t COPY_SPARE = 10;
// Bit of the global option flags that keeps a plotted text in one layer.
constexpr int32_t OPTION_TEXT_ONE_LAYER = 0x20;
// Arc angles below this magnitude (radians) are no arc.
constexpr double ARC_ANGLE_MIN = 0.001;

struct Painter {
    DocContext* ctx;
    DocObject* obj;
    const char* text;
    int32_t mode;
    bool measuring;  // glyph boxes instead of glyphs
    OutlineJob job{};
    ArcTextLayout* arc = nullptr;
    PathTextLayout* path = nullptr;
    double h = 0, wf = 1;
    double frame_w = 0, frame_h = 0;
    double saved_x = 0, saved_y = 0;
    double saved_contour[5]{};
    bool contour_saved = false;
    bool tempfile_after = false;
    // The font of the current run.
    FontHandle* font = nullptr;
    bool named = false;
    double font_units = 0;
    bool cache = false;
    int32_t cache_index = 0;
    // Runs.
    TextAttr one{};  // the run of a text without runs
    const TextAttr* runs = nullptr;
    int32_t run_count = 0;
    int32_t run = 0;
    const TextAttr* cur = nullptr;
    bool run_changed = false;
    // Per run and line.
    double fine_step = 0;
    double extra = 0, k = 1, just_gap = 0;
    double pen = 0, baseline = 0;
    bool first_frame = true;
};

// ------------------------------------------------------------------ fonts

void close_font(Painter& p)
{
    if (!p.font) return;
    font_glyphcache_free(p.font);
    font_close(p.font);
    p.font = nullptr;
    p.cache = false;
}

void start_glyph_cache(Painter& p)
{
    p.cache = p.font && font_glyphcache_create(p.font) == 0;
    p.cache_index = 0;
}

// Opens the font of the current run (through the font cache); null when
// it cannot be opened.
void open_run_font(Painter& p)
{
    close_font(p);
    const TextAttr& a = *p.cur;
    char name[sizeof a.font_name];
    std::memcpy(name, a.font_name, sizeof name);
    name[sizeof name - 1] = 0;
    p.font = text_font_open(name, a.font_dir, FONT_OPEN_CACHE);
    p.named = p.font && font_probe(FONT_LIST_FONTS, a.font_name, a.font_dir) == TEXT_FONT_NAMED_GLYPHS;
    p.font_units = text_font_units(p.font);
    p.fine_step = p.font ? TEXT_FINE_STEP * p.h * a.size_factor * p.wf * a.width_factor : 0.0;
    start_glyph_cache(p);
}

int32_t add_to_cache(Painter& p, const GlyphInfo& g)
{
    if (!p.cache || font_glyphcache_add(p.font, g) != 0) return -1;
    return p.cache_index++;
}

// ------------------------------------------------------------------- runs

void set_up_runs(Painter& p)
{
    const ObjTextTail& t = p.obj->tail.text;
    if (t.run_count > 0 && t.runs) {
        p.runs = t.runs;
        p.run_count = std::min(t.run_count, t.run_capacity);
    } else {
        TextAttr& a = p.one;
        std::memcpy(a.font_name, p.obj->name, sizeof a.font_name);
        std::memcpy(a.font_dir, p.obj->style_name, sizeof a.font_dir);
        a.size_factor = 1;
        a.width_factor = 1;
        a.spacing_mode = t.spacing_mode;
        a.spacing = t.spacing_mode == TEXT_SPACING_MM && p.h != 0 ? t.letter_spacing / p.h : t.letter_spacing;
        a.slant = t.italic_angle;
        p.runs = &a;
        p.run_count = 1;
    }
    p.run = 0;
    p.cur = p.runs;
}

// The characters of a run go into a layer of the run's colour (screen,
// plotter, printer and export draw every layer in its colour): the
// collector's current layer when it is of that colour or still empty, else
// a new one like it.
void colour_run(Painter& p)
{
    if (p.measuring || p.mode == DRAW_MEASURE_EXTENT) return;
    PathLayer* cur = draw_outline_current_layer(p.ctx);
    if (!cur) return;
    const ColorSpec& want = text_run_colour(p.obj, *p.cur);
    ColorSpec have{};
    if (layr_get_colour(cur, &have) == 0 && std::memcmp(&have, &want, sizeof want) == 0) return;
    if (layr_query(cur, LAYRQ_POOLS, nullptr) <= 0) {
        layr_set_colour(cur, &want);
        return;
    }
    PathLayer* fresh = layr_clone(cur);
    if (!fresh) return;
    layr_clear(fresh, 1);
    layr_set_colour(fresh, &want);
    if (draw_outline_add_layer(p.ctx, fresh) != 0) layr_free(fresh);
}

// Takes the run that covers character `at`: true when it changed.
bool follow_runs(Painter& p, size_t at)
{
    bool changed = false;
    while (p.run + 1 < p.run_count && p.runs[p.run + 1].start <= int64_t(at)) {
        ++p.run;
        changed = true;
    }
    if (!changed) return false;
    p.cur = p.runs + p.run;
    open_run_font(p);
    colour_run(p);
    p.run_changed = true;
    return true;
}

// The run's spacing, offset, slant and contour, at the first glyph of a
// line and after a run change.
void apply_run(Painter& p)
{
    const TextAttr& a = *p.cur;
    if (a.spacing_mode == TEXT_SPACING_MM) {
        p.extra = a.spacing * p.h;
        p.k = 1;
    } else {
        p.extra = 0;
        p.k = a.spacing / 100.0;
        const double w = a.width_factor * p.wf;
        if ((p.obj->flags & OBJF_KERN_UNSCALED) && w != 0) p.k /= w;
    }
    p.extra += p.just_gap;
    p.pen += a.x_offset * p.h;
    p.job.slant = std::tan(a.slant * DEG);
    if (p.contour_saved && (p.job.flags & OJF_COPY))
        for (int i = 0; i < 5; ++i) p.obj->contour_dist[i] = p.saved_contour[i] * a.size_factor;
    p.run_changed = false;
}

// ------------------------------------------------------------------ lines

struct LineLayout {
    double width;    // mm
    double spacing;  // to the next line, mm (from the next record)
    int32_t chars;
};

const TextLine* line_record(const DocObject* obj, int32_t i)
{
    const ObjTextTail& t = obj->tail.text;
    if (!(t.run_count > 0 && t.runs) || !t.lines || i < 0 || i >= std::min(t.line_count, t.line_capacity))
        return nullptr;
    return t.lines + i;
}

const TextLine* line_record(const Painter& p, int32_t i)
{
    return line_record(p.obj, i);
}

double line_width_mm(const Painter& p, int32_t i)
{
    const ObjTextTail& t = p.obj->tail.text;
    if (const TextLine* r = line_record(p, i)) return r->width * p.h * p.wf;
    return t.line_widths && i < t.line_count ? t.line_widths[i] : 0.0;
}

// The distance from the baseline of line i - 1 to that of line i, mm.
double line_step_mm(const DocObject* obj, int32_t i)
{
    if (const TextLine* r = line_record(obj, i)) return r->spacing * obj->height;
    return obj->tail.text.line_spacing;
}

double line_step_mm(const Painter& p, int32_t i)
{
    return line_step_mm(p.obj, i);
}

// The pen at the line's start and the line's justification gap.
void start_line(Painter& p, int32_t i, int32_t lines, const TextLineSpan& line)
{
    const double lw = line_width_mm(p, i);
    const int32_t align = p.obj->text_align;
    p.pen = 0;
    if (lines > 1 && align == TEXT_ALIGN_CENTER) p.pen = (p.frame_w - lw) / 2;
    if (lines > 1 && align == TEXT_ALIGN_RIGHT) p.pen = p.frame_w - lw;
    if (p.obj->href == TEXT_HANCHOR_RIGHT) p.pen -= p.frame_w;
    p.just_gap = 0;
    if (align == TEXT_ALIGN_JUSTIFY) {
        const TextLine* r = line_record(p, i);
        int32_t gaps = (r ? r->chars : int32_t(line.length)) - 1;
        for (size_t c = line.start; c < line.start + line.length; ++c)
            if (uint8_t(p.text[c]) == TEXT_CODE_NARROW || uint8_t(p.text[c]) == TEXT_CODE_WIDEN) --gaps;
        if (gaps > 0) {
            p.just_gap = (p.frame_w - lw) / gaps;
            if (p.just_gap > JUSTIFY_GAP_LIMIT * p.h) p.just_gap = 0;
        }
    }
    if (p.arc) p.arc->ascent = p.obj->tail.text.top_factor * p.h;
    start_glyph_cache(p);
}

// ------------------------------------------------------------ emitting

// A new output layer for every character of a plotted text, so that the
// plot job can place characters one by one.
void layer_per_character(Painter& p)
{
    if (!(p.ctx->kind & WINKIND_PLOT) || p.mode == DRAW_MEASURE_GROUP || p.mode == DRAW_MEASURE_EXTENT) return;
    if (app_options && (app_options->global_flags & OPTION_TEXT_ONE_LAYER)) return;
    PathLayer* cur = draw_outline_plot_layer(p.ctx);
    if (!cur || layr_query(cur, LAYRQ_POOLS, nullptr) <= 0) return;
    PathLayer* fresh = layr_clone(cur);
    if (!fresh) return;
    layr_clear(fresh, 1);
    if (draw_outline_add_layer(p.ctx, fresh) != 0) layr_free(fresh);
}

// Room in the point copy for the glyph's points; the per-run contour goes
// when there is none.
void copy_room(Painter& p, int32_t count)
{
    OutlineJob& j = p.job;
    if (!(j.flags & OJF_COPY) || count + COPY_SPARE <= j.copy_capacity) return;
    void* grown = std::realloc(j.copy, size_t(count + COPY_SPARE) * sizeof(PathPoint));
    if (!grown) {
        std::free(j.copy);
        j.copy = nullptr;
        j.copy_capacity = 0;
        j.flags &= ~uint32_t(OJF_COPY);
        return;
    }
    j.copy = static_cast<PathPoint*>(grown);
    j.copy_capacity = count + COPY_SPARE;
}

void place_on_arc_or_path(Painter& p, const GlyphInfo& g)
{
    const double advance = g.advance * p.job.scale_x;
    if (p.path) {
        p.path->run_height = p.cur->size_factor * p.h;
        p.path->advance = advance;
        text_path_place_char(p.path);
    } else if (p.arc) {
        p.arc->advance = advance;
        p.arc->y_offset = p.cur->y_offset * p.h;
        text_arc_place_char(p.arc);
    }
}

// One glyph (or a tab's pseudo-glyph) at the pen.
void emit(Painter& p, size_t at, const GlyphInfo& g, bool tab, int32_t cache_index)
{
    OutlineJob& j = p.job;
    const double s = p.h / g.units;
    j.scale_x = s * p.wf * p.cur->size_factor * p.cur->width_factor;
    j.scale_y = s * p.cur->size_factor;
    j.offset_x = p.pen;
    j.offset_y = p.baseline + p.cur->y_offset * p.h;
    Glyph* glyph = nullptr;
    if (p.measuring) {
        auto* box = static_cast<GlyphPoint*>(j.points);
        if (!box) return;
        box[0] = GlyphPoint{PT_MOVE, g.xmin, g.ymin};
        box[1] = GlyphPoint{PT_LINE, g.xmin, g.ymax};
        box[2] = GlyphPoint{PT_LINE, g.xmax, g.ymax};
        box[3] = GlyphPoint{PT_LINE, g.xmax, g.ymin};
        j.count = 4;
    } else {
        if (!tab) glyph = glyph_new(p.font, p.text + at, cache_index);
        j.glyph = glyph;
        j.count = glyph ? glyph->info.point_count : 0;
        copy_room(p, j.count);
    }
    place_on_arc_or_path(p, g);
    j.part = int32_t(at);
    if (j.count > 0 && j.part2 < 0) j.part2 = int32_t(at);
    if (j.count > 0) {
        layer_per_character(p);
        const DRect before = p.obj->frame;
        if (draw_outline_points(&j) == 0) {
            if (!p.first_frame) p.obj->frame = view_drect_union(before, p.obj->frame);
            p.first_frame = false;
        }
    }
    j.glyph = nullptr;
    if (glyph) glyph_free(glyph);
}

// The characters of one line, from its start to its end.
void paint_line(Painter& p, const TextLineSpan& line)
{
    const size_t end = line.start + line.length;
    double pending = 0;  // the previous glyph's advance and gap, not yet on the pen
    const char* prev = nullptr;
    bool started = false;
    size_t step = 1;
    for (size_t at = line.start; at < end && !plot_job().output.plot_abort; at += step) {
        follow_runs(p, at);
        step = size_t(text_glyph_step(p.font, p.named, p.text + at));
        const uint8_t c = uint8_t(p.text[at]);
        const bool tab = c == '\t';
        GlyphInfo g{};
        if (!tab && !text_glyph_info(p.font, p.text + at, &g)) {
            add_to_cache(p, GlyphInfo{});
            // Fine spacing moves the next glyph, as in the measure.
            if (started && c == TEXT_CODE_NARROW) pending -= p.fine_step;
            if (started && c == TEXT_CODE_WIDEN) pending += p.fine_step;
            continue;
        }
        p.pen += pending;
        pending = 0;
        if (!started || p.run_changed) apply_run(p);
        started = true;
        if (tab) {
            const double spacing = p.cur->spacing_mode == TEXT_SPACING_MM ? p.cur->spacing * p.h : p.cur->spacing;
            const int32_t um = int32_t(std::clamp(std::trunc((p.pen + p.obj->x) / 0.001), -2147483648.0, 2147483647.0));
            const int r = text_tab_advance(p.ctx, p.obj, p.font, p.h, p.wf, p.cur->spacing_mode, spacing, um, &g,
                                           p.text + line.start, int32_t(at - line.start), TAB_ADVANCE_SPACING_ARG);
            if (r < 0) {  // no stop to its right: no room of its own
                add_to_cache(p, GlyphInfo{});
                continue;
            }
        }
        const int32_t index = add_to_cache(p, g);
        if (prev && p.font_units > 0)
            p.pen += text_pair_spacing(p.font, prev, p.text + at) * p.k * p.h * p.cur->size_factor * p.wf *
                     p.cur->width_factor / p.font_units;
        emit(p, at, g, tab, index);
        pending = g.advance * p.job.scale_x + p.extra;
        prev = p.text + at;
    }
}

// ------------------------------------------------------------- set-up, end

// A text on an arc is anchored at its baseline on the arc's side: the last
// line's above the arc, the first line's under it.
bool on_arc(const DocObject* obj)
{
    return std::fabs(obj->arc_angle) > ARC_ANGLE_MIN || (obj->flags & OBJF_ARC_BENT);
}

int32_t laid_vref(const DocObject* obj)
{
    if (on_arc(obj)) return obj->arc_angle > 0 ? TEXT_VANCHOR_LAST_BASE : TEXT_VANCHOR_FIRST_BASE;
    return obj->vref;
}

// The first baseline's offset from the object's y.
double first_baseline(const DocObject* obj, double total)
{
    const ObjTextTail& t = obj->tail.text;
    const double asc = t.top_factor * obj->height, desc = t.bottom_factor * obj->height;
    double b = 0, bottom = 0;  // first baseline, frame bottom
    switch (laid_vref(obj)) {
    case TEXT_VANCHOR_LAST_BASE:
        b = total;
        bottom = desc;
        break;
    case TEXT_VANCHOR_FIRST_BASE:
        b = 0;
        bottom = -total + desc;
        break;
    case TEXT_VANCHOR_TOP:
        b = -asc;
        bottom = -total + desc - asc;
        break;
    default:
        b = total - desc;
        bottom = 0;
        break;
    }
    // Mirrored inside the frame box, the block keeps its frame.
    return obj->mirror_y ? b - 2 * bottom : b;
}

double total_height(const DocObject* obj, int32_t lines)
{
    double total = 0;
    for (int32_t i = 1; i < lines; ++i) total += line_step_mm(obj, i);
    return total;
}

// The lines the block's height is measured over: the line records of a
// text with runs, else its line count.
int32_t block_lines(const DocObject* obj)
{
    const ObjTextTail& t = obj->tail.text;
    const bool has_runs = t.run_count > 0 && t.runs;
    return std::max(has_runs ? std::min(t.line_count, t.line_capacity) : t.line_count, 1);
}

void set_up_job(Painter& p)
{
    OutlineJob& j = p.job;
    DocObject* obj = p.obj;
    j.fd = -1;
    j.part2 = -1;
    j.flags = OJF_POINT10;
    if (p.measuring) {
        j.flags |= OJF_READ_BUFFER | OJF_IN_MEMORY;
        j.count = 4;
    } else {
        j.flags |= OJF_GLYPH;
    }
    if (obj->contour_on && (p.ctx->view_flags & VIEW_AUX_CONTOURS)) {
        j.flags |= OJF_TEMPFILE_AFTER;
        p.tempfile_after = true;
        if (obj->contour_dirty || (p.ctx->doc_flags & DOC_PRINTING)) {
            j.flags |= OJF_COPY;
            j.copy_capacity = COPY_CAPACITY;
            std::memcpy(p.saved_contour, obj->contour_dist, sizeof p.saved_contour);
            p.contour_saved = true;
        }
    }
    j.mirror_x_ref = p.frame_w;
    j.mirror_y_ref = p.frame_h;
}

// Everything before the first line; false when nothing can be drawn.
bool set_up(Painter& p, int32_t lines)
{
    DocObject* obj = p.obj;
    const bool bent = (obj->flags & OBJF_ARC_BENT) != 0;
    const bool rigid_arc = std::fabs(obj->arc_angle) > ARC_ANGLE_MIN && !bent;
    if (p.mode == DRAW_MEASURE_PATH && obj->partner) obj->partner->frame = drect_empty();
    p.saved_x = obj->x;
    p.saved_y = obj->y;
    if (obj->flags & OBJF_PATH) obj->x = obj->y = 0;
    p.frame_w = obj->frame.right - obj->frame.left;
    p.frame_h = obj->frame.top - obj->frame.bottom;
    set_up_job(p);
    obj->vref = laid_vref(obj);
    p.baseline = first_baseline(obj, total_height(obj, lines));
    draw_outline_begin(&p.job, p.ctx, obj);
    if (obj->flags & OBJF_PATH)
        p.path = text_path_new(p.ctx, obj, &p.job);
    else if (rigid_arc || bent)
        p.arc = text_arc_new(p.ctx, obj, &p.job);
    set_up_runs(p);
    open_run_font(p);
    colour_run(p);
    return p.font != nullptr;
}

void finish(Painter& p)
{
    DocObject* obj = p.obj;
    close_font(p);
    if (p.path) text_path_free(p.path);
    if (p.arc) text_arc_free(p.arc);
    p.path = nullptr;
    p.arc = nullptr;
    draw_outline_end(&p.job);
    const bool printing = (p.ctx->doc_flags & DOC_PRINTING) != 0;
    if (printing && p.tempfile_after) obj->contour_dirty = 1;
    if (p.contour_saved) std::memcpy(obj->contour_dist, p.saved_contour, sizeof p.saved_contour);
    if (p.mode == DRAW_MEASURE_PATH && obj->partner) {
        DRect& f = obj->partner->frame;
        const double dx = obj->partner->x - obj->x, dy = obj->partner->y - obj->y;
        f.left += dx;
        f.right += dx;
        f.top += dy;
        f.bottom += dy;
    }
    obj->x = p.saved_x;
    obj->y = p.saved_y;
    if (p.mode == DRAW_MEASURE_EXTENT) plot_extent_add(p.ctx, obj, nullptr, -1, 0);
}

int32_t count_lines(const char* text)
{
    TextLineSplitter s;
    TextLineSpan line;
    text_lines_begin(&s, text);
    int32_t n = 0;
    while (text_lines_next(&s, &line)) ++n;
    return n;
}

}  // namespace

void text_outline(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || obj->type != OBJ_TEXT) return;
    const ObjTextTail& t = obj->tail.text;
    if (t.editor || !t.text || !t.text[0]) return;
    Painter p{doc, obj, t.text, doc->draw_mode,
              doc->draw_mode == DRAW_MEASURE_GROUP || doc->draw_mode == DRAW_MEASURE_PATH};
    p.h = obj->height;
    p.wf = obj->width_factor;
    const int32_t lines = count_lines(t.text);
    if (set_up(p, block_lines(obj))) {
        TextLineSplitter s;
        TextLineSpan line;
        text_lines_begin(&s, t.text);
        for (int32_t i = 0; !plot_job().output.plot_abort && text_lines_next(&s, &line); ++i) {
            start_line(p, i, lines, line);
            paint_line(p, line);
            font_glyphcache_free(p.font);
            p.cache = false;
            if (!line.last) p.baseline -= line_step_mm(p, i + 1);
        }
    }
    finish(p);
}

std::vector<double> text_baseline_offsets(const DocObject* obj)
{
    std::vector<double> out;
    if (!obj || obj->type != OBJ_TEXT || !obj->tail.text.text || !obj->tail.text.text[0]) return out;
    const int32_t lines = count_lines(obj->tail.text.text);
    double b = first_baseline(obj, total_height(obj, block_lines(obj)));
    for (int32_t i = 0; i < lines; ++i) {
        out.push_back(b);
        b -= line_step_mm(obj, i + 1);
    }
    return out;
}

double text_drawn_y(const DocObject* obj, double y)
{
    return obj && obj->mirror_y ? (obj->frame.top - obj->frame.bottom) - y : y;
}
