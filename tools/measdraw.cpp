// Dimension line geometry and drawing: where the line, its arrows, its
// extension lines and its label lie, their drawing on the window (painted,
// or inverted as rubber images), their output through the plot context's
// drawing callbacks, the marks of measuring mode, and how bound dimension
// lines follow their objects.
//
// The label is the outline of the text in a system font (fontconfig picks
// the font for the face name, FreeType gives the outline): a point font
// of the label's height in pixels on a 96-dpi screen, recorded at ten
// times that size for the output and flattened into lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/bus.h"
#include "document/object.h"
#include "document/objframe.h"
#include "platform/draw/dc.h"
#include "platform/fontsys/fontsys.h"
#include "platform/os/charset.h"
#include "platform/toolkit/drawkeep.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "tools/meas.h"
#include "tools/measdraw.h"
#include "tools/measset.h"
#include "document/doccontext.h"
#include "document/view.h"

// Where an element is drawn: the window through the toolkit (painting and
// inverting), or a drawing target (painting only).
struct MeasCanvas {
    // The window takes precedence: the drawing functions look at dc only when win is null, and
    // draw nothing when both are.
    WINDOW win = NULL_WIN;
    DrawDC* dc = nullptr;
    // Acts on a window only. Output to a drawing target ignores it, so nothing can be inverted
    // there.
    int mode = MEAS_DRAW_COPY;
    COLOR pen = 0;
    int pen_width = 1;
    COLOR brush = 0;
    bool hollow = false;  // rectangles without the brush
};

