// The links of two-way lists kept by their owner's two end pointers.
#include "core/dlink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Node {
    char name;
    Node* prev = nullptr;
    Node* next = nullptr;
};

// Four nodes a..d, the first `count` of them linked in order.
struct Chain {
    Node n[4] = {{'a'}, {'b'}, {'c'}, {'d'}};
    Node* first = nullptr;
    Node* last = nullptr;
    explicit Chain(int count)
    {
        for (int i = 0; i < count; ++i) dlink_insert_before(first, last, &n[i], nullptr);
    }
    Node* at(char c) { return c ? &n[c - 'a'] : nullptr; }
    // The names forward; empty, with a failure, when the backward walk or
    // the end pointers disagree with it.
    std::string names() const
    {
        std::string fwd, back;
        for (const Node* p = first; p; p = p->next) fwd += p->name;
        for (const Node* p = last; p; p = p->prev) back.insert(back.begin(), p->name);
        EXPECT_EQ(fwd, back) << "the links disagree";
        EXPECT_EQ(first == nullptr, last == nullptr);
        return fwd;
    }
};

}  // namespace

TEST(DLink, InsertAndRemoveKeepBothDirectionsAndTheEnds)
{
    const struct {
        const char* what;
        int linked;   // a.. linked before the step
        bool insert;  // inserted, else removed
        char node;    // the node inserted or removed
        char before;  // inserted before it (0: at the end)
        const char* expected;
    } cases[] = {
        {"into an empty list", 0, true, 'a', 0, "a"},
        {"at the end", 2, true, 'c', 0, "abc"},
        {"at the start", 2, true, 'c', 'a', "cab"},
        {"between two", 2, true, 'c', 'b', "acb"},
        {"the only one out", 1, false, 'a', 0, ""},
        {"the first out", 3, false, 'a', 0, "bc"},
        {"the last out", 3, false, 'c', 0, "ab"},
        {"a middle one out", 3, false, 'b', 0, "ac"},
        // A node in no list moves neither end.
        {"an unlinked one out", 2, false, 'd', 0, "ab"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Chain c(k.linked);
        if (k.insert)
            dlink_insert_before(c.first, c.last, c.at(k.node), c.at(k.before));
        else
            dlink_remove(c.first, c.last, c.at(k.node));
        EXPECT_EQ(c.names(), k.expected);
    }
}
