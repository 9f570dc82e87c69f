// Module data blocks: slots, copies and the stored form read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "document/moddata.h"
#include "platform/os/bytes.h"

namespace {

// A temporary file open for reading and writing, removed at the end.
struct TempFd {
    // The tests use f for its descriptor alone: data moves through read, write, pread and lseek on
    // fd(), so no stdio buffer comes between them and the file. Closing f in the destructor also
    // deletes the file, as tmpfile promises.
    FILE* f = std::tmpfile();
    int fd() const { return fileno(f); }
    ~TempFd() { std::fclose(f); }

    std::vector<uint8_t> bytes() const
    {
        // Seeking to the end yields the size but leaves the file offset there. The pread below
        // does not move it back, so a test that reads the file after bytes() has to call rewind()
        // first.
        const off_t end = lseek(fd(), 0, SEEK_END);
        std::vector<uint8_t> out(static_cast<size_t>(end));
        EXPECT_EQ(pread(fd(), out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
        return out;
    }
    void rewind() const { lseek(fd(), 0, SEEK_SET); }
    void put(const std::vector<uint8_t>& data) const
    {
        ASSERT_EQ(write(fd(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
        rewind();
    }
};

// Stores the text without its terminating zero, so "abc" gives a block of size 3. A failing ASSERT
// leaves this helper alone; the calling test goes on.
void fill(ModuleDataList* list, int index, int32_t value, const char* text)
{
    ModuleDataItem* item = &list->items[index];
    item->value = value;
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    ASSERT_EQ(module_data_alloc(item, n), 0);
    std::memcpy(item->data, text, static_cast<size_t>(n));
}

TEST(ModuleData, SlotsAreReusedAndGrowByTwo)
{
    ModuleDataList* list = nullptr;
    EXPECT_EQ(module_data_find(list, 5), -1);
    EXPECT_EQ(module_data_add(&list, 0x10000001), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 2);
    EXPECT_EQ(module_data_add(&list, 0x10000002), 1);
    EXPECT_EQ(module_data_add(&list, 0x10000003), 2);
    EXPECT_EQ(list->capacity, 4);
    EXPECT_EQ(list->count, 3);
    // Gives slot 0 a block before it is removed, so that the checks below show the pointer and the
    // size being reset rather than values that were empty from the start.
    fill(list, 0, 1, "abc");

    // A removed slot is taken again by the next block.
    EXPECT_EQ(module_data_remove(list, 0), 0);
    EXPECT_EQ(list->items[0].owner, 0);
    EXPECT_EQ(list->items[0].data, nullptr);
    EXPECT_EQ(module_data_find(list, 0x10000001), -1);
    EXPECT_EQ(module_data_add(&list, 0x10000009), 0);
    EXPECT_EQ(list->items[0].size, 0);
    // Taking slot 0 again does not raise the count: it stays at 3, and the block of the third
    // owner keeps index 2.
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(module_data_find(list, 0x10000003), 2);

    // Allocation replaces the block; freeing the block keeps the slot.
    fill(list, 2, 7, "xy");
    EXPECT_EQ(list->items[2].size, 2);
    EXPECT_EQ(module_data_free_block(&list->items[2]), 0);
    EXPECT_EQ(list->items[2].size, 0);
    EXPECT_EQ(list->items[2].owner, 0x10000003);
    EXPECT_EQ(module_data_alloc(&list->items[2], -1), -1);

    // Freeing the list also nulls the caller's pointer, which is why a second call on the same
    // variable is answered with 0.
    EXPECT_EQ(module_data_free_all(&list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(module_data_free_all(&list), 0);
}

TEST(ModuleData, CopyIsDenseAndDeep)
{
    EXPECT_EQ(module_data_copy(nullptr), nullptr);
    ModuleDataList* list = nullptr;
    module_data_add(&list, 11);
    module_data_add(&list, 12);
    module_data_add(&list, 13);
    fill(list, 0, 100, "first");
    fill(list, 2, 300, "third");
    // Leaves a hole in the middle, so the copy has to close it: source index 2 becomes index 1 in
    // the copy.
    module_data_remove(list, 1);

    ModuleDataList* copy = module_data_copy(list);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 2);
    EXPECT_EQ(copy->items[0].owner, 11);
    EXPECT_EQ(copy->items[1].owner, 13);
    EXPECT_EQ(copy->items[1].value, 300);
    ASSERT_EQ(copy->items[1].size, 5);
    EXPECT_NE(copy->items[1].data, list->items[2].data);
    EXPECT_EQ(std::memcmp(copy->items[1].data, "third", 5), 0);
    // The source goes first, and the copy is read afterwards; a block shared by both lists would
    // be gone by then.
    module_data_free_all(&list);
    EXPECT_EQ(std::memcmp(copy->items[0].data, "first", 5), 0);
    module_data_free_all(&copy);

    // A list of free slots only copies to nothing.
    module_data_add(&list, 4);
    module_data_remove(list, 0);
    EXPECT_EQ(module_data_copy(list), nullptr);
    module_data_free_all(&list);
}

TEST(ModuleData, StoredFormByteForByte)
{
    TempFd none;
    EXPECT_EQ(module_data_write(none.fd(), nullptr), 0);
    // A null list still writes the end mark of sixteen zero bytes, and reading that back gives a
    // null list again.
    EXPECT_EQ(none.bytes(), std::vector<uint8_t>(16, 0));
    none.rewind();
    EXPECT_EQ(module_data_read(none.fd()), nullptr);

    ModuleDataList* list = nullptr;
    module_data_add(&list, 0x10000020);
    module_data_add(&list, 0x10000021);
    module_data_add(&list, 0x10000022);
    module_data_add(&list, 0x10000023);
    fill(list, 0, -2, "AB");
    fill(list, 1, 9, "gone");
    list->items[2].value = 0x01020304;  // no data: head alone
    fill(list, 3, 5, "xyz");
    module_data_remove(list, 1);

    TempFd t;
    EXPECT_EQ(module_data_write(t.fd(), list), 0);
    // Each block is a head of 16 bytes, namely owner, value and size as little-endian 32-bit
    // numbers and four zero bytes, followed by its data without padding. Value -2 appears as FE FF
    // FF FF. The removed block is left out, so the total is 18 + 16 + 19 bytes plus the end mark
    // of 16, which makes 69.
    const std::vector<uint8_t> expect = {
        0x20, 0, 0, 0x10, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0,    0, 0, 0,    0, 'A', 'B', 0x22, 0, 0, 0x10, 4,
        3,    2, 1, 0,    0,    0,    0,    0,    0, 0, 0, 0x23, 0, 0, 0x10, 5, 0,   0,   0,    3, 0, 0,    0,
        0,    0, 0, 0,    'x',  'y',  'z',  0,    0, 0, 0, 0,    0, 0, 0,    0, 0,   0,   0,    0, 0, 0,    0,
    };
    EXPECT_EQ(t.bytes(), expect);

    // Read back: the slots are dense, the blocks after the removed one move
    // down by one index, the empty block has no data.
    t.rewind();
    ModuleDataList* back = module_data_read(t.fd());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->count, 3);
    EXPECT_EQ(back->items[0].value, -2);
    EXPECT_EQ(module_data_find(back, 0x10000022), 1);
    EXPECT_EQ(back->items[1].size, 0);
    EXPECT_EQ(back->items[1].data, nullptr);
    EXPECT_EQ(back->items[1].value, 0x01020304);
    ASSERT_EQ(back->items[2].size, 3);
    EXPECT_EQ(std::memcmp(back->items[2].data, "xyz", 3), 0);
    // The reader stops right behind the end mark.
    EXPECT_EQ(lseek(t.fd(), 0, SEEK_CUR), static_cast<off_t>(expect.size()));
    module_data_free_all(&back);
    module_data_free_all(&list);
}

TEST(ModuleData, ShortAndLyingFilesEndTheReading)
{
    // Builds a stored head by hand; the last four of its 16 bytes stay zero, as in the form the
    // writer produces.
    auto head = [](int32_t owner, int32_t value, int32_t size) {
        std::vector<uint8_t> h(16, 0);
        put_le32(h.data(), static_cast<uint32_t>(owner));
        put_le32(h.data() + 4, static_cast<uint32_t>(value));
        put_le32(h.data() + 8, static_cast<uint32_t>(size));
        return h;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int expect_count;
    };
    std::vector<Case> cases;
    {
        auto d = head(7, 1, 2);
        d.push_back('o');
        d.push_back('k');
        // The size claims about two gigabytes while 40 bytes follow. The block read before it must
        // survive, hence one expected entry.
        auto h2 = head(8, 0, 0x7FFFFFF0);  // a size far beyond the file
        d.insert(d.end(), h2.begin(), h2.end());
        d.resize(d.size() + 40, 'z');
        cases.push_back({"huge size", d, 1});
    }
    {
        // Ten bytes are announced and one is there. The incomplete block is dropped as a whole, so
        // nothing is left to return.
        auto d = head(7, 1, 10);
        d.push_back('a');  // data cut short
        cases.push_back({"short data", d, 0});
    }
    {
        auto d = head(7, 1, -5);
        d.resize(d.size() + 32, 0);
        cases.push_back({"negative size", d, 0});
    }
    {
        // Nine of the sixteen bytes of the end mark are present; the complete block in front of it
        // still counts.
        auto d = head(7, 1, 0);
        d.resize(d.size() + 9, 0);  // end mark cut short
        cases.push_back({"short end mark", d, 1});
    }
    {
        auto d = head(7, 1, 0);
        auto h2 = head(7, 2, 0);  // the same owner twice gets two slots
        d.insert(d.end(), h2.begin(), h2.end());
        d.resize(d.size() + 16, 0);
        cases.push_back({"owner twice", d, 2});
    }
    for (const Case& c : cases) {
        // Through a file, where the reader knows what is left, and through a
        // pipe, where it does not.
        for (int through_pipe = 0; through_pipe < 2; ++through_pipe) {
            TempFd t;
            int p[2] = {-1, -1};
            int fd;
            if (through_pipe) {
                ASSERT_EQ(pipe(p), 0);
                // The whole case is written before anyone reads. The longest one has 74 bytes,
                // which a pipe takes without blocking.
                ASSERT_EQ(write(p[1], c.data.data(), c.data.size()), static_cast<ssize_t>(c.data.size()));
                // With the write end closed the reader meets the end of the data; left open, it
                // would wait for more on the short cases.
                close(p[1]);
                fd = p[0];
            } else {
                t.put(c.data);
                fd = t.fd();
            }
            ModuleDataList* list = module_data_read(fd);
            // A null list stands for no entries, which is the expected result of the cases with
            // count 0.
            const int n = list ? list->count : 0;
            EXPECT_EQ(n, c.expect_count) << c.what << (through_pipe ? " (pipe)" : "");
            for (int i = 0; i < n; ++i) EXPECT_EQ(list->items[i].size == 0, list->items[i].data == nullptr) << c.what;
            module_data_free_all(&list);
            if (through_pipe) close(p[0]);
        }
    }
}

}  // namespace
