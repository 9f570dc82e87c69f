// The display half of the image services: images into device contexts, in
// pixel and in world rectangles, and bitmaps with a transparent colour.
#include "platform/draw/dc.h"
#include "platform/toolkit/res.h"
#include "render/bitmaps/bmpimage.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "render/vcache.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Pixel coordinates a display takes as they are (within int, with room for
// the width).
constexpr double WHOLE_RANGE = 1 << 29;

// Displays into a normalised pixel rectangle, clipped to `clip` when given.
int show(DrawDC* dc, ImageHandle image, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t rop,
         const RCT* clip = nullptr)
{
    // The image must be a live handle; a failure code answers 0 here before the kit is asked.
    if (!dc_surface(dc) || image < 0) return 0;
    // With both edges within 2^29 of zero, the largest width is 2^30, so the narrowing casts to
    // int below cannot overflow.
    constexpr int64_t LIMIT = int64_t(WHOLE_RANGE);
    left = std::clamp(left, -LIMIT, LIMIT), right = std::clamp(right, -LIMIT, LIMIT);
    top = std::clamp(top, -LIMIT, LIMIT), bottom = std::clamp(bottom, -LIMIT, LIMIT);
    // An empty or still reversed rectangle answers 1 without touching the image or the context.
    if (right <= left || bottom <= top) return 1;
    IMGLOW_set_rop(image, rop ? rop : IMG_ROP_SRCCOPY);
    cairo_t* cr = dc_open_cairo(dc);
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(cr);
    }
    IMG_display_bitmap(image, cr, int(left), int(top), int(right - left), int(bottom - top));
    cairo_destroy(cr);
    // The reported area is the rectangle cut to the context's own size; the clip is left out of
    // it, so the area can be larger than what was painted.
    dc_changed(dc, long(std::max<int64_t>(left, 0)), long(std::max<int64_t>(top, 0)),
               long(std::min<int64_t>(right, dc_width(dc))), long(std::min<int64_t>(bottom, dc_height(dc))));
    return 1;
}

// Normalises reversed edges, mirroring the image for each.
void normalise(ImageHandle image, double& left, double& top, double& right, double& bottom)
{
    if (right < left) {
        std::swap(left, right);
        IMG_flip_bitmapx(image);
    }
    if (bottom < top) {
        std::swap(top, bottom);
        IMG_flip_bitmapy(image);
    }
}

// The device of the running print job's record, or null when no job is active or it has no record.
// The display functions answer 0 for a null context, so callers pass the result on untested.
DrawDC* print_target()
{
    return prn_job().active && prn_job().record ? static_cast<DrawDC*>(prn_job().record->device) : nullptr;
}

}  // namespace

int bmp_display(DrawDC* dc, const RCT* rect, ImageHandle image, uint32_t rop)
{
    if (!dc || !rect || image < 0) return 0;
    double left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    normalise(image, left, top, right, bottom);
    return show(dc, image, int64_t(left), int64_t(top), int64_t(right), int64_t(bottom), rop);
}

int bmp_stretch_dib(DrawDC* dc, const RCT* rect, ImageHandle image, uint32_t rop)
{
    if (!dc || !rect || image < 0) return 0;
    // The edges go on without being normalised, so a reversed rectangle shows nothing and never
    // mirrors the image.
    return show(dc, image, rect->left, rect->top, rect->right, rect->bottom, rop);
}

