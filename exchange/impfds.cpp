// Not built yet: the FDS point-text and SCANVEC import readers.
#include "exchange/impfds.h"

#include "core/pending.h"

namespace {

int fds_word(ImportState*, const char*)
{
    PENDING_COMPONENT("impfds");
    return IMP_READ_STOP;
}

int scanvec_records(ImportState*, FILE*, int (*)(ImportState*, int))
{
    PENDING_COMPONENT("impfds");
    return 0;
}

int scanvec_word(ImportState*, const char*)
{
    return IMP_READ_STOP;
}

}  // namespace

const ImportReaderClass imp_fds_class = {"FDS", IMP_TYPE_FDS, nullptr, nullptr, fds_word, nullptr, nullptr, nullptr};
const ImportReaderClass imp_scanvec_class = {"SCANVEC",    IMP_TYPE_SCANVEC, nullptr, scanvec_records,
                                             scanvec_word, nullptr,          nullptr, nullptr};
