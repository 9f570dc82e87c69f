/*
 * Checks the program's record of names, directories and language fields, and the reading of
 * version texts. init_app_record builds the record from the environment and the executable's
 * place, and the getters answer from it, so the variables must be set before that call. A failed
 * start leaves no record behind. The fixture frees the record after each test, because it is
 * global and the language test needs to begin without one.
 */
#include "core/appinfo.h"

#include "core_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using core_test::EnvVar;

class AppInfoTest : public testing::Test {
  protected:
    // Also runs after a failed assertion, and after tests whose last start left no record.
    void TearDown() override { app_free_record(); }
};

TEST_F(AppInfoTest, NamesAndNumbers)
{
    ASSERT_EQ(init_app_record(), 0);
    EXPECT_STREQ(app_get_product_name(), "Morvek");
    EXPECT_STREQ(app_get_temp_prefix(), "~MOR");
    EXPECT_STREQ(app_get_clip_file(), "MORVEK.CLP");
    EXPECT_STREQ(app_get_ini_section(), "Morvek");
    EXPECT_STREQ(app_get_doc_ext(), "MOR");
    EXPECT_STREQ(app_info->doc_filter, "*.MOR");
    EXPECT_STREQ(app_get_help_path(), "Help/MorHlp");
    EXPECT_EQ(app_get_splash_bitmap(), 1000);
    EXPECT_EQ(app_get_tool_count(), 14);
    EXPECT_EQ(app_get_palette_columns(), 5);
    EXPECT_EQ(app_get_palette_rows(), 3);
    EXPECT_GE(app_get_os_level(), 8);  // the start gate lets Linux through
    EXPECT_EQ(app_is_wow64(), 0);
    // The globals must agree with the getters, as both give the same settings section and path.
    EXPECT_STREQ(g_ini_section, app_get_ini_section());
    EXPECT_STREQ(g_ini_path, app_get_ini_path());
}

TEST_F(AppInfoTest, ProgramDirectoryIsTheExecutables)
{
    ASSERT_EQ(init_app_record(), 0);
    char exe[4096];
    // readlink writes no terminator; the byte held back leaves room for the one added below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    std::string dir(exe);
    // Cuts before the last slash, so the plain getter has no slash at the end and the other adds
    // one.
    dir.resize(dir.rfind('/'));
    EXPECT_EQ(std::string(app_get_program_dir()), dir);  // ASCII build path: no conversion
    EXPECT_EQ(std::string(app_get_program_dir_slash()), dir + "/");
}

TEST_F(AppInfoTest, UserDirectoriesFollowXdg)
{
    {
        EnvVar data("XDG_DATA_HOME", "/srv/u/data");
        EnvVar conf("XDG_CONFIG_HOME", "/srv/u/conf");
        // Each block starts again without freeing the record first; the new values must replace
        // the old.
        ASSERT_EQ(init_app_record(), 0);
        EXPECT_STREQ(app_get_data_dir(), "/srv/u/data/morvek7");
        EXPECT_STREQ(app_get_save_dir(), "/srv/u/data/morvek7/");
        EXPECT_STREQ(app_get_ini_path(), "/srv/u/conf/morvek7/MORVEK7.INI");
    }
    {
        // Unset or relative values fall back to the home directory.
        EnvVar home("HOME", "/home/sign");
        // A null value stands for an unset variable.
        EnvVar data("XDG_DATA_HOME", nullptr);
        EnvVar conf("XDG_CONFIG_HOME", "relative/conf");
        ASSERT_EQ(init_app_record(), 0);
        EXPECT_STREQ(app_get_data_dir(), "/home/sign/.local/share/morvek7");
        EXPECT_STREQ(app_get_ini_path(), "/home/sign/.config/morvek7/MORVEK7.INI");
    }
    {
        // A path that does not fit the record is refused, not cut.
        std::string longdir = "/" + std::string(300, 'x');
        EnvVar data("XDG_DATA_HOME", longdir.c_str());
        EXPECT_EQ(init_app_record(), -1);
        // The record of the block before is gone too, not left in place with old paths.
        EXPECT_EQ(app_info, nullptr);
    }
}

TEST_F(AppInfoTest, LanguageFieldsNeedTheRecord)
{
    // Without a record the setters answer -10, while the getters still give an empty text or null.
    EXPECT_EQ(app_set_lang_path("x"), -10);
    EXPECT_STREQ(app_get_lang_path(), "");
    EXPECT_EQ(app_get_lang_module(), nullptr);
    int dummy;
    EXPECT_EQ(app_set_lang_module(&dummy), -10);
    ASSERT_EQ(init_app_record(), 0);
    EXPECT_EQ(app_set_lang_path(nullptr), -10);
    EXPECT_EQ(app_set_lang_path("/opt/morvek7/lang/en.so"), 0);
    EXPECT_STREQ(app_get_lang_path(), "/opt/morvek7/lang/en.so");
    // An empty path is accepted and clears the field; only null is refused.
    EXPECT_EQ(app_set_lang_path(""), 0);
    EXPECT_STREQ(app_get_lang_path(), "");
    // Unlike the path, the module cannot be cleared through its setter.
    EXPECT_EQ(app_set_lang_module(nullptr), -10);
    EXPECT_EQ(app_set_lang_module(&dummy), 0);
    EXPECT_EQ(app_get_lang_module(), &dummy);
}

TEST(AppVersion, NumbersFromText)
{
    // The build is read after the blank, from the first digits there, and as decimal: "034" is 34.
    // In "10.12.3 beta" the 3 stands before the blank and is not taken, so the build becomes 0.
    struct Case {
        const char* text;
        int major, minor, build;
    } cases[] = {
        {"7.5 (Build 034)", 7, 5, 34},
        {"7.5", 7, 5, -1},  // no blank: build untouched
        {"8", 8, -1, -1},   // no second part
        {"", -1, -1, -1},
        {"10.12.3 beta", 10, 12, 0},  // "beta" has no leading digits
    };
    for (const auto& c : cases) {
        // -1 marks what the parser left untouched, which differs from a 0 it wrote.
        int a = -1, b = -1, d = -1;
        app_parse_version(c.text, &a, &b, &d);
        EXPECT_EQ(a, c.major) << c.text;
        EXPECT_EQ(b, c.minor) << c.text;
        EXPECT_EQ(d, c.build) << c.text;
    }
    app_parse_version("7.5 (Build 1)", nullptr, nullptr, nullptr);  // null outs are skipped

    char text[256];
    // Asked before the record exists; the record made below must hold the same text and number.
    app_get_version(nullptr, text, 0);
    int a = 0, b = -1, d = -1;
    app_get_version_numbers(&a, &b, &d);
    EXPECT_GE(a, 7);
    EXPECT_GE(b, 0);
    ASSERT_EQ(init_app_record(), 0);
    EXPECT_STREQ(app_info->version_text, text);
    EXPECT_EQ(app_info->version_major, a);
    app_free_record();
}
