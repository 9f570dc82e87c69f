// The font preview: a logo's stored picture where it has one; else the
// sample's box from the glyph extents, the sample laid out into points at
// the scale that fills the control, filled.
#include "fonts/fontpreview.h"

#include "fonts/glyph.h"
#include "geometry/geom.h"
#include "platform/draw/dc.h"
#include "render/bitmaps/bmpimage.h"
#include "render/draw.h"
#include "text/textdlg.h"
#include "text/textlayout.h"

#include <cairo.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;

// An empty box holds inverted bounds, left at DBL_MAX and right at -DBL_MAX, so the first add sets
// all four sides, and a box that was never added to has width and height 0.
struct Box {
    double left = DBL_MAX, top = DBL_MAX, right = -DBL_MAX, bottom = -DBL_MAX;
    void add(double x0, double y0, double x1, double y1)
    {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
    double width() const { return right > left ? right - left : 0.0; }
    double height() const { return bottom > top ? bottom - top : 0.0; }
};

// A logo's stored picture, as every preview area shows a picture: fitted
// into the rectangle shrunk by 2 pixels on white, crossed when it cannot
// be read.
void draw_stored_picture(DrawDC* dc, const RCT& r, FontHandle* h)
{
    cairo_t* cr = dc_open_cairo(dc);
    if (!cr) return;
    const ImageHandle image = font_get_preview(h);
    cairo_translate(cr, r.left, r.top);
    bmp_draw_preview(cr, r.right - r.left, r.bottom - r.top, image, 0);
    cairo_destroy(cr);
    if (image >= 0) bmp_free(image);
    // The picture was painted through cairo, so the context is told which rectangle changed.
    dc_changed(dc, r.left, r.top, r.right, r.bottom);
}

}  // namespace

int font_draw_preview(WINDOW win, int16_t, int id, FontHandle* h, const char* sample, int kind)
{
    WINDOW ctl = win ? xvt_win_get_ctl(win, id) : NULL_WIN;
    if (!h || !ctl) return 0;
    RCT r;
    xvt_vobj_get_outer_rect(ctl, &r);
    // The context belongs to the window, not to the control; r alone places the drawing over the
    // control.
    DrawDC* dc = dc_for_window(win);
    if (!dc) return 0;
    font_draw_preview_dc(dc, r, h, sample, kind);
    dc_free(dc);
    return 0;
}

int font_draw_preview_dc(DrawDC* dc, const RCT& r, FontHandle* h, const char* sample, int kind)
{
    if (!h || !dc) return 0;
    if (font_has_preview(h)) {
        draw_stored_picture(dc, r, h);
        return 0;
    }
    const double units = text_font_units(h);
    if (units == 0) return 0;
    std::string s = sample && sample[0] ? sample : "Aa";
    Box box;
    int32_t total = 0;
    size_t n = 0;
    for (;;) {
        n = (kind == 2 || kind == 3) ? 1 : s.size();
        box = Box{};
        total = 0;
        double pen = 0;
        for (size_t i = 0; i < n; ++i) {
            GlyphInfo g{};
            if (text_glyph_info(h, s.c_str() + i, &g)) {
                // Extents are divided by units and y is turned to grow downwards: with 1000 units,
                // xmin 50, xmax 650, ymin 0, ymax 700 and pen 0, the box is 0.05, -0.7, 0.65, 0.
                box.add(g.xmin / units + pen, -g.ymax / units, g.xmax / units + pen, -g.ymin / units);
                pen += g.advance / units;
                total += g.point_count;
            }
            if (i + 1 < n) pen += text_pair_spacing(h, s.c_str() + i, s.c_str() + i + 1) / units;
        }
        if (box.width() >= 0.01 && box.height() >= 0.01) break;
        // 'Z' is the last try, which ends the search in a font whose capitals have no extent.
        if (s[0] == 'Z' || s.empty()) return 0;
        s[0] = char(s[0] + 1);
        if (s.size() > 1) s[1] = char(s[1] + 1);
    }
    const double cw = r.right - r.left, ch = r.bottom - r.top;
    // The tighter direction decides, with 4 pixels kept free across and 10 down: a 104 by 60
    // control and a 2.0 by 0.5 box give min(50, 100) = 50.
    const double scale = std::min((cw - 4) / box.width(), (ch - 10) / box.height());
    // The negated test also catches NaN, and a control under 4 pixels wide gives a negative scale.
    // Nothing is painted yet, so the control keeps what it showed.
    if (!(scale > 0) || total <= 0) return 0;
    std::vector<DrawPoint6> pts(size_t(total) * 4);
    int32_t count = 0;
    text_layout_sample(h, s.c_str(), int32_t(n), scale, 2, pts.data(), int32_t(pts.size()), &count);
    // The picture's box (y grows downwards on the screen).
    Box pic;
    for (int32_t i = 0; i < count; ++i)
        pic.add(pts[size_t(i)].x, -pts[size_t(i)].y, pts[size_t(i)].x, -pts[size_t(i)].y);
    // Centres the points as laid out: with r.left 10, cw 104, pic.width 60 and pic.left 5 the
    // offset is 10 + 22 - 5 = 27. A picture wider than the control starts at its left edge.
    const double off_h = r.left + std::max(0.0, (cw - pic.width()) / 2) - pic.left;
    const double off_v = r.top + std::max(0.0, (ch - pic.height()) / 2) - pic.top;
    std::vector<DcPoint> out;
    std::vector<int> counts;
    for (int32_t i = 0; i < count; ++i) {
        const DrawPoint6& p = pts[size_t(i)];
        // Each move opens a new contour, so contours of 4 and 3 points give counts {4, 3}; the
        // empty test covers a first point that is no move.
        if (p.code == PT_MOVE || counts.empty()) counts.push_back(0);
        out.push_back(DcPoint{int32_t(p.x + off_h), int32_t(-p.y + off_v)});
        ++counts.back();
    }
    const DcPoint back[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    const int four = 4;
    dc_poly_polyline(dc, back, &four, 1, true, WHITE, WHITE);
    if (!counts.empty()) dc_poly_polyline(dc, out.data(), counts.data(), int(counts.size()), true, BLACK, BLACK);
    return 0;
}
