// Surroundings of the converter tests: a scratch home with its own XDG
// directories (the private temporary directory among them), the modules the
// converter and the main program's font manager stand on, the headless
// toolkit, and the road back from a converted .FNT: its glyphs read through
// the program's glyph API and flattened into rings, and areas compared with
// GEOS.
#pragma once

#include "../support/env_var.h"
#include "../support/geos_oracle.h"
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/tempfile.h"
#include "fontconv/fconv.h"
#include "fontconv/fconvtype.h"
#include "fontconv/t1.h"
#include "fonts/fntfile.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/spline.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "platform/toolkit/res.h"

#include <gtest/gtest.h>

#include "../support/files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fconv_test {

using namespace test_files;

inline const std::string k_urw = "/usr/share/fonts/type1/urw-base35";
inline const std::string k_pfb = "/usr/share/fonts/X11/Type1";

inline std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> out;
    std::string cmd = "ls -A '" + dir + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    char line[1024];
    while (p && std::fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.push_back(s);
    }
    if (p) pclose(p);
    std::sort(out.begin(), out.end());
    return out;
}

// One closed ring of a glyph's outline.
typedef std::vector<std::pair<double, double>> Ring;

// The rings of .FNT glyph points as the program draws them: a code 1 point
// starts a contour, points of codes 4 and 5 between two other points are
// the knots of an interpolating spline, everything else is joined by
// straight lines; every contour is closed.
inline std::vector<Ring> rings_of(const std::vector<GlyphPoint>& pts)
{
    std::vector<std::vector<GlyphPoint>> contours;
    for (const GlyphPoint& p : pts) {
        if (p.code == 1 || contours.empty()) contours.emplace_back();
        contours.back().push_back(p);
    }
    std::vector<Ring> rings;
    std::vector<double> work(SPLINE_WORK_SIZE);
    auto is_curve = [](const GlyphPoint& p) { return p.code == 4 || p.code == 5; };
    for (const auto& c : contours) {
        Ring r;
        const size_t n = c.size();
        r.emplace_back(c[0].x, c[0].y);
        size_t i = 0;
        while (i + 1 < n + 1) {
            // From hard point i to the next hard point (the start again at the end).
            size_t j = i + 1;
            while (j < n && is_curve(c[j])) ++j;
            const GlyphPoint end = j < n ? c[j] : c[0];
            if (j == i + 1) {
                r.emplace_back(end.x, end.y);
            } else {
                std::fill(work.begin(), work.end(), 0.0);
                int k = 0;
                for (size_t m = i; m < j && k < SPLINE_MAX_KNOTS - 1; ++m, ++k) {
                    work[size_t(SPLINE_X + k)] = c[m].x;
                    work[size_t(SPLINE_Y + k)] = c[m].y;
                }
                work[size_t(SPLINE_X + k)] = end.x;
                work[size_t(SPLINE_Y + k)] = end.y;
                int last = spline_coeffs(0, k, 0, work.data());
                for (int s = 0; s < last; ++s) {
                    const double h = work[size_t(SPLINE_H + s)];
                    for (int q = 1; q <= 16; ++q)
                        r.emplace_back(spline_x(work.data(), s, h * q / 16), spline_y(work.data(), s, h * q / 16));
                }
                if (last < 1) r.emplace_back(end.x, end.y);
            }
            if (j >= n) break;
            i = j;
        }
        rings.push_back(r);
    }
    return rings;
}

// A glyph's area (even-odd over its rings) as a GEOS geometry.
class GlyphArea : public GeosOracle {
  public:
    GEOSGeometry* area_of(const std::vector<Ring>& rings) const
    {
        GEOSGeometry* acc = nullptr;
        for (const Ring& r : rings) {
            if (r.size() < 3) continue;
            std::ostringstream wkt;
            wkt.precision(10);
            wkt << "POLYGON((";
            for (const auto& [x, y] : r) wkt << x << " " << y << ", ";
            wkt << r[0].first << " " << r[0].second << "))";
            GEOSGeometry* raw = read(wkt.str());
            if (!raw) continue;
            GEOSGeometry* poly = GEOSMakeValid_r(h_, raw);
            free(raw);
            if (!acc) {
                acc = poly;
                continue;
            }
            GEOSGeometry* x = GEOSSymDifference_r(h_, acc, poly);
            free(acc);
            free(poly);
            acc = x;
        }
        return acc ? acc : read("POLYGON EMPTY");
    }
};

