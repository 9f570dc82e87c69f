// What the tests of the plot output share: a plotter description written
// for the test and bound for a plot context, the bytes the writers send
// (captured by the test's own drv_send), one segment that is the whole
// plot area, and helpers that build paths and send them.
#pragma once

#include "core/ini.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "plotdef_fixture.h"
#include "../support/pools.h"
#include "plot/print/print.h"
#include "ui/doccontext.h"

#include <cstring>
#include <string>
#include <vector>

class PlotOutTest : public PlotDefTest {
  protected:
    void SetUp() override
    {
        PlotDefTest::SetUp();
        ASSERT_EQ(layr_init(), 0);
        ini_set_file((dir_ + "/MORVEK7.INI").c_str());
        sent().clear();
    }
    void TearDown() override
    {
        plot_job_reset();
        prn_job().active = 0;
        layr_exit();
        PlotDefTest::TearDown();
    }

    // Everything drv_send was given, as one stream.
    static std::string& sent()
    {
        static std::string s;
        return s;
    }
    static int capture(PortChannel*, const char* data, int32_t length)
    {
        const size_t n = length ? size_t(length) : std::strlen(data);
        sent().append(data, n);
        return int(n);
    }
    // What was sent since the last call.
    static std::string take()
    {
        std::string s = sent();
        sent().clear();
        return s;
    }

    // Writes a plotter with these keys, makes it current and binds it for
    // the test's plot context; drv_send is the capture. The plot area is
    // width x height from the origin, one segment covering it.
    void plotter(const std::string& keys, double width = 600, double height = 1000)
    {
        load_one("WIDTH=" + std::to_string(width) + "\nHEIGHT=" + std::to_string(height) + "\n" + keys);
        ASSERT_EQ(plot_select_plotter(1, 1, 1), 1);
        ctx.kind = WINKIND_PLOT;
        ctx.output_kind = OUT_PLOTTER;
        drv_bind_plotter(&ctx);
        plot_job().hooks.drv_send = capture;
        plot_job().params.job_ctx = &ctx;
        plot_job().output.clip_tolerance = 0.05;
        plot_job().output.plot_area = DRect{height, 0, 0, width};
        one_segment(DRect{height, 0, 0, width});
    }
    // One segment of the job: the rectangle in job coordinates.
    static void one_segment(const DRect& r)
    {
        plot_seg_alloc(1);
        plot_job().params.seg_columns = plot_job().params.seg_rows = 1;
        plot_job().params.cur_column = plot_job().params.cur_row = 0;
        plot_job().params.seg_table[0] = r;
        plot_job().output.segment_rect = plot_job().output.clip_rect = plot_job().output.job_rect = r;
    }

  public:
    // A pool of the points {code, x, y}.
    static PointPool* path(std::initializer_list<PathPoint> points) { return testpools::pool_of(points, 0); }
    // Sends the paths as one layer, as the plotter collector does.
    static void send(std::initializer_list<PointPool*> paths)
    {
        PathLayer* layer = layr_new(int(paths.size()));
        for (PointPool* p : paths) {
            PointPool* q = p;
            layr_append_pool(layer, &q);
        }
        plot_send_layer(layer, 0);
        layr_free(layer);
    }

  protected:
    DocRecord ctx{};
};
