// The import readers of the FDS point text and of SCANVEC point files for
// the import conversion (exchange/impconv.h).
#pragma once

#include "exchange/impstate.h"

extern const ImportReaderClass imp_fds_class;
extern const ImportReaderClass imp_scanvec_class;
