// Whole plot jobs of text objects: the program's own fonts (as the build
// made them) and TrueType fonts of the system, texts saved into a document
// file and read back from it, the job placed by the plot window's own
// extent, a cutter on 127.0.0.1 receiving it and hp2xx reading the HPGL
// back.
#pragma once

#include "core/appinfo.h"
#include "core/arry.h"
#include "core/list.h"
#include "core/settings.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/select.h"
#include "fonts/drivers/tt.h"
#include "fonts/fontmgr.h"
#include "plot/plotprev.h"
#include "plot/weed.h"
#include "text/text.h"
#include "tools/meas.h"
#include "plotjob_fixture.h"
#include "tcp_listener.h"
#include "../support/env_var.h"
#include "../support/hp2xx.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace text_job {

constexpr double RES = 100;  // plotter units per millimetre
const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=100\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=50\nPORTTYPE=5\n";

// A font of the tests: its name and directory as a text holds them.
struct Font {
    const char* name;
    const char* dir;  // "" for the program's own fonts
};
// The fonts the program ships, and two TrueType fonts of the system.
const Font OWN_SANS{"NIMBUSSANS", ""}, OWN_BOLD{"NIMBUSSANSB", ""}, OWN_MONO{"PLOT", ""};
const Font TT_SANS{"DejaVu Sans", TT_DIR_NAME}, TT_SERIF{"Liberation Serif", TT_DIR_NAME};
constexpr const char* TT_FILES[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};

// What a text of the tests is.
struct TextSpec {
    Font font;
    std::vector<std::string> lines;
    double height;          // the character height (mm)
    double spacing;         // baseline to baseline, in character heights
    int32_t align;          // TEXT_ALIGN_*
    int32_t vref;           // TEXT_VANCHOR_*
    int32_t href = 0;       // 2: anchored at its right edge
    double x = 0, y = 0;    // its position
    double contour = 0;     // a contour this far round its letters (mm), 0 none
};

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
    return s;
}

