/*
 * Checks the growing array: its growth, editing, searching, sorting, its stored form and the
 * module that owns it. An array needs arry_init_module first, and the module keeps each one in a
 * list until it is destroyed or the last cleanup frees it. The fixture starts and ends the module
 * around a test and checks that both it and the list registry are gone; the ArryModule tests run
 * without the fixture, since they count the starts themselves. Stored forms are read from memory
 * files and pipes, with headers built by hand.
 */
#include "core/arry.h"
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

class Arry : public ::testing::Test {
  protected:
    // Lets a test begin with a start count of one, so that the single cleanup below really ends
    // the module.
    void SetUp() override { ASSERT_EQ(arry_init_module(), 0); }
    void TearDown() override
    {
        EXPECT_EQ(arry_cleanup_module(), 0);
        // the array module was the only user of the list registry
        EXPECT_EQ(list_get_registry(), nullptr);
        EXPECT_EQ(arry_get_module(), nullptr);
    }

    // An array of int32 elements 0..n-1 times 10.
    static ArryHeader* numbers(int32_t n, int32_t capacity)
    {
        // The capacity may be below n; appending then grows the array.
        ArryHeader* a = arry_create(capacity, 4, 7);
        for (int32_t i = 0; i < n; ++i) {
            int32_t v = i * 10;
            // The element is copied, so the loop's local may go away.
            arry_append(a, &v);
        }
        return a;
    }
    static std::vector<int32_t> values(const ArryHeader* a)
    {
        std::vector<int32_t> v(static_cast<size_t>(arry_count(a)));
        // Skipped when empty, as data() of an empty vector may be null.
        if (!v.empty()) arry_get_range(a, 0, v.data(), arry_count(a));
        return v;
    }
};

// A file descriptor holding the given bytes, positioned at the start.
int memfd_with(const std::vector<uint8_t>& bytes)
{
    // A file that lives in memory only and goes away with its last descriptor.
    int fd = memfd_create("arry", 0);
    if (fd < 0) return -1;
    // A short write counts as a failure, so a test does not run on half the bytes.
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return -1;
    // The write left the position at the end, where a reader would find nothing.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Builds the 28-byte header: seven 32-bit numbers, low byte first. The parameters are signed so
// that the refusal test can pass negative counts and sizes; the casts keep their bits.
std::vector<uint8_t> stored_header(int32_t type, int32_t reserved, int32_t count, int32_t capacity, int32_t size)
{
    ByteWriter w;
    w.le32(0x41525259);
    w.le32(1);
    w.le32(uint32_t(type));
    w.le32(uint32_t(reserved));
    w.le32(uint32_t(count));
    w.le32(uint32_t(capacity));
    w.le32(uint32_t(size));
    return w.data();
}

}  // namespace

TEST_F(Arry, CreateZeroFillsAndAnswersInfo)
{
    ArryHeader* a = arry_create(4, 8, 42);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(arry_info(a, ARRY_INFO_CAPACITY), 4);
    EXPECT_EQ(arry_info(a, ARRY_INFO_COUNT), 0);
    EXPECT_EQ(arry_info(a, ARRY_INFO_ELEM_SIZE), 8);
    EXPECT_EQ(arry_info(a, ARRY_INFO_TYPE), 42);
    // 5 is no selector; it answers 0, as does a null array.
    EXPECT_EQ(arry_info(a, 5), 0);
    EXPECT_EQ(arry_info(nullptr, ARRY_INFO_CAPACITY), 0);
    EXPECT_EQ(arry_count(nullptr), 0);
    const auto* d = static_cast<const uint8_t*>(arry_data(a));
    // 4 elements of 8 bytes: the whole capacity is zeroed although the count is 0.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(d[i], 0);
    EXPECT_EQ(arry_destroy(nullptr), ARRY_ERR_NULL);
    EXPECT_EQ(arry_destroy(a), 0);
}

