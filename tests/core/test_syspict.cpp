// Preview pictures from logo and BMP bytes, bitmap resources, the raster
// modes of the picture blit and outlines rendered into pictures.
#include "core/syspict.h"
#include "tests/support/files.h"
#include "geometry/vecbitmap.h"
#include "geometry/vecfile.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A BMP file image of a 24-bit picture of one colour.
std::vector<uint8_t> bmp_bytes(int w, int h, uint8_t fill)
{
    // The one fill byte goes into all three colour channels, so 0x80 gives the grey 0x808080.
    BmpInfoHeader hd{40, w, h, 1, 24, 0, 0, 0, 0, 0, 0};
    const int img = IMG_create_image(hd, nullptr, 0, fill);
    std::vector<uint8_t> out(IMG_save_size(img));
    // The buffer has to be sized with IMG_save_size first. EXPECT is used because an ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_GT(IMG_save_bitmap_mem(img, out.data(), out.size(), 1), 0);
    IMG_delete_bitmap(img);
    return out;
}

// A logo file head of `version` followed by a preview where the layout puts it.
std::vector<uint8_t> logo_bytes(int16_t version, int32_t points, const std::vector<uint8_t>& bmp)
{
    std::vector<uint8_t> f(128, 0);
    put_le16(f.data() + 4, uint16_t(version));
    put_le32(f.data() + 6, uint32_t(points));
    // In version 0x300 the place follows from the point count, six bytes each after a head of 46:
    // 100 points give 646. The other versions store the place itself at byte 32, here 200.
    size_t at = version == 0x300 ? size_t(46 + 6 * points) : 200;
    if (version != 0x300) put_le32(f.data() + 32, uint32_t(at));
    // This can also shorten the file: 3 points put the preview at 64, inside the 128 bytes made
    // above.
    f.resize(at, 0);
    f.insert(f.end(), bmp.begin(), bmp.end());
    return f;
}

// Cairo must be flushed before its memory is read directly. The stride counts bytes, so it is
// added before the cast to 32-bit pixels, and the mask drops the top byte, which holds no colour.
uint32_t pixel(PICTURE p, int x, int y)
{
    cairo_surface_t* s = xvt_pict_surface(p);
    cairo_surface_flush(s);
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
}

uint32_t dc_pixel(DrawDC* dc, int x, int y)
{
    cairo_surface_t* s = dc_surface(dc);
    cairo_surface_flush(s);
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
}

}  // namespace

TEST(SysPreviewPict, LogoLayoutsFindTheirPreview)
{
    const std::vector<uint8_t> bmp = bmp_bytes(4, 3, 0x80);
    struct Case {
        int16_t version;
        int32_t points;
        int64_t offset;
    } cases[] = {{0x300, 100, 646}, {0x400, 0, 200}, {0x500, 0, 200}, {0x200, 0, -1}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> f = logo_bytes(c.version, c.points, bmp);
        EXPECT_EQ(sys_logo_preview_offset(f.data(), f.size(), f.size()), c.offset) << c.version;
        PICTURE p = sys_pict_from_file_bytes("A.LGO", f.data(), f.size());
        EXPECT_EQ(p != nullptr, c.offset >= 0) << c.version;
        if (p) {
            int w = 0, h = 0;
            xvt_pict_get_size(p, &w, &h);
            EXPECT_EQ(w, 4);
            EXPECT_EQ(h, 3);
            EXPECT_EQ(pixel(p, 1, 1), 0x808080u);
        }
        // In the last case p is null, which sys_free_pict has to accept.
        sys_free_pict(p);
    }
}

