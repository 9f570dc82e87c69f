// File patterns, pattern listings and the desktop trash.
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/os/ostrash.h"

#include <gtest/gtest.h>

#include "../support/files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../support/env_var.h"

namespace {

using namespace test_files;

// Runs the platform's name matching, directory listing, path lookup, file comparison and trash
// functions against real files on disk. Each fixture test gets a fresh scratch directory from
// mkdtemp, fills it with files, folders and links, and compares what the functions report with
// tables or literal strings. The directory goes away with everything in it afterwards, so tests
// share no state. The expected names rely on a file system that tells upper from lower case.
class FilesDir : public testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-files-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // buffer; dir is set only once the directory exists.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

TEST(NameMatches, PatternsOfStarAndQuestionMarkWithoutCase)
{
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*.FNT", "TIMES.FNT", true},
        {"*.FNT", "times.fnt", true},
        {"*.FNT", "TIMES.FNTX", false},
        {"*.FNT", ".FNT", true},
        {"*.*", "README", false},
        {"*.*", "a.b", true},
        {"1234????.*", "12345678.FNT", true},
        {"1234????.*", "1234567.FNT", false},
        {"[ab].FNT", "[AB].fnt", true},
        {"[ab].FNT", "a.FNT", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"\xE4*", "\xE4x", true},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(os_name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FilesDir, FindFilesTellsLinksToFilesFromOthers)
{
    spit(dir + "/B.FNT", "b");
    spit(dir + "/a.fnt", "a");
    spit(dir + "/c.txt", "c");
    // A folder whose name fits the pattern is listed too, so callers have to look at is_dir.
    mkdir((dir + "/D.FNT").c_str(), 0700);
    ASSERT_EQ(symlink((dir + "/B.FNT").c_str(), (dir + "/L.FNT").c_str()), 0);
    // The target does not exist: the link is still listed, but as neither file nor directory.
    ASSERT_EQ(symlink((dir + "/none").c_str(), (dir + "/X.FNT").c_str()), 0);
    std::vector<OsDirEntry> found;
    ASSERT_TRUE(os_find_files(dir.c_str(), "*.FNT", found));
    std::vector<std::string> names;
    for (const OsDirEntry& e : found)
        names.push_back(e.name + (e.regular ? ":file" : "") + (e.is_link ? ":link" : "") + (e.is_dir ? ":dir" : ""));
    // The comparison includes order: names come sorted by byte value, capitals before "a.fnt".
    // L.FNT counts as a file because regular describes the link's target.
    EXPECT_EQ(names,
              std::vector<std::string>({"B.FNT:file", "D.FNT:dir", "L.FNT:file:link", "X.FNT:link", "a.fnt:file"}));
    EXPECT_FALSE(os_find_files((dir + "/missing").c_str(), "*", found));
}

// A name in any case of its letters (Windows-1252) reaches the file as it
// stands on disk; a name that stands itself wins over other cases, and a
// name that no file bears in any case stays as it was.
TEST_F(FilesDir, PathsInAnyCaseReachTheFileOnDisk)
{
    spit(dir + "/kitten.LGO", "k");
    // "KÄFER.FNT" and "Käfer.fnt" in Windows-1252.
    const std::string beetle = std::string("K\xE4") + "fer.fnt", upper = std::string("K\xC4") + "FER.FNT";
    // The name on disk differs from the program's Windows-1252 text, so the file is created
    // through the same conversion that the lookup has to undo.
    spit(os_path_to_native(dir + "/" + beetle), "a");
    spit(dir + "/twin.lgo", "1");
    spit(dir + "/TWIN.LGO", "2");
    mkdir((dir + "/Sub").c_str(), 0700);
    // Results come back in program text, not in the bytes on disk. "Twin.Lgo" fits both twins
    // exactly in neither case and must give "TWIN.LGO", the first in byte order.
    const struct {
        std::string asked, found;
    } cases[] = {
        {dir + "/KITTEN.LGO", dir + "/kitten.LGO"},
        {dir + "/kitten.lgo", dir + "/kitten.LGO"},
        {dir + "/kitten.LGO", dir + "/kitten.LGO"},
        {dir + "/" + upper, dir + "/" + beetle},
        {dir + "/TWIN.LGO", dir + "/TWIN.LGO"},
        {dir + "/twin.lgo", dir + "/twin.lgo"},
        {dir + "/Twin.Lgo", dir + "/TWIN.LGO"},
        {dir + "/SUB", dir + "/Sub"},
        {dir + "/MISSING.LGO", dir + "/MISSING.LGO"},
        {dir + "/gone/KITTEN.LGO", dir + "/gone/KITTEN.LGO"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(os_path_any_case(c.asked.c_str()), c.found) << c.asked;
}

// One file however its path is written: through "." and "..", a link to
// it or to its folder, a second hard link; another file of the same name
// elsewhere, or a file beside a missing one, is another. Where neither
// exists, the places are compared.
TEST_F(FilesDir, OneFileHoweverItsPathIsWritten)
{
    make_dir(dir + "/a");
    make_dir(dir + "/b");
    spit(dir + "/a/schild.mor", "1");
    spit(dir + "/b/schild.mor", "2");
    ASSERT_EQ(symlink((dir + "/a/schild.mor").c_str(), (dir + "/verweis.mor").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/a").c_str(), (dir + "/ordner").c_str()), 0);
    ASSERT_EQ(link((dir + "/a/schild.mor").c_str(), (dir + "/b/zweitname.mor").c_str()), 0);
    const std::string file = dir + "/a/schild.mor";
    struct Case {
        std::string a, b;
        bool same;
    };
    // Letter case counts here, unlike in os_path_any_case: "SCHILD.MOR" is another file. For the
    // missing file, "ordner/.." leads back to the scratch directory, so both spellings end in the
    // same folder.
    const Case cases[] = {
        {file, file, true},
        {file, dir + "/a/./schild.mor", true},
        {file, dir + "/b/../a/schild.mor", true},
        {file, dir + "/verweis.mor", true},
        {file, dir + "/ordner/schild.mor", true},
        {file, dir + "/b/zweitname.mor", true},
        {file, dir + "/b/schild.mor", false},
        {file, dir + "/a/SCHILD.MOR", false},
        {file, dir + "/a/fehlt.mor", false},
        {dir + "/a/fehlt.mor", dir + "/ordner/../b/../a/fehlt.mor", true},
        {dir + "/a/fehlt.mor", dir + "/b/fehlt.mor", false},
        {file, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os_same_file(c.a.c_str(), c.b.c_str()), c.same) << c.a << " and " << c.b;
        // Swapped arguments must give the same answer, also when only one of the two files exists.
        EXPECT_EQ(os_same_file(c.b.c_str(), c.a.c_str()), c.same) << c.b << " and " << c.a;
    }
}

TEST_F(FilesDir, TrashKeepsTheFileAndWhereItCameFrom)
{
    // Sends the trash into the scratch directory instead of the user's own; "data" does not exist
    // yet, so trashing has to create the whole chain.
    EnvVar data("XDG_DATA_HOME", (dir + "/data").c_str());
    std::string trash = dir + "/data/Trash";
    mkdir((dir + "/with space").c_str(), 0700);
    std::string file = dir + "/with space/A\xE4.FNT";  // program text: Windows-1252
    spit(os_path_to_native(file), "first");
    EXPECT_EQ(os_trash_dir_for(file.c_str()), trash);
    ASSERT_EQ(os_trash_file(file.c_str()), 0);
    EXPECT_FALSE(os_file_exists(file.c_str()));
    EXPECT_EQ(slurp(trash + "/files/A\xC3\xA4.FNT"), "first");
    std::string info = slurp(trash + "/info/A\xC3\xA4.FNT.trashinfo");
    EXPECT_EQ(info.substr(0, 18), "[Trash Info]\nPath=");
    // The path is percent-encoded from its UTF-8 bytes: the space becomes %20 and 0xE4, stored as
    // C3 A4, becomes %C3%A4, while slashes stay.
    EXPECT_NE(info.find("Path=" + dir + "/with%20space/A%C3%A4.FNT\n"), std::string::npos) << info;
    // Only the century is checked, as the rest depends on the clock.
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
    struct stat st;
    ASSERT_EQ(stat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second file of the same name gets a name of its own.
    spit(os_path_to_native(file), "second");
    ASSERT_EQ(os_trash_file(file.c_str()), 0);
    // The number goes before the extension, and the info file must carry the same new name to stay
    // paired with its file.
    EXPECT_EQ(slurp(trash + "/files/A\xC3\xA4.2.FNT"), "second");
    EXPECT_TRUE(std::ifstream(trash + "/info/A\xC3\xA4.2.FNT.trashinfo").good());

    // Nothing to move: nothing changes.
    EXPECT_EQ(os_trash_file(file.c_str()), -1);
    // An existing directory is refused as well; only files are moved.
    EXPECT_EQ(os_trash_file(dir.c_str()), -1);
    EXPECT_EQ(os_trash_file(""), -1);
}

}  // namespace
