// The start a bench of documents needs without a desktop: the headless
// toolkit, the path layers, the message bus and the temporary directory.
#pragma once

#include "core/bus.h"
#include "core/tempfile.h"
#include "geometry/layer.h"
#include "platform/toolkit/headless.h"
#include "ui/floorserve.h"

namespace bench_support {

inline void start_headless(int width, int height)
{
    xvt_headless_open(width, height);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
}

// Starts once per program, for benches that share it.
inline void start_headless_once()
{
    static const bool started = (start_headless(800, 600), true);
    (void)started;
}

}  // namespace bench_support
