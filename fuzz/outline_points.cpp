// Feeds arbitrary bytes as a point file to the render stage's point reader,
// in each stored format (6, 10 and 20 bytes a point), read whole or in
// chunks, from a file and from a pipe. The first two bytes choose the
// format, the reading and the claimed point count; the rest is the file.
// No more points may come out than the file holds whole records of.
#include "core/bus.h"
#include "document/object.h"
#include "geometry/arcfit.h"
#include "geometry/layer.h"
#include "render/draw.h"
#include "render/out.h"
#include "ui/doccontext.h"

#include "fuzz_file.h"
#include "ui/floorserve.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

static int g_points = 0;

static void count_point(DocContext* doc, const PathPoint* p)
{
    ++g_points;
    out_screen_add_point(doc, p);
}

static void run(DocContext* doc, DocObject* obj, int fd, uint8_t mode, int32_t count)
{
    static const uint32_t formats[] = {0, OJF_POINT10, OJF_POINT20, OJF_POINT10 | OJF_MATRIX};
    OutlineJob job{};
    job.fd = fd;
    job.flags = formats[mode & 3] | ((mode & 4) ? OJF_INTERPOLATE : 0u);
    job.count = count;
    job.scale_x = job.scale_y = 0.025;
    job.matrix[0] = job.matrix[3] = 1;
    GlyphPoint chunk[7];
    PathPoint wide[7];
    DrawPoint6 narrow[7];
    if (mode & 8) {
        job.flags |= OJF_READ_BUFFER;
    } else {
        job.capacity = 7;
        job.points = (job.flags & OJF_POINT20)   ? static_cast<void*>(wide)
                     : (job.flags & OJF_POINT10) ? static_cast<void*>(chunk)
                                                 : static_cast<void*>(narrow);
    }
    g_points = 0;
    draw_outline_begin(&job, doc, obj);
    draw_outline_points(&job);
    draw_outline_end(&job);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    if (layr_init() != 0) return 0;
    floors_serve_document();
    message_initModule();
    out_screen_init();
    static DocContext doc{};
    doc = DocContext{};
    xform_init(&doc.xform);
    doc.output_kind = OUT_SCREEN;
    doc.draw.move_to = count_point;
    doc.draw.draw_to = count_point;
    DocObject* obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    const uint8_t mode = data[0];
    const int32_t count = int32_t(data[1]) * 16 + 1;
    static const size_t sizes[] = {6, 10, 20, 10};
    const size_t stored = sizes[mode & 3];
    const int most = int(std::min<size_t>(size_t(count), (size - 2) / stored)) * ((mode & 4) ? 9 : 1);

    int fd = fuzz_memfile("points-in", data + 2, size - 2);
    if (fd >= 0) {
        run(&doc, obj, fd, mode, count);
        if (g_points > most) __builtin_trap();
        close(fd);
    }
    fuzz_through_pipe(data + 2, size - 2, 32768, [&](int in) {
        run(&doc, obj, in, mode, count);
        if (g_points > most) __builtin_trap();
    });
    std::free(obj);
    out_screen_exit();
    message_cleanupModule();
    layr_exit();
    return 0;
}