// The growth formulas, each from a fresh array of capacity 4.
TEST_F(Arry, GrowthFormulas)
{
    // Capacity changes only when the elements no longer fit. In the rows that grow, set ends at
    // the index plus 5 (10 gives 15, 4 gives 9), set_range at the new end plus 4 (3 + 4 = 7 gives
    // 11), and insert at the new count plus 2 (6 gives 8, 5 gives 7). Setting behind the count
    // raises it to the index plus 1.
    struct Case {
        const char* what;
        int32_t start_count;
        int op;  // 0 set, 1 set_range, 2 insert
        int32_t index, n;
        int32_t want_capacity, want_count;
    } cases[] = {
        {"set inside", 2, 0, 3, 1, 4, 4},
        {"set behind the capacity", 0, 0, 10, 1, 15, 11},
        {"set at the capacity", 4, 0, 4, 1, 9, 5},
        {"set_range inside", 0, 1, 0, 4, 4, 4},
        {"set_range over the end", 0, 1, 3, 4, 11, 7},
        {"insert needing room", 4, 2, 1, 2, 8, 6},
        {"insert that fits", 2, 2, 0, 2, 4, 4},
        {"insert at the count", 4, 2, 4, 1, 7, 5},
    };
    for (const Case& c : cases) {
        ArryHeader* a = numbers(c.start_count, 4);
        // Only capacity and count are checked, so the values do not matter.
        std::vector<int32_t> src(static_cast<size_t>(c.n), -1);
        int r = c.op == 0   ? arry_set(a, c.index, src.data())
                : c.op == 1 ? arry_set_range(a, c.index, src.data(), c.n)
                            : arry_insert(a, c.index, src.data(), c.n);
        EXPECT_EQ(r, 0) << c.what;
        EXPECT_EQ(arry_info(a, ARRY_INFO_CAPACITY), c.want_capacity) << c.what;
        EXPECT_EQ(arry_count(a), c.want_count) << c.what;
        arry_destroy(a);
    }
}

