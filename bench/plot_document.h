// What the plot benchmarks share: a document of outline objects, its
// painter through the render stage, and the lettering-sized document of
// 10,000 objects.
#pragma once

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/headless.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "plot/port.h"
#include "plot/segments.h"
#include "render/draw.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench_plot {

// The painter of the bench's objects: their outline through the render
// stage, as a module drawing its own objects does.
inline int painter(uint32_t code, void* data, intptr_t)
{
    if (code != EV_PLOT_OBJECT_BEGIN) return 0;
    auto* rec = static_cast<DrawEventRecord*>(data);
    DocObject* obj = rec->obj;
    if (!obj || !obj->outline) return 0;
    OutlineJob job{};
    job.fd = -1;
    job.flags = OJF_CONTAINER;
    job.scale_x = job.scale_y = 1.0;
    // The begin and end calls bracket one object even when layer 0 is missing: the pool count is
    // then 0, no points are sent, and the painter still returns 1.
    draw_outline_begin(&job, rec->doc, obj);
    PathLayer* layer = cnta_layer(obj->outline, 0);
    const int pools = layer ? layr_query(layer, LAYRQ_POOLS, nullptr) : 0;
    for (int j = 0; j < pools; ++j) {
        PointPool* pool = nullptr;
        layr_get_pool(layer, j, &pool);
        // The one job is reused for the pools of the object, so count and points must both be set
        // anew before each call.
        job.count = pool_query(pool, POOLQ_COUNT, nullptr);
        job.points = pool_points(pool);
        draw_outline_points(&job);
    }
    draw_outline_end(&job);
    return 1;
}

// Owns the objects and must stay at one address once add has run: each object keeps a pointer to
// doc, and a copy would free the same outlines again.
struct Document {
    DocRecord doc{};
    std::vector<DocObject*> objects;

    ~Document()
    {
        for (DocObject* o : objects) {
            cnta_free(o->outline);
            std::free(o);
        }
    }
    // Wraps the paths as one layer in one container, then links the object at the tail of the
    // document's list.
    void add(std::vector<PointPool*> paths)
    {
        PathLayer* layer = layr_new(int(paths.size()));
        for (PointPool* p : paths) layr_append_pool(layer, &p);
        OutlineContainer* c = cnta_new(1);
        cnta_append_layer(c, &layer);
        // The zeroed block leaves next null, which ends the list, and must be released with free,
        // as the destructor does.
        auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        o->type = OBJ_VECTOR;
        o->flags = OBJF_OUTLINE;
        o->width_factor = 1.0;
        o->outline = c;
        o->doc = &doc;
        // Ids count from 1, since the size is taken before the push: the first object gets 1, the
        // last of 10,000 gets 10000.
        o->id = int32_t(objects.size()) + 1;
        DRect box{};
        cnta_query(c, CNTAQ_BBOX, &box);
        c->bbox = box;
        obj_calc_frame(o);
        // The frame has to be calculated first, because it is an input here.
        obj_calc_handles(&doc, o, o->frame, o->handles);
        obj_calc_bbox(&doc, o);
        // On an empty list last_object is null, so prev stays null and the object becomes
        // first_object too.
        o->prev = doc.last_object;
        (doc.last_object ? doc.last_object->next : doc.first_object) = o;
        doc.last_object = o;
        ++doc.object_count;
        objects.push_back(o);
    }
};

