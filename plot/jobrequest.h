// The record of EV_PLOT_JOB_REQUEST: a module's plot job request (code
// 0x1017 of the plot host) tells the modules on the bus the values it
// passes on before the job runs. The host fills it (plot/modcmd.cpp); the
// registration-mark writers read their layout from it
// (plot/drivers/regmark.cpp).
#pragma once

#include "core/bus.h"

#include <cstdint>

struct DocContext;

// Tag MSGREC_MODULE. The values keep the names of their places in the
// module's request; the mark writers read value16 as "marks used",
// value32 as the number of marks along the job and value48, value56 as
// the distances between marks in x and y (mm).
struct PlotJobRequestMsg {
    MsgHeader header;
    DocContext* doc;
    int32_t zero;
    int32_t value16;
    int32_t value32;
    double value48, value56;
};