TEST_F(Arry, InsertMovesTheTailAndDeleteClosesIt)
{
    ArryHeader* a = numbers(4, 4);  // 0 10 20 30
    const int32_t two[] = {1, 2};
    ASSERT_EQ(arry_insert(a, 1, two, 2), 0);
    EXPECT_EQ(values(a), (std::vector<int32_t>{0, 1, 2, 10, 20, 30}));
    ASSERT_EQ(arry_delete(a, 1, 2), 0);
    EXPECT_EQ(values(a), (std::vector<int32_t>{0, 10, 20, 30}));
    ASSERT_EQ(arry_delete(a, 3, 1), 0);  // the last element: no tail
    EXPECT_EQ(values(a), (std::vector<int32_t>{0, 10, 20}));
    arry_destroy(a);

    ArryHeader* b = numbers(10, 10);
    // A length past the end is cut to what is there: elements 2 to 9 go and two remain.
    EXPECT_EQ(arry_delete(b, 2, 100), 0);
    EXPECT_EQ(values(b), (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(arry_delete(b, 5, 1), 0);  // behind the count: nothing
    EXPECT_EQ(arry_count(b), 2);
    arry_destroy(b);
}

TEST_F(Arry, InsertBehindTheCountStaysInsideTheArray)
{
    ArryHeader* a = numbers(2, 4);
    const int32_t three[] = {7, 8, 9};
    // The count becomes index plus length, 5 + 3 = 8, not the old count plus 3. Room worked out
    // from the old count, 2 + 3 = 5, would be too little.
    ASSERT_EQ(arry_insert(a, 5, three, 3), 0);
    ASSERT_GE(arry_info(a, ARRY_INFO_CAPACITY), 8);
    EXPECT_EQ(arry_count(a), 8);
    int32_t v = 0;
    // The last of the three must have arrived at index 7.
    arry_get(a, 7, &v);
    EXPECT_EQ(v, 9);
    arry_destroy(a);
}

TEST_F(Arry, SetBehindTheCountKeepsTheGapAndGrowsWhenAsked)
{
    ArryHeader* a = numbers(1, 2);
    int32_t v = 99;
    // Index 5 on one element raises the count to 6; what the gap at 1 to 4 holds is not checked.
    ASSERT_EQ(arry_set(a, 5, &v), 0);
    EXPECT_EQ(arry_count(a), 6);
    EXPECT_EQ(values(a)[5], 99);
    EXPECT_EQ(values(a)[0], 0);
    // Growing changes the capacity to exactly the number asked for and leaves the count alone.
    EXPECT_EQ(arry_grow(a, 100), 0);
    EXPECT_EQ(arry_info(a, ARRY_INFO_CAPACITY), 100);
    EXPECT_EQ(arry_count(a), 6);
    // a capacity below the count and sizes past 2 GiB are refused unchanged
    EXPECT_EQ(arry_grow(a, 3), ARRY_ERR_NOMEM);
    // The index is a valid int32, but times 4 bytes it passes 2 GiB. A refusal leaves the capacity
    // and the elements as they were.
    EXPECT_EQ(arry_set(a, INT32_MAX - 1, &v), ARRY_ERR_NOMEM);
    EXPECT_EQ(arry_info(a, ARRY_INFO_CAPACITY), 100);
    EXPECT_EQ(values(a)[5], 99);
    arry_destroy(a);
}

TEST_F(Arry, CloneCopiesCountedElementsOnly)
{
    ArryHeader* a = numbers(3, 8);
    // Given values that differ from a fresh array's, so it shows that the clone does not take over
    // the reserved field or the comparator.
    a->reserved = 5;
    arry_set_compare(a, [](const void*, const void*) { return 0; });
    ArryHeader* c = arry_clone(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(values(c), values(a));
    EXPECT_EQ(arry_info(c, ARRY_INFO_CAPACITY), 8);
    EXPECT_EQ(arry_info(c, ARRY_INFO_TYPE), 7);
    EXPECT_EQ(c->reserved, 0);
    EXPECT_EQ(c->compare, nullptr);
    // The clone has its own storage, so clearing or destroying one does not touch the other.
    EXPECT_NE(arry_data(c), arry_data(a));
    EXPECT_EQ(arry_clear(c), 0);
    EXPECT_EQ(arry_count(c), 0);
    arry_destroy(a);
    arry_destroy(c);
}

TEST_F(Arry, FindBytewiseAndWithComparator)
{
    struct Rec {
        int32_t key;
        int32_t other;
    };
    // Two int32 leave no padding in Rec, so comparing bytes compares exactly the two fields.
    ArryHeader* a = arry_create(2, sizeof(Rec), 1);
    const Rec recs[] = {{1, 1}, {2, 5}, {2, 6}, {2, 5}};
    for (const Rec& r : recs) arry_append(a, &r);
    const Rec want{2, 5};
    // Records 1 and 3 are both {2, 5}; the first match wins.
    EXPECT_EQ(arry_find(a, nullptr, &want), 1);
    const Rec absent{3, 0};
    EXPECT_EQ(arry_find(a, nullptr, &absent), -1);
    // Gets the element first and the wanted record second; 0 means found. It ignores the key, so
    // {0, 6} finds {2, 6}.
    auto by_other = [](const void* e, const void* k) {
        return static_cast<const Rec*>(e)->other - static_cast<const Rec*>(k)->other;
    };
    const Rec other6{0, 6};
    EXPECT_EQ(arry_find(a, by_other, &other6), 2);
    // elements behind the count are not searched
    arry_delete(a, 1, 3);
    EXPECT_EQ(arry_find(a, nullptr, &want), -1);
    arry_destroy(a);
}

TEST_F(Arry, SortOrdersAscendingByItsComparator)
{
    struct Rec {
        int32_t key;
        int32_t tag;
    };
    // Capacity 1 makes the array grow while it is filled.
    ArryHeader* a = arry_create(1, sizeof(Rec), 1);
    const Rec recs[] = {{5, 0}, {3, 1}, {9, 2}, {1, 3}, {3, 4}};
    for (const Rec& r : recs) arry_append(a, &r);
    EXPECT_EQ(arry_sort(nullptr), ARRY_ERR_NULL);
    EXPECT_EQ(arry_set_compare(nullptr, nullptr), -1);
    auto by_key = [](const void* x, const void* y) {
        return static_cast<const Rec*>(x)->key - static_cast<const Rec*>(y)->key;
    };
    // The sort takes its comparator from the array, so it has to be set beforehand.
    ASSERT_EQ(arry_set_compare(a, by_key), 0);
    ASSERT_EQ(arry_sort(a), 0);
    std::vector<int32_t> keys, tags;
    for (int32_t i = 0; i < arry_count(a); ++i) {
        Rec r;
        arry_get(a, i, &r);
        keys.push_back(r.key);
        // The tag is the record's place before sorting and shows how equal keys were ordered.
        tags.push_back(r.tag);
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 3, 3, 5, 9}));
    // the exchange sort's own order for the equal keys
    EXPECT_EQ(tags, (std::vector<int32_t>{3, 1, 4, 0, 2}));
    // The module's working buffer must be given back once the sort is done.
    EXPECT_EQ(arry_get_module()->scratch_a, nullptr);
    arry_destroy(a);
}

TEST_F(Arry, StoredFormByteForByte)
{
    // A type with four different bytes shows the byte order in the file, and an element size of 3
    // shows that no padding is written.
    ArryHeader* a = arry_create(5, 3, 0x11223344);
    const uint8_t e[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(arry_set_range(a, 0, e, 3), 0);
    a->reserved = 0;  // written as it stands

    // With -1 nothing is written and the size is answered: 28 bytes of header plus 3 elements of 3
    // bytes. The two unused places of the capacity are not stored.
    EXPECT_EQ(arry_write(a, -1), 28 + 9);
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    const uint8_t lead[] = {0xEE, 0xEE};
    ASSERT_EQ(write(fileno(f), lead, 2), 2);  // arrays go at the current position
    ASSERT_EQ(arry_write(a, fileno(f)), 0);
    std::vector<uint8_t> got(64);
    // pread leaves the file position alone. The buffer is larger than the 39 bytes expected, so
    // surplus output would show up too.
    got.resize(pread(fileno(f), got.data(), got.size(), 0));
    const std::vector<uint8_t> want = {0xEE, 0xEE, 'Y', 'R', 'R', 'A', 1, 0, 0, 0, 0x44, 0x33, 0x22,
                                       0x11, 0,    0,   0,   0,   3,   0, 0, 0, 5, 0,    0,    0,
                                       3,    0,    0,   0,   1,   2,   3, 4, 5, 6, 7,    8,    9};
    EXPECT_EQ(got, want);

    // read back from just behind the lead-in bytes, then the position is
    // behind the array
    ASSERT_EQ(lseek(fileno(f), 2, SEEK_SET), 2);
    ArryHeader* b = arry_read(fileno(f));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lseek(fileno(f), 0, SEEK_CUR), off_t(want.size()));
    // Relies on the selectors being consecutive numbers from capacity to type.
    for (int sel = ARRY_INFO_CAPACITY; sel <= ARRY_INFO_TYPE; ++sel)
        EXPECT_EQ(arry_info(b, sel), arry_info(a, sel)) << "selector " << sel;
    EXPECT_EQ(std::memcmp(arry_data(b), e, 9), 0);
    fclose(f);
    arry_destroy(a);
    arry_destroy(b);

    ArryHeader* c = arry_create(3, 20, 1);
    uint8_t el[20] = {};
    for (int i = 0; i < 3; ++i) arry_append(c, el);
    // 28 + 3 * 20 = 88.
    EXPECT_EQ(arry_write(c, -1), 88);
    EXPECT_EQ(arry_read(-1), nullptr);
}

TEST_F(Arry, ReadKeepsReservedAndTakesAnyMagic)
{
    // Two elements of 2 bytes, which are the four bytes appended below.
    std::vector<uint8_t> bytes = stored_header(9, 77, 2, 4, 2);
    bytes[0] = 'X';  // the magic and version are not checked
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    int fd = memfd_with(bytes);
    ASSERT_GE(fd, 0);
    ArryHeader* a = arry_read(fd);
    ASSERT_NE(a, nullptr);
    // Reading takes the reserved field from the file, whereas a clone sets it to 0.
    EXPECT_EQ(a->reserved, 77);
    EXPECT_EQ(arry_info(a, ARRY_INFO_CAPACITY), 4);
    // The array is not destroyed here; the module's cleanup in TearDown frees it.
    EXPECT_EQ(arry_count(a), 2);
    close(fd);
}

TEST_F(Arry, ReadRefusesShortAndLyingStoredForms)
{
    std::vector<uint8_t> short_header = stored_header(1, 0, 0, 0, 4);
    // 20 of the 28 header bytes.
    short_header.resize(20);
    // The header's numbers are checked against each other and against the bytes that follow. The
    // last row claims 1 GiB of capacity, below the 2 GiB limit and with a count of 0, and is still
    // refused.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"short header", short_header},
        {"elements missing", stored_header(1, 0, 3, 3, 4)},
        {"count above capacity", stored_header(1, 0, 2, 1, 1)},
        {"negative count", stored_header(1, 0, -1, 4, 4)},
        {"zero element size", stored_header(1, 0, 0, 4, 0)},
        {"negative element size", stored_header(1, 0, 0, 4, -4)},
        {"gigabytes of elements claimed", stored_header(1, 0, 0x40000000, 0x40000000, 1)},
        {"capacity past 2 GiB", stored_header(1, 0, 0, 0x7FFFFFFF, 0x10000)},
        {"huge unused capacity", stored_header(1, 0, 0, 0x40000000, 1)},
    };
    for (const Case& c : cases) {
        int fd = memfd_with(c.bytes);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(arry_read(fd), nullptr) << c.what;
        close(fd);
    }
    // nothing half-made stays behind
    EXPECT_EQ(list_info(arry_get_module()->arrays, LIST_INFO_COUNT), 0);
}

