// Surroundings of the font tests: a scratch home with its own XDG
// directories and settings file, the modules the font manager stands on,
// a headless toolkit (message boxes are recorded), and small .FNT fonts
// made with the program's own writer.
#pragma once

#include "env_var.h"
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/tempfile.h"
#include "fonts/fntfile.h"
#include "fonts/fontcache.h"
#include "fonts/fontmgr.h"
#include "geometry/layer.h"
#include "fonts/glyph.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include "../support/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace font_test {

using namespace test_files;

// The names in a directory, sorted.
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

// Adds a glyph for a character code to a font: its points go to the end of
// the points area, its record gets the box of the points.
inline void add_glyph(FntFile& font, uint8_t code, const std::vector<FntPoint>& points, int16_t advance,
                      float scale = 1.0f, int16_t left = 0, int16_t right = 0)
{
    int g = fnt_glyph_index(code, int(font.index.size()));
    ASSERT_GE(g, 0) << "code " << int(code);
    FntCharRecord& r = font.index[size_t(g)];
    r.first_point = int16_t(font.points.size() + 1);
    r.point_count = int16_t(points.size());
    r.advance = advance;
    r.scale = scale;
    r.left_space = left;
    r.right_space = right;
    if (!points.empty()) {
        r.xmin = r.xmax = points[0].x;
        r.ymin = r.ymax = points[0].y;
    }
    for (const FntPoint& p : points) {
        r.xmin = std::min(r.xmin, p.x);
        r.xmax = std::max(r.xmax, p.x);
        r.ymin = std::min(r.ymin, p.y);
        r.ymax = std::max(r.ymax, p.y);
        font.points.push_back(p);
    }
}

// A square contour of the given size whose first point is stored with
// code 2 (the driver must deliver it as a move).
inline std::vector<FntPoint> square(int16_t size, int16_t at = 0)
{
    return {{2, at, 0}, {3, int16_t(at + size), 0}, {3, int16_t(at + size), size}, {2, at, size}};
}

// A small font: glyphs for the space, 'A' (a square), 'B' (two squares), the
// kerning pair A-B of -3 steps; 146 glyphs (with a euro sign) or 145.
inline FntFile sample_font(int chars = FNT_CHARS_CREATED)
{
    FntFile f = fnt_create_empty("SAMPLE");
    f.index.resize(size_t(chars));
    f.kerning.assign(size_t(chars) * size_t(chars), 0);
    add_glyph(f, ' ', {}, 300);
    add_glyph(f, 'A', square(1000), 1200, 2.0f, 50, 60);
    std::vector<FntPoint> b = square(500);
    for (const FntPoint& p : square(400, 600)) b.push_back(p);
    add_glyph(f, 'B', b, 1100);
    if (chars > 145) add_glyph(f, 254, square(700), 800);
    int a = FntCharMap['A'], bb = FntCharMap['B'];
    f.kerning[size_t(a) * size_t(chars) + size_t(bb)] = -3;
    return f;
}

// A test with a scratch home: XDG directories under `root`, a settings file,
// the array, list and bus modules, the headless toolkit and the program's
// record (product "Morvek"). The font manager is not started.
class FontEnv : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        env_.emplace_back(std::make_unique<EnvVar>("XDG_DATA_HOME", (root + "/data").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("XDG_CONFIG_HOME", (root + "/config").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("XDG_CACHE_HOME", (root + "/cache").c_str()));
        env_.emplace_back(std::make_unique<EnvVar>("HOME", root.c_str()));
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(arry_init_module(), 0);
        ASSERT_EQ(list_init_module(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ini_set_file((root + "/MORVEK7.INI").c_str());
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        fonts = root + "/data/morvek7/MorData/Fonts";
        logos = root + "/data/morvek7/MorData/Logos";
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", fonts.c_str());
        std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", logos.c_str());
        make_dir(fonts);
        make_dir(logos);
        xvt_headless_open(1024, 768);
    }
    void TearDown() override
    {
        font_exit();
        font_cache_set_clock(nullptr);
        xvt_headless_close();
        ini_free_file();
        message_cleanupModule();
        list_cleanup_module();
        arry_cleanup_module();
        app_free_record();
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        env_.clear();
        std::system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'").c_str());
    }

    // Writes a font into a directory with the program's writer.
    static std::string write_font(const std::string& dir, const std::string& file, const FntFile& font)
    {
        std::string path = dir + "/" + file;
        EXPECT_EQ(fnt_write_file(path.c_str(), font), 0) << path;
        return path;
    }

    // Warnings shown since the start of the test.
    static std::vector<std::string> warnings()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_WARNING) out.push_back(s.text);
        return out;
    }

    // The stored directory keys of a list as the settings file holds them.
    static std::string setting(const char* key)
    {
        char buf[2048] = "";
        ini_read_string("Morvek", key, buf, sizeof buf, "<none>");
        return buf;
    }
    static void set_setting(const char* key, const std::string& value)
    {
        ini_write_string("Morvek", key, value.c_str());
    }

    // The names of a directory's entries.
    static std::vector<std::string> entries_of(int list, const char* dir_name)
    {
        std::vector<std::string> out;
        FontDir d;
        if (font_dir_get(list, dir_name, &d, 0) != 0 || !d.entries) return out;
        for (int k = 0; k < arry_count(d.entries); ++k) {
            FontEntry e;
            arry_get(d.entries, k, &e);
            out.push_back(e.name);
        }
        return out;
    }
    static std::vector<std::string> dir_names(int list)
    {
        std::vector<std::string> out;
        ArryHeader* dirs = font_dirs_get(list);
        for (int i = 0; i < arry_count(dirs); ++i) {
            FontDir d;
            arry_get(dirs, i, &d);
            out.push_back(d.name);
        }
        return out;
    }

    std::string root, fonts, logos;

  private:
    std::vector<std::unique_ptr<EnvVar>> env_;
};

// The font lists started with the layer pools that logos of objects draw
// into.
class LayerFontEnv : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override
    {
        FontEnv::TearDown();
        layr_exit();
    }
};

}  // namespace font_test
