// Not built yet: the writer of the allied plot file (.ZEI).
#include "core/pending.h"
#include "exchange/expfile.h"
#include "exchange/expvec.h"
#include "exchange/expwriters.h"

namespace {

void zei_setup(ExportDriver*)
{
    PENDING_COMPONENT("expzei");
}

}  // namespace

// Inner knots keep their codes; bytes go out unchanged.
const ExportWriter exp_zei_writer = {
    .mode = EXP_MODE_OTHER,
    .units_per_mm = 1.0,
    .flatten = exp_flattening(FLAT_KNOT_CODES, 2, 0, 0, 0),
    .setup = zei_setup,
    .reset = nullptr,
    .finish = nullptr,
    .header = 0,
    .trailer = 0,
    .sink = exp_byte_sink,
    .settings = nullptr,
};
