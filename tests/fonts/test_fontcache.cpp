// The font cache: copies on open, the index, sweeps by size, count and age,
// usage modes, and a cache directory that holds files of others.
#include "../support/font_fixture.h"

#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace font_test;

// Runs the font cache on real files under the fixture's root, with g_now as its clock, so a test
// picks the stamp of each copy. A test writes its settings first and then calls font_init, which
// takes them up. open_cached makes copies, copies() shows what lies in the directory, and
// is_cached asks the cache's own entries, so the two views can be held against each other.
// font_exit writes entries and settings back, and a second font_init in the same test stands for
// the next program start.
int64_t g_now = 1000000;
int64_t test_clock()
{
    return g_now;
}

class FontCache : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        // g_now outlives a test when several run in one process, and some tests move it, so each
        // starts from the same time.
        g_now = 1000000;
        font_cache_set_clock(test_clock);
        cached = root + "/cached";
        plain = root + "/plain";
        // No setting names this path. It is where the cache is expected when FONTCACHE_PATH is not
        // set.
        cache = root + "/cache/morvek7/FNTCACHE";
        make_dir(cached);
        make_dir(plain);
        set_setting("FONTPATH_CNT", "2");
        // The leading number is the cache flag: 1 lets fonts of the directory be copied, 0 keeps
        // them out. The name and path follow.
        set_setting("FONTPATH_1", "1,Cached," + cached);
        set_setting("FONTPATH_2", "0,Plain," + plain);
        // The fonts have the same content and so the same size, which lets a size limit be given
        // as a number of copies. Ten of them are needed to reach a due sweep.
        for (int i = 0; i < 12; ++i) write_font(cached, "F" + std::to_string(i) + ".FNT", sample_font());
        // F0 exists in both directories, so a lookup by name alone would mix them up.
        write_font(plain, "F0.FNT", sample_font());
    }
    // Opens a font with the cache flag, as the text outlines do.
    bool open_cached(const std::string& name, const char* dir = "Cached")
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", name.c_str());
        FontHandle* h = font_open(FONT_LIST_FONTS, buf, dir, FONT_OPEN_CACHE);
        // After the close only the pointer's value is compared; the handle is not used again.
        font_close(h);
        return h != nullptr;
    }
    // The cache's files apart from its index.
    std::vector<std::string> copies()
    {
        std::vector<std::string> out;
        for (const std::string& n : names_in(cache))
            if (n != "FNTCACHE.QFC") out.push_back(n);
        return out;
    }
    // Asks for the entry without opening the font, so the question itself makes no copy. The path
    // is not looked at here.
    bool is_cached(const char* name, const char* dir = "Cached")
    {
        std::string path;
        return font_cache_lookup(FONT_LIST_FONTS, dir, name, &path) == 0;
    }
    std::string cached, plain, cache;
};

