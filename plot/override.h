// Plug-in plot jobs and the port take-over: an output module may take over
// the port operations of a plug-in's plot job; the driver binding then
// installs messages to that module in place of the port calls.
#pragma once

#include "core/bus.h"

#include <cstdint>

// The take-over of one plug-in job (its saved plotter state arrives with
// the plug-in jobs).
struct PortOverride {
    BusSubscriber* module;  // the module that took over; null: none answered
    int32_t operations;     // PORT_OVR_* bits (plot/driver.h) it took over
};
// Null while no plug-in job runs.
extern PortOverride* plot_override;

// The record of PORT_MSG_WRITE: output bytes for the module.
struct PortWriteMsg {
    MsgHeader header;  // MSGREC_PORT_WRITE, sizeof
    const char* data;
    int32_t length;  // 0: a zero-terminated text
};

// Asks the modules on the bus whether one takes over the port for the
// plot window's jobs, and hands the port operations to it;
// plot_override_end gives everything back.
void plot_override_begin();
void plot_override_end();
