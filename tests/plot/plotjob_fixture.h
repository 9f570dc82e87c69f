// What the plot job tests share: a plotter described for the test, a
// document of outline objects that the test painter draws whenever the
// plot job draws one (as a module painting its own objects does), the plot
// context made from the document as the plot window makes it, the job's
// extent and tiling, and a recorder of the plot events.
#pragma once

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "plot/plotjob.h"
#include "plot/plotseg.h"
#include "plot/port.h"
#include "plot/segments.h"
#include "plotout_fixture.h"
#include "render/out.h"
#include "../support/hp2xx.h"
#include "../support/outline_painter.h"
#include "ui/doccontext.h"

#include <cstdlib>
#include <string>
#include <vector>

// A plot event as the recorder saw it.
struct SeenEvent {
    uint32_t code;
    int column, row;  // plot_job().params' current segment at the time
    double copy_x, copy_y;
    SegmentParamsMsg params;  // EV_PLOT_SEGMENT_PARAMS only
    int16_t abort, aborted;   // the job's abort flags at the time
};

class PlotJobTest : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        kept_settings_ = plot_job().settings;
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(out_plot_init(), 0);
        ASSERT_EQ(port_module_init(), 0);
        xform_init(&doc.xform);
        doc.page_width = 400;
        doc.page_height = 300;
        seen().clear();
        painted().clear();
        painter_ = bus_subscribe(painter, MSG_CLASS_OBJECT, 100, 0);
        recorder_ = bus_subscribe(recorder, MSG_CLASS_PLOT, 100, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(painter_);
        bus_unsubscribe(recorder_);
        curves_as_drawn() = false;
        free_objects();
        port_close(&plot_job().settings.port);
        port_module_exit();
        out_plot_exit();
        message_cleanupModule();
        plot_job().settings = kept_settings_;
        PlotOutTest::TearDown();
    }

    // Frees every object the test added and leaves the document empty.
    void free_objects()
    {
        for (DocObject* o = doc.first_object; o;) {
            DocObject* next = o->next;
            if (o->outline) cnta_free(o->outline);
            std::free(o);
            o = next;
        }
        doc.first_object = doc.last_object = nullptr;
        doc.object_count = 0;
    }

    // A top-level object of the document whose geometry is the container
    // (its frame, handles and box computed as the object model does).
    DocObject* add(OutlineContainer* outline, uint32_t rgb = 0)
    {
        auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        o->type = OBJ_VECTOR;
        o->flags = OBJF_OUTLINE;
        o->width_factor = 1.0;
        o->color = rgb;
        col_rgb_to_spec(int32_t(rgb), &o->color_spec);
        o->outline = outline;
        o->doc = &doc;
        o->id = ++ids_;
        DRect box{};
        cnta_query(outline, CNTAQ_BBOX, &box);
        outline->bbox = box;
        obj_calc_frame(o);
        obj_calc_handles(&doc, o, o->frame, o->handles);
        obj_calc_bbox(&doc, o);
        o->prev = doc.last_object;
        if (doc.last_object)
            doc.last_object->next = o;
        else
            doc.first_object = o;
        doc.last_object = o;
        ++doc.object_count;
        return o;
    }
    // A container of one layer with the paths.
    static OutlineContainer* outline(std::initializer_list<PointPool*> paths)
    {
        PathLayer* layer = layr_new(int(paths.size()));
        for (PointPool* p : paths) {
            PointPool* q = p;
            layr_append_pool(layer, &q);
        }
        OutlineContainer* c = cnta_new(1);
        cnta_append_layer(c, &layer);
        return c;
    }
    // A closed rectangle path.
    static PointPool* rect(double x0, double y0, double x1, double y1)
    {
        return path({{PT_MOVE, x0, y0}, {PT_LINE, x1, y0}, {PT_LINE, x1, y1}, {PT_LINE, x0, y1}, {PT_LINE, x0, y0}});
    }

    // The plotter of the test: the keys, then the port.
    void describe(const std::string& keys, double width = 600, double height = 1000)
    {
        load_one("WIDTH=" + std::to_string(width) + "\nHEIGHT=" + std::to_string(height) + "\n" + keys);
        ASSERT_EQ(plot_select_plotter(1, 1, 1), 1);
        plot_job().output.plot_area = DRect{height, 0, 0, width};
    }
    // The plot context of the document, the job's extent from its objects
    // (or the box given) and the tiling: the plot window's part.
    void prepare(const DRect* job = nullptr)
    {
        ctx = doc;
        ctx.kind = WINKIND_PLOT | WINKIND_NO_WINDOW;
        ctx.output_kind = OUT_PLOTTER;
        plot_job().params.plot_doc = &doc;
        DRect box = drect_empty();
        if (job)
            box = *job;
        else
            for (DocObject* o = doc.first_object; o; o = o->next) {
                drect_add(box, o->bbox.left, o->bbox.bottom);
                drect_add(box, o->bbox.right, o->bbox.top);
            }
        if (drect_is_empty(box)) box = DRect{10, 0, 0, 10};
        PlotParams& p = plot_job().params;
        p.job_origin_x = box.left;
        p.job_origin_y = box.bottom;
        p.job_width = p.mirror_width = box.right - box.left;
        p.job_height = p.mirror_height = box.top - box.bottom;
        ASSERT_EQ(calc_segments(&ctx, 1), 1);
    }

    // Every plot event since the last clear.
    static std::vector<SeenEvent>& seen()
    {
        static std::vector<SeenEvent> s;
        return s;
    }
    static std::vector<uint32_t> codes()
    {
        std::vector<uint32_t> out;
        for (const SeenEvent& e : seen()) out.push_back(e.code);
        return out;
    }
    static size_t count(uint32_t code)
    {
        size_t n = 0;
        for (const SeenEvent& e : seen()) n += e.code == code;
        return n;
    }
    // The objects the painter drew, with the copy offsets of the time.
    struct Painted {
        DocObject* obj;
        double copy_x, copy_y;
        int column, row;
    };
    static std::vector<Painted>& painted()
    {
        static std::vector<Painted> p;
        return p;
    }

    DocRecord doc{};
    // The painter hands the outlines' curves to the plot as they are.
    static bool& curves_as_drawn()
    {
        static bool on = false;
        return on;
    }

  private:
    static int painter(uint32_t code, void* data, intptr_t)
    {
        if (code != EV_PLOT_OBJECT_BEGIN) return 0;
        auto* rec = static_cast<DrawEventRecord*>(data);
        if (!rec->obj || !rec->obj->outline) return 0;
        painted().push_back({rec->obj, plot_job().output.copy_offset_x, plot_job().output.copy_offset_y,
                             plot_job().params.cur_column, plot_job().params.cur_row});
        // Curves as they are drawn, for tests that follow them through
        // the writers; else flattened at the plot's tolerance first.
        if (curves_as_drawn()) {
            outline_painter::paint(rec->doc, rec->obj);
            return 1;
        }
        OutlineContainer* own = rec->obj->outline;
        OutlineContainer* flat = flattened(own);
        rec->obj->outline = flat;
        outline_painter::paint(rec->doc, rec->obj);
        rec->obj->outline = own;
        cnta_free(flat);
        return 1;
    }
    static OutlineContainer* flattened(OutlineContainer* c)
    {
        OutlineContainer* out = cnta_new(1);
        for (int i = 0; i < cnta_layer_count(c); ++i) {
            PathLayer* layer = cnta_layer(c, i);
            PathLayer* copy = layr_new(1);
            ColorSpec colour{};
            layr_get_colour(layer, &colour);
            layr_set_colour(copy, &colour);
            for (int j = 0; j < layr_query(layer, LAYRQ_POOLS, nullptr); ++j) {
                PointPool* pool = nullptr;
                layr_get_pool(layer, j, &pool);
                FlattenParams req{};
                req.flags = FLAT_SPLINES | FLAT_ARCS | FLAT_CIRCLES;
                req.source = pool;
                req.spline_code = req.arc_code = req.circle_code = PT_LINE;
                req.spline_res = req.arc_res = req.circle_res = draw_plot_tolerance();
                PointPool* f = pool_flatten(&req);
                if (f) layr_append_pool(copy, &f);
            }
            cnta_append_layer(out, &copy);
        }
        return out;
    }
    static int recorder(uint32_t code, void* data, intptr_t)
    {
        if (code == EV_PLOT_PATH_BEGIN || code == EV_PLOT_PATH_END || code == EV_PLOT_PATHS_READY) return 0;
        SeenEvent e{code,
                    plot_job().params.cur_column,
                    plot_job().params.cur_row,
                    plot_job().output.copy_offset_x,
                    plot_job().output.copy_offset_y,
                    {},
                    plot_job().output.plot_abort,
                    plot_job().params.aborted};
        if (code == EV_PLOT_SEGMENT_PARAMS) e.params = *static_cast<SegmentParamsMsg*>(data);
        seen().push_back(e);
        return 0;
    }
    BusSubscriber* painter_ = nullptr;
    BusSubscriber* recorder_ = nullptr;
    int32_t ids_ = 0;
    PlotterSettings kept_settings_{};
};

// The path flattened finely (curves within res mm): the curve the
// plotter's lines must follow.
inline std::vector<hp2xx::Pt> finely_flattened(PointPool* pool, double res)
{
    FlattenParams req{};
    req.flags = FLAT_SPLINES | FLAT_ARCS | FLAT_CIRCLES;
    req.source = pool;
    req.spline_code = req.arc_code = req.circle_code = PT_LINE;
    req.spline_res = req.arc_res = req.circle_res = res;
    PointPool* flat = pool_flatten(&req);
    std::vector<hp2xx::Pt> out;
    const int n = pool_query(flat, POOLQ_COUNT, nullptr);
    for (int i = 0; i < n; ++i) out.push_back({pool_points(flat)[i].x, pool_points(flat)[i].y});
    pool_free(flat);
    return out;
}
