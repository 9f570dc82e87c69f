// The booleans on files show their steps in the shared progress window
// that the calling command opens and closes.
#include "boolfix.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/progress.h"
#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

using namespace geobool_test;

namespace {

// A grid of n x n unit squares two apart, and a band across its middle.
Shape grid(int n)
{
    Shape s;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s.push_back({rect(2 * i, 2 * j, 2 * i + 1, 2 * j + 1)});
    return s;
}

struct Seen {
    std::vector<uint32_t> codes;
    std::vector<int32_t> percents;
    std::vector<std::string> texts;
    WINDOW own = NULL_WIN;
};

int module(uint32_t code, void* data, intptr_t user)
{
    Seen* s = reinterpret_cast<Seen*>(user);
    ProgressWindow* rec = static_cast<ProgressWindow*>(data);
    s->codes.push_back(code);
    if (code == PROGRESS_MSG_OPEN) {
        rec->window = s->own;
        return 1;
    }
    if (code == PROGRESS_MSG_UPDATE) {
        s->percents.push_back(rec->percent);
        s->texts.push_back(rec->text);
    }
    return 0;
}

class BoolProgress : public ::testing::Test {
  protected:
    void SetUp() override
    {
        xvt_headless_open(1920, 1080);
        ASSERT_EQ(message_initModule(), 0);
    }
    void TearDown() override
    {
        ProgressWindow* rec = dlg_progress_shared();
        dlg_progress_close(rec);
        rec->window = NULL_WIN;
        dlg_progress_shared_text()[0] = '\0';
        message_cleanupModule();
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
    }
    TempDir dir;
};

TEST_F(BoolProgress, ALongUnionReportsItsStepsAndTheCommandsLine)
{
    Seen seen;
    RCT r{0, 0, 50, 50};
    seen.own = xvt_win_create(W_PLAIN, &r, "module", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    BusSubscriber* sub = bus_subscribe(module, MSG_CLASS_PROGRESS, 0, reinterpret_cast<intptr_t>(&seen));
    ASSERT_NE(sub, nullptr);

    std::string pa = dir.file("a.tmp"), pb = dir.file("b.tmp");
    ASSERT_TRUE(write_shape(pa, grid(12)));
    ASSERT_TRUE(write_shape(pb, {{rect(-1, 10.5, 30, 11.5)}}));

    // The command: open, prepare the line, run, close.
    ProgressWindow* rec = dlg_progress_shared();
    std::snprintf(dlg_progress_shared_text(), sizeof rec->text, "Überlappen");
    ASSERT_EQ(dlg_progress_open(rec, 1), 1);
    ASSERT_EQ(poly_bool_files(pa.c_str(), pb.c_str(), 0, 0), POLY_OK);
    dlg_progress_close(rec);
    bus_unsubscribe(sub);

    ASSERT_GE(seen.percents.size(), 3u);
    EXPECT_EQ(seen.codes.front(), PROGRESS_MSG_OPEN);
    EXPECT_EQ(seen.codes.back(), PROGRESS_MSG_CLOSE);
    EXPECT_EQ(seen.percents.front(), 0) << "the search starts from 0";
    int32_t top = 0;
    for (int32_t p : seen.percents) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
        top = std::max(top, p);
    }
    EXPECT_EQ(top, 100) << "the search reaches its end";
    // The search advances in steps of at least 5 until it has shown 100.
    size_t i = 1;
    for (; i < seen.percents.size() && seen.percents[i - 1] < 100; ++i)
        EXPECT_GE(seen.percents[i], seen.percents[i - 1] + 5) << i;
    for (const std::string& t : seen.texts) EXPECT_EQ(t, "Überlappen");

    // The union is complete: every square crossed by the band is merged
    // into it, the others stay.
    EXPECT_EQ(read_loops(pb).size(), size_t(12 * 12 - 12 + 1));
}

TEST_F(BoolProgress, TheProgramsWindowFillsAndGoesWithTheCommand)
{
    // Overlapping squares in one file, united loop by loop.
    Shape s;
    for (int i = 0; i < 20; ++i) s.push_back({rect(i, 0, i + 1.5, 1)});
    std::string p = dir.file("u.tmp");
    ASSERT_TRUE(write_shape(p, s));

    ProgressWindow* rec = dlg_progress_shared();
    ASSERT_EQ(dlg_progress_open(rec, 0), 0);
    WINDOW win = rec->window;
    ASSERT_NE(win, NULL_WIN);
    FILE* f = os_fopen(p.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(poly_unite_file_loops(&f, p.c_str(), -1, 1), POLY_OK);
    std::fclose(f);
    EXPECT_EQ(rec->percent, 100);
    // The whole bar is dark grey: 250 pixels from x 15 on row 72.
    cairo_surface_t* shot = xvt_headless_snapshot(win);
    ASSERT_NE(shot, nullptr);
    cairo_surface_flush(shot);
    int dark = 0;
    for (int x = 0; x < cairo_image_surface_get_width(shot); ++x) {
        uint32_t v;
        std::memcpy(&v, cairo_image_surface_get_data(shot) + 72 * cairo_image_surface_get_stride(shot) + 4 * x, 4);
        dark += (v & 0xFFFFFF) == 0x404040;
    }
    cairo_surface_destroy(shot);
    EXPECT_EQ(dark, 250);

    dlg_progress_close(rec);
    EXPECT_EQ(rec->window, NULL_WIN);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    ASSERT_EQ(read_loops(p).size(), 1u) << "the squares are one outline";

    // Without a window the operations run silently.
    std::string q = dir.file("v.tmp");
    ASSERT_TRUE(write_shape(q, s));
    f = os_fopen(q.c_str(), "r+b");
    ASSERT_EQ(poly_unite_file_loops(&f, q.c_str(), -1, 1), POLY_OK);
    std::fclose(f);
    EXPECT_EQ(read_loops(q).size(), 1u);
}

}  // namespace
