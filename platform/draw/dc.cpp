#include "platform/draw/dc.h"
#include "platform/draw/dcrop.h"

#include "platform/toolkit/backend.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

struct DrawDC {
    WINDOW window = NULL_WIN;          // a window's pixels, or
    cairo_surface_t* image = nullptr;  // an offscreen image of our own, or
    cairo_surface_t* page = nullptr;   // a printer's page (not ours)
    int page_width = 0, page_height = 0;
    // A page's outline clip: figures of clip_counts[i] points each, taken
    // in order from clip_pts (none: unclipped).
    std::vector<DcPoint> clip_pts;
    std::vector<int> clip_counts;
};

namespace {

cairo_surface_t* surface_of(const DrawDC* dc)
{
    if (!dc) return nullptr;
    if (dc->page) return dc->page;
    return dc->window ? xvt_win_surface(dc->window) : dc->image;
}

cairo_surface_t* white_image(int width, int height)
{
    cairo_surface_t* s = dc_new_image(CAIRO_FORMAT_RGB24, width, height);
    if (!s) return nullptr;
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

void set_rgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

short clamp16(long v)
{
    return static_cast<short>(std::clamp<long>(v, SHRT_MIN, SHRT_MAX));
}

// Tells the toolkit that the pixels in [left, right) x [top, bottom) of a
// window changed.
void changed(const DrawDC* dc, long left, long top, long right, long bottom)
{
    if (!dc->window) return;
    XvtBackend* b = xvt_toolkit_backend();
    if (!b) return;
    RCT r;
    r.left = clamp16(left);
    r.top = clamp16(top);
    r.right = clamp16(right);
    r.bottom = clamp16(bottom);
    b->pixels_changed(dc->window, r);
}

// A cairo context on the context's pixels; a window's keeps to the
// window's clipping rectangle, as the window's own drawing does.
// Keeps the context inside a page's outline clip, when one is set.
void apply_page_clip(const DrawDC* dc, cairo_t* cr)
{
    if (!dc || dc->clip_counts.empty()) return;
    // Pixel centres, as the printer device clips its own paths.
    size_t at = 0;
    for (int n : dc->clip_counts) {
        for (int i = 0; i < n; ++i, ++at) {
            const double h = dc->clip_pts[at].h + 0.5, v = dc->clip_pts[at].v + 0.5;
            i == 0 ? cairo_move_to(cr, h, v) : cairo_line_to(cr, h, v);
        }
        cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

cairo_t* open_cr(DrawDC* dc, cairo_surface_t* s)
{
    cairo_t* cr = cairo_create(s);
    RCT clip;
    if (dc_clip_rect(dc, &clip)) {
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
    }
    apply_page_clip(dc, cr);
    return cr;
}

// A path coordinate: the pixel centre, kept inside the range cairo's fixed
// point arithmetic holds (far beyond any window).
double coord(double c)
{
    constexpr double LIMIT = 4.0e6;
    if (!(c == c)) return 0.5;
    return std::clamp(c, -LIMIT, LIMIT) + 0.5;
}

// Where drawing on a context may go: the surface, within a window's
// clipping rectangle.
struct Bounds {
    int left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

Bounds bounds_of(const DrawDC* dc, cairo_surface_t* s)
{
    Bounds b{0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    RCT clip;
    if (dc_clip_rect(dc, &clip)) {
        b.left = std::max(b.left, int(clip.left)), b.top = std::max(b.top, int(clip.top));
        b.right = std::min(b.right, int(clip.right)), b.bottom = std::min(b.bottom, int(clip.bottom));
    }
    return b;
}

// The pixels of an image surface, read and written directly.
struct Pixels {
    uint32_t* data;
    size_t stride;  // in pixels
};

Pixels pixels_of(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    return Pixels{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)),
                  size_t(cairo_image_surface_get_stride(s) / 4)};
}

// The one-pixel pen of the device look, drawn straight into the image:
// each segment from its first pixel up to, not including, its last (so
// that a closed figure sets each corner once), clipped to the bounds.
// Figures reaching far outside are left to cairo, whose stroker clips them
// cheaply.
class DevicePen {
  public:
    DevicePen(const Pixels& px, const Bounds& b, uint32_t rgb) : px_(px), b_(b), colour_(0xFF000000u | (rgb & 0xFFFFFF))
    {
    }

    // Whether a figure with that extent lies near enough to be drawn here.
    bool takes(const Bounds& extent) const
    {
        return extent.left >= b_.left - NEAR && extent.right <= b_.right + NEAR && extent.top >= b_.top - NEAR &&
               extent.bottom <= b_.bottom + NEAR && !b_.empty();
    }
    // The figure's segments; `inside`: its extent lies within the bounds,
    // so that no pixel needs clipping.
    void figure(const DcPoint* pts, int n, bool closed, bool inside)
    {
        if (inside) {
            for (int i = 0; i + 1 < n; ++i) segment<false>(pts[i], pts[i + 1]);
            if (closed && n > 1) segment<false>(pts[n - 1], pts[0]);
        } else {
            for (int i = 0; i + 1 < n; ++i) segment<true>(pts[i], pts[i + 1]);
            if (closed && n > 1) segment<true>(pts[n - 1], pts[0]);
        }
    }
    bool dirty() const { return dirty_; }

  private:
    static constexpr int NEAR = 4096;

    template <bool CLIP>
    void segment(DcPoint a, DcPoint b)
    {
        // A segment to a neighbouring pixel (the most of a small figure's)
        // sets its first pixel only.
        const int ux = b.h - a.h, uy = b.v - a.v;
        if (unsigned(ux + 1) <= 2u && unsigned(uy + 1) <= 2u) {
            if ((ux | uy) != 0 && (!CLIP || (a.h >= b_.left && a.h < b_.right && a.v >= b_.top && a.v < b_.bottom))) {
                px_.data[size_t(a.v) * px_.stride + size_t(a.h)] = colour_;
                dirty_ = true;
            }
            return;
        }
        const int dx = std::abs(b.h - a.h), dy = -std::abs(b.v - a.v);
        const int sx = a.h < b.h ? 1 : -1, sy = a.v < b.v ? 1 : -1;
        int err = dx + dy, x = a.h, y = a.v;
        while (x != b.h || y != b.v) {
            if (!CLIP || (x >= b_.left && x < b_.right && y >= b_.top && y < b_.bottom)) {
                px_.data[size_t(y) * px_.stride + size_t(x)] = colour_;
                dirty_ = true;
            }
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }

    Pixels px_;
    Bounds b_;
    uint32_t colour_;
    bool dirty_ = false;
};

// The working memory of the integer fill, kept from one call to the next
// (user-interface thread only).
// Differences of coordinates are taken in doubles, where the 32-bit ends
// cannot overflow (and give the same figure as integers where those can).
struct Edge {
    int first, end;  // rows first .. end - 1
    double x0, slope;
    double v0;
};
struct FillScratch {
    std::vector<Edge> edges;
    std::vector<const Edge*> sorted;
    std::vector<int> row_starts;
    std::vector<const Edge*> active;
    std::vector<double> xs;
    std::vector<size_t> row_at;  // gathered crossings: where each row's begin
};
FillScratch& fill_scratch()
{
    static FillScratch scratch;
    return scratch;
}

// The edges in the order of their first rows (lo .. hi): counted into rows
// when the rows are few against the edges, else sorted.
const std::vector<const Edge*>& by_first_row(FillScratch& w, size_t count, int lo, int hi)
{
    w.sorted.resize(count);
    Edge* const edges = w.edges.data();
    const size_t rows = size_t(hi - lo) + 1;
    if (rows > 4 * count + 64) {
        std::sort(edges, edges + count, [](const Edge& a, const Edge& b) { return a.first < b.first; });
        for (size_t i = 0; i < count; ++i) w.sorted[i] = &edges[i];
        return w.sorted;
    }
    w.row_starts.assign(rows + 1, 0);
    for (size_t i = 0; i < count; ++i) ++w.row_starts[size_t(edges[i].first - lo) + 1];
    for (size_t r = 1; r <= rows; ++r) w.row_starts[r] += w.row_starts[r - 1];
    for (size_t i = 0; i < count; ++i) w.sorted[size_t(w.row_starts[size_t(edges[i].first - lo)]++)] = &edges[i];
    return w.sorted;
}

// The crossings of a row in ascending order: few as a rule, and gathered
// figure by figure, so that a line of letters gives them nearly in order;
// sorted by insertion.
void sort_crossings(double* x, size_t n)
{
    if (n > 96) {
        std::sort(x, x + n);
        return;
    }
    for (size_t i = 1; i < n; ++i) {
        const double v = x[i];
        size_t j = i;
        for (; j > 0 && v < x[j - 1]; --j) x[j] = x[j - 1];
        x[j] = v;
    }
}

// A row's sorted crossings filled pairwise from the left within the
// bounds; the rows painted grow to take the row when any pixel is set.
inline void fill_spans(uint32_t* row, const double* xs, size_t n, const Bounds& b, uint32_t colour, int y,
                       int& rows_from, int& rows_to)
{
    for (size_t k = 0; k + 1 < n; k += 2) {
        const double from = std::max(double(b.left), std::ceil(xs[k]));
        const double to = std::min(double(b.right), std::ceil(xs[k + 1]));
        if (to <= from) continue;
        std::fill(row + size_t(from), row + size_t(to), colour);
        rows_from = std::min(rows_from, y), rows_to = std::max(rows_to, y + 1);
    }
}

// Beyond this many crossings in all the fill walks its rows with a list
// of active edges (memory by the edges) instead of gathering every row's
// crossings at once (memory by the crossings).
constexpr size_t GATHER_LIMIT = size_t(1) << 18;
size_t gather_limit = GATHER_LIMIT;

// The even-odd fill of integer figures straight into the image: a pixel is
// set when its centre lies inside an odd number of the figures (a centre
// on a left edge counts as inside, on a right one as outside), clipped to
// the bounds. Each crossing is x0 + (y - v0) * slope in doubles, the same
// figure on either way of walking the rows, so both set the same pixels.
// The rows painted, or an empty range.
std::pair<int, int> fill_device(const Pixels& px, const Bounds& b, const DcPoint* pts, const int* counts, int figures,
                                uint32_t rgb)
{
    const int top = b.top, bottom = b.bottom;
    if (b.empty()) return {0, 0};
    FillScratch& w = fill_scratch();
    size_t points = 0;
    for (int f = 0; f < figures; ++f) points += size_t(std::max(counts[f], 0));
    if (w.edges.size() < points) w.edges.resize(points);
    Edge* const edges_at = w.edges.data();
    size_t count = 0;
    int first_lo = INT_MAX, first_hi = INT_MIN;  // the range of the edges' first rows
    int end_hi = INT_MIN;                        // the last row of any edge, plus one
    size_t crossings = 0;
    auto edge = [&](DcPoint a, DcPoint c) {
        if (a.v == c.v) return;
        const DcPoint lo = a.v < c.v ? a : c;
        const DcPoint hi = a.v < c.v ? c : a;
        if (hi.v <= top || lo.v >= bottom) return;
        const int first = std::max(lo.v, top), end = std::min(hi.v, bottom);
        first_lo = std::min(first_lo, first), first_hi = std::max(first_hi, first), end_hi = std::max(end_hi, end);
        crossings += size_t(end - first);
        edges_at[count++] =
            Edge{first, end, double(lo.h), (double(hi.h) - double(lo.h)) / (double(hi.v) - double(lo.v)), double(lo.v)};
    };
    size_t at = 0;
    for (int f = 0; f < figures; ++f) {
        const int n = std::max(counts[f], 0);
        if (n > 2) {
            const DcPoint* p = pts + at;
            for (int i = 0; i + 1 < n; ++i) edge(p[i], p[i + 1]);
            edge(p[n - 1], p[0]);
        }
        at += size_t(n);
    }
    if (count == 0) return {0, 0};
    const Edge* const edges_end = edges_at + count;
    const uint32_t colour = 0xFF000000u | (rgb & 0xFFFFFF);
    int rows_from = bottom, rows_to = top;
    if (crossings <= gather_limit) {
        // Every row's crossings gathered at once: counted per row, placed,
        // then each row sorted and filled.
        const size_t rows = size_t(end_hi - first_lo);
        std::vector<size_t>& row_at = w.row_at;
        row_at.assign(rows + 1, 0);
        for (const Edge* e = edges_at; e != edges_end; ++e) {
            ++row_at[size_t(e->first - first_lo)];
            --row_at[size_t(e->end - first_lo)];
        }
        size_t open = 0, sum = 0;  // edges crossing the row; crossings before it
        for (size_t r = 0; r < rows; ++r) {
            open += row_at[r];
            row_at[r] = sum;
            sum += open;
        }
        row_at[rows] = sum;
        w.xs.resize(crossings);
        double* const xs = w.xs.data();
        for (const Edge* e = edges_at; e != edges_end; ++e) {
            size_t* slot = row_at.data() + (e->first - first_lo);
            for (int y = e->first; y < e->end; ++y, ++slot) xs[(*slot)++] = e->x0 + (double(y) - e->v0) * e->slope;
        }
        // Each row's slot now holds where the next row begins.
        size_t from = 0;
        for (size_t r = 0; r < rows; ++r) {
            const size_t to = row_at[r];
            if (to - from == 2) {
                // The most common row: one span.
                if (xs[from + 1] < xs[from]) std::swap(xs[from], xs[from + 1]);
                const int y = first_lo + int(r);
                fill_spans(px.data + size_t(y) * px.stride, xs + from, 2, b, colour, y, rows_from, rows_to);
            } else if (to - from > 2) {
                sort_crossings(xs + from, to - from);
                const int y = first_lo + int(r);
                fill_spans(px.data + size_t(y) * px.stride, xs + from, to - from, b, colour, y, rows_from, rows_to);
            }
            from = to;
        }
        return {rows_from, rows_to};
    }
    // Edges walked a row at a time through the rows they cross, so far-off
    // corners cost nothing.
    const std::vector<const Edge*>& edges = by_first_row(w, count, first_lo, first_hi);
    std::vector<const Edge*>& active = w.active;
    std::vector<double>& xs = w.xs;
    active.clear();
    size_t next = 0;
    for (int y = edges.front()->first; y < bottom; ++y) {
        while (next < edges.size() && edges[next]->first <= y) active.push_back(edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->end <= y; }),
                     active.end());
        if (active.empty()) {
            if (next == edges.size()) break;
            continue;
        }
        xs.clear();
        for (const Edge* e : active) xs.push_back(e->x0 + (double(y) - e->v0) * e->slope);
        sort_crossings(xs.data(), xs.size());
        fill_spans(px.data + size_t(y) * px.stride, xs.data(), xs.size(), b, colour, y, rows_from, rows_to);
    }
    return {rows_from, rows_to};
}

// The figures that the device pen does not take, as one cairo path on a
// context made for them (keeping to the window's clip); null when there
// are none.
cairo_t* stroke_rest(DrawDC* dc, cairo_surface_t* s, cairo_t* cr, const DcPoint* pts, int n, bool closed)
{
    if (!cr) {
        cr = open_cr(dc, s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    }
    for (int i = 0; i < n; ++i) {
        const double h = coord(double(pts[i].h)), v = coord(double(pts[i].v));
        if (i == 0)
            cairo_move_to(cr, h, v);
        else
            cairo_line_to(cr, h, v);
    }
    if (closed && n > 0) cairo_close_path(cr);
    return cr;
}

// The integer figures: filled and stroked straight into the image, cairo
// only for figures far outside; the window's pixels that changed are
// reported once.
int draw_device(DrawDC* dc, cairo_surface_t* s, const DcPoint* pts, const int* counts, int figures, bool filled,
                uint32_t fill_rgb, uint32_t pen_rgb)
{
    const Bounds b = bounds_of(dc, s);
    const Pixels px = pixels_of(s);
    std::pair<int, int> rows{0, 0};
    if (filled) rows = fill_device(px, b, pts, counts, figures, fill_rgb);
    DevicePen pen(px, b, pen_rgb);
    cairo_t* cr = nullptr;
    bool rest = false;       // a figure of two points or more went to cairo
    Bounds all{0, 0, 0, 0};  // the extent of every figure
    bool any = false;
    size_t at = 0;
    for (int f = 0; f < figures; ++f) {
        const int n = counts[f];
        if (n <= 0) continue;
        const DcPoint* p = pts + at;
        at += size_t(n);
        Bounds e{p[0].h, p[0].v, p[0].h, p[0].v};  // right and bottom inclusive here
        for (int i = 1; i < n; ++i) {
            e.left = std::min(e.left, p[i].h), e.right = std::max(e.right, p[i].h);
            e.top = std::min(e.top, p[i].v), e.bottom = std::max(e.bottom, p[i].v);
        }
        if (!any) all = e;
        all.left = std::min(all.left, e.left), all.right = std::max(all.right, e.right);
        all.top = std::min(all.top, e.top), all.bottom = std::max(all.bottom, e.bottom);
        any = true;
        if (pen.takes(e)) {
            const bool inside = e.left >= b.left && e.right < b.right && e.top >= b.top && e.bottom < b.bottom;
            pen.figure(p, n, filled, inside);
        } else {
            cr = stroke_rest(dc, s, cr, p, n, filled);
            rest = rest || n > 1;
        }
    }
    if (pen.dirty() || rows.second > rows.first)
        cairo_surface_mark_dirty_rectangle(s, b.left, b.top, b.right - b.left, b.bottom - b.top);
    if (cr) {
        if (rest) {
            cairo_set_line_width(cr, 1.0);
            set_rgb(cr, pen_rgb);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
    }
    // The changed pixels as the path coordinates give them.
    auto pixel = [](int c) { return long(coord(double(c))); };
    if (any) changed(dc, pixel(all.left) - 2, pixel(all.top) - 2, pixel(all.right) + 3, pixel(all.bottom) + 3);
    return 0;
}

// The smoothed figures as one cairo path, filled and stroked by cairo.
int draw_smooth(DrawDC* dc, cairo_surface_t* s, const DcPointF* pts, const int* counts, int figures, bool filled,
                uint32_t fill_rgb, uint32_t pen_rgb)
{
    cairo_t* cr = open_cr(dc, s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    size_t at = 0;
    for (int f = 0; f < figures; ++f) {
        const int n = counts[f];
        for (int i = 0; i < n; ++i, ++at) {
            const double h = coord(double(pts[at].h));
            const double v = coord(double(pts[at].v));
            if (i == 0)
                cairo_move_to(cr, h, v);
            else
                cairo_line_to(cr, h, v);
            if (!any) left = right = h, top = bottom = v;
            left = std::min(left, h), right = std::max(right, h);
            top = std::min(top, v), bottom = std::max(bottom, v);
            any = true;
        }
        if (filled && n > 0) cairo_close_path(cr);
    }
    if (filled) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        set_rgb(cr, fill_rgb);
        cairo_fill_preserve(cr);
    }
    cairo_set_line_width(cr, 1.0);
    set_rgb(cr, pen_rgb);
    cairo_stroke(cr);
    cairo_destroy(cr);
    if (any) changed(dc, long(left) - 2, long(top) - 2, long(right) + 3, long(bottom) + 3);
    return 0;
}

}  // namespace

DrawDC* dc_for_window(WINDOW win)
{
    if (!win || !xvt_win_surface(win)) return nullptr;
    DrawDC* dc = new (std::nothrow) DrawDC;
    if (dc) dc->window = win;
    return dc;
}

DrawDC* dc_for_page(cairo_surface_t* page, int width, int height)
{
    if (!page || width < 1 || height < 1) return nullptr;
    DrawDC* dc = new (std::nothrow) DrawDC;
    if (!dc) return nullptr;
    dc->page = page;
    dc->page_width = width;
    dc->page_height = height;
    return dc;
}

DrawDC* dc_create_memory(int width, int height)
{
    cairo_surface_t* s = white_image(width, height);
    if (!s) return nullptr;
    DrawDC* dc = new (std::nothrow) DrawDC;
    if (!dc) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    dc->image = s;
    return dc;
}

void dc_free(DrawDC* dc)
{
    if (!dc) return;
    if (dc->image) cairo_surface_destroy(dc->image);
    delete dc;
}

int dc_width(const DrawDC* dc)
{
    if (dc && dc->page) return dc->page_width;
    cairo_surface_t* s = surface_of(dc);
    return s ? cairo_image_surface_get_width(s) : 0;
}

int dc_height(const DrawDC* dc)
{
    if (dc && dc->page) return dc->page_height;
    cairo_surface_t* s = surface_of(dc);
    return s ? cairo_image_surface_get_height(s) : 0;
}

int dc_bits_per_pixel(const DrawDC* dc)
{
    return surface_of(dc) ? 32 : 0;
}

uint32_t dc_nearest_colour(const DrawDC*, uint32_t rgb)
{
    return rgb & 0xFFFFFF;
}

cairo_surface_t* dc_surface(DrawDC* dc)
{
    return surface_of(dc);
}

int dc_poly_polyline(DrawDC* dc, const DcPoint* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                     uint32_t pen_rgb)
{
    cairo_surface_t* s = surface_of(dc);
    if (!s) return -10;
    if (!pts || !counts || figures <= 0) return 0;
    if (dc->page) {
        // No pixels to set on a page: its figures go through cairo.
        std::vector<DcPointF> f;
        size_t n = 0;
        for (int i = 0; i < figures; ++i) n += size_t(std::max(counts[i], 0));
        f.reserve(n);
        for (size_t i = 0; i < n; ++i) f.push_back(DcPointF{float(pts[i].h), float(pts[i].v)});
        return draw_smooth(dc, s, f.data(), counts, figures, filled, fill_rgb, pen_rgb);
    }
    return draw_device(dc, s, pts, counts, figures, filled, fill_rgb, pen_rgb);
}

int dc_poly_polyline_f(DrawDC* dc, const DcPointF* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                       uint32_t pen_rgb)
{
    cairo_surface_t* s = surface_of(dc);
    if (!s) return -10;
    if (!pts || !counts || figures <= 0) return 0;
    return draw_smooth(dc, s, pts, counts, figures, filled, fill_rgb, pen_rgb);
}

size_t dc_set_fill_gather_limit(size_t limit)
{
    const size_t was = gather_limit;
    gather_limit = limit == SIZE_MAX ? GATHER_LIMIT : limit;
    return was;
}

void dc_fill_white(DrawDC* dc)
{
    cairo_surface_t* s = surface_of(dc);
    if (!s) return;
    cairo_t* cr = open_cr(dc, s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    changed(dc, 0, 0, dc_width(dc), dc_height(dc));
}

void dc_copy_transparent(DrawDC* dst, int h, int v, DrawDC* src)
{
    cairo_surface_t* d = surface_of(dst);
    cairo_surface_t* s = surface_of(src);
    if (!d || !s || s == d || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const int w = cairo_image_surface_get_width(s);
    const int hgt = cairo_image_surface_get_height(s);
    // The mask: opaque where the source is not white.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, hgt);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_surface_flush(s);
    cairo_surface_flush(mask);
    const unsigned char* sp = cairo_image_surface_get_data(s);
    unsigned char* mp = cairo_image_surface_get_data(mask);
    const int ss = cairo_image_surface_get_stride(s);
    const int ms = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < hgt; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(sp + size_t(y) * size_t(ss));
        unsigned char* m = mp + size_t(y) * size_t(ms);
        for (int x = 0; x < w; ++x) m[x] = (row[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : 255;
    }
    cairo_surface_mark_dirty(mask);
    cairo_t* cr = open_cr(dst, d);
    cairo_set_source_surface(cr, s, h, v);
    cairo_mask_surface(cr, mask, h, v);
    cairo_destroy(cr);
    cairo_surface_destroy(mask);
    changed(dst, h, v, long(h) + w, long(v) + hgt);
}

size_t dc_bits_size(const DrawDC* dc)
{
    if (!dc || !dc->image) return 0;
    return size_t(dc_width(dc)) * size_t(dc_height(dc)) * 4;
}

int dc_get_bits(DrawDC* dc, void* out, size_t size)
{
    if (!dc || !dc->image || !out) return -10;
    if (size != dc_bits_size(dc)) return -20;
    cairo_surface_flush(dc->image);
    const unsigned char* p = cairo_image_surface_get_data(dc->image);
    const int stride = cairo_image_surface_get_stride(dc->image);
    const size_t row = size_t(dc_width(dc)) * 4;
    for (int y = 0; y < dc_height(dc); ++y)
        std::memcpy(static_cast<unsigned char*>(out) + size_t(y) * row, p + size_t(y) * size_t(stride), row);
    return 0;
}

int dc_set_bits(DrawDC* dc, const void* bits, size_t size)
{
    if (!dc || !dc->image || !bits) return -10;
    if (size != dc_bits_size(dc)) return -20;
    cairo_surface_flush(dc->image);
    unsigned char* p = cairo_image_surface_get_data(dc->image);
    const int stride = cairo_image_surface_get_stride(dc->image);
    const size_t row = size_t(dc_width(dc)) * 4;
    for (int y = 0; y < dc_height(dc); ++y)
        std::memcpy(p + size_t(y) * size_t(stride), static_cast<const unsigned char*>(bits) + size_t(y) * row, row);
    cairo_surface_mark_dirty(dc->image);
    return 0;
}

int dc_resize(DrawDC* dc, int width, int height)
{
    if (!dc || !dc->image || width < 1 || height < 1) return -10;
    cairo_surface_t* s = white_image(width, height);
    if (!s) return -20;
    cairo_surface_destroy(dc->image);
    dc->image = s;
    return 0;
}

int dc_page_clip_polygons(DrawDC* dc, const DcPoint* pts, const int* counts, int figures)
{
    if (!dc || !dc->page || !pts || !counts || figures < 1) return -10;
    std::vector<DcPoint> p;
    std::vector<int> c;
    size_t at = 0;
    for (int f = 0; f < figures; ++f) {
        if (counts[f] < 1) continue;
        p.insert(p.end(), pts + at, pts + at + size_t(counts[f]));
        c.push_back(counts[f]);
        at += size_t(counts[f]);
    }
    if (c.empty()) return -10;
    dc->clip_pts = std::move(p);
    dc->clip_counts = std::move(c);
    return 0;
}

void dc_page_clip_reset(DrawDC* dc)
{
    if (!dc) return;
    dc->clip_pts.clear();
    dc->clip_counts.clear();
}

cairo_t* dc_open_cairo(DrawDC* dc)
{
    cairo_surface_t* s = surface_of(dc);
    if (!s) return nullptr;
    cairo_t* cr = cairo_create(s);
    apply_page_clip(dc, cr);
    return cr;
}

bool dc_clip_rect(const DrawDC* dc, RCT* out)
{
    return dc && dc->window && xvt_dwin_get_clip(dc->window, out);
}

void dc_changed(DrawDC* dc, long left, long top, long right, long bottom)
{
    if (dc && right > left && bottom > top) changed(dc, left, top, right, bottom);
}
