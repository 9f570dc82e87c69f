// Feeds arbitrary bytes as a file to the import type detection and, when
// it finds a type, to the conversion up to the finished container.
#include "import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const import_fuzz::Dirs* dirs = import_fuzz::set_up("import_detect");
    if (!dirs || !fuzz_write_file(dirs->input.c_str(), data, size)) return 0;
    ImportJob job = import_fuzz::job_for(*dirs);
    if (imp_detect_type(&job) == 0) import_fuzz::convert_and_check(&job, *dirs);
    return 0;
}
