// Feeds arbitrary bytes to the readers of vector temporary files: the whole
// file reader, the loop marks, the loop information and the compaction,
// all on an in-memory stream; and the same steps on a whole file loaded
// into memory (marks, loop information with nesting, orientation).
#include "geometry/vecfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::vector<uint8_t> buf(data, data + size);
    FILE* f = fmemopen(buf.data(), buf.size(), "r+b");
    if (!f) return 0;

    std::vector<PathPoint> points;
    VecFileHeader h;
    vecfile_read(f, points, &h);

    int loops = 0;
    if (geo_tempfile_mark_loops(f, -1, &loops) == 1 && loops > 0 && loops <= 512) {
        LoopInfo* li = nullptr;
        if (loopinfos(f, &li, loops, 0.001) == 1) loopinfo_free(li);
    }
    // A wrong expectation of the loop count must fail cleanly.
    LoopInfo* li = nullptr;
    if (loopinfos(f, &li, 3, 0.5) == 1) loopinfo_free(li);

    // The file held in memory.
    uint8_t head[VECFILE_HEADER_SIZE];
    std::vector<PathPoint> held;
    if (vecfile_load(f, head, held) == 0) {
        bool changed = false;
        const int n = vecfile_mark_points(held, &changed);
        LoopInfo* hl = nullptr;
        if (n > 0 && n <= 512 && loopinfos_of_points(held, &hl, n, 0.5, true, &changed) == 1) {
            vecfile_orient_points(held, hl, n, 0, 0, &changed);
            loopinfo_free(hl);
        }
    }

    geo_tempfile_compact(f);
    vecfile_read(f, points, &h);
    std::fclose(f);
    return 0;
}
