// The screen collector's drawing, read back from the window's pixels: the
// fills decided by GEOS under the even-odd rule, the colours of white
// layers, open paths, the point editor, the cached variant and the
// document that renders the same objects for an export writer.
#include "render_fixture.h"
#include "tests/support/files.h"

#include "../support/geos_oracle.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/settings.h"
#include "geometry/plane.h"
#include "geometry/vecfile.h"
#include "platform/draw/dc.h"
#include "render/vcache_store.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace render_test;

namespace {

// One object of a scene: its layers of point lists, its colour per layer,
// whether it is filled at all.
struct SceneObject {
    std::vector<std::vector<std::vector<XY>>> layers;
    std::vector<uint32_t> colours;
    bool nofill;
};

// The scene of the document: a frame (never filled), a letter O, two
// loops that overlap, and an object with a closed triangle and an open
// line.
std::vector<SceneObject> scene()
{
    std::vector<SceneObject> s;
    s.push_back({{{{{2, 2}, {98, 2}, {98, 73}, {2, 73}, {2, 2}}}}, {0x000000}, true});
    s.push_back({{{ellipse(20, 40, 12, 18, 48), ellipse(20, 40, 6, 12, 48)}}, {0xFF0000}, false});
    s.push_back({{{ellipse(48, 40, 11, 11, 40), ellipse(60, 40, 11, 11, 40)}}, {0x0000FF}, false});
    s.push_back({{{{{76, 8}, {92, 8}, {84, 20}, {76, 8}}, {{75, 30}, {90, 60}, {80, 66}}}}, {0x00A000}, false});
    return s;
}

std::vector<std::unique_ptr<TestObject>> build(const std::vector<SceneObject>& sc)
{
    std::vector<std::unique_ptr<TestObject>> objs;
    for (const SceneObject& so : sc) {
        std::vector<PathLayer*> layers;
        for (size_t l = 0; l < so.layers.size(); ++l) {
            std::vector<PointPool*> pools;
            for (const auto& pts : so.layers[l]) pools.push_back(make_pool(pts));
            layers.push_back(make_layer(pools, so.colours[l]));
        }
        objs.push_back(std::make_unique<TestObject>(make_container(layers), so.colours[0],
                                                    so.nofill ? uint32_t(OBJF_NOFILL) : 0u));
    }
    return objs;
}

// GEOS as the judge of every sampled pixel: a pixel far enough from every
// drawn path shows the fill colour of the filled region it lies in, or
// white.
class PixelOracle : public GeosOracle {
  public:
    PixelOracle(const std::vector<SceneObject>& sc, double scale, int height, bool filled)
    {
        std::ostringstream lines;
        lines << "MULTILINESTRING(";
        bool first_line = true;
        for (const SceneObject& so : sc) {
            for (size_t l = 0; l < so.layers.size(); ++l) {
                GEOSGeometry* fill = nullptr;
                for (const auto& pts : so.layers[l]) {
                    const std::string coords = pixel_coords(pts, scale, height);
                    lines << (first_line ? "" : ",") << "(" << coords << ")";
                    first_line = false;
                    const bool closed = pts.front().x == pts.back().x && pts.front().y == pts.back().y;
                    if (!filled || so.nofill || !closed) continue;
                    GEOSGeometry* ring = read("POLYGON((" + coords + "))");
                    if (!fill) {
                        fill = ring;
                        continue;
                    }
                    GEOSGeometry* x = GEOSSymDifference_r(h_, fill, ring);  // even-odd
                    free(fill);
                    free(ring);
                    fill = x;
                }
                if (fill) fills_.push_back({fill, GEOSPrepare_r(h_, fill), so.colours[l]});
            }
        }
        lines << ")";
        lines_ = read(lines.str());
        near_ = GEOSPrepare_r(h_, lines_);
    }
    ~PixelOracle()
    {
        for (Fill& f : fills_) {
            GEOSPreparedGeom_destroy_r(h_, f.prepared);
            free(f.geometry);
        }
        GEOSPreparedGeom_destroy_r(h_, near_);
        free(lines_);
    }

    // The colour the pixel must have, or -1 when it lies within `border`
    // pixels of a drawn path.
    int64_t expected(int h, int v, double border) const
    {
        GEOSGeometry* p = read("POINT(" + std::to_string(h) + " " + std::to_string(v) + ")");
        int64_t colour = 0xFFFFFF;
        if (GEOSPreparedDistanceWithin_r(h_, near_, p, border)) {
            colour = -1;
        } else {
            for (const Fill& f : fills_)
                if (GEOSPreparedContains_r(h_, f.prepared, p)) colour = f.colour;
        }
        free(p);
        return colour;
    }