namespace {

// Degrees per radian. Elements keep their angles in degrees, so dividing by this gives what sin
// and cos need.
constexpr double kDegrees = 57.2957795131;
constexpr double kPi = 3.14159265358979323846;
// A point font's em on the screen the labels are measured for.
constexpr double kScreenDpi = 96.0;
// Output records the label at this multiple of its size.
constexpr double kOutputMagnify = 10.0;
// Chords of the label's curves stay this close to them (units of the
// recorded size: pixels, or tenths of millimetres during output).
constexpr double kCurveTolerance = 0.2;
// Pin marks are blue.
constexpr COLOR kPinColour = 0x030000FF;

// Path point types (those of the window system's paths).
enum : uint8_t { PATH_LINE = 2, PATH_CLOSE_LINE = 3, PATH_BEZIER = 4, PATH_BEZIER_CLOSE = 5, PATH_MOVE = 6 };
// pathMode bits.
enum : int { PATH_STROKE = 0x1, PATH_LABEL = 0x2 };

struct Pt {
    double x, y;
};

// Turns about the origin: (1, 0) by a quarter turn becomes (0, 1). With y up that is
// anticlockwise; in window pixels, with y down, it looks clockwise, hence the changes of sign in
// the drawing code.
Pt rotate(Pt p, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return Pt{p.x * c - p.y * s, p.x * s + p.y * c};
}

// DPoint is initialised with y before x, just as PNT takes v before h. Swapping them compiles and
// mirrors the drawing.
PNT window_point(DocContext* doc, double x, double y)
{
    const DPoint w{y, x};
    return view_world_to_window(doc, &w);
}

// Two equal points give a quarter turn, where atan2 alone would give 0, so a dimension without
// length stands upright.
double segment_angle(double dx, double dy)
{
    if (dx == 0) return dy < 0 ? -kPi / 2 : kPi / 2;
    return std::atan2(dy, dx);
}

// ---------------------------------------------------------------- canvas

// Applies the canvas's pen, brush and mode to its window.
void apply_tools(const MeasCanvas& c)
{
    if (!c.win) return;
    DRAW_CTOOLS t{};
    xvt_dwin_get_draw_ctools(c.win, &t);
    t.pen = CPEN{short(c.pen_width), PAT_SOLID, P_SOLID, c.pen};
    t.brush = CBRUSH{c.hollow ? PAT_HOLLOW : PAT_SOLID, c.brush};
    t.mode = c.mode == MEAS_DRAW_XOR ? M_XOR : M_COPY;
    xvt_dwin_set_draw_ctools(c.win, &t);
}

void canvas_polyline(MeasCanvas& c, const std::vector<PNT>& pts)
{
    if (pts.size() < 2) return;
    if (c.win) {
        apply_tools(c);
        xvt_dwin_draw_polyline(c.win, pts.data(), int(pts.size()));
    } else if (c.dc) {
        std::vector<DcPoint> d;
        for (const PNT& p : pts) d.push_back(DcPoint{p.h, p.v});
        const int n = int(d.size());
        dc_poly_polyline(c.dc, d.data(), &n, 1, false, 0, c.pen & 0xFFFFFF);
    }
}

// The counts split pts into figures in order, so their sum must equal the number of points.
void canvas_fill(MeasCanvas& c, const std::vector<PNT>& pts, const std::vector<int>& counts)
{
    if (pts.empty() || counts.empty()) return;
    if (c.win) {
        apply_tools(c);
        xvt_dwin_draw_polypolygon(c.win, pts.data(), counts.data(), int(counts.size()));
    } else if (c.dc) {
        std::vector<DcPoint> d;
        for (const PNT& p : pts) d.push_back(DcPoint{p.h, p.v});
        dc_poly_polyline(c.dc, d.data(), counts.data(), int(counts.size()), true, c.brush & 0xFFFFFF, c.pen & 0xFFFFFF);
    }
}

void canvas_rect(MeasCanvas& c, const RCT& r)
{
    if (c.win) {
        apply_tools(c);
        xvt_dwin_draw_rect(c.win, &r);
    } else if (c.dc) {
        // The right and bottom edges of an RCT are exclusive: a rectangle from 10 to 15 has its
        // corners at 10 and 14.
        const DcPoint d[4] = {
            {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
        const int n = 4;
        dc_poly_polyline(c.dc, d, &n, 1, !c.hollow, c.brush & 0xFFFFFF, c.pen & 0xFFFFFF);
    }
}

// The canvas of a context's window, clipped to its drawing area; its
// drawing tools come back when it goes.
class WindowCanvas {
  public:
    // kept_ is built before the body runs and so takes hold of the window's state before the clip
    // is changed. Without a window the canvas stays empty and get() returns null, which callers
    // must check.
    explicit WindowCanvas(DocContext* doc, int mode) : kept_(doc ? doc->window : NULL_WIN)
    {
        if (!doc || !doc->window) return;
        canvas_.win = doc->window;
        canvas_.mode = mode;
        // Within a paint the window keeps to the area being painted.
        const RCT* clip = kept_.clip();
        const RCT area = clip ? view_rect_intersect(*clip, doc->view.client_rect) : doc->view.client_rect;
        xvt_dwin_set_clip(doc->window, &area);
    }
    MeasCanvas* get() { return canvas_.win ? &canvas_ : nullptr; }

  private:
    MeasCanvas canvas_;
    XvtDrawKeep kept_;
};

// ---------------------------------------------------------------- label outline

// The faces opened for labels, by face name, until the module ends.
std::map<std::string, FontsysFace*>& faces()
{
    static std::map<std::string, FontsysFace*> f;
    return f;
}

FontsysFace* face_for(const std::string& name)
{
    auto it = faces().find(name);
    if (it != faces().end()) return it->second;
    FontsysFont font;
    FontsysFace* face = nullptr;
    if (fontsys_match(cp1252_to_utf8(name), &font)) face = fontsys_open(font);
    // A failed search is remembered as null too, so a missing font is not looked up again for
    // every label drawn. The faces belong to this map; callers must not close them.
    faces()[name] = face;
    return face;
}

// Collects the flattened figures of a glyph outline.
struct OutlinePath {
    // Parallel to types: the point of types[i] is at pts[2 * i] and pts[2 * i + 1].
    std::vector<double> pts;  // x, y pairs
    std::vector<uint8_t> types;
    // Recorded units per font unit, and the pen position at which the next glyph begins.
    double scale = 1, origin_x = 0;
    Pt at{0, 0};
    Pt start{0, 0};

    // With a scale of 0.02 and an origin of 30, the coordinates 6553600, 6553600 (100 font units
    // each) become (32, -2).
    Pt map(int64_t fx, int64_t fy) const
    {
        // 16.16 font units, y up, to the recorded size, y down.
        return Pt{origin_x + double(fx) / 65536.0 * scale, -double(fy) / 65536.0 * scale};
    }
    void move(Pt p)
    {
        pts.push_back(p.x), pts.push_back(p.y);
        types.push_back(PATH_MOVE);
        at = start = p;
    }
    void line(Pt p)
    {
        pts.push_back(p.x), pts.push_back(p.y);
        types.push_back(PATH_LINE);
        at = p;
    }
    void cubic(Pt c1, Pt c2, Pt e)
    {
        const double d = std::hypot(c1.x - at.x, c1.y - at.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                         std::hypot(e.x - c2.x, e.y - c2.y);
        // The number of chords grows with the root of the control polygon's length d: d = 20 gives
        // sqrt(20 / 0.2) = 10 chords. A curve without length still gets one, and very long ones
        // stop at 64.
        const int n = std::clamp(int(std::ceil(std::sqrt(d / kCurveTolerance))), 1, 64);
        // The start is copied because line() moves `at` with each chord.
        const Pt a = at;
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            line(Pt{u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                    u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y});
        }
    }
    void quad(Pt c, Pt e)
    {
        const Pt a = at;
        // Raises the quadratic curve to a cubic with the same shape: each control point lies two
        // thirds of the way from an end to c.
        cubic(Pt{a.x + 2.0 / 3 * (c.x - a.x), a.y + 2.0 / 3 * (c.y - a.y)},
              Pt{e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y)}, e);
    }
    void close()
    {
        if (types.empty()) return;
        // The line back to the start is added even when the figure already ends there, so each
        // closed figure finishes on its first point.
        line(start);
        types.back() = PATH_CLOSE_LINE;
    }
};

// One record of a native outline.
void add_record(OutlinePath& path, const int64_t* w, int64_t type, int64_t n)
{
    if (type == FONTSYS_LINE) {
        for (int64_t i = 0; i < n; ++i) path.line(path.map(w[2 * i], w[2 * i + 1]));
    } else if (type == FONTSYS_QSPLINE) {
        // Each point but the last is a control point, and between two neighbouring ones the curve
        // passes through their midpoint. Three points c0, c1, e give two curves: c0 to the
        // midpoint of c0 and c1, then c1 to e.
        for (int64_t i = 0; i + 1 < n; ++i) {
            const Pt c = path.map(w[2 * i], w[2 * i + 1]);
            const Pt next = path.map(w[2 * i + 2], w[2 * i + 3]);
            const Pt e = i + 2 == n ? next : Pt{(c.x + next.x) / 2, (c.y + next.y) / 2};
            path.quad(c, e);
        }
    } else if (type == FONTSYS_CSPLINE) {
        // Points are used in threes, two controls and an end; an incomplete group at the end is
        // dropped.
        for (int64_t i = 0; i + 2 < n; i += 3)
            path.cubic(path.map(w[2 * i], w[2 * i + 1]), path.map(w[2 * i + 2], w[2 * i + 3]),
                       path.map(w[2 * i + 4], w[2 * i + 5]));
    }
}

// Appends the figures of a native outline.
void add_outline(OutlinePath& path, const FontsysOutline& o)
{
    const int64_t* w = o.words.data();
    size_t i = 0;
    while (i + FONTSYS_POLYGON_WORDS <= o.length && w[i] == FONTSYS_POLYGON) {
        // The polygon's own size is raised to at least its header and cut to the outline's length,
        // so the loop moves forward each time and a wrong size cannot carry it past the data.
        const size_t end = std::min(o.length, i + size_t(std::max<int64_t>(w[i + 1], FONTSYS_POLYGON_WORDS)));
        path.move(path.map(w[i + 2], w[i + 3]));
        size_t r = i + FONTSYS_POLYGON_WORDS;
        while (r + FONTSYS_RECORD_WORDS <= end) {
            const int64_t type = w[r], n = w[r + 1];
            // The count is checked against the polygon's end before a point is read; a record that
            // does not fit ends this polygon, which is still closed.
            if (n < 0 || r + FONTSYS_RECORD_WORDS + size_t(n) * 2 > end) break;
            add_record(path, w + r + FONTSYS_RECORD_WORDS, type, n);
            r += FONTSYS_RECORD_WORDS + size_t(n) * 2;
        }
        path.close();
        i = end;
    }
}

// The outline of the text in the face at em size `em` (recorded units),
// drawn from (0, 0) to the right, y down. False when the face is missing.
bool text_outline(const std::string& face_name, const std::string& text, double em, OutlinePath* out)
{
    FontsysFace* face = face_for(face_name);
    const int32_t upem = fontsys_units_per_em(face);
    if (!face || upem <= 0) return false;
    // An em of 40 in a face with 2000 units per em gives 0.02 recorded units per font unit.
    out->scale = em / upem;
    FontsysOutline outline;
    for (unsigned char ch : text) {
        const uint32_t g = fontsys_glyph_index(face, cp1252_to_unicode(ch), ch);
        FontsysMetrics m{};
        // A glyph that cannot be loaded adds neither a figure nor an advance, and the rest of the
        // text moves up.
        if (fontsys_load_glyph(face, g, &m, &outline) != 0) continue;
        add_outline(*out, outline);
        out->origin_x += m.advance * out->scale;
    }
    // An empty text also succeeds, just without figures.
    return true;
}

// ---------------------------------------------------------------- the side test

// Whether the point lies inside the quadrilateral of the object's corner
// handles (0, 2, 4, 6): a vertical ray crosses its edges exactly once.
bool inside_corners(const DocObject* obj, double x, double y)
{
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const DPoint a = obj->handles[2 * i], b = obj->handles[(2 * i + 2) % 8];
        // Counts an edge only if its ends lie on different sides of x, with equality on one side.
        // A corner exactly at x is thus not counted twice, and vertical edges drop out, which
        // keeps the division below from having a zero divisor.
        if ((a.x <= x) == (b.x <= x)) continue;
        const double yc = a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
        if (yc > y) ++crossings;
    }
    return crossings == 1;
}

}  // namespace

