// The PostScript writer: colour lines, clip rectangles, path operators and
// image blocks, written line by line through the bound send hook.
#include "plot/print/psout.h"

#include "core/bus.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "render/outservice.h"
#include "render/bitmaps/bmpimage.h"
#include "plot/print/print.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The code of the point a flush keeps when a path goes on in the next
// flush: the device already stands there, so it writes nothing.
constexpr int32_t PS_CONTINUE = -1;

// The driver's send on the plotter's channel: text lines with length 0,
// binary blocks with their length.
int send_text(const char* text)
{
    if (!plot_job().hooks.drv_send) return 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, text, 0);
}

int send_bytes(const void* data, int32_t length)
{
    // A length of 0 marks text for the hook, so an empty block must not reach it; it would be read
    // as a text line.
    if (!plot_job().hooks.drv_send || length <= 0) return 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, static_cast<const char*>(data), length);
}

int sendf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int sendf(const char* fmt, ...)
{
    // A formatted line holds at most 255 characters and anything beyond is cut, so long data such
    // as image rows goes straight through send_text or send_bytes.
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0) return 0;
    return send_text(line);
}

// The world value on the output grid (no offset), as the clip snaps it.
double snap(double v, double grid)
{
    // A grid of zero or less leaves the value as it is and avoids the division. Otherwise it goes
    // to the nearest grid step: 2.6 on a grid of 0.25 is 10.4 steps, plus 0.5 floored to 10, which
    // gives 2.5.
    if (!(grid > 0)) return v;
    return std::floor(v / grid + 0.5) * grid;
}

bool filled(const DocObject* obj)
{
    return prn_job().record && prn_job().record->fill && obj && !(obj->flags & OBJF_NOFILL);
}

}  // namespace

// ---------------------------------------------------------------- objects

namespace {
struct PsObjectRecord {
    int32_t tag;  // MSGREC_OUTPUT
    int32_t size;
    int32_t value;
    DocObject* obj;
};

// The record is a local, so its address is valid only until this function returns.
int broadcast_object(uint32_t code, int32_t value, DocObject* obj)
{
    PsObjectRecord rec{MSGREC_OUTPUT, int32_t(sizeof(PsObjectRecord)), value, obj};
    return bus_broadcast(code, &rec, 0);
}
}  // namespace

