// What the tests of the HPGL dialects, letter and mark writers share: a
// plotter of a language bound for the test's context with the bytes
// captured, a device on a fake port that answers area queries (or stays
// silent), the message boxes shown, and hp2xx's reading of a stream.
#pragma once

#include "core/settings.h"
#include "plot/drivers/drvclass.h"
#include "plot/port.h"
#include "plotout_fixture.h"
#include "../support/hp2xx.h"
#include "ui/doccontext.h"

#include <cstdio>
#include <string>
#include <vector>

class DialectTest : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        device().clear();
        queued().clear();
        query_timeouts_ = true;
        answer_ = nullptr;
        opened_ = closed_ = 0;
    }
    void TearDown() override
    {
        plot_job().params.plot_doc = nullptr;
        settings_exit();
        PlotOutTest::TearDown();
    }

    // The plotter of the language with the extra keys, R = 40 unless the
    // keys say otherwise; the port is the fake device.
    void lang(int language, const std::string& keys = "", double width = 600, double height = 1000)
    {
        const std::string res = keys.find("RESOLUTION=") == std::string::npos ? "RESOLUTION=40\n" : "";
        plotter("CMDLANGUAGE=" + std::to_string(language) + "\n" + res + "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\n" + keys,
                width, height);
        // The row's own feed and area query, which the binding keeps only
        // with OPTIONS 0x1 and an answering port in the plotter window.
        const PlotLanguage* row = drv_find_language(language, nullptr);
        ASSERT_NE(row, nullptr);
        if (row->hooks.drv_segment_end) plot_job().hooks.drv_segment_end = row->hooks.drv_segment_end;
        if (row->hooks.drv_query_area) plot_job().hooks.drv_query_area = row->hooks.drv_query_area;
        plot_job().port_io.open = fake_open;
        plot_job().port_io.close = fake_close;
        plot_job().port_io.read_line = fake_read_line;
        plot_job().params.plot_doc = &plot_doc_;
        plot_doc_.full_repaint = 0;
        plot_job().silent_count = 0;
        take();
    }
    // The device's answer to every query (null: silent).
    void answer(const char* a) { answer_ = a; }
    // Answers to the next queries in turn, before the one above.
    static std::vector<const char*>& queued()
    {
        static std::vector<const char*> q;
        return q;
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
    static DRect query()
    {
        DRect r{-1, -1, -1, -1};
        plot_job().hooks.drv_query_area(&r);
        return r;
    }
    // Whether the boxes shown are the one question about a device that
    // does not answer the area question (and the port was opened for it
    // without the transfer question), or nothing at all.
    static ::testing::AssertionResult asked_about_area(const std::vector<std::string>& shown, bool asked)
    {
        if (!asked) {
            if (shown.empty()) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "shown: " << shown[0];
        }
        if (shown.size() != 1 || shown[0].find("antwortet nicht auf die Frage nach seiner Plotfl") == std::string::npos)
            return ::testing::AssertionFailure() << shown.size() << " boxes, the first: " << (shown.empty() ? "" : shown[0]);
        if (!(open_flags_ & PORT_FLAG_NEVER_ASK))
            return ::testing::AssertionFailure() << "the port was opened to ask the transfer question on a time-out";
        return ::testing::AssertionSuccess();
    }
    static std::string no_transfer()
    {
        return "Datentransfer zum Plotter ist nicht m\xf6glich ! Bitte Plotter und Kabel-Verbindung pr\xfc"
               "fen !";
    }
    // A 10 mm square at (10, 10) and a line set: the paths hp2xx must read.
    static void draw_square_and_lines()
    {
        move(10, 10);
        draw(20, 10);
        draw(20, 20);
        draw(10, 20);
        draw(10, 10);
        move(30, 5);
        draw(45, 12.5);
        move(50, 5);
        draw(50, 30);
    }
    static std::vector<hp2xx::Path> square_and_lines_units(double r = 40)
    {
        return {{{10 * r, 10 * r}, {20 * r, 10 * r}, {20 * r, 20 * r}, {10 * r, 20 * r}, {10 * r, 10 * r}},
                {{30 * r, 5 * r}, {45 * r, 12.5 * r}},
                {{50 * r, 5 * r}, {50 * r, 30 * r}}};
    }

    static std::vector<std::string>& device()
    {
        static std::vector<std::string> d;
        return d;
    }
    static int fake_open(PortChannel* ch, int32_t first, int32_t later)
    {
        ++opened_;
        if (query_timeouts_) {
            EXPECT_EQ(first, 20);
            EXPECT_EQ(later, 450);
        }
        open_flags_ = ch->flags;
        ch->handle = 3;
        return 0;
    }
    static PortChannel* fake_close(PortChannel* ch)
    {
        ++closed_;
        ch->handle = -1;
        return ch;
    }
    static int16_t fake_read_line(PortChannel*, char* buffer)
    {
        device().push_back(sent());
        const char* a = answer_;
        if (!queued().empty()) {
            a = queued().front();
            queued().erase(queued().begin());
        }
        if (!a) return 0;
        std::snprintf(buffer, PORT_ANSWER_MAX, "%s", a);
        return 1;
    }

    static inline const char* answer_ = nullptr;
    static inline int opened_ = 0, closed_ = 0;
    static inline int32_t open_flags_ = 0;  // the channel's flags at the last open
    static inline bool query_timeouts_ = true;  // opens expect the query time-outs
    DocRecord plot_doc_{};
};

// Expects the rectangle {top, left, bottom, right}.
#define EXPECT_AREA(r, t, l, b, rt)                                                                                    \
    do {                                                                                                               \
        EXPECT_DOUBLE_EQ((r).top, (t));                                                                                \
        EXPECT_DOUBLE_EQ((r).left, (l));                                                                               \
        EXPECT_DOUBLE_EQ((r).bottom, (b));                                                                             \
        EXPECT_DOUBLE_EQ((r).right, (rt));                                                                             \
    } while (0)
