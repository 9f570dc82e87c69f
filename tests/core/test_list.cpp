/*
 * Exercises a two-way list whose entries carry a copied payload, together with the registry that
 * chains all living lists. Tests that use the fixture run between one list_init_module and one
 * list_cleanup_module, since list_new gives null without a registry. After changes the chain is
 * walked both ways and compared with the first, last and count that the list reports. The last
 * test works without the fixture, because it counts the starts and cleanups itself.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names have at most three characters, as the fourth byte is for the terminator.
struct Item {
    int32_t key;
    char name[4];
};

// Only the sign of the difference matters. Subtracting works while the difference fits an int, as
// it does for the small keys used here.
int ascending(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}
// Equal keys must give 0, or the case with two entries of priority 100 would not test a tie.
int descending(const void* a, const void* b)
{
    int ka = static_cast<const Item*>(a)->key, kb = static_cast<const Item*>(b)->key;
    return ka > kb ? -1 : ka < kb ? 1 : 0;
}

class List : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(list_init_module(), 0); }
    // Cleanup must succeed and leave no registry. A test that started the module once more than it
    // cleaned up would fail here.
    void TearDown() override
    {
        EXPECT_EQ(list_cleanup_module(), 0);
        EXPECT_EQ(list_get_registry(), nullptr);
    }

    // list_append copies the payload, so the items may be temporaries that are gone when the call
    // to make ends.
    static ListHeader* make(std::initializer_list<Item> items)
    {
        ListHeader* l = list_new(sizeof(Item));
        for (const Item& i : items) list_append(l, &i);
        return l;
    }
    // The names in list order, checked against the backward walk and the
    // list's own first, last and count.
    static std::string names(const ListHeader* l)
    {
        std::string fwd, back;
        int n = 0;
        // At each step the entry without a successor must be the one the list calls its last, and
        // the other way round. This catches an end pointer that was not moved.
        for (ListEntry* e = list_first(l); e; e = list_next(e), ++n) {
            fwd += static_cast<const Item*>(list_payload(e))->name;
            fwd += ' ';
            EXPECT_EQ(list_next(e) == nullptr, e == list_last(l));
        }
        for (ListEntry* e = list_last(l); e; e = list_prev(e)) {
            // Names are put in at the front, so the backward walk yields the same text as the
            // forward one.
            back.insert(0, std::string(static_cast<const Item*>(list_payload(e))->name) + ' ');
            EXPECT_EQ(list_prev(e) == nullptr, e == list_first(l));
        }
        EXPECT_EQ(fwd, back) << "the links disagree";
        EXPECT_EQ(list_info(l, LIST_INFO_COUNT), n);
        if (!fwd.empty()) fwd.pop_back();
        return fwd;
    }
};

}  // namespace

TEST_F(List, AppendInsertRemoveKeepTheLinks)
{
    ListHeader* l = make({{1, "a"}, {2, "b"}});
    EXPECT_EQ(list_info(l, LIST_INFO_PAYLOAD_SIZE), int(sizeof(Item)));
    // 3 is no known question here and is answered with 0.
    EXPECT_EQ(list_info(l, 3), 0);
    Item c{3, "c"};
    // Inserting behind the last entry has to move the list's end pointer; the insert behind the
    // first one below must leave it alone.
    ListEntry* ec = list_insert_after(l, list_last(l), &c, 0);
    EXPECT_EQ(list_last(l), ec);
    Item x{9, "x"};
    list_insert_after(l, list_first(l), &x, 0);
    EXPECT_EQ(names(l), "a x b c");
    // Both ends are removed first, which turns a x b c into x b. The two removals after that empty
    // the list, the second one taking the entry that is first and last at once.
    list_remove(l, list_first(l));
    list_remove(l, list_last(l));
    EXPECT_EQ(names(l), "x b");
    list_remove(l, list_first(l));
    list_remove(l, list_first(l));
    EXPECT_EQ(names(l), "");
    EXPECT_EQ(list_first(l), nullptr);
    EXPECT_EQ(list_last(l), nullptr);
    list_free(l);
}

TEST_F(List, EntriesAreZeroFilledAndMayBeLongerThanThePayload)
{
    ListHeader* l = list_new(8);
    // Without a payload to copy, the entry must come back with its eight bytes at zero.
    ListEntry* e = list_append(l, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<uint8_t*>(list_payload(e))[i], 0);
    const char text[] = "a longer payload";
    // The text takes 17 bytes with its terminator in a list made for 8, so the size belongs to the
    // entry and not to the list.
    ListEntry* t = list_append_sized(l, text, sizeof text);
    EXPECT_STREQ(static_cast<const char*>(list_payload(t)), text);
    // list_entry_of is the way back from a payload to its entry, also for an entry longer than
    // usual.
    EXPECT_EQ(list_entry_of(list_payload(t)), t);
    list_free(l);
}

TEST_F(List, SortOrders)
{
    // The sort exchanges entries and does not keep the order of equal ones. In the last case A1
    // and D change places, giving D B C A1, and then C and A1 do, giving D B A1 C.
    struct Case {
        const char* what;
        std::vector<Item> items;
        ListCompare cmp;
        const char* want;
    } cases[] = {
        {"empty", {}, ascending, ""},
        {"one entry", {{5, "a"}}, ascending, "a"},
        {"ascending", {{5, "e"}, {3, "c"}, {9, "i"}, {1, "a"}}, ascending, "a c e i"},
        {"neighbours only", {{2, "b"}, {1, "a"}}, ascending, "a b"},
        {"already sorted", {{1, "a"}, {2, "b"}, {3, "c"}}, ascending, "a b c"},
        {"reversed", {{4, "d"}, {3, "c"}, {2, "b"}, {1, "a"}}, ascending, "a b c d"},
        // equal priorities: the exchange with D moves A1 behind B
        {"descending priority", {{100, "A1"}, {100, "B"}, {50, "C"}, {200, "D"}}, descending, "D B A1 C"},
    };
    for (const Case& c : cases) {
        ListHeader* l = list_new(sizeof(Item));
        // The entries are remembered in the order they were added, so that after sorting each can
        // be checked against the item it was made from.
        std::vector<ListEntry*> handles;
        for (const Item& i : c.items) handles.push_back(list_append(l, &i));
        // The order belongs to the list and has to be set before list_sort, which takes no
        // comparison of its own.
        ASSERT_EQ(list_set_compare(l, c.cmp), 0);
        EXPECT_EQ(list_sort(l), 0) << c.what;
        EXPECT_EQ(names(l), c.want) << c.what;
        // entries are relinked, not copied: handles still hold their payload
        for (size_t k = 0; k < handles.size(); ++k)
            EXPECT_EQ(static_cast<const Item*>(list_payload(handles[k]))->key, c.items[k].key);
        list_free(l);
    }
    EXPECT_EQ(list_set_compare(nullptr, ascending), -1);
}

TEST_F(List, FindWalksFromTheFirst)
{
    ListHeader* l = make({{1, "a"}, {2, "b"}, {2, "c"}});
    // The payload comes first and the key second, and 0 means a match. Two entries have the key 2,
    // and the earlier one, b, must be found.
    auto by_key = [](const void* p, const void* k) {
        return static_cast<const Item*>(p)->key == *static_cast<const int*>(k) ? 0 : 1;
    };
    int two = 2, seven = 7;
    ListEntry* e = list_find(l, by_key, &two);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(static_cast<const Item*>(list_payload(e))->name, "b");
    EXPECT_EQ(list_find(l, by_key, &seven), nullptr);
    list_free(l);
}

TEST_F(List, RegistryKeepsOldestAndNewest)
{
    ListRegistry* r = list_get_registry();
    ListHeader* a = list_new(4);
    ListHeader* b = list_new(4);
    ListHeader* c = list_new(4);
    EXPECT_EQ(r->list_count, 3);
    EXPECT_EQ(r->oldest, a);
    EXPECT_EQ(r->newest, c);
    // Freeing the oldest and then the newest list tests both ends of the chain. The neighbour that
    // moves up must lose its link to the freed list, or the registry would lead to dead memory.
    EXPECT_EQ(list_free(a), 0);
    EXPECT_EQ(r->oldest, b);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(list_free(c), 0);
    EXPECT_EQ(r->newest, b);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(r->list_count, 1);
    EXPECT_EQ(list_free(nullptr), -1);
    // The last list is oldest and newest at once, so freeing it must clear both pointers.
    list_free(b);
    EXPECT_EQ(r->oldest, nullptr);
    EXPECT_EQ(r->newest, nullptr);
    EXPECT_EQ(r->list_count, 0);
}

// Nested starts only count; the last cleanup frees the lists still alive
// (the leak checker of the sanitize build sees the rest).
TEST(ListModule, ReferenceCountedLifecycle)
{
    // A cleanup without a start is refused, and so is the one at the end, after the count has gone
    // back to zero.
    EXPECT_EQ(list_cleanup_module(), -1);
    EXPECT_EQ(list_new(4), nullptr);  // no registry yet
    ASSERT_EQ(list_init_module(), 0);
    ASSERT_EQ(list_init_module(), 0);
    EXPECT_EQ(list_get_registry()->init_count, 2);
    ListHeader* l = list_new(4);
    int v = 5;
    list_append(l, &v);
    list_append(l, &v);
    // The count falls from 2 to 1 and nothing is freed, so the list can still be asked for its two
    // entries.
    EXPECT_EQ(list_cleanup_module(), 0);
    EXPECT_EQ(list_info(l, LIST_INFO_COUNT), 2);  // still alive
    // This cleanup brings the count to zero and frees the list with its entries. The pointer l is
    // dead from here on, so there is no list_free for it.
    EXPECT_EQ(list_cleanup_module(), 0);
    EXPECT_EQ(list_get_registry(), nullptr);
    EXPECT_EQ(list_cleanup_module(), -1);
}
