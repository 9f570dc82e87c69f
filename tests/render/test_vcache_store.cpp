// The view cache store: its settings keys, the on/off switch and the
// entries keyed by (document, object) identities.
#include "render/vcache_store.h"
#include "tests/support/files.h"

#include "core/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Each test writes an INI file with its own keys into a fresh temporary directory, hands it to the
// INI reader and only then starts the store, which takes its switch and limits from there. The
// tests then add, find, check and remove blocks and read the answers, where -10 stands for a store
// that was not started and -20 for a started store without that entry. Teardown also runs after
// tests that never started the store or set a file, so both exit calls have to cope with that.
class VcacheStoreTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-vcstore-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = dir + "/MORVEK7.INI";
    }
    void TearDown() override
    {
        vcache_store_exit();
        ini_free_file();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void settings(const std::string& keys)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ini_set_file reads the path.
        std::ofstream(path) << "[Morvek]\n" << keys;
        ASSERT_EQ(ini_set_file(path.c_str()), 0);
    }
    std::string file() const
    {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string dir, path;
    // Stand-ins for documents and objects: only their addresses count.
    char doc[2] = {}, obj[3] = {};
    // i must stay within the arrays, 0 to 1 here and 0 to 2 for o(). The pointers lead to single
    // chars, so a store that looked inside them would break these tests.
    DocContext* d(int i) { return reinterpret_cast<DocContext*>(&doc[i]); }
    DocObject* o(int i) { return reinterpret_cast<DocObject*>(&obj[i]); }
};

TEST_F(VcacheStoreTest, BeforeStartEverythingAnswersNothing)
{
    EXPECT_EQ(vcache_store_enabled(), 0);
    // The -10 must differ from -1, which is a limit the settings can really give.
    EXPECT_EQ(vcache_store_point_limit(), -10);
    EXPECT_EQ(vcache_store_check(d(0), o(0)), -10);
    EXPECT_EQ(vcache_store_find(d(0), o(0)), nullptr);
    EXPECT_EQ(vcache_store_add(d(0), o(0), 10), nullptr);
    EXPECT_EQ(vcache_store_remove(d(0), o(0)), -10);
}

TEST_F(VcacheStoreTest, AMissingSwitchIsWrittenOffAndNothingIsStored)
{
    settings("");
    ASSERT_EQ(vcache_store_init(), 0);
    // file() reads from disk again, so this proves that starting the store wrote the key out and
    // did not merely assume 0.
    EXPECT_NE(file().find("VIEWCACHE_USE=0"), std::string::npos) << file();
    EXPECT_EQ(vcache_store_enabled(), 0);
    EXPECT_EQ(vcache_store_point_limit(), 10000);
    EXPECT_EQ(vcache_store_add(d(0), o(0), 16), nullptr);
    EXPECT_EQ(vcache_store_check(d(0), o(0)), -20);
}

TEST_F(VcacheStoreTest, AnyPositiveSwitchTurnsItOn)
{
    for (const char* value : {"1", "5"}) {
        settings(std::string("VIEWCACHE_USE=") + value + "\n");
        ASSERT_EQ(vcache_store_init(), 0);
        EXPECT_EQ(vcache_store_enabled(), 1) << value;
    }
    // The store is started again without an exit in between, so the new value must replace the 1
    // left by the loop.
    settings("VIEWCACHE_USE=-3\n");
    ASSERT_EQ(vcache_store_init(), 0);
    EXPECT_EQ(vcache_store_enabled(), 0);
}

TEST_F(VcacheStoreTest, EntriesAreKeyedByTheIdentityOfBothPointers)
{
    settings("VIEWCACHE_USE=1\nVIEWCACHE_DRAWPOINTLIMIT=-1\n");
    ASSERT_EQ(vcache_store_init(), 0);
    EXPECT_EQ(vcache_store_point_limit(), -1);
    auto* a = static_cast<unsigned char*>(vcache_store_add(d(0), o(0), 32));
    auto* b = static_cast<unsigned char*>(vcache_store_add(d(1), o(0), 16));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[31], 0) << "a zeroed block";
    // Both blocks are marked after the second add, so that add must not move or free the first
    // block.
    a[0] = 1;
    b[0] = 2;
    EXPECT_EQ(vcache_store_check(d(0), o(0)), 0);
    EXPECT_EQ(vcache_store_check(d(0), o(1)), -20);
    EXPECT_EQ(static_cast<unsigned char*>(vcache_store_find(d(0), o(0)))[0], 1);
    EXPECT_EQ(static_cast<unsigned char*>(vcache_store_find(d(1), o(0)))[0], 2);
    EXPECT_EQ(vcache_store_find_size(d(0), o(0)), 32);
    EXPECT_EQ(vcache_store_remove(d(0), o(0)), 0);
    EXPECT_EQ(vcache_store_find(d(0), o(0)), nullptr);
    EXPECT_NE(vcache_store_find(d(1), o(0)), nullptr);
    EXPECT_EQ(vcache_store_remove(d(0), o(2)), 0) << "removing what is not there is no error";
}

TEST_F(VcacheStoreTest, TheLimitsComeFromTheSettings)
{
    settings("VIEWCACHE_USE=1\nVIEWCACHE_MAXENTRIES=2\nVIEWCACHE_MAXSIZE=100\n");
    ASSERT_EQ(vcache_store_init(), 0);
    // Three blocks of 10 bytes ask for 30, below the 100 of VIEWCACHE_MAXSIZE, so it is the count
    // of 2 that pushes one out. Which of the two older ones goes is left open.
    ASSERT_NE(vcache_store_add(d(0), o(0), 10), nullptr);
    ASSERT_NE(vcache_store_add(d(0), o(1), 10), nullptr);
    ASSERT_NE(vcache_store_add(d(0), o(2), 10), nullptr);
    int held = 0;
    for (int i = 0; i < 3; ++i) held += vcache_store_check(d(0), o(i)) == 0;
    EXPECT_EQ(held, 2);
    EXPECT_EQ(vcache_store_check(d(0), o(2)), 0) << "the newest stays";
}

TEST_F(VcacheStoreTest, StartingAgainDropsWhatWasStored)
{
    settings("VIEWCACHE_USE=1\n");
    ASSERT_EQ(vcache_store_init(), 0);
    ASSERT_NE(vcache_store_add(d(0), o(0), 10), nullptr);
    ASSERT_EQ(vcache_store_init(), 0);
    EXPECT_EQ(vcache_store_check(d(0), o(0)), -20);
}

}  // namespace