// A scratch home with the modules of the converter and the font manager,
// and the headless toolkit. The converter's shell is not started.
class ConvEnv : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-fconv-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        for (const char* d : {"/config", "/data", "/cache", "/run", "/out"}) make_dir(root + d);
        chmod((root + "/run").c_str(), 0700);
        env_.emplace_back(std::make_unique<EnvVar>("XDG_DATA_HOME", (root + "/data").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("XDG_CONFIG_HOME", (root + "/config").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("XDG_CACHE_HOME", (root + "/cache").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("XDG_RUNTIME_DIR", (root + "/run").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("HOME", root.c_str()));
        out = root + "/out";
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(arry_init_module(), 0);
        ASSERT_EQ(list_init_module(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(sys_init_temp_dir(), 0);
        t1_set_afm_dir("");
        xvt_headless_open(1280, 1024);
        fconv_use_resources();  // the reasons the converters give
    }
    void TearDown() override
    {
        if (font_manager()) font_exit();
        xvt_headless_close();
        res_use_files(nullptr, 0);
        ini_free_file();
        message_cleanupModule();
        list_cleanup_module();
        arry_cleanup_module();
        app_free_record();
        t1_set_afm_dir("");
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        env_.clear();
        std::string cmd = "chmod -R u+w '" + root + "'; rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }

    // Whether a conversion's result says the target was written (with or
    // without a note for the end report).
    static bool converted(int result) { return result == T1_OK || result == T1_NOTED; }
    // Converts a font into out/<target>; the result, the reason in why.
    int convert(const std::string& source, const std::string& target, std::string* why = nullptr)
    {
        std::string reason;
        int r = t1_convert(source.c_str(), (out + "/" + target).c_str(), &reason);
        if (why) *why = reason;
        return r;
    }

    // The converter's temporary files still in the private directory.
    static std::vector<std::string> temp_files_left()
    {
        std::vector<std::string> left;
        for (const std::string& n : names_in(app_dir_table[DIR_TEMP]))
            if (n.rfind("TEMP", 0) == 0) left.push_back(n);
        return left;
    }

    // Starts the main program's font manager on out/ and opens a font there.
    FontHandle* open_converted(const std::string& name)
    {
        if (!font_manager()) {
            ini_set_file((root + "/MORVEK7.INI").c_str());
            std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", out.c_str());
            std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", (root + "/logos").c_str());
            if (font_init() != 0) return nullptr;
        }
        std::snprintf(name_, sizeof name_, "%s", name.c_str());
        return font_open(FONT_LIST_FONTS, name_, "", 0);
    }

    // A glyph's points and metrics through the glyph API.
    static std::vector<GlyphPoint> glyph_points(FontHandle* h, uint8_t code, GlyphInfo* info = nullptr)
    {
        std::vector<GlyphPoint> pts;
        char ch[2] = {char(code), 0};
        GlyphInfo gi{};
        if (glyph_get_info(h, ch, &gi) != 0) return pts;
        if (info) *info = gi;
        Glyph* g = glyph_new(h, ch, -1);
        if (!g) return pts;
        GlyphPoint* p = nullptr;
        for (int n; (n = glyph_read_points(g, &p)) > 0;) pts.insert(pts.end(), p, p + n);
        glyph_free(g);
        return pts;
    }

    // The record of a slot of a converted file.
    static FntCharRecord record(const FntFile& f, int slot) { return f.index[size_t(slot)]; }

    std::string root, out;

  private:
    std::vector<std::unique_ptr<EnvVar>> env_;
    char name_[128];
};

// The converter's program on the headless toolkit: started in a start
// directory of the scratch home, with the settings files the test writes
// first.
class ShellEnv : public ConvEnv {
  protected:
    void SetUp() override
    {
        ConvEnv::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        start_dir = root + "/start";
        make_dir(start_dir);
        make_dir(root + "/config/morvek7");
        ASSERT_EQ(chdir(start_dir.c_str()), 0);
    }
    void TearDown() override
    {
        if (xvt_app_running()) xvt_app_destroy();
        if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
        ConvEnv::TearDown();
    }
    // The converter's own settings file and the main program's.
    std::string own_ini() const { return root + "/config/morvek7/MORVEK5.INI"; }
    std::string main_ini() const { return root + "/config/morvek7/MORVEK7.INI"; }

    // Starts the program; a program that ran before gets a new toolkit,
    // as a new process would.
    void start()
    {
        if (started_) {
            if (xvt_app_running()) xvt_app_destroy();
            xvt_headless_close();
            xvt_headless_open(1280, 1024);
        }
        started_ = true;
        char arg0[] = "morfconv";
        char* argv[] = {arg0, nullptr};
        ASSERT_EQ(fconv_main(1, argv), 0);
        ASSERT_TRUE(xvt_app_running());
        dlg = fconv_state()->main_dlg;
        task = fconv_state()->task;
        ASSERT_NE(dlg, NULL_WIN);
    }
    WINDOW ctl(int id) const { return xvt_win_get_ctl(fconv_state()->main_dlg, id); }
    std::string text_of(int id) const
    {
        char buf[1024] = "";
        xvt_vobj_get_title(ctl(id), buf, sizeof buf);
        return buf;
    }
    std::vector<std::string> rows(int id) const
    {
        std::vector<std::string> out;
        WINDOW l = ctl(id);
        for (int i = 0; i < xvt_list_count_all(l); ++i) {
            char buf[1024] = "";
            xvt_list_get_elt(l, i, buf, sizeof buf);
            out.push_back(buf);
        }
        return out;
    }
    // Selects the source-list rows of these names as the user does.
    void select_sources(const std::vector<std::string>& names)
    {
        WINDOW l = ctl(FCONV_CTL_SOURCE_LIST);
        xvt_list_clear_sel(l);
        std::vector<std::string> all = rows(FCONV_CTL_SOURCE_LIST);
        for (const std::string& n : names) {
            auto it = std::find(all.begin(), all.end(), n);
            ASSERT_NE(it, all.end()) << n;
            xvt_headless_select(l, int(it - all.begin()));
        }
    }
    std::vector<XvtShown> shown_of(XvtShownKind kind) const
    {
        std::vector<XvtShown> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == kind) out.push_back(s);
        return out;
    }
    static std::string setting(const std::string& file, const char* section, const char* key)
    {
        std::string text = slurp(file);
        std::string head = std::string("[") + section + "]";
        size_t at = text.find(head);
        if (at == std::string::npos) return "<none>";
        size_t end = text.find("\n[", at + 1);
        std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string k = std::string("\n") + key + "=";
        size_t kp = part.find(k);
        if (kp == std::string::npos) return "<none>";
        size_t vs = kp + k.size();
        size_t ve = part.find_first_of("\r\n", vs);
        return part.substr(vs, ve == std::string::npos ? std::string::npos : ve - vs);
    }

    // The main program's font manager started as the program starts it,
    // with its own directories (the converter's default targets). False
    // when it cannot start.
    bool start_main_program()
    {
        if (init_app_record() != 0) return false;
        ini_set_file(main_ini().c_str());
        std::strcpy(app_dir_table[DIR_FONTS], "@");
        std::strcpy(app_dir_table[DIR_SYMBOLS], "@");
        sys_init_data_dirs();
        return font_init() == 0;
    }
    // The names the main program lists in a directory of a font list.
    static std::vector<std::string> listed(int list, const char* dir_name)
    {
        std::vector<std::string> out;
        FontDir d;
        if (font_dir_get(list, dir_name, &d, 0) != 0) return out;
        for (int k = 0; k < arry_count(d.entries); ++k) {
            FontEntry e;
            arry_get(d.entries, k, &e);
            out.push_back(e.name);
        }
        return out;
    }

    std::string start_dir;
    WINDOW dlg = NULL_WIN;
    WINDOW task = NULL_WIN;

  private:
    std::string cwd_;
    bool started_ = false;
};

}  // namespace fconv_test
