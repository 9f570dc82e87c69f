// Feeds arbitrary bytes as the point editor's clipboard exchange file to
// its paste reader: a file whose counts do not describe its length is
// refused whole, and whatever is accepted becomes loops whose counts fit
// their buffers.
#include "core/bus.h"
#include "pointedit/digi.h"
#include "pointedit/digiclip.h"
#include "pointedit/digistore.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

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
    std::string why;
    const int rc = digi_clip_read_data(doc, data, size, &why);
    if (rc != 0 && rc != DIGI_CLIP_DAMAGED) __builtin_trap();
    // A refused file pastes nothing.
    if (rc != 0 && digi_state()->table.count != 0) __builtin_trap();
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
