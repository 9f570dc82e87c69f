// Feeds arbitrary bytes as a file to the import type detection and then,
// whatever it says, to the conversion as a PostScript file up to the
// finished container: in the creator row that detection found, or else in
// the row the first byte chooses (read from the start, colours honoured or
// not, curves sampled or kept as end points by the next bits).
#include "import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const import_fuzz::Dirs* dirs = import_fuzz::set_up("import_ps");
    if (!dirs || !fuzz_write_file(dirs->input.c_str(), data, size)) return 0;
    ImportJob job = import_fuzz::job_for(*dirs);
    if (imp_detect_type(&job) != 0 || job.type != IMP_TYPE_EPS) {
        const uint8_t first = size ? data[0] : 0;
        job.type = IMP_TYPE_EPS;
        job.creator_index = first % EPS_CREATORS;
        job.detected = ImportDetected{};
        job.detected.own_curves = (first & 0x40) != 0;
        job.insert_directly = (first & 0x80) ? 0 : 1;
    }
    import_fuzz::convert_and_check(&job, *dirs);
    return 0;
}
