// The colour-stop strip of the gradient editor: the stops of the working
// copy as pentagons above the gradient bar and midpoint markers as
// triangles below it; selecting, dragging, adding, deleting and typing the
// position of stops, and drawing the strips and the bar.
#include "colour/gradedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr COLOR ERASE = COLOR_BTNFACE;
constexpr uint32_t WHITE_REF = 0xFFFFFF;

// Slot 0 of the vector is not a stop: the loops here run from 1 to count(), and sorting starts at
// the second element. An index of 0 can therefore mean "none" wherever a function returns one.
std::vector<GradientStop>& stops(GradEditorState* st)
{
    return st->ctx->work.stops;
}

int count(GradEditorState* st)
{
    return st->ctx->work.count();
}

GradientFill& head(GradEditorState* st)
{
    return st->ctx->work.head;
}

// The stored colour keeps red in the lowest byte, so 0x0080FF is red 255, green 128, blue 0.
COLOR xvt_of(uint32_t colorref)
{
    return XVT_MAKE_COLOR(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// The stop's rectangle at pixel x, by its kind.
void set_rect(GradEditorState* st, GradientStop& s, int32_t x)
{
    if (s.marker) {
        s.left = x - 4, s.right = x + 4;
        s.top = st->markers.top + 1, s.bottom = st->markers.top + 10;
    } else {
        s.left = x - 5, s.right = x + 5;
        s.top = st->strip.top + 1, s.bottom = st->strip.bottom - 1;
    }
}

// Looks for the next colour stop past any marker in between. Callers pass 0 or 100 as the
// substitute, so an outermost stop is bounded by the end of the scale.
int32_t position_or(GradEditorState* st, int index, int direction, int32_t missing)
{
    GradientStop s;
    return grad_stop_neighbour(st, index, GRAD_KIND_COLOUR, direction, &s) ? s.position : missing;
}

void polygon(GradEditorState* st, const PNT* pts, int n, COLOR pen, COLOR fill)
{
    CPEN p{1, PAT_SOLID, P_SOLID, pen};
    CBRUSH b{PAT_SOLID, fill};
    xvt_dwin_set_cpen(st->dlg, &p);
    xvt_dwin_set_cbrush(st->dlg, &b);
    xvt_dwin_draw_polygon(st->dlg, pts, n);
}

void fill_rect(GradEditorState* st, int32_t left, int32_t top, int32_t right, int32_t bottom, COLOR colour)
{
    CPEN p{1, PAT_HOLLOW, P_SOLID, colour};
    CBRUSH b{PAT_SOLID, colour};
    xvt_dwin_set_cpen(st->dlg, &p);
    xvt_dwin_set_cbrush(st->dlg, &b);
    RCT r{short(top), short(left), short(bottom), short(right)};
    xvt_dwin_draw_rect(st->dlg, &r);
}

PNT pt(int32_t x, int32_t y)
{
    return PNT{short(y), short(x)};
}

// The centre x comes from the caller and not from the stop's rectangle, so the same shape can be
// painted over an earlier position to erase it.
void pentagon(GradEditorState* st, int32_t x, const GradientStop& s, COLOR pen, COLOR fill)
{
    const int32_t t = s.top, b = s.bottom;
    const PNT p[5] = {pt(x + 5, t + 10), pt(x, b), pt(x - 5, t + 10), pt(x - 5, t), pt(x + 5, t)};
    polygon(st, p, 5, pen, fill);
}

void tip(GradEditorState* st, int32_t x, const GradientStop& s)
{
    const int32_t t = s.top, b = s.bottom;
    const PNT p[3] = {pt(x + 5, t + 10), pt(x, b), pt(x - 5, t + 10)};
    polygon(st, p, 3, COLOR_BLACK, xvt_of(s.selected ? GRAD_SELECTED_COLOUR : WHITE_REF));
}

void triangle(GradEditorState* st, int32_t x, int32_t t, COLOR pen, COLOR fill)
{
    const PNT p[3] = {pt(x, t), pt(x + 4, t + 8), pt(x - 4, t + 8)};
    polygon(st, p, 3, pen, fill);
}

void colour_failed()
{
    xvt_dm_post_warning("%s", "Farbe konnte nicht geladen werden");
}

void clear_selection(GradEditorState* st)
{
    for (int i = 1; i <= count(st); ++i) stops(st)[size_t(i)].selected = 0;
}

// Moves the kept stop one pixel at a time from x0 to x1, re-sorting and
// recolouring whenever it passes a neighbour.
void walk(GradEditorState* st, int32_t x0, int32_t x1)
{
    const int32_t step = x1 >= x0 ? 1 : -1;
    for (int32_t x = x0;; x += step) {
        grad_stop_move(st, x);
        if (grad_stop_out_of_order(st)) {
            grad_stop_sort(st);
            grad_marker_colours_all(st);
        }
        if (x == x1) break;
    }
}

bool in_strips(GradEditorState* st, int32_t x, int32_t y)
{
    return st->strip.has(x, y) || st->markers.has(x, y);
}

int32_t limit_x(GradEditorState* st, int32_t x)
{
    return std::clamp(x, st->strip.left, st->strip.right - 1);
}

void set_marker_between(GradEditorState* st, int marker_index, const GradientStop& a, const GradientStop& b)
{
    GradientStop& m = stops(st)[size_t(marker_index)];
    m.colour = grad_average_colour(a.colour, b.colour);
    grad_spec_of(m.colour, &m.spec);
}

}  // namespace

// ------------------------------------------------------------ pixels

int32_t grad_round(double v)
{
    auto whole = int32_t(v);
    if (v - whole > 0.5) ++whole;
    return whole;
}

// Divides by the full width and cuts the fraction, unlike grad_moved_position. With a bar from 10
// to 210, x = 109 gives 99 * 100 / 200 = 49 here but 99 * 100 / 199, rounded to 50, there. An
// empty bar gives 0.
int32_t grad_added_position(const GradEditorState* st, int32_t x)
{
    const int32_t w = st->bar.right - st->bar.left;
    return w ? int32_t(int64_t(x - st->bar.left) * 100 / w) : 0;
}

// The width is one less than the bar's, so that its last pixel is exactly 100: with a bar from 10
// to 210, x = 209 gives 199 * 100 / 199.
int32_t grad_moved_position(const GradEditorState* st, int32_t x)
{
    const int32_t w = st->bar.right - 1 - st->bar.left;
    return w ? grad_round(double(x - st->bar.left) * 100 / w) : 0;
}

// The inverse of grad_moved_position, used wherever a position has to become an x for moving or
// for a rectangle. With a bar from 10 to 210, position 33 gives 75.67 and so 76, and moving to 76
// gives 33 again.
int32_t grad_layout_pixel(const GradEditorState* st, int32_t p)
{
    return grad_round(double(st->bar.right - 1 - st->bar.left) * p / 100 + st->bar.left);
}

// Cuts the fraction where grad_layout_pixel rounds, so the two can differ by a pixel: position 33
// on a bar from 10 to 210 is drawn at 75 but laid out at 76. Drawing and erasing must both use
// this one to cover the same pixels.
int32_t grad_draw_pixel(const GradEditorState* st, int32_t p)
{
    return st->bar.left + int32_t(p / 100.0 * (st->bar.right - 1 - st->bar.left));
}

// Uses the full width, so position 100 falls on bar.right itself, just outside the bar, and the
// gradient reaches the last column.
int32_t grad_bar_pixel(const GradEditorState* st, int32_t p)
{
    return grad_round(double(st->bar.right - st->bar.left) * p * 0.01) + st->bar.left;
}

// ------------------------------------------------------------ the stops

int grad_kept_index(GradEditorState* st)
{
    for (int i = 1; i <= count(st); ++i)
        if (stops(st)[size_t(i)].id == st->kept_id) return i;
    return 0;
}

namespace {

// Colour stops and markers take turns, starting and ending with a colour
// stop.
bool alternating(const std::vector<GradientStop>& v)
{
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i].marker != 0) != (i % 2 == 0)) return false;
    return v.size() < 2 || v.back().marker == 0;
}

