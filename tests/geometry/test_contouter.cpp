// The outer contour's settings: read at the module's start, written back at
// its end, in the main section of the settings file.
#include "geometry/contouter.h"
#include "tests/support/files.h"

#include "core/appinfo.h"
#include "core/ini.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Gives each test its own directory and settings file, plus the application record. The settings
// module is driven through load and save; a save also releases the settings, so TearDown can use
// it for cleaning up.
class OuterContourSettingsTest : public testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-contouter-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
        dir_ = mkdtemp(tmpl.data());
        path_ = dir_ + "/MORVEK7.INI";
        ASSERT_EQ(init_app_record(), 0);
    }
    void TearDown() override
    {
        // The order matters: saving still needs the settings file, and the directory can be
        // removed only once the file in it is gone.
        contour_outer_save();
        ini_free_file();
        app_free_record();
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    void write_ini(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the next line opens it for the settings.
        std::ofstream(path_) << text;
        ASSERT_EQ(ini_set_file(path_.c_str()), 0);
    }
    std::string read_ini() const
    {
        std::ifstream f(path_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string dir_, path_;
};

TEST_F(OuterContourSettingsTest, DefaultsWithoutKeys)
{
    write_ini("[Morvek]\n");
    ASSERT_EQ(contour_outer_load(), 0);
    const OuterContourSettings* s = contour_outer_settings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->distance, 5.0);
    EXPECT_EQ(s->radius, 0.0);
    EXPECT_EQ(s->flags, 0);
    // No colour name: the pen is the default colour, named and in CMYK.
    EXPECT_EQ(s->rgb, 0x0400FFFF);
    ColorSpec expect{};
    int32_t rgb = 0x0400FFFF;
    // The conversion fills in the name as well as the CMYK parts, so the expected pen comes from
    // the same call.
    col_rgb_to_cmyk(&rgb, &expect);
    EXPECT_STREQ(s->pen.name, expect.name);
    EXPECT_NE(s->pen.name[0], '\0');
    EXPECT_EQ(int32_t(s->pen.c), int32_t(expect.c));
    EXPECT_EQ(int32_t(s->pen.k), int32_t(expect.k));
}

TEST_F(OuterContourSettingsTest, StoredValuesSurviveARestart)
{
    write_ini("[Morvek]\nKONTOUTS_VALUE=2.5\nKONTOUTS_RVALUE=1.25\nKONTOUTS_FLAGS=1\n"
              "KONTOUTS_PCOLOR_NAME=Rot\nKONTOUTS_PCOLOR=0 100 100 0\n");
    ASSERT_EQ(contour_outer_load(), 0);
    OuterContourSettings* s = contour_outer_settings();
    EXPECT_EQ(s->distance, 2.5);
    EXPECT_EQ(s->radius, 1.25);
    EXPECT_EQ(s->flags, KONTOUTS_ROUND);
    EXPECT_STREQ(s->pen.name, "Rot");
    EXPECT_EQ(int32_t(s->pen.m), 100);
    int32_t rgb = 0;
    col_spec_to_rgb(&s->pen, &rgb);
    // The keys hold no RGB value; it has to be derived from the stored CMYK pen.
    EXPECT_EQ(s->rgb, rgb);

    s->distance = 7.75;
    s->pen.c = 20;
    ASSERT_EQ(contour_outer_save(), 0);
    // Saving releases the settings, so the pointer s is dead from here on and the values must be
    // loaded again.
    EXPECT_EQ(contour_outer_settings(), nullptr);
    const std::string text = read_ini();
    EXPECT_NE(text.find("KONTOUTS_PCOLOR=20 100 100 0"), std::string::npos) << text;
    EXPECT_NE(text.find("KONTOUTS_PCOLOR_NAME=Rot"), std::string::npos) << text;

    ASSERT_EQ(contour_outer_load(), 0);
    EXPECT_EQ(contour_outer_settings()->distance, 7.75);
    EXPECT_EQ(int32_t(contour_outer_settings()->pen.c), 20);
    EXPECT_EQ(contour_outer_settings()->flags, KONTOUTS_ROUND);
}

TEST_F(OuterContourSettingsTest, BadColourKeepsTheDefaultAndSaveNeedsALoad)
{
    // Nothing has been loaded yet, so there is nothing to write back and the answer is -10.
    EXPECT_EQ(contour_outer_save(), -10);
    write_ini("[Morvek]\nKONTOUTS_PCOLOR_NAME=Schwarz\nKONTOUTS_PCOLOR=12 x\n");
    ASSERT_EQ(contour_outer_load(), 0);
    const OuterContourSettings* s = contour_outer_settings();
    // "12 x" is not four numbers. The colour is then dropped as a whole: cyan is 0 and not the 12
    // that could be read, and black stays at 100.
    EXPECT_EQ(int32_t(s->pen.c), 0);
    EXPECT_EQ(int32_t(s->pen.m), 0);
    EXPECT_EQ(int32_t(s->pen.y), 0);
    EXPECT_EQ(int32_t(s->pen.k), 100);
}

// A distance that is no number counts as missing: the default 5 mm, never
// an outer contour at no distance.
TEST_F(OuterContourSettingsTest, ADistanceThatIsNoNumberKeepsTheDefault)
{
    write_ini("[Morvek]\nKONTOUTS_VALUE=weit\nKONTOUTS_RVALUE=rund\n");
    ASSERT_EQ(contour_outer_load(), 0);
    EXPECT_EQ(contour_outer_settings()->distance, 5.0);
    EXPECT_EQ(contour_outer_settings()->radius, 0.0);
}

}  // namespace
