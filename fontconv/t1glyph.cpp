// The interpretation of one glyph's charstring tokens into outline points:
// moves, lines and curves as in the Type 1 format, curves sampled into
// spline points, corners found by the angle between neighbouring pieces,
// flex, accented characters (seac) and subroutines.
#include "fontconv/t1int.h"

#include "fontconv/fconv.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr double STRAIGHT_DEGREES = 5.0;  // a smooth join of a line and a curve
constexpr double CORNER_DEGREES = 45.0;   // a corner between two curves
constexpr double NEAR_START = 0.03;       // sample behind a curve's start
constexpr double NEAR_END = 0.97;         // sample before a curve's end
constexpr size_t STACK_MAX = 64;          // the format allows 24
constexpr long WORK_MAX = 1000000;        // tokens run for one glyph
constexpr int MAX_NUMBER_CHARS = 10;
constexpr int MIN_GLYPH_POINTS = 3;
constexpr size_t FLEX_POINTS = 7;

struct Pt {
    double x;
    double y;
};

double direction(double dx, double dy)
{
    // A nearly vertical piece gets 90 or -90 at once. A zero vector gives 90 too, which is no real
    // direction.
    if (std::fabs(dx) < 0.001) return dy < 0 ? -90.0 : 90.0;
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

// The angle between two directions, 0 .. 180 degrees.
double turn(double a, double b)
{
    // Directions run from -180 to 180, so 170 and -170 differ by 340, which is a turn of 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

Pt bezier(Pt p0, Pt p1, Pt p2, Pt p3, double t)
{
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Draws one glyph: run() splits the text into tokens, puts numbers on stack_ and hands letters to
// command(), which calls the drawing methods; emit() and correct_end() store the points.
// Subroutines and the parts of accented characters go through run() again on the same object, so
// they share its current point, its outline and its work count.
class Interpreter {
  public:
    Interpreter(const T1Program& prog, T1Glyph* g, std::string* why) : prog_(prog), g_(g), why_(why) {}

    bool glyph(int name);

  private:
    bool run(const std::string& text, int depth);
    bool command(char c, int depth, bool* end);
    bool call_subr(int depth);
    bool other_subr();
    bool seac(int depth);
    bool nested(int standard_code, Pt at, int depth);

    bool move(double dx, double dy);
    bool line(double dx, double dy);
    bool curve(double d1x, double d1y, double d2x, double d2y, double d3x, double d3y);
    bool close();
    bool correct_end(int16_t kind);
    bool emit(int16_t kind, Pt p);
    bool fail(const std::string& reason)
    {
        // The first reason stays; a failure reported later on the way out does not replace it.
        if (why_->empty()) *why_ = reason;
        return false;
    }

    // Operands are counted from the bottom of the stack, and an absent one reads as 0 instead of
    // stopping the glyph.
    double arg(size_t i) const { return i < stack_.size() ? stack_[i] : 0.0; }
    double pop()
    {
        if (stack_.empty()) return 0.0;
        double v = stack_.back();
        stack_.pop_back();
        return v;
    }
    int16_t last_kind() const { return g_->points.empty() ? int16_t(-1) : g_->points.back().kind; }

    const T1Program& prog_;
    T1Glyph* g_;
    std::string* why_;
    std::vector<double> stack_;
    std::vector<double> ps_stack_;  // the PostScript side of callothersubr
    Pt cur_{0, 0};
    Pt start_{0, 0};
    // Direction in degrees in which the last line or curve ended; the next piece compares its own
    // start with it to choose the kind of join.
    double prev_dir_ = 0;
    Pt near_end_{0, 0};  // B(0.97) of the last curve
    bool flex_ = false;
    Pt flex_start_{0, 0};
    std::vector<Pt> flex_pts_;
    bool top_ = true;     // not inside an accented character's part
    bool ended_ = false;  // endchar: the glyph (or the accented character's part) is complete
    bool have_bounds_ = false;
    double xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
    long work_ = 0;
};

bool Interpreter::emit(int16_t kind, Pt p)
{
    // cur_ and the other working points stay unsheared and the slant is added on storing, so
    // relative steps do not slant twice. With shear 0.2 the point (100, 500) is stored as (200,
    // 500).
    double x = p.x + prog_.shear * p.y, y = p.y;
    // The first point sets all four bounds, as starting from 0 would draw the origin into them.
    if (!have_bounds_) {
        xmin_ = xmax_ = x;
        ymin_ = ymax_ = y;
        have_bounds_ = true;
    }
    xmin_ = std::fmin(xmin_, x);
    xmax_ = std::fmax(xmax_, x);
    ymin_ = std::fmin(ymin_, y);
    ymax_ = std::fmax(ymax_, y);
    std::vector<T1Point>& pts = g_->points;
    // A piece that ends where the last point stands adds nothing, and the stored point keeps its
    // kind.
    if (!pts.empty() && pts.back().x == x && pts.back().y == y) return true;
    if (pts.size() >= size_t(T1_MAX_POINTS)) return fail(fconv_string(FCONV_WHY_TOO_MANY_GLYPH_POINTS));
    pts.push_back({kind, x, y});
    return true;
}

// Called when the end of a curve turns out to be a join or the end of a contour. It takes the end
// point off, puts in the sample at 0.97 and stores the end point again with the new kind, so 0.75,
// end becomes 0.75, 0.97, end. The outline can grow by one, hence the limit tests.
bool Interpreter::correct_end(int16_t kind)
{
    std::vector<T1Point>& pts = g_->points;
    if (pts.empty()) return true;
    T1Point last = pts.back();
    pts.pop_back();
    // The stored points are sheared already: put the last one back as it is.
    double x = near_end_.x + prog_.shear * near_end_.y;
    if (pts.empty() || pts.back().x != x || pts.back().y != near_end_.y) {
        if (pts.size() >= size_t(T1_MAX_POINTS)) return fail(fconv_string(FCONV_WHY_TOO_MANY_GLYPH_POINTS));
        pts.push_back({T1_PT_SPLINE, x, near_end_.y});
    }
    if (pts.size() >= size_t(T1_MAX_POINTS)) return fail(fconv_string(FCONV_WHY_TOO_MANY_GLYPH_POINTS));
    if (pts.empty() || pts.back().x != last.x || pts.back().y != last.y) pts.push_back({kind, last.x, last.y});
    return true;
}

bool Interpreter::move(double dx, double dy)
{
    cur_ = {cur_.x + dx, cur_.y + dy};
    // Inside flex the moves mark the points of two curves: they are collected, and neither the
    // outline nor start_ changes.
    if (flex_) {
        flex_pts_.push_back(cur_);
        return true;
    }
    start_ = cur_;
    return emit(T1_PT_MOVE, cur_);
}

bool Interpreter::line(double dx, double dy)
{
    // A glyph may draw without a move before it; the outline then gets its move at the current
    // point.
    if (g_->points.empty() && !emit(T1_PT_MOVE, cur_)) return false;
    double dir = direction(dx, dy);
    // The join after a curve can be decided only now that the next direction is known: a turn
    // under 5 degrees makes the curve's end a T1_PT_CORNER, a larger one a T1_PT_LINE. It must
    // happen before prev_dir_ is replaced.
    if (last_kind() == T1_PT_SPLINE &&
        !correct_end(turn(dir, prev_dir_) < STRAIGHT_DEGREES ? T1_PT_CORNER : T1_PT_LINE))
        return false;
    cur_ = {cur_.x + dx, cur_.y + dy};
    prev_dir_ = dir;
    return emit(T1_PT_LINE, cur_);
}

bool Interpreter::curve(double d1x, double d1y, double d2x, double d2y, double d3x, double d3y)
{
    // With all x steps or all y steps 0 the control points lie on one straight line, so a line to
    // the end point is drawn instead: 0 10 0 20 0 30 becomes line(0, 60).
    if ((d1x == 0 && d2x == 0 && d3x == 0) || (d1y == 0 && d2y == 0 && d3y == 0))
        return line(d1x + d2x + d3x, d1y + d2y + d3y);
    if (g_->points.empty() && !emit(T1_PT_MOVE, cur_)) return false;
    const Pt p0 = cur_, p1{p0.x + d1x, p0.y + d1y}, p2{p1.x + d2x, p1.y + d2y}, p3{p2.x + d3x, p2.y + d3y};
    const bool d1_zero = d1x == 0 && d1y == 0;
    const double start_dir = direction(d1x, d1y);
    // The line's end point is already stored, so a smooth join just changes its kind.
    if (last_kind() == T1_PT_LINE && turn(start_dir, prev_dir_) < STRAIGHT_DEGREES) {
        g_->points.back().kind = T1_PT_CORNER;
    } else if (last_kind() == T1_PT_SPLINE && (d1_zero || turn(start_dir, prev_dir_) > CORNER_DEGREES)) {
        // A sharp turn, or a start without a direction, finishes the curve before. After a turn of
        // up to 45 degrees the join stays a spline point and the two curves run on as one.
        if (!correct_end(T1_PT_LINE)) return false;
    }
    // The sample close to the start holds the curve's first direction after a line, a move or a
    // corner; a smooth continuation goes without it.
    if (last_kind() != T1_PT_SPLINE && !emit(T1_PT_SPLINE, bezier(p0, p1, p2, p3, NEAR_START))) return false;
    // For the points (0, 0), (0, 55), (45, 100) and (100, 100) the sample at 0.5 is (29.375,
    // 70.625).
    for (double t : {0.25, 0.5, 0.75})
        if (!emit(T1_PT_SPLINE, bezier(p0, p1, p2, p3, t))) return false;
    near_end_ = bezier(p0, p1, p2, p3, NEAR_END);
    const bool d3_zero = d3x == 0 && d3y == 0;
    // When the last control point lies on the end point, the step from the 0.97 sample to the end
    // gives the direction, so near_end_ must be set first. Such an end is stored as a line point
    // and needs no correct_end() later.
    prev_dir_ = d3_zero ? direction(p3.x - near_end_.x, p3.y - near_end_.y) : direction(d3x, d3y);
    cur_ = p3;
    return emit(d3_zero ? T1_PT_LINE : T1_PT_SPLINE, p3);
}

bool Interpreter::close()
{
    if (cur_.x != start_.x || cur_.y != start_.y) {
        const Pt keep = cur_;
        if (!line(start_.x - cur_.x, start_.y - cur_.y)) return false;
        cur_ = keep;  // the format's closepath leaves the current point
        return true;
    }
    // The contour is already back at its start: a line's end needs nothing more, a curve's end
    // gets its 0.97 sample and becomes a corner.
    return last_kind() == T1_PT_SPLINE ? correct_end(T1_PT_CORNER) : true;
}

bool Interpreter::call_subr(int depth)
{
    // Just the index is taken off; what lies below it stays as arguments for the subroutine.
    double v = pop();
    if (depth >= T1_MAX_NESTING) return fail(fconv_string(FCONV_WHY_NESTED));
    // Written as !(v >= 0) so that NaN is refused along with negative numbers before v is used as
    // an index.
    if (!(v >= 0) || v >= double(prog_.subrs.size()) || !prog_.subr_defined[size_t(v)]) {
        char number[32];
        std::snprintf(number, sizeof number, "%.0f", std::isfinite(v) ? v : -1.0);
        return fail(fconv_text(FCONV_WHY_SUBR_MISSING, {number}));
    }
    return run(prog_.subrs[size_t(v)], depth + 1);
}

// callothersubr: 1 starts flex, 0 ends it with two curves, 3 (hint
// replacement) leaves 3, the others hand their arguments back.
bool Interpreter::other_subr()
{
    const int which = int(pop());
    const double n_arg = pop();
    // A count larger than the stack is cut to what is there, so the iterators below stay inside
    // it.
    const size_t n = n_arg > 0 ? size_t(std::fmin(n_arg, double(stack_.size()))) : 0;
    std::vector<double> args(stack_.end() - long(n), stack_.end());
    stack_.resize(stack_.size() - n);
    if (which == 1) {
        flex_ = true;
        flex_start_ = cur_;
        flex_pts_.clear();
    } else if (which == 0) {
        const bool was_flex = flex_;
        flex_ = false;
        // f[0] is the flex reference point and is passed over: the first curve goes from
        // flex_start_ by f[1] and f[2] to f[3], the second from there by f[4] and f[5] to f[6].
        // The moves have carried cur_ along, so it is put back first.
        if (was_flex && flex_pts_.size() >= FLEX_POINTS) {
            const std::vector<Pt> f = flex_pts_;
            cur_ = flex_start_;
            for (int k : {1, 4}) {
                Pt a = k == 1 ? flex_start_ : f[3];
                if (!curve(f[size_t(k)].x - a.x, f[size_t(k)].y - a.y, f[size_t(k) + 1].x - f[size_t(k)].x,
                           f[size_t(k) + 1].y - f[size_t(k)].y, f[size_t(k) + 2].x - f[size_t(k) + 1].x,
                           f[size_t(k) + 2].y - f[size_t(k) + 1].y))
                    return false;
            }
        }
        // y goes in first so that two Y commands bring back x and then y, the order in which Z
        // reads them.
        ps_stack_.push_back(cur_.y);
        ps_stack_.push_back(cur_.x);
    } else if (which == 3) {
        // The charstring normally pops this number and calls it, so subroutine 3 runs in place of
        // the hint subroutine that was passed.
        ps_stack_.push_back(3);
    } else if (which > 3) {
        // Pushed from the last to the first, so the arguments 1 2 3 come back through three Y
        // commands as 1 2 3.
        for (auto it = args.rbegin(); it != args.rend(); ++it) ps_stack_.push_back(*it);
    }
    // Keeps the newest 64 values, so repeated calls cannot make the stack grow without end.
    if (ps_stack_.size() > STACK_MAX) ps_stack_.erase(ps_stack_.begin(), ps_stack_.end() - long(STACK_MAX));
    return true;
}

// One part of an accented character: the glyph of a StandardEncoding code
// drawn with the current point at `at`.
bool Interpreter::nested(int standard_code, Pt at, int depth)
{
    int index = t1_standard_index(standard_code);
    // A part the font does not define is left out, and the rest of the character is still drawn.
    if (index < 0 || !prog_.glyph_defined[size_t(index)]) return true;
    stack_.clear();
    flex_ = false;
    // Cleared before and after the part, since the accent's endchar would otherwise end the base
    // glyph at its first command.
    ended_ = false;
    cur_ = at;
    start_ = at;
    bool ok = run(prog_.glyphs[size_t(index)], depth);
    ended_ = false;
    return ok;
}

bool Interpreter::seac(int depth)
{
    // The operands are asb, adx, ady, bchar and achar; the first is not used.
    const double adx = arg(1), ady = arg(2);
    const int base = int(arg(3)), accent = int(arg(4));
    stack_.clear();
    if (!top_) return true;  // an accented character does not nest
    // While top_ is false the parts' own L and V commands are ignored, so the accented character's
    // width and the origin set by nested() stand.
    top_ = false;
    bool ok = nested(accent, {adx, ady}, depth) && nested(base, {0, 0}, depth);
    top_ = true;
    return ok;
}

// Drawing commands fall through to the shared clear at the bottom. I, J, W, X and Y return before
// it, because what they leave on the stack is still needed by the tokens that follow.
bool Interpreter::command(char c, int depth, bool* end)
{
    bool ok = true;
    switch (c) {
    case 'C':
        ok = move(0, arg(0));
        break;
    case 'N':
        ok = move(arg(0), arg(1));
        break;
    case 'O':
        ok = move(arg(0), 0);
        break;
    case 'D':
        ok = line(arg(0), arg(1));
        break;
    case 'E':
        ok = line(arg(0), 0);
        break;
    case 'F':
        ok = line(0, arg(0));
        break;
    case 'G':
        ok = curve(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
        break;
    case 'P':
        ok = curve(0, arg(0), arg(1), arg(2), arg(3), 0);
        break;
    case 'Q':
        ok = curve(arg(0), 0, arg(1), arg(2), 0, arg(3));
        break;
    case 'H':
        ok = close();
        break;
    case 'I':
        return call_subr(depth);
    // J ends just the text being run, while M sets ended_ and so ends the texts that called it as
    // well.
    case 'J':
        *end = true;
        return true;
    case 'M':
        ended_ = true;
        break;
    case 'L':
    case 'V':
        // The current point starts at 0 and not at the side bearing, which is kept apart in left
        // for the spacing. L has the width as its second operand, V as its third.
        if (top_) {
            g_->left = arg(0);
            g_->width = c == 'L' ? arg(1) : arg(2);
            cur_ = start_ = {0, 0};
        }
        break;
    case 'U':
        ok = seac(depth);
        ended_ = true;
        break;
    case 'W': {
        // The divisor is on top: 300 2 W leaves 150. Division by 0 leaves 0.
        double b = pop(), a = pop();
        stack_.push_back(b != 0 ? a / b : 0.0);
        return true;
    }
    case 'X':
        return other_subr();
    case 'Y':
        if (!ps_stack_.empty()) {
            stack_.push_back(ps_stack_.back());
            ps_stack_.pop_back();
        }
        return true;
    case 'Z':
        cur_ = {arg(0), arg(1)};
        break;
    default:
        break;  // hints, dotsection and the rest
    }
    stack_.clear();
    return ok;
}

bool Interpreter::run(const std::string& text, int depth)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t e = i;
        while (e < text.size() && text[e] != ' ') ++e;
        if (e == i) break;
        // Counted over all nested texts of the glyph, because subroutines that each call others
        // several times can multiply the work even within the nesting limit.
        if (++work_ > WORK_MAX) return fail(fconv_string(FCONV_WHY_ENDLESS));
        const char* tok = text.c_str() + i;
        const size_t len = e - i;
        i = e;
        const char c0 = tok[0];
        // A lone sign or point is no number; it matches none of the branches and is passed over.
        if (std::isdigit(uint8_t(c0)) || ((c0 == '-' || c0 == '+' || c0 == '.') && len > 1)) {
            char num[MAX_NUMBER_CHARS + 1];
            size_t n = std::min(len, size_t(MAX_NUMBER_CHARS));
            std::memcpy(num, tok, n);
            num[n] = 0;
            double v = std::strtod(num, nullptr);
            // Once 64 values are on the stack, further numbers are dropped without an error.
            if (stack_.size() < STACK_MAX && std::isfinite(v)) stack_.push_back(v);
        } else if (len == 1 && c0 >= 'A' && c0 <= 'Z') {
            bool end = false;
            if (!command(c0, depth, &end)) return false;
            // Tested after a subroutine call too, so an endchar deep inside one returns through
            // all callers with success.
            if (end || ended_) return true;
        } else if (c0 == '<' || c0 == '>') {
            stack_.clear();  // an operator the format does not know
        }
    }
    return true;
}

bool Interpreter::glyph(int name)
{
    *g_ = T1Glyph();
    g_->present = true;
    if (!run(prog_.glyphs[size_t(name)], 0)) return false;
    // Fewer than three points enclose no area. The points go but left and width stay, so the glyph
    // still takes up its space.
    if (g_->points.size() < size_t(MIN_GLYPH_POINTS)) {
        g_->points.clear();
        return true;
    }
    // Cuts toward zero, so -12.7 becomes -12.
    g_->xmin = std::trunc(xmin_);
    g_->ymin = std::trunc(ymin_);
    g_->xmax = std::trunc(xmax_);
    g_->ymax = std::trunc(ymax_);
    return true;
}

}  // namespace

int t1_decode_character(const T1Program& prog, int name, T1Glyph* out, std::string* why)
{
    // A name that is not in the table (-1) or not in the font is no error: the result is an empty
    // glyph with present false.
    if (name < 0 || name >= T1_NAMES || size_t(name) >= prog.glyphs.size() || !prog.glyph_defined[size_t(name)]) {
        *out = T1Glyph();
        return T1_OK;
    }
    std::string reason;
    Interpreter in(prog, out, &reason);
    if (in.glyph(name)) return T1_OK;
    *why = fconv_text(FCONV_WHY_GLYPH, {t1_names[name].name, reason});
    // A failed glyph keeps no half-drawn outline.
    out->points.clear();
    return T1_ERR_FONT;
}
