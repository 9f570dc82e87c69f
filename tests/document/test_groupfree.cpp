// Freeing groups with their members: a table of group shapes (flat,
// nested two and three deep and after a member, partly freed before, side
// by side, groups sharing an id, a group whose id another object carries
// too) freed by closing the document and by freeing a member with the rest
// of its chain from a group that lives on, each with and without the find
// index, and linked anew as reading links them. Run
// under AddressSanitizer, a freed object reached through a chain stops the
// test; what is left must be the chains that linking anew would give.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/ui_session.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/group.h"
#include "document/object.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"

using ui_test::UiSession;

namespace {

std::vector<DocObject*> listed(DocContext* doc)
{
    std::vector<DocObject*> v;
    for (DocObject* o = doc->first_object; o; o = o->next) v.push_back(o);
    return v;
}

// Every group's chain as linking it anew gives it: the first group of an id
// holds the listed members naming it in list order, linked both ways; a
// later group of the same id holds none. No chain reaches an object that
// is not listed (checked before anything is read through it).
void expect_chains_sound(DocContext* doc, const std::string& what)
{
    const std::vector<DocObject*> all = listed(doc);
    const std::set<DocObject*> live(all.begin(), all.end());
    std::set<int32_t> ids_seen;
    for (DocObject* g : all) {
        if (g->type != OBJ_GROUP) continue;
        const bool holder = ids_seen.insert(g->id).second;
        std::vector<DocObject*> want;
        for (DocObject* o : all)
            if (holder && o != g && o->group_id == g->id && (o->flags & OBJF_MEMBER)) want.push_back(o);
        std::vector<DocObject*> got;
        DocObject* prev = nullptr;
        for (DocObject* m = g->tail.group.first_member; m; m = m->chain_next) {
            ASSERT_TRUE(live.count(m)) << what << ": group " << g->id << " holds an object that is gone";
            ASSERT_LE(got.size(), all.size()) << what << ": chain of group " << g->id << " loops";
            EXPECT_EQ(m->chain_prev, prev) << what << ": group " << g->id;
            got.push_back(m);
            prev = m;
        }
        EXPECT_EQ(got, want) << what << ": group " << g->id;
        EXPECT_EQ(g->tail.group.last_member, prev) << what << ": group " << g->id;
        EXPECT_EQ(g->tail.group.member_count, int32_t(got.size())) << what << ": group " << g->id;
    }
    EXPECT_EQ(doc->object_count, int32_t(all.size())) << what;
}

// A group of the objects (they become its members), linked.
DocObject* group(DocContext* d, std::vector<DocObject*> members)
{
    DocObject* g = obj_create(d, OBJ_GROUP);
    for (DocObject* m : members) {
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    g->width = g->height = g->tail.group.ref_width = g->tail.group.ref_height = 10;
    grp_link_members(d, g);
    return g;
}

// What a shape hands to the test: a member of a group that lives on, from
// which the rest of its chain is freed, and the objects that go with it.
struct Built {
    DocObject* member = nullptr;
    std::vector<DocObject*> going;  // member, the chain after it and their members
};

class GroupFree : public UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        sub_ = bus_subscribe(on_object, MSG_CLASS_OBJECT, 100, reinterpret_cast<intptr_t>(this));
        ASSERT_NE(sub_, nullptr);
    }
    void TearDown() override
    {
        bus_unsubscribe(sub_);
        UiSession::TearDown();
    }

    static int on_object(uint32_t code, void* data, intptr_t user)
    {
        if (code != OBJ_MSG_DELETING) return 0;
        auto* self = reinterpret_cast<GroupFree*>(user);
        self->deleted.push_back(static_cast<ObjMsgRecord*>(data)->obj);
        return 0;
    }

    DocContext* hidden_doc()
    {
        DocContext* d = docwin_create(nullptr, DOC_HIDDEN | DOC_NO_LAYOUT);
        EXPECT_NE(d, nullptr);
        return d;
    }

