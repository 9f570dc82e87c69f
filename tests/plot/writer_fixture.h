// What the tests of the command-language writers share: the bound plotter
// of PlotOutTest, the settings the hooks read, moves and draws in output
// millimetres (x first), and the bytes sent written as hex for messages.
#pragma once

#include "core/settings.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plotout_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

class WriterTest : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
    }
    void TearDown() override
    {
        settings_exit();
        PlotOutTest::TearDown();
    }
    static void move(double x, double y)
    {
        DPoint p{y, x};
        plot_job().hooks.drv_move(nullptr, &p);
    }
    static void draw(double x, double y)
    {
        DPoint p{y, x};
        plot_job().hooks.drv_draw(nullptr, &p);
    }

    // The hooks of the current language's row, as the binding installs
    // them when the settings let it (the own feed, the device's area).
    static const PlotDriverHooks& row_hooks()
    {
        static const PlotDriverHooks none{};
        const PlotLanguage* row = drv_find_language(plot_job().desc.cmd_language, nullptr);
        return row ? row->hooks : none;
    }

  public:
    // The bytes as a string (for byte tables).
    static std::string raw(std::initializer_list<int> bytes)
    {
        std::string s;
        for (int b : bytes) s.push_back(char(b));
        return s;
    }
    // "3E 01 90" for messages.
    static std::string hex(const std::string& s)
    {
        std::string out;
        char b[4];
        for (unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02X ", c);
            out += b;
        }
        return out;
    }
};
