/*
 * Tests where the program keeps its temporary files and its data: choosing a private directory,
 * creating files in it, clearing leftovers and removing it at the end, then the making of data
 * directories and some file name helpers. The functions under test share app_dir_table, whose
 * DIR_TEMP entry holds the directory with a trailing slash, and the counter sys_temp_count. Some
 * tests let sys_init_temp_dir fill that entry from the environment; others write it themselves to
 * try one step alone. As this state is global, the fixture resets it around its tests.
 */
#include "core/tempfile.h"

#include "core/appinfo.h"
#include "core/log.h"
#include "platform/os/osdir.h"

#include "core_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace core_test;

// Creates an empty file with exactly the given mode. The chmod is needed because open takes away
// the bits of the umask: 0644 under a umask of 077 would end up as 0600. It returns void because
// ASSERT_GE leaves the function with a plain return.
void touch(const std::string& path, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, mode);
    ASSERT_GE(fd, 0) << path;
    close(fd);
    chmod(path.c_str(), mode);
}

// Uses lstat, so a link is judged itself and not by its target. A missing path gives 0, which none
// of the expected modes equals.
mode_t mode_of(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class TempFiles : public testing::Test {
  protected:
    void SetUp() override
    {
        root = make_scratch_dir("tmpf");
        ASSERT_FALSE(root.empty());
        // Remembered because sys_clean_temp_files changes the working directory.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(init_app_record(), 0);
        // Cleared after init_app_record, so nothing that call may enter reaches a test.
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        // Tests compare the counter with absolute numbers, such as the "(1)" in the trace line.
        sys_temp_count = 0;
    }
    void TearDown() override
    {
        // Goes back first, so that the process does not stand in the scratch directory while it is
        // removed.
        ASSERT_EQ(chdir(cwd), 0);
        app_free_record();
        remove_scratch_dir(root);
        std::memset(app_dir_table, 0, sizeof app_dir_table);
    }
    std::string root;
    char cwd[PATH_MAX];
    std::string uid = std::to_string(getuid());
};

}  // namespace

TEST_F(TempFiles, PrivateDirectoryUnderTheRuntimeDirectory)
{
    std::string runtime = root + "/run";
    mkdir(runtime.c_str(), 0700);
    EnvVar r("XDG_RUNTIME_DIR", runtime.c_str());
    ASSERT_EQ(sys_init_temp_dir(), 0);
    // No user id in this name, unlike under TMPDIR: a runtime directory belongs to one user, a
    // temporary directory is shared.
    EXPECT_EQ(std::string(app_dir_table[DIR_TEMP]), runtime + "/morvek7/");
    EXPECT_EQ(mode_of(runtime + "/morvek7"), 0700u);
}

TEST_F(TempFiles, PrivateDirectoryInTheSystemTemporaryDirectory)
{
    std::string runtime = root + "/open-run";
    mkdir(runtime.c_str(), 0777);
    // mkdir is subject to the umask and would typically leave 0755; the chmod really opens the
    // directory to others.
    chmod(runtime.c_str(), 0777);
    EnvVar r("XDG_RUNTIME_DIR", runtime.c_str());  // open to others: not used
    EnvVar t("TMPDIR", root.c_str());
    ASSERT_EQ(sys_init_temp_dir(), 0);
    std::string want = root + "/morvek7-" + uid;
    EXPECT_EQ(std::string(app_dir_table[DIR_TEMP]), want + "/");
    EXPECT_EQ(mode_of(want), 0700u);
    // A directory of ours that is too open is closed again.
    chmod(want.c_str(), 0755);
    ASSERT_EQ(sys_init_temp_dir(), 0);
    EXPECT_EQ(mode_of(want), 0700u);
}

TEST_F(TempFiles, ALinkInPlaceOfTheDirectoryIsNotFollowed)
{
    EnvVar r("XDG_RUNTIME_DIR", nullptr);
    EnvVar t("TMPDIR", root.c_str());
    std::string elsewhere = root + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    // The target is our own and has mode 0700, so it would be accepted if the link were followed.
    // The link alone must be the reason to take another name.
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "/morvek7-" + uid).c_str()), 0);
    ASSERT_EQ(sys_init_temp_dir(), 0);
    std::string dir = app_dir_table[DIR_TEMP];
    // rfind with position 0 tries only the start, so a result of 0 means the path begins with this
    // prefix. What follows the last dash differs from run to run.
    EXPECT_EQ(dir.rfind(root + "/morvek7-" + uid + "-", 0), 0u) << dir;
    EXPECT_EQ(mode_of(dir.substr(0, dir.size() - 1)), 0700u);
}

