// What the fuzz targets of the point editor's readers share: the editor
// started once on an object turned, slanted and mirrored (so that every
// transform runs), the check that the loops read have counts their
// buffers hold, and the release of those loops after each input.
#pragma once

#include "core/bus.h"
#include "pointedit/digi.h"
#include "pointedit/digistore.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace fuzz_digi {

inline DocContext* doc = nullptr;
inline DocObject* obj = nullptr;

inline void start_once()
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

// Every loop read locks with a buffer that holds its count.
inline void check_loops()
{
    DigiLoopTable& t = digi_state()->table;
    for (uint32_t i = 0; i < t.count; ++i) {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(obj, int(i), &buf);
        if (idx < 0 || !buf) __builtin_trap();
        if (int(t.loops[i].count) > t.cache[size_t(idx)].capacity) __builtin_trap();
        digi_release_loop(obj, idx, 0);
    }
}

// The loops read go again, with their layers and buffers.
inline void discard()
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

}  // namespace fuzz_digi
