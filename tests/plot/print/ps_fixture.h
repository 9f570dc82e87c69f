// A PostScript print device for the writer's tests: the print record of a
// PostScript printer at 72 units per inch (one output unit is one point,
// y upwards), the bound send hook capturing what the writer sends, and a
// whole page (the EPS template's prolog, the captured lines, showpage and
// the trailer) that ghostscript can read.
#pragma once

#include <gtest/gtest.h>

#include "../../support/files.h"
#include "../../support/ghostscript.h"
#include "../../support/png_pixels.h"
#include "../../support/run_tool.h"
#include "core/bus.h"
#include "exchange/expvec.h"
#include "geometry/layer.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/print/print.h"
#include "plot/print/psout.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ps_test {

constexpr double PT_PER_MM = 72.0 / 25.4;

// What the writer sent: text lines (length 0) and binary blocks.
struct Sent {
    std::vector<std::string> lines;  // binary blocks as they are
    std::string bytes;               // everything as a file holds it
};
inline Sent& sent()
{
    static Sent s;
    return s;
}
inline int capture(PortChannel*, const char* data, int32_t length)
{
    if (length == 0) {
        sent().lines.emplace_back(data);
        sent().bytes += data;
        sent().bytes += "\n";
        return int(std::strlen(data));
    }
    sent().lines.emplace_back(data, size_t(length));
    sent().bytes.append(data, size_t(length));
    return length;
}

class PsDevice : public ::testing::Test {
  protected:
    PrintRecord record{};
    DrvSendFn saved_send = nullptr;
    PlotterSettings saved_settings{};
    std::string dir;

    void SetUp() override
    {
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        dir = test_files::make_scratch_dir("psout");
        saved_send = plot_job().hooks.drv_send;
        saved_settings = plot_job().settings;
        plot_job().hooks.drv_send = capture;
        sent() = Sent{};
        plot_job().settings.width = 200;
        plot_job().settings.height = 150;
        record.postscript = 1;
        record.fill = 1;
        record.first_path = 1;
        record.px_per_mm_x = record.px_per_mm_y = PT_PER_MM;
        record.mm_per_px_x = record.mm_per_px_y = 0.01 / PT_PER_MM;
        set_limit(PRN_DEFAULT_POINT_LIMIT);
        prn_job().record = &record;
        eps_colour.c = eps_colour.m = eps_colour.y = 0;
        eps_colour.k = 1;
    }
    void TearDown() override
    {
        prn_job().record = nullptr;
        std::free(record.ps_points);
        plot_job().hooks.drv_send = saved_send;
        plot_job().settings = saved_settings;
        test_files::remove_scratch_dir(dir);
        message_cleanupModule();
        EXPECT_EQ(layr_exit(), 0);
    }
    void set_limit(int limit)
    {
        std::free(record.ps_points);
        record.point_limit = limit;
        record.ps_points = static_cast<PathPoint*>(std::calloc(size_t(limit) + 100, sizeof(PathPoint)));
        record.point_count = 0;
    }

    // Sends the path (points in millimetres) as the print job does: a
    // flush without the last flag whenever the writer asks, and one with
    // it at the end.
    void print_path(const std::vector<PathPoint>& pts, DocObject* obj)
    {
        for (const PathPoint& p : pts)
            if (ps_path_point(&p)) ps_path_flush(obj, 0);
        ps_path_flush(obj, 1);
    }

    // The captured lines as one page of a PostScript file; its path.
    std::string page_file(const char* name)
    {
        Sent body = sent();
        sent() = Sent{};
        eps_write_template(nullptr, nullptr, EXP_STR_EPS_HEADER);
        std::string text = sent().bytes + body.bytes + "showpage\n";
        sent() = Sent{};
        eps_write_template(nullptr, nullptr, 3200);
        text += sent().bytes;
        sent() = body;
        const std::string path = dir + "/" + name;
        test_files::spit(path, text);
        return path;
    }

    // Ghostscript reads the file without an error.
    static bool gs_reads(const std::string& path, std::string* messages = nullptr)
    {
        int status = 0;
        const std::string out = run_tool::run_output(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + run_tool::shell_quoted(path) + " 2>&1", &status);
        if (messages) *messages = out;
        return status == 0 && out.find("Error") == std::string::npos;
    }

    // A picture of the page's lower-left w x h points at 72 dpi.
    PngPixels raster(const std::string& path, int w, int h)
    {
        const std::string png = path + ".png";
        int status = 0;
        run_tool::run_output("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -g" + std::to_string(w) + "x" +
                                 std::to_string(h) + " -sOutputFile=" + run_tool::shell_quoted(png) + " " +
                                 run_tool::shell_quoted(path) + " >/dev/null 2>&1",
                             &status);
        PngPixels px;
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(png_read_pixels(png, px)) << png;
        return px;
    }
};

// A point of a path in millimetres.
inline PathPoint pt(int32_t code, double x, double y)
{
    return PathPoint{code, x, y};
}

}  // namespace ps_test