int ps_object_begin(int32_t value, DocObject* obj)
{
    const int answer = broadcast_object(EV_PS_OBJECT_BEGIN, value, obj);
    // Answer 0 means that no receiver has dealt with the object's start, so the CMYK colour line
    // is written here. Any other answer suppresses it and is handed on to the caller.
    if (answer == 0) {
        double cmyk[4];
        out_ps_cmyk(cmyk);
        sendf("%.2lf %.2lf %.2lf %.2lf k", cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    }
    return answer;
}

int ps_object_end(int32_t value, DocObject* obj)
{
    return broadcast_object(EV_PS_OBJECT_END, value, obj);
}

// ------------------------------------------------------------------- clip

void ps_clip_rect(const DRect* rect)
{
    PrintRecord* r = prn_job().record;
    if (!r || (r->flags & PRF_NO_CLIP)) return;
    double left, bottom, right, top;
    if (rect) {
        const double page_w = plot_job().settings.width, page_h = plot_job().settings.height;
        // Each side is snapped to the pixel grid in millimetres, then scaled and floored to a
        // whole device unit. With 0.25 mm per pixel and 4 pixels per mm, 2.6 becomes 2.5 and then
        // 10.
        left = std::floor(snap(rect->left, r->mm_per_px_x) * r->px_per_mm_x);
        right = std::floor(snap(rect->right, r->mm_per_px_x) * r->px_per_mm_x);
        bottom = std::floor(snap(rect->bottom, r->mm_per_px_y) * r->px_per_mm_y);
        top = std::floor(snap(rect->top, r->mm_per_px_y) * r->px_per_mm_y);
        // Page edges are not clipped: a side on the page's side moves out.
        if (rect->left == 0) left -= 1;
        // The tests compare the millimetre values exactly, before snapping, so a side has to equal
        // 0 or the page size itself to be moved out by one unit.
        if (rect->bottom == 0) bottom -= 1;
        if (rect->right == page_w) right += 1;
        if (rect->top == page_h) top += 1;
    } else {
        // Without a rectangle the clip starts at the origin and spans the whole output.
        // Description flag 0x1 takes the width from total_x instead of the plotter settings.
        left = bottom = 0;
        if (plot_job().desc.flags & 0x1)
            right = plot_job().total_x * r->px_per_mm_x;
        else
            right = plot_job().settings.width * r->px_per_mm_x;
        // The order matters: flag 0x400000 wins over PPF_ROWS_FROM_TOP, which takes the height of
        // the current segment; the plotter's own height is the fallback.
        if (plot_job().desc.flags & 0x400000)
            top = plot_job().total_y * r->px_per_mm_y;
        else if (plot_job().params.flags & PPF_ROWS_FROM_TOP)
            top = (plot_job().output.segment_rect.top - plot_job().output.segment_rect.bottom) * r->px_per_mm_y;
        else
            top = plot_job().settings.height * r->px_per_mm_y;
    }
    send_text("newpath");
    sendf("%.2lf %.2lf m", left, bottom);
    sendf("%.2lf %.2lf L", left, top);
    sendf("%.2lf %.2lf L", right, top);
    sendf("%.2lf %.2lf L", right, bottom);
    send_text("closepath");
    // PostScript's clip intersects with the clip already in force, so initclip resets it first;
    // otherwise successive rectangles could only shrink the visible area. initclip leaves the
    // current path alone, so the rectangle built above is still there for clip.
    send_text("initclip");
    send_text("clip");
}

// ------------------------------------------------------------------ paths

int ps_path_point(const PathPoint* point)
{
    PrintRecord* r = prn_job().record;
    if (!r || !point || !r->ps_points) return 0;
    // The buffer has room for point_limit + 100 points; a caller that did
    // not flush when told to is stopped here rather than overrun.
    if (r->point_count >= r->point_limit + 100) return 1;
    // The point is scaled in a copy, so the caller's point stays in millimetres while the buffer
    // holds device units. ps_path_flush writes the buffer without scaling again.
    PathPoint p = *point;
    p.x *= r->px_per_mm_x;
    p.y *= r->px_per_mm_y;
    r->ps_points[r->point_count++] = p;
    // Answer 1 asks the caller to flush. It comes three points before the limit, but not on a
    // control point, because ps_path_flush needs all three points of a curve in one buffer. With a
    // limit of 70000 the 69997th point asks for a flush; if that is a first control point, the
    // request waits until the curve's end point, the 69999th.
    return (r->point_count + 3 >= r->point_limit && (point->code & 0xF) != PT_BEZIER_CTRL) ? 1 : 0;
}

// Drops the buffered points without writing them. first_path is left alone, so whether the next
// move opens a new group does not change.
void ps_path_reset()
{
    if (prn_job().record) prn_job().record->point_count = 0;
}

// Writes the buffered points as path operators. With last set, the path is painted and the state
// made ready for the next object; without it, the path stays open on the device and its final
// point is carried into the next flush. The caller must therefore end an object's path with last
// set, or its final subpath is never painted.
void ps_path_flush(DocObject* obj, int last)
{
    PrintRecord* r = prn_job().record;
    if (!r || !r->ps_points) return;
    const bool fill = filled(obj);
    const int n = r->point_count;
    PathPoint* pts = r->ps_points;
    bool open = false;  // a subpath was begun in this flush or carried over
    for (int i = 0; i < n; ++i) {
        const PathPoint& p = pts[i];
        // This test has to come before the mask below, since -1 & 0xF is 15 and the marker would
        // be taken for a point kind.
        if (p.code == PS_CONTINUE) {
            open = true;
            continue;
        }
        const int kind = p.code & 0xF;
        if (kind == PT_MOVE) {
            // The object's first move opens the group and has nothing to paint. A later move first
            // paints the subpath before it, also when that subpath began in an earlier flush.
            if (r->first_path) {
                r->first_path = 0;
                send_text("*u ");
            } else if (open) {
                send_text(fill ? "f " : "stroke ");
            }
            sendf("%.2lf %.2lf m", p.x, p.y);
            open = true;
        } else if (kind == PT_BEZIER_CTRL) {
            // A curve is two control points followed by an end point, which may be coded as a
            // Bezier end or as a line point. If the pattern fails, just this point is drawn as a
            // line and the following ones are examined afresh.
            if (i + 2 >= n || (pts[i + 1].code & 0xF) != PT_BEZIER_CTRL ||
                ((pts[i + 2].code & 0xF) != PT_BEZIER_END && (pts[i + 2].code & 0xF) != PT_LINE)) {
                // A broken curve: drawn as a line so the path stays whole.
                log_debug_beep();
                sendf("%.2lf %.2lf L", p.x, p.y);
                continue;
            }
            sendf("%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c", p.x, p.y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                  pts[i + 2].y);
            // Skips the second control point and the end point, which the curve operator has
            // already used; the loop's own step then moves past them.
            i += 2;
        } else {
            sendf("%.2lf %.2lf L", p.x, p.y);
        }
    }
    if (last) {
        // A carried-over point alone makes n equal to 1, so a path whose points all went out in
        // earlier flushes is still painted here. An empty buffer paints nothing.
        if (n > 0) {
            if (fill) {
                send_text("f ");
                send_text("*U ");
            } else {
                send_text("stroke ");
            }
        }
        r->point_count = 0;
        r->first_path = 1;
        return;
    }
    // The path goes on in the next flush from the last point written.
    if (n > 0) {
        // The kept point is already in device units and becomes entry 0, so new points are
        // appended from index 1. After a flush of 500 points the count is 1, not 0, which tells
        // the next flush that a path is open.
        PathPoint keep = pts[n - 1];
        keep.code = PS_CONTINUE;
        pts[0] = keep;
        r->point_count = 1;
    }
}

// ----------------------------------------------------------------- images

namespace {

const char HEX[] = "0123456789ABCDEF";

// Stores one byte and returns the next free position: raw data takes one character, hex takes two,
// so 0xA7 becomes "A7". The caller must provide the room.
int put_byte(char* line, int pos, uint8_t b, int flags)
{
    if (flags & PSB_BINARY_DATA) {
        line[pos] = char(b);
        return pos + 1;
    }
    line[pos] = HEX[b >> 4];
    line[pos + 1] = HEX[b & 0xF];
    return pos + 2;
}

// The image is drawn in the unit square, so this moves the origin to a corner of the rectangle and
// scales the square to its size. Without a print record the factors are 1.
void write_placement(const DRect* rect, int flags)
{
    const PrintRecord* r = prn_job().record;
    const double pxx = r ? r->px_per_mm_x : 1, pxy = r ? r->px_per_mm_y : 1;
    double w, h;
    if (flags & PSB_EXPORT) {
        double sx, sy;
        out_export_scale(&sx, &sy);
        sendf("%.2lf %.2lf translate", rect->left * sx, rect->bottom * sy);
        w = (rect->right - rect->left) * sx;
        h = (rect->top - rect->bottom) * sy;
    } else if (plot_job().output.axis_swap) {
        // After the turn by -90 the image's x axis runs down the page and its y axis to the right,
        // so the origin is the top left corner and the sides change places. At 4 pixels per mm, a
        // box 20 wide and 10 high with left 5 and top 30 gives translate 20 120 and scale 40 80.
        sendf("%.2lf %.2lf translate", rect->left * pxx, rect->top * pxy);
        send_text("-90 rotate");
        w = (rect->top - rect->bottom) * pxy;
        h = (rect->right - rect->left) * pxx;
    } else {
        sendf("%.2lf %.2lf translate", rect->left * pxx, rect->bottom * pxy);
        w = (rect->right - rect->left) * pxx;
        h = (rect->top - rect->bottom) * pxy;
    }
    sendf("%.2lf %.2lf scale", w, h);
}

}  // namespace

int ps_put_rgb(char* line, int pos, const uint8_t* rgb, int flags)
{
    for (int i = 0; i < 3; ++i) pos = put_byte(line, pos, rgb[i], flags);
    return pos;
}

int ps_put_cmyk(char* line, int pos, const uint8_t* cmyk, int flags)
{
    for (int i = 0; i < 4; ++i) pos = put_byte(line, pos, cmyk[i], flags);
    return pos;
}

int ps_put_lab(char* line, int pos, const uint8_t* bgr, int flags)
{
    // The first byte goes out unchanged; the other two are shifted by 128 and wrap within a byte,
    // so 0 becomes 128 and 0xFF becomes 127.
    pos = put_byte(line, pos, bgr[0], flags);
    pos = put_byte(line, pos, uint8_t(bgr[1] + 128), flags);
    return put_byte(line, pos, uint8_t(bgr[2] + 128), flags);
}

int ps_bitmap(ImageHandle image, const DRect* rect, int flags)
{
    if (image < 0 || !rect) return -10;
    BmpInfoHeader info{};
    const int rc = bmp_get_info(image, &info);
    if (rc < 0) return rc;
    const bool cmyk = info.biBitCount == 32;
    const int width = info.biWidth, height = std::abs(info.biHeight);
    // This choice must agree with the one in ps_bitmap_rows: it selects the read operator in the
    // PostScript text, while the rows function selects how the bytes are written.
    const bool hex = (flags & PSB_EXPORT) || !(prn_job().record && (prn_job().record->flags & PRF_PS_BINARY));
    if (!(flags & PSB_NO_CLIP)) ps_clip_rect(nullptr);
    send_text("% START of BITMAP");
    // Each string holds exactly one image row, because one call of read24 or read32 fills it once.
    // The rows sent later must therefore carry 3 or 4 bytes per pixel without padding.
    sendf("/rgbstr %d string def", width * 3);
    sendf("/cmykstr %d string def", width * 4);
    if (hex) {
        send_text("/read24{currentfile rgbstr readhexstring pop}bind def");
        send_text("/read32{currentfile cmykstr readhexstring pop}bind def");
    } else {
        send_text("/read24{currentfile rgbstr readstring pop}bind def");
        send_text("/read32{currentfile cmykstr readstring pop}bind def");
    }
    send_text("gsave");
    send_text("save");
    write_placement(rect, flags);
    // Two procedures follow for ifelse: the first draws with a Level 2 image dictionary, the
    // second with colorimage. Both read the same data through read24 or read32.
    send_text("level2{");
    send_text(cmyk ? "/DeviceCMYK setcolorspace" : "/DeviceRGB setcolorspace");
    sendf("<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 ", width, height);
    send_text(cmyk ? "/Decode [0 1 0 1 0 1 0 1]" : "/Decode [0 1 0 1 0 1]");
    sendf("/ImageMatrix [%d %d %d %d %d %d]", width, 0, 0, height, 0, 0);
    send_text(cmyk ? "/DataSource {read32} >> image}" : "/DataSource  {read24} >> image}");
    sendf("{%d %d 8", width, height);
    sendf("[%d %d %d %d %d %d]", width, 0, 0, height, 0, 0);
    sendf("%%%%BeginData: %d ASCII Lines", height + 1);
    send_text(cmyk ? "{read32} false 4 colorimage}" : "{read24} false 3 colorimage}");
    // Running ifelse starts reading pixels from the current file, so the rows must come directly
    // after it; any other text in between would be taken as image data.
    send_text("ifelse");
    ps_bitmap_rows(image, flags);
    send_text(" ");
    // send_text does no formatting, so two percent signs stay two; the sendf line for BeginData
    // needs four to write two.
    send_text("%%EndData");
    // Undoes save and gsave in reverse order, which also removes the placement and the string and
    // procedure definitions' surroundings set up for this image.
    send_text("restore");
    send_text("grestore");
    send_text("% END of BITMAP");
    return 0;
}

void ps_place_bitmap(ImageHandle image, const DRect* box, int flags)
{
    const PlotOutputState& out = plot_job().output;
    // The output offsets are added in the box's own units, before write_placement scales them. The
    // initialiser is positional: top, left, bottom, right.
    const DRect r{box->top + out.output_offset_y, box->left + out.output_offset_x, box->bottom + out.output_offset_y,
                  box->right + out.output_offset_x};
    ps_bitmap(image, &r, flags);
}

int ps_bitmap_rows(ImageHandle image, int flags)
{
    BmpInfoHeader info{};
    if (image < 0 || bmp_get_info(image, &info) < 0) return -1;
    const int bits = info.biBitCount;
    const int width = info.biWidth, height = std::abs(info.biHeight);
    const bool binary = !(flags & PSB_EXPORT) && prn_job().record && (prn_job().record->flags & PRF_PS_BINARY);
    const int put_flags = binary ? PSB_BINARY_DATA : 0;
    const int bpp = bits == 32 ? 4 : 3;
    const int row_len = bmp_row_bytes(image);
    if (row_len <= 0) return -1;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(row_len)]);
    if (!row) return -1;
    // Hex needs two characters per byte, with one pixel to spare. At 100 pixels of 24 bits that is
    // 606 plus the extra byte allocated below; 600 are used and the terminator goes to index 600.
    const size_t line_len = binary ? size_t(bpp) * size_t(width) + 1 : 2 * size_t(bpp) * (size_t(width) + 1);
    std::unique_ptr<char[]> line(new (std::nothrow) char[line_len + 1]);
    if (!line) return -2;
    uint8_t palette[3 * 256] = {};
    if (bits < 24 && bmp_get_palette(image, palette) < 0) return -3;
    // The image matrix has a positive height, so the first row sent lands at the bottom of the
    // rectangle; the rows therefore go out from the highest index down to 0.
    for (int y = height - 1; y >= 0; --y) {
        // Clearing the buffer keeps bytes that bmp_get_row does not fill from repeating the
        // previous row.
        std::memset(row.get(), 0, size_t(row_len));
        bmp_get_row(image, y, row.get(), row_len);
        const uint8_t* src = row.get();
        int pos = 0;
        for (int x = 0; x < width; ++x) {
            int index = -1;
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right by
                // 5.
                index = (src[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                index = (x & 1) ? (src[x >> 1] & 0xF) : (src[x >> 1] >> 4);
                break;
            case 8:
                index = src[x];
                break;
            case 24: {
                const uint8_t* p = src + 3 * x;
                if (flags & PSB_LAB) {
                    pos = ps_put_lab(line.get(), pos, p, put_flags);
                } else {
                    // The bitmap stores blue first, while the PostScript side reads red first.
                    const uint8_t rgb[3] = {p[2], p[1], p[0]};
                    pos = ps_put_rgb(line.get(), pos, rgb, put_flags);
                }
                break;
            }
            case 32:
                pos = ps_put_cmyk(line.get(), pos, src + 4 * x, put_flags);
                break;
            default:
                index = 0;
                break;
            }
            // Palette pixels are expanded to three bytes; index stays -1 for 24 and 32 bits, whose
            // bytes are already in the line.
            if (index >= 0) pos = ps_put_rgb(line.get(), pos, palette + 3 * index, put_flags);
        }
        // Raw data may contain zero bytes, so it is sent with its length; a hex row is text and
        // needs the terminator.
        if (binary) {
            send_bytes(line.get(), pos);
        } else {
            line[pos] = 0;
            send_text(line.get());
        }
    }
    return 0;
}

// --------------------------------------------------------------- EPS data

int ps_begin_epsf(DocContext*)
{
    // Without a print record or on a device that does not take PostScript, nothing is written and
    // the answer is -19; ps_end_epsf applies the same test, so the two markers stay paired while
    // the record is unchanged.
    if (!prn_job().record || !prn_job().record->postscript) return -19;
    send_text("BeginEPSF");
    return 0;
}

int ps_end_epsf(DocContext*)
{
    if (!prn_job().record || !prn_job().record->postscript) return -19;
    send_text("EndEPSF");
    return 0;
}
