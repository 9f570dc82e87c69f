// The bitmap cache: its settings, the limits and the eviction of the least
// recently used entry, lookups of repeated keys and the refusals.
#include "img_fixture.h"

#include "core/ini.h"
#include "render/bitmaps/bmpcache.h"
#include "render/bitmaps/cachearray.h"

#include <gtest/gtest.h>

#include <string>

using namespace bmp_test;

namespace {

// Time as the cache sees it: SetUp installs fake_clock, and a test moves time on by raising this
// number. Entries stored without a step in between carry the same time, so a test about eviction
// order has to advance it after each store or lookup.
int64_t fake_now = 1000;
int64_t fake_clock()
{
    return fake_now;
}

// Each test gets its own settings file in a scratch directory and a cache that is not yet running:
// a test calls start(), or writes the keys and calls bmp_cache_init itself. TearDown demands an
// image count of zero, so a test must free its own images and also the handles that lookups
// return.
class BmpCache : public testing::Test {
  protected:
    void SetUp() override
    {
        // ScratchDir leaves its path empty when the directory could not be made; the settings file
        // would then land in the root directory.
        ASSERT_FALSE(dir.path.empty());
        ASSERT_EQ(ini_set_file((dir / "MORVEK7.INI").c_str()), 0);
        cache_set_clock(fake_clock);
        // The clock is a global that earlier tests may have advanced.
        fake_now = 1000;
    }
    void TearDown() override
    {
        // This also runs after tests that have closed the cache themselves, so a second exit has
        // to be harmless.
        bmp_cache_exit();
        cache_set_clock(nullptr);
        ini_free_file();
        EXPECT_EQ(IMG_count(), 0);
    }
    // Keys are written before the init so that it finds them. A null argument leaves its key as it
    // is, including a value from an earlier start() in the same test.
    void start(const char* use, const char* entries = nullptr, const char* size = nullptr)
    {
        if (use) ini_write_string("Morvek", "BMPCACHE_USE", use);
        if (entries) ini_write_string("Morvek", "BMPCACHE_MAXENTRIES", entries);
        if (size) ini_write_string("Morvek", "BMPCACHE_MAXSIZE", size);
        ASSERT_EQ(bmp_cache_init(), 0);
    }
    // A missing key reads as "NONE", which cannot be mistaken for a written "0" or "1".
    std::string key_value(const char* key)
    {
        char buf[64];
        ini_read_string("Morvek", key, buf, sizeof buf, "NONE");
        return buf;
    }
    // A small image with one distinguishing pixel value.
    static ImageHandle image(uint8_t mark)
    {
        ImageHandle h = bmp_create_blank(4, 4, 8);
        uint8_t* dib = const_cast<uint8_t*>(IMG_bitmap_info(h, nullptr, nullptr, nullptr));
        // Pixels follow the 40-byte header and the 256 palette entries of 4 bytes; this is the
        // first pixel of the bottom row, which mark_of reads back as row 3.
        dib[40 + 1024] = mark;
        return h;
    }
    static int mark_of(ImageHandle h)
    {
        uint8_t row[4];
        IMGLOW_get_raster(h, 3, row, 4);  // the bottom row is stored first
        return row[0];
    }
    // Destroyed after TearDown, so the settings file still exists while the cache closes.
    ScratchDir dir;
};

// The null case comes after "-3", which leaves "0" in the file, so its expected "1" also shows
// that the old value is gone.
TEST_F(BmpCache, UseSwitchIsWrittenBackNormalised)
{
    struct {
        const char* given;
        const char* written;
        int enabled;
    } cases[] = {{"5", "1", 1}, {"0", "0", 0}, {"-3", "0", 0}, {nullptr, "1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "missing");
        ini_write_string("Morvek", "BMPCACHE_USE", c.given);
        ASSERT_EQ(bmp_cache_init(), 0);
        EXPECT_EQ(key_value("BMPCACHE_USE"), c.written);
        EXPECT_EQ(bmp_cache_enabled(), c.enabled);
        ImageHandle h = image(1);
        EXPECT_EQ(bmp_cache_put("a.tif", h) > 0, c.enabled == 1);
        ImageHandle back = bmp_cache_get("a.tif");
        EXPECT_EQ(back >= 0, c.enabled == 1);
        // With the cache off this is a negative handle, which bmp_free accepts.
        bmp_free(back);
        bmp_free(h);
        bmp_cache_exit();
    }
    EXPECT_EQ(bmp_cache_enabled(), 0);
}

TEST_F(BmpCache, StoreCountsTheBlockAndLookupDecodesIt)
{
    start("1");
    ImageHandle h = bmp_create_blank(10, 3, 24);
    EXPECT_EQ(bmp_cache_put("/photos/a.tif", h), 1);
    // 10 pixels of 3 bytes pad to a 32-byte row, so the image counts 32 x 3 + 54 = 150 bytes plus
    // the slack.
    EXPECT_EQ(bmp_cache_total(), bmp_dib_size(h) + BMPCACHE_SLACK);
    ImageHandle back = bmp_cache_get("/photos/a.tif");
    ASSERT_GE(back, 0);
    EXPECT_EQ(max_diff(kit_pixels(back), kit_pixels(h)), 0);
    EXPECT_EQ(bmp_cache_get("/photos/A.tif"), -1);  // names compare exactly
    EXPECT_EQ(bmp_cache_put("x", -1), -1);
    bmp_free(back);
    bmp_free(h);
}

// The count must stay below the limit: the 200th store reaches 200 and one entry goes, leaving
// 199. The clock stands still here, so all times are equal and the newest entry must survive the
// tie.
TEST_F(BmpCache, TheLastStoreBelowTheEntryLimitLeavesOneLess)
{
    start("1", "200");
    ImageHandle h = image(0);
    int count = 0;
    for (int i = 1; i <= 200; i++) count = bmp_cache_put(("k" + std::to_string(i)).c_str(), h);
    EXPECT_EQ(count, 199);
    EXPECT_EQ(bmp_cache_count(), 199);
    EXPECT_EQ(bmp_cache_find("k200") != nullptr, true);  // the newest is kept
    bmp_free(h);
}

TEST_F(BmpCache, SameKeyTwiceKeepsBothAndFindsTheNewer)
{
    start("1");
    ImageHandle a = image(11), b = image(22);
    bmp_cache_put("same", a);
    bmp_cache_put("same", b);
    EXPECT_EQ(bmp_cache_count(), 2);
    ImageHandle got = bmp_cache_get("same");
    EXPECT_EQ(mark_of(got), 22);
    bmp_free(got);
    // Removes the newer entry only, so the next lookup falls back to the older one.
    EXPECT_EQ(bmp_cache_remove("same"), 0);
    got = bmp_cache_get("same");
    EXPECT_EQ(mark_of(got), 11);
    for (ImageHandle h : {a, b, got}) bmp_free(h);
}

TEST_F(BmpCache, LookupsKeepEntriesFromEviction)
{
    start("1", "4");
    ImageHandle h = image(0);
    for (const char* k : {"a", "b", "c"}) {
        bmp_cache_put(k, h);
        // Gives a, b and c the times 1000, 1001 and 1002; the lookup then moves a to 1003, leaving
        // b the oldest.
        fake_now++;
    }
    ImageHandle seen = bmp_cache_get("a");  // a is now the most recently used
    bmp_free(seen);
    fake_now++;
    bmp_cache_put("d", h);  // four reach the limit: the oldest (b) goes
    EXPECT_EQ(bmp_cache_count(), 3);
    EXPECT_NE(bmp_cache_find("a"), nullptr);
    EXPECT_EQ(bmp_cache_find("b"), nullptr);
    EXPECT_NE(bmp_cache_find("c"), nullptr);
    EXPECT_NE(bmp_cache_find("d"), nullptr);
    bmp_free(h);
}

TEST_F(BmpCache, SizeLimitEvictsUntilBelow)
{
    ImageHandle h = image(0);  // 4 x 4 at 8 bits: a block of 16 + 54 + 1024 + 50000 bytes
    const int block = int(bmp_dib_size(h)) + BMPCACHE_SLACK;
    // With a block of 51094 bytes the limit is 153292: three blocks (153282) fit, the fourth makes
    // 204376 and pushes out a.
    start("1", "100", std::to_string(3 * block + 10).c_str());
    for (const char* k : {"a", "b", "c", "d"}) {
        bmp_cache_put(k, h);
        fake_now++;
    }
    EXPECT_LT(bmp_cache_total(), 3 * block + 10);
    EXPECT_EQ(bmp_cache_count(), 3);
    EXPECT_EQ(bmp_cache_find("a"), nullptr);
    bmp_free(h);
}

// Stores the eviction would have to undo are refused before they are made.
TEST_F(BmpCache, StoresThatCouldNeverBeKeptAreRefused)
{
    ImageHandle h = image(0);
    const int block = int(bmp_dib_size(h)) + BMPCACHE_SLACK;
    start("1", "10", std::to_string(block).c_str());  // the block alone reaches the limit
    EXPECT_EQ(bmp_cache_put("a", h), -1);
    EXPECT_EQ(bmp_cache_count(), 0);
    bmp_cache_exit();
    for (const char* limit : {"1", "0", "-4"}) {
        SCOPED_TRACE(limit);
        // The large size limit leaves the entry limit as the only ground for refusal. A limit of 1
        // holds nothing, since one entry already reaches it; 2 is the smallest that keeps one.
        start("1", limit, "800000000");
        EXPECT_EQ(bmp_cache_put("a", h), -1);
        EXPECT_EQ(bmp_cache_new_entry("a", 100), nullptr);
        EXPECT_EQ(bmp_cache_count(), 0);
        bmp_cache_exit();
    }
    start("1", "2");
    EXPECT_EQ(bmp_cache_put("a", h), 1);
    bmp_free(h);
}

TEST_F(BmpCache, FailedSaveLeavesNoEmptyEntry)
{
    start("1");
    // a block the kit cannot fill: an entry made by hand is found empty,
    // but a failed store leaves nothing behind
    ImageHandle h = image(0);
    // The handle keeps its non-negative number, so this is a different case from storing -1.
    IMG_delete_bitmap(h);  // the handle no longer names an image
    EXPECT_EQ(bmp_cache_put("gone", h), -1);
    EXPECT_EQ(bmp_cache_count(), 0);
    EXPECT_EQ(bmp_cache_get("gone"), -1);
}

// Without a running cache the integer queries answer -10 and the pointer ones null; once it runs,
// an unknown id gives -20 instead.
TEST_F(BmpCache, QueriesWithoutTheCache)
{
    EXPECT_EQ(bmp_cache_remove("a"), -10);
    EXPECT_EQ(bmp_cache_has_id(1), -10);
    EXPECT_EQ(bmp_cache_find("a"), nullptr);
    EXPECT_EQ(bmp_cache_data_at(0), nullptr);
    EXPECT_EQ(bmp_cache_new_entry("a", 10), nullptr);
    start("1");
    EXPECT_EQ(bmp_cache_has_id(1), -20);
    void* block = bmp_cache_new_entry("n", 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(bmp_cache_data_at(0), block);
    EXPECT_EQ(bmp_cache_data_at(1), nullptr);
    EXPECT_EQ(bmp_cache_get("n"), -1);  // an empty block decodes to nothing
}

}  // namespace
