// Images, bitmap objects and previews for plug-in modules.
#include "render/bmphost.h"

#include "document/object.h"
#include "document/plugin.h"
#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"
#include "render/bitmaps/bmpimage.h"
#include "render/bitmaps/bmppreview.h"
#include "render/bmp.h"

#include <cstring>

namespace {

// Answers numbered bitmap requests from plug-in modules. bmp_host_request picks a helper by
// number; the helper checks the untyped arguments, calls the image service and reduces its
// failures to -1. Depending on the request, an argument is either an address or an image handle
// carried in the pointer's own value, which handle_of extracts. bmp_host_init registers the
// dispatcher with the host and bmp_host_exit withdraws it.
int32_t handle_of(void* p)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(p));
}

// 0xF08 and 0xF18.
int32_t draw(int32_t request, void* p)
{
    auto* r = plugin_record<HostBmpDrawRec>(p, HOSTREC_BMPDRAW);
    if (!r) return -1;
    if (request == 0xF08) {
        if (r->image < 0 || (!r->dc && !r->doc)) return -1;
        RCT rect{r->top, r->left, r->bottom, r->right};
        return bmp_draw_dc(r->doc, r->image, &rect, r->dc, r->rop) == 0 ? 0 : -1;
    }
    if (!r->doc || !r->obj || r->obj->type != OBJ_BITMAP) return -1;
    DRect out{r->out[0], r->out[1], r->out[2], r->out[3]};
    // BMP_DRAW_NOT_DIRECT is added whatever flags the module passed.
    bmp_draw_object(r->doc, r->obj, r->print_data, &out, r->flags | BMP_DRAW_NOT_DIRECT);
    // The draw call receives the rectangle by address, so its values go back into the record for
    // the module to read.
    r->out[0] = out.top, r->out[1] = out.left, r->out[2] = out.bottom, r->out[3] = out.right;
    return 0;
}

// 0xF05 and 0xF06.
int32_t properties(int32_t request, int32_t image, void* q)
{
    if (!q) return -1;
    if (request == 0xF05) return bmp_get_info(image, static_cast<BmpInfoHeader*>(q)) == 0 ? 0 : -1;
    // Here q points to two consecutive int32 values, passed on in that order.
    const auto* dpi = static_cast<const int32_t*>(q);
    return bmp_set_resolution(image, dpi[0], dpi[1]) == 0 ? 0 : -1;
}

// 0xF0A and 0xF0C.
int32_t pixels(int32_t request, int32_t image, void* q)
{
    if (!q || image < 0) return -1;
    if (request == 0xF0A) return bmp_get_palette(image, static_cast<uint8_t*>(q)) == 0 ? 0 : -1;
    auto* row = static_cast<HostRasterRow*>(q);
    BmpInfoHeader info{};
    if (!row->buffer || row->length < 1 || bmp_get_info(image, &info) != 0) return -1;
    // A bitmap header may carry a negative height for top-down rows. Only the size matters here:
    // -200 gives 200, so rows 0 to 199 are accepted.
    const int32_t height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    // The buffer must hold a whole row; a shorter one is refused, not partly filled.
    if (row->row < 0 || row->row >= height || row->length < bmp_row_bytes(image)) return -1;
    const int n = bmp_get_row(image, row->row, row->buffer, row->length);
    // Success returns the row call's own result, not 0.
    return n < 0 ? -1 : n;
}

// 0xF13, 0xF16 and 0xF19: new handles into q.
int32_t handles(int32_t request, void* p, void* q)
{
    if (!p || !q) return -1;
    // This request must be handled first: its q is an image handle, while the code below writes
    // through q as an address.
    if (request == 0xF19) return bmp_preview_store(static_cast<const FILE_SPEC*>(p), handle_of(q)) == 0 ? 0 : -1;
    const ImageHandle made = request == 0xF13 ? bmp_from_ddb(static_cast<cairo_surface_t*>(p))
                                              : bmp_preview_get(static_cast<const FILE_SPEC*>(p), 0);
    *static_cast<int32_t*>(q) = made < 0 ? -1 : made;
    return made < 0 ? -1 : 0;
}

}  // namespace

int32_t bmp_host_request(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0xF05:
    case 0xF06:
        return properties(request, handle_of(p), q);
    case 0xF08:
    case 0xF18:
        return draw(request, p);
    case 0xF0A:
    case 0xF0C:
        return pixels(request, handle_of(p), q);
    case 0xF0E: {
        if (!p) return -1;
        // The index goes both ways: it is read from q before the dialog and written back whatever
        // the answer. Without q it starts at 0.
        int index = q ? *static_cast<int32_t*>(q) : 0;
        const int answer = bmp_open_dialog(static_cast<FILE_SPEC*>(p), &index) == 2 ? 2 : 1;
        if (q) *static_cast<int32_t*>(q) = index;
        return answer;
    }
    case 0xF0F:
        return p ? (bmp_file_filter(static_cast<char*>(p)), 0) : -1;
    case 0xF13:
    case 0xF16:
    case 0xF19:
        return handles(request, p, q);
    default:
        // Tells the caller that this number is not handled here, as distinct from -1 for a failed
        // request.
        return PLUGIN_REQUEST_PASSED;
    }
}

int bmp_host_init()
{
    plugin_host_set_group(HOST_BITMAP, bmp_host_request);
    return 0;
}

int bmp_host_exit()
{
    plugin_host_unset_group(HOST_BITMAP, bmp_host_request);
    return 0;
}
