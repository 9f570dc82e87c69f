// Printing on the printer device for the tests: a scratch directory, the
// headless toolkit (the abort dialog and the messages), the settings file,
// a print record of the test's own in place of print mode's, no printer
// queue (so the device is the output file), and the outside readers of
// what was printed: poppler for PDF, ghostscript for PostScript.
#pragma once

#include <gtest/gtest.h>
#include "tests/support/files.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/printset.h"
#include "geometry/layer.h"
#include "plot/print/wprn.h"
#include "platform/toolkit/headless.h"
#include "plot/plot.h"
#include "plot/print/print.h"

#include "../../support/png_pixels.h"
#include "../../support/run_tool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

    namespace print_test
{

    inline bool have(const char* tool)
    {
        return run_tool::on_path(tool);
    }

    // The page of a PDF as pixels at dpi (pdftoppm); false when it failed.
    inline bool raster_pdf(const std::string& pdf, int dpi, PngPixels& out, int page = 1)
    {
        const std::string base = pdf + ".r";
        int status = 0;
        run_tool::run_output("pdftoppm -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " -r " + std::to_string(dpi) + " " + run_tool::shell_quoted(pdf) + " " +
                                 run_tool::shell_quoted(base) + " 2>&1",
                             &status);
        return status == 0 && png_read_pixels(base + ".png", out);
    }

    // The first page of a PostScript file as pixels at dpi (ghostscript).
    inline bool raster_ps(const std::string& ps, int dpi, PngPixels& out)
    {
        const std::string png = ps + ".png";
        int status = 0;
        run_tool::run_output("gs -q -dSAFER -dBATCH -dNOPAUSE -dFirstPage=1 -dLastPage=1 -sDEVICE=png16m -r" +
                                 std::to_string(dpi) + " -sOutputFile=" + run_tool::shell_quoted(png) + " " +
                                 run_tool::shell_quoted(ps) + " 2>&1",
                             &status);
        return status == 0 && png_read_pixels(png, out);
    }

    // Ghostscript reads the whole PostScript file without an error: its
    // messages, empty when it did.
    inline std::string gs_errors(const std::string& ps)
    {
        int status = 0;
        std::string out = run_tool::run_output(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + run_tool::shell_quoted(ps) + " 2>&1", &status);
        return status == 0 && out.find("Error") == std::string::npos ? ""
                                                                     : out + " (status " + std::to_string(status) + ")";
    }

    // What pdfinfo says of the file.
    inline std::string pdfinfo(const std::string& pdf)
    {
        int status = 0;
        return run_tool::run_output("pdfinfo " + run_tool::shell_quoted(pdf) + " 2>&1", &status);
    }

    inline bool dark(uint32_t rgb)
    {
        return ((rgb >> 16) & 0xFF) < 100 && ((rgb >> 8) & 0xFF) < 100 && (rgb & 0xFF) < 100;
    }
    inline bool white(uint32_t rgb)
    {
        return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200;
    }

    class PrintTest : public ::testing::Test {
      protected:
        void SetUp() override
        {
            std::string tmpl = test_files::temp_root() + "/morvek-print-XXXXXX";
            ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
            dir = tmpl;
            xvt_headless_open();
            ASSERT_EQ(init_app_record(), 0);
            settings("");
            ASSERT_EQ(layr_init(), 0);
            // No queue: the device is the output file.
            sys_printer_set_source([] { return std::vector<SysPrinter>(); });
            sys_printer_restore("");
            record = PrintRecord{};
            record.point_limit = PRN_DEFAULT_POINT_LIMIT;
            record.fill = 1;
            prn_job().record = &record;
            plot_job().output.plot_abort = 0;
            wprn_set_output_file((dir + "/out.pdf").c_str());
        }
        void TearDown() override
        {
            wprn_end_job(nullptr);
            wprn_set_output_file(nullptr);
            prn_job().record = nullptr;
            plot_job().output.plot_abort = 0;
            sys_printer_set_source(os_printer_list);
            sys_printer_restore("");
            EXPECT_EQ(layr_exit(), 0);
            ini_free_file();
            app_free_record();
            xvt_headless_close();
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
        void settings(const std::string& keys)
        {
            const std::string path = dir + "/MORVEK7.INI";
            std::ofstream(path) << "[" << app_get_ini_section() << "]\n" << keys;
            ASSERT_EQ(ini_set_file(path.c_str()), 0);
        }
        // The output grid and the clip tolerance as print mode sets them for
        // the device.
        void device_units()
        {
            record.mm_per_px_x = 1 / record.px_per_mm_x;
            record.mm_per_px_y = 1 / record.px_per_mm_y;
            plot_job().output.clip_tolerance = 1.5 * std::max(record.mm_per_px_x, record.mm_per_px_y);
        }
        std::string dir;
        PrintRecord record{};
    };

}  // namespace print_test
