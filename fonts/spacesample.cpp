// The spacing editor's sample: scale, glyph points with curve runs as
// splines, the letters as filled pictures, and the drag of the right
// letter.
#include "fonts/spacesample.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "fonts/fntfile.h"
#include "fonts/fontinfo.h"
#include "fonts/spacing.h"
#include "fonts/spacewin.h"
#include "geometry/spline.h"
#include "platform/toolkit/xvt.h"

namespace {

// Draws the pair's two letters from the font's outlines and lets the pointer drag the right one to
// set the spacing. spe_make_buffers fixes buffer size and curve steps for the font,
// spe_sample_scale the scale and origin; spe_render_letter then turns one letter into a picture by
// way of spe_outline_points, spe_glyph_points and RunWriter, and spe_draw_sample places both
// pictures. The results stay in the SpacingEditor, so a new scale needs the letters rendered
// again. The drag starts from the rectangle the last spe_draw_sample left and commits its value in
// spe_drag_end.
constexpr int POINT_BYTES = 6;
constexpr int SPARE_POINTS = 10;
constexpr int RUN_MAX = 1000;
// Sampling stops short of the segment's end, because the end knot is written separately; without
// the margin, rounding could add a near copy of it.
constexpr double SEGMENT_END = 0.96;
// 128 entries of 40 font units each, the furthest pull to the left; 127 x 40 = 5080 is the
// furthest push to the right.
constexpr double MOST_NEGATIVE = 5120.0;  // font units of -128 entries
constexpr double MOST_POSITIVE = 5080.0;  // font units of 127 entries
constexpr int SAMPLE_MARGIN = 5, BASE_LINE_INSET = 10;

// The largest point_count of the table's glyphs.
int largest_glyph(const FontInfoTable& t)
{
    int f = 0;
    for (const FntCharRecord& r : t.index) f = std::max<int>(f, r.point_count);
    return f;
}

int16_t pixel(double v)
{
    // Infinity and not-a-number become 0; 40000 is held to 32767.
    if (!std::isfinite(v)) return 0;
    return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

// Collects the knots of a curve run and writes the sampled points.
struct RunWriter {
    PictOutlinePoint* out;
    int capacity;
    int count = 0;
    int steps;
    std::vector<double> work;
    std::vector<std::pair<double, double>> knots;
    bool open = false, closed = false;

    // Points beyond the capacity are dropped, so count stays the number of valid points in the
    // buffer.
    void put(int16_t code, double x, double y)
    {
        if (count < capacity) out[count++] = PictOutlinePoint{code, pixel(x), pixel(y)};
    }
    // The point before the run becomes its first knot, which joins the curve to what is already
    // written.
    void start(bool is_closed, bool have_before, double bx, double by)
    {
        open = true;
        closed = is_closed;
        knots.clear();
        if (have_before) knots.emplace_back(bx, by);
    }
    // Turns the collected knots into line points. Without an open run it does nothing, so
    // glyph_points may call it at every move and at the end.
    void end()
    {
        if (!open) return;
        open = false;
        // A closed spline needs its first knot repeated at the end, unless the run already returns
        // there.
        if (closed && knots.size() > 1 && knots.front() != knots.back()) knots.push_back(knots.front());
        const int n = int(knots.size());
        // One knot gives no spline. The loop starts at 1 because knot 0 is where the run starts
        // from, not a point to draw to.
        if (n < 2 || work.empty()) {
            for (int i = 1; i < n; ++i) put(FNT_PT_CLOSE, knots[size_t(i)].first, knots[size_t(i)].second);
            return;
        }
        std::fill(work.begin(), work.end(), 0.0);
        for (int i = 0; i < n; ++i) {
            work[size_t(SPLINE_X + SPLINE_FIRST_KNOT + i)] = knots[size_t(i)].first;
            work[size_t(SPLINE_Y + SPLINE_FIRST_KNOT + i)] = knots[size_t(i)].second;
        }
        const int last =
            spline_coeffs(SPLINE_FIRST_KNOT, SPLINE_FIRST_KNOT + n - 1, closed && n > 2 ? 1 : 0, work.data());
        for (int i = SPLINE_FIRST_KNOT; i < last; ++i) {
            const double d = work[size_t(SPLINE_H + i)];
            // With 3 steps and length d the samples lie at d/3 and 2d/3; k = 3 gives d, which is
            // past 0.96 d. A segment of length 0 gets no samples, since 0 < 0 fails.
            for (int k = 1; k * d / steps < SEGMENT_END * d; ++k) {
                const double t = k * d / steps;
                put(FNT_PT_CLOSE, spline_x(work.data(), i, t), spline_y(work.data(), i, t));
            }
            put(FNT_PT_CLOSE, work[size_t(SPLINE_X + i + 1)], work[size_t(SPLINE_Y + i + 1)]);
        }
    }
};

// One glyph's points into the writer: pen is the origin's x in pixels.
void glyph_points(RunWriter& w, const FntFile& f, const FntCharRecord& r, double l, double pen)
{
    // first_point counts from 1; spe_glyph_points has checked that the glyph's points lie inside
    // the array.
    const size_t first = size_t(r.first_point - 1);
    bool have_before = false;
    double bx = 0, by = 0;
    for (int i = 0; i < r.point_count; ++i) {
        const FntPoint& p = f.points[first + size_t(i)];
        const int code = p.code == FNT_PT_GLYPH_END ? int(FNT_PT_CLOSE) : int(p.code);
        const double x = p.x * l + pen, y = p.y * l;
        const bool last = i + 1 == r.point_count;
        // With 0 steps the curve codes go into the buffer as they are, unsampled.
        if (w.steps > 0) {
            if (code == FNT_PT_CURVE_A || code == FNT_PT_CURVE) {
                if (!w.open) w.start(code == FNT_PT_CURVE_A, have_before, bx, by);
                w.knots.emplace_back(x, y);
                // A run is cut at RUN_MAX knots; a following curve point opens a new run from the
                // last knot, so the outline stays joined.
                if (last || int(w.knots.size()) >= RUN_MAX) w.end();
                have_before = true, bx = x, by = y;
                continue;
            }
            // A move ends the run without belonging to it. Another code is the run's last knot,
            // already written by end(), hence the continue.
            if (code == FNT_PT_MOVE) {
                w.end();
            } else if (w.open) {
                w.knots.emplace_back(x, y);
                w.end();
                have_before = true, bx = x, by = y;
                continue;
            }
        }
        w.put(int16_t(code), x, y);
        have_before = true, bx = x, by = y;
    }
    w.end();
}

// The letter's picture rectangle in the window with its origin at (x, base).
RCT letter_rect(const RCT& box, int x, int base)
{
    // The box has y upwards, the window downwards: base 300 with a box from -10 to 80 gives the
    // rows 220 to 310.
    return RCT{short(base - box.bottom), short(x + box.left), short(base - box.top), short(x + box.right)};
}

void draw_letter(WINDOW win, PICTURE pict, const RCT& at, int mode)
{
    if (pict) sys_draw_bitmap(win, 0, pict, PNT{0, 0}, &at, COLOR_BLACK, 0, mode);
}

// The advance of a character in font units; 0 without glyph.
double advance_units(const SpacingEditor* e, int side)
{
    const int g = e->glyphs[side];
    if (g == FNT_NO_GLYPH || g >= e->font.count || size_t(g) >= e->font.index.size()) return 0;
    const FntCharRecord& r = e->font.index[size_t(g)];
    return r.advance * double(r.scale);
}

}  // namespace

int spe_buffer_factor(int f)
{
    // For f = 3000 one unit is 18060 bytes: four make 72240, over the cap, three make 54180, so d
    // = 3.
    for (int d = 4; d >= 1; --d)
        if ((POINT_BYTES * f + 60) * d <= SPE_BUFFER_CAP) return d;
    return 0;
}

bool spe_make_buffers(SpacingEditor* e)
{
    const int f = largest_glyph(e->font);
    for (int d = spe_buffer_factor(f); d >= 1; --d) {
        const int points = d * (f + SPARE_POINTS);
        try {
            e->points[0].assign(size_t(points), PictOutlinePoint{});
            e->points[1].assign(size_t(points), PictOutlinePoint{});
        } catch (const std::bad_alloc&) {
            // Both buffers are emptied before the next smaller factor is tried, so the two keep
            // the same size.
            e->points[0].clear();
            e->points[1].clear();
            continue;
        }
        e->factor = d;
        // An open segment yields up to `steps` points, so factor 4 with 3 steps leaves spare room;
        // factor 1 means curves are not sampled.
        e->curve_steps = d - 1;
        e->capacity = points;
        return true;
    }
    return false;
}

int spe_sample_scale(SpacingEditor* e)
{
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, adv = 0, adv_min = 0;
    bool any = false;
    for (const FntCharRecord& r : e->font.index) {
        if (r.point_count <= 0) continue;
        const double s = r.scale;
        const double v[] = {r.xmin * s, r.xmax * s, r.ymin * s, r.ymax * s, r.advance * s};
        // One glyph with an extent that is not finite would spoil the scale for the whole font, so
        // it is left out.
        if (!std::all_of(std::begin(v), std::end(v), [](double x) { return std::isfinite(x); })) continue;
        xmin = any ? std::min(xmin, v[0]) : v[0];
        xmax = any ? std::max(xmax, v[1]) : v[1];
        ymin = any ? std::min(ymin, v[2]) : v[2];
        ymax = any ? std::max(ymax, v[3]) : v[3];
        adv = any ? std::max(adv, v[4]) : v[4];
        adv_min = any ? std::min(adv_min, v[4]) : v[4];
        any = true;
    }
    // Room for the strongest negative spacing after the narrowest letter: xmin 0 and least advance
    // 500 give 500 - 5120 = -4620.
    e->left_extent = std::min({xmin, adv_min - MOST_NEGATIVE, 0.0});
    const double width = adv + std::max(xmax, adv) + MOST_POSITIVE - e->left_extent;
    const double sw = e->sample.right - e->sample.left, sh = e->sample.bottom - e->sample.top;
    const double low = std::min(ymin, 0.0);
    const double tall = ymax - low;
    double scale = 0;
    if (width > 0 && tall > 0) scale = std::min((sw - 2 * SAMPLE_MARGIN) / width, (sh - 2 * SAMPLE_MARGIN) / tall);
    e->scale = std::max(scale, 0.0);
    // low is 0 or negative, so the base line moves up by the depth of the lowest descender.
    e->base_line = int(std::trunc(e->sample.bottom - SAMPLE_MARGIN + e->scale * low));
    e->start_x = int(std::trunc(e->sample.left + SAMPLE_MARGIN + (sw - 2 * SAMPLE_MARGIN - e->scale * width) / 2));
    return e->start_x;
}

int spe_outline_points(const FontInfoTable* t, const uint8_t* chars, int count, double scale, int steps,
                       PictOutlinePoint* buffer, int capacity, int* out_count)
{
    if (out_count) *out_count = 0;
    if (!t || !chars || !buffer || capacity <= 0) return -1;
    FntFile f;
    if (fnt_open_file(t->font_name, t->directory, &f, false, nullptr) != 0) return -1;
    const int n = spe_glyph_points(f, t, chars, count, scale, steps, buffer, capacity);
    if (out_count) *out_count = n;
    return 0;
}

int spe_glyph_points(const FntFile& f, const FontInfoTable* t, const uint8_t* chars, int count, double scale, int steps,
                     PictOutlinePoint* buffer, int capacity)
{
    RunWriter w{buffer, capacity, 0, std::max(steps, 0), {}, {}};
    if (w.steps > 0) w.work.assign(SPLINE_WORK_SIZE, 0.0);
    double pen = 0;
    const int n = int(f.index.size());
    const size_t tn = size_t(std::max(t->count, 0));
    for (int k = 0; k < count; ++k) {
        if (!fnt_has_glyph(t, chars[k])) continue;
        const int g = FntCharMap[chars[k]];
        if (g >= n) continue;
        const FntCharRecord& r = f.index[size_t(g)];
        const double l = double(r.scale) * scale;
        // A glyph whose points reach outside the file's array is not drawn, but its advance still
        // moves the pen.
        const bool inside = r.first_point >= 1 &&
                            size_t(r.first_point - 1) + size_t(std::max<int>(r.point_count, 0)) <= f.points.size();
        if (r.point_count > 0 && inside && std::isfinite(l)) glyph_points(w, f, r, l, pen);
        if (std::isfinite(l)) pen += r.advance * l;
        if (k + 1 < count) {
            const size_t g2 = FntCharMap[chars[k + 1]];
            // Row is this glyph, column the next one. The entry is in font units already and so
            // takes the sample scale without the record's own.
            if (size_t(g) < tn && g2 < tn && size_t(g) * tn + g2 < t->kerning.size())
                pen += t->kerning[size_t(g) * tn + g2] * double(FNT_KERN_STEP) * scale;
        }
    }
    return w.count;
}

void spe_render_letter(SpacingEditor* e, int side)
{
    // The old picture and box go first, so every early return below leaves an empty letter instead
    // of the previous one.
    if (e->picture[side]) xvt_pict_destroy(e->picture[side]);
    e->picture[side] = nullptr;
    e->point_count[side] = 0;
    e->box[side] = RCT{0, 0, 0, 0};
    const uint8_t c = e->chars[side];
    if (!c || e->points[side].empty()) return;
    int n = 0;
    if (spe_outline_points(&e->font, &c, 1, e->scale, e->curve_steps, e->points[side].data(), e->capacity, &n) != 0)
        return;
    e->point_count[side] = n;
    if (n > 0) e->picture[side] = sys_outline_bitmap(e->points[side].data(), n, &e->box[side]);
}

void spe_draw_sample(SpacingEditor* e, bool only_right)
{
    WINDOW win = e->window;
    const RCT& s = e->sample;
    if (!only_right) {
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
        xvt_dwin_set_draw_mode(win, M_COPY);
        xvt_dwin_draw_rect(win, &s);
        xvt_dwin_draw_set_pos(win, PNT{short(e->base_line), short(s.left + BASE_LINE_INSET)});
        xvt_dwin_draw_line(win, PNT{short(e->base_line), short(s.right - BASE_LINE_INSET)});
    }
    // Starting at -left_extent puts the furthest left reach at start_x. Both sides are walked even
    // with only_right, because the right letter's place depends on the left one's advance.
    double pen = -std::min(e->left_extent, 0.0);
    for (int side = 0; side < 2; ++side) {
        if (!e->chars[side]) continue;
        const int x = int(std::trunc(pen * e->scale)) + e->start_x;
        const RCT at = letter_rect(e->box[side], x, e->base_line);
        // The drag tests and moves this rectangle, so it must be set before spe_drag_begin can hit
        // the letter.
        if (side == SPE_SIDE_RIGHT) {
            e->right_rect = at;
            e->right_x = x;
        }
        if (side == SPE_SIDE_RIGHT || !only_right) draw_letter(win, e->picture[side], at, SYS_BITMAP_DARKEN);
        pen += advance_units(e, side) + e->value * SPE_ENTRIES_PER_HEIGHT / e->height * FNT_KERN_STEP;
    }
}

bool spe_drag_begin(SpacingEditor* e, PNT where)
{
    if (!e->picture[SPE_SIDE_RIGHT] || !xvt_rect_has_point(&e->right_rect, where) || !(e->scale > 0)) return false;
    e->dragging = true;
    xvt_win_trap_pointer(e->window);
    e->drag_start = e->drag_last = where.h;
    // Millimetres of spacing per pixel, at the sample's scale.
    e->per_pixel = e->height / (e->scale * FNT_FONT_UNITS);
    e->shown = e->value;
    return true;
}

void spe_drag_move(SpacingEditor* e, int x)
{
    if (!e->dragging || x == e->drag_last) return;
    e->drag_last = x;
    // The inverting draw at the old place takes the letter away again, so right_rect must still
    // hold the place last drawn.
    draw_letter(e->window, e->picture[SPE_SIDE_RIGHT], e->right_rect, SYS_BITMAP_XNOR);
    const double step = e->height / SPE_ENTRIES_PER_HEIGHT;
    // Measured from the press and the unchanged value, so rounding does not add up from move to
    // move.
    const double raw = (x - e->drag_start) * e->per_pixel + e->value;
    double q = raw / step;
    // Whole entries, cut towards zero; the nudge keeps a quotient such as 2.9999999999 from
    // falling to 2.
    q = std::trunc(q + std::copysign(1e-9, q));
    e->shown = std::clamp(q, double(SPE_ENTRY_LOW), double(SPE_ENTRY_HIGH)) * step;
    edit_field_draw(e->window, &e->fields[SPE_FIELD_VALUE], e->unit, e->field_font);
    const int nx = int(std::trunc((e->shown - e->value) / e->per_pixel)) + e->right_x;
    const short w = short(e->right_rect.right - e->right_rect.left);
    e->right_rect.left = short(nx + e->box[SPE_SIDE_RIGHT].left);
    e->right_rect.right = short(e->right_rect.left + w);
    draw_letter(e->window, e->picture[SPE_SIDE_RIGHT], e->right_rect, SYS_BITMAP_XNOR);
}

void spe_drag_end(SpacingEditor* e)
{
    if (!e->dragging) return;
    e->dragging = false;
    xvt_win_release_pointer();
    if (e->shown != e->value) {
        e->value = e->shown;
        e->dirty = true;
    }
    // The drag painted the number over the field without changing its text; now the text follows,
    // and the repaint redraws the letter normally.
    edit_field_show(e->window, &e->fields[SPE_FIELD_VALUE], e->unit);
    xvt_dwin_invalidate_rect(e->window, &e->sample);
}

void spe_mark_pair(SpacingEditor* e, bool)
{
    // Only asks for a repaint; the marks come from chars when the cell is painted. A change
    // therefore needs a call before and one after it.
    for (int side = 0; side < 2; ++side)
        if (e->chars[side] >= 32) {
            const RCT cell = spe_grid_cell(e->chars[side]);
            xvt_dwin_invalidate_rect(e->window, &cell);
        }
}

void spe_free_pictures(SpacingEditor* e)
{
    for (PICTURE& p : e->picture) {
        if (p) xvt_pict_destroy(p);
        p = nullptr;
    }
}
