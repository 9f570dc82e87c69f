// What the plotter description tests share: a headless toolkit whose
// message boxes are recorded, the program's record with its data
// directory pointing at a private directory, and helpers that write a
// plotter.def there or take the shipped one.
#pragma once

#include "core/appinfo.h"
#include "tests/support/files.h"
#include "core/ini.h"
#include "platform/toolkit/headless.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class PlotDefTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek_plotdefXXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        xvt_headless_open(1280, 800);
        ASSERT_EQ(init_app_record(), 0);
        use_dir(dir_);
        plot_init();
    }
    void TearDown() override
    {
        drv_def_free();
        plot_job_reset();
        ini_close();
        app_free_record();
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static void use_dir(const std::string& dir)
    {
        std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", dir.c_str());
    }
    // Writes the bytes as plotter.def of the data directory.
    void write_def(const std::string& bytes) const { std::ofstream(dir_ + "/plotter.def", std::ios::binary) << bytes; }
    // Writes the file, indexes it and loads its first plotter (id 1).
    void load_one(const std::string& keys)
    {
        write_def("NAME=\"P\"\nID=1\n" + keys + "\n");
        ASSERT_EQ(drv_def_index(), 0);
        ASSERT_EQ(drv_def_load(1, 0), 0);
    }
    // The shipped description file.
    static std::string shipped_dir() { return std::string(MORVEK_SOURCE_DIR) + "/data"; }
    // The texts of the message boxes shown since the last call.
    static std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown()) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }
    static std::string bytes(const char* s) { return std::string(s, size_t(drv_str_len(s))); }

    std::string dir_;
};
