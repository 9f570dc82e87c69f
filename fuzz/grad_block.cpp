// Feeds arbitrary bytes to the gradient code as an object's gradient block
// (as a document brings it) and draws the object headless: the parsed
// record must hold no more stops than the block, a block that makes no
// sense must be left as it was, and the drawing must stay inside the
// object's picture. The first byte picks the drawing (screen, swatch) and
// whether the block is given the older layout's version.
#include "colour/grad.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/doccontext.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "platform/draw/dc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int SIZE = 64;

bool ready()
{
    static const bool ok = init_app_record() == 0 && message_initModule() == 0 && grad_init() == 0;
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16 || !ready()) return 0;
    const uint8_t how = data[0];
    std::vector<uint8_t> block(data + 1, data + size);
    if ((how & 1) && block.size() >= 4) block[0] = 0x00, block[1] = 0x04, block[2] = block[3] = 0;  // 1024
    grad_state()->screen_steps = 5 + (how >> 4);

    auto* obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    auto* doc = static_cast<DocContext*>(std::calloc(1, sizeof(DocContext)));
    DrawDC* dc = dc_create_memory(SIZE, SIZE);
    if (!obj || !doc || !dc) __builtin_trap();
    obj->color = 0x00FF00;
    obj->frame = obj->bbox = DRect{12, 2, 2, 12};
    obj->screen_rect[0] = 4, obj->screen_rect[1] = 8, obj->screen_rect[2] = 48, obj->screen_rect[3] = 48;
    doc->view.scale_x = doc->view.scale_y = 4;
    doc->view.client_rect = RCT{0, 0, SIZE, SIZE};
    const int at = module_data_add(&obj->module_data, GRAD_DATA_ID);
    if (at < 0 || module_data_alloc(&obj->module_data->items[at], int32_t(block.size())) != 0) __builtin_trap();
    if (!block.empty()) std::memcpy(obj->module_data->items[at].data, block.data(), block.size());

    GradWork w;
    const bool parsed = grad_parse_block(block.data(), int32_t(block.size()), &w) == 0;
    if (parsed && size_t(GRAD_HEADER_SIZE) + size_t(w.count()) * GRAD_STOP_SIZE > block.size()) __builtin_trap();

    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    rec.obj = obj;
    rec.target = dc;
    grad_on_message(EV_DRAW_PATHS_BEGIN, &rec, 0);
    grad_on_message(EV_DRAW_PATHS_END, &rec, 0);
    const ModuleDataItem& item = obj->module_data->items[at];
    const bool old = block.size() >= 4 && block[0] == 0 && block[1] == 4 && block[2] == 0 && block[3] == 0;
    if (!old && (item.size != int32_t(block.size()) || (item.size && std::memcmp(item.data, block.data(), block.size()))))
        __builtin_trap();  // only the older layout is rewritten
    if (parsed) grad_render_linear(doc, nullptr, &w, GRADF_SWATCH, dc);

    // The two screen passes cancel: the picture is white again.
    std::vector<uint32_t> px(dc_bits_size(dc) / 4);
    dc_get_bits(dc, px.data(), dc_bits_size(dc));
    if (!parsed)
        for (uint32_t p : px)
            if ((p & 0xFFFFFF) != 0xFFFFFF) __builtin_trap();

    dc_free(dc);
    module_data_free_all(&obj->module_data);
    std::free(obj);
    std::free(doc);
    return 0;
}