class TextJobTest : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        for (const char* d : {"/data", "/config", "/cache", "/fonts", "/temp"})
            std::filesystem::create_directories(dir_ + d);
        env_.push_back(std::make_unique<EnvVar>("XDG_DATA_HOME", (dir_ + "/data").c_str()));
        env_.push_back(std::make_unique<EnvVar>("XDG_CONFIG_HOME", (dir_ + "/config").c_str()));
        env_.push_back(std::make_unique<EnvVar>("XDG_CACHE_HOME", (dir_ + "/cache").c_str()));
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(arry_init_module(), 0);
        ASSERT_EQ(list_init_module(), 0);
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", (dir_ + "/fonts").c_str());
        std::snprintf(app_dir_table[DIR_TEMP], 256, "%s/temp/", dir_.c_str());
        for (const char* f : {"NIMBUSSANS.FNT", "NIMBUSSANSB.FNT", "PLOT.FNT"})
            std::filesystem::copy_file(std::string(MORVEK_DATA_BUILD_DIR) + "/Fonts/" + f, dir_ + "/fonts/" + f);
        ASSERT_EQ(font_init(), 0);
        // The screen's collector: what a text draws is captured through it.
        ASSERT_EQ(out_screen_init(), 0);
        describe(CUTTER, 60000, 60000);
        ASSERT_EQ(weed_init(), 0);
        source_ = fresh_doc();
    }
    void TearDown() override
    {
        weed_exit();
        weed_block_set({});
        PlotWindow& w = plot_job().window;
        w.weed_type = 0;
        w.weed_dist_around_obj = 0;
        PlotParams& p = plot_job().params;
        p.weed_frame_dist = 0;
        p.margin_mode = 0;
        p.margin_box = DRect{};
        p.flags &= ~uint32_t(PPF_REG_MARKS | PPF_CORNER_MARKS);
        plot_job().output.weed_frame_on = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().copydist_x = plot_job().copydist_y = 0;
        clear(source_.get());
        clear(&doc);
        out_screen_exit();
        font_exit();
        list_cleanup_module();
        arry_cleanup_module();
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        settings_exit();
        env_.clear();
        PlotJobTest::TearDown();
    }

    static std::unique_ptr<DocRecord> fresh_doc()
    {
        auto d = std::make_unique<DocRecord>();
        d->stored_preview = -1;
        d->page_width = 60000;
        d->page_height = 60000;
        d->kind = WINKIND_DOCUMENT;
        d->draw_mode = DRAW_OUTLINE;
        d->view.scale_x = d->view.scale_y = 1.0;
        d->view.client_rect = RCT{0, 0, 600, 900};
        xform_init(&d->xform);
        d->object_defaults.width_factor = 1.0;
        return d;
    }
    static void clear(DocContext* d)
    {
        sel_clear(d, 0);
        while (d->last_object) obj_unlink_free(d, d->last_object, 0, 1);
        meas_doc_free(d);  // a document read carries its (empty) measurement set
    }

    // A text of the source document, as the text dialog leaves one.
    DocObject* add_text(const TextSpec& s)
    {
        DocObject* o = obj_create(source_.get(), OBJ_TEXT);
        std::snprintf(o->name, sizeof o->name, "%s", s.font.name);
        std::snprintf(o->style_name, sizeof o->style_name, "%s", s.font.dir);
        o->height = s.height;
        o->width_factor = 1;
        o->text_align = s.align;
        o->vref = s.vref;
        o->href = s.href;
        o->tail.text.line_spacing = s.spacing * s.height;
        o->tail.text.letter_spacing = 100;
        o->tail.text.spacing_mode = 1;
        const std::string t = joined(s.lines);
        o->tail.text.text = strdup(t.c_str());
        o->x = s.x;
        o->y = s.y;
        if (s.contour > 0) {
            o->contour_on = 1;
            o->contour_dist[0] = s.contour;
            o->contour_dirty = 1;
        }
        text_count_lines(o);
        text_calc_width(o);
        obj_recompute(source_.get(), o);
        return o;
    }

    // The source document saved into a file and read back into the
    // document the job plots.
    void save_and_read()
    {
        clear(&doc);
        const int fd = memfd_create("doc", 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(doc_write_fd(fd, source_.get(), DOC_WRITE_SAVE, DOC_MODE_CURRENT), 1);
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        FILE* f = fdopen(fd, "rb");
        ASSERT_NE(f, nullptr);
        doc.kind = WINKIND_DOCUMENT;
        doc.draw_mode = DRAW_OUTLINE;
        ASSERT_EQ(doc_read(f, &doc, 0), 1);
        std::fclose(f);
        doc.page_width = doc.page_height = 60000;
        clear(source_.get());
    }

    // The plot window's part: the job's extent from the objects (objects
    // to the origin) or the page, its margins, the tiling.
    void place_job(bool to_origin = true)
    {
        ctx = doc;
        ctx.kind = WINKIND_PLOT | WINKIND_NO_WINDOW;
        ctx.output_kind = OUT_PLOTTER;
        PlotParams& p = plot_job().params;
        p.plot_doc = &doc;
        p.margin_mode = to_origin ? 1 : 0;
        p.scale = 1;
        plotwin_job_extent(&ctx);
        ASSERT_EQ(calc_segments(&ctx, 1), 1);
    }
    // The weeding lines between the lines and the frame at 10 mm round the
    // job.
    static void weed_between_lines_and_frame(double frame = 10)
    {
        plot_job().output.weed_frame_on = 1;
        plot_job().window.weed_type = WEED_TYPE_BORDER | WEED_TYPE_FIELDS;
        plot_job().window.weed_dist_around_obj = 2;
        plot_job().params.weed_frame_dist = frame;
        weed_block_set({WEED_TYPE_BORDER | WEED_TYPE_FIELDS, WEED_FLAG_BETWEEN_LINES, 50, 2});
    }
    // The job on a cutter on the loopback: its pen-down paths in mm as hp2xx
    // reads them (the lower left corner at 0, 0).
    std::vector<hp2xx::Path> run_job()
    {
        Listener plotter;
        PortChannel& port = plot_job().settings.port;
        port.kind = PORT_KIND_TCP;
        port.ip_address = int32_t(0x7f000001);
        port.ip_port = plotter.port;
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        std::vector<hp2xx::Path> paths = hp2xx::read_back(plotter.data(0));
        for (hp2xx::Path& p : paths)
            for (hp2xx::Pt& q : p) q.x /= RES, q.y /= RES;
        return paths;
    }

    std::unique_ptr<DocRecord> source_;
    std::vector<std::unique_ptr<EnvVar>> env_;
};

}  // namespace text_job
