// Weeding lines of the cutting output: straight cuts across each object's
// area that split the waste around and inside it into strips. A bus
// subscriber that follows the plot job (objects collected at the job's
// start, lines built when an object's grouped paths are complete, sent
// after the objects of every segment copy).
#pragma once

#include <cstdint>

struct DocContext;
struct GroupEventRecord;

// The weeding block of PlotParams (plot_job().params.weed_block, 24 bytes).
struct WeedBlock {
    int32_t weed_type;        // WEED_TYPE_*
    int32_t weed_flags;       // WEED_FLAG_*
    double dist_per_obj;      // spacing of the equal-distance lines (mm)
    double dist_around_obj;   // reach of lines and frame beyond the box (mm)
};
enum : int32_t {
    WEED_TYPE_BORDER = 0x1,  // "Umrandung Ausgabe"
    WEED_TYPE_FIELDS = 0x2,  // "Entgitterung Einzelne Felder"
};
enum : int32_t {
    WEED_FLAG_BETWEEN_LINES = 0x1,  // between text lines
    WEED_FLAG_LINE_MIDDLE = 0x2,    // through the middle of text lines
    WEED_FLAG_FRAME = 0x4,          // a frame around each object
    WEED_FLAG_EQUAL = 0x8,          // equal distances for other objects
};

WeedBlock weed_block_get();
void weed_block_set(const WeedBlock& b);
// The plot window's weeding settings into the block, and the weed frame
// distance from them (0 while the frame is off).
void weed_block_from_window();

// Module start (subscribes to the bus) and end; 0, or -10 when the module
// cannot be made.
int weed_init();
int weed_exit();

// The bus subscriber: job begin and end, the grouping request (asked for
// while lines are to be made, so that every object's paths arrive), an
// object's grouped paths complete, the objects of a copy sent. Errors -10
// without the module, -20 without a context.
int weed_on_message(uint32_t code, void* record, intptr_t user);
// The records of the job's objects and their line offsets (none while the
// weed frame is off or the weed type is only the border).
int weed_job_begin(DocContext* ctx);
// The object's lines, cut where they cross its outer outlines.
int weed_object_lines(const GroupEventRecord* rec);
// Every object's lines, turned by its rotation and sent. 0.
int weed_send_lines();
