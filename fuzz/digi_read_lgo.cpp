// Feeds arbitrary bytes of any loop-file layout to the point editor's loop
// reader, with the editor set up on an object turned, slanted and mirrored
// so that every transform runs. Whatever it accepts becomes loops whose
// counts must match their buffers.
#include "core/bus.h"
#include "pointedit/digi.h"
#include "pointedit/digilgo.h"
#include "pointedit/digistore.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

DocContext* doc = nullptr;
DocObject* obj = nullptr;

void setup()
{
    if (doc) return;
    layr_init();
    floors_serve_document();
    message_initModule();
    digi_init();
    doc = new DocRecord{};
    obj = new DocObject{};
    obj->type = OBJ_VECTOR;
    obj->x = 12;
    obj->y = 7;
    obj->width = 40;
    obj->height = 30;
    obj->rotation = 25;
    obj->slant = 8;
    obj->mirror_x = 1;
    doc->view.scale_x = doc->view.scale_y = 3.78;
    doc->view.client_rect = RCT{0, 0, 600, 800};
    digi_state()->doc = doc;
    digi_state()->object = obj;
}

// The loops read go again, with their layers and buffers.
void discard()
{
    DigiLoopTable& t = digi_state()->table;
    std::set<PathLayer*> layers;
    for (uint32_t i = 0; i < t.count; ++i)
        if (t.loops[i].layer) layers.insert(t.loops[i].layer);
    for (PathLayer* l : layers) layr_free(l);
    for (DigiLockEntry& e : t.cache) std::free(e.buffer);
    t.cache.clear();
    std::free(t.loops);
    t.loops = nullptr;
    t.count = t.capacity = 0;
    digi_state()->total_points = digi_state()->total_selected = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    const uint32_t flags = size > 0
                               ? (data[0] & 0x01 ? DLGO_READ_SELECT : 0) | (data[0] & 0x02 ? DLGO_READ_LOCAL_200 : 0) |
                                     (data[0] & 0x04 ? DLGO_READ_FRAME : 0)
                               : 0;
    std::string why;
    const int got = digi_read_lgo_data(doc, data, size, 0, 0, 0, flags, &why);
    if (got < 0) __builtin_trap();
    DigiLoopTable& t = digi_state()->table;
    for (uint32_t i = 0; i < t.count; ++i) {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(obj, int(i), &buf);
        if (idx < 0 || !buf) __builtin_trap();
        if (int(t.loops[i].count) > t.cache[size_t(idx)].capacity) __builtin_trap();
        digi_release_loop(obj, idx, 0);
    }
    discard();
    return 0;
}