TEST_F(FontCache, CopyIsMadeOnceOnOpenAndUsedAfterwards)
{
    ASSERT_EQ(font_init(), 0);
    EXPECT_TRUE(copies().empty());
    char name[16] = "F1";
    FontHandle* h = font_open(FONT_LIST_FONTS, name, "Cached", 0);  // no cache flag: no copy
    font_close(h);
    EXPECT_TRUE(copies().empty());

    ASSERT_TRUE(open_cached("F1"));
    std::vector<std::string> made = copies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].size(), 12u);  // eight digits and ".FNT"
    EXPECT_EQ(made[0].substr(8), ".FNT");
    EXPECT_EQ(slurp(cache + "/" + made[0]), slurp(cached + "/F1.FNT"));

    std::string path;
    ASSERT_EQ(font_cache_lookup(FONT_LIST_FONTS, "Cached", "F1", &path), 0);
    // The lookup gives the path without the extension: for a copy 12345678.FNT it ends in
    // 12345678.
    EXPECT_EQ(path, cache + "/" + made[0].substr(0, 8));
    char* resolved = nullptr;
    ASSERT_EQ(font_resolve_path(FONT_LIST_FONTS, "F1", "Cached", &resolved), 0);
    EXPECT_EQ(std::string(resolved), path);
    // The resolved path belongs to the caller and is released with free.
    std::free(resolved);

    // Opened from the copy from now on, also when the original is gone.
    ASSERT_EQ(unlink((cached + "/F1.FNT").c_str()), 0);
    // With the original gone, only the copy can satisfy this open.
    EXPECT_TRUE(open_cached("F1"));
    EXPECT_EQ(copies().size(), 1u);

    // A directory without the flag is not cached; the empty name is the first
    // directory's.
    EXPECT_TRUE(open_cached("F0", "Plain"));
    EXPECT_TRUE(open_cached("F2", ""));
    EXPECT_FALSE(is_cached("F0", "Plain"));
    EXPECT_TRUE(is_cached("F2"));
    // The copies of F1 and F2; opening F0 in Plain added none.
    EXPECT_EQ(copies().size(), 2u);
}

TEST_F(FontCache, SameNameInOtherDirectoryOrCaseIsAnotherEntry)
{
    // Replaces the fixture's flag 0, which would keep Plain out of the cache. It must come before
    // font_init.
    set_setting("FONTPATH_2", "1,Plain," + plain);
    // Stands beside F3.FNT, so this test needs a file system that tells case apart.
    write_font(cached, "f3.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    EXPECT_TRUE(open_cached("F0"));
    EXPECT_TRUE(open_cached("F0", "Plain"));
    EXPECT_TRUE(open_cached("F3"));
    EXPECT_TRUE(open_cached("f3"));
    // F0 of Cached, F0 of Plain, F3 and f3 make four.
    EXPECT_EQ(copies().size(), 4u);
    EXPECT_TRUE(is_cached("F0", "Plain"));
    EXPECT_FALSE(is_cached("F0", "plain"));
}

TEST_F(FontCache, IndexIsWrittenAtTheEndAndReadAtTheNextStart)
{
    ASSERT_EQ(font_init(), 0);
    // Wider than 32 bits: a stamp cut short would come back as 0x23456789.
    g_now = 0x123456789;
    ASSERT_TRUE(open_cached("F1"));
    std::string file = copies()[0].substr(0, 8);
    font_exit();

    std::string index = slurp(cache + "/FNTCACHE.QFC");
    // A header of 12 bytes (magic, version, count) and one record of 4 + 8 + 4 + 32 + 64 + 64 =
    // 176 bytes. Within the record the stamp is at 4, the size at 12, the directory at 16, the
    // font name at 48 and the file name at 112.
    ASSERT_EQ(index.size(), 12u + 176u);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(index.data());
    EXPECT_EQ(index.substr(0, 4), "cfqQ");
    EXPECT_EQ(get_le32(b + 4), 256u);
    EXPECT_EQ(get_le32(b + 8), 1u);
    EXPECT_EQ(get_le64(b + 12 + 4), 0x123456789u);
    EXPECT_EQ(get_le32(b + 12 + 12), uint32_t(slurp(cached + "/F1.FNT").size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 12 + 16)), "Cached");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 12 + 48)), "F1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 12 + 112)), file);
    // The test set none of these four, so font_exit must write out the values in use, defaults
    // included.
    EXPECT_EQ(setting("FONTCACHE_LIMIT"), "5");
    EXPECT_EQ(setting("FONTCACHE_MAXCOUNT"), "100");
    EXPECT_EQ(setting("FONTCACHE_USAGE"), "1");
    EXPECT_EQ(setting("FONTCACHE_PATH"), cache);

    ASSERT_EQ(font_init(), 0);
    EXPECT_TRUE(is_cached("F1"));
    EXPECT_FALSE(exists(cache + "/FNTCACHE.QFC"));  // only between an end and the next start
    // The same file name shows that the old copy was taken over and not made again.
    EXPECT_EQ(copies(), std::vector<std::string>({file + ".FNT"}));
}

