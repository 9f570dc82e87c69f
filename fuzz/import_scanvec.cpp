// Feeds arbitrary bytes as a file to the SCANVEC probe of the import type
// detection and, whatever the probe says, to the conversion as a SCANVEC
// file up to the finished container: header, record offset and count as
// the bytes give them.
#include "import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const import_fuzz::Dirs* dirs = import_fuzz::set_up("import_scanvec");
    if (!dirs || !fuzz_write_file(dirs->input.c_str(), data, size)) return 0;
    ImportJob job = import_fuzz::job_for(*dirs);
    imp_check_scanvec(&job);
    job.type = IMP_TYPE_SCANVEC;
    job.detected.data_start = 0;
    import_fuzz::convert_and_check(&job, *dirs);
    return 0;
}
