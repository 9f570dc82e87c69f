// Not built yet: the PostScript import reader.
#include "exchange/impps.h"

#include "core/pending.h"

namespace {

int ps_word(ImportState*, const char*)
{
    PENDING_COMPONENT("impps");
    return IMP_READ_STOP;
}

}  // namespace

const ImportReaderClass imp_ps_class = {"PostScript", IMP_TYPE_EPS, nullptr, nullptr,
                                        ps_word,      nullptr,      nullptr, nullptr};
