// The print record: the state of print mode that the render stage reads
// while it draws for a print (whether a print runs, the device and its
// geometry, the PostScript and clip switches). Print mode itself, which
// fills and empties the record, is the plot job's (plot/print/print.h).
// There is one print record at a time; everything runs on the user-
// interface thread.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;
struct BusSubscriber;
struct PrintSavedState;

// Bits of PrintRecord::flags.
enum : uint32_t {
    PRF_PS_BITMAPS = 0x1,  // bitmaps as PostScript images ("PSBITMAPS")
    PRF_PS_BINARY = 0x2,   // PostScript image data in binary ("PSBINARY")
    PRF_NO_CLIP = 0x4,     // no clip rectangles for the current object
};

// The record of print mode. Zeroed when print mode starts.
struct PrintRecord {
    // Device geometry: device pixels per millimetre, and the size of one
    // output unit in millimetres.
    double px_per_mm_x, px_per_mm_y;
    double mm_per_px_x, mm_per_px_y;
    // Copies: left to print, per run of the device, in this run.
    int32_t copies_left, copies_per_run, copies_this_run;
    uint32_t flags;        // PRF_* bits
    int16_t fill;          // filled objects are filled
    int16_t clip_capable;  // the device can clip to regions (banding needs it)
    // What a plug-in driver lets the plot window offer (0 for the system's
    // printer): the rotate toggle, the automatic feed, feed at job end and
    // cut-off toggles, and the tool selection list.
    int16_t offer_rotate;
    int16_t offer_auto_feed;
    int16_t offer_feed_at_end;
    int16_t offer_cut_off;
    int16_t offer_tool_list;
    int16_t postscript;          // the device takes PostScript
    int16_t no_outline_on_fill;  // "PRINT_NO_OUTLINEONFILL"
    int16_t page_open;           // a page was started and not yet ended
    int16_t polygons_ok;         // polygon output allowed
    int16_t first_path;          // the next PostScript move starts a new path ("*u")
    int16_t ps_pushed;           // the PostScript page transform is pushed

    // The point buffer of the current object: path points on PostScript
    // devices (ps_points), the device's own points on others (gdi_points).
    PathPoint* ps_points;
    void* gdi_points;
    int32_t point_count;       // points held
    int32_t path_point_count;  // points of the current path
    int32_t point_limit;       // "PS_LIMIT"
    int32_t* path_sizes;       // points per buffered path (GDI)
    int32_t path_count;
    int32_t path_size_capacity;
    // The PostScript passthrough's line buffer.
    char* line_buffer;
    int32_t line_capacity;

    // The plug-in print driver: its bus subscription (none for the
    // system's printer), the hooks it took, its point limit and its two
    // banding answers.
    BusSubscriber* plugin;
    uint32_t plugin_flags;
    int32_t plugin_point_limit;
    int32_t plugin_needs_banding;
    int32_t plugin_band_count;

    char doc_name[256];

    // The device's drawing objects: its drawing target, the current brush
    // and pen with the objects they replaced, and the clip saved before a
    // band. Owned by the device (plot/print/wprn.h).
    void* device;
    void* brush;
    void* pen;
    void* old_brush;
    void* old_pen;
    void* saved_clip;

    // The plot state print mode replaced, put back by prn_end.
    PrintSavedState* saved;
};

// The six hooks the print job calls, each with the plot document's
// context. The begin hooks answer 0 to refuse (the job, the run of copies,
// the page); the end hooks' answers are passed on (the page end answers
// the abort switch). prn_start fills them with the device's functions; a
// plug-in print driver may take any of them over.
using PrintHookFn = int (*)(DocContext* ctx);
struct PrintHooks {
    PrintHookFn print_begin_job;   // once before anything; 0 cancels the job
    PrintHookFn print_end_job;     // once at the end, also after a refused start
    PrintHookFn print_begin_copy;  // before each run of copies; 0 skips the run
    PrintHookFn print_end_copy;    // after each run
    PrintHookFn print_begin_page;  // before each page; 0 skips the page
    PrintHookFn print_end_page;    // after each page
};

// The print job's record.
struct PrintJob {
    int16_t active = 0;             // 1 while the plot window prints instead of plotting
    PrintRecord* record = nullptr;  // null outside print mode
    PrintHooks hooks = {};
};
PrintJob& prn_job();
