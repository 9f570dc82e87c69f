// Icon strips: one bitmap resource holding equal cells in rows of ten,
// drawn cell by cell (see bmp.h).
#include "render/bmp.h"

#include "core/syspict.h"

#include <new>

// Loads a bitmap resource as a grid of equal cells and draws one cell at a time. bmp_strip_draw
// gets the cell's source point from bmp_strip_cell, builds the target rectangle and leaves the
// window choice to bmp_strip_blit. The strip owns its picture until bmp_strip_free.
int bmp_strip_init_hook(IconStrip*)
{
    return 0;
}

int bmp_strip_exit_hook(IconStrip*)
{
    return 0;
}

IconStrip* bmp_strip_load(int bitmap, int cell_width, int cell_height)
{
    auto* strip = new (std::nothrow) IconStrip{nullptr, 0, 0};
    if (!strip) return nullptr;
    strip->pict = sys_make_preview_pict(bitmap, nullptr);
    // Without a picture the strip is still returned, with zero cell sizes, and must still be
    // freed.
    if (strip->pict) {
        strip->cell_width = cell_width;
        strip->cell_height = cell_height;
        bmp_strip_init_hook(strip);
    }
    return strip;
}

int bmp_strip_free(IconStrip* strip)
{
    if (!strip) return -1;
    bmp_strip_exit_hook(strip);
    sys_free_pict(strip->pict);
    delete strip;
    return 0;
}

PNT bmp_strip_cell(const IconStrip* strip, int cell)
{
    if (!strip || cell < 0) return PNT{0, 0};
    // With ten columns and 16 x 16 cells, cell 23 lies in row 2, column 3: 32 down, 48 across.
    return PNT{short(cell / BMP_STRIP_COLUMNS * strip->cell_height),
               short(cell % BMP_STRIP_COLUMNS * strip->cell_width)};
}

int bmp_strip_blit(WINDOW window, int item, IconStrip* strip, PNT source, const RCT* rect, COLOR colour, int mode)
{
    if (!strip) return -10;
    // An item of the window is drawn through its own window.
    const WINDOW target = item ? xvt_win_get_ctl(window, item) : window;
    return sys_draw_bitmap(target ? target : window, 0, strip->pict, source, rect, colour, 0, mode);
}

int bmp_strip_draw(IconStrip* strip, int item, int cell, WINDOW window, const RCT* rect, COLOR colour, int mode)
{
    if (!strip) return -10;
    if (!rect) return 0;
    // Only the rectangle's top left corner counts; the size comes from the strip, so cells are not
    // stretched.
    const RCT r{rect->top, rect->left, short(rect->top + strip->cell_height),
                short(rect->left + strip->cell_width)};
    return bmp_strip_blit(window, item, strip, bmp_strip_cell(strip, cell), &r, colour, mode);
}