// ---------------------------------------------------------------- boxes

void MeasBox::add(double h, double v)
{
    // The first point makes a box without extent; starting from the default coordinates would drag
    // them into the result.
    if (empty) {
        left = right = h, top = bottom = v;
        empty = false;
        return;
    }
    left = std::min(left, h), right = std::max(right, h);
    top = std::min(top, v), bottom = std::max(bottom, v);
}

void MeasBox::add(const MeasBox& b)
{
    if (b.empty) return;
    // Two opposite corners are enough to take in the whole box.
    add(b.left, b.top);
    add(b.right, b.bottom);
}

void MeasBox::grow(double d)
{
    // An empty box must not gain an area, or Invalidate would repaint a place where nothing was
    // drawn.
    if (empty) return;
    left -= d, top -= d, right += d, bottom += d;
}

bool MeasBox::contains(double h, double v) const
{
    // All four edges count as inside.
    return !empty && h >= left && h <= right && v >= top && v <= bottom;
}

// ---------------------------------------------------------------- element

bool CMeasurementElement::outputPass() const
{
    return owner && owner->plotPass;
}

// The scale applied to sizes that do not scale with the output: the plot
// scale when the element's flag for this output is clear.
double CMeasurementElement::outputScale() const
{
    if (!outputPass()) return 1.0;
    // One element can scale with prints but not with plots, so the flag consulted depends on which
    // job is running.
    const uint32_t flag = prn_job().active ? MEAS_SCALE_PRINT : MEAS_SCALE_PLOT;
    return (flags & flag) ? 1.0 : plot_job().params.scale;
}