int bmp_display_world(DocContext* doc, DrawDC* dc, ImageHandle image, const DRect* world, uint32_t rop)
{
    if (!doc || !dc || !world || image < 0) return 0;
    int iw = 0, ih = 0;
    if (!IMG_bitmap_info(image, &iw, &ih, nullptr)) return 0;
    const ViewTransform& v = doc->view;
    const RCT& client = v.client_rect;
    // World y grows upwards and pixel y downwards, hence the subtraction from the client's bottom
    // edge. With origin 0, scale 2 and a client bottom of 600, a world top of 100 becomes pixel
    // 400 and a world bottom of 50 becomes 500.
    double left = (world->left - v.origin_x) * v.scale_x + client.left;
    double right = (world->right - v.origin_x) * v.scale_x + client.left;
    double top = client.bottom - (world->top - v.origin_y) * v.scale_y;
    double bottom = client.bottom - (world->bottom - v.origin_y) * v.scale_y;
    // Must come before the casts to integers, which are undefined for infinities and NaN.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return 0;
    normalise(image, left, top, right, bottom);
    double width = right - left, height = bottom - top;
    // How far the rectangle sticks out of the client area on each side, 0 where it does not. This
    // needs the edges in order, so it follows the normalising.
    double cut_l = std::max(0.0, client.left - left), cut_t = std::max(0.0, client.top - top);
    double cut_r = std::max(0.0, right - client.right), cut_b = std::max(0.0, bottom - client.bottom);
    // This also turns away a rectangle of zero width or height, so the divisions by width and
    // height further down are defined.
    if (width - cut_l - cut_r <= 0 || height - cut_t - cut_b <= 0) return 0;
    // Flooring rounds the same way on both sides of zero (-0.5 becomes -1), so two images sharing
    // a world edge also share the pixel edge.
    if (std::max({std::fabs(left), std::fabs(right), std::fabs(top), std::fabs(bottom)}) < WHOLE_RANGE)
        return show(dc, image, int64_t(std::floor(left)), int64_t(std::floor(top)), int64_t(std::floor(right)),
                    int64_t(std::floor(bottom)), rop, &client);
    // beyond the range a display takes: the visible part of the image alone
    int x = int(cut_l / width * iw), y = int(cut_t / height * ih);
    // The cuts are scaled from screen to image pixels. An image 800 pixels wide with a quarter cut
    // off at either side gives x 200 and cw 400.
    int cw = int(iw - (cut_l + cut_r) / width * iw), ch = int(ih - (cut_t + cut_b) / height * ih);
    // When less than one whole image pixel is left in either direction, nothing is shown.
    if (cw < 1 || ch < 1) return 0;
    IMG_set_croprect(image, x, y, cw, ch);
    // Moving the edges in by the cuts leaves them on the client area, well inside the range that
    // show accepts.
    int rc = show(dc, image, int64_t(left + cut_l), int64_t(top + cut_t), int64_t(right - cut_r),
                  int64_t(bottom - cut_b), rop, &client);
    // The crop was set on the caller's own image, so it is reset once the display is done.
    IMG_set_croprect(image, 0, 0, 0, 0);
    return rc;
}

int bmp_draw_dc(DocContext* doc, ImageHandle image, const RCT* rect, DrawDC* dc, uint32_t rop)
{
    if (!rect) return 0;
    // A copy, because choosing the view's target may move the rectangle while the caller's is
    // const.
    RCT r = *rect;
    if (!dc) dc = doc ? vcache_target_dc(&r) : print_target();
    bmp_display(dc, &r, image, rop);
    return 0;
}

int bmp_draw_world(DocContext* doc, ImageHandle image, const DRect* world, DrawDC* dc, uint32_t rop)
{
    // No rectangle is handed over: the mapping to pixels follows later from the document's view.
    if (!dc) dc = doc ? vcache_target_dc(nullptr) : print_target();
    bmp_display_world(doc, dc, image, world, rop);
    return 0;
}

