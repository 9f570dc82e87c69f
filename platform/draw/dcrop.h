// Inside the device contexts: the ternary raster operation on one pixel,
// shared by the block transfers and the masks, and the making of their
// image surfaces. Nothing else includes this header.
#pragma once

#include <cairo.h>
#include <cstdint>

// A new image surface (cleared) of a format and size; null for a size below
// one pixel or when cairo cannot make it.
inline cairo_surface_t* dc_new_image(cairo_format_t format, int width, int height)
{
    if (width < 1 || height < 1) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(format, width, height);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_destroy(s);
    return nullptr;
}

// The result of the operation's truth table (the third byte of its code)
// over the 24 colour bits of brush p, source s and destination d.
inline uint32_t dc_ternary(uint8_t table, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int i = 0; i < 8; i++) {
        if (!((table >> i) & 1)) continue;
        uint32_t pp = (i & 4) ? p : ~p, ss = (i & 2) ? s : ~s, dd = (i & 1) ? d : ~d;
        out |= pp & ss & dd;
    }
    return out & 0xFFFFFF;
}