// Brings bound ends, text and positions up to date; drawing and hit areas rest on its results. The
// points are turned until the line is horizontal, the shifts are applied as plain x and y offsets,
// and the result is turned back.
int CMeasurementElement::Compute()
{
    DocContext* doc = context;
    if (!doc) return -10;
    const bool output = outputPass();
    shiftFactor = 1.0;
    // A bound end follows its object's handle. If the object is not found or the pin is out of
    // range, the last coordinates stay.
    if (binding & MEAS_BOUND_START) {
        const DocObject* o = obj_find(doc, startObject);
        if (o && startPin >= 0 && startPin < 8) startX = o->handles[startPin].x, startY = o->handles[startPin].y;
    }
    if (binding & MEAS_BOUND_END) {
        const DocObject* o = obj_find(doc, endObject);
        if (o && endPin >= 0 && endPin < 8) endX = o->handles[endPin].x, endY = o->handles[endPin].y;
    }
    const double length = std::hypot(startX - endX, startY - endY);
    if (!(flags & MEAS_MANUAL_TEXT)) text = meas_format_length(length, digits);
    if (output) {
        // During output one unit is a millimetre, so the name fontPixels holds literally only on
        // the window.
        fontPixels = fontHeight;
    } else {
        const RCT r = view_world_to_window_rect(doc, DRect{fontHeight, 0, 0, 0});
        fontPixels = std::abs(double(r.bottom - r.top));
    }
    textScreenX = textScreenY = 0;
    Pt p1{startX, startY}, p2{endX, endY};
    double a = segment_angle(p2.x - p1.x, p2.y - p1.y);
    // Ordering the points from left to right keeps the label from standing upside down: from (100,
    // 0) to (0, 0) the angle becomes 0 instead of a half turn. lineStart therefore belongs to the
    // left point, which need not be the start.
    if (p2.x < p1.x) {
        std::swap(p1, p2);
        a = segment_angle(p2.x - p1.x, p2.y - p1.y);
    }
    textAngle = 0;
    // After this both points have the same y. For (0, 0) and (30, 40) they become (0, 0) and (50,
    // 0), up to rounding.
    const Pt q1 = rotate(p1, -a), q2 = rotate(p2, -a);
    double sign = 1;
    // Only a dimension with both ends on one object is flipped. If the middle of the moved line
    // would fall inside that object, sign puts it on the other side: a shift of 10 then acts as
    // -10.
    if ((binding & (MEAS_BOUND_START | MEAS_BOUND_END)) && startObject == endObject && !(flags & MEAS_NO_FLIP)) {
        const DocObject* o = obj_find(doc, startObject);
        const Pt mid = rotate(Pt{(q1.x + q2.x) / 2, (q1.y + q2.y) / 2 + lineShift * shiftFactor}, a);
        if (o && inside_corners(o, mid.x, mid.y)) sign = -1;
    }
    // The label's centre lies one font height beyond the line: with a shift of 10 and a height of
    // 3 it is 13 from the points, or -13 when flipped. The text's own displacement is not
    // mirrored.
    const Pt t{(q1.x + q2.x) / 2 + textShiftX,
               (q1.y + q2.y) / 2 + sign * (lineShift * shiftFactor + fontHeight) + textShiftY};
    lineSign = sign;
    const Pt e1 = rotate(Pt{q1.x, q1.y + sign * lineShift}, a);
    const Pt e2 = rotate(Pt{q2.x, q2.y + sign * lineShift}, a);
    const Pt tw = rotate(t, a);
    textX = tw.x, textY = tw.y;
    angle = a * kDegrees;
    textAngle = angle;
    if (output) {
        // Output works in the document's coordinates, so nothing is converted and the factor per
        // millimetre is 1.
        lineStartX = e1.x, lineStartY = e1.y, lineEndX = e2.x, lineEndY = e2.y;
        textScreenX = textX, textScreenY = textY;
        pixelsPerMmX = pixelsPerMmY = 1;
        startGrip[0] = int32_t(startX), startGrip[1] = int32_t(startY);
        endGrip[0] = int32_t(endX), endGrip[1] = int32_t(endY);
    } else {
        const PNT w1 = window_point(doc, e1.x, e1.y), w2 = window_point(doc, e2.x, e2.y);
        const PNT wt = window_point(doc, textX, textY);
        lineStartX = w1.h, lineStartY = w1.v, lineEndX = w2.h, lineEndY = w2.v;
        textScreenX = wt.h, textScreenY = wt.v;
        // Window coordinates are whole pixels, so a square of 1000 mm is measured: at 2.345 pixels
        // per millimetre it yields 2345, while a single millimetre would yield 2.
        const RCT k = view_world_to_window_rect(doc, DRect{1000, 0, 0, 1000});
        pixelsPerMmX = (k.right - k.left) * 0.001;
        pixelsPerMmY = (k.bottom - k.top) * 0.001;
        const PNT s = window_point(doc, startX, startY), e = window_point(doc, endX, endY);
        startGrip[0] = s.h, startGrip[1] = s.v;
        endGrip[0] = e.h, endGrip[1] = e.v;
    }
    // The middle of the drawn line, where it can be gripped, not the middle of the measured
    // points.
    lineGrip[0] = int32_t(lineStartX + lineEndX) >> 1;
    lineGrip[1] = int32_t(lineStartY + lineEndY) >> 1;
    textGrip[0] = int32_t(textScreenX), textGrip[1] = int32_t(textScreenY);
    return 0;
}

// Builds the text's outline, centres and turns it about the text position, and records its box in
// textBox. It relies on the font size, angle and position that Compute has just set.
int CMeasurementElement::DrawLabel(MeasCanvas* dc, int mode, bool measureOnly)
{
    if (!context) return -10;
    const bool output = outputPass();
    const double u = output ? kOutputMagnify : 1.0;
    const double s = output ? fontPixels * outputScale() : fontPixels;
    // The size is cut to tenths of a point. On the window 12.37 becomes 12.3; for output 3.456 is
    // first magnified to 34.56 and cut to 34.5, so less precision is lost.
    const double points = std::trunc(s * 10 * u) / 10;  // the font's size in points
    OutlinePath path;
    // With 96 dots and 72 points to the inch, a size of 15 gives an em of 20. A missing face
    // returns here, before textBox is touched.
    if (!text_outline(fontName, text, points * kScreenDpi / 72.0, &path)) return -30;
    textBox = MeasBox{};
    const size_t n = path.types.size();
    // An empty text or one made only of blanks has no figures; its box stays empty and that is no
    // error.
    if (n == 0) return 0;
    // Takes the output magnification out again; on the window u is 1.
    for (double& v : path.pts) v /= u;
    MeasBox raw;
    for (size_t i = 0; i < n; ++i) raw.add(path.pts[2 * i], path.pts[2 * i + 1]);
    // The middle of the outline's own box goes onto the text position, so letters with descenders
    // shift the baseline slightly.
    const Pt c{(raw.left + raw.right) / 2, (raw.top + raw.bottom) / 2};
    // The outline has y pointing down, so the angle is negated. For output OutputPath mirrors the
    // label, which turns it the right way again.
    const double turn = -textAngle / kDegrees;
    for (size_t i = 0; i < n; ++i) {
        const Pt p = rotate(Pt{path.pts[2 * i] - c.x, path.pts[2 * i + 1] - c.y}, turn);
        path.pts[2 * i] = p.x + textScreenX;
        path.pts[2 * i + 1] = p.y + textScreenY;
        textBox.add(path.pts[2 * i], path.pts[2 * i + 1]);
    }
    // The box is complete by now, so measuring can stop before anything is drawn.
    if (measureOnly || (flags & MEAS_GEOMETRY_ONLY)) return 0;
    if (dc) {
        dc->mode = mode;
        dc->pen = dc->brush = textColor;
        dc->pen_width = 1;
    }
    return DrawPath(dc, path.pts.data(), path.types.data(), int(n), output ? PATH_LABEL : 0);
}