TEST_F(FontCache, CountLimitEvictsTheOldestAtTheDueSweep)
{
    set_setting("FONTCACHE_MAXCOUNT", "3");
    ASSERT_EQ(font_init(), 0);
    for (int i = 0; i < 9; ++i) {
        // Gives each copy its own stamp, so which ones are oldest is never a tie.
        g_now += 10;
        ASSERT_TRUE(open_cached("F" + std::to_string(i)));
    }
    // The limit of 3 may be passed between sweeps, because opening a font does not check it each
    // time.
    EXPECT_EQ(copies().size(), 9u);  // the sweep is due at every tenth copy
    g_now += 10;
    ASSERT_TRUE(open_cached("F9"));
    EXPECT_EQ(copies().size(), 3u);
    // F7, F8 and F9 have the stamps 1000080, 1000090 and 1000100, the three newest.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(is_cached(("F" + std::to_string(i)).c_str()), i >= 7) << i;
}

TEST_F(FontCache, SizeLimitEvictsByAgeNotByOrder)
{
    ASSERT_EQ(font_init(), 0);
    // Copies made in the order F0 F1 F2, stamped as if F1 were the oldest.
    const int64_t stamps[] = {500, 100, 900};
    for (int i = 0; i < 3; ++i) {
        g_now = stamps[i];
        ASSERT_TRUE(open_cached("F" + std::to_string(i)));
    }
    // Room for two of them.
    font_manager()->cache_limit = int32_t(2 * slurp(cached + "/F0.FNT").size());
    // The argument 1 forces the sweep, since three copies are too few for a due one. F1 with stamp
    // 100 goes; the other two then fill the limit exactly, which is allowed.
    font_cache_sweep(1);
    EXPECT_TRUE(is_cached("F0"));
    EXPECT_FALSE(is_cached("F1"));
    EXPECT_TRUE(is_cached("F2"));
    EXPECT_EQ(copies().size(), 2u);

    // A limit of 0 empties the cache at the next sweep.
    font_manager()->cache_limit = 0;
    font_cache_sweep(1);
    EXPECT_TRUE(copies().empty());
}

TEST_F(FontCache, ForeignFilesInTheCacheDirectoryAreNeverDeleted)
{
    // The setting points the cache at a directory that holds files of others.
    std::string shared = root + "/shared";
    make_dir(shared + "/sub");
    // Near misses of a copy's name: no digits, seven digits, nine digits, letters, a directory.
    // The last two have the right form and must be spared for what they are, a read-only file and
    // a link.
    const std::vector<std::string> foreign = {"notes.txt",    "FONT.FNT", "1234567.FNT",  "123456789.FNT",
                                              "abcdefgh.FNT", "sub",      "11111111.FNT", "22222222.FNT"};
    for (const std::string& n : foreign)
        if (n != "sub") spit(shared + "/" + n, "mine");
    // Has the form of a copy's name but lies one level down, where a sweep must not go.
    spit(shared + "/sub/33333333.FNT", "mine");
    chmod((shared + "/11111111.FNT").c_str(), 0444);  // read-only
    spit(root + "/victim.FNT", "mine");
    // The loop above made a plain file of this name, and symlink fails when the name is taken.
    unlink((shared + "/22222222.FNT").c_str());
    ASSERT_EQ(symlink((root + "/victim.FNT").c_str(), (shared + "/22222222.FNT").c_str()), 0);
    // An index whose entries name files outside or every file.
    ByteWriter w;
    w.le32(FONTCACHE_MAGIC);
    w.le32(FONTCACHE_VERSION);
    w.le32(3);
    // With .FNT added, the first would reach the victim beside the shared directory, and the
    // second would match every font file there.
    for (const char* file : {"../victim", "*", "notes"}) {
        w.le32(0);
        w.le64(1);
        w.le32(10);
        w.text("Cached", 32);
        w.text(std::string("N") + file, 64);
        w.text(file, 64);
    }
    spit(shared + "/FNTCACHE.QFC", std::string(w.data().begin(), w.data().end()));
    set_setting("FONTCACHE_PATH", shared);
    set_setting("FONTCACHE_USAGE", "3");  // cleared at the end: a forced sweep then too

    ASSERT_EQ(font_init(), 0);
    EXPECT_FALSE(is_cached("N../victim"));
    EXPECT_FALSE(is_cached("N*"));
    EXPECT_FALSE(is_cached("Nnotes"));
    // Two real copies give the sweep at the end something to delete among the foreign files.
    ASSERT_TRUE(open_cached("F1"));
    ASSERT_TRUE(open_cached("F2"));
    font_cache_sweep(1);
    font_exit();

    std::vector<std::string> left = names_in(shared);
    // Both copies and the index are gone. The list is in byte order: digits, capitals, small
    // letters.
    EXPECT_EQ(left, std::vector<std::string>({"11111111.FNT", "1234567.FNT", "123456789.FNT", "22222222.FNT",
                                              "FONT.FNT", "abcdefgh.FNT", "notes.txt", "sub"}));
    EXPECT_EQ(slurp(root + "/victim.FNT"), "mine");
    EXPECT_EQ(slurp(shared + "/sub/33333333.FNT"), "mine");
}

