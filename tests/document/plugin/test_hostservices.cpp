// Host requests whose services live beside the object model: drawing
// callbacks of a plot, finishing a module's new object, cutting and files
// of objects, the import, point files, the font directories, a module's
// TCP/IP channel to a real peer, and images, bitmap drawing and previews.
// Each goes through the host entry point; the floors that serve a group
// hand it to the host as the program's start does.
#include "../../document/docedit_fixture.h"
#include "../../plot/tcp_listener.h"
#include "../../support/files.h"
#include "../../support/pools.h"

#include "document/group.h"
#include "document/outlinecmd.h"
#include "geometry/container.h"
#include "document/plugin.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/exchost.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "fonts/fontmgr.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "plot/plot.h"
#include "plot/plughost.h"
#include "render/bitmaps/bmpimage.h"
#include "render/bmp.h"
#include "render/bmphost.h"

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

using namespace docedit_test;

namespace {

class HostServices : public DocFixture {
  protected:
    PluginHostFn host = plugin_host_entry();
    int32_t call(int32_t request, void* p, void* q = nullptr) { return host(request, p, q); }
    static void* word(intptr_t v) { return reinterpret_cast<void*>(v); }
};

// Group 2 outside a print: the document's drawing callbacks around a
// module's drawing, and the running plot's speed.
TEST_F(HostServices, PlotDrawingCallbacksAndSpeed)
{
    static std::vector<std::string> told;
    told.clear();
    doc.draw.object_begin = [](DocContext*, DocObject*) { return told.push_back("begin"), 0; };
    doc.draw.after_path = [](DocContext*, DocObject*) { return told.push_back("after"), 0; };
    doc.draw.path_out = [](DocContext*, DocObject* o, int pen) {
        return told.push_back("tool " + std::to_string(o ? o->type : -1) + " " + std::to_string(pen)), 0;
    };
    DocObject* frame = make(OBJ_FRAME, 1);
    HostOutputRec r{HOSTREC_OUTPUT, sizeof r, &doc, frame, 0, 0};
    for (int32_t request : {0x201, 0x208, 0x202}) EXPECT_EQ(call(request, &r), 0) << std::hex << request;
    EXPECT_EQ(told, (std::vector<std::string>{"begin", "tool 0 1", "after"}));
    HostOutputRec wrong = r;
    wrong.size = 16;
    EXPECT_EQ(call(0x201, &wrong), -1);
    doc.draw = DrawCallbacks{};
    EXPECT_EQ(call(0x202, &r), 0) << "an empty slot has nothing to do";

    static int32_t speed = -1;
    const PlotDriverHooks kept_hooks = plot_job().hooks;
    const int32_t kept_running = plot_job().output.running;
    plot_job().hooks.drv_speed = [](DocContext*, int32_t v) { return speed = v, 0; };
    plot_job().output.running = 0;
    EXPECT_EQ(call(0x206, &doc, word(40)), -1) << "no job runs";
    plot_job().output.running = 1;
    EXPECT_EQ(call(0x206, &doc, word(40)), 0);
    EXPECT_EQ(speed, 40);
    plot_job().hooks.drv_speed = nullptr;
    EXPECT_EQ(call(0x206, &doc, word(50)), -1) << "the plotter takes no speed";
    plot_job().hooks = kept_hooks;
    plot_job().output.running = kept_running;
}

// Group 8, 0x80B: a module's new object finished: grouped, placed like a
// reference, recorded for undo, replacing the reference; a cancelled
// dialog deletes it.
TEST_F(HostServices, FinishingANewObject)
{
    undo_create(&doc);
    DocObject* ref = make(OBJ_FRAME, 1);
    ref->x = 15, ref->y = 25, ref->width = 70, ref->height = 35;
    const int32_t ref_id = ref->id;
    DocObject* made = make(OBJ_FRAME, 2);
    sel_clear(&doc, 0);
    sel_add(&doc, made, 0, 0);
    const int32_t steps = doc.undo->count;
    HostFinishRec r{HOSTREC_FINISH, sizeof r, &doc, nullptr, ref, FINISH_REF_PLACE | FINISH_REPLACE, 0, 3};
    EXPECT_EQ(call(0x80B, &r), 0);
    EXPECT_EQ(r.obj, made);
    EXPECT_DOUBLE_EQ(made->x, 15);
    EXPECT_DOUBLE_EQ(made->height, 35);
    EXPECT_EQ(obj_find(&doc, ref_id), nullptr) << "the reference went";
    EXPECT_EQ(doc.object_count, 1);
    EXPECT_EQ(doc.undo->count, steps + 1) << "one undo step";
    undo_undo(&doc);
    EXPECT_EQ(doc.object_count, 1) << "the reference is back, the new object gone";
    // By its number: the restored reference may take the freed object's
    // memory.
    ASSERT_NE(doc.first_object, nullptr);
    EXPECT_EQ(doc.first_object->id, ref_id);

    // Two selected objects become one group; no undo step asked for.
    DocObject* a = make(OBJ_FRAME, 3);
    DocObject* b = make(OBJ_FRAME, 4);
    sel_clear(&doc, 0);
    sel_add(&doc, a, 0, 0);
    sel_add(&doc, b, 0, 0);
    const int32_t before = doc.undo->count;
    HostFinishRec g{HOSTREC_FINISH, sizeof g, &doc, nullptr, nullptr, FINISH_NO_UNDO, 0, 0};
    EXPECT_EQ(call(0x80B, &g), 0);
    ASSERT_NE(g.obj, nullptr);
    EXPECT_EQ(g.obj->type, OBJ_GROUP);
    EXPECT_TRUE(a->flags & OBJF_MEMBER);
    EXPECT_EQ(doc.undo->count, before);

    // Its dialog cancelled: the new object is deleted.
    DocObject* c = make(OBJ_FRAME, 5);
    sel_clear(&doc, 0);
    sel_add(&doc, c, 0, 0);
    const int32_t count = doc.object_count;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    HostFinishRec e{HOSTREC_FINISH, sizeof e, &doc, nullptr, nullptr, FINISH_EDIT, 0, 0};
    EXPECT_EQ(call(0x80B, &e), -1);
    EXPECT_EQ(e.obj, nullptr);
    EXPECT_EQ(doc.object_count, count - 1);
    sel_clear(&doc, 0);
    EXPECT_EQ(call(0x80B, &e), -1) << "nothing selected";
    HostObjectRec other{HOSTREC_OBJECT, sizeof other, &doc, nullptr, 0, {}};
    EXPECT_EQ(call(0x80B, &other), -1) << "not the record of the request";
}

// Group 8: an outline object cut by lines, its container; a bitmap
// object's file; group 12: the document's defaults.
TEST_F(HostServices, OutlinesBitmapFilesAndDefaults)
{
    OutlineContainer* box = cnta_new(1);
    PathLayer* ring = testpools::make_layer({{{0, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 0}}});
    cnta_append_layer(box, &ring);
    DocObject* square = geo_new_outline_object(&doc, box, nullptr);
    ASSERT_NE(square, nullptr);
    HostObjectRec r{HOSTREC_OBJECT, sizeof r, &doc, square, 0, {}};
    OutlineContainer* held = nullptr;
    EXPECT_EQ(call(0x810, &r, &held), 0);
    EXPECT_EQ(held, square->outline);
    EXPECT_NE(held, nullptr);
    PathLayer* lines = testpools::make_layer({{{20, -5}, {20, 25}}});
    EXPECT_EQ(call(0x80F, &r, lines), 0);
    EXPECT_EQ(doc.object_count, 2) << "two halves in place of the square";
    DocObject* frame = make(OBJ_FRAME, 1);
    r.obj = frame;
    EXPECT_EQ(call(0x810, &r, &held), 0);
    EXPECT_EQ(held, nullptr);
    FILE_SPEC fs{};
    EXPECT_EQ(call(0x814, &r, &fs), -1) << "not a bitmap";
    DocObject* bitmap = make(OBJ_BITMAP, 2);
    std::snprintf(bitmap->name, sizeof bitmap->name, "%s", "foto.png");
    std::snprintf(bitmap->tail.bmp.dir, sizeof bitmap->tail.bmp.dir, "%s", "/tmp/bilder");
    r.obj = bitmap;
    EXPECT_EQ(call(0x814, &r, &fs), 0);
    EXPECT_STREQ(fs.name, "foto.png");
    DocTextDefaults* defaults = nullptr;
    EXPECT_EQ(call(0xC0C, &doc, &defaults), 0);
    EXPECT_EQ(defaults, &doc.object_defaults);
    EXPECT_EQ(call(0xC0C, &doc, nullptr), -1);
}

// Groups 6 and 8 through the symbol component and the import: a point file
// written for a module, a point-data object's file stored and read back,
// a module's drawing imported as an object; a font list that is not there.
TEST_F(HostServices, PointFilesImportAndFontDirectories)
{
    ASSERT_EQ(exchange_host_init(), 0);
    ASSERT_EQ(logo_init(), 0);
    const std::string dir = test_files::make_scratch_dir("hostpoints");
    const std::string file = dir + "/modul.pkt";
    HostGeometryRec w{HOSTREC_GEOMETRY, sizeof w, &doc, nullptr, testpools::make_layer({{{0, 0}, {10, 0}, {10, 10}}}),
                      file.c_str(),     1};
    EXPECT_EQ(call(0x61C, &w), 0);
    EXPECT_EQ(w.layer, nullptr) << "freed as asked";
    EXPECT_TRUE(test_files::exists(file));
    PathLayer* back = logo_read(file.c_str(), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(layr_pool_count(back), 1);
    layr_free(back);

    ASSERT_EQ(logo_new_object(&doc), 1);
    DocObject* points = doc.current_object;
    HostGeometryRec s{HOSTREC_GEOMETRY,
                      sizeof s,
                      &doc,
                      points,
                      testpools::make_layer({{{0, 0}, {30, 0}, {30, 12}, {0, 12}, {0, 0}}, {{5, 5}, {8, 5}}}),
                      nullptr,
                      0};
    EXPECT_EQ(call(0x806, &s), 0);
    EXPECT_DOUBLE_EQ(points->width, 30);
    HostGeometryRec g{HOSTREC_GEOMETRY, sizeof g, &doc, points, nullptr, nullptr, 0};
    EXPECT_EQ(call(0x805, &g), 0);
    ASSERT_NE(g.layer, nullptr);
    EXPECT_EQ(layr_pool_count(g.layer), 2);
    layr_free(g.layer);
    DocObject* frame = make(OBJ_FRAME, 1);
    g.obj = frame;
    g.layer = nullptr;
    EXPECT_EQ(call(0x805, &g), -1) << "a frame has no point file";

    // A module's drawing imported as a new point-data object.
    const int32_t count = doc.object_count;
    OutlineContainer* drawing = cnta_new(1);
    PathLayer* lines = testpools::make_layer({{{0, 0}, {25, 0}, {25, 50}}});
    cnta_append_layer(drawing, &lines);
    HostImportRec im{HOSTREC_IMPORT, sizeof im, &doc, nullptr, drawing, nullptr, "modul", nullptr, IMPORT_NAMED, 0};
    EXPECT_EQ(call(0x808, &im), 0);
    ASSERT_NE(im.obj, nullptr);
    EXPECT_EQ(im.obj->type, OBJ_VECTOR);
    EXPECT_EQ(im.obj->outline, drawing);
    EXPECT_EQ(doc.object_count, count + 1);
    EXPECT_DOUBLE_EQ(im.obj->x, 0) << "placed at 0, 0 without a dialog";
    HostImportRec missing = im;
    missing.container = nullptr;
    const std::string gone = dir + "/fehlt.dxf";
    missing.path = gone.c_str();
    EXPECT_EQ(call(0x808, &missing), -1);
    missing.size = 8;
    EXPECT_EQ(call(0x808, &missing), -1);

    ArryHeader* dirs = nullptr;
    EXPECT_EQ(call(0x61E, word(FONT_LIST_FONTS), &dirs), font_dirs_get(FONT_LIST_FONTS) ? 0 : -1)
        << "without a running font manager there is no list";
    EXPECT_EQ(call(0x61E, word(7), &dirs), -1);
    ASSERT_EQ(exchange_host_exit(), 0);
    EXPECT_EQ(call(0x805, &g), -1) << "the group is the host's own again";
    logo_exit();
    test_files::remove_scratch_dir(dir);
}

// Group 6, 0x620-0x623: a module's TCP/IP channel to a peer on 127.0.0.1.
TEST_F(HostServices, AModuleChannelReachesARealPeer)
{
    ASSERT_EQ(plot_host_init(), 0);
    Listener peer;
    HostChannelRec r{HOSTREC_CHANNEL, sizeof r, int32_t(0x7F000001), peer.port, nullptr, nullptr, 0};
    ASSERT_EQ(call(0x620, &r), 0);
    ASSERT_NE(r.channel, nullptr);
    r.data = "IN;SP1;";
    EXPECT_EQ(call(0x622, &r), 0);
    const char bytes[] = {'P', 'U', '\0', ';'};
    r.data = bytes;
    r.length = 4;
    EXPECT_EQ(call(0x622, &r), 0);
    EXPECT_EQ(call(0x621, &r), 0);
    EXPECT_EQ(r.channel, nullptr);
    ASSERT_TRUE(peer.wait_ended(0));
    EXPECT_EQ(peer.data(0), std::string("IN;SP1;PU\0;", 11));
    // A channel the host does not hold is refused; so is a wrong record.
    HostChannelRec forged = r;
    forged.channel = &forged;
    EXPECT_EQ(call(0x622, &forged), -1);
    EXPECT_EQ(call(0x623, &forged), -1);
    HostChannelRec shut{HOSTREC_CHANNEL, sizeof shut, int32_t(0x7F000001), 1, nullptr, nullptr, 0};
    EXPECT_EQ(call(0x620, &shut), -1) << "nobody listens on port 1";
    EXPECT_EQ(shut.channel, nullptr);
    shut.size = 12;
    EXPECT_EQ(call(0x620, &shut), -1);
    // Abandoned: closed at once.
    ASSERT_EQ(call(0x620, &r), 0);
    EXPECT_EQ(call(0x623, &r), 0);
    EXPECT_EQ(r.channel, nullptr);
    ASSERT_EQ(plot_host_exit(), 0);
}

// Group 15 through the image services: properties, palette, rows, the
// filter, an image of a surface, drawing into a context, previews.
TEST_F(HostServices, ImagesThroughTheImageServices)
{
    ASSERT_EQ(bmp_host_init(), 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 6, 4);
    int32_t image = -1;
    EXPECT_EQ(call(0xF13, surface, &image), 0);
    cairo_surface_destroy(surface);
    ASSERT_GE(image, 0);
    BmpInfoHeader info{};
    EXPECT_EQ(call(0xF05, word(image), &info), 0);
    EXPECT_EQ(info.biWidth, 6);
    EXPECT_EQ(info.biBitCount, 24);
    int32_t dpi[2] = {150, 0};
    EXPECT_EQ(call(0xF06, word(image), dpi), 0);
    EXPECT_EQ(call(0xF05, word(image), &info), 0);
    EXPECT_EQ(info.biXPelsPerMeter, 150);
    uint8_t row[64];
    std::memset(row, 0x55, sizeof row);
    HostRasterRow rr{1, sizeof row, row};
    EXPECT_EQ(call(0xF0C, word(image), &rr), 20) << "six pixels of three bytes, padded to four";
    EXPECT_EQ(row[0], 0) << "black";
    HostRasterRow outside{4, sizeof row, row};
    EXPECT_EQ(call(0xF0C, word(image), &outside), -1);
    HostRasterRow small{0, 3, row};
    EXPECT_EQ(call(0xF0C, word(image), &small), -1) << "no room for the row";
    ASSERT_EQ(call(0xF10, word(image)), 0);
    uint8_t palette[768] = {};
    EXPECT_EQ(call(0xF0A, word(image), palette), 0);
    EXPECT_EQ(palette[3 * 255], 255) << "a grey table up to white";
    char filter[BMP_FILE_FILTER_SIZE] = "";
    EXPECT_EQ(call(0xF0F, filter), 0);
    EXPECT_EQ(std::string(filter).rfind("TIFF-Files", 0), 0u);

    // Drawn stretched into an offscreen context: black where it lands.
    DrawDC* dc = dc_create_memory(20, 10);
    HostBmpDrawRec d{HOSTREC_BMPDRAW, sizeof d, &doc, nullptr, dc, image, 0, 0, 10, 10, 0, nullptr, 0, {}};
    EXPECT_EQ(call(0xF08, &d), 0);
    cairo_surface_t* px = dc_surface(dc);
    cairo_surface_flush(px);
    auto pixel = [&](int x, int y) {
        const uint8_t* data = cairo_image_surface_get_data(px);
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(px) + 4 * x) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(5, 5), 0u);
    EXPECT_EQ(pixel(15, 5), 0xFFFFFFu);
    dc_free(dc);
    // A bitmap object in the frame pass: its frame from the placed corners.
    DocObject* photo = make(OBJ_BITMAP, 2);
    photo->x = 10, photo->y = 20, photo->width = 30, photo->height = 40, photo->width_factor = 1;
    photo->rotation = photo->slant = 0;
    photo->href = photo->vref = 0;
    obj_calc_frame(photo);
    photo->x = 50;  // moved; the frame is not computed again yet
    doc.draw_mode = BMP_DRAW_FRAME_ONLY;
    HostBmpDrawRec frame_pass{
        HOSTREC_BMPDRAW, sizeof frame_pass, &doc, photo, nullptr, -1, 0, 0, 0, 0, 0, nullptr, 0, {}};
    EXPECT_EQ(call(0xF18, &frame_pass), 0);
    doc.draw_mode = 1;
    EXPECT_NEAR(photo->frame.left, 50, 1e-6) << "the frame follows the placed corners";
    EXPECT_NEAR(photo->frame.right - photo->frame.left, 30, 1e-6);
    HostBmpDrawRec notbmp = d;
    notbmp.obj = make(OBJ_FRAME, 1);
    EXPECT_EQ(call(0xF18, &notbmp), -1);

    // A file's preview: made from the file when there is none yet.
    const std::string dir = test_files::make_scratch_dir("hostprev");
    const std::string bmp = dir + "/bild.bmp";
    ASSERT_EQ(call(0xF14, word(image), const_cast<char*>(bmp.c_str())), 0);
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(bmp.c_str(), &fs));
    // The bitmap file dialog: the file chosen, then a cancel.
    FILE_SPEC chosen{};
    int32_t index = 0;
    xvt_headless_push_file(bmp.c_str());
    EXPECT_EQ(call(0xF0E, &chosen, &index), 2);
    EXPECT_STREQ(chosen.name, "bild.bmp");
    EXPECT_EQ(call(0xF0E, &chosen, nullptr), 1);
    EXPECT_STREQ(chosen.name, "bild.bmp") << "a cancel leaves the choice";
    int32_t preview = -1;
    EXPECT_EQ(call(0xF16, &fs, &preview), 0);
    ASSERT_GE(preview, 0);
    int32_t size[3] = {};
    EXPECT_EQ(call(0xF02, word(preview), size), 0);
    EXPECT_TRUE(size[0] > 0 && size[0] <= 6) << size[0];
    EXPECT_EQ(call(0xF19, &fs, word(preview)), 0);
    EXPECT_EQ(call(0xF07, word(preview)), 0);
    EXPECT_EQ(call(0xF07, word(image)), 0);
    EXPECT_EQ(call(0xF05, word(image), &info), -1) << "freed";
    EXPECT_EQ(call(0xF11, word(image), nullptr), -1);
    ASSERT_EQ(bmp_host_exit(), 0);
    test_files::remove_scratch_dir(dir);
}

}  // namespace
