/*
 * Turns drawing calls in device pixels into a document, either PostScript written line by line or
 * PDF through a cairo stream surface, and sends its bytes to a new file or a queue's print job.
 * Both formats end in sink_write, whose failure flag lasts until the next document, so after one
 * lost write the drawing calls return 0 and the end of the document reports failure. Calls nest as
 * open, start document, start page, draw, end page, end document, close; an outer call first ends
 * an inner level that is still open. The settings copied at open fix format and target for the
 * device's life.
 */
#include "platform/print/prndev.h"

#include "platform/os/osfile.h"
#include "platform/print/rawjob.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double MM_PER_INCH = 25.4;
constexpr double PT_PER_INCH = 72.0;

// Where the document's bytes go: a new file that replaces the target once
// it is complete, or a job of the queue.
struct Sink {
    // At most one of file and job is set; with both null, sink_write treats a write as failed.
    FILE* file = nullptr;
    OsReplace replace;
    RawPrintJob* job = nullptr;
    bool failed = false;
};

}  // namespace

// The address of sink is handed to cairo as the stream closure, so a device must not move while a
// PDF document is open. For PostScript, surface and cr stay null.
struct PrintDevice {
    PrnDevInfo info;
    Sink sink;
    bool doc_open = false;
    bool page_open = false;
    // Pages ended so far, so the page being drawn is pages + 1. The count outlives the document
    // and is reset when the next one starts.
    int pages = 0;
    // Saved graphics states (gsave or cairo_save) that the current page still has to restore.
    int clip_depth = 0;
    // PDF
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

namespace {

// After a failure nothing more is written, so the output never continues behind a gap.
bool sink_write(Sink& s, const void* data, size_t n)
{
    if (s.failed) return false;
    if (n == 0) return true;
    if (s.file)
        s.failed = std::fwrite(data, 1, n, s.file) != n;
    else if (s.job)
        s.failed = prn_raw_write(s.job, data, n) != 0;
    else
        s.failed = true;
    return !s.failed;
}

// Cairo may call this as late as cairo_surface_finish, so the sink has to stay open until
// pdf_end_doc returns. The error status given here ends up in the surface's status.
cairo_status_t pdf_write(void* closure, const unsigned char* data, unsigned int length)
{
    return sink_write(*static_cast<Sink*>(closure), data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Ignores case: "PLOT.PS" matches, while "plot.eps" does not, as its last three characters are
// "eps".
bool ends_with_ps(const std::string& name)
{
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".ps";
}

// Resets the whole sink first, which also clears the failure flag of the previous document. After
// false the caller runs drop_sink, since a replacement may already have begun.
bool open_sink(PrintDevice* dev, const char* title)
{
    Sink& s = dev->sink;
    s = Sink{};
    if (dev->info.to_file) {
        if (!os_replace_begin(dev->info.name.c_str(), &s.replace)) return false;
        s.file = os_replace_stream(&s.replace);
        return s.file != nullptr;
    }
    s.job = prn_raw_open_format(dev->info.name.c_str(), title,
                                dev->info.postscript ? "application/postscript" : "application/pdf");
    return s.job != nullptr;
}

// Closes the sink: true when everything reached its place.
bool close_sink(Sink& s)
{
    bool ok = !s.failed;
    if (s.file) {
        // Buffered bytes may fail only at the flush or close, so both results count before the
        // replacement is committed. Each call stands left of && so that it runs even after an
        // earlier failure.
        ok = std::fflush(s.file) == 0 && ok;
        ok = std::fclose(s.file) == 0 && ok;
        s.file = nullptr;
        if (ok)
            ok = os_replace_commit(&s.replace);
        else
            os_replace_abandon(&s.replace);
    } else if (s.job) {
        ok = prn_raw_close(s.job) == 0 && ok;
        s.job = nullptr;
    } else {
        ok = false;
    }
    return ok;
}

// Gives the document up: results are ignored, the replacement is abandoned and a job is cancelled
// instead of closed.
void drop_sink(Sink& s)
{
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    os_replace_abandon(&s.replace);
    if (s.job) {
        prn_raw_cancel(s.job);
        s.job = nullptr;
    }
}

// Millimetres to points: 210 mm / 25.4 * 72 is about 595.28.
double page_pt(double mm)
{
    return mm / MM_PER_INCH * PT_PER_INCH;
}

// --------------------------------------------------------------- PostScript

bool ps_line(PrintDevice* dev, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats one line and adds the newline. Each literal percent sign is doubled in fmt, so "%%%%EOF"
// comes out as "%%EOF".
bool ps_line(PrintDevice* dev, const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf - 1, fmt, ap);
    va_end(ap);
    if (n < 0) return false;
    // vsnprintf returns the length the full text needs, which may exceed the buffer. A longer line
    // is cut to 510 characters, leaving room for the newline.
    size_t len = std::min(size_t(n), sizeof buf - 2);
    buf[len++] = '\n';
    return sink_write(dev->sink, buf, len);
}

// A title for a comment line: printable characters only.
std::string comment_text(const char* title)
{
    // A line break in the title would end the comment and let the rest run as PostScript, so
    // control characters become blanks. The limit of 200 also keeps the line within ps_line's
    // buffer.
    std::string t;
    for (const char* p = title ? title : ""; *p && t.size() < 200; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        t += c >= 0x20 && c != 0x7F ? char(c) : ' ';
    }
    return t;
}

bool ps_begin_doc(PrintDevice* dev, const char* title)
{
    const double w = page_pt(dev->info.page_width_mm), h = page_pt(dev->info.page_height_mm);
    bool ok = ps_line(dev, "%%!PS-Adobe-3.0");
    ok = ok && ps_line(dev, "%%%%Creator: Morvek7");
    ok = ok && ps_line(dev, "%%%%Title: %s", comment_text(title).c_str());
    // The number of pages is not known yet; ps_end_doc writes it in the trailer.
    ok = ok && ps_line(dev, "%%%%Pages: (atend)");
    ok = ok && ps_line(dev, "%%%%BoundingBox: 0 0 %.0f %.0f", w, h);
    ok = ok && ps_line(dev, "%%%%DocumentMedia: Plain %.2f %.2f 0 () ()", w, h);
    ok = ok && ps_line(dev, "%%%%EndComments");
    ok = ok && ps_line(dev, "%%%%BeginSetup");
    // Interpreters without setpagedevice skip this. When the operator is found, "where" leaves its
    // dictionary on the stack, which the pop removes.
    ok = ok && ps_line(dev, "/setpagedevice where {pop << /PageSize [%.2f %.2f] >> setpagedevice} if", w, h);
    ok = ok && ps_line(dev, "%%%%EndSetup");
    return ok;
}

// The page's user space: the device pixels, origin at the top left.
bool ps_begin_page(PrintDevice* dev)
{
    const int n = dev->pages + 1;
    bool ok = ps_line(dev, "%%%%Page: %d %d", n, n);
    // Matched by the restore in ps_end_page, so state changed by the page's own PostScript does
    // not reach the next page.
    ok = ok && ps_line(dev, "save");
    // Moves the origin to the top edge and turns the vertical axis downwards. At 600 dpi the scale
    // is 0.12 -0.12.
    ok = ok && ps_line(dev, "0 %.4f translate %.8f %.8f scale", page_pt(dev->info.page_height_mm),
                       PT_PER_INCH / dev->info.dpi_x, -PT_PER_INCH / dev->info.dpi_y);
    // The program's own PostScript of the page is an embedded document to
    // readers of the structure comments (print filters): its prolog and
    // trailer comments do not end the job's pages.
    return ok && ps_line(dev, "%%%%BeginDocument: page%d", n);
}

bool ps_end_page(PrintDevice* dev)
{
    // The leading newline ends a line that passed-through PostScript may have left open; the
    // structure comment has to start a line.
    bool ok = ps_line(dev, "\n%%%%EndDocument");
    for (; dev->clip_depth > 0; --dev->clip_depth) ok = ps_line(dev, "grestore") && ok;
    // restore resets the graphics state but not the marks already painted, so showpage can follow
    // it.
    return ps_line(dev, "restore showpage") && ok;
}

bool ps_end_doc(PrintDevice* dev)
{
    bool ok = ps_line(dev, "%%%%Trailer");
    ok = ok && ps_line(dev, "%%%%Pages: %d", dev->pages);
    return ok && ps_line(dev, "%%%%EOF");
}

// rgb is 0xRRGGBB: 0xFF8000 gives "1.0000 0.5020 0.0000".
bool ps_colour(PrintDevice* dev, uint32_t rgb)
{
    return ps_line(dev, "%.4f %.4f %.4f setrgbcolor", ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                   (rgb & 0xFF) / 255.0);
}

// The figure as a subpath; points stand for pixel centres.
bool ps_figure(PrintDevice* dev, const DcPoint* pts, int count, bool closed)
{
    bool ok = true;
    // Pixel (10, 20) is written as 21 41, which the half scale of ps_poly turns into 10.5 20.5.
    for (int i = 0; i < count && ok; ++i)
        ok = ps_line(dev, "%ld %ld %s", long(pts[i].h) * 2 + 1, long(pts[i].v) * 2 + 1, i ? "lineto" : "moveto");
    if (closed && ok) ok = ps_line(dev, "closepath");
    return ok;
}

// Coordinates of figures are written doubled (whole numbers for the pixel
// centres) inside a half scale.
bool ps_poly(PrintDevice* dev, const DcPoint* pts, const int* counts, int figures, uint32_t rgb, bool fill)
{
    bool ok = ps_line(dev, "gsave 0.5 0.5 scale newpath") && ps_colour(dev, rgb);
    for (int f = 0; f < figures && ok; ++f) {
        ok = ps_figure(dev, pts, counts[f], fill);
        // The points of all figures lie one after another in pts, so each figure starts where the
        // last one ended.
        pts += counts[f];
    }
    // All figures form one path, so under the even-odd rule a figure inside another leaves a hole.
    // Line width 2 in the half scale is one pixel.
    return ok && ps_line(dev, fill ? "eofill grestore" : "2 setlinewidth stroke grestore");
}

// --------------------------------------------------------------------- PDF

bool pdf_begin_doc(PrintDevice* dev)
{
    // When this function returns false, what was created stays in the device for prndev_start_doc
    // to free through pdf_end_doc.
    dev->surface = cairo_pdf_surface_create_for_stream(pdf_write, &dev->sink, page_pt(dev->info.page_width_mm),
                                                       page_pt(dev->info.page_height_mm));
    if (cairo_surface_status(dev->surface) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_set_fallback_resolution(dev->surface, dev->info.dpi_x, dev->info.dpi_y);
    // User space in device pixels for every context on the surface.
    cairo_surface_set_device_scale(dev->surface, PT_PER_INCH / dev->info.dpi_x, PT_PER_INCH / dev->info.dpi_y);
    dev->cr = cairo_create(dev->surface);
    return cairo_status(dev->cr) == CAIRO_STATUS_SUCCESS;
}

// One context serves all pages, so what the previous page left is reset here. The identity matrix
// does not touch the surface's device scale, so user space stays in pixels.
void pdf_begin_page(PrintDevice* dev)
{
    cairo_t* cr = dev->cr;
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cr, 1.0);
}

// Also copes with a half-built document or a PostScript device, where the pointers are null.
// Finishing the surface can still write, so its status is read after that and before it is
// destroyed.
bool pdf_end_doc(PrintDevice* dev)
{
    bool ok = true;
    if (dev->cr) {
        ok = cairo_status(dev->cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(dev->cr);
        dev->cr = nullptr;
    }
    if (dev->surface) {
        cairo_surface_finish(dev->surface);
        ok = cairo_surface_status(dev->surface) == CAIRO_STATUS_SUCCESS && ok;
        cairo_surface_destroy(dev->surface);
        dev->surface = nullptr;
    }
    return ok;
}

void pdf_colour(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void pdf_figure(cairo_t* cr, const DcPoint* pts, int count, bool closed)
{
    for (int i = 0; i < count; ++i) (i ? cairo_line_to : cairo_move_to)(cr, pts[i].h + 0.5, pts[i].v + 0.5);
    if (closed && count > 0) cairo_close_path(cr);
}

bool drawing(const PrintDevice* dev)
{
    return dev && dev->page_open && !dev->sink.failed;
}

}  // namespace

// Only a name with a slash can be a file: "./plot.pdf" is one, but "plot.pdf" is taken for a
// queue.
bool prndev_is_file(const char* name)
{
    if (!name || !std::strchr(name, '/')) return false;
    return std::strncmp(name, "ipp://", 6) != 0 && std::strncmp(name, "ipps://", 7) != 0;
}

// The defaults are filled in before anything can fail, so a non-null info holds usable sizes even
// when 0 is returned.
int prndev_query(const char* name, PrnDevInfo* info)
{
    if (!info) return 0;
    *info = PrnDevInfo{};
    info->name = name ? name : "";
    info->page_width_mm = PRNDEV_DEFAULT_WIDTH_MM;
    info->page_height_mm = PRNDEV_DEFAULT_HEIGHT_MM;
    info->dpi_x = info->dpi_y = PRNDEV_DEFAULT_DPI;
    if (info->name.empty()) return 0;
    if (prndev_is_file(name)) {
        info->to_file = true;
        info->postscript = ends_with_ps(info->name);
        return 1;
    }
    // The job is opened only to ask for the queue's properties and is closed without data.
    RawPrintJob* job = prn_raw_open(name, nullptr);
    if (!job) return 0;
    RawQueueInfo q;
    int r = prn_raw_info(job, &q);
    prn_raw_close(job);
    if (r != 0) return 0;
    // PDF is preferred: PostScript is chosen only for a queue that takes it and does not take PDF.
    info->postscript = q.postscript && !q.pdf;
    // Width and height are taken only as a pair, as are the resolutions below, so a queue's value
    // is never mixed with a default.
    if (q.width_mm >= 1 && q.height_mm >= 1) info->page_width_mm = q.width_mm, info->page_height_mm = q.height_mm;
    if (q.dpi_x > 0 && q.dpi_y > 0) info->dpi_x = q.dpi_x, info->dpi_y = q.dpi_y;
    return 1;
}

std::string prndev_default_queue()
{
    return prn_raw_default_queue();
}

// Only checks and copies the settings; the target is not touched before prndev_start_doc. The
// caller frees the device with prndev_close.
PrintDevice* prndev_open(const PrnDevInfo& info)
{
    if (info.name.empty() || info.page_width_mm < 1 || info.page_height_mm < 1 || info.dpi_x < 1 || info.dpi_y < 1)
        return nullptr;
    auto* dev = new PrintDevice;
    dev->info = info;
    return dev;
}

// An open document is completed, not discarded; call prndev_abort_doc first to drop it.
void prndev_close(PrintDevice* dev)
{
    if (!dev) return;
    if (dev->doc_open) prndev_end_doc(dev);
    delete dev;
}

const PrnDevInfo* prndev_info(const PrintDevice* dev)
{
    return dev ? &dev->info : nullptr;
}

int prndev_start_doc(PrintDevice* dev, const char* title)
{
    if (!dev) return 0;
    if (dev->doc_open) prndev_end_doc(dev);
    dev->pages = 0;
    dev->clip_depth = 0;
    if (!open_sink(dev, title)) {
        drop_sink(dev->sink);
        return 0;
    }
    bool ok = dev->info.postscript ? ps_begin_doc(dev, title) : pdf_begin_doc(dev);
    if (!ok) {
        // Must come before drop_sink, because finishing the surface can still call pdf_write on
        // the sink.
        pdf_end_doc(dev);
        drop_sink(dev->sink);
        return 0;
    }
    dev->doc_open = true;
    return 1;
}

int prndev_start_page(PrintDevice* dev)
{
    if (!dev || !dev->doc_open) return 0;
    if (dev->page_open) prndev_end_page(dev);
    dev->clip_depth = 0;
    if (dev->info.postscript) {
        if (!ps_begin_page(dev)) return 0;
    } else {
        pdf_begin_page(dev);
    }
    dev->page_open = true;
    return 1;
}

int prndev_end_page(PrintDevice* dev)
{
    if (!dev || !dev->page_open) return 0;
    dev->page_open = false;
    bool ok;
    if (dev->info.postscript) {
        ok = ps_end_page(dev);
    } else {
        for (; dev->clip_depth > 0; --dev->clip_depth) cairo_restore(dev->cr);
        cairo_show_page(dev->cr);
        ok = cairo_status(dev->cr) == CAIRO_STATUS_SUCCESS;
    }
    dev->clip_depth = 0;
    // Counted even when ending the page failed.
    ++dev->pages;
    return ok ? 1 : 0;
}

int prndev_end_doc(PrintDevice* dev)
{
    if (!dev || !dev->doc_open) return 0;
    if (dev->page_open) prndev_end_page(dev);
    bool ok = dev->info.postscript ? ps_end_doc(dev) : pdf_end_doc(dev);
    dev->doc_open = false;
    // The trailer or the last PDF bytes are written above, so the sink closes only now, and it
    // does so even when they failed.
    ok = close_sink(dev->sink) && ok;
    return ok ? 1 : 0;
}

void prndev_abort_doc(PrintDevice* dev)
{
    if (!dev || !dev->doc_open) return;
    dev->page_open = false;
    dev->doc_open = false;
    pdf_end_doc(dev);
    drop_sink(dev->sink);
}

// Also false after a failed write, although the page still has to be ended.
bool prndev_page_open(const PrintDevice* dev)
{
    return drawing(dev);
}

bool prndev_doc_failed(const PrintDevice* dev)
{
    return dev && dev->doc_open && dev->sink.failed;
}

int prndev_page_count(const PrintDevice* dev)
{
    return dev ? dev->pages : 0;
}

int prndev_poly_polygon(PrintDevice* dev, const DcPoint* pts, const int* counts, int figures, uint32_t rgb)
{
    if (!drawing(dev) || !pts || !counts || figures < 1) return 0;
    if (dev->info.postscript) return ps_poly(dev, pts, counts, figures, rgb, true) ? 1 : 0;
    cairo_t* cr = dev->cr;
    cairo_new_path(cr);
    for (int f = 0; f < figures; ++f) {
        pdf_figure(cr, pts, counts[f], true);
        pts += counts[f];
    }
    pdf_colour(cr, rgb);
    cairo_fill(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? 1 : 0;
}

int prndev_polyline(PrintDevice* dev, const DcPoint* pts, int count, uint32_t rgb)
{
    if (!drawing(dev) || !pts || count < 1) return 0;
    if (dev->info.postscript) return ps_poly(dev, pts, &count, 1, rgb, false) ? 1 : 0;
    cairo_t* cr = dev->cr;
    cairo_new_path(cr);
    pdf_figure(cr, pts, count, false);
    pdf_colour(cr, rgb);
    cairo_stroke(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? 1 : 0;
}

int prndev_clip_rect(PrintDevice* dev, long left, long top, long right, long bottom)
{
    if (!drawing(dev)) return 0;
    // Right and bottom are exclusive: 10 to 30 is 20 pixels wide. Reversed edges give an empty
    // clip, which hides all drawing until it is reset.
    const long w = std::max(0L, right - left), h = std::max(0L, bottom - top);
    if (dev->info.postscript) {
        if (!ps_line(dev, "gsave %ld %ld %ld %ld rectclip", left, top, w, h)) return 0;
    } else {
        cairo_save(dev->cr);
        cairo_new_path(dev->cr);
        cairo_rectangle(dev->cr, left, top, w, h);
        cairo_clip(dev->cr);
    }
    ++dev->clip_depth;
    return 1;
}

// A return of 0 has saved no state, so it must not be paired with prndev_clip_reset, which would
// undo an earlier clip.
int prndev_clip_polygons(PrintDevice* dev, const DcPoint* pts, const int* counts, int figures)
{
    if (!drawing(dev) || !pts || !counts || figures < 1) return 0;
    // PostScript devices clip by the program's own PostScript lines.
    if (dev->info.postscript) return 0;
    {
        cairo_save(dev->cr);
        cairo_new_path(dev->cr);
        for (int f = 0, at = 0; f < figures; at += counts[f++]) {
            for (int i = 0; i < counts[f]; ++i) {
                const double h = pts[at + i].h + 0.5, v = pts[at + i].v + 0.5;
                i == 0 ? cairo_move_to(dev->cr, h, v) : cairo_line_to(dev->cr, h, v);
            }
            cairo_close_path(dev->cr);
        }
        cairo_set_fill_rule(dev->cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(dev->cr);
    }
    ++dev->clip_depth;
    return 1;
}

// Takes back the innermost clip of the page.
int prndev_clip_reset(PrintDevice* dev)
{
    if (!drawing(dev) || dev->clip_depth == 0) return 0;
    --dev->clip_depth;
    if (dev->info.postscript) return ps_line(dev, "grestore") ? 1 : 0;
    cairo_restore(dev->cr);
    return 1;
}

// The context still belongs to the device. A caller has to balance its own cairo_save calls, or
// prndev_clip_reset would restore the wrong state.
cairo_t* prndev_cairo(PrintDevice* dev)
{
    return drawing(dev) && !dev->info.postscript ? dev->cr : nullptr;
}

cairo_surface_t* prndev_surface(PrintDevice* dev)
{
    return dev && dev->doc_open && !dev->info.postscript ? dev->surface : nullptr;
}

// The fraction is cut off: 210 mm at 600 dpi is 4960.6, giving 4960.
int prndev_page_width_px(const PrintDevice* dev)
{
    return dev ? int(dev->info.page_width_mm / MM_PER_INCH * dev->info.dpi_x) : 0;
}

int prndev_page_height_px(const PrintDevice* dev)
{
    return dev ? int(dev->info.page_height_mm / MM_PER_INCH * dev->info.dpi_y) : 0;
}

// The bytes go out unchanged with no newline added, and the result is all or nothing: n or 0.
size_t prndev_passthrough(PrintDevice* dev, const char* bytes, size_t n)
{
    if (!drawing(dev) || !dev->info.postscript || !bytes) return 0;
    return sink_write(dev->sink, bytes, n) ? n : 0;
}
