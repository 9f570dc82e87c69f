// The printer device of print mode when no plug-in print driver takes over:
// the printer chosen in the printer settings (a CUPS queue,
// platform/print/prndev.h; without one nothing is printed). It supplies the
// six print hooks (document, copy and page start and end), the modeless
// abort dialog with its abort procedure, colour selection and polygon
// output on PDF devices, band clips, and the PostScript passthrough on
// PostScript devices.
//
// Drawing goes to the device in pixels: x = x mm x px_per_mm_x,
// y = (page height mm - y mm) x px_per_mm_y, truncated toward zero.
//
// The point buffer of a layer holds any number of points and paths: the
// path-size list grows with the paths, and the single-polygon form has room
// for the path starts it appends. The buffer answers "full" once the points
// reach the record's point limit, so the caller flushes.
//
// While a copy's document is open on a PDF device, the print record's
// `device` is a DrawDC of its pages (platform/draw/dc.h, dc_for_page): images
// are drawn there in device pixels. It is null otherwise (PostScript
// devices take images as PostScript).
//
// The header lives with the print layer; the module is plot/print/wprn.cpp
// (it works on print mode's record, the plot state and the EPS template).
//
// The abort dialog shows from the first copy's start to the job's end (or
// until its button cancels the print), its parent disabled meanwhile.
//
// State: the open device, the page size, the abort dialog and its parent,
// the point buffer and the passthrough's page transform live in this
// module from the job's start to its end. User-interface thread only; the
// abort procedure runs pending events of the whole program.
#pragma once

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct RCT;
struct PrintDevice;

// Resources: the abort dialog ("PRTDLG"), its progress text, and the
// messages of a printer that cannot be reached (with the line that a print
// gave nothing) and of an output file that cannot be written (missing
// memory is core's dlg_no_memory).
enum : int {
    WPRN_DLG_ABORT = 9070,
    WPRN_CTL_PROGRESS = 5,
    WPRN_STR_NO_PRINTER = 2007,
    WPRN_STR_NOTHING_PRINTED = 2009,
    WPRN_STR_NOT_SAVED = 2004,         // a file that cannot be written
    WPRN_STR_UNREACHABLE = 3060,       // "Der Drucker „%s“ ist nicht erreichbar."
    WPRN_STR_COPIES_PRINTED = 3061,    // "%s von %s Kopien wurden gedruckt."
    WPRN_STR_TRY_AGAIN = 3062,         // "Nochmals versuchen?"
    WPRN_STR_RETRY = 3063,             // its button "Wiederholen"
    WPRN_STR_PRINTER_MISSING = 3064,   // the chosen printer is gone
    WPRN_STR_CANCEL = 2106,            // "Abbrechen"
};

// Print set-up at the start of print mode: page size, resolution,
// technology and switches of the chosen printer into the print record
// (message 2007 when no printer can be reached): true when a printer was
// reached and its page is known.
bool wprn_setup();

// The six print hooks.
//
// Every copy is a document of its own (a job of the queue). A cancel in
// the abort dialog ends the copy in flight at the page in flight: no page
// starts after it, and that copy's document is dropped (its queue job
// cancelled) instead of sent; the copies before it stay printed. A copy
// that cannot reach the printer (it does not answer, or stops answering
// during the copy; a file that cannot be written) stops the run with one
// question that names it and says how many copies went out:
// "Wiederholen" prints that copy again and goes on, "Abbrechen" ends the
// job.
int wprn_begin_job(DocContext* ctx);
int wprn_end_job(DocContext* ctx);
int wprn_begin_copy(DocContext* ctx);
int wprn_end_copy(DocContext* ctx);
int wprn_begin_page(DocContext* ctx);
// The job's abort switch.
int wprn_end_page(DocContext* ctx);

// path_out on PDF devices: the brush and pen take the object's display
// colour (black without an object).
int wprn_select_colour(DocContext* ctx, DocObject* obj, int pen);
// A point of the layer (kind 1 starts a path): 1 when the buffer is full.
int wprn_add_point(const PathPoint* point);
// Paints the buffered paths: filled even-odd (as one area, or as one
// polygon through the path starts when polygons are not allowed) when the
// record's fill switch is on and the object may be filled, then their
// outlines. With `last` the buffer is emptied, else its last point starts
// the next buffer (so the next band continues the path). 1, or 0 when the
// device failed (the point limit then drops to 0.8 of itself).
int wprn_flush(DocContext* ctx, DocObject* obj, int16_t last);
void wprn_reset_points();
// The next path starts the buffer (a carried-over point is dropped at its
// move), and the points held.
void wprn_first_path();
int32_t wprn_points_held();
void wprn_object_begin(DocContext* ctx, DocObject* obj);
void wprn_object_end(DocContext* ctx, DocObject* obj);
// Clips the device to the band (output millimetres), widened by 2 pixels
// where it reaches the layer's box when filling, by 1 pixel on every side
// otherwise; no band removes the clip. (state and scratch are not used.)
void wprn_clip_band(const DRect* band, const DRect* layer_box, int state, RCT* scratch);

// Clips the page to the inside of the container's paths (output
// millimetres, even-odd) until wprn_clip_paths_end, for the device's paths
// and for the images drawn on the record's `device` alike: 0, or -1
// without a PDF page or paths.
struct OutlineContainer;
int wprn_clip_paths(OutlineContainer* paths);
void wprn_clip_paths_end();

// drv_send on PostScript devices: the text (length 0: zero-terminated,
// then CR LF is added) into the page, under the page transform pushed on
// the first write. The bytes written, 0 on failure.
int wprn_ps_send(void* ignored, const char* text, int32_t length);
// PostScript page start (the EPS template's prolog) and end (its trailer,
// then the pushed transform is popped).
int wprn_ps_page_begin(DocContext* ctx);
int wprn_ps_page_end(DocContext* ctx);

// The device of the chosen printer, opened (no document started); its name
// into name_out (at least 256 bytes) when given. With no printer chosen and
// no queue offered the device is the output file when one is set
// (wprn_set_output_file), else there is none; a chosen printer that is not
// there or cannot be reached has no stand-in. Null when the printer cannot
// be reached: a job then prints nothing, and the user is told so (message
// 2007, or 3064 naming a chosen printer that the print system no longer
// has).
PrintDevice* wprn_printer_dc(char* name_out);
// The copies of the running or last job that reached the printer.
int wprn_copies_printed();
// The file printed to when no queue is chosen, for the tests (program
// text; null or empty: none, so that without a queue nothing is printed).
// The program itself never sets one.
void wprn_set_output_file(const char* path);
// The device of the running job, null outside one.
PrintDevice* wprn_device();
// Shows a text in the abort dialog.
void wprn_progress(const char* text);
// Cancels the running print as the abort dialog's button does: the copy in
// flight is dropped (never finished at the printer) and no further copy
// starts.
void wprn_cancel();
// The abort dialog while a copy prints, NULL_WIN otherwise.
WINDOW wprn_abort_dialog();
// The abort procedure: runs pending events; 1 to go on, 0 after the user
// cancelled.
int wprn_abort_proc();
// Page size of the printer in millimetres (from the set-up).
double wprn_page_width();
double wprn_page_height();
