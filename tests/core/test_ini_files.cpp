/*
 * Checks how folder and file name are split, joined, shortened and compared, and how such records
 * travel through the settings file. The FileSpec tests call the conversions directly and need no
 * disk. The IniRecords tests work on a small file in their own temporary directory, with the
 * application record set up because an empty directory is stored as its save directory. Reads
 * report whether the key or the default supplied the result.
 */
#include "core/ini.h"
#include "tests/support/files.h"
#include "core/sysutil.h"

#include "core/appinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The record starts zeroed. The texts are copied without a length check, so they must fit the
// fields.
FILE_SPEC spec(const char* dir, const char* name)
{
    FILE_SPEC fs{};
    std::strcpy(fs.dir.path, dir);
    std::strcpy(fs.name, name);
    return fs;
}

}  // namespace

TEST(FileSpec, CompareNamesWithCaseThenDirectories)
{
    // The answer tells equal from different and gives no order: -1 stands for a difference in
    // either part. A slash at the end of the folder does not count, but case does.
    struct Case {
        FILE_SPEC a, b;
        int want;
        const char* what;
    } cases[] = {
        {spec("/home/sign", "A.MOR"), spec("/home/sign", "A.MOR"), 0, "same"},
        {spec("/home/sign/", "A.MOR"), spec("/home/sign", "A.MOR"), 0, "trailing slash"},
        {spec("/home/sign", "a.mor"), spec("/home/sign", "A.MOR"), -1, "case of the name"},
        {spec("/home/Sign", "A.MOR"), spec("/home/sign", "A.MOR"), -1, "case of the folder"},
        {spec("/home/sign", "A.MOR"), spec("/home/other", "A.MOR"), -1, "other folder"},
        {spec("", "A.MOR"), spec("", "A.MOR"), 0, "no folder"},
    };
    for (const auto& c : cases) EXPECT_EQ(sys_compare_filespec(&c.a, &c.b), c.want) << c.what;
    EXPECT_EQ(sys_compare_filespec(nullptr, &cases[0].b), -1);
}

TEST(FileSpec, PathSplitAtTheLastSlash)
{
    // The slash between folder and name belongs to neither, except for a file in the root, whose
    // folder stays "/". A path that ends in a slash is a folder with an empty name and is no
    // error.
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        int ret;
    } cases[] = {
        {"/home/sign/Auftr\xE4ge/Schild.MOR", "/home/sign/Auftr\xE4ge", "Schild.MOR", 0},
        {"/Schild.MOR", "/", "Schild.MOR", 0},
        {"Schild.MOR", "", "Schild.MOR", 0},
        {"/home/sign/", "/home/sign", "", 0},
        {"", "", "", 0},
    };
    for (const auto& c : cases) {
        // The record starts with other texts, so an empty expected part shows that the field was
        // cleared and not skipped.
        FILE_SPEC fs = spec("/old", "old");
        EXPECT_EQ(sys_path_to_filespec(c.path, &fs), c.ret) << c.path;
        EXPECT_STREQ(fs.dir.path, c.dir) << c.path;
        EXPECT_STREQ(fs.name, c.name) << c.path;
    }
    // A name too long for the record: refused, the record cleared.
    FILE_SPEC fs = spec("/old", "old");
    std::string lng = "/tmp/" + std::string(300, 'n');
    EXPECT_EQ(sys_path_to_filespec(lng.c_str(), &fs), -1);
    EXPECT_STREQ(fs.name, "");
}

TEST(FileSpec, PathTextAndItsShortForm)
{
    // With shortening on, 10 + 20 characters stay whole, while 29 + 10 keeps the first folder and
    // puts dots for the rest. A single long folder, 31 + 5, is itself replaced by the dots. The
    // file name is kept in full. Joining adds no second slash after the root and none for an empty
    // folder.
    struct Case {
        FILE_SPEC fs;
        int shorten;
        const char* want;
    } cases[] = {
        {spec("/home/sign", "Schild-Nummer-01.MOR"), 1, "/home/sign/Schild-Nummer-01.MOR"},  // 10 + 20
        {spec("/home/signmaker/jobs/2026/dez", "sign01.MOR"), 1, "/home/.../sign01.MOR"},    // 29 + 10
        {spec("/home/signmaker/jobs/2026/dez", "sign01.MOR"), 0, "/home/signmaker/jobs/2026/dez/sign01.MOR"},
        {spec("/a-very-long-single-folder-name", "x.MOR"), 1, "/.../x.MOR"},
        {spec("/", "x.MOR"), 1, "/x.MOR"},
        {spec("", "x.MOR"), 1, "x.MOR"},
    };
    for (const auto& c : cases) {
        char path[1300];
        EXPECT_EQ(sys_filespec_to_path(&c.fs, path, int16_t(c.shorten)), 0) << c.want;
        EXPECT_STREQ(path, c.want);
    }
    // A path through both conversions comes back whole.
    FILE_SPEC fs;
    char back[1300];
    ASSERT_EQ(sys_path_to_filespec("/srv/Schilder f\xFCr M\xFCller/Tafel 3.MOR", &fs), 0);
    ASSERT_EQ(sys_filespec_to_path(&fs, back, 0), 0);
    EXPECT_STREQ(back, "/srv/Schilder f\xFCr M\xFCller/Tafel 3.MOR");
}