// The one way out for labels, lines and arrows: during a plot to the plot context's callbacks,
// otherwise as pixels to the canvas, which must then exist.
int CMeasurementElement::DrawPath(MeasCanvas* dc, const double* pts, const uint8_t* types, int count, int pathMode)
{
    if (outputPass()) return OutputPath(pts, types, count, pathMode);
    if (!dc) return -30;
    std::vector<PNT> all;
    std::vector<int> counts;
    auto point = [&](double h, double v) {
        // Takes horizontal before vertical, but PNT stores v first. Clamping keeps points far
        // outside the window within the range of its coordinates.
        all.push_back(PNT{view_clamp_coord(v), view_clamp_coord(h)});
        ++counts.back();
    };
    for (int i = 0; i < count; ++i) {
        const uint8_t t = types[i];
        // A path that does not begin with a move still gets a first figure, since point() needs a
        // count to add to.
        if (t == PATH_MOVE || counts.empty()) counts.push_back(0);
        if (t == PATH_MOVE || t == PATH_LINE || t == PATH_CLOSE_LINE) {
            point(pts[2 * i], pts[2 * i + 1]);
        } else if ((t == PATH_BEZIER || t == PATH_BEZIER_CLOSE) && i + 2 < count && !all.empty()) {
            const PNT a = all.back();
            for (int k = 1; k <= 16; ++k) {
                const double q = k / 16.0, r = 1 - q;
                point(r * r * r * a.h + 3 * r * r * q * pts[2 * i] + 3 * r * q * q * pts[2 * i + 2] +
                          q * q * q * pts[2 * i + 4],
                      r * r * r * a.v + 3 * r * r * q * pts[2 * i + 1] + 3 * r * q * q * pts[2 * i + 3] +
                          q * q * q * pts[2 * i + 5]);
            }
            // The curve used three points; the loop's own step covers the third.
            i += 2;
        }
    }
    if (pathMode & PATH_STROKE) {
        size_t at = 0;
        for (int n : counts) {
            std::vector<PNT> figure(all.begin() + long(at), all.begin() + long(at + size_t(n)));
            // Figures of three or more points are closed by repeating the first one; a plain line
            // of two points stays open.
            if (figure.size() > 2) figure.push_back(figure.front());
            canvas_polyline(*dc, figure);
            at += size_t(n);
        }
    } else {
        // All figures go in one call, so the inner outline of a letter is filled together with its
        // outer one and not painted over it separately.
        canvas_fill(*dc, all, counts);
    }
    return 0;
}

// Sends a path through the plot context's callbacks in a fixed order: object_begin, path_out, then
// move_to and draw_to for each figure, and after_path last. Each callback may be null and is then
// skipped.
int CMeasurementElement::OutputPath(const double* pts, const uint8_t* types, int count, int pathMode)
{
    DocContext* doc = context;
    if (!doc) return -10;
    double top = 0, bottom = 0;
    if ((pathMode & PATH_LABEL) && count > 0) {
        // DrawLabel delivers y pointing down while the document's y points up, so a label is
        // mirrored within its own height: with top 10 and bottom 14, a point at 11 goes to 13.
        // Lines and arrows are already in document coordinates.
        top = bottom = pts[1];
        for (int i = 0; i < count; ++i) top = std::min(top, pts[2 * i + 1]), bottom = std::max(bottom, pts[2 * i + 1]);
    }
    auto y_of = [&](int i) { return (pathMode & PATH_LABEL) ? top + bottom - pts[2 * i + 1] : pts[2 * i + 1]; };
    if (doc->draw.object_begin) doc->draw.object_begin(doc, nullptr);
    if (doc->draw.path_out) doc->draw.path_out(doc, nullptr, plot_job().desc.def_tool);
    const uint32_t kept_flags = plot_job().params.flags;
    // Set for the length of this path, except while printing. Afterwards only this bit is put
    // back, so changes the callbacks make to other bits remain.
    if (!prn_job().active) plot_job().params.flags |= PPF_SCALED;
    bool open = false;
    PathPoint first{PT_CLOSE, 0, 0};
    auto close_figure = [&] {
        // Each figure, a single line included, ends with a PT_CLOSE point back at its start.
        if (open && doc->draw.draw_to) doc->draw.draw_to(doc, &first);
        open = false;
    };
    for (int i = 0; i < count; ++i) {
        const PathPoint p{0, pts[2 * i], y_of(i)};
        switch (types[i]) {
        case PATH_MOVE:
            close_figure();
            first = PathPoint{PT_CLOSE, p.x, p.y};
            if (doc->draw.move_to) {
                const PathPoint m{PT_MOVE, p.x, p.y};
                doc->draw.move_to(doc, &m);
            }
            open = true;
            break;
        case PATH_LINE:
        case PATH_CLOSE_LINE:
            if (doc->draw.draw_to) {
                const PathPoint d{PT_LINE, p.x, p.y};
                doc->draw.draw_to(doc, &d);
            }
            break;
        case PATH_BEZIER:
        case PATH_BEZIER_CLOSE:
            if (i + 2 < count && doc->draw.draw_to) {
                // A curve is replaced by a straight line to its end point. Labels are not
                // affected, as their curves were flattened when the outline was collected.
                const PathPoint d{PT_LINE, pts[2 * (i + 2)], y_of(i + 2)};
                doc->draw.draw_to(doc, &d);
            }
            i += 2;
            break;
        default:
            break;
        }
    }
    // No further move follows the last figure, so it has to be closed here.
    close_figure();
    plot_job().params.flags = (plot_job().params.flags & ~uint32_t(PPF_SCALED)) | (kept_flags & PPF_SCALED);
    if (doc->draw.after_path && owner) {
        if (!owner->outputObject) {
            // A frame object of the plot context for the output's own
            // bookkeeping, not linked into the context's list.
            DocObject* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
            if (o) {
                o->type = OBJ_FRAME;
                o->doc = doc;
                o->width_factor = 1.0;
            }
            // Kept in the set so that one object serves all paths of a plot. It comes from calloc,
            // and meas_plot releases it with free afterwards.
            owner->outputObject = o;
        }
        if (owner->outputObject) doc->draw.after_path(doc, owner->outputObject);
    }
    return 0;
}