    // Window pixels of world points, truncated as the view maps them.
    static std::string pixel_coords(const std::vector<XY>& pts, double scale, int height)
    {
        std::ostringstream s;
        for (size_t i = 0; i < pts.size(); ++i)
            s << (i ? "," : "") << std::trunc(pts[i].x * scale) << " " << std::trunc(height - pts[i].y * scale);
        return s.str();
    }

  private:
    struct Fill {
        GEOSGeometry* geometry;
        const GEOSPreparedGeometry* prepared;
        uint32_t colour;
    };
    std::vector<Fill> fills_;
    GEOSGeometry* lines_ = nullptr;
    const GEOSPreparedGeometry* near_ = nullptr;
};

class ScreenTest : public RenderTest {
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        open_window();
        std::string tmpl = test_files::temp_root() + "/morvek-screen-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        vcache_store_exit();
        ini_free_file();
        log_flags().window[3] = 0;
        app_options = saved_options;
        std::system(("rm -rf '" + dir + "'").c_str());
        RenderTest::TearDown();
    }

    // The view cache store with these settings.
    void store(const std::string& keys)
    {
        const std::string path = dir + "/MORVEK7.INI";
        std::ofstream(path) << "[Morvek]\n" << keys;
        ASSERT_EQ(ini_set_file(path.c_str()), 0);
        ASSERT_EQ(vcache_store_init(), 0);
    }

    void paint_all(const std::vector<std::unique_ptr<TestObject>>& objs)
    {
        for (const auto& o : objs) paint(&doc, o->obj);
    }