// Nothing is closed here: a caller that wants a closed contour repeats the first point at the end.
inline PointPool* polyline(const std::vector<std::pair<double, double>>& pts)
{
    PointPool* p = pool_new(int(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        const PathPoint q{i == 0 ? PT_MOVE : PT_LINE, pts[i].first, pts[i].second};
        pool_append_point(p, &q);
    }
    return p;
}

// 10,000 objects as lettering makes them, on a 100 x 100 grid: each a
// letter-sized outline of 96 points (a rounded, wavy contour) with a
// counter of 40 points, curves already flattened.
inline void many_objects(Document& d)
{
    for (int i = 0; i < 10000; ++i) {
        // Object 205 is in column 5, row 2, so its centre is (65, 29). The outer radius is at most
        // 4.9, so neighbours 12 apart never touch.
        const double x = (i % 100) * 12.0 + 5, y = (i / 100) * 12.0 + 5;
        std::vector<std::pair<double, double>> outer, inner;
        for (int k = 0; k <= 96; ++k) {
            // The modulo makes k = 96 give exactly the angle of k = 0, so the contour closes on
            // the same coordinates: 97 points, 96 segments.
            const double a = 2 * M_PI * (k % 96) / 96, r = 4.5 + 0.4 * std::sin(5 * a);
            outer.push_back({x + r * std::cos(a), y + r * std::sin(a)});
        }
        for (int k = 0; k <= 40; ++k) {
            // The negative angle runs the counter against the outer contour.
            const double a = -2 * M_PI * (k % 40) / 40;
            inner.push_back({x + 1.8 * std::cos(a), y + 2.2 * std::sin(a)});
        }
        d.add({polyline(outer), polyline(inner)});
    }
}

// The plot job's modules on a headless screen, with one plotter (number 1)
// described by plotter_def, the bench's painter subscribed, in a folder of
// its own that goes with the setup.
class PlotSetup {
  public:
    explicit PlotSetup(const std::string& plotter_def)
    {
        // The process id keeps concurrent programs apart, but two setups alive in one process
        // would share the folder.
        dir_ = std::filesystem::temp_directory_path() / ("morvek_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        xvt_headless_open(1280, 800);
        init_app_record();
        std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", dir_.c_str());
        ini_set_file((dir_ / "MORVEK7.INI").c_str());
        // The temporary stream closes at the end of this statement, so the definition is complete
        // on disk before it is indexed and loaded below.
        std::ofstream(dir_ / "plotter.def") << "NAME=\"Bench\"\nID=1\n" << plotter_def;
        message_initModule();
        pool_init();
        layr_init();
        floors_serve_document();
        out_plot_init();
        port_module_init();
        plot_init();
        settings_init();
        drv_def_index();
        drv_def_load(1, 0);
        plot_select_plotter(1, 1, 1);
        painter_ = bus_subscribe(painter, MSG_CLASS_OBJECT, 100, 0);
    }
    ~PlotSetup()
    {
        // The painter leaves while the bus still exists. Callers declare their Document after the
        // setup, so its outlines are freed before layr_exit.
        bus_unsubscribe(painter_);
        settings_exit();
        plot_exit();
        drv_def_free();
        port_module_exit();
        out_plot_exit();
        layr_exit();
        message_cleanupModule();
        ini_close();
        app_free_record();
        xvt_headless_close();
        std::error_code ec;
        // With the error code a failed removal leaves the folder behind instead of throwing from a
        // destructor.
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would unsubscribe the same painter twice and delete the folder under the other setup.
    PlotSetup(const PlotSetup&) = delete;
    PlotSetup& operator=(const PlotSetup&) = delete;

    // The plot context of the document (one copy, the job at the origin of
    // its objects' box) and its tiling.
    void prepare(Document& d, DocContext& ctx)
    {
        xform_init(&d.doc.xform);
        // The copy takes the fresh transform and the list pointers as they are now, so the
        // document must be filled before this call. The plot fields follow because the assignment
        // would overwrite them.
        ctx = d.doc;
        ctx.kind = WINKIND_PLOT | WINKIND_NO_WINDOW;
        ctx.output_kind = OUT_PLOTTER;
        DRect box = drect_empty();
        for (DocObject* o : d.objects) {
            drect_add(box, o->bbox.left, o->bbox.bottom);
            drect_add(box, o->bbox.right, o->bbox.top);
        }
        plot_job().output.plot_area = DRect{1300, 0, 0, 1300};
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        // The job points at the document itself, not at ctx, so both must outlive the runs.
        plot_job().params.plot_doc = &d.doc;
        plot_job().params.job_origin_x = box.left;
        plot_job().params.job_origin_y = box.bottom;
        plot_job().params.job_width = plot_job().params.mirror_width = box.right - box.left;
        plot_job().params.job_height = plot_job().params.mirror_height = box.top - box.bottom;
        calc_segments(&ctx, 1);
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    BusSubscriber* painter_ = nullptr;
};

}  // namespace bench_plot
