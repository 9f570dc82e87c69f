// GIF files through giflib: the first image of the file as 8 bits with its
// colour table (local, else global, else a grey ramp); the transparent
// colour shows white.
#include "platform/imaging/imgint.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// Decodes a GIF held in memory into a packed 8-bit DIB. img_read_gif opens giflib on a MemGif
// cursor that the read callback moves forward, lets read_to_image walk the records to the first
// image, then either makes a header or allocates the DIB, fills its table and has read_pixels copy
// the rows. This order is fixed, because giflib reads the stream once from front to back. Once the
// open succeeds, all outcomes run down to the one DGifCloseFile.
struct MemGif {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int input(GifFileType* g, GifByteType* out, int n)
{
    auto* m = static_cast<MemGif*>(g->UserData);
    if (n <= 0) return 0;
    // Capped at what is left, so a truncated file gives a short count, which giflib takes as a
    // read failure; pos cannot pass size.
    size_t k = std::min<size_t>(size_t(n), m->size - m->pos);
    std::memcpy(out, m->data + m->pos, k);
    m->pos += k;
    return int(k);
}

int fail_gif(int code, const char* name)
{
    const char* why = GifErrorString(code);
    return img_fail(IMG_ERR_CORRUPT, "%s: damaged GIF file (%s)", name, why ? why : "unknown error");
}

// Skips or reads extension blocks up to the first image; the transparent
// colour index of the image (-1 none). 0 or a giflib error code.
int read_to_image(GifFileType* g, int& transparent, bool& found)
{
    transparent = -1;
    found = false;
    GifRecordType type;
    while (DGifGetRecordType(g, &type) == GIF_OK) {
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(g) != GIF_OK) return g->Error;
            found = true;
            return 0;
        }
        if (type == TERMINATE_RECORD_TYPE) return 0;
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(g, &code, &ext) != GIF_OK) return g->Error;
        // ext[0] is the length of the block and its bytes start at ext + 1. A later control block
        // before the image overwrites the index of an earlier one.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        }
        // The sub-blocks must be read until giflib sets ext to null, or the next record type would
        // come from the middle of the extension.
        while (ext) {
            if (DGifGetExtensionNext(g, &ext) != GIF_OK) return g->Error;
        }
    }
    // The fallback keeps the result nonzero, since 0 would pass for success.
    return g->Error ? g->Error : D_GIF_ERR_READ_FAILED;
}

int read_pixels(GifFileType* g, ImgLayout& l)
{
    const int w = l.width, h = l.height;
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    auto put = [&](int y) {
        if (!img_status(h)) return false;
        if (DGifGetLine(g, line.data(), w) != GIF_OK) return false;
        std::memcpy(l.row(y), line.data(), size_t(w));
        return true;
    };
    if (g->Image.Interlace) {
        // Interlaced rows arrive in four passes; with a height of 10 they are 0 8, then 4, then 2
        // 6, then 1 3 5 7 9.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; pass++)
            for (int y = start[pass]; y < h; y += step[pass])
                if (!put(y)) return g->Error;
    } else {
        for (int y = 0; y < h; y++)
            if (!put(y)) return g->Error;
    }
    return 0;
}

}  // namespace

int img_read_gif(const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib, bool header_only,
                 BmpInfoHeader& head)
{
    MemGif m{d, n, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&m, input, &err);
    if (!g) return fail_gif(err, name);
    int transparent = -1;
    bool found = false;
    int rc = 0;
    err = read_to_image(g, transparent, found);
    int w = g->Image.Width, h = g->Image.Height;
    if (err) {
        rc = fail_gif(err, name);
    } else if (!found) {
        rc = img_fail(IMG_ERR_CORRUPT, "%s: the GIF file holds no image", name);
    } else if (header_only) {
        head = img_make_header(w, h, 8, 0, 0, 256);
    } else if ((rc = img_new_dib(dib, w, h, 8, 256, name, n)) == 0) {
        ImgLayout l;
        img_layout(dib, l);
        const ColorMapObject* map = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
        if (map && map->Colors) {
            for (int i = 0; i < map->ColorCount && i < 256; i++) {
                l.table[4 * i] = map->Colors[i].Blue;
                l.table[4 * i + 1] = map->Colors[i].Green;
                l.table[4 * i + 2] = map->Colors[i].Red;
            }
        } else {
            img_grey_table(l);
        }
        // Must follow the filling of the table, which would overwrite it. The table has 256
        // entries, so an index past the file's own map is still in range.
        if (transparent >= 0 && transparent < 256) std::memset(l.table + 4 * transparent, 255, 3);
        err = read_pixels(g, l);
        if (err) {
            rc = fail_gif(err, name);
            dib.clear();
        }
    }
    DGifCloseFile(g, &err);
    return rc;
}