    // Checks every third pixel against the oracle; the number checked.
    int check(const PixelOracle& oracle, double border)
    {
        int checked = 0, wrong = 0;
        for (int v = 1; v < H; v += 3)
            for (int h = 1; h < W; h += 3) {
                const int64_t want = oracle.expected(h, v, border);
                if (want < 0) continue;
                ++checked;
                if (pixel(h, v) != uint32_t(want) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << h << "," << v << " is " << std::hex << pixel(h, v) << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
        return checked;
    }

    std::string dir;
    GlobalOptions* saved_options = app_options;
};

TEST_F(ScreenTest, FilledLayersMatchGeosUnderTheEvenOddRule)
{
    doc.draw_mode = DRAW_FILLED;
    const auto objs = build(scene());
    paint_all(objs);
    PixelOracle oracle(scene(), doc.view.scale_x, H, true);
    EXPECT_GT(check(oracle, 1.5), 8000);
    // The counter of the O and the overlap of the loops stay white; the
    // open line's bend is not filled.
    EXPECT_EQ(pixel(80, 120), 0xFFFFFFu);
    EXPECT_EQ(pixel(216, 140), 0xFFFFFFu);
    EXPECT_EQ(pixel(176, 140), 0x0000FFu);
    EXPECT_EQ(pixel(326, 92), 0xFFFFFFu);
}

TEST_F(ScreenTest, TheOutlineViewFillsNothing)
{
    doc.draw_mode = DRAW_OUTLINE;
    const auto objs = build(scene());
    paint_all(objs);
    PixelOracle oracle(scene(), doc.view.scale_x, H, false);
    check(oracle, 1.5);
    EXPECT_EQ(pixel(176, 140), 0xFFFFFFu);
    // The outlines themselves are there: the O's left edge at x = 8 mm.
    EXPECT_EQ(pixel(32, 140), 0xFF0000u);
}

TEST_F(ScreenTest, TheSmoothedDrawingFillsTheSameRegions)
{
    log_flags().window[3] = 1;  // "Flag 4" of the debug window
    doc.draw_mode = DRAW_FILLED;
    const auto objs = build(scene());
    paint_all(objs);
    PixelOracle oracle(scene(), doc.view.scale_x, H, true);
    EXPECT_GT(check(oracle, 2.5), 8000);
}

TEST_F(ScreenTest, WhiteLayersGetAGreyPenAndAnAlmostWhiteFill)
{
    const auto square = [] { return std::vector<XY>{{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}}; };
    struct Case {
        const char* what;
        int32_t mode;
        int32_t white_as_grey;
        uint32_t edge, inside;
    } cases[] = {
        {"outline view", DRAW_OUTLINE, 0, 0xC0C0C0, 0xFFFFFF},
        {"filled view", DRAW_FILLED, 0, 0xFFFFFF, 0xFAFAFA},
        {"filled view, white drawn grey", DRAW_FILLED, 1, 0xC0C0C0, 0xFAFAFA},
    };
    GlobalOptions options{};
    app_options = &options;
    for (const Case& c : cases) {
        clear_window();
        options.draw_white_as_gray = c.white_as_grey;
        doc.draw_mode = c.mode;
        TestObject o(make_container({make_layer({make_pool(square())}, 0xFFFFFF)}), 0xFFFFFF);
        paint(&doc, o.obj);
        EXPECT_EQ(pixel(40, H - 100), c.edge) << c.what;     // the left edge at x = 10 mm
        EXPECT_EQ(pixel(100, H - 100), c.inside) << c.what;  // the middle
    }
}

TEST_F(ScreenTest, ThePointEditorLeavesOutTheOpenPathsOfItsObject)
{
    doc.kind = WINKIND_POINT_EDIT;
    auto make = [] {
        return make_container(
            {make_layer({make_pool({{10, 10}, {30, 10}, {30, 30}, {10, 10}}), make_pool({{50, 10}, {70, 30}})}, 0)});
    };
    TestObject edited(make()), other(make());
    doc.current_object = edited.obj;
    paint(&doc, edited.obj);
    EXPECT_EQ(pixel(240, H - 80), 0xFFFFFFu) << "the open path of the edited object";
    EXPECT_EQ(pixel(80, H - 40), 0x000000u) << "its closed path";
    paint(&doc, other.obj);
    EXPECT_EQ(pixel(240, H - 80), 0x000000u) << "another object's open path";
}

TEST_F(ScreenTest, PathsOfOnePointOrOnePixelDrawNothing)
{
    for (const auto& pts : {std::vector<XY>{{20, 20}}, std::vector<XY>{{20, 20}, {20.05, 19.95}, {20.1, 19.98}}}) {
        clear_window();
        TestObject o(make_container({make_layer({make_pool(pts)}, 0)}));
        record(MSG_CLASS_OBJECT);
        paint(&doc, o.obj);
        bus_unsubscribe(sub);
        sub = nullptr;
        for (uint32_t px : pixels()) ASSERT_EQ(px, 0xFFFFFFu);
        ASSERT_EQ(seen.size(), 2u) << "the drawing events come all the same";
        EXPECT_EQ(seen[0].code, EV_DRAW_PATHS_BEGIN);
        EXPECT_EQ(seen[0].obj, o.obj);
        EXPECT_NE(seen[0].what, nullptr);
        EXPECT_EQ(seen[1].code, EV_DRAW_PATHS_END);
    }
}

// Everything a subscriber finds in an object's collected paths when its
// drawing begins, one text per object.
int describe_paths(uint32_t code, void* data, intptr_t user)
{
    if (code != EV_DRAW_PATHS_BEGIN) return 0;
    auto* c = static_cast<OutlineContainer*>(static_cast<DrawEventRecord*>(data)->collector);
    std::ostringstream s;
    for (int i = 0; i < cnta_query(c, CNTAQ_LAYERS, nullptr); ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(c, i, &layer);
        s << "layer " << std::hex << layer->flags << std::dec << " " << layer->user << " " << layer->colour.name << " "
          << layer->colour.c << " " << layer->colour.m << " " << layer->colour.y << " " << layer->colour.k << " "
          << layer->aux_box.left << " " << layer->aux_box.top << " " << layer->bbox.left << " " << layer->bbox.top
          << ";";
        for (int j = 0; j < layr_pool_count(layer); ++j) {
            PointPool* p = layr_pool(layer, j);
            s << "pool " << std::hex << p->flags << std::dec << " " << p->level << " " << p->user << " " << p->bbox.left
              << " " << p->bbox.top << " " << p->bbox.right << " " << p->bbox.bottom << ":";
            const PathPoint* pts = pool_points(p);
            for (int k = 0; k < pool_point_count(p); ++k) s << pts[k].code << "," << pts[k].x << "," << pts[k].y << ";";
        }
    }
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(s.str());
    return 0;
}

// While a window is painted the collector takes the paths and layers of
// earlier objects again: each object's paths and layers are the same as
// with new ones, and so are the pixels.
TEST_F(ScreenTest, PathsKeptWhileAWindowIsPaintedAreAsNew)
{
    doc.draw_mode = DRAW_FILLED;
    std::vector<SceneObject> sc = scene();
    // An object of two colour layers, each added by its painter.
    sc.push_back({{{{{10, 50}, {30, 50}, {20, 70}, {10, 50}}}, {{{40, 50}, {60, 55}}}}, {0x804020, 0x2080C0}, false});
    const auto objs = build(sc);
    std::vector<std::string> fresh, kept;
    BusSubscriber* s = bus_subscribe(describe_paths, MSG_CLASS_OBJECT, 50, reinterpret_cast<intptr_t>(&fresh));
    paint_all(objs);
    bus_unsubscribe(s);
    const std::vector<uint32_t> fresh_pixels = pixels();

    s = bus_subscribe(describe_paths, MSG_CLASS_OBJECT, 50, reinterpret_cast<intptr_t>(&kept));
    out_screen_hold_pools(1);
    out_screen_hold_pools(1);  // holds nest
    for (int round = 0; round < 3; ++round) {
        clear_window();
        paint_all(objs);
        if (round == 0) out_screen_hold_pools(0);
    }
    out_screen_hold_pools(0);
    bus_unsubscribe(s);

    ASSERT_EQ(kept.size(), 3 * fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], fresh[i % fresh.size()]) << "object " << i;
    EXPECT_EQ(pixels(), fresh_pixels);
    // Every kept path went back when the last hold ended: the sanitizer
    // reports any left behind.
}

TEST_F(ScreenTest, GroupMeasuringBroadcastsNoDrawingEvents)
{
    TestObject o(make_container({make_layer({make_pool({{20, 20}, {40, 40}})}, 0)}));
    record(MSG_CLASS_OBJECT);
    ASSERT_EQ(out_screen_begin(&doc, o.obj, nullptr), 0);
    const PathPoint a{PT_MOVE, 20, 20}, b{PT_LINE, 40, 40};
    out_screen_add_point(&doc, &a);
    out_screen_add_point(&doc, &b);
    doc.draw_mode = DRAW_MEASURE_GROUP;
    EXPECT_EQ(out_screen_draw(&doc, o.obj), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(out_screen_draw(&doc, o.obj), -20) << "the paths were consumed";
}

TEST_F(ScreenTest, CaptureOutputDrawsNothing)
{
    doc.output_kind = OUT_SCREEN | OUT_CAPTURE;
    const auto objs = build(scene());
    paint_all(objs);
    for (uint32_t px : pixels()) ASSERT_EQ(px, 0xFFFFFFu);
}

TEST_F(ScreenTest, AnOwnTargetIsDrawnIntoInsteadOfTheWindow)
{
    DrawDC* own = dc_create_memory(W, H);
    ASSERT_NE(own, nullptr);
    doc.draw_dc = own;
    doc.view_flags |= VIEW_BITMAP;
    doc.draw_mode = DRAW_FILLED;
    TestObject o(make_container({make_layer({make_pool(ellipse(50, 40, 10, 10, 32))}, 0xFF0000)}), 0xFF0000);
    paint(&doc, o.obj);
    for (uint32_t px : pixels()) ASSERT_EQ(px, 0xFFFFFFu);
    std::vector<uint32_t> bits(dc_bits_size(own) / 4);
    ASSERT_EQ(dc_get_bits(own, bits.data(), dc_bits_size(own)), 0);
    EXPECT_EQ(bits[size_t(H - 160) * W + 200] & 0xFFFFFF, 0xFF0000u);
    dc_free(own);
}

// The non-white pixels in a rectangle of window pixels.
int inked(const std::vector<uint32_t>& px, int left, int top, int right, int bottom, int width)
{
    int n = 0;
    for (int v = top; v < bottom; ++v)
        for (int h = left; h < right; ++h)
            if (px[size_t(v) * size_t(width) + size_t(h)] != 0xFFFFFFu) ++n;
    return n;
}

// The temporary point file of an object (its contour lines) is drawn at the
// end of the object, in the middle of the object's own output: both the
// object's collected paths and those of the file reach the window, in the
// outline and in the filled view.
TEST_F(ScreenTest, TheTemporaryPointFileDrawnAtTheEndLeavesTheObjectsPathsAlone)
{
    const std::string file = dir + "/contour.tmp";
    {
        const std::vector<PathPoint> pts = {
            {PT_MOVE, 60, 10}, {PT_LINE, 80, 10}, {PT_LINE, 80, 30}, {PT_LINE, 60, 30}, {PT_LINE, 60, 10}};
        FILE* f = std::fopen(file.c_str(), "w+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(vecfile_write(f, pts.data(), int(pts.size())), 0);
        std::fclose(f);
    }
    for (int32_t mode : {DRAW_OUTLINE, DRAW_FILLED}) {
        clear_window();
        doc.draw_mode = mode;
        TestObject o(make_container({make_layer({make_pool({{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}})}, 0)}));
        std::snprintf(o.obj->point_file, sizeof o.obj->point_file, "%s", file.c_str());
        paint(&doc, o.obj, OJF_TEMPFILE_AFTER);
        const std::vector<uint32_t> px = pixels();
        // Object: x 10..30 mm, the file: x 60..80 mm; y 10..30 mm (4 pixels
        // a millimetre, y up from the bottom).
        EXPECT_GT(inked(px, 36, H - 124, 124, H - 36, W), 60) << "the object, mode " << mode;
        EXPECT_GT(inked(px, 236, H - 124, 324, H - 36, W), 60) << "the point file, mode " << mode;
    }
}

// --------------------------------------------------------------- the cache

TEST_F(ScreenTest, ACachedRedrawGivesTheSamePixelsAsAnUncachedOne)
{
    doc.draw_mode = DRAW_FILLED;
    const auto objs = build(scene());
    paint_all(objs);
    const std::vector<uint32_t> plain = pixels();

    store("VIEWCACHE_USE=1\nVIEWCACHE_DRAWPOINTLIMIT=0\n");
    for (int pass = 0; pass < 2; ++pass) {  // drawn and stored, then copied from the store
        clear_window();
        paint_all(objs);
        for (const auto& o : objs) EXPECT_EQ(vcache_store_check(&doc, o->obj), 0) << pass;
        EXPECT_EQ(pixels(), plain) << "pass " << pass;
    }
    // The stored image is what is copied: emptied, it draws white.
    const int size = vcache_store_find_size(&doc, objs[1]->obj);
    auto* data = static_cast<uint8_t*>(vcache_store_find(&doc, objs[1]->obj));
    std::memset(data + VCACHE_IMAGE_HEAD, 0xFF, size_t(size - VCACHE_IMAGE_HEAD));
    clear_window();
    paint(&doc, objs[1]->obj);
    for (uint32_t px : pixels()) ASSERT_EQ(px, 0xFFFFFFu);
}

TEST_F(ScreenTest, OnlyObjectsAboveThePointLimitAreStored)
{
    doc.draw_mode = DRAW_FILLED;
    // The letter O draws 96 window points, the frame 5.
    struct Case {
        const char* keys;
        bool frame, letter;
    } cases[] = {
        {"VIEWCACHE_USE=1\nVIEWCACHE_DRAWPOINTLIMIT=50\n", false, true},
        {"VIEWCACHE_USE=1\nVIEWCACHE_DRAWPOINTLIMIT=-1\n", false, false},
        {"VIEWCACHE_USE=0\nVIEWCACHE_DRAWPOINTLIMIT=0\n", false, false},
    };
    for (const Case& c : cases) {
        store(c.keys);
        const auto objs = build(scene());
        paint_all(objs);
        EXPECT_EQ(vcache_store_check(&doc, objs[0]->obj) == 0, c.frame) << c.keys;
        EXPECT_EQ(vcache_store_check(&doc, objs[1]->obj) == 0, c.letter) << c.keys;
    }
}

TEST_F(ScreenTest, AnImageOfAnotherDepthIsReplaced)
{
    doc.draw_mode = DRAW_FILLED;
    store("VIEWCACHE_USE=1\nVIEWCACHE_DRAWPOINTLIMIT=0\n");
    TestObject o(make_container({make_layer({make_pool(ellipse(50, 40, 10, 10, 32))}, 0xFF0000)}), 0xFF0000);
    auto* stale = static_cast<int32_t*>(vcache_store_add(&doc, o.obj, 16 + 4));
    ASSERT_NE(stale, nullptr);
    stale[0] = stale[1] = 1;
    stale[2] = 8;
    paint(&doc, o.obj);
    EXPECT_EQ(pixel(200, H - 160), 0xFF0000u);
    const auto* fresh = static_cast<const int32_t*>(vcache_store_find(&doc, o.obj));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh[2], 32);
    EXPECT_GT(fresh[0], 70);
}

// ---------------------------------------------------------------- export

struct Calls {
    std::vector<std::string> seen;
};

std::string point_text(const char* what, const PathPoint* p)
{
    std::ostringstream s;
    s << what << std::round(p->x * 1000) / 1000 << "," << std::round(p->y * 1000) / 1000;
    return s.str();
}

TEST_F(ScreenTest, TheSameObjectsReachAnExportWriterAsMovesAndLines)
{
    Calls calls;
    ExportDriver d{};
    d.user = &calls;
    d.ctx = &doc;
    d.begin_object = [](DocContext*, void* u, OutlineContainer*) { static_cast<Calls*>(u)->seen.push_back("("); };
    d.end_object = [](DocContext*, void* u, OutlineContainer*) { static_cast<Calls*>(u)->seen.push_back(")"); };
    d.begin_layer = [](DocContext*, void* u, PathLayer* l) {
        ColorSpec c{};
        layr_get_colour(l, &c);
        int32_t rgb = 0;
        col_spec_to_rgb(&c, &rgb);
        std::ostringstream s;
        s << "layer " << std::hex << rgb << " " << std::dec << layr_query(l, LAYRQ_POOLS, nullptr);
        static_cast<Calls*>(u)->seen.push_back(s.str());
    };
    d.move_to = [](DocContext*, void* u, const PathPoint* p) {
        static_cast<Calls*>(u)->seen.push_back(point_text("M", p));
    };
    d.line_to = [](DocContext*, void* u, const PathPoint* p) {
        static_cast<Calls*>(u)->seen.push_back(point_text("L", p));
    };
    ASSERT_EQ(out_export_set_driver(&d), 0);
    EXPECT_EQ(out_export_driver(), &d);
    doc.output_kind = OUT_EXPORT;
    doc.draw.move_to = out_export_move_to;
    doc.draw.draw_to = out_export_draw_to;
    doc.draw.path_out = out_export_path_out;
    const auto sc = scene();
    const auto objs = build(sc);
    paint_all(objs);
    // Per object: its layer with its paths, each a move and its lines.
    std::vector<std::string> want;
    for (const SceneObject& so : sc) {
        want.push_back("(");
        std::ostringstream s;
        s << "layer " << std::hex << so.colours[0] << " " << std::dec << so.layers[0].size();
        want.push_back(s.str());
        for (const auto& pts : so.layers[0])
            for (size_t i = 0; i < pts.size(); ++i) {
                const PathPoint p{0, pts[i].x, pts[i].y};
                want.push_back(point_text(i ? "L" : "M", &p));
            }
        want.push_back(")");
    }
    EXPECT_EQ(calls.seen, want);
    for (uint32_t px : pixels()) ASSERT_EQ(px, 0xFFFFFFu) << "nothing reaches the screen";
}

}  // namespace

// A hidden object (a bitmap faded after it was traced) shows its frame in
// the document window, drawn straight into the window in both views:
// also right after an object with contour lines went through the outline
// capture (which replaced the screen collector's layers).
TEST_F(ScreenTest, AHiddenObjectShowsItsFrameInTheWindow)
{
    for (int32_t mode : {DRAW_OUTLINE, DRAW_FILLED}) {
        SCOPED_TRACE(mode);
        clear_window();
        doc.draw_mode = mode;
        TestObject contoured(make_container({make_layer({make_pool({{60, 10}, {80, 10}, {80, 30}, {60, 10}})}, 0)}));
        contoured.obj->contour_on = 1;
        contoured.obj->contour_dist[0] = 2;
        doc.output_kind = OUT_SCREEN | OUT_CAPTURE;
        doc.view_flags |= VIEW_AUX_CONTOURS;
        paint(&doc, contoured.obj);
        doc.output_kind = OUT_SCREEN;
        doc.view_flags &= ~uint32_t(VIEW_AUX_CONTOURS);

        TestObject faded(make_container({make_layer({make_pool({{10, 10}, {40, 10}, {40, 30}, {10, 30}, {10, 10}})}, 0)}),
                         0x0000FF, OBJF_FRAMEONLY);
        obj_calc_handles(&doc, faded.obj, faded.obj->frame, faded.obj->handles);
        obj_draw(&doc, faded.obj, 1);
        // The bottom edge, the left edge and a diagonal of the frame, in black.
        for (DPoint w : {DPoint{10, 25}, DPoint{20, 10}, DPoint{20, 25}}) {
            const PNT p = view_world_to_window(&doc, &w);
            EXPECT_EQ(pixel(p.h, p.v), 0u) << "world " << w.x << ", " << w.y;
        }
        EXPECT_EQ(out_screen_paths(), nullptr) << "the frame is no object of the screen collector";
    }
}