class IniRecords : public testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in the buffer it is given, so the string must be writable and
        // dir is taken from it afterwards.
        std::string tmpl = test_files::temp_root() + "/morvek-inirec-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(ini_set_file((dir + "/MORVEK7.INI").c_str()), 0);
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a test reads it.
        std::ofstream(dir + "/MORVEK7.INI") << "[Morvek]\nDOCDIR=/home/sign/docs/\nMARK=NONE\nEMPTY=\n"
                                               "MRU_DOC_0=/home/sign/a.MOR\n";
    }
    void TearDown() override
    {
        // The settings file is closed first, while its directory and the application record are
        // still there.
        ini_close();
        app_free_record();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
};

TEST_F(IniRecords, DirectoriesAndSpecificationsWithDefaults)
{
    DIRECTORY def{}, out{};
    std::strcpy(def.path, "/default");
    EXPECT_EQ(ini_read_dir("Morvek", "DOCDIR", &out, &def), 0);
    // The slash at the end of DOCDIR in the file is dropped on reading.
    EXPECT_STREQ(out.path, "/home/sign/docs");
    // A missing key, the text NONE and an empty value all count as no directory. Each one returns
    // -1 and overwrites the junk, with the default or, when that is null, with an empty path.
    for (const char* key : {"MISSING", "MARK", "EMPTY"}) {
        std::strcpy(out.path, "junk");
        EXPECT_EQ(ini_read_dir("Morvek", key, &out, &def), -1) << key;
        EXPECT_STREQ(out.path, "/default") << key;
        EXPECT_EQ(ini_read_dir("Morvek", key, &out, nullptr), -1) << key;
        EXPECT_STREQ(out.path, "") << key;
    }

    FILE_SPEC fs{}, fdef = spec("/d", "dflt.MOR");
    EXPECT_EQ(ini_read_filespec("Morvek", "MRU_DOC_0", &fs, &fdef), 0);
    EXPECT_STREQ(fs.dir.path, "/home/sign");
    EXPECT_STREQ(fs.name, "a.MOR");
    // The fixture's file has MRU_DOC_0 but no MRU_DOC_1, so folder and name come from the default.
    EXPECT_EQ(ini_read_filespec("Morvek", "MRU_DOC_1", &fs, &fdef), -1);
    EXPECT_STREQ(fs.name, "dflt.MOR");

    FILE_SPEC w = spec("/srv/jobs", "Tafel.MOR");
    ini_write_filespec("Morvek", "LEGEND", &w);
    EXPECT_EQ(ini_read_filespec("Morvek", "LEGEND", &fs, nullptr), 0);
    // The comparison covers folder and name together, so 0 means the record came back complete.
    EXPECT_EQ(sys_compare_filespec(&fs, &w), 0);
    FILE_SPEC empty{};
    ini_write_filespec("Morvek", "LEGEND", &empty);  // an empty file specification removes the key
    EXPECT_EQ(ini_read_filespec("Morvek", "LEGEND", &fs, nullptr), -1);
}

TEST_F(IniRecords, DirectoryWritingAndTheSaveAllRule)
{
    DIRECTORY d{};
    std::strcpy(d.path, dir.c_str());
    ini_write_dir("Morvek", "EXPDIR", &d);
    DIRECTORY back{};
    EXPECT_EQ(ini_read_dir("Morvek", "EXPDIR", &back, nullptr), 0);
    EXPECT_STREQ(back.path, dir.c_str());
    EXPECT_STREQ(d.path, dir.c_str());  // not on removable media: unchanged

    // The rule is itself a key in the settings file. With it at 1, the path under /media is stored
    // unchanged.
    ini_write_int("Morvek", "SAVE_ALL_PATH", 1);
    std::strcpy(d.path, "/media/stick/jobs");  // written as it is
    ini_write_dir("Morvek", "EXPDIR", &d);
    EXPECT_EQ(ini_read_dir("Morvek", "EXPDIR", &back, nullptr), 0);
    EXPECT_STREQ(back.path, "/media/stick/jobs");

    // An empty directory is not treated like an empty file specification: the key stays and gets
    // the save directory as its value.
    d.path[0] = 0;  // no directory: the save directory
    ini_write_dir("Morvek", "EXPDIR", &d);
    char text[300];
    // Read as plain text, because ini_read_dir drops a slash at the end and could hide a
    // difference.
    ini_read_string("Morvek", "EXPDIR", text, sizeof text, "");
    EXPECT_STREQ(text, app_get_save_dir());
}