// After a colour stop passed its neighbour the markers are handed to the
// new intervals in their order, each placed there by its balance.
void interleave(std::vector<GradientStop>& v)
{
    std::vector<GradientStop> colours, markers;
    for (size_t i = 1; i < v.size(); ++i) (v[i].marker ? markers : colours).push_back(v[i]);
    if (colours.empty() || markers.size() + 1 != colours.size()) return;
    std::vector<GradientStop> out{v[0]};
    for (size_t i = 0; i < colours.size(); ++i) {
        out.push_back(colours[i]);
        if (i >= markers.size()) continue;
        GradientStop m = markers[i];
        m.position = grad_marker_position(colours[i].position, colours[i + 1].position, m.balance);
        out.push_back(m);
    }
    v = std::move(out);
}

}  // namespace

// Equal positions keep their order, so a marker lying on top of its colour stop stays on its side
// of it. Indexes held by the caller are stale afterwards; the stop has to be found again by its
// id.
void grad_stop_sort(GradEditorState* st)
{
    auto& v = stops(st);
    if (v.size() <= 2) return;
    std::stable_sort(v.begin() + 1, v.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    if (!alternating(v)) {
        interleave(v);
        // Interleaving changes marker positions, so their rectangles must follow. Their
        // prev_position is left alone, which lets the next drawing erase the triangles at the old
        // place.
        for (size_t i = 1; i < v.size(); ++i)
            if (v[i].marker) set_rect(st, v[i], grad_layout_pixel(st, v[i].position));
    }
}

int32_t grad_stop_hit(GradEditorState* st, int32_t x, int32_t y)
{
    if (head(st).stop_count < 1) return 0;
    int32_t id = 0;
    // The search does not end at the first match: where stops overlap the last one wins, which is
    // also the one drawn on top. The rectangle's edges count as hits.
    for (int i = 1; i <= count(st); ++i) {
        const GradientStop& s = stops(st)[size_t(i)];
        if (x >= s.left && x <= s.right && y >= s.top && y <= s.bottom) id = s.id;
    }
    return id;
}

int grad_stop_selected(GradEditorState* st, GradientStop* out)
{
    int found = 0;
    for (int i = 1; i <= count(st); ++i)
        if (stops(st)[size_t(i)].selected) found = i;
    if (found && out) *out = stops(st)[size_t(found)];
    return found;
}

// Appends the stop at the end whatever its position, so the caller must call grad_stop_sort before
// asking for neighbours. A colour stop takes over the selection and gets its colour from the
// mixer's fields, ignoring the colour argument; if they can't be read, a warning is posted and the
// last value of current is used. A marker uses the argument and leaves the selection alone.
void grad_stop_new(GradEditorState* st, int32_t x, int marker, uint32_t colour)
{
    GradientStop s;
    s.id = ++head(st).last_id;
    s.position = s.prev_position = grad_added_position(st, x);
    if (!marker) {
        set_rect(st, s, x);
        if (int sel = grad_stop_selected(st, nullptr)) stops(st)[size_t(sel)].selected = 0;
        s.selected = 1;
        if (grad_stop_read_colour(st) < 0) colour_failed();
        s.colour = st->current;
        grad_spec_of(s.colour, &s.spec);
        ++head(st).stop_count;
    } else {
        s.marker = 1;
        set_rect(st, s, x);
        s.balance = 50;
        s.colour = colour;
        grad_spec_of(s.colour, &s.spec);
        ++head(st).marker_count;
    }
    auto& v = stops(st);
    // The first stop has to land at index 1, so an empty vector gets its unused slot 0 first.
    if (v.empty()) v.emplace_back();
    v.push_back(s);
}

// The counter is picked before the erase, while the stop's kind can still be read. Later stops
// move down by one index, and neighbouring markers are not touched, so the caller must restore the
// alternation.
void grad_stop_delete(GradEditorState* st, int index)
{
    if (index < 1 || index > count(st)) return;
    int32_t& n = stops(st)[size_t(index)].marker ? head(st).marker_count : head(st).stop_count;
    if (n > 0) --n;
    stops(st).erase(stops(st).begin() + index);
}

int grad_stop_neighbour(GradEditorState* st, int index, int kind, int direction, GradientStop* out)
{
    const int step = direction == GRAD_DIR_BEFORE ? -1 : 1;
    const int n = count(st);
    for (int j = index + step; j >= 1 && j <= n; j += step) {
        const GradientStop& s = stops(st)[size_t(j)];
        // A marker counts only when it is directly beside the index; a colour stop there ends the
        // search with 0. A result for a marker therefore means index - 1 or index + 1, which
        // callers rely on. A search for a colour stop steps over markers instead.
        if (kind == GRAD_KIND_MARKER) {
            if (!s.marker) return 0;
            if (out) *out = s;
            return j;
        }
        if (!s.marker) {
            if (out) *out = s;
            return j;
        }
    }
    return 0;
}

// Works on the stop named by kept_id and does nothing if there is none. It neither sorts nor
// recolours: a colour stop may end up beyond its neighbour, which grad_stop_out_of_order then
// reports.
void grad_stop_move(GradEditorState* st, int32_t x)
{
    const int i = grad_kept_index(st);
    if (!i) return;
    GradientStop& s = stops(st)[size_t(i)];
    s.prev_position = s.position;
    s.position = grad_moved_position(st, x);
    set_rect(st, s, x);
    if (s.marker) {
        const int32_t P = position_or(st, i, GRAD_DIR_BEFORE, 0), N = position_or(st, i, GRAD_DIR_AFTER, 100);
        // Balance is the marker's place between its two colour stops in percent, held within 5 to
        // 95. Between 20 and 60, position 30 gives 10 * 100 / 40 = 25, while 59 gives 97, which is
        // cut to 95 and puts the marker at 58. Coinciding colour stops give 50, which avoids a
        // division by zero.
        s.balance = N == P ? 50 : int32_t((int64_t(s.position) - P) * 100 / (N - P));
        if (s.balance > 95) {
            s.balance = 95;
            s.position = int32_t(int64_t(N - P) * 95 / 100 + P);
        } else if (s.balance < 5) {
            s.balance = 5;
            s.position = grad_round(double(N - P) * 5 / 100 + P);
        }
        return;
    }
    GradientStop other;
    // The markers on both sides keep their balance and so slide along with the colour stop. With
    // the previous stop at 0 and a balance of 25, moving this one to 80 puts the marker between
    // them at 20.
    if (grad_stop_neighbour(st, i, GRAD_KIND_MARKER, GRAD_DIR_BEFORE, nullptr) &&
        grad_stop_neighbour(st, i - 1, GRAD_KIND_COLOUR, GRAD_DIR_BEFORE, &other)) {
        GradientStop& m = stops(st)[size_t(i - 1)];
        m.position = grad_round(double(s.position - other.position) * m.balance * 0.01) + other.position;
        set_rect(st, m, grad_layout_pixel(st, m.position));
    }
    if (grad_stop_neighbour(st, i, GRAD_KIND_MARKER, GRAD_DIR_AFTER, nullptr) &&
        grad_stop_neighbour(st, i + 1, GRAD_KIND_COLOUR, GRAD_DIR_AFTER, &other)) {
        GradientStop& m = stops(st)[size_t(i + 1)];
        m.position = grad_round(double(other.position - s.position) * m.balance * 0.01) + s.position;
        set_rect(st, m, grad_layout_pixel(st, m.position));
    }
}

// Borrows kept_id to send each stop through grad_stop_move at the pixel of its own position, which
// rebuilds all rectangles for the current bar, and then puts kept_id back. Positions pass through
// whole pixels on the way, so on a bar of fewer than 100 pixels some can change.
void grad_stop_layout(GradEditorState* st)
{
    const int32_t kept = st->kept_id;
    for (int i = 1; i <= count(st); ++i) {
        st->kept_id = stops(st)[size_t(i)].id;
        grad_stop_move(st, grad_layout_pixel(st, stops(st)[size_t(i)].position));
    }
    st->kept_id = kept;
}

// Compares with the nearest colour stops only. An equal position still counts as ordered, so a
// stop may rest exactly on its neighbour without a re-sort.
bool grad_stop_out_of_order(GradEditorState* st)
{
    const int i = grad_kept_index(st);
    if (!i) return false;
    const int32_t p = stops(st)[size_t(i)].position;
    return p < position_or(st, i, GRAD_DIR_BEFORE, 0) || p > position_or(st, i, GRAD_DIR_AFTER, 100);
}

// Gives the markers directly beside this colour stop the average of the two colours around them,
// whatever their balance. A marker without a colour stop on its far side keeps its colour.
void grad_marker_colours(GradEditorState* st, int index)
{
    if (index < 1 || index > count(st)) return;
    const GradientStop s = stops(st)[size_t(index)];
    GradientStop other;
    if (grad_stop_neighbour(st, index, GRAD_KIND_MARKER, GRAD_DIR_BEFORE, nullptr) &&
        grad_stop_neighbour(st, index - 1, GRAD_KIND_COLOUR, GRAD_DIR_BEFORE, &other))
        set_marker_between(st, index - 1, other, s);
    if (grad_stop_neighbour(st, index, GRAD_KIND_MARKER, GRAD_DIR_AFTER, nullptr) &&
        grad_stop_neighbour(st, index + 1, GRAD_KIND_COLOUR, GRAD_DIR_AFTER, &other))
        set_marker_between(st, index + 1, s, other);
}

void grad_marker_colours_all(GradEditorState* st)
{
    // The last stop can be left out: the marker before it is already coloured from the colour stop
    // on its other side.
    for (int i = 1; i < count(st); ++i)
        if (!stops(st)[size_t(i)].marker) grad_marker_colours(st, i);
}

// Returns -1, -2 or -3 for the first field that can't be read and then leaves current as it was.
// Only the low byte of each number is kept, so 300 becomes 44. The three field ids must be
// consecutive.
int grad_stop_read_colour(GradEditorState* st)
{
    long v[3];
    for (int i = 0; i < 3; ++i)
        if (!grad_field_number(xvt_win_get_ctl(st->dlg, GCTL_RED + i), &v[i])) return -1 - i;
    st->current = uint32_t(v[0] & 0xFF) | uint32_t(v[1] & 0xFF) << 8 | uint32_t(v[2] & 0xFF) << 16;
    return 0;
}

void grad_stop_show_colour(GradEditorState* st)
{
    GradientStop s;
    if (grad_stop_selected(st, &s)) grad_mixer_show(st, s.colour, true);
}

void grad_show_position(GradEditorState* st)
{
    const int i = grad_kept_index(st);
    if (!i) return;
    const GradientStop& s = stops(st)[size_t(i)];
    char text[16];
    // The field shows a marker's balance and a colour stop's position; grad_position_typed reads
    // it back in the same sense.
    std::snprintf(text, sizeof text, "%d", s.marker ? s.balance : s.position);
    // Setting the title can report a change of the field, and guard makes grad_position_typed
    // ignore it. The former value is restored, not 0, so a guard set by a caller survives.
    const int16_t was = st->guard;
    st->guard = 1;
    xvt_vobj_set_title(xvt_win_get_ctl(st->dlg, GCTL_POSITION), text);
    st->guard = was;
}

// ------------------------------------------------------------ drawing

void grad_draw_stops(GradEditorState* st, bool erase_selected)
{
    for (int i = 1; i <= count(st); ++i) {
        GradientStop& s = stops(st)[size_t(i)];
        const int32_t x = grad_draw_pixel(st, s.position);
        const bool erase = erase_selected && s.selected;
        if (!s.marker) {
            // A selected colour stop is first painted over at prev_position. This covers one step
            // only; after a longer move the caller has to erase the picture at the starting point.
            if (s.selected) pentagon(st, grad_draw_pixel(st, s.prev_position), s, ERASE, ERASE);
            if (erase) {
                pentagon(st, x, s, ERASE, ERASE);
            } else {
                pentagon(st, x, s, COLOR_BLACK, xvt_of(s.colour));
                tip(st, x, s);
            }
            continue;
        }
        triangle(st, grad_draw_pixel(st, s.prev_position), s.top, ERASE, ERASE);
        // Brought up to date once the old triangle is erased, so a marker that shifts because its
        // colour stop moved is next erased where it was last drawn.
        s.prev_position = s.position;
        if (!erase) triangle(st, x, s.top, COLOR_BLACK, xvt_of(s.selected ? GRAD_SELECTED_COLOUR : WHITE_REF));
    }
}

void grad_erase_strips(GradEditorState* st)
{
    // A pentagon reaches five pixels to either side of its centre, so stops at the ends stick out
    // of the strip; the wider rectangle removes those parts too.
    fill_rect(st, st->strip.left - 5, st->strip.top, st->strip.right + 6, st->strip.bottom + 1, ERASE);
    fill_rect(st, st->markers.left, st->markers.top, st->markers.right + 1, st->markers.bottom + 1, ERASE);
}

void grad_draw_bar(GradEditorState* st)
{
    const int n = count(st);
    if (n < 1) return;
    const GradRect& bar = st->bar;
    RCT clip{short(bar.top), short(bar.left), short(bar.bottom), short(bar.right)};
    xvt_dwin_set_clip(st->dlg, &clip);
    uint32_t last = 0;
    int32_t after = bar.left;
    for (int i = 1; i <= n; ++i) {
        const GradientStop& a = stops(st)[size_t(i)];
        const GradientStop& b = i < n ? stops(st)[size_t(i + 1)] : a;
        const int32_t xa = grad_bar_pixel(st, a.position), xb = grad_bar_pixel(st, b.position);
        // The number of two-pixel columns between the stops. From x = 10 to 50 it is 20, so a
        // channel going from 0 to 200 grows by 10 per column. Stops on the same pixel give 0 and
        // no step. Markers take part like colour stops, which is how their position bends the
        // gradient.
        const double s = (xb - xa) / 2.0;
        double value[3], step[3];
        for (int c = 0; c < 3; ++c) {
            value[c] = (a.colour >> (8 * c)) & 0xFF;
            step[c] = s != 0 ? (double((b.colour >> (8 * c)) & 0xFF) - value[c]) / s : 0;
        }
        for (int32_t x = xa; x <= xb; x += 2) {
            uint32_t colour = 0;
            // The stops' own colours are used at both ends, so rounding can't shift them. At an
            // odd distance x skips xb, and the next stop's segment starts there with the exact
            // colour.
            if (x == xa) {
                colour = a.colour;
            } else if (x == xb) {
                colour = b.colour;
            } else {
                for (int c = 0; c < 3; ++c) colour |= uint32_t(std::clamp(value[c], 0.0, 255.0)) << (8 * c);
            }
            // The first column starts at the bar's left edge, which fills the part before the
            // first stop with its colour.
            fill_rect(st, i == 1 && x == xa ? bar.left : x, bar.top, x + 2, bar.bottom, xvt_of(colour));
            for (int c = 0; c < 3; ++c) value[c] += step[c];
            last = colour;
            after = x + 2;
        }
    }
    // The part after the last stop gets the last colour drawn.
    if (after < bar.right) fill_rect(st, after, bar.top, bar.right, bar.bottom, xvt_of(last));
    xvt_dwin_set_clip(st->dlg, nullptr);
}

// ------------------------------------------------------------ mouse and keys

bool grad_strip_down(GradEditorState* st, int32_t x, int32_t y)
{
    // A later drag starts from this point and not from the stop's centre, so a stop caught off
    // centre jumps to the pointer on the first move.
    st->last_drag = GradPoint{x, y};
    xvt_scr_set_focus_vobj(xvt_win_get_ctl(st->dlg, GCTL_OK));
    if (const int32_t id = grad_stop_hit(st, x, y)) {
        clear_selection(st);
        for (int i = 1; i <= count(st); ++i)
            if (stops(st)[size_t(i)].id == id) stops(st)[size_t(i)].selected = 1;
        grad_draw_stops(st, false);
        st->drag = GDRAG_STOP;
        st->kept_id = id;
        grad_stop_show_colour(st);
        grad_show_position(st);
        if (st->table_shown) grad_table_refresh(st, GREFRESH_RECENT);
        return true;
    }
    RCT sw{};
    xvt_vobj_get_outer_rect(xvt_win_get_ctl(st->dlg, GCTL_SWATCH), &sw);
    // Pressing on the swatch starts dragging the mixer's colour. It is read now, and grad_strip_up
    // puts that value on the stop where the button is released.
    if (x >= sw.left && x < sw.right && y >= sw.top && y < sw.bottom) {
        st->drag = GDRAG_COLOUR;
        if (grad_stop_read_colour(st) < 0) colour_failed();
        return true;
    }
    return false;
}

void grad_strip_move(GradEditorState* st, int32_t x, int32_t y)
{
    if (st->drag != GDRAG_STOP) return;
    x = limit_x(st, x);
    // Outside the strips the stop stays where it is and last_drag is kept, so on coming back the
    // walk resumes from the last x it reached.
    if (!in_strips(st, x, y)) return;
    const int i0 = grad_kept_index(st);
    if (!i0) return;
    // A copy is needed because walk moves and re-sorts the elements; the old pentagon is erased
    // from it afterwards.
    const GradientStop before = stops(st)[size_t(i0)];
    walk(st, st->last_drag.x, x);
    if (!before.marker) pentagon(st, grad_draw_pixel(st, before.position), before, ERASE, ERASE);
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    grad_show_position(st);
    st->last_drag = GradPoint{x, y};
}

namespace {

// A colour stop dropped off the strips goes with one marker beside it.
void drop_off(GradEditorState* st)
{
    GradientStop sel;
    const int i = grad_stop_selected(st, &sel);
    if (!i || sel.marker) return;
    // One marker has to go as well to keep one fewer than the colour stops. Dropping B from A m B
    // n C removes m and B, and n then gets the average of A and C.
    if (grad_stop_neighbour(st, i, GRAD_KIND_MARKER, GRAD_DIR_BEFORE, nullptr))
        stops(st)[size_t(i - 1)].selected = 1;
    else if (grad_stop_neighbour(st, i, GRAD_KIND_MARKER, GRAD_DIR_AFTER, nullptr))
        stops(st)[size_t(i + 1)].selected = 1;
    grad_draw_stops(st, true);
    // Runs from the end so that an erase does not shift the indexes still to be visited.
    for (int j = count(st); j >= 1; --j)
        if (stops(st)[size_t(j)].selected) grad_stop_delete(st, j);
    grad_stop_sort(st);
    grad_marker_colours_all(st);
    grad_erase_strips(st);
    grad_draw_stops(st, false);
    grad_draw_bar(st);
}

}  // namespace

void grad_strip_up(GradEditorState* st, int32_t x, int32_t y)
{
    if (st->drag == GDRAG_STOP) {
        st->drag = GDRAG_NONE;
        x = limit_x(st, x);
        if (in_strips(st, x, y)) {
            grad_draw_stops(st, false);
            grad_draw_bar(st);
        } else {
            drop_off(st);
        }
        return;
    }
    if (st->drag != GDRAG_COLOUR) return;
    st->drag = GDRAG_NONE;
    const int32_t id = grad_stop_hit(st, x, y);
    for (int i = 1; id && i <= count(st); ++i) {
        GradientStop& s = stops(st)[size_t(i)];
        // Markers don't accept a dropped colour, since theirs is computed from the stops around
        // them.
        if (s.id != id || s.marker) continue;
        s.colour = st->current;
        grad_spec_of(s.colour, &s.spec);
        grad_marker_colours(st, i);
        grad_draw_stops(st, false);
        grad_draw_bar(st);
        grad_modes[st->work().head.mode].render(st->ctx->doc, nullptr, &st->work(), GRADF_DIALOG, st->dlg);
        break;
    }
}

namespace {

// The marker between the new stop S (index i) and its colour neighbour on
// one side: added at the middle, or the one there moved to it.
void middle_marker(GradEditorState* st, int direction)
{
    const int i = grad_kept_index(st);
    GradientStop other;
    if (!i || !grad_stop_neighbour(st, i, GRAD_KIND_COLOUR, direction, &other)) return;
    // Both neighbours are held as copies, because adding a marker can reallocate the vector. The
    // middle is cut to a whole number: 25 and 50 give 37.
    const GradientStop s = stops(st)[size_t(i)];
    const GradientStop& lo = direction == GRAD_DIR_BEFORE ? other : s;
    const GradientStop& hi = direction == GRAD_DIR_BEFORE ? s : other;
    const int32_t m = (hi.position - lo.position) / 2 + lo.position;
    const uint32_t colour = grad_average_colour(lo.colour, hi.colour);
    if (grad_stop_neighbour(st, i, GRAD_KIND_MARKER, direction, nullptr)) {
        GradientStop& mk = stops(st)[size_t(direction == GRAD_DIR_BEFORE ? i - 1 : i + 1)];
        mk.position = m;
        mk.colour = colour;
        grad_spec_of(colour, &mk.spec);
        set_rect(st, mk, grad_layout_pixel(st, m));
        return;
    }
    grad_stop_new(st, grad_draw_pixel(st, m), 1, colour);
    grad_stop_sort(st);
}

}  // namespace

void grad_strip_right_down(GradEditorState* st, int32_t x, int32_t y)
{
    if (!st->strip.has(x, y) || grad_stop_hit(st, x, y)) return;
    grad_stop_new(st, x, 0, 0);
    // Must be set before the markers are added, since they take new ids too, and middle_marker
    // finds the new stop by it.
    st->kept_id = head(st).last_id;
    grad_show_position(st);
    grad_stop_sort(st);
    // A stop added between A and B lands on one side of their marker: that marker is moved to the
    // middle of its side and a new one fills the other. Beyond the outermost stop only one side
    // has a neighbour, and the other call does nothing. The sort before is needed so that
    // neighbours can be found.
    middle_marker(st, GRAD_DIR_BEFORE);
    middle_marker(st, GRAD_DIR_AFTER);
    grad_stop_sort(st);
    grad_marker_colours(st, grad_stop_selected(st, nullptr));
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    grad_modes[st->work().head.mode].render(st->ctx->doc, nullptr, &st->work(), GRADF_DIALOG, st->dlg);
}

void grad_position_typed(GradEditorState* st)
{
    if (st->guard) return;
    GradientStop sel;
    const int i = grad_stop_selected(st, &sel);
    if (!i) return;
    long v = 0;
    // An unreadable field counts as 0. A negative number is taken as unsigned, so where long has
    // 64 bits, -1 becomes 4294967295 and ends at the upper limit.
    if (!grad_field_number(xvt_win_get_ctl(st->dlg, GCTL_POSITION), &v) || v < 0) v = v < 0 ? long(uint32_t(v)) : 0;
    int32_t p = 0;
    if (!sel.marker) {
        p = int32_t(std::clamp<long>(v, 0, 100));
    } else {
        const int32_t P = position_or(st, i, GRAD_DIR_BEFORE, 0), N = position_or(st, i, GRAD_DIR_AFTER, 100);
        // For a marker the typed number is its balance. Between 20 and 60, typing 25 gives 40 * 25
        // * 0.01 + 20 = 30.
        p = grad_round(double(N - P) * std::clamp<long>(v, 5, 95) * 0.01) + P;
    }
    st->kept_id = sel.id;
    const int32_t x_new = grad_layout_pixel(st, p), x_old = grad_layout_pixel(st, sel.position);
    // The selected stop is erased before the walk, as prev_position no longer tells its starting
    // place afterwards.
    grad_draw_stops(st, true);
    walk(st, x_old, x_new);
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    grad_modes[st->work().head.mode].render(st->ctx->doc, nullptr, &st->work(), GRADF_DIALOG, st->dlg);
}
