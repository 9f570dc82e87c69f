// Printer devices: a print document whose pages are drawn in device pixels
// (h to the right, v down, origin at the page's top left) and that goes to
// a queue of the print system (CUPS) or to a file.
//
// A device is one of two kinds, by its technology (prndev_query):
// - PDF: the pages are a cairo PDF surface at the device's resolution; the
//   drawing calls below paint on it (polygons filled even-odd, outlines
//   with a one-pixel pen), and images go through its cairo context.
// - PostScript: the program writes its own PostScript (prndev_passthrough);
//   each page starts with a set-up under which the user space is the
//   device's pixels, origin at the top left, v down. The drawing calls
//   write the same figures as PostScript.
//
// A file device writes to a temporary file beside the target and renames it
// at the document's end, so a failed or cancelled print leaves an older
// file as it was. A queue device sends the document as a job of its format.
//
// User-interface thread only.
#pragma once

#include "platform/draw/dc.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A device's technology and page.
struct PrnDevInfo {
    std::string name;         // queue, printer URI or file path (program text)
    bool to_file = false;     // the name is a file
    bool postscript = false;  // the device takes PostScript
    double page_width_mm = 0;
    double page_height_mm = 0;
    int dpi_x = 0;
    int dpi_y = 0;
};

// The page and resolution of a device that names none: A4 at 600 dpi.
constexpr double PRNDEV_DEFAULT_WIDTH_MM = 210.0;
constexpr double PRNDEV_DEFAULT_HEIGHT_MM = 297.0;
constexpr int PRNDEV_DEFAULT_DPI = 600;

// True when a printer name is a file: it holds a '/' and is no printer
// URI ("ipp://", "ipps://"). Queue names never hold a '/'.
bool prndev_is_file(const char* name);
// The technology test and the page of a printer: a file is PostScript when
// its name ends in ".ps" (any letter case), PDF otherwise; a queue is
// PostScript when its document formats include PostScript but not PDF,
// PDF otherwise. 1, or 0 when a queue cannot be reached (info keeps the
// name).
int prndev_query(const char* name, PrnDevInfo* info);
// The print system's default queue, "" when there is none.
std::string prndev_default_queue();

struct PrintDevice;

// A device for that printer; nothing is created or sent yet. Null for an
// empty name or a page or resolution below 1.
PrintDevice* prndev_open(const PrnDevInfo& info);
// Ends an open document as prndev_end_doc would and frees the device.
void prndev_close(PrintDevice* dev);
const PrnDevInfo* prndev_info(const PrintDevice* dev);

// The document: 1, or 0 when the file or the job cannot be made (the
// device then takes no pages). The title is program text.
int prndev_start_doc(PrintDevice* dev, const char* title);
// A page: 1, or 0 without an open document. An open page is ended first.
int prndev_start_page(PrintDevice* dev);
// Ends the open page: 1, or 0 when there is none.
int prndev_end_page(PrintDevice* dev);
// Ends the document (an open page first): 1 when it reached its file or
// queue, 0 when writing or sending failed (a file target is left as it
// was) or no document was open.
int prndev_end_doc(PrintDevice* dev);
// Drops the open document: nothing reaches the file (the temporary file is
// removed) and a queue job is cancelled before it holds the whole document,
// so that nothing of it is printed.
void prndev_abort_doc(PrintDevice* dev);
// Whether a page is open for drawing (false after the document failed).
bool prndev_page_open(const PrintDevice* dev);
// Whether the open document can no longer reach its file or queue (a
// write failed): it will not be delivered, whatever is drawn.
bool prndev_doc_failed(const PrintDevice* dev);
// The pages ended in the current or last document.
int prndev_page_count(const PrintDevice* dev);

// Drawing on the open page, in device pixels. Each answers 1, or 0 without
// an open page or when the document failed.
// The figures (counts[i] points each, taken in order from pts) closed and
// filled even-odd as one area in that colour (0xRRGGBB).
int prndev_poly_polygon(PrintDevice* dev, const DcPoint* pts, const int* counts, int figures, uint32_t rgb);
// An open polyline with a one-pixel pen.
int prndev_polyline(PrintDevice* dev, const DcPoint* pts, int count, uint32_t rgb);
// Clips further drawing to [left, right) x [top, bottom) within the clip
// that was in force before; prndev_clip_reset returns to that one.
int prndev_clip_rect(PrintDevice* dev, long left, long top, long right, long bottom);
int prndev_clip_reset(PrintDevice* dev);
// Clips further drawing to the inside of the figures (counts[i] points
// each, closed, even-odd) within the clip before; prndev_clip_reset ends it.
// PDF devices only (0 on PostScript devices, which clip by their own lines).
int prndev_clip_polygons(PrintDevice* dev, const DcPoint* pts, const int* counts, int figures);
// The cairo context of a PDF device's open page, in device pixels (for
// images); null on a PostScript device or without an open page.
cairo_t* prndev_cairo(PrintDevice* dev);

// The PDF device's surface while a document is open, its user space in
// device pixels (a fresh cairo context on it draws on the current page);
// null on a PostScript device or without a document.
cairo_surface_t* prndev_surface(PrintDevice* dev);
// The page in device pixels.
int prndev_page_width_px(const PrintDevice* dev);
int prndev_page_height_px(const PrintDevice* dev);

// PostScript of the program's own into the open page of a PostScript
// device: the bytes written, or 0 (no page, a PDF device, a failed write).
size_t prndev_passthrough(PrintDevice* dev, const char* bytes, size_t n);
