// Plug-in plot jobs and the port take-over: an output module may take over
// the port operations of a plug-in's plot job; the driver binding then
// installs messages to that module in place of the port calls.
//
// A take-over lasts from plot_override_begin to plot_override_end; only
// one exists at a time. The plotter state it changes (the module may
// choose another plotter and media) is kept in it and put back at its end.
#pragma once

#include "core/bus.h"
#include "plot/jobrequest.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include <cstdint>

struct PortOverride {
    BusSubscriber* module;  // the module that took over; null: none answered
    int32_t operations;     // PORT_OVR_* bits (plot/driver.h) it took over
    // What the take-over changed, put back at its end.
    PlotJobKept saved;
};
// The plot job's port_override (plot.h) is null while no plug-in job runs.

// The record of PORT_MSG_WRITE: output bytes for the module.
struct PortWriteMsg {
    MsgHeader header;  // MSGREC_PORT_WRITE, sizeof
    const char* data;
    int32_t length;  // 0: a zero-terminated text
};

// The record of PORT_MSG_SETUP (MSGREC_PORT_SETUP, 92 bytes in the
// module interface): the module answers flags, a plotter and the media.
struct PortSetupMsg {
    MsgHeader header;
    int32_t zero[2];
    int32_t flags;       // PORT_SETUP_* answer bits
    int32_t plotter_id;  // 0: keep the plotter
    double media_width, media_height;
    uint8_t rest[52];
};
// The record of PORT_MSG_QUERY_HOOKS (MSGREC_PORT_HOOKS, 24 bytes).
struct PortHooksMsg {
    MsgHeader header;
    int32_t zero[2];
    int32_t operations;  // answer: PORT_OVR_* bits
    int32_t rest;
};

// Answer bits of PORT_MSG_SETUP.
enum : int32_t {
    PORT_SETUP_NO_TILING_X = 0x1,
    PORT_SETUP_NO_TILING_Y = 0x2,
    PORT_SETUP_ROWS_FROM_TOP = 0x4,
    PORT_SETUP_PARAM_200 = 0x8,
    PORT_SETUP_NO_PLOTTER_WINDOW = 0x10,
    PORT_SETUP_PARAM_400 = 0x20,
};

// Asks the modules on the bus whether one takes over the port for the
// plot window's jobs, and hands the port operations to it;
// plot_override_end gives everything back.
void plot_override_begin();
void plot_override_end();

struct DocContext;

// A module's plot job request (code 0x1017): values passed on to the
// modules in EV_PLOT_JOB_REQUEST and the document context to plot.
struct PlotJobRequest {
    MsgHeader header;
    int32_t unused1[2];
    int32_t value16;      // passed on
    int16_t command_job;  // the job is a module's command job
    int16_t unused2[5];
    int32_t value32;  // passed on
    int32_t unused3[3];
    double value48, value56;  // passed on
    int32_t unused4[4];
    DocContext* doc;  // the document to plot
};

// A plug-in module's request of the HOST_PLOT group (codes 0x1001 to
// 0x1017): reads and sets the plot window's tool, speed, acceleration and
// quality, fills and reads its lists, opens and closes it, shows or hides
// side-panel items, tells its preview scale and media rectangle, runs a
// plot job on a document the module gives (0x1017, arg1 a PlotJobRequest:
// 0, or -1 when the driver refuses it). The
// arguments are the module's pointers as each code reads them. -1 for an
// unknown code, else as the code says (mostly 0).
int plot_module_command(int32_t code, void* arg1, void* arg2);
