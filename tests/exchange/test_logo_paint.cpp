// Symbol and point-data objects: the painters drawing into the headless
// backend's window image (layers in their colours, the colour-list
// filter, a symbol whose logo holds objects), the points they hand to the
// drawing callbacks (mirroring, 1/40-mm files), the message of a missing
// file, and the object operations around point files and containers.
#include "logo_env.h"

#include "core/msgcodes.h"
#include "document/objframe.h"
#include "document/object.h"
#include "document/xform.h"
#include "exchange/logoobj.h"
#include "exchange/sym.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "render/draw.h"
#include "render/out.h"
#include "ui/doccontext.h"

#include <cairo.h>

#include <cstring>
#include <tuple>

using namespace logo_test;

namespace {

constexpr short W = 400, H = 300;  // the window, 4 pixels per millimetre

std::vector<PathPoint> g_seen;
void see(DocContext*, const PathPoint* p)
{
    g_seen.push_back(*p);
}

Path rect(double x0, double y0, double x1, double y1)
{
    return Path{{1, x0, y0}, {2, x1, y0}, {2, x1, y1}, {2, x0, y1}, {2, x0, y0}};
}

// A point file of layout 0x300 (a 46-byte header, 6-byte records): three
// points of a path in 1/40 mm from 10, 10 to 40, 40 mm.
Bytes old_points_file()
{
    ByteWriter w;
    w.bytes("ssQQ", 4);
    w.le16(0x300);
    w.le32(3);
    for (int16_t v : {400, 400, 1600, 1600}) w.le16(uint16_t(v));
    w.zeros(28);
    for (int16_t v : {1, 400, 400, 2, 1600, 400, 2, 1600, 1600}) w.le16(uint16_t(v));
    return w.data();
}

ColorSpec spec_of(uint32_t rgb)
{
    ColorSpec c{};
    col_rgb_to_spec(int32_t(rgb), &c);
    return c;
}

class LogoPaint : public LogoEnv {
  protected:
    void SetUp() override
    {
        LogoEnv::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(out_plot_init(), 0);
        ASSERT_EQ(out_dc_init(), 0);
        ASSERT_EQ(out_export_init(), 0);
        xform_init(&doc.xform);
        draw_default_callbacks(&doc.draw);
        doc.kind = WINKIND_DOCUMENT;
        doc.output_kind = OUT_SCREEN;
        doc.draw_mode = DRAW_FILLED;
        doc.view.scale_x = doc.view.scale_y = 4.0;
        doc.view.client_rect = RCT{0, 0, H, W};
        doc.object_defaults.width_factor = 1.0;
        RCT r{0, 0, H, W};
        win = xvt_win_create(W_PLAIN, &r, "logo", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
        ASSERT_NE(win, NULL_WIN);
        doc.window = win;
        clear();
        g_seen.clear();
        ASSERT_EQ(logo_init(), 0);
    }
    void TearDown() override
    {
        logo_exit();
        for (DocObject* o : objects) {
            if (o->outline) cnta_free(o->outline);
            std::free(o->logo_refs);
            std::free(o);
        }
        out_export_exit();
        out_dc_exit();
        out_plot_exit();
        out_screen_exit();
        LogoEnv::TearDown();
    }

    DocObject* object(int32_t type, uint32_t rgb = 0x000000)
    {
        DocObject* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        o->type = type;
        o->width_factor = 1.0;
        o->color_spec = spec_of(rgb);
        o->color = rgb;
        o->doc = &doc;
        if (type == OBJ_VECTOR) logo_obj_alloc_ref(&doc, o);
        objects.push_back(o);
        return o;
    }

    uint32_t pixel(double x_mm, double y_mm)
    {
        cairo_surface_t* s = xvt_win_surface(win);
        cairo_surface_flush(s);
        const int h = int(x_mm * 4), v = H - int(y_mm * 4);
        const unsigned char* row =
            cairo_image_surface_get_data(s) + size_t(v) * size_t(cairo_image_surface_get_stride(s));
        uint32_t px;
        std::memcpy(&px, row + 4 * h, 4);
        return px & 0xFFFFFF;
    }
    void clear()
    {
        cairo_t* cr = cairo_create(xvt_win_surface(win));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    // The messages shown since the test began.
    static int shown_with(const std::string& text)
    {
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (std::string(s.text).find(text) != std::string::npos) ++n;
        return n;
    }
    // Hands the points to the test instead of a collector.
    void capture_points()
    {
        doc.output_kind = 0;
        doc.draw_mode = DRAW_OUTLINE;
        doc.draw.move_to = see;
        doc.draw.draw_to = see;
        g_seen.clear();
    }

    DocRecord doc{};
    WINDOW win = NULL_WIN;
    std::vector<DocObject*> objects;
};

TEST_F(LogoPaint, PointDataWithAContainerShowsItsLayersInTheirColours)
{
    DocObject* o = object(OBJ_VECTOR);
    o->width = 70;
    o->height = 30;
    OutlineContainer* c =
        container_of({layer_of({rect(10, 10, 40, 40)}, 0xFF0000), layer_of({rect(50, 10, 80, 40)}, 0x0000FF)});
    ASSERT_EQ(logo_obj_set_container(&doc, o, c), 0);
    EXPECT_TRUE(o->opmask & OPM_COLOR) << "two layers refuse a colour of the object";
    EXPECT_EQ(o->tail.sym.src_box[0], 10);
    obj_calc_frame(o);
    logo_draw_object(&doc, o);
    EXPECT_EQ(pixel(25, 25), 0xFF0000u);
    EXPECT_EQ(pixel(65, 25), 0x0000FFu);
    EXPECT_EQ(pixel(45, 25), 0xFFFFFFu);
    EXPECT_EQ(o->color, 0x000000u) << "the object wears a layer's colour only while it is drawn";

    // A colour list draws only its colours, for one drawing.
    clear();
    const ColorSpec blue = spec_of(0x0000FF);
    ASSERT_GE(cnta_add_colour(c, &blue), 0);
    logo_draw_object(&doc, o);
    EXPECT_EQ(pixel(25, 25), 0xFFFFFFu);
    EXPECT_EQ(pixel(65, 25), 0x0000FFu);
    ArryHeader* list = nullptr;
    cnta_query(c, CNTAQ_COLOURS, &list);
    EXPECT_EQ(arry_count(list), 0);
    clear();
    logo_draw_object(&doc, o);
    EXPECT_EQ(pixel(25, 25), 0xFF0000u);

    // One layer: the object takes its colour.
    DocObject* one = object(OBJ_VECTOR);
    one->width = one->height = 10;
    ASSERT_EQ(logo_obj_set_container(&doc, one, container_of({layer_of({rect(0, 0, 10, 10)}, 0x00FF00)})), 0);
    EXPECT_EQ(one->color & 0xFFFFFF, 0x00FF00u);
    EXPECT_FALSE(one->opmask & OPM_COLOR);
    EXPECT_EQ(logo_obj_get_container(&doc, one), one->outline);
}

// The container made for the screen collector is the collector's once it
// took it; with no collector it must not be lost (the leak checker of the
// sanitizer build sees it).
TEST_F(LogoPaint, AContainerObjectDrawnWithoutAScreenCollectorLeavesNothingBehind)
{
    DocObject* o = object(OBJ_VECTOR);
    o->width = o->height = 30;
    ASSERT_EQ(logo_obj_set_container(&doc, o, container_of({layer_of({rect(10, 10, 40, 40)}, 0xFF0000)})), 0);
    obj_calc_frame(o);
    ASSERT_EQ(out_screen_exit(), 0);
    logo_draw_object(&doc, o);
    EXPECT_EQ(pixel(25, 25), 0xFFFFFFu) << "nothing is painted without a collector";
    ASSERT_EQ(out_screen_init(), 0);
    logo_draw_object(&doc, o);
    EXPECT_EQ(pixel(25, 25), 0xFF0000u) << "a started collector paints it again";
    EXPECT_EQ(o->color, 0xFF0000u);
}

TEST_F(LogoPaint, PointDataFromItsFileIsDrawnWhereItsObjectStands)
{
    DocObject* o = object(OBJ_VECTOR, 0x00A000);
    o->x = 50;
    o->y = 20;
    ASSERT_EQ(logo_obj_store(&doc, o, layer_of({rect(10, 10, 40, 40)}), 0, nullptr), 0);
    EXPECT_TRUE(o->flags & OBJF_FLOATPOINTS);
    EXPECT_EQ(o->width, 30);
    EXPECT_EQ(o->tail.sym.orig_height, 30);
    EXPECT_EQ(o->tail.sym.src_box[0], 10);
    EXPECT_EQ(o->stat_points, 5);
    obj_calc_frame(o);
    logo_draw_object(&doc, o);
    EXPECT_EQ(pixel(75, 45), 0x00A000u);
    EXPECT_EQ(pixel(55, 45), 0xFFFFFFu);

    // The geometry reads back as it was stored.
    PathLayer* back = logo_obj_read_layer(&doc, o);
    ASSERT_NE(back, nullptr);
    const std::vector<Path> paths = paths_of(back);
    layr_free(back);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 5u);
    EXPECT_EQ(paths[0][2].x, 40);
    EXPECT_EQ(logo_obj_get_container(&doc, o), nullptr) << "no container without OBJF_OUTLINE";

    // Kept size: the header takes the object's.
    o->width = 60;
    o->height = 15;
    ASSERT_EQ(logo_obj_store(&doc, o, layer_of({rect(0, 0, 3, 3)}), 1, nullptr), 0);
    EXPECT_EQ(o->width, 60);
    EXPECT_EQ(o->tail.sym.orig_width, 60);
    EXPECT_EQ(o->tail.sym.src_box[2], 3);
}

TEST_F(LogoPaint, MirroredPointsAreOffsetByTwiceTheOriginOrFromOldFilesByTheOrigin)
{
    capture_points();
    // A file of layout 0x400 whose points begin at 10, 10.
    DocObject* o = object(OBJ_VECTOR);
    ASSERT_EQ(logo_obj_store(&doc, o, layer_of({{{1, 10, 10}, {2, 40, 10}, {2, 40, 40}}}), 0, nullptr), 0);
    obj_calc_frame(o);
    o->mirror_x = 1;
    logo_draw_object(&doc, o);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_DOUBLE_EQ(g_seen[0].x, 40);  // 30 - (10 - 2 x 10)
    EXPECT_DOUBLE_EQ(g_seen[1].x, 10);
    EXPECT_DOUBLE_EQ(g_seen[0].y, 10);

    // A file of layout 0x300: points in 1/40 mm from 10 mm on.
    write_bytes(temp + "OLD.TMP", old_points_file());
    DocObject* old = object(OBJ_VECTOR);
    std::strcpy(old->logo_refs[0].file, "OLD.TMP");
    old->width = old->height = 30;
    old->tail.sym.orig_width = old->tail.sym.orig_height = 30;
    old->tail.sym.src_box[2] = old->tail.sym.src_box[3] = 30;
    obj_calc_frame(old);
    for (int16_t mirror : {0, 1}) {
        g_seen.clear();
        old->mirror_x = mirror;
        logo_draw_object(&doc, old);
        ASSERT_EQ(g_seen.size(), 3u);
        EXPECT_NEAR(g_seen[0].x, mirror ? 30 : 0, 1e-9) << "the origin is taken off";
        EXPECT_NEAR(g_seen[1].x, mirror ? 0 : 30, 1e-9);
        EXPECT_NEAR(g_seen[2].y, 30, 1e-9);
    }
    // Read back: millimetres from the origin.
    PathLayer* back = logo_obj_read_layer(&doc, old);
    ASSERT_NE(back, nullptr);
    const std::vector<Path> paths = paths_of(back);
    layr_free(back);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_DOUBLE_EQ(paths[0][1].x, 30);
    EXPECT_DOUBLE_EQ(paths[0][0].y, 0);

    // A frame without width counts 0.001 wide.
    g_seen.clear();
    o->frame.right = o->frame.left;
    logo_draw_object(&doc, o);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_DOUBLE_EQ(g_seen[0].x, 0.001 + 10);
}

TEST_F(LogoPaint, ASymbolWithObjectsIsDrawnLayerByLayerInTheirColours)
{
    OutlineContainer* c =
        container_of({layer_of({rect(10, 10, 40, 40)}, 0xFF0000), layer_of({rect(50, 10, 80, 40)}, 0x0000FF)});
    ASSERT_EQ(logo_write_objects(c, "DUO", "Morvek-Logos"), 0);
    cnta_free(c);
    DocObject* s = object(OBJ_LOGO);
    std::strcpy(s->name, "DUO");
    std::strcpy(s->style_name, "Morvek-Logos");
    s->x = 10;
    s->y = 10;
    s->width = s->tail.sym.orig_width = 70;
    s->height = s->tail.sym.orig_height = 30;
    s->tail.sym.src_box[2] = 70;
    s->tail.sym.src_box[3] = 30;
    obj_calc_frame(s);
    sym_draw_object(&doc, s);
    EXPECT_TRUE(s->flags & OBJF_OUTLINE);
    ASSERT_NE(s->outline, nullptr) << "the symbol keeps the logo's objects";
    EXPECT_EQ(pixel(25, 25), 0xFF0000u);
    EXPECT_EQ(pixel(65, 25), 0x0000FFu);
    EXPECT_EQ(pixel(45, 25), 0xFFFFFFu);

    clear();
    const ColorSpec red = spec_of(0xFF0000);
    cnta_add_colour(s->outline, &red);
    sym_draw_object(&doc, s);
    EXPECT_EQ(pixel(25, 25), 0xFF0000u);
    EXPECT_EQ(pixel(65, 25), 0xFFFFFFu);

    // Half the width: the logo is scaled, not cut.
    clear();
    s->width = 35;
    obj_calc_frame(s);
    sym_draw_object(&doc, s);
    EXPECT_EQ(pixel(40, 25), 0x0000FFu);
    EXPECT_EQ(pixel(65, 25), 0xFFFFFFu);
}

TEST_F(LogoPaint, AMissingFileIsReportedOncePerDocumentUntilItIsClosed)
{
    DocObject* s = object(OBJ_LOGO);
    std::strcpy(s->name, "NOPE");
    std::strcpy(s->style_name, "Morvek-Logos");
    DocObject* other = object(OBJ_LOGO);
    std::strcpy(other->name, "NOPE");
    DocObject* p = object(OBJ_VECTOR);
    std::strcpy(p->logo_refs[0].file, "GONE.TMP");
    for (int repaint = 0; repaint < 3; ++repaint) {
        sym_draw_object(&doc, s);
        sym_draw_object(&doc, other);
        logo_draw_object(&doc, p);
    }
    EXPECT_EQ(shown_with("Symbol  'NOPE' nicht gefunden !"), 1);
    EXPECT_EQ(shown_with("'GONE.TMP'"), 1);

    // Another document reports for itself; a closed one forgets.
    DocContext second = doc;
    sym_draw_object(&second, s);
    EXPECT_EQ(shown_with("'NOPE'"), 2);
    ObjMsgRecord rec{OBJ_MSG_RECORD_TAG, int32_t(sizeof rec), &doc, nullptr};
    bus_broadcast(WIN_MSG_CLOSING, &rec, 0);
    sym_draw_object(&doc, s);
    EXPECT_EQ(shown_with("'NOPE'"), 3);
}

// A point file whose header counts more points than it holds (a file cut
// short) is damaged: it is reported once per document, naming the file;
// the same file whole draws without a word.
TEST_F(LogoPaint, APointFileCutShortIsReportedOnceNamingIt)
{
    capture_points();
    const Bytes whole = old_points_file();
    Bytes cut = whole;
    cut.resize(cut.size() - 8);  // the third record and two bytes of the second go
    for (const auto& [name, bytes, damaged] :
         std::vector<std::tuple<const char*, Bytes, bool>>{{"WHOLE.TMP", whole, false}, {"CUT.TMP", cut, true}}) {
        SCOPED_TRACE(name);
        xvt_headless_clear_shown();
        write_bytes(temp + name, bytes);
        DocObject* o = object(OBJ_VECTOR);
        std::strcpy(o->logo_refs[0].file, name);
        o->width = o->height = 30;
        o->tail.sym.orig_width = o->tail.sym.orig_height = 30;
        obj_calc_frame(o);
        for (int repaint = 0; repaint < 2; ++repaint) {
            g_seen.clear();
            logo_draw_object(&doc, o);
            EXPECT_EQ(g_seen.size(), damaged ? 0u : 3u);
        }
        EXPECT_EQ(shown_with("beschädigt"), damaged ? 1 : 0);
        EXPECT_EQ(shown_with(std::string(name) + "' ist beschädigt"), damaged ? 1 : 0);
        EXPECT_EQ(shown_with("Es fehlen: alle Punkte"), damaged ? 1 : 0);
    }
}

TEST_F(LogoPaint, ANewPointDataObjectHasAnEmptyPointFileAndIsSelected)
{
    doc.page_width = 400;
    doc.page_height = 200;
    doc.view_flags = VIEW_DEFAULT;
    ASSERT_EQ(logo_new_object(&doc), 1);
    DocObject* o = doc.current_object;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, OBJ_VECTOR);
    EXPECT_EQ(doc.selected_count, 1);
    ASSERT_EQ(o->logo_ref_count, 1);
    EXPECT_EQ(o->logo_refs[0].index, -1);
    const Bytes file = read_bytes(temp + o->logo_refs[0].file);
    ASSERT_EQ(file.size(), 128u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ssQQ");
    EXPECT_EQ(get_le16(&file[4]), 0x400);
    EXPECT_EQ(get_le32(&file[12]), 128u);
    // An empty file reads as no geometry and draws nothing.
    EXPECT_EQ(logo_obj_read_layer(&doc, o), nullptr);
    const std::string name = o->logo_refs[0].file;
    obj_unlink_free(&doc, o, 0, 1);
    EXPECT_FALSE(test_files::exists(temp + name)) << "the file goes with its object";
}

}  // namespace