int bmp_blt_transparent(DrawDC* dst, int x, int y, int width, int height, DrawDC* src, int sx, int sy, uint32_t colour)
{
    if (!dst || !src || width < 1 || height < 1) return 0;
    // the mask: white where the source shows the colour, black elsewhere
    DrawDC* mask = dc_create_memory(width, height);
    if (!mask) return 0;
    // The mask starts as a copy of the source rectangle, so its pixels line up with those of the
    // source from 0, 0.
    dc_blit(mask, 0, 0, width, height, src, sx, sy, DC_SRCCOPY, 0);
    std::vector<uint32_t> px(dc_bits_size(mask) / 4);
    dc_get_bits(mask, px.data(), px.size() * 4);
    // Only the low 24 bits are compared; the top byte of a pixel or of the colour plays no part.
    for (uint32_t& p : px) p = (p & 0xFFFFFF) == (colour & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
    dc_set_bits(mask, px.data(), px.size() * 4);
    constexpr uint32_t SRCINVERT = 0x00660046, SRCAND = 0x008800C6;
    // Two XORs with the source cancel out where the mask is white, and a black mask pixel leaves
    // the source alone. With destination F0 and source 3C the first XOR gives CC; white keeps CC
    // and the last XOR restores F0, while black gives 00 and then 3C. The order of the three
    // copies matters.
    dc_blit(dst, x, y, width, height, src, sx, sy, SRCINVERT, 0);
    dc_blit(dst, x, y, width, height, mask, 0, 0, SRCAND, 0);
    dc_blit(dst, x, y, width, height, src, sx, sy, SRCINVERT, 0);
    dc_free(mask);
    return 1;
}

int bmp_draw_hbitmap(DrawDC* dc, DrawDC* bitmap, int32_t transparent, int flags, int x, int y)
{
    if (!dc || !bitmap) return 0;
    int bw = dc_width(bitmap), bh = dc_height(bitmap);
    if (!(flags & BMP_AT_POSITION)) {
        int dw = dc_width(dc), dh = dc_height(dc);
        // Without BMP_FROM_POSITION the given position is dropped; with it, the position is an
        // offset added to the alignment.
        if (!(flags & BMP_FROM_POSITION)) x = 0, y = 0;
        // Centring wins over right alignment when both flags are set. For a context 800 wide and a
        // bitmap 200 wide, centring adds 300 and right alignment 600.
        if (flags & BMP_CENTRE_H)
            x += (dw - bw) / 2;
        else if (flags & BMP_ALIGN_RIGHT)
            x += dw - bw;
        if (flags & BMP_CENTRE_V)
            y += (dh - bh) / 2;
        else if (flags & BMP_ALIGN_BOTTOM)
            y += dh - bh;
    }
    if (transparent == BMP_OPAQUE)
        dc_blit(dc, x, y, bw, bh, bitmap, 0, 0, DC_SRCCOPY, 0);
    else
        bmp_blt_transparent(dc, x, y, bw, bh, bitmap, 0, 0, uint32_t(transparent));
    return 1;
}

int bmp_draw_resource(DrawDC* dc, int resource_id, int32_t transparent, int flags, int x, int y)
{
    const std::string* data = res_find_image(RES_BITMAP, resource_id);
    if (!data || !dc) return 0;
    ImageHandle image = IMG_decompress_bitmap_mem(reinterpret_cast<const uint8_t*>(data->data()), data->size());
    if (image < 0) return 0;
    int w = 0, h = 0;
    IMG_bitmap_info(image, &w, &h, nullptr);
    // The image goes through an offscreen context of its own size, so that alignment and
    // transparency are handled by bmp_draw_hbitmap.
    DrawDC* bitmap = dc_create_memory(w, h);
    int rc = 0;
    if (bitmap) {
        // The fields run top, left, bottom, right, which is why the height comes before the width.
        RCT r{0, 0, short(h), short(w)};
        bmp_display(bitmap, &r, image, 0);
        rc = bmp_draw_hbitmap(dc, bitmap, transparent, flags, x, y);
        dc_free(bitmap);
    }
    bmp_free(image);
    return rc;
}

void bmp_preview_fit(int inner_w, int inner_h, int w, int h, int out[4])
{
    // These values stay as they are for an image of unknown size, which then fills the inner part.
    out[0] = out[1] = 2;
    out[2] = inner_w;
    out[3] = inner_h;
    if (w <= 0 || h <= 0) return;
    // In a 100 x 100 inner part, a 200 x 100 image gets height 50 and top 25, and a 100 x 200
    // image gets width 50 and left 25.
    if (w > h) {
        out[3] = inner_h * h / w;
        out[1] = (inner_h - out[3]) / 2;
    } else {
        out[2] = inner_w * w / h;
        out[0] = std::max((inner_w - out[2]) / 2, 2);
    }
}

int bmp_draw_preview(cairo_t* cr, int w, int h, int32_t image, int stretch)
{
    if (!cr) return 0;
    const int iw = w - 4, ih = h - 4;
    if (iw <= 0 || ih <= 0) return 0;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 2, 2, iw, ih);
    cairo_fill(cr);
    if (image < 0) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 2, 2);
        cairo_line_to(cr, 2 + iw, 2 + ih);
        cairo_move_to(cr, 2 + iw, 2);
        cairo_line_to(cr, 2, 2 + ih);
        cairo_stroke(cr);
        cairo_restore(cr);
        return 0;
    }
    int r[4] = {2, 2, iw, ih};
    if (!stretch) {
        BmpInfoHeader info{};
        // If the header cannot be read, the rectangle stays at the whole inner area. The height's
        // sign is dropped because a DIB may store it negative for top-down rows.
        if (bmp_get_info(image, &info) == 0) bmp_preview_fit(iw, ih, info.biWidth, std::abs(info.biHeight), r);
    }
    IMG_display_bitmap(image, cr, r[0], r[1], r[2], r[3]);
    cairo_restore(cr);
    return 0;
}