TEST_F(FontCache, DamagedIndexDropsEveryEntry)
{
    ListHeader* entries = list_new(sizeof(FontCacheEntry));
    // count is what the header claims and stored is how many records follow, so a case can make
    // them disagree.
    auto index = [](uint32_t magic, uint32_t version, uint32_t count, int stored, const char* file) {
        ByteWriter w;
        w.le32(magic);
        w.le32(version);
        w.le32(count);
        for (int i = 0; i < stored; ++i) {
            w.le32(0);
            w.le64(uint64_t(i));
            w.le32(100);
            w.text("D", 32);
            w.text("F" + std::to_string(i), 64);
            w.text(file, 64);
        }
        return w.data();
    };
    // A result of -20 refuses the whole index; 0 with a count of 0 means the header held but each
    // record was dropped for its file name. Three records claimed need 12 + 3 * 176 = 540 bytes,
    // while two stored give 364.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result, count;
    } cases[] = {
        {"good", index(FONTCACHE_MAGIC, 256, 2, 2, "12345678"), 0, 2},
        {"trailing bytes", index(FONTCACHE_MAGIC, 256, 1, 2, "12345678"), 0, 1},
        {"magic", index(0x51716664, 256, 2, 2, "12345678"), -20, 0},
        {"version", index(FONTCACHE_MAGIC, 512, 2, 2, "12345678"), -20, 0},
        {"count beyond the length", index(FONTCACHE_MAGIC, 256, 3, 2, "12345678"), -20, 0},
        {"negative count", index(FONTCACHE_MAGIC, 256, 0xFFFFFFFFu, 2, "12345678"), -20, 0},
        {"short header", std::vector<uint8_t>(8, 0), -20, 0},
        {"slash", index(FONTCACHE_MAGIC, 256, 2, 2, "a/b"), 0, 0},
        {"dots", index(FONTCACHE_MAGIC, 256, 2, 2, ".."), 0, 0},
        {"wildcard", index(FONTCACHE_MAGIC, 256, 1, 1, "1234567?"), 0, 0},
        {"empty", index(FONTCACHE_MAGIC, 256, 1, 1, ""), 0, 0},
        {"not a name of the cache", index(FONTCACHE_MAGIC, 256, 1, 1, "notes"), 0, 0},
    };
    for (const Case& c : cases) {
        // The list is shared by the cases, so parsing must first clear what the case before left
        // in it.
        EXPECT_EQ(font_cache_parse_index(c.bytes.data(), c.bytes.size(), entries), c.result) << c.what;
        EXPECT_EQ(list_info(entries, LIST_INFO_COUNT), c.count) << c.what;
    }
    list_free(entries);

    // At start a damaged index leaves the cache empty; its copies are swept.
    ASSERT_EQ(font_init(), 0);
    ASSERT_TRUE(open_cached("F1"));
    font_exit();
    std::string bytes = slurp(cache + "/FNTCACHE.QFC");
    // Byte 4 is the lowest of the version, which turns from 256 into 265 and is refused.
    bytes[4] = 9;
    spit(cache + "/FNTCACHE.QFC", bytes);
    ASSERT_EQ(font_init(), 0);
    EXPECT_FALSE(is_cached("F1"));
    EXPECT_TRUE(names_in(cache).empty());
}