TEST(SysPreviewPict, LyingSizesAreRefused)
{
    std::vector<uint8_t> bmp = bmp_bytes(4, 3, 0);
    // the BMP claims more bytes than the file has
    std::vector<uint8_t> big = bmp;
    // Byte 2 of a BMP file holds its size. A claim of a single byte too many is enough for a
    // refusal.
    put_le32(big.data() + 2, uint32_t(bmp.size() + 1));
    EXPECT_EQ(sys_pict_from_file_bytes("x.bmp", big.data(), big.size()), nullptr);
    // a preview offset past the end, a huge point count, a cut file
    std::vector<uint8_t> f = logo_bytes(0x400, 0, bmp);
    // As a signed number this would be -16, so the offset has to be handled as unsigned or checked
    // for being negative.
    put_le32(f.data() + 32, 0xFFFFFFF0u);
    EXPECT_EQ(sys_pict_from_file_bytes("A.LGO", f.data(), f.size()), nullptr);
    f = logo_bytes(0x300, 3, bmp);
    // 46 + 6 * 0x7FFFFFFF does not fit into 32 bits and would wrap to 40, a place inside the file.
    // The sum needs 64 bits to be seen as too large.
    put_le32(f.data() + 6, 0x7FFFFFFF);
    EXPECT_EQ(sys_pict_from_file_bytes("A.LGO", f.data(), f.size()), nullptr);
    f = logo_bytes(0x400, 0, bmp);
    // Leaves 10 bytes after the preview's offset of 200, fewer than the 14 bytes of a BMP file
    // header.
    f.resize(210);
    EXPECT_EQ(sys_pict_from_file_bytes("A.LGO", f.data(), f.size()), nullptr);
    // not "BM"
    bmp[0] = 'X';
    EXPECT_EQ(sys_pict_from_file_bytes("x.bmp", bmp.data(), bmp.size()), nullptr);
    // the bytes are not changed by reading
    const std::vector<uint8_t> good = bmp_bytes(4, 3, 0x20), copy = good;
    sys_free_pict(sys_pict_from_file_bytes("x.bmp", good.data(), good.size()));
    EXPECT_EQ(good, copy);
}

TEST(SysPreviewPict, FilesAndResources)
{
    // The process id keeps test runs at the same time from sharing one file.
    const std::string path = test_files::temp_root() + "/syspict_" + std::to_string(getpid()) + ".LGO";
    const std::vector<uint8_t> f = logo_bytes(0x300, 100, bmp_bytes(5, 2, 0xFF));
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    // The first argument chooses the source: SYS_PICT_FROM_FILE reads the path, another number
    // names a bitmap resource and takes no path.
    PICTURE p = sys_make_preview_pict(SYS_PICT_FROM_FILE, path.c_str());
    EXPECT_NE(p, nullptr);
    sys_free_pict(p);
    std::remove(path.c_str());
    EXPECT_EQ(sys_make_preview_pict(SYS_PICT_FROM_FILE, path.c_str()), nullptr) << "gone";
    EXPECT_EQ(sys_make_preview_pict(31999, nullptr), nullptr) << "no such resource";
    int w = 0, h = 0;
    EXPECT_EQ(sys_bitmap_res_size(31999, &w, &h), -10);
    // The size can be asked for without making a picture, and it has to agree with the picture
    // made next.
    ASSERT_EQ(sys_bitmap_res_size(600, &w, &h), 0) << "the panel strip";
    PICTURE strip = sys_make_preview_pict(600, nullptr);
    ASSERT_NE(strip, nullptr);
    int pw = 0, ph = 0;
    xvt_pict_get_size(strip, &pw, &ph);
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
    sys_free_pict(strip);
    sys_free_pict(nullptr);
}

