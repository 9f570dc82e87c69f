// A headless toolkit and a settings file of its own for each dialog test.
#pragma once

#include "core/ini.h"
#include "tests/support/files.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

// Points the settings at a fresh temporary directory and opens a headless screen before each test,
// then reports toolkit faults and undoes both. The static helpers read back window state and saved
// DialogPos values.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek_dlgXXXXXX";
        // mkdtemp replaces the six X's in place, so the name is copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        settings_ = dir_ + "/MORVEK7.INI";
        ini_set_file(settings_.c_str());
        xvt_headless_open(1920, 1080);
    }
    void TearDown() override
    {
        // Read before the close; front() is evaluated only on failure, when the list is not empty.
        EXPECT_TRUE(xvt_headless_faults().empty()) << xvt_headless_faults().front();
        xvt_headless_close();
        ini_free_file();
        unlink(settings_.c_str());
        unlink((dir_ + "/shot.png").c_str());
        // rmdir removes only an empty directory, hence the unlinks first.
        rmdir(dir_.c_str());
    }
    static std::string text_of(WINDOW w)
    {
        char buf[600] = "";
        xvt_vobj_get_title(w, buf, sizeof buf);
        return buf;
    }
    static std::string ctl_text(WINDOW dlg, int id) { return text_of(xvt_win_get_ctl(dlg, id)); }
    static RCT outer(WINDOW w)
    {
        RCT r{};
        xvt_vobj_get_outer_rect(w, &r);
        return r;
    }
    static int stored(const char* key)
    {
        int v = -1;
        ini_read_int("DialogPos", key, &v, -1);
        return v;
    }
    std::string dir_, settings_;
};