// Runs Compute, then draws label, line, arrows and extension lines while collecting their extent
// in screenBox. With measureOnly the box is built in the same way but nothing is drawn, which is
// what Invalidate relies on.
int CMeasurementElement::Draw(MeasCanvas* dc, int mode, bool measureOnly)
{
    const int computed = Compute();
    if (computed < 0) return computed;
    const bool output = outputPass();
    // Declared outside the block so that the window's tools and clip are given back only when the
    // whole element is drawn.
    std::unique_ptr<WindowCanvas> own;
    if (!dc && !output && !measureOnly) {
        own = std::make_unique<WindowCanvas>(context, mode);
        dc = own->get();
        if (!dc) return -30;
    }
    screenBox = MeasBox{};
    // A label that cannot be drawn, for instance for lack of a font, does not stop the lines; it
    // is just left out of the box.
    if (DrawLabel(dc, mode, measureOnly) == 0) screenBox = textBox;
    const bool paint = !measureOnly && !(flags & MEAS_GEOMETRY_ONLY);
    const double k = pixelsPerMmX;
    const double s = output ? -1 : 1;
    // Window y points down and document y points up, so a line rising at 30 degrees needs -30 on
    // the window and +30 for output.
    const double phi = -angle * s / kDegrees;
    const double length = std::hypot(startX - endX, startY - endY);
    auto set_line_tools = [&](int width) {
        if (!dc) return;
        dc->mode = mode;
        dc->pen = dc->brush = lineColor;
        dc->pen_width = width;
    };
    const Pt ls{lineStartX, lineStartY}, le{lineEndX, lineEndY};
    const uint8_t line_types[3] = {PATH_MOVE, PATH_LINE, PATH_LINE};
    if (paint) {
        set_line_tools(2);
        const double line[4] = {ls.x, ls.y, le.x, le.y};
        DrawPath(dc, line, line_types, 2, PATH_STROKE);
    }
    screenBox.add(ls.x, ls.y);
    screenBox.add(le.x, le.y);
    const double o = outputScale();
    auto place = [&](Pt p, double turn, Pt at) {
        const Pt r = rotate(p, turn);
        return Pt{r.x + at.x, r.y + at.y};
    };
    // Arrows are drawn only if both fit with more than a millimetre to spare: at a width of 6 the
    // measured length must exceed 13.
    if (arrowWidth * 2 + 1 < length) {
        // The tip is at the origin and the body runs along the line. The far end is turned by half
        // a turn, so both bodies lie between the ends.
        const Pt tri[3] = {
            {0, 0}, {arrowWidth * k * o, arrowHeight / 2 * k * o}, {arrowWidth * k * o, -arrowHeight / 2 * k * o}};
        for (int end = 0; end < 2; ++end) {
            double pts[6];
            for (int i = 0; i < 3; ++i) {
                const Pt p = place(tri[i], phi + end * kPi, end ? le : ls);
                pts[2 * i] = p.x, pts[2 * i + 1] = p.y;
                screenBox.add(p.x, p.y);
            }
            if (paint) {
                set_line_tools(2);
                DrawPath(dc, pts, line_types, 3, 0);
            }
        }
    }
    // The extension lines run from the measured points to the overshoot
    // beyond the line, on whichever side of the points the line lies (a
    // line moved below its points, or flipped away from its object, too);
    // without a shift they cross the line by the overshoot.
    const double shift = lineSign * lineShift;
    // With a shift of 10 and an overshoot of 2, the extension runs from 10 on the points' side of
    // the line to 2 beyond it. With a shift of -10 both directions change round; with 0 it reaches
    // 2 to either side.
    const double reach = shift != 0 ? shift : extensionOvershoot;
    const double beyond = shift < 0 ? -1 : 1;
    for (int end = 0; end < 2; ++end) {
        const Pt a = place(Pt{0, k * reach * s}, phi, end ? le : ls);
        const Pt b = place(Pt{0, -k * extensionOvershoot * beyond * s}, phi, end ? le : ls);
        screenBox.add(a.x, a.y);
        screenBox.add(b.x, b.y);
        if (paint) {
            set_line_tools(2);
            const double pts[4] = {a.x, a.y, b.x, b.y};
            DrawPath(dc, pts, line_types, 2, PATH_STROKE);
        }
    }
    // The box was built from the middle of the strokes, and the pen is two pixels wide.
    screenBox.grow(2);
    // Grips are inverted whatever mode the element is drawn in, so that drawing them again removes
    // them.
    if (flags & MEAS_SELECTED) DrawGrips(dc, MEAS_DRAW_XOR, measureOnly);
    return 0;
}

