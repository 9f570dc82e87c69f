// The cache array: limits, eviction order by time stamp, lookups and the
// bookkeeping of the total size.
#include "render/bitmaps/cachearray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every time stamp in these tests comes from g_now, which moves only when a test increments it, so
// the oldest element is known exactly. Elements are made with new and handed to a CCacheArray,
// which deletes them when it evicts or removes them; CountedElement's destructor turns that into a
// count in g_deleted. The fixture resets both globals before it installs the clock, and the tests
// then compare the array's order, total size and deletions with values worked out by hand.
int64_t g_now = 1000;
int64_t test_clock()
{
    return g_now;
}

int g_deleted = 0;

// An element that counts its deletion.
class CountedElement : public CCacheElementBase {
  public:
    CountedElement(int size, CacheKey k1, CacheKey k2) : CCacheElementBase(size, false) { SetKeys(k1, k2); }
    ~CountedElement() override { ++g_deleted; }
};

class CacheArrayTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        g_now = 1000;
        g_deleted = 0;
        cache_set_clock(test_clock);
    }
    // Takes test_clock out again, so that code running after the test is not timed by g_now.
    void TearDown() override { cache_set_clock(nullptr); }

    // Adds an element of `size` bytes with key 1 = id at the current time.
    CCacheElementBase* add(CCacheArray& a, CacheKey id, int size = 10)
    {
        // The array owns the element from Add on. The returned pointer is good only until the
        // array evicts or removes it.
        auto* e = new CountedElement(size, id, 1);
        a.Add(e);
        return e;
    }
    static std::vector<CacheKey> ids(const CCacheArray& a)
    {
        std::vector<CacheKey> v;
        // Keeps the array's own order, so index 0, the newest, comes first in the expected lists.
        for (int i = 0; i < a.GetSize(); ++i) v.push_back(a.GetAt(i)->GetKey1());
        return v;
    }
};

TEST_F(CacheArrayTest, ClassesCarryTheirRunTimeNames)
{
    CCacheArray a;
    CCacheElementBase e;
    EXPECT_STREQ(a.GetRuntimeClass()->m_lpszClassName, "CCacheArray");
    EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CCacheElementBase");
    // IsKindOf follows the base classes upwards, so an array also answers to CObArray, while an
    // element answers to CObject only.
    EXPECT_TRUE(a.IsKindOf(&CObArray::classCObArray));
    EXPECT_TRUE(e.IsKindOf(&CObject::classCObject));
    EXPECT_FALSE(e.IsKindOf(&CObArray::classCObArray));
}

TEST_F(CacheArrayTest, ElementsAllocateZeroedBlocksAndKeepTheMemoryKind)
{
    CCacheElementBase e(64, true);
    ASSERT_NE(e.GetData(), nullptr);
    EXPECT_EQ(e.GetSize(), 64);
    EXPECT_TRUE(e.IsGlobal());
    std::vector<char> zero(64, 0);
    EXPECT_EQ(std::memcmp(e.GetData(), zero.data(), 64), 0);
    // A size of 0 leaves no block and still takes over the new memory kind. A negative size counts
    // as 0, so GetSize gives 0 and not -5.
    EXPECT_EQ(e.Allocate(0, false), 0);
    EXPECT_EQ(e.GetData(), nullptr);
    EXPECT_FALSE(e.IsGlobal());
    EXPECT_EQ(e.Allocate(-5, true), 0);
    EXPECT_EQ(e.GetSize(), 0);
}

TEST_F(CacheArrayTest, NewestFirstAndTotalsFollowAddAndRemove)
{
    CCacheArray a;
    add(a, 1, 100);
    add(a, 2, 50);
    EXPECT_EQ(ids(a), (std::vector<CacheKey>{2, 1}));
    EXPECT_EQ(a.GetTotalSize(), 150);
    // Id 1 has moved to index 1 because id 2 went in before it: 150 - 100 leaves 50. The result of
    // RemoveAt is the number of elements left.
    EXPECT_EQ(a.RemoveAt(1), 1);
    EXPECT_EQ(a.GetTotalSize(), 50);
    EXPECT_EQ(g_deleted, 1);
    // Out of range changes nothing.
    EXPECT_EQ(a.RemoveAt(5), 1);
    EXPECT_EQ(a.RemoveAt(-1), 1);
    EXPECT_EQ(a.GetAt(1), nullptr);
    EXPECT_EQ(a.GetAt(-1), nullptr);
    EXPECT_EQ(a.RemoveAll(), 0);
    EXPECT_EQ(a.GetTotalSize(), 0);
    EXPECT_EQ(g_deleted, 2);
}

