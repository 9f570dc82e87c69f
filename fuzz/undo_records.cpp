// Feeds arbitrary bytes to the undo record readers as the content of an
// undo file, with section marks taken from the input: undo and redo of an
// object record, a list record or a record of the in-place text editor
// must stay within the file, lose the step cleanly when it is damaged, and
// leave a consistent document (and editor) behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "text/tedit.h"
#include "text/teditattr.h"
#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

static void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    xvt_headless_open(800, 600);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start_once();
    if (size < 16) return 0;
    DocRecord doc{};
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
    // Bit 1: an editor record, restored into a text opened in place (its
    // nested undo stack takes the bytes).
    const bool editor = (data[0] & 2) != 0;
    DocObject* text = nullptr;
    if (editor) {
        text = obj_create(&doc, OBJ_TEXT);
        if (text) {
            text->height = 10.0;
            text->width_factor = 1.0;
            text->tail.text.line_spacing = 15.0;
            text->tail.text.text = strdup("AB\r\nC\tD");
            text_count_lines(text);
            sel_clear(&doc, 0);
            sel_add(&doc, text, 1, 0);
            doc.current_object = text;
            if (tedit_start(&doc) != 1) text = nullptr;
        }
    }
    if (doc.undo && doc.undo->fd >= 0 && (!editor || text)) {
        const uint8_t* body = data + 16;
        const size_t n = size - 16;
        if (write(doc.undo->fd, body, n) == static_cast<ssize_t>(n)) {
            const int kind = data[0] & 1;
            undo_push(&doc, 1, editor ? tedit_undo_restore : kind ? undo_restore_list : undo_restore_objects);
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
    if (text) {
        // Whatever was restored, the editor is consistent: every character
        // names a run, the lines cover the buffer.
        const TextEditState* st = tedit_state(&doc);
        if (st) {
            const ObjTextTail& t = text->tail.text;
            int32_t sum = 0;
            for (int32_t i = 0; i < t.line_count; ++i) sum += t.lines[i].chars + 1;
            if (sum != st->count || st->caret < 0 || st->caret >= st->count) __builtin_trap();
            for (int32_t i = 0; i < st->count; ++i)
                if (st->chars[i].run < 0 || st->chars[i].run >= t.run_count) __builtin_trap();
        }
        doc.current_object = text;
        tedit_end(&doc);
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