int CMeasurementElement::DrawGrips(MeasCanvas* dc, int mode, bool measureOnly)
{
    const int32_t* grips[4] = {startGrip, endGrip, textGrip, lineGrip};
    RCT squares[4];
    for (int i = 0; i < 4; ++i)
        squares[i] = RCT{short(grips[i][1] - MEAS_GRIP_HALF), short(grips[i][0] - MEAS_GRIP_HALF),
                         short(grips[i][1] + MEAS_GRIP_HALF + 1), short(grips[i][0] + MEAS_GRIP_HALF + 1)};
    if (measureOnly) {
        for (const RCT& r : squares) {
            screenBox.add(r.left, r.top);
            screenBox.add(r.right, r.bottom);
        }
        return 0;
    }
    if ((flags & MEAS_GEOMETRY_ONLY) || outputPass() || !(flags & MEAS_SELECTED)) return 0;
    // A canvas over a drawing target cannot invert, so pictures of the document get no grips.
    if (dc && !dc->win) return 0;  // grips are inverted on the window only
    std::unique_ptr<WindowCanvas> own;
    if (!dc) {
        own = std::make_unique<WindowCanvas>(context, mode);
        dc = own->get();
        if (!dc) return -30;
    }
    dc->mode = mode;
    dc->pen = dc->brush = gripColor;
    dc->pen_width = 1;
    for (const RCT& r : squares) canvas_rect(*dc, r);
    return 0;
}

// Bit 1 repaints the area last recorded, bit 4 the area the element takes up now, and bit 2 both.
// Use 2 after a move, or the old image stays behind.
int CMeasurementElement::Invalidate(int flags_)
{
    DocContext* doc = context;
    if (!doc) return -10;
    if (!doc->window) return -20;
    auto invalidate = [&](const MeasBox& b) {
        if (b.empty) return;
        RCT r{view_clamp_coord(b.top - 1), view_clamp_coord(b.left - 1), view_clamp_coord(b.bottom + 2),
              view_clamp_coord(b.right + 2)};
        xvt_dwin_invalidate_rect(doc->window, &r);
    };
    // Must come before the measuring below, which overwrites screenBox with the new area.
    if (flags_ & 0x3) invalidate(screenBox);
    if (flags_ & 0x6) {
        // Measuring runs Compute, so this also moves bound ends to their objects' present handles.
        const int code = Draw(nullptr, MEAS_DRAW_COPY, true);
        if (code < 0) return code;
        if (this->flags & MEAS_SELECTED) DrawGrips(nullptr, MEAS_DRAW_XOR, true);
        invalidate(screenBox);
    }
    return 0;
}

// ---------------------------------------------------------------- set

int CMeasurements::DrawAll(MeasCanvas* dc, int mode)
{
    // The marks go straight to the context's window, not to dc. Callers drawing elsewhere
    // therefore take the pin list away or set plotPass first.
    DrawPinMarks();
    for (CMeasurementElement* e : list->items) e->Draw(dc, mode, false);
    return 0;
}

int CMeasurements::InvalidateAll()
{
    for (CMeasurementElement* e : list->items) e->Invalidate(4);
    return 0;
}

int CMeasurements::DrawPinMarks()
{
    // A pin list exists only while there are marks to show, and a plot never gets them.
    if (!pins || !context || plotPass) return 0;
    WindowCanvas wc(context, MEAS_DRAW_XOR);
    MeasCanvas* c = wc.get();
    if (!c) return -30;
    c->pen = c->brush = kPinColour;
    c->pen_width = 1;
    for (const CObjectPinPointsInfo& p : *pins) {
        const PNT w = window_point(context, p.x, p.y);
        // End points exclusive: a cross of seven pixels each way.
        canvas_polyline(*c, {PNT{w.v, short(w.h - 3)}, PNT{w.v, short(w.h + 3)}});
        canvas_polyline(*c, {PNT{short(w.v - 3), w.h}, PNT{short(w.v + 3), w.h}});
    }
    return 0;
}

// The square is inverted, so a second call for the same pin removes it, provided that the view and
// the pin list have not changed in between.
int CMeasurements::ToggleSnapMark(DocContext* doc, int pin)
{
    if (!doc) return -10;
    if (!pins) return -20;
    if (pin < 0 || pin >= int(pins->size())) return -30;
    WindowCanvas wc(doc, MEAS_DRAW_XOR);
    MeasCanvas* c = wc.get();
    if (!c) return -40;
    c->pen = kPinColour;
    c->pen_width = 1;
    c->hollow = true;
    const CObjectPinPointsInfo& p = (*pins)[size_t(pin)];
    const PNT w = window_point(doc, p.x, p.y);
    // Eleven pixels each way, centred on the pin: from 5 before it up to, but not including, 6
    // after it.
    canvas_rect(*c, RCT{short(w.v - 5), short(w.h - 5), short(w.v + 6), short(w.h + 6)});
    return 0;
}

// Points the set, both its lists and all their elements to a context and makes itself that
// context's set. Plotting uses this to lend the set to another context; the previous one is not
// altered.
int CMeasurements::Bind(DocContext* doc)
{
    context = doc;
    list->context = doc;
    selection->context = doc;
    for (CMeasurementElement* e : list->items) e->context = doc, e->owner = this;
    for (CMeasurementElement* e : selection->items) e->context = doc, e->owner = this;
    if (doc) doc->measurements = this;
    return 0;
}

namespace {

void remove_pins_of(CObjectPinPointsInfoArray* pins, int32_t id)
{
    if (!pins) return;
    pins->erase(
        std::remove_if(pins->begin(), pins->end(), [id](const CObjectPinPointsInfo& p) { return p.object == id; }),
        pins->end());
}

bool bound_to(const CMeasurementElement* e, int32_t id)
{
    // The object id counts only while the matching bit is set; an unbound end may still hold an
    // old id.
    return ((e->binding & MEAS_BOUND_START) && e->startObject == id) ||
           ((e->binding & MEAS_BOUND_END) && e->endObject == id);
}

}  // namespace

// Call this once the object's handles are up to date. Its pins are removed and appended again, so
// they move to the end of the list and earlier pin indices no longer hold; a hidden object gets
// none back.
int CMeasurements::RefreshObject(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    if (!obj) return -20;
    if (pins) {
        remove_pins_of(pins, obj->id);
        meas_append_pins(pins, obj);
    }
    return InvalidateBound(doc, obj);
}