    std::vector<DocObject*> deleted;
    BusSubscriber* sub_ = nullptr;
};

struct Shape {
    const char* name;
    std::function<Built(DocContext*)> build;
};

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> table = {
        {"flat group",
         [](DocContext* d) {
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_TEXT);
             DocObject* c = obj_create(d, OBJ_BITMAP);
             DocObject* e = obj_create(d, OBJ_FRAME);
             group(d, {a, b, c, e});
             return Built{b, {b, c, e}};
         }},
        {"nested two deep",
         [](DocContext* d) {
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             DocObject* inner = group(d, {a, b});
             DocObject* c = obj_create(d, OBJ_TEXT);
             DocObject* e = obj_create(d, OBJ_FRAME);
             group(d, {inner, c, e});
             // From the inner group on: it goes with its members.
             return Built{inner, {inner, a, b, c, e}};
         }},
        {"nested after a member",
         [](DocContext* d) {
             DocObject* c = obj_create(d, OBJ_TEXT);  // before the inner group in the list
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             DocObject* inner = group(d, {a, b});
             DocObject* e = obj_create(d, OBJ_FRAME);
             group(d, {c, inner, e});
             return Built{inner, {inner, a, b, e}};
         }},
        {"nested three deep",
         [](DocContext* d) {
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             DocObject* third = group(d, {a, b});
             DocObject* c = obj_create(d, OBJ_FRAME);
             DocObject* second = group(d, {c, third});
             DocObject* e = obj_create(d, OBJ_FRAME);
             group(d, {second, e});
             // The middle group's chain in list order is third, c: from the
             // innermost group on, both go (the innermost with its members);
             // the middle and the outer group live on.
             return Built{third, {third, a, b, c}};
         }},
        {"members partly freed before",
         [](DocContext* d) {
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             DocObject* c = obj_create(d, OBJ_FRAME);
             DocObject* e = obj_create(d, OBJ_FRAME);
             DocObject* f = obj_create(d, OBJ_FRAME);
             DocObject* g = group(d, {a, b, c, e, f});
             obj_unlink_free(d, b, 0, 0);  // leaves the chain alone
             obj_unlink_free(d, f, 0, 1);  // the end of the chain
             EXPECT_EQ(g->tail.group.member_count, 3);
             return Built{c, {c, e}};
         }},
        {"groups side by side",
         [](DocContext* d) {
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             group(d, {a, b});
             obj_create(d, OBJ_TEXT);  // loose
             DocObject* c = obj_create(d, OBJ_FRAME);
             DocObject* e = obj_create(d, OBJ_FRAME);
             DocObject* f = obj_create(d, OBJ_FRAME);
             group(d, {c, e, f});
             DocObject* h = obj_create(d, OBJ_FRAME);
             group(d, {h});
             return Built{e, {e, f}};
         }},
        {"groups sharing an id",
         [](DocContext* d) {
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             DocObject* first = group(d, {a, b});
             // Two more groups of the same id (a damaged document), linked
             // after it and all at once: the first holds the members.
             DocObject* second = obj_create(d, OBJ_GROUP);
             DocObject* third = obj_create(d, OBJ_GROUP);
             second->id = third->id = first->id;
             grp_link_members(d, second);
             grp_link_all(d);
             EXPECT_EQ(first->tail.group.member_count, 2);
             EXPECT_EQ(second->tail.group.first_member, nullptr);
             EXPECT_EQ(third->tail.group.first_member, nullptr);
             return Built{a, {a, b}};
         }},
        {"group whose id another object carries",
         [](DocContext* d) {
             DocObject* other = obj_create(d, OBJ_FRAME);  // before the group in the list
             DocObject* a = obj_create(d, OBJ_FRAME);
             DocObject* b = obj_create(d, OBJ_FRAME);
             DocObject* c = obj_create(d, OBJ_FRAME);
             DocObject* g = group(d, {a, b, c});
             other->id = g->id;
             return Built{b, {b, c}};
         }},
    };
    return table;
}