TEST(SysOutlineBitmap, SquaresAndHoles)
{
    // A 1 starts an outline and a 2 draws a line to the point. The last side, from 0,9 back to the
    // start, is not listed and is closed by the call. The rectangle's right and bottom lie one
    // past the last pixel, so a corner at 9 gives 10.
    const PictOutlinePoint square[] = {{1, 0, 0}, {2, 9, 0}, {2, 9, 9}, {2, 0, 9}};
    RCT r{};
    PICTURE p = sys_outline_bitmap(square, 4, &r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 10);
    EXPECT_EQ(r.right, 10);
    int w = 0, h = 0;
    xvt_pict_get_size(p, &w, &h);
    ASSERT_EQ(w, 10);
    ASSERT_EQ(h, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) ASSERT_EQ(pixel(p, x, y), 0u) << x << "," << y;
    sys_free_pict(p);

    // Both squares run the same way round, so a fill by winding number would cover the inner one
    // too. It stays white because crossing a second outline leads outside again.
    const PictOutlinePoint nested[] = {{1, 0, 0},  {2, 19, 0},  {2, 19, 19}, {2, 0, 19},
                                   {1, 5, 5}, {2, 14, 5}, {2, 14, 14}, {2, 5, 14}};
    // A negative count of the same size must give the same picture for these outlines.
    for (int count : {8, -8}) {
        p = sys_outline_bitmap(nested, count, &r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(pixel(p, 2, 2), 0u) << "frame";
        EXPECT_EQ(pixel(p, 10, 10), 0xFFFFFFu) << "hole";
        EXPECT_EQ(pixel(p, 5, 10), 0u) << "the hole's outline";
        sys_free_pict(p);
    }
    EXPECT_EQ(sys_outline_bitmap(square, 0, &r), nullptr);
}

TEST(SysDrawBitmap, RasterModes)
{
    DrawDC* target = dc_create_memory(8, 8);
    dc_fill(target, 0x336699);
    DrawDC* src = dc_create_memory(4, 4);
    dc_fill(src, 0x00FF00);
    PICTURE p = sys_pict_from_dc(src);
    const RCT at{2, 2, 6, 6};
    // exclusive or drawn twice restores the target
    ASSERT_EQ(sys_draw_bitmap_dc(target, p, PNT{0, 0}, &at, 0, 1, SYS_BITMAP_COPY), 0);
    // The green byte 0x66 becomes 0x99, giving 0x339999 inside the rectangle, while pixel 0,0 lies
    // outside it and keeps its colour.
    EXPECT_EQ(dc_pixel(target, 3, 3), 0x336699u ^ 0x00FF00u);
    EXPECT_EQ(dc_pixel(target, 0, 0), 0x336699u);
    sys_draw_bitmap_dc(target, p, PNT{0, 0}, &at, 0, 1, SYS_BITMAP_COPY);
    EXPECT_EQ(dc_pixel(target, 3, 3), 0x336699u);
    // the table of modes
    struct Case {
        int mode, value;
        uint32_t op;
    } ops[] = {{0, 0, 0xCC0020}, {0, 1, 0x660046}, {1, 0, 0xA803A9}, {1, 1, 0x440328},
               {2, 0, 0x990066}, {2, 5, 0x990066}, {3, 0, 0xBB0226}, {3, 1, 0xEE0086}};
    // The codes are the ternary raster operations of the Windows GDI, such as 0xCC0020 for a plain
    // copy and 0x660046 for exclusive or. In mode 2 the value does not matter: 0 and 5 give the
    // same code.
    for (const Case& c : ops) EXPECT_EQ(sys_raster_op(c.mode, c.value), c.op) << c.mode << "/" << c.value;
    // a one-bit picture is drawn in the colour: black pixels coloured,
    // white ones leave the target under mode 1
    DrawDC* mono = dc_create_memory(4, 4);
    DcMask* m = dc_mask_create(4, 4);
    // The polygon covers columns 0 and 1 of the four and ends at its first point again.
    const DcPoint left[] = {{0, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 0}};
    dc_mask_polygon(m, left, 5);
    dc_mask_paint(mono, 0, 0, m, 0, DC_PAINT_THROUGH);
    PICTURE pm = sys_pict_from_dc(mono);
    dc_fill(target, 0xFFFFFF);
    sys_draw_bitmap_dc(target, pm, PNT{0, 0}, &at, COLOR(0xFF0000), 0, SYS_BITMAP_DARKEN);
    // The picture's column 0 lands on target column 2 and its column 3 on 5, so the first takes
    // the colour and the second leaves the white.
    EXPECT_EQ(dc_pixel(target, 2, 3), 0xFF0000u);
    EXPECT_EQ(dc_pixel(target, 5, 3), 0xFFFFFFu);
    // a negative source point moves the target; stretching fills it
    dc_fill(target, 0xFFFFFF);
    // The source point -1,-1 shifts the drawing by one pixel each way, so it begins at 3,3 and
    // leaves 2,2 white.
    sys_draw_bitmap_dc(target, p, PNT{-1, -1}, &at, 0, 0, 0);
    EXPECT_EQ(dc_pixel(target, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(dc_pixel(target, 3, 3), 0x00FF00u);
    const RCT all{0, 0, 8, 8};
    // Unstretched, the 4 by 4 picture would end before 7,7; this pixel turns green only if the
    // picture is scaled to the whole target.
    sys_draw_bitmap_dc(target, p, PNT{0, 0}, &all, 0, 0, SYS_BITMAP_STRETCH);
    EXPECT_EQ(dc_pixel(target, 7, 7), 0x00FF00u);
    EXPECT_EQ(sys_draw_bitmap_dc(target, nullptr, PNT{0, 0}, &all, 0, 0, 0), -10);
    dc_mask_free(m);
    sys_free_pict(pm);
    sys_free_pict(p);
    dc_free(mono);
    dc_free(src);
    dc_free(target);
}

TEST(SysTempfileBitmap, FitsTheFileAndRefusesBadOnes)
{
    const std::string path = test_files::temp_root() + "/sysvec_" + std::to_string(getpid()) + ".tmp";
    FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    VecFileHeader h;
    h.count = 4;
    h.min_x = 0, h.min_y = 0, h.max_x = 10, h.max_y = 10;
    ASSERT_EQ(vecfile_write_header(f, h), 0);
    const double pts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; i++) {
        // A point record is 20 bytes: four for the kind, 1 for a start and 2 for a line, then x
        // and y as eight-byte doubles, all little-endian.
        uint8_t rec[20];
        put_le32(rec, i == 0 ? 1 : 2);
        put_le_f64(rec + 4, pts[i][0]);
        put_le_f64(rec + 12, pts[i][1]);
        std::fwrite(rec, 1, 20, f);
    }
    std::fclose(f);
    double origin[2] = {0, 0}, scale = 0;
    PICTURE p = sys_tempfile_bitmap(path.c_str(), 22, 22, true, origin, &scale);
    ASSERT_NE(p, nullptr);
    // The outline is 10 units wide and 22 pixels are available. A scale of 2 uses 20 of them and
    // not the 2.2 of a full fit, and the corner pixel stays white.
    EXPECT_DOUBLE_EQ(scale, 2.0);
    EXPECT_EQ(pixel(p, 11, 11), 0u);
    EXPECT_EQ(pixel(p, 0, 0), 0xFFFFFFu);
    sys_free_pict(p);
    // a file whose count lies is refused
    f = std::fopen(path.c_str(), "r+b");
    uint8_t c[4];
    put_le32(c, 1000);
    // The header's count lies at byte 6. 1000 points would need 20000 bytes of records, and the
    // file has 80.
    std::fseek(f, 6, SEEK_SET);
    std::fwrite(c, 1, 4, f);
    std::fclose(f);
    int err = 0;
    EXPECT_EQ(sys_tempfile_bitmap(path.c_str(), 22, 22, true, origin, &scale, &err), nullptr);
    EXPECT_EQ(err, VECBMP_ERR_OPEN);
    std::remove(path.c_str());
    EXPECT_EQ(sys_tempfile_bitmap(path.c_str(), 22, 22, true, origin, &scale, &err), nullptr);
    EXPECT_EQ(err, VECBMP_ERR_OPEN);
}
