// Print mode and the print job: printing reuses the plot machinery with
// command language 5 (CMDLANGUAGE_PRINTER) on the system's printer device
// (plot/print/wprn.h) or on a plug-in print driver that answers on the
// message bus.
//
// Print mode runs from prn_start to prn_end: it saves the current
// plotter's description and settings, puts a pseudo plotter in their place
// and installs the six print hooks of the device. A print job runs inside
// print mode, from the begin-job hook to the end-job hook: every page (a
// segment of the plot job) is rendered into the device-context collector
// and each object's layer is painted on the device or written as
// PostScript (plot/print/psout.h), banded when it is too large
// (plot/print/band.h). The print record that the render stage reads is
// render/prnrec.h. There is one print record at a time; everything runs on
// the user-interface thread.
#pragma once

#include "geometry/geom.h"
#include "render/prnrec.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathLayer;
typedef int32_t ImageHandle;

// Bits of the hooks a plug-in print driver takes (its answer to
// PRN_MSG_QUERY_HOOKS), in the order of PrintHooks.
enum : uint32_t {
    PRN_PLUGIN_BEGIN_JOB = 0x1,
    PRN_PLUGIN_END_JOB = 0x2,
    PRN_PLUGIN_BEGIN_COPY = 0x4,
    PRN_PLUGIN_END_COPY = 0x8,
    PRN_PLUGIN_BEGIN_PAGE = 0x10,
    PRN_PLUGIN_END_PAGE = 0x20,
    PRN_PLUGIN_DATA = 0x80,  // it also takes the raw PostScript text
};

// The plug-in print-driver protocol on the message bus: the codes
// PRN_MSG_* and record tags MSGREC_PRINT_* of core/msgcodes.h.

struct PrnHooksRecord {
    int32_t tag;  // MSGREC_PRINT_HOOKS
    int32_t size;
    int32_t reserved[2];
    uint32_t flags;  // answer: PRN_PLUGIN_* bits
    int32_t reserved2;
};

// Capability flags of PrnSetupRecord.
enum : int32_t {
    PRN_CAP_PAGE_X = 0x1,           // the plotter description's FLAGS 0x1
    PRN_CAP_PAGE_Y = 0x2,           // FLAGS 0x400000
    PRN_CAP_POSTSCRIPT = 0x4,       // postscript
    PRN_CAP_CLIP = 0x8,             // clip_capable
    PRN_CAP_ROTATE = 0x10,          // offer_rotate
    PRN_CAP_CUT_OFF = 0x20,         // offer_cut_off
    PRN_CAP_NONE = 0x40,            // no effect
    PRN_CAP_TOOL_LIST = 0x80,       // offer_tool_list
    PRN_CAP_AUTO_FEED = 0x100,      // offer_auto_feed
    PRN_CAP_ROWS_FROM_TOP = 0x200,  // the plot parameters' flag 0x40
    PRN_CAP_FLAG_1000000 = 0x400,   // FLAGS 0x1000000
    PRN_CAP_FEED_AT_END = 0x800,    // offer_feed_at_end
};

struct PrnSetupRecord {
    int32_t tag;  // MSGREC_PRINT_SETUP
    int32_t size;
    int32_t reserved[2];
    int32_t caps;  // PRN_CAP_* bits
    double page_width_mm, page_height_mm;
    double px_per_mm_x, px_per_mm_y;
    int32_t point_limit;   // 0: the driver does not say
    char device_name[32];  // NUL-terminated when shorter
};

struct PrnDataRecord {
    int32_t tag;  // MSGREC_PRINT_DATA
    int32_t size;
    int32_t reserved[2];
    const char* text;
    int32_t length;
};

// "PS_LIMIT": points of one object's buffer.
constexpr int32_t PRN_DEFAULT_POINT_LIMIT = 70000;

// Enters print mode (ending a previous one). Callers rely on prn_job().active
// and prn_job().record; without memory for the record print mode is not entered.
void prn_start();
// Leaves print mode, restoring the plotter exactly as it was; nothing
// outside print mode.
void prn_end();

// The printer's page set-up from the menu: the chosen printer's page
// becomes the document's page and its page object's size (after the
// printer setup) and the status line names the printer. A printer that
// cannot be reached leaves the document as it is. 1 when the page changed.
int prn_page_setup(DocContext* doc);

// The print job of a plot job in print mode on the plot document: 1 when
// every run was printed, 0 when the start hook refused or memory failed.
int16_t prn_print_job(DocContext* plot_doc);

// The driver binding of command language 5: the print hooks of the
// device.
void prn_bind_hooks(DocContext* ctx);

// The plot document's object_begin and after_path callbacks while
// printing.
void prn_object_begin(DocContext* ctx, DocObject* obj);
void prn_object_end(DocContext* ctx, DocObject* obj);
// Paints the device-context collector's current layer.
void prn_print_layer(DocContext* ctx, DocObject* obj);

// Places a bitmap on the page: 0, -20 for no image, or the drawing error.
// box is in document coordinates; on the system's printer it is replaced
// by the device rectangle drawn.
int prn_draw_bitmap(ImageHandle image, DRect* box, const void* palette, int flags);
// The same for a rectangle in millimetres of the page (see prn_page_rect).
int prn_draw_bitmap_page(ImageHandle image, DRect* page, int flags);
// A bitmap at a box of the plot document, mapped as the job maps the
// objects (mirror, scale, plotter offsets), on the running print; out (when
// given) gets the box drawn (see prn_draw_bitmap).
void prn_place_bitmap(ImageHandle image, const DRect* box, const void* data, int flags, DRect* out);
// A world rectangle of the running job in millimetres of the page: moved by
// the current segment's origin and the output offsets.
DRect prn_page_rect(const DRect& world);

// The drv_spline hook on PostScript devices: a curve run as Bezier
// segments into the path recorder.
int prn_ps_spline(DocContext* ctx, int32_t first, int32_t last, int16_t closed, double* work);

// The drv_job_abort hook: sets the abort switch, answers 1.
int prn_job_abort(DocContext* ctx);

// After the printer setup: the status line shows "Drucken - <device>".
void prn_printer_label();

// HOST_PRINT, the plug-in host's request group of printing (0x1101 ..
// 0x1104); other requests answer -1.
int32_t prn_host_request(int32_t request, void* p, void* q);

// HOST_PLOTTER, the requests through which a module draws into the running
// print (record HostOutputRec of document/plugin_api.h): path begin 0x201
// and end 0x202 (filled in the object's ColorSpec), move 0x204 and draw
// 0x205 (world millimetres, mapped as the job maps the objects), the
// per-object hook 0x208, the outline clip 0x209 (PDF) and its end 0x20A,
// and a text line 0x20F. -1 outside print mode or for a bad record.
int32_t prn_output_request(int32_t request, void* p, void* q);