// Closing the document frees every object once and reads none that is
// gone; the chains are sound up to the close.
TEST_F(GroupFree, ClosingTheDocumentFreesEveryShapeOnce)
{
    for (const bool indexed : {false, true}) {
        for (const Shape& s : shapes()) {
            const std::string what = std::string(s.name) + (indexed ? ", find index" : "");
            DocContext* d = hidden_doc();
            ASSERT_NE(d, nullptr);
            s.build(d);
            expect_chains_sound(d, what);
            const std::vector<DocObject*> all = listed(d);
            deleted.clear();
            {
                ObjFindIndex ids(indexed ? d : nullptr);
                docwin_destroy(d);
            }
            std::multiset<DocObject*> once(deleted.begin(), deleted.end());
            EXPECT_EQ(once, std::multiset<DocObject*>(all.begin(), all.end())) << what;
        }
    }
}

// Freeing a member with the rest of its chain takes exactly those objects
// (and a group among them its members) and relinks the group that lives
// on; the other chains stay as they were. Closing afterwards is sound.
TEST_F(GroupFree, FreeingTheRestOfAChainRelinksTheGroupThatLivesOn)
{
    for (const bool indexed : {false, true}) {
        for (const Shape& s : shapes()) {
            const std::string what = std::string(s.name) + (indexed ? ", find index" : "");
            DocContext* d = hidden_doc();
            ASSERT_NE(d, nullptr);
            const Built b = s.build(d);
            ASSERT_NE(b.member, nullptr) << what;
            const std::vector<DocObject*> before = listed(d);
            deleted.clear();
            {
                ObjFindIndex ids(indexed ? d : nullptr);
                obj_unlink_free(d, b.member, 0, 1);
            }
            EXPECT_EQ(std::multiset<DocObject*>(deleted.begin(), deleted.end()),
                      std::multiset<DocObject*>(b.going.begin(), b.going.end()))
                << what;
            std::vector<DocObject*> want;
            const std::set<DocObject*> going(b.going.begin(), b.going.end());
            for (DocObject* o : before)
                if (!going.count(o)) want.push_back(o);
            EXPECT_EQ(listed(d), want) << what;
            expect_chains_sound(d, what);
            docwin_destroy(d);
        }
    }
}

// Linking every group anew, as reading a document does, gives each shape
// sound chains: a group that is a member keeps its place in the chain of
// the group it belongs to.
TEST_F(GroupFree, LinkingAllGroupsAnewGivesSoundChains)
{
    for (const Shape& s : shapes()) {
        DocContext* d = hidden_doc();
        ASSERT_NE(d, nullptr);
        s.build(d);
        grp_link_all(d);
        expect_chains_sound(d, std::string(s.name) + ", linked anew");
        docwin_destroy(d);
    }
}

// A group that is a member, after a sibling in its group's chain, freed
// alone once the document is linked anew (as the reader drops an empty
// group after linking): its group's chain goes on behind it, and closing
// the document afterwards reads none that is gone (once the linking lost
// the group's link back and the sibling kept a link to it).
TEST_F(GroupFree, AGroupMemberFreedAloneAfterLinkingLeavesItsChainSound)
{
    for (const bool empty : {true, false}) {
        const std::string what = empty ? "an empty group" : "a group with members";
        DocContext* d = hidden_doc();
        ASSERT_NE(d, nullptr);
        DocObject* c = obj_create(d, OBJ_TEXT);
        std::vector<DocObject*> inside;
        if (!empty) inside = {obj_create(d, OBJ_FRAME), obj_create(d, OBJ_FRAME)};
        DocObject* inner = group(d, inside);
        DocObject* e = obj_create(d, OBJ_FRAME);
        group(d, {c, inner, e});
        grp_link_all(d);
        expect_chains_sound(d, what + ", linked anew");
        obj_unlink_free(d, inner, 0, 0);
        expect_chains_sound(d, what + " freed");
        docwin_destroy(d);
    }
}

}  // namespace