int CMeasurements::InvalidateBound(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    if (!obj) return -20;
    for (int i = list->size() - 1; i >= 0; --i)
        if (bound_to(list->at(i), obj->id)) list->at(i)->Invalidate(2);
    return 0;
}

int CMeasurements::RemoveBound(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    if (!obj) return -20;
    // Runs from the end because elements are removed on the way, which shifts those behind the
    // removed one.
    for (int i = list->size() - 1; i >= 0; --i) {
        CMeasurementElement* e = list->at(i);
        if (!bound_to(e, obj->id)) continue;
        e->Invalidate(4);
        // Not left behind in the selection or as the element being edited.
        const int s = selection->Find(e);
        if (s >= 0) selection->RemoveAt(s);
        // The editing state is reset with the element, or a running drag would go on using a
        // deleted one.
        if (editElement == e) editElement = nullptr, dragging = 0, dragGrip = -1;
        list->RemoveAt(i);
        delete e;
    }
    // Positions in the list may have changed, so a remembered hit could now name another line.
    hitIndex = -1;
    remove_pins_of(pins, obj->id);
    return 0;
}

// ---------------------------------------------------------------- helpers

std::string meas_format_length(double length, int32_t digits)
{
    // Room for the longest result: a double has up to 309 digits before the point, and with 15
    // decimals, point and sign that makes 326 characters.
    char buf[400];
    if (digits == 0) {
        // Without decimals the length is cut, not rounded: 12.9 gives "12", whereas one decimal
        // turns 12.96 into "13.0". The clamp keeps huge lengths within an int.
        std::snprintf(buf, sizeof buf, "%d", int(std::clamp(length, -2147483647.0, 2147483647.0)));
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", int(std::clamp(digits, 0, 15)), length);
    }
    return buf;
}

void meas_append_pins(CObjectPinPointsInfoArray* pins, const DocObject* obj)
{
    if (!pins || !obj || (obj->flags & (OBJF_MEMBER | OBJF_HIDDEN))) return;
    for (int i = 0; i < 8; ++i) {
        CObjectPinPointsInfo p;
        // The pin number is the handle's index; Compute uses the same numbering to find a bound
        // end's position.
        p.pin = i;
        p.object = obj->id;
        p.x = obj->handles[i].x;
        p.y = obj->handles[i].y;
        pins->push_back(p);
    }
}

void meas_draw_exit()
{
    for (auto& f : faces())
        if (f.second) fontsys_close(f.second);
    // The closed pointers must not stay in the map; once it is empty, a later label opens its face
    // afresh.
    faces().clear();
}

// ---------------------------------------------------------------- bus reactions

int meas_paint(void* record)
{
    auto* rec = static_cast<DrawEventRecord*>(record);
    DocContext* doc = rec ? rec->doc : nullptr;
    if (!doc) return -10;
    CMeasurements* set = doc->measurements;
    if (!set) return -20;
    if (!(doc->view_flags & VIEW_DIMENSIONS)) return -30;
    if ((doc->view_flags & VIEW_BITMAP) && doc->draw_dc) {
        // A picture of the document: the marks of measuring mode stay on
        // the window.
        MeasCanvas c;
        c.dc = doc->draw_dc;
        // DrawPinMarks does nothing without a list, so the list is set aside for this one drawing
        // and put back before returning.
        CObjectPinPointsInfoArray* pins = set->pins;
        set->pins = nullptr;
        const int code = set->DrawAll(&c, MEAS_DRAW_COPY);
        set->pins = pins;
        return code;
    }
    if (!doc->window) return -40;
    // One canvas serves all elements, so the window's state is saved and restored once per paint.
    WindowCanvas wc(doc, MEAS_DRAW_COPY);
    if (!wc.get()) return -50;
    return set->DrawAll(wc.get(), MEAS_DRAW_COPY);
}

namespace {

// The dimension lines a plot of the document draws: 0 and *set, or why
// none (-10 no document, -20 no lines, -30 the plot shows none).
int plotted_set(DocContext* ctx, CMeasurements** set)
{
    if (!ctx) return -10;
    *set = ctx->measurements;
    if (!*set) return -20;
    if (!plot_job().params.dimension_display) return -30;
    return 0;
}

}  // namespace

int meas_plot(void* record)
{
    auto* rec = static_cast<OutputEventRecord*>(record);
    DocContext* ctx = rec ? rec->doc : nullptr;
    CMeasurements* set = nullptr;
    if (const int rc = plotted_set(ctx, &set)) return rc;
    // Remembered because Bind replaces it; the set must be back with its own window before that is
    // painted or edited again.
    DocContext* home = set->context;
    set->Bind(ctx);
    // Switches every element from window pixels to document coordinates and the output callbacks,
    // so no canvas is needed. It is cleared before the set goes home, or the next paint would be
    // sent to the plotter.
    set->plotPass = 1;
    set->DrawAll(nullptr, MEAS_DRAW_COPY);
    set->plotPass = 0;
    set->Bind(home);
    if (set->outputObject) {
        std::free(set->outputObject);
        set->outputObject = nullptr;
    }
    return 0;
}

int meas_plot_preview(void* record)
{
    auto* rec = static_cast<DrawEventRecord*>(record);
    DocContext* ctx = rec ? rec->doc : nullptr;
    CMeasurements* set = nullptr;
    if (const int rc = plotted_set(ctx, &set)) return rc;
    // A preview that shows no objects shows no dimension lines either.
    if (!plot_job().show_objects) return -40;
    DocContext* home = set->context;
    // The pin marks belong to the document window, not to the preview.
    CObjectPinPointsInfoArray* pins = set->pins;
    set->pins = nullptr;
    set->Bind(ctx);
    // plotPass stays 0, so the elements are drawn in pixels on the preview's window, each through
    // a canvas of its own.
    set->DrawAll(nullptr, MEAS_DRAW_COPY);
    set->Bind(home);
    set->pins = pins;
    return 0;
}