TEST_F(Arry, ReadFromAPipe)
{
    std::vector<uint8_t> bytes = stored_header(3, 0, 2, 2, 4);
    bytes.insert(bytes.end(), {1, 0, 0, 0, 2, 0, 0, 0});
    // A pipe has no size and cannot be rewound, so reading must manage without either.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // Closing the write end lets the reader meet the end of the stream; otherwise it would wait
    // for more. The bytes were written first and fit in the pipe's buffer, so no second thread is
    // needed.
    close(p[1]);
    ArryHeader* a = arry_read(p[0]);
    close(p[0]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(values(a), (std::vector<int32_t>{1, 2}));

    // a stream that ends before its stated elements
    std::vector<uint8_t> lying = stored_header(3, 0, 1000000, 1000000, 4);
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], lying.data(), lying.size()), ssize_t(lying.size()));
    close(p[1]);
    EXPECT_EQ(arry_read(p[0]), nullptr);
    close(p[0]);
}

// Nested starts count up; only the last cleanup frees the arrays left alive.
TEST(ArryModule, ReferenceCountedLifecycle)
{
    // A cleanup without a start is refused with -1.
    EXPECT_EQ(arry_cleanup_module(), -1);
    ASSERT_EQ(arry_init_module(), 0);
    ASSERT_EQ(list_get_registry()->init_count, 1);
    ASSERT_EQ(arry_init_module(), 0);
    EXPECT_EQ(arry_get_module()->init_count, 2);
    EXPECT_EQ(list_get_registry()->init_count, 1);  // only the first start starts lists
    ArryHeader* a = arry_create(10, 4, 1);
    ArryHeader* b = arry_create(10, 4, 2);
    ASSERT_TRUE(a && b);
    // Takes back the second start only, so the arrays stay usable.
    EXPECT_EQ(arry_cleanup_module(), 0);
    EXPECT_EQ(arry_info(a, ARRY_INFO_TYPE), 1);  // still alive
    EXPECT_EQ(arry_cleanup_module(), 0);         // frees a and b (the leak checker agrees)
    EXPECT_EQ(arry_get_module(), nullptr);
    EXPECT_EQ(list_get_registry(), nullptr);
    // Without the module there is no list to enter an array in, so none is made.
    EXPECT_EQ(arry_create(1, 1, 1), nullptr);  // not started
}

// The list registry outlives the array module when another user holds it.
TEST(ArryModule, SharesTheListRegistry)
{
    // The test holds a start of its own, so the array module's start makes the count 2.
    ASSERT_EQ(list_init_module(), 0);
    ASSERT_EQ(arry_init_module(), 0);
    EXPECT_EQ(list_get_registry()->init_count, 2);
    // The one list is the array module's own, in which it keeps its arrays.
    EXPECT_EQ(list_get_registry()->list_count, 1);
    EXPECT_EQ(arry_cleanup_module(), 0);
    ASSERT_NE(list_get_registry(), nullptr);
    // The array module has removed its list but left the registry to the remaining user, whose
    // cleanup then frees it.
    EXPECT_EQ(list_get_registry()->list_count, 0);
    EXPECT_EQ(list_cleanup_module(), 0);
    EXPECT_EQ(list_get_registry(), nullptr);
}
