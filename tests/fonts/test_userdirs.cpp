// The user's font and symbol directories: made on the first start under
// the user's data directory, and a directory the user names in the
// settings file ("FONTDIR", "SYMBOLDIR") kept through the end of a run and
// the next start, also when the settings rows are saved before the font
// lists (as the program ends).
#include "../support/font_fixture.h"

#include "core/settings.h"
#include "core/tempfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using namespace font_test;

class UserDirs : public FontEnv {
  protected:
    static mode_t mode_of(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? (st.st_mode & 07777) : 0;
    }
    // One run of the program as far as the directories go: the settings
    // rows read, the data directories, the font lists; at the end the rows
    // saved, then the lists.
    void run_once()
    {
        load_settings(-1);
        sys_init_data_dirs();
        ASSERT_EQ(font_init(), 0);
        save_settings();
        font_exit();
    }
};

TEST_F(UserDirs, TheDefaultDirectoriesAreMadePrivateOnTheFirstStart)
{
    std::system(("rm -rf '" + root + "/data'").c_str());
    std::snprintf(app_dir_table[DIR_FONTS], 256, "@");
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "@");
    sys_init_data_dirs();
    EXPECT_EQ(std::string(app_dir_table[DIR_FONTS]), fonts);
    EXPECT_EQ(std::string(app_dir_table[DIR_SYMBOLS]), logos);
    for (const std::string& d : {root + "/data", root + "/data/morvek7", root + "/data/morvek7/MorData", fonts, logos})
        EXPECT_EQ(mode_of(d), 0700u) << d;

    // A directory the user named is the user's: not made.
    std::system(("rm -rf '" + root + "/data'").c_str());
    const std::string own = root + "/eigene/Schriften";
    std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", own.c_str());
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "@");
    sys_init_data_dirs();
    EXPECT_EQ(mode_of(own), 0u);
    EXPECT_EQ(mode_of(logos), 0700u);
}

TEST_F(UserDirs, ADirectoryChangedInTheSettingsFileSurvivesTheEndAndTheNextStart)
{
    ASSERT_EQ(settings_init(), 0);
    // A first run writes the lists with the default directories.
    run_once();
    ASSERT_EQ(setting("FONTDIR"), fonts);
    ASSERT_EQ(setting("FONTPATH_1"), "0,Morvek-Fonts," + fonts);
    // The user edits the settings file.
    const std::string mine = root + "/Meine Schriften", symbols = root + "/Meine Symbole";
    make_dir(mine);
    make_dir(symbols);
    set_setting("FONTDIR", mine);
    set_setting("SYMBOLDIR", symbols);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        load_settings(-1);
        sys_init_data_dirs();
        ASSERT_EQ(font_init(), 0);
        FontDir d;
        ASSERT_EQ(font_dir_get(FONT_LIST_FONTS, "Morvek-Fonts", &d, 0), 0);
        EXPECT_EQ(std::string(d.path), mine);
        ASSERT_EQ(font_dir_get(FONT_LIST_LOGOS, "Morvek-Logos", &d, 0), 0);
        EXPECT_EQ(std::string(d.path), symbols);
        save_settings();
        font_exit();
        EXPECT_EQ(setting("FONTDIR"), mine);
        EXPECT_EQ(setting("SYMBOLDIR"), symbols);
        EXPECT_EQ(setting("FONTPATH_1"), "0,Morvek-Fonts," + mine);
        EXPECT_EQ(setting("LOGOPATH_1"), "0,Morvek-Logos," + symbols);
    }
    settings_exit();
}

TEST_F(UserDirs, ListsChangedInTheProgramAreWhatTheSettingsRowsSave)
{
    ASSERT_EQ(settings_init(), 0);
    run_once();
    load_settings(-1);
    ASSERT_EQ(font_init(), 0);
    // The font directories dialog puts another directory first.
    const std::string other = root + "/andere";
    make_dir(other);
    ArryHeader* dirs = font_dirs_copy(FONT_LIST_FONTS);
    ASSERT_NE(dirs, nullptr);
    FontDir* first = static_cast<FontDir*>(arry_data(dirs));
    std::snprintf(first->path, sizeof first->path, "%s", other.c_str());
    ASSERT_EQ(font_dirs_set(FONT_LIST_FONTS, dirs), 0);
    arry_destroy(dirs);  // the copy's records (their entries went with the old list)
    // The rows saved mid-run and at the end do not bring the old path back.
    save_settings();
    EXPECT_EQ(setting("FONTDIR"), other);
    font_exit();
    EXPECT_EQ(setting("FONTDIR"), other);
    EXPECT_EQ(setting("FONTPATH_1"), "0,Morvek-Fonts," + other);
    settings_exit();
}

}  // namespace
