// Path collectors of the output kinds: what the object drawing hands to
// the modules that hook the plot and print events.
#pragma once

#include <cstdint>

struct OutlineContainer;

// The plotter collector's and the device-context collector's paths.
OutlineContainer* out_plot_paths();
OutlineContainer* out_dc_paths();

// The running print job.
struct PrintJobState {
    int16_t active;      // a print job runs
    int16_t postscript;  // printing through PostScript
    int32_t device_a;    // device data words of the printer
    int32_t device_b;
    uint32_t flags;  // bit 0x4: requested by a module for one object
};
extern PrintJobState print_job_state;
