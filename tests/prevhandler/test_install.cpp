// The installation: the build's install rules place the program, the
// thumbnailer, its entry and the MIME type under a prefix of its own; GLib's key
// file reader reads the entry as file managers do, and the shared MIME
// database made by update-mime-database gives sign documents the new type
// by name and, without the extension, by their first bytes.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>

#include <string>

#include "../support/files.h"
#include "tool_run.h"
#include "../support/need_tool.h"

namespace {

constexpr char MIME_TYPE[] = "application/x-morvek7-document";

class Install : public ::testing::Test {
  protected:
    void SetUp() override
    {
        scratch = test_files::make_scratch_dir("install");
        ASSERT_FALSE(scratch.empty());
        options.scratch = scratch;
        stage = scratch + "/stage";
        prefix = stage + "/usr/local";
        const tool_run::Result r =
            tool_run::run({tool_run::which("cmake"), "--install", MORVEK_BUILD_DIR, "--prefix", prefix}, options);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    void TearDown() override { test_files::remove_scratch_dir(scratch); }

    std::string scratch, stage, prefix;
    tool_run::Options options;
};

TEST_F(Install, TheFourFilesArePlaced)
{
    for (const char* exe : {"/bin/morvek7", "/bin/morvek7-thumbnailer"}) {
        struct stat st {};
        ASSERT_EQ(stat((prefix + exe).c_str(), &st), 0) << exe;
        EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH)) << exe;
    }
    EXPECT_EQ(test_files::slurp(prefix + "/share/thumbnailers/morvek7.thumbnailer"),
              test_files::slurp(std::string(MORVEK_SOURCE_DIR) + "/data/morvek7.thumbnailer"));
    EXPECT_EQ(test_files::slurp(prefix + "/share/mime/packages/morvek7-mime.xml"),
              test_files::slurp(std::string(MORVEK_SOURCE_DIR) + "/data/morvek7-mime.xml"));
    // Nothing outside the staging root's prefix.
    const tool_run::Result top = tool_run::run({"/usr/bin/ls", "-A", stage}, options);
    EXPECT_EQ(top.out, "usr\n");
}

TEST_F(Install, TheThumbnailerEntryReadsAsFileManagersReadIt)
{
    GKeyFile* entry = g_key_file_new();
    GError* error = nullptr;
    const std::string path = prefix + "/share/thumbnailers/morvek7.thumbnailer";
    ASSERT_TRUE(g_key_file_load_from_file(entry, path.c_str(), G_KEY_FILE_NONE, &error))
        << (error ? error->message : "");
    const char* group = "Thumbnailer Entry";
    gchar* try_exec = g_key_file_get_string(entry, group, "TryExec", nullptr);
    gchar* exec = g_key_file_get_string(entry, group, "Exec", nullptr);
    gsize n = 0;
    gchar** types = g_key_file_get_string_list(entry, group, "MimeType", &n, nullptr);
    ASSERT_NE(try_exec, nullptr);
    ASSERT_NE(exec, nullptr);
    ASSERT_NE(types, nullptr);
    EXPECT_STREQ(try_exec, "morvek7-thumbnailer");
    EXPECT_STREQ(exec, "morvek7-thumbnailer -s %s %i %o");
    ASSERT_EQ(n, 1u);
    EXPECT_STREQ(types[0], MIME_TYPE);
    // The program it names is the one installed beside it.
    EXPECT_EQ(access((prefix + "/bin/" + try_exec).c_str(), X_OK), 0);
    g_free(try_exec);
    g_free(exec);
    g_strfreev(types);
    g_key_file_free(entry);
}

TEST_F(Install, SignDocumentsGetTheirTypeByNameAndByContent)
{
    ASSERT_TRUE(test_files::exists(prefix + "/share/mime/mime.cache")) << "update-mime-database ran on the prefix";
    const std::string xdg_mime = tool_run::which("xdg-mime");
    NEED_TOOL(!xdg_mime.empty(), "xdg-utils is not installed");
    // The generic lookup (no desktop session): only the staged database and
    // an empty user directory.
    options.unset = {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_*", "GNOME_*", "DE"};
    options.set["XDG_DATA_DIRS"] = prefix + "/share";
    options.set["XDG_DATA_HOME"] = scratch + "/home-data";
    test_files::make_dir(scratch + "/home-data");

    const std::string sample = test_files::slurp(std::string(MORVEK_SOURCE_DIR) + "/data/samples/schild.mor");
    ASSERT_FALSE(sample.empty());
    struct Case {
        const char* name;
        std::string bytes;
        bool ours;
    };
    const Case cases[] = {
        {"schild.mor", sample, true},
        {"SCHILD.MOR", sample, true},  // the extension in any case
        {"schild", sample, true},      // renamed: known by "XWQQ"
        {"notiz.txt", "Nur Text\n", false},
    };
    for (const Case& c : cases) {
        const std::string path = scratch + "/" + c.name;
        test_files::spit(path, c.bytes);
        const tool_run::Result r = tool_run::run({xdg_mime, "query", "filetype", path}, options);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        if (c.ours) {
            EXPECT_EQ(r.out, std::string(MIME_TYPE) + "\n") << c.name;
        } else {
            EXPECT_EQ(r.out.find(MIME_TYPE), std::string::npos) << c.name << ": " << r.out;
        }
    }
}

}  // namespace