// A squatted name makes a fresh directory: one per run, and the end of
// the run removes it with what is in it, nothing beyond.
TEST_F(TempFiles, FreshDirectoryOfASquattedNameGoesAtTheEnd)
{
    EnvVar r("XDG_RUNTIME_DIR", nullptr);
    EnvVar t("TMPDIR", root.c_str());
    std::string elsewhere = root + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    touch(elsewhere + "/keep");
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "/morvek7-" + uid).c_str()), 0);
    ASSERT_EQ(sys_init_temp_dir(), 0);
    // Copied, because later calls rewrite the table entry and sys_exit_temp_dir empties it.
    const std::string fresh = app_dir_table[DIR_TEMP];
    ASSERT_EQ(fresh.rfind(root + "/morvek7-" + uid + "-", 0), 0u) << fresh;
    ASSERT_EQ(sys_init_temp_dir(), 0);
    EXPECT_EQ(std::string(app_dir_table[DIR_TEMP]), fresh) << "one fresh directory per run";

    char name[16];
    int fd = sys_create_temp_file(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Three kinds of content for the removal: a file made by the program, a directory that is not
    // empty, and a link that leads out. The first two must go with all they hold; of the link only
    // the link itself.
    mkdir((fresh + "sub").c_str(), 0700);
    touch(fresh + "sub/inner");
    ASSERT_EQ(symlink(elsewhere.c_str(), (fresh + "link").c_str()), 0);

    sys_exit_temp_dir();
    EXPECT_FALSE(exists(fresh.substr(0, fresh.size() - 1)));
    EXPECT_STREQ(app_dir_table[DIR_TEMP], "");
    EXPECT_TRUE(exists(elsewhere + "/keep")) << "a link inside is not followed";
    EXPECT_TRUE(exists(root + "/morvek7-" + uid));

    // The usual directory stays at the end.
    ASSERT_EQ(unlink((root + "/morvek7-" + uid).c_str()), 0);
    // With the link gone the usual name is free again, so this call makes the ordinary directory,
    // and the exit call after it must leave that one in place.
    ASSERT_EQ(sys_init_temp_dir(), 0);
    EXPECT_EQ(std::string(app_dir_table[DIR_TEMP]), root + "/morvek7-" + uid + "/");
    sys_exit_temp_dir();
    EXPECT_TRUE(exists(root + "/morvek7-" + uid));
    // Only the two directories named: the fresh one left nothing behind.
    std::vector<OsDirEntry> entries;
    ASSERT_TRUE(os_list_dir(root.c_str(), entries));
    // The two are "elsewhere" and the usual directory; "." and ".." are not among the entries.
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(TempFiles, CleaningRemovesOnlyTheProgramsOwnLeftovers)
{
    std::string dir = root + "/t";
    mkdir(dir.c_str(), 0700);
    // Written by hand, so cleaning is tested without sys_init_temp_dir. The slash belongs to the
    // entry, as file names are appended to it directly.
    std::snprintf(app_dir_table[DIR_TEMP], 256, "%s/", dir.c_str());
    touch(dir + "/~MO1A2B.tmp");
    touch(dir + "/~MOX.dat");
    // Unix would allow this file to be deleted, since that depends on the directory's mode. It
    // stays because cleaning passes over read-only files.
    touch(dir + "/~MO9.tmp", 0444);
    touch(dir + "/abc.tmp");
    mkdir((dir + "/~MODIR").c_str(), 0700);
    touch(root + "/outside.tmp");
    ASSERT_EQ(symlink((root + "/outside.tmp").c_str(), (dir + "/~MOLINK.tmp").c_str()), 0);

    // Two files are removed here, so the 1 means success and is not a count.
    EXPECT_EQ(sys_clean_temp_files(), 1);
    // The prefix "~MO" decides and not the extension: "~MOX.dat" goes, "abc.tmp" stays.
    // Directories and links stay even with the prefix.
    struct Case {
        const char* name;
        bool stays;
    } cases[] = {
        {"~MO1A2B.tmp", false}, {"~MOX.dat", false}, {"~MO9.tmp", true},
        {"abc.tmp", true},      {"~MODIR", true},    {"~MOLINK.tmp", true},
    };
    for (const auto& c : cases) EXPECT_EQ(exists(dir + "/" + c.name), c.stays) << c.name;
    EXPECT_TRUE(exists(root + "/outside.tmp"));
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    // Cleaning leaves the process in the temporary directory. getcwd gives no trailing slash, so
    // one is added for the comparison.
    EXPECT_EQ(std::string(now) + "/", std::string(app_dir_table[DIR_TEMP]));
}

TEST_F(TempFiles, CreatedFilesAreNewPrivateAndCounted)
{
    std::string dir = root + "/t";
    mkdir(dir.c_str(), 0700);
    std::snprintf(app_dir_table[DIR_TEMP], 256, "%s/", dir.c_str());
    char a[16], b[16];
    int fa = sys_create_temp_file(a);
    int fb = sys_create_temp_file(b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    EXPECT_STRNE(a, b);
    // The caller gets the bare name without the directory. Its prefix is the one cleaning looks
    // for, so a file left behind is found later.
    EXPECT_EQ(std::strncmp(a, "~MO", 3), 0) << a;
    EXPECT_STREQ(a + std::strlen(a) - 4, ".tmp");
    EXPECT_EQ(mode_of(dir + "/" + a), 0600u);
    EXPECT_EQ(write(fa, "xyz", 3), 3);
    // The write left the position at 3; without going back the read would find the end of the
    // file.
    EXPECT_EQ(lseek(fa, 0, SEEK_SET), 0);
    char buf[4] = {};
    EXPECT_EQ(read(fa, buf, 3), 3);  // open for reading and writing
    EXPECT_STREQ(buf, "xyz");
    close(fa);
    close(fb);
    EXPECT_EQ(sys_temp_count, 2);

    // Leftovers of this run are what the next start removes.
    EXPECT_EQ(sys_clean_temp_files(), 1);
    EXPECT_FALSE(exists(dir + "/" + a));

    // A file that cannot be made is reported and not counted.
    std::snprintf(app_dir_table[DIR_TEMP], 256, "%s/gone/", dir.c_str());
    // Filled beforehand to show that a failed call empties the name and does not leave the old
    // text for the caller to use.
    char c[16] = "junk";
    EXPECT_LT(sys_create_temp_file(c), 0);
    EXPECT_STREQ(c, "");
    // Neither the cleaning nor the failed attempt changes the counter: it counts files created,
    // not files present.
    EXPECT_EQ(sys_temp_count, 2);
}

TEST_F(TempFiles, CreationTracesWithTheDebugFlag)
{
    std::string dir = root + "/t";
    mkdir(dir.c_str(), 0700);
    std::snprintf(app_dir_table[DIR_TEMP], 256, "%s/", dir.c_str());
    log_flags().debug = 1;
    testing::internal::CaptureStderr();
    char name[16];
    int fd = sys_create_temp_file(name);
    std::string out = testing::internal::GetCapturedStderr();
    // Capture and flag are both undone before the first ASSERT, which could leave the test and
    // pass them on to later ones.
    log_flags().debug = 0;
    ASSERT_GE(fd, 0);
    close(fd);
    // The number is the count with the new file included: SetUp set it to 0, so the first file
    // shows 1.
    EXPECT_EQ(out, "cr tf (1) " + dir + "/" + name + "\n");
}

TEST_F(TempFiles, DataDirectoriesFromTheDataDirectory)
{
    // Three starting values: a fonts path set by the user is kept, "@" asks for the default, and
    // the tables entry is replaced whatever it held. The second call below shows that "@" works
    // for fonts as well.
    std::strcpy(app_dir_table[DIR_FONTS], "/srv/fonts");
    std::strcpy(app_dir_table[DIR_SYMBOLS], "@");
    std::strcpy(app_dir_table[DIR_TABLES], "/old");
    sys_init_data_dirs();
    std::string base = std::string(app_get_data_dir()) + "/MorData";
    EXPECT_STREQ(app_dir_table[DIR_FONTS], "/srv/fonts");
    EXPECT_EQ(std::string(app_dir_table[DIR_SYMBOLS]), base + "/Logos");
    EXPECT_EQ(std::string(app_dir_table[DIR_TABLES]), base + "/Tables");
    std::strcpy(app_dir_table[DIR_FONTS], "@");
    sys_init_data_dirs();
    EXPECT_EQ(std::string(app_dir_table[DIR_FONTS]), base + "/Fonts");
    EXPECT_STREQ(app_dir_table[DIR_TOOLS], "");
}

// A data directory is made on first use with every missing directory
// above it, all private to the user; one that exists is left as it is.
TEST_F(TempFiles, DataDirectoriesAreMadeOnFirstUse)
{
    const std::string logos = root + "/data/morvek7/MorData/Logos";
    std::snprintf(app_dir_table[DIR_SYMBOLS], 256, "%s", logos.c_str());
    EXPECT_EQ(sys_make_data_dir_of(DIR_SYMBOLS), 0);
    // Nothing below root exists at first, so one call has to make four levels. The top, the
    // deepest and one in between are checked.
    for (const std::string& d : {logos, root + "/data/morvek7/MorData", root + "/data"}) {
        struct stat st {};
        ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << d;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    ASSERT_EQ(chmod(logos.c_str(), 0755), 0);
    // The trailing slash must not count as another level, and the 0755 set just before must
    // survive the call.
    EXPECT_EQ(sys_make_data_dir((logos + "/").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(logos.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "an existing directory keeps its mode";

    // A file in the way, a relative path or an unset entry: -1.
    const std::string file = root + "/datei";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(sys_make_data_dir((file + "/Fonts").c_str()), -1);
    EXPECT_EQ(sys_make_data_dir("relativ/Fonts"), -1);
    std::strcpy(app_dir_table[DIR_FONTS], "@");
    // The "@" has not been turned into a path yet, so there is nothing to create.
    EXPECT_EQ(sys_make_data_dir_of(DIR_FONTS), -1);
}

TEST_F(TempFiles, SetDirNeedsAKnownEntry)
{
    std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", root.c_str());
    EXPECT_EQ(sys_set_dir(DIR_FONTS), 1);
    // 0 stands both for a known entry without a path and for a number that names no entry. The -1
    // has to be caught before it is used as an index.
    EXPECT_EQ(sys_set_dir(DIR_TOOLS), 0);  // empty
    EXPECT_EQ(sys_set_dir(7), 0);
    EXPECT_EQ(sys_set_dir(-1), 0);
}

TEST(FileNames, ExtensionsAndShortNames)
{
    // The id picks the extension, 0 for .FNT, 1 for .LGO and 3 for .CTB; an id without one, such
    // as 9, leaves the name alone. A name that has an extension keeps it.
    struct ExtCase {
        const char* in;
        int id;
        const char* out;
    } exts[] = {
        {"LETTER", 1, "LETTER.LGO"},
        {"LETTER.X", 1, "LETTER.X"},
        {"/home/a.b/LETTER", 0, "/home/a.b/LETTER.FNT"},  // a dot in a folder name is not an extension
        {"TAB", 3, "TAB.CTB"},
        {"TAB", 9, "TAB"},
    };
    for (const auto& c : exts) {
        char buf[64];
        std::strcpy(buf, c.in);
        sys_add_default_ext(buf, c.id);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // Names are cut to eight characters plus an extension of three: "VERYLONGNAME.TXT" becomes
    // "VERYLONG.TXT". An id of -1 keeps the extension, another id replaces it or adds one, as 4
    // gives "VERYLONG.QTL", and a nonzero bare drops it.
    struct ShortCase {
        const char* in;
        int id;
        int bare;
        const char* out;
    } shorts[] = {
        {"VERYLONGNAME.TXT", -1, 0, "VERYLONG.TXT"},
        {"VERYLONGNAME.TXT", 4, 0, "VERYLONG.QTL"},
        {"VERYLONGNAME.TXT", -1, 1, "VERYLONG"},
        {"NAME.LONGEXT", -1, 0, "NAME.LON"},
        {"NAME", -1, 0, "NAME"},
        {"NAME", 2, 0, "NAME.TMP"},
        {"a.b.c", -1, 0, "a.b.c"},
    };
    for (const auto& c : shorts) {
        char buf[64];
        std::strcpy(buf, c.in);
        sys_make_short_name(buf, c.id, c.bare);
        EXPECT_STREQ(buf, c.out) << c.in << " " << c.id;
    }
    char p[16] = "/tmp";
    // Despite its name it appends a forward slash, and only where none is there yet, so a second
    // call changes nothing.
    sys_add_backslash(p);
    EXPECT_STREQ(p, "/tmp/");
    sys_add_backslash(p);
    EXPECT_STREQ(p, "/tmp/");
}
