// The PostScript import reader: EPS, Illustrator, FreeHand and the other
// dialects of eps_creators (exchange/impdetect.h), read word by word for
// the import conversion (exchange/impconv.h).
#pragma once

#include "exchange/impstate.h"

extern const ImportReaderClass imp_ps_class;