TEST_F(CacheArrayTest, TheEntryLimitEvictsExactlyTheOldest)
{
    CCacheArray a;
    a.SetMaxEntries(3);
    // Ids 1 to 3 get the stamps 1000 to 1002 and fill the array to its limit without an eviction.
    // Id 4, at 1003, is the first one too many.
    for (CacheKey id = 1; id <= 3; ++id, ++g_now) add(a, id);
    add(a, 4);
    EXPECT_EQ(ids(a), (std::vector<CacheKey>{4, 3, 2}));
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(CacheArrayTest, TheSizeLimitEvictsOnlyOnceHoweverFarItIsPassed)
{
    CCacheArray a;
    a.SetMaxSize(100);
    add(a, 1, 40);
    ++g_now;
    add(a, 2, 40);
    ++g_now;
    add(a, 3, 90);  // 170 > 100: one eviction, the total stays above the limit
    EXPECT_EQ(ids(a), (std::vector<CacheKey>{3, 2}));
    // Only id 1 went: 40 + 40 + 90 - 40 = 130.
    EXPECT_EQ(a.GetTotalSize(), 130);
}

TEST_F(CacheArrayTest, AnElementAboveTheLimitGoesIntoAnEmptyArray)
{
    CCacheArray a;
    a.SetMaxSize(10);
    // There is nothing to evict, and the new element is never its own victim.
    add(a, 1, 500);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetTotalSize(), 500);
    EXPECT_EQ(g_deleted, 0);
}

TEST_F(CacheArrayTest, EqualStampsEvictTheOneAddedFirst)
{
    CCacheArray a;
    // All three are stamped 1000; the tie goes against the highest index, which is the one added
    // first.
    add(a, 1);
    add(a, 2);
    add(a, 3);
    a.EvictOldest();
    EXPECT_EQ(ids(a), (std::vector<CacheKey>{3, 2}));
}

TEST_F(CacheArrayTest, ATouchedElementOutlivesOlderOnes)
{
    CCacheArray a;
    CCacheElementBase* first = add(a, 1);
    ++g_now;
    add(a, 2);
    ++g_now;
    // Touch restamps id 1 from 1000 to 1002, which leaves id 2 with its 1001 as the oldest.
    first->Touch();
    a.EvictOldest();
    EXPECT_EQ(ids(a), (std::vector<CacheKey>{1}));
}

TEST_F(CacheArrayTest, LookupsRefuseZeroKeysAndEmptyNames)
{
    CCacheArray a;
    auto* zero = new CCacheElementBase(1, false);
    zero->SetKeys(0, 0);
    zero->SetName("");
    a.Add(zero);
    auto* named = new CCacheElementBase(1, false);
    named->SetKeys(7, 9);
    named->SetName("/bilder/Logo.bmp");
    a.Add(named);
    EXPECT_EQ(a.FindByKeys(0, 0), nullptr);
    EXPECT_EQ(a.FindByKeys(7, 0), nullptr);
    EXPECT_EQ(a.FindById(0), nullptr);
    EXPECT_EQ(a.FindByName(""), nullptr);
    EXPECT_EQ(a.FindByName(nullptr), nullptr);
    EXPECT_EQ(a.FindByKeys(7, 9), named);
    // The order of the keys counts, while FindById looks at key 1 alone.
    EXPECT_EQ(a.FindByKeys(9, 7), nullptr);
    EXPECT_EQ(a.FindById(7), named);
    EXPECT_EQ(a.FindByName("/bilder/Logo.bmp"), named);
    EXPECT_EQ(a.FindByName("/bilder/logo.bmp"), nullptr) << "names compare with case";
}

TEST_F(CacheArrayTest, KeysHoldWholePointers)
{
    static_assert(sizeof(CacheKey) >= sizeof(void*));
    CCacheArray a;
    // With 8-byte keys high is 0x8000000000000010; its lower 32 bits equal low, so a shortened
    // comparison would find e for both.
    const CacheKey low = 0x10, high = (CacheKey(1) << (8 * sizeof(CacheKey) - 1)) | 0x10;
    auto* e = new CCacheElementBase(4, false);
    e->SetKeys(high, high);
    a.Add(e);
    EXPECT_EQ(a.FindByKeys(high, high), e);
    EXPECT_EQ(a.FindByKeys(low, low), nullptr) << "keys must not be cut to 32 bits";
}

TEST_F(CacheArrayTest, ATotalDrivenBelowZeroIsHeldAtZero)
{
    CCacheArray a;
    CCacheElementBase* e = add(a, 1, 10);
    // The total still counts 10 bytes for e, so taking off 1000 would give -990.
    e->Allocate(1000, false);  // grown after it was added
    a.Remove(e);
    EXPECT_EQ(a.GetTotalSize(), 0);
    a.SetTotalSize(5);
    add(a, 2, 100);
    CCacheElementBase* big = a.GetAt(0);
    big->Allocate(1, false);
    // Even the single byte left in big would now bring the total to -1. This time the removal goes
    // through RemoveAt.
    a.SetTotalSize(0);
    a.RemoveAt(0);
    EXPECT_EQ(a.GetTotalSize(), 0);
}

// A derived array whose own eviction the base's Add uses.
class NewestOut : public CCacheArray {
  public:
    // Drops the newest instead of the oldest, so the result tells which version Add called.
    int EvictOldest() override { return RemoveAt(0); }
};

TEST_F(CacheArrayTest, AddEvictsThroughTheVirtualSlot)
{
    NewestOut a;
    a.SetMaxEntries(2);
    add(a, 1);
    ++g_now;
    add(a, 2);
    // The eviction runs before the insertion: id 2 stands at index 0 then and goes. After the
    // insertion it would have hit id 3, and the base version would have left {3, 2}.
    add(a, 3);
    EXPECT_EQ(ids(a), (std::vector<CacheKey>{3, 1}));
}

}  // namespace
