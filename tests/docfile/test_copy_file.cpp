// Copying a file in pieces, as the font cache and the plug-in host do.
#include "docfile/docfile.h"

#include <gtest/gtest.h>

#include "../support/files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace test_files;

// The sizes cover an empty file, a single byte, one byte below 32768, exactly 32768, and a file
// more than twice as long.
TEST(DocCopyFile, CopiesEveryPieceAndReportsTheBytes)
{
    std::string tmpl = test_files::temp_root() + "/morvek-copy-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    std::string dir = tmpl;
    struct Case {
        size_t size;
    } cases[] = {{0}, {1}, {32767}, {32768}, {70000}};
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        // Adding i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte
        // 32768 is 130, so a repeated or swapped piece shows.
        for (size_t i = 0; i < c.size; ++i) bytes[i] = char(i * 7 + i / 251);
        std::ofstream(dir + "/in", std::ios::binary) << bytes;
        // Longer than the smallest cases, so leftovers of an existing target would show.
        std::ofstream(dir + "/out", std::ios::binary) << "old content that is longer";
        EXPECT_EQ(doc_copy_file((dir + "/in").c_str(), (dir + "/out").c_str()), int(c.size)) << c.size;
        EXPECT_EQ(slurp(dir + "/out"), bytes) << c.size;
    }
    EXPECT_EQ(doc_copy_file((dir + "/missing").c_str(), (dir + "/out2").c_str()), -1);
    // A missing source must not leave an empty target behind.
    EXPECT_EQ(access((dir + "/out2").c_str(), F_OK), -1);
    EXPECT_EQ(doc_copy_file((dir + "/in").c_str(), (dir + "/no/dir/out").c_str()), -1);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