TEST_F(FontCache, UsageModes)
{
    // 0: no copies at all.
    set_setting("FONTCACHE_USAGE", "0");
    ASSERT_EQ(font_init(), 0);
    // The open still succeeds, from the original.
    EXPECT_TRUE(open_cached("F1"));
    EXPECT_TRUE(copies().empty());
    font_exit();
    EXPECT_EQ(setting("FONTCACHE_USAGE"), "0");

    // 1, then 2: the stored copies are ignored at start, and swept.
    set_setting("FONTCACHE_USAGE", "1");
    ASSERT_EQ(font_init(), 0);
    EXPECT_TRUE(open_cached("F1"));
    font_exit();
    EXPECT_EQ(copies().size(), 1u);
    set_setting("FONTCACHE_USAGE", "2");
    ASSERT_EQ(font_init(), 0);
    EXPECT_FALSE(is_cached("F1"));
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(open_cached("F2"));
    // Mode 2 drops only what earlier runs left; copies are still made during the run.
    EXPECT_EQ(copies().size(), 1u);
    font_exit();

    // 3: nothing left after the end, not even the index.
    set_setting("FONTCACHE_USAGE", "3");
    ASSERT_EQ(font_init(), 0);
    EXPECT_TRUE(open_cached("F3"));
    EXPECT_EQ(copies().size(), 2u);  // F2 of the run before and F3
    font_exit();
    EXPECT_TRUE(names_in(cache).empty());
    EXPECT_EQ(setting("FONTCACHE_USAGE"), "3");
}

TEST_F(FontCache, DirectoryThatCannotBeMadeSwitchesTheCacheOff)
{
    // A plain file as parent makes creating the directory fail whatever rights the user has.
    spit(root + "/afile", "x");
    set_setting("FONTCACHE_PATH", root + "/afile/FNTCACHE");
    ASSERT_EQ(font_init(), 0);
    std::vector<std::string> told = warnings();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Verzeichniss '" + root + "/afile/FNTCACHE' für Font-Cache kann nicht angelegt werden !");
    EXPECT_TRUE(open_cached("F1"));
    EXPECT_FALSE(is_cached("F1"));
    font_exit();
    // The switched-off state is stored, so the next start finds usage 0.
    EXPECT_EQ(setting("FONTCACHE_USAGE"), "0");
}

TEST_F(FontCache, DeletingAFontRemovesItsCopy)
{
    ASSERT_EQ(font_init(), 0);
    ASSERT_TRUE(open_cached("F4"));
    ASSERT_EQ(copies().size(), 1u);
    // The original moves to the trash, while the copy is removed outright.
    EXPECT_EQ(font_delete(FONT_LIST_FONTS, "F4", "Cached", 0), 0);
    EXPECT_TRUE(copies().empty());
    EXPECT_FALSE(exists(cached + "/F4.FNT"));
    EXPECT_TRUE(exists(root + "/data/Trash/files/F4.FNT"));
}

}  // namespace
