// Feeds arbitrary bytes as a file to the FDS probe of the import type
// detection and, whatever the probe says, to the conversion as an FDS
// point text (from behind the header when the probe found one) up to the
// finished container.
#include "import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const import_fuzz::Dirs* dirs = import_fuzz::set_up("import_fds");
    if (!dirs || !fuzz_write_file(dirs->input.c_str(), data, size)) return 0;
    ImportJob job = import_fuzz::job_for(*dirs);
    if (check_sali(&job) != 0) job.detected.data_start = 0;
    job.type = IMP_TYPE_FDS;
    import_fuzz::convert_and_check(&job, *dirs);
    return 0;
}
