// Feeds arbitrary bytes to the undo record readers as the content of an
// undo file, with section marks taken from the input: undo and redo of an
// object record or a list record must stay within the file, lose the step
// cleanly when it is damaged, and leave a consistent document behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/bytes.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/layer.h"
#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"

static void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    xvt_headless_open(800, 600);
    layr_init();
    message_initModule();
    sys_init_temp_dir();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start_once();
    if (size < 16) return 0;
    DocContext doc{};
    doc.page_width = 100;
    doc.page_height = 100;
    doc.view.scale_x = doc.view.scale_y = 1.0;
    xform_init(&doc.xform);
    doc.object_defaults.width_factor = 1.0;
    for (int32_t type = OBJ_FRAME; type < OBJ_TYPE_COUNT; ++type) {
        DocObject* o = obj_create(&doc, type);
        if (o) {
            o->id = type + 1;  // ids the input can name
            sel_add(&doc, o, 0, 0);
        }
    }
    undo_create(&doc);
    if (doc.undo && doc.undo->fd >= 0) {
        const uint8_t* body = data + 16;
        const size_t n = size - 16;
        if (write(doc.undo->fd, body, n) == static_cast<ssize_t>(n)) {
            const int kind = data[0] & 1;
            undo_push(&doc, 1, kind ? undo_restore_list : undo_restore_objects);
            UndoEntry& e = doc.undo->entries[0];
            e.offsets[0] = 0;
            for (int i = 1; i < 4; ++i) {
                const int32_t v = static_cast<int32_t>(get_le32(data + 4 * i));
                e.offsets[i] = v < 0 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(v) % (n + 1));
            }
            undo_undo(&doc);
            undo_redo(&doc);
        }
    }
    undo_destroy(&doc);
    xvt_headless_clear_shown();
    sel_clear(&doc, 0);
    while (doc.last_object) {
        DocObject* o = doc.last_object;
        obj_unlink_free(&doc, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
    }
    return 0;
}
