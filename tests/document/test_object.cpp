// Document objects: creation with defaults, ids, lookup, the walk, freeing
// with selection, groups and pairs, deep copies, locking, and the object
// events reaching subscribers on the bus.
#include <gtest/gtest.h>
#include "tests/support/files.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/arry.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/object.h"
#include "text/text.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "render/vcache.h"
#include "ui/doccontext.h"

namespace {

// What one bus message said, copied out of its record so that a test can look at it later. For a
// deleted object, obj serves for comparison alone, because the object is gone by the time the test
// checks; its type is therefore kept separately, and is -1 when the message named no object.
struct Event {
    uint32_t code;
    DocContext* doc;
    DocObject* obj;
    DocObject* source;  // OBJ_MSG_CLONED only
    int32_t type;       // the object's type when the event came
};

// Subscriber callback: user carries the address of the fixture's event vector. The code decides
// which record data points to, so it has to be tested before the cast; a clone message has its own
// record with a source object, other messages of the class use the common one.
int record_event(uint32_t code, void* data, intptr_t user)
{
    auto* events = reinterpret_cast<std::vector<Event>*>(user);
    Event e{code, nullptr, nullptr, nullptr, -1};
    if (code == OBJ_MSG_CLONED) {
        auto* rec = static_cast<ObjCloneRecord*>(data);
        EXPECT_EQ(rec->tag, 0x4715);
        EXPECT_EQ(rec->size, 96);
        e.doc = rec->doc;
        e.obj = rec->obj;
        e.source = rec->source;
    } else {
        auto* rec = static_cast<ObjMsgRecord*>(data);
        EXPECT_EQ(rec->tag, 0x4701);
        EXPECT_EQ(rec->size, static_cast<int>(sizeof(ObjMsgRecord)));
        e.doc = rec->doc;
        e.obj = rec->obj;
    }
    // Read here, while the object still exists, since a deletion message is followed by the
    // freeing of the object.
    if (e.obj) e.type = e.obj->type;
    events->push_back(e);
    return 0;
}

// Gives a test one empty document and a log of the object messages sent while it runs. SetUp
// starts the modules before subscribing, and TearDown goes the other way round, so a test need not
// free what it leaves in doc. Other documents that a test creates are its own to free.
class ObjectTest : public ::testing::Test {
  protected:
    DocRecord doc{};
    std::vector<Event> events;
    BusSubscriber* sub = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        setup_doc(doc);
        // The callback gets the address of the events member, which lives as long as the fixture
        // and so outlasts the subscription ended in TearDown.
        sub = bus_subscribe(record_event, MSG_CLASS_OBJECT, 100, reinterpret_cast<intptr_t>(&events));
        ASSERT_NE(sub, nullptr);
    }

    void TearDown() override
    {
        // Objects are freed while the subscription and the modules are still up, because freeing
        // sends messages and the objects may hold outlines and caches.
        free_all(doc);
        EXPECT_EQ(doc.object_count, 0);
        bus_unsubscribe(sub);
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(layr_exit(), 0);
    }

    // Gives a zeroed document the values the tests count on: the 400 by 200 page is what a new
    // frame takes as its size, and the neutral width factor of 1.0 keeps text undistorted.
    // Documents other than the fixture's need this call too.
    static void setup_doc(DocContext& d)
    {
        d.page_width = 400;
        d.page_height = 200;
        d.view_flags = VIEW_DEFAULT;
        // The pointer has to be non-null because obj_unlock refuses a document without a window,
        // answering -20.
        d.window = reinterpret_cast<WINDOW>(&d);  // stands for a window
        xform_init(&d.xform);
        d.object_defaults.width_factor = 1.0;
    }

    // Frees every object the way a closing document does: from the end of
    // the list, so that groups and pair masters go with what they carry.
    static void free_all(DocContext& d)
    {
        // The last object is fetched anew in each round, since one call may take several objects
        // along: a group its members, a pair master its partner. A pointer remembered from before
        // the call could be stale.
        while (d.last_object) {
            DocObject* o = d.last_object;
            // The last argument has two meanings. For a group, 1 frees its members as well; for a
            // member, 1 would free the rest of the member chain too, so members met on their own
            // are freed with 0.
            obj_unlink_free(&d, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
        }
        // The page object is not in the list, so the loop above does not reach it. Its view cache
        // is detached while the object is still there, then the memory is released.
        if (d.sheet_object) {
            vcache_detach(&d, d.sheet_object);
            std::free(d.sheet_object);
            d.sheet_object = nullptr;
        }
    }

    // Adds an object at the head of the selection.
    static void select(DocContext& d, DocObject* o)
    {
        // Puts o in front, so selecting a and then b gives the chain b, a. The object must not be
        // selected already, or the chain would run in a circle. Group members use the same two
        // link fields for their own chain, so selecting a member here would tear it out of its
        // group.
        o->chain_prev = nullptr;
        o->chain_next = d.current_object;
        if (d.current_object) d.current_object->chain_prev = o;
        d.current_object = o;
        d.selected_count++;
    }

    // A group made of the given objects, as the group command leaves it.
    DocObject* group_of(std::vector<DocObject*> members)
    {
        // The group is created after its members and so stands behind them in the list, which lets
        // free_all meet the group first. Nested groups are built from the inside out for the same
        // reason.
        DocObject* g = obj_create(&doc, OBJ_GROUP);
        for (DocObject* m : members) {
            m->flags |= OBJF_MEMBER;
            m->group_id = g->id;
        }
        // Reference size and actual size are set to the same 10 by 10, so the group does not scale
        // its members.
        g->tail.group.ref_width = 10;
        g->tail.group.ref_height = 10;
        g->width = 10;
        g->height = 10;
        // The call receives no member list, so it has to find the members by the flag and the
        // group id set above; linking earlier would give an empty group.
        grp_link_members(&doc, g);
        return g;
    }

    // A linked pair: master (path) drawing a hidden partner (text).
    static void link_pair(DocObject* master, DocObject* partner, uint32_t master_flag)
    {
        master->flags |= master_flag;
        // The partner's kind follows from the master's: OBJF_ONPATH is answered by OBJF_PATH, any
        // other master flag by OBJF_FITSHAPE. The pointers and ids are then set on both sides,
        // since freeing and copying may start from either object.
        partner->flags |= OBJF_HIDDEN | (master_flag == OBJF_ONPATH ? OBJF_PATH : OBJF_FITSHAPE);
        master->partner = partner;
        master->partner_id = partner->id;
        partner->partner = master;
        partner->partner_id = master->id;
    }

    // Returns the objects in list order and checks the list on the way: the prev of each successor
    // must lead back, the final object must be last_object, and the number found must equal
    // object_count. Calling it is thus a test in itself.
    std::vector<DocObject*> list_of(DocContext& d)
    {
        std::vector<DocObject*> out;
        for (DocObject* o = d.first_object; o; o = o->next) {
            EXPECT_EQ(o->next ? o->next->prev : d.last_object, o);
            out.push_back(o);
        }
        EXPECT_EQ(static_cast<int>(out.size()), d.object_count);
        return out;
    }

    // Counts over the whole log, so tests that expect an exact number clear events just before the
    // step they examine.
    int count_events(uint32_t code) const
    {
        int n = 0;
        for (const Event& e : events) n += e.code == code;
        return n;
    }
};

TEST_F(ObjectTest, EveryTypeIsCreatedWithItsDefaults)
{
    // With the view cache on, a new logo gets an operation mask of 0, as the end of this test
    // shows. Switching it off makes the masks in the table apply.
    doc.view_flags &= ~VIEW_CACHE;
    std::strcpy(doc.object_defaults.font_name, "ARIAL");
    std::strcpy(doc.object_defaults.font_dir, "TT");
    std::strcpy(doc.object_defaults.symbol_dir, "SYM");
    doc.object_defaults.height = 12;
    doc.object_defaults.width = 30;
    doc.object_defaults.width_factor = 0.8;
    doc.object_defaults.letter_spacing = 5;
    doc.object_defaults.line_spacing = 15;
    doc.object_defaults.text_align = 2;
    doc.object_defaults.computed = 1;  // the width is computed

    // A frame takes the page size of 400 by 200. Text takes the default height 12, but its width
    // is 0 instead of 30 because computed is 1. A group starts at 0 by 0 until it has members, and
    // the other types start at 100 by 50.
    struct Case {
        int32_t type;
        uint32_t opmask;
        uint32_t flags2;
        double width, height;
    } cases[] = {
        {OBJ_FRAME, 0x4010, 0, 400, 200},     {OBJ_TEXT, 0x80000000u, 0, 0, 12},
        {OBJ_LOGO, 0x80000000u, 0, 100, 50},  {OBJ_VECTOR, 0x80000000u, 0, 100, 50},
        {OBJ_BITMAP, 0x8DDFF, 0x48, 100, 50}, {OBJ_DOCREF, 0x81C1A, 0, 100, 50},
        {OBJ_GROUP, 0x81C1A, 0, 0, 0},        {OBJ_PLUGIN, 0x5DFF, 0x8, 100, 50},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        // Cleared in each round, so that the check below proves this creation set the flag and not
        // an earlier one.
        doc.doc_flags &= ~DOC_MODIFIED;
        DocObject* o = obj_create(&doc, c.type);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->type, c.type);
        EXPECT_EQ(o->doc, &doc);
        EXPECT_EQ(o->opmask, c.opmask) << c.type;
        EXPECT_EQ(o->flags2, c.flags2) << c.type;
        EXPECT_EQ(o->width, c.width) << c.type;
        EXPECT_EQ(o->height, c.height) << c.type;
        EXPECT_GT(o->id, 0);
        EXPECT_EQ(o->color, 0x07000000u);
        EXPECT_EQ(int32_t{o->color_spec.k}, 100);  // the colour record says black too
        EXPECT_EQ(o->vref, 1);
        EXPECT_EQ(o->contour_mode, 1);
        EXPECT_EQ(o->contour_corner_limit, 1);
        EXPECT_EQ(o->contour_corner_angle, 30);
        EXPECT_EQ(o->contour_dirty, 1);
        EXPECT_EQ(o->flags, 0u);
        EXPECT_TRUE(doc.doc_flags & DOC_MODIFIED);
        EXPECT_EQ(doc.last_object, o);
        ids.push_back(o->id);
        // Calling back() on an empty vector is undefined, so a missing message has to end the test
        // here.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, OBJ_MSG_CREATED);
        EXPECT_EQ(events.back().obj, o);
        EXPECT_EQ(events.back().doc, &doc);
        EXPECT_EQ(events.back().type, c.type);
    }
    EXPECT_EQ(doc.object_count, 8);
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);  // ids grow with running time

    // New objects are appended, so the position in the list equals the row in the table above: 0
    // is the frame, 1 the text, up to 7 for the plug-in.
    auto at = [&](int i) { return list_of(doc)[static_cast<size_t>(i)]; };
    DocObject* frame = at(0);
    EXPECT_EQ(frame->tail.frame.frame_param, 1);
    DocObject* text = at(1);
    EXPECT_STREQ(text->name, "ARIAL");
    EXPECT_STREQ(text->style_name, "TT");
    EXPECT_EQ(text->width_factor, 0.8);
    EXPECT_EQ(text->tail.text.letter_spacing, 5);
    EXPECT_EQ(text->tail.text.line_spacing, 15);
    EXPECT_EQ(text->text_align, 2);
    EXPECT_EQ(text->tail.text.text, nullptr);
    EXPECT_STREQ(at(2)->style_name, "SYM");
    DocObject* vec = at(3);
    // An assertion rather than an expectation, because the next lines read the first reference. A
    // new vector object has one empty reference, marked by index -1 and an empty file name.
    ASSERT_EQ(vec->logo_ref_count, 1);
    EXPECT_EQ(vec->logo_refs[0].index, -1);
    EXPECT_EQ(vec->logo_refs[0].file[0], 0);
    DocObject* bmp = at(4);
    EXPECT_EQ(bmp->tail.bmp.image_a, -1);
    EXPECT_EQ(bmp->tail.bmp.image_c, -1);
    EXPECT_EQ(at(5)->tail.docref.placed, nullptr);
    EXPECT_EQ(at(6)->tail.group.xform.m00, 1.0);
    EXPECT_EQ(at(6)->tail.group.xform.flags, XF_INIT);

    // With the view cache on, the objects without a type mask refuse nothing.
    doc.view_flags |= VIEW_CACHE;
    EXPECT_EQ(obj_create(&doc, OBJ_LOGO)->opmask, 0u);
}

// The number in computed names the one default that is not copied into a new text: 0 sets the
// height to 0, 1 the width to 0, 2 the width factor to 1.0 and 3 the letter spacing to 0. In the
// row for 2, for example, 0.8 becomes 1.0 while height 12, width 30 and spacing 5 are taken over.
TEST_F(ObjectTest, TheTextDefaultsResetTheComputedValue)
{
    doc.object_defaults.height = 12;
    doc.object_defaults.width = 30;
    doc.object_defaults.width_factor = 0.8;
    doc.object_defaults.letter_spacing = 5;
    struct Case {
        int32_t computed;
        double height, width, width_factor, letter_spacing;
    } cases[] = {
        {0, 0, 30, 0.8, 5},
        {1, 12, 0, 0.8, 5},
        {2, 12, 30, 1.0, 5},
        {3, 12, 30, 0.8, 0},
    };
    for (const Case& c : cases) {
        doc.object_defaults.computed = c.computed;
        DocObject* t = obj_create(&doc, OBJ_TEXT);
        EXPECT_EQ(t->height, c.height) << c.computed;
        EXPECT_EQ(t->width, c.width) << c.computed;
        EXPECT_EQ(t->width_factor, c.width_factor) << c.computed;
        EXPECT_EQ(t->tail.text.letter_spacing, c.letter_spacing) << c.computed;
    }
}

TEST_F(ObjectTest, IdsRiseWithoutWaitingForTheClock)
{
    // No objects are made for these ids, so the second cannot differ from the first merely by
    // looking at the list. Without a document the numbering still goes on above the ids handed out
    // before.
    const int32_t a = obj_new_id(&doc);
    const int32_t b = obj_new_id(&doc);
    const int32_t c = obj_new_id(nullptr);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    // Ids are unique within the document even across two objects made at
    // once.
    DocObject* x = obj_create(&doc, OBJ_FRAME);
    DocObject* y = obj_create(&doc, OBJ_FRAME);
    EXPECT_NE(x->id, y->id);
}

// Finding by id through the index answers as the plain search does: the
// first object of an id, objects appended after the index was made (whose
// ids may still change) and after it was extended, and nothing for an id
// not in the list. A second index at the same time makes none.
TEST_F(ObjectTest, FindingThroughTheIndexAnswersAsTheListDoes)
{
    // Two objects share id 7 on purpose. The plain search returns the first in list order, so the
    // index has to answer with a and not with dup.
    DocObject* a = obj_create_as(&doc, OBJ_FRAME, 7);
    DocObject* dup = obj_create_as(&doc, OBJ_FRAME, 7);
    DocObject* b = obj_create_as(&doc, OBJ_FRAME, 9);
    ASSERT_TRUE(a && dup && b);
    ObjFindIndex ids(&doc);
    {
        // Its end of scope is part of the test too: the destructor of the refused index must leave
        // the first one working for the lookups that follow.
        ObjFindIndex nested(&doc);  // refused: the first one stays in charge
    }
    DocObject* late = obj_create_as(&doc, OBJ_FRAME, 0);
    ASSERT_TRUE(late);
    // The object was appended with id 0 after the index was built. Finding it under 11 means that
    // the lookup reads the present id of such late objects, not the one they had when they were
    // appended.
    late->id = 11;  // as a loader sets it after creating the object
    const struct {
        int32_t id;
        DocObject* want;
    } cases[] = {{7, a}, {9, b}, {11, late}, {12, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(obj_find(&doc, c.id), c.want) << c.id;
    ids.extend();
    // Created with id 7 and renumbered to 13 after the index was extended. Looking up 7 must still
    // give a, and 13 must lead here although the index has not been extended again.
    DocObject* later = obj_create_as(&doc, OBJ_FRAME, 7);
    ASSERT_TRUE(later);
    later->id = 13;
    for (const auto& c : cases) EXPECT_EQ(obj_find(&doc, c.id), c.want) << c.id;
    EXPECT_EQ(obj_find(&doc, 13), later);
}

// The ids of every object of the list differ.
bool ids_unique(const DocContext& d)
{
    // insert reports false for an id seen before, which ends the check at the first duplicate. Ids
    // of 0 or below fail as well; the page object, whose id is 0, is not in the list and so does
    // not disturb this.
    std::set<int32_t> seen;
    for (const DocObject* o = d.first_object; o; o = o->next)
        if (o->id <= 0 || !seen.insert(o->id).second) return false;
    return true;
}

TEST_F(ObjectTest, ManyObjectsGetUniqueIds)
{
    // Far more objects than milliseconds pass while they are made.
    for (int i = 0; i < 10000; ++i) ASSERT_NE(obj_create(&doc, OBJ_FRAME), nullptr);
    EXPECT_EQ(doc.object_count, 10000);
    EXPECT_TRUE(ids_unique(doc));
}

// Ids that came into the document otherwise than from obj_new_id: set
// right after creation (a document read from a file, the undo restoring a
// deleted object), or left behind by deletes and list changes. The next
// ids differ from all of them.
TEST_F(ObjectTest, NewIdsAvoidTheIdsAlreadyInTheDocument)
{
    // An id a million above the present numbering, so ids placed around it cannot be reached by
    // counting on during the test.
    const int32_t far = obj_new_id(nullptr) + 1000000;
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything;
    // the document and the far id are handed in as arguments.
    struct Case {
        const char* name;
        void (*change)(DocContext& d, int32_t far);
    };
    const Case cases[] = {
        {"loaded ids above the clock",
         [](DocContext& d, int32_t f) {
             for (int i = 0; i < 50; ++i) obj_create(&d, OBJ_FRAME)->id = f + i;
         }},
        {"loaded ids just ahead of the next",
         [](DocContext& d, int32_t) {
             // Each id is pushed two ahead of what was handed out. If an object got 100 and
             // becomes 102, plain counting would give out 102 a second time shortly after.
             for (int i = 0; i < 50; ++i) obj_create(&d, OBJ_FRAME)->id += 2;
         }},
        {"an id set at the start of the list",
         [](DocContext& d, int32_t f) {
             for (int i = 0; i < 20; ++i) obj_create(&d, OBJ_FRAME);
             obj_unlink_free(&d, d.first_object, 0, 1);
             obj_create(&d, OBJ_FRAME);
             // Neither the length nor the end of the list changes through this assignment, so a
             // highest id remembered from an earlier look would miss it. The deletion that follows
             // alters the end of the list as well.
             d.first_object->id = f + 5;  // changed in place, after a delete
             obj_unlink_free(&d, d.last_object, 0, 1);
         }},
        {"deletes at the end, then an id set on the new last object",
         [](DocContext& d, int32_t f) {
             for (int i = 0; i < 20; ++i) obj_create(&d, OBJ_FRAME);
             // Removes five objects from the end and then adds one with a far id, so the last
             // object is a different one than at the previous look while the list is shorter than
             // before.
             for (int i = 0; i < 5; ++i) obj_unlink_free(&d, d.last_object, 0, 1);
             obj_create(&d, OBJ_FRAME)->id = f + 7;
         }},
        {"the highest id possible",
         [](DocContext& d, int32_t) {
             // Above INT32_MAX there is no id left, so new ids cannot come from adding one to the
             // highest. The two objects after it occupy 1 and 2, which blocks the obvious restart
             // from the bottom.
             obj_create(&d, OBJ_FRAME)->id = INT32_MAX;
             obj_create(&d, OBJ_FRAME)->id = 1;
             obj_create(&d, OBJ_FRAME)->id = 2;
         }},
    };
    for (const Case& c : cases) {
        obj_create(&doc, OBJ_FRAME);  // an id looked at before the change
        c.change(doc, far);
        // Thirty objects are enough to run into the ids set two ahead, or into 1 and 2 after a
        // restart at the lowest number.
        for (int i = 0; i < 30; ++i) obj_create(&doc, OBJ_FRAME);
        EXPECT_TRUE(ids_unique(doc)) << c.name;
        // Empties the document, so that the ids of one case do not influence the next.
        free_all(doc);
    }
}

TEST_F(ObjectTest, PageObject)
{
    // The page is reached through sheet_object alone. Its id 0 keeps it apart from list objects,
    // whose generated ids are above 0, and creating it neither raises the object count nor sends a
    // message.
    obj_create_page(&doc, 297, 210);
    DocObject* page = doc.sheet_object;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->type, OBJ_FRAME);
    EXPECT_EQ(page->id, 0);
    EXPECT_EQ(page->page_code, 6);
    EXPECT_EQ(page->width, 297);
    EXPECT_EQ(page->height, 210);
    EXPECT_EQ(page->tail.frame.frame_param, 1);
    EXPECT_EQ(page->color, 0x07000000u);
    EXPECT_EQ(doc.first_object, nullptr);  // not in the list
    EXPECT_EQ(doc.object_count, 0);
    EXPECT_TRUE(events.empty());  // no event
    // A second page replaces the first without losing memory.
    obj_create_page(&doc, 100, 100);
    EXPECT_EQ(doc.sheet_object->width, 100);
}

TEST_F(ObjectTest, FindAndIndex)
{
    // A second document on the stack. TearDown knows nothing of it, so its objects have to be
    // freed before the test returns.
    DocRecord other{};
    setup_doc(other);
    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* b = obj_create(&doc, OBJ_TEXT);
    DocObject* m = obj_create(&doc, OBJ_LOGO);
    DocObject* g = group_of({m});
    DocObject* foreign = obj_create(&other, OBJ_FRAME);

    EXPECT_EQ(obj_find(&doc, b->id), b);
    EXPECT_EQ(obj_find(&doc, m->id), m);  // members included
    EXPECT_EQ(obj_find(&doc, foreign->id), nullptr);
    EXPECT_EQ(obj_find(nullptr, a->id), nullptr);
    EXPECT_EQ(obj_index(&doc, a), 0);
    // Index 3 because the list holds a, b, m and then the group: members count as positions of
    // their own, and the group stands behind them.
    EXPECT_EQ(obj_index(&doc, g), 3);
    EXPECT_EQ(obj_index(&doc, foreign), -1);
    free_all(other);
}

TEST_F(ObjectTest, FreeingTheSelection)
{
    DocObject* keep = obj_create(&doc, OBJ_FRAME);
    std::vector<DocObject*> sel;
    for (int i = 0; i < 3; ++i) {
        sel.push_back(obj_create(&doc, OBJ_TEXT));
        select(doc, sel.back());
    }
    // One selected object gets a module data block and another a text allocated with strdup; the
    // object takes over both, and they have to go when it is freed.
    ModuleDataList** md = &sel[1]->module_data;
    ASSERT_EQ(module_data_add(md, 0x10000001), 0);
    ASSERT_EQ(module_data_alloc(&(*md)->items[0], 64), 0);
    sel[2]->tail.text.text = strdup("abc");
    events.clear();
    doc.doc_flags &= ~DOC_MODIFIED;

    // With no object given and the third argument 1, the call frees the whole selection. The
    // unselected frame has to stay as both first and last object of the list.
    obj_unlink_free(&doc, nullptr, 1, 1);
    EXPECT_EQ(count_events(OBJ_MSG_DELETING), 3);
    EXPECT_EQ(doc.current_object, nullptr);
    EXPECT_EQ(doc.selected_count, 0);
    EXPECT_EQ(doc.object_count, 1);
    EXPECT_EQ(doc.first_object, keep);
    EXPECT_EQ(doc.last_object, keep);
    EXPECT_EQ(keep->next, nullptr);
    EXPECT_TRUE(doc.doc_flags & DOC_MODIFIED);
}

TEST_F(ObjectTest, FreeingOneSelectedObjectMovesTheHead)
{
    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* b = obj_create(&doc, OBJ_FRAME);
    DocObject* c = obj_create(&doc, OBJ_FRAME);
    select(doc, a);
    select(doc, b);  // chain: b, a
    // b is the head of the selection. Freeing it has to make a the new head, with no link back to
    // the freed object, and the unselected c must not be pulled into the chain.
    obj_unlink_free(&doc, b, 0, 0);
    EXPECT_EQ(doc.current_object, a);
    EXPECT_EQ(doc.selected_count, 1);
    EXPECT_EQ(a->chain_prev, nullptr);
    obj_unlink_free(&doc, a, 0, 0);
    EXPECT_EQ(doc.current_object, nullptr);
    EXPECT_EQ(doc.selected_count, 0);
    EXPECT_EQ(list_of(doc), std::vector<DocObject*>{c});
}

TEST_F(ObjectTest, FreeingMembersAndGroups)
{
    DocObject* m1 = obj_create(&doc, OBJ_FRAME);
    DocObject* m2 = obj_create(&doc, OBJ_TEXT);
    DocObject* m3 = obj_create(&doc, OBJ_BITMAP);
    DocObject* g = group_of({m1, m2, m3});
    ASSERT_EQ(g->tail.group.member_count, 3);
    EXPECT_TRUE(g->flags & OBJF_HAS_BITMAP);

    // One member alone leaves the group's chain.
    obj_unlink_free(&doc, m2, 0, 0);
    EXPECT_EQ(g->tail.group.member_count, 2);
    EXPECT_EQ(g->tail.group.first_member, m1);
    EXPECT_EQ(g->tail.group.last_member, m3);
    EXPECT_EQ(m1->chain_next, m3);
    EXPECT_EQ(m3->chain_prev, m1);
    EXPECT_EQ(doc.object_count, 3);

    // The group with its members.
    events.clear();
    obj_unlink_free(&doc, g, 0, 1);
    // Three messages: the two members left after m2 went, and the group itself.
    EXPECT_EQ(count_events(OBJ_MSG_DELETING), 3);
    EXPECT_EQ(doc.object_count, 0);
    EXPECT_EQ(doc.first_object, nullptr);

    // Without its members the group goes alone.
    DocObject* n1 = obj_create(&doc, OBJ_FRAME);
    DocObject* n2 = obj_create(&doc, OBJ_FRAME);
    DocObject* h = group_of({n1, n2});
    // With 0 as the last argument a group is removed without what it holds, so n1 and n2 stay in
    // the list, in their old order.
    obj_unlink_free(&doc, h, 0, 0);
    EXPECT_EQ(list_of(doc), (std::vector<DocObject*>{n1, n2}));

    // Nested groups go with the outer one.
    DocObject* i1 = obj_create(&doc, OBJ_FRAME);
    DocObject* inner = group_of({i1});
    DocObject* o1 = obj_create(&doc, OBJ_FRAME);
    DocObject* outer = group_of({inner, o1});
    EXPECT_TRUE(outer->flags & OBJF_HAS_GROUP);
    events.clear();
    obj_unlink_free(&doc, outer, 0, 1);
    // Four messages, for i1, inner, o1 and outer. The two objects that remain are n1 and n2 from
    // the step before.
    EXPECT_EQ(count_events(OBJ_MSG_DELETING), 4);
    EXPECT_EQ(doc.object_count, 2);
}

// For a member, the last argument 1 means this object and those behind it in the chain, not the
// whole group. Of four objects, m2 and m3 go; m1 and the group stay, and first and last member
// must both point to m1, with no link to the freed ones.
TEST_F(ObjectTest, FreeingTheRestOfAMemberChainKeepsTheGroupSound)
{
    DocObject* m1 = obj_create(&doc, OBJ_FRAME);
    DocObject* m2 = obj_create(&doc, OBJ_FRAME);
    DocObject* m3 = obj_create(&doc, OBJ_FRAME);
    DocObject* g = group_of({m1, m2, m3});
    obj_unlink_free(&doc, m2, 0, 1);  // m2 and the rest of the chain
    EXPECT_EQ(doc.object_count, 2);
    EXPECT_EQ(g->tail.group.member_count, 1);
    EXPECT_EQ(g->tail.group.first_member, m1);
    EXPECT_EQ(g->tail.group.last_member, m1);
    EXPECT_EQ(m1->chain_next, nullptr);
}

TEST_F(ObjectTest, FreeingPairs)
{
    // Freeing the path of a text on a path frees the text too.
    DocObject* text = obj_create(&doc, OBJ_TEXT);
    DocObject* path = obj_create(&doc, OBJ_VECTOR);
    link_pair(path, text, OBJF_ONPATH);
    events.clear();
    // The last argument is 0 and the partner goes all the same: a hidden partner has no use
    // without the master that draws it, so the flag for members has no say here.
    obj_unlink_free(&doc, path, 0, 0);
    EXPECT_EQ(count_events(OBJ_MSG_DELETING), 2);
    EXPECT_EQ(doc.object_count, 0);

    // Freeing the hidden text alone leaves the path, which no longer
    // points at it.
    text = obj_create(&doc, OBJ_TEXT);
    path = obj_create(&doc, OBJ_VECTOR);
    link_pair(path, text, OBJF_ONPATH);
    obj_unlink_free(&doc, text, 0, 0);
    EXPECT_EQ(list_of(doc), std::vector<DocObject*>{path});
    EXPECT_EQ(path->partner, nullptr);
    // Clearing the pointer is not enough. If the master flag stayed, the path would still count as
    // one half of a pair that no longer exists.
    EXPECT_EQ(path->flags & OBJF_PAIR_MASTER, 0u);
    obj_unlink_free(&doc, path, 0, 0);

    // A link whose flags say otherwise (a damaged file): freeing the side
    // without flags still clears the pointer back to it, whatever the
    // other side carries.
    for (uint32_t flags : {uint32_t(OBJF_ONPATH), uint32_t(OBJF_ONPATH | OBJF_PATH), 0u}) {
        // The link is built by hand, with pointers in both directions but no ids, and flags on one
        // side at most, so the cleanup cannot rely on the flags to find the back pointer.
        DocObject* a = obj_create(&doc, OBJ_VECTOR);
        DocObject* b = obj_create(&doc, OBJ_FRAME);
        a->flags |= flags;
        a->partner = b;
        b->partner = a;
        obj_unlink_free(&doc, b, 0, 0);
        EXPECT_EQ(list_of(doc), std::vector<DocObject*>{a}) << flags;
        EXPECT_EQ(a->partner, nullptr) << flags;
        EXPECT_EQ(a->flags & OBJF_PAIR_MASTER, 0u) << flags;
        // Empties the list for the next round, which expects to find its own a as the sole object.
        obj_unlink_free(&doc, a, 0, 0);
    }
    EXPECT_EQ(doc.object_count, 0);

    // A pair whose master is a group member: the hidden partner stays
    // top-level (it is never selected, so grouping never takes it) and goes
    // with its master when the group goes.
    DocObject* content = obj_create(&doc, OBJ_TEXT);
    DocObject* shape = obj_create(&doc, OBJ_VECTOR);
    DocObject* other = obj_create(&doc, OBJ_FRAME);
    link_pair(shape, content, OBJF_FITTED);
    DocObject* g = group_of({shape, other});
    events.clear();
    obj_unlink_free(&doc, g, 0, 1);
    // Four messages: shape, other, the group, and the text, which is not a member but follows its
    // master.
    EXPECT_EQ(count_events(OBJ_MSG_DELETING), 4);
    EXPECT_EQ(doc.object_count, 0);
}

TEST_F(ObjectTest, CopyOfAGroupHoldingAPairMaster)
{
    DocObject* content = obj_create(&doc, OBJ_TEXT);
    DocObject* shape = obj_create(&doc, OBJ_VECTOR);
    link_pair(shape, content, OBJF_FITTED);
    DocObject* g = group_of({shape});
    DocObject* copy = nullptr;
    // Three objects are copied: the text, the shape and the group. A null destination means the
    // source document, so its count rises from 3 to 6.
    EXPECT_EQ(obj_clone(&doc, g, nullptr, &copy, 0, 0, 0, 0), 3);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->tail.group.member_count, 1);
    DocObject* sc = copy->tail.group.first_member;
    EXPECT_NE(sc, shape);
    ASSERT_NE(sc->partner, nullptr);
    EXPECT_NE(sc->partner, content);
    // Like its original, the copied partner belongs to no group; it hangs on the copied shape
    // through the pair link alone.
    EXPECT_EQ(sc->partner->group_id, 0);
    EXPECT_EQ(sc->partner->next, sc);  // just before its master
    EXPECT_EQ(doc.object_count, 6);
}

TEST_F(ObjectTest, CopyOfAGroup)
{
    DocRecord dst{};
    setup_doc(dst);
    // Already in the destination before the copy, so the copied objects must line up behind it and
    // take ids that differ from its own.
    DocObject* existing = obj_create(&dst, OBJ_FRAME);

    DocObject* m1 = obj_create(&doc, OBJ_FRAME);
    DocObject* m2 = obj_create(&doc, OBJ_TEXT);
    DocObject* m3 = obj_create(&doc, OBJ_LOGO);
    m1->x = 1;
    m2->x = 2;
    m3->x = 3;
    DocObject* g = group_of({m1, m2, m3});
    g->x = 50;
    events.clear();

    DocObject* copy = nullptr;
    // Returns the number of objects made, three members and the group. With OCL_MOVE the offset is
    // added to the group alone: x becomes 50 + 10 = 60 and y 0 + 20 = 20, while the members keep
    // their coordinates inside the group.
    EXPECT_EQ(obj_clone(&doc, g, &dst, &copy, 10, 20, 0, OCL_MOVE), 4);
    ASSERT_NE(copy, nullptr);
    std::vector<DocObject*> l = list_of(dst);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], existing);
    EXPECT_EQ(l[4], copy);  // members first, then the group
    EXPECT_EQ(copy->doc, &dst);
    EXPECT_EQ(copy->x, 60);
    EXPECT_EQ(copy->y, 20);
    std::vector<int32_t> ids = {existing->id, copy->id};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(l[static_cast<size_t>(i)]->group_id, copy->id);
        EXPECT_TRUE(l[static_cast<size_t>(i)]->flags & OBJF_MEMBER);
        EXPECT_EQ(l[static_cast<size_t>(i)]->x, i);  // members keep their relative place
        EXPECT_EQ(l[static_cast<size_t>(i)]->doc, &dst);
        ids.push_back(l[static_cast<size_t>(i)]->id);
    }
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
    // None of the source ids may turn up in the destination; the copies get new ids there, and the
    // members' group_id has to follow the new id of the group.
    for (int32_t id : {m1->id, m2->id, m3->id, g->id}) EXPECT_EQ(obj_find(&dst, id), nullptr);
    EXPECT_EQ(copy->tail.group.member_count, 3);
    EXPECT_EQ(copy->tail.group.first_member, l[1]);
    EXPECT_EQ(copy->tail.group.last_member, l[3]);
    EXPECT_EQ(l[1]->chain_next, l[2]);
    EXPECT_EQ(count_events(OBJ_MSG_CLONED), 4);
    EXPECT_EQ(events.back().obj, copy);
    EXPECT_EQ(events.back().source, g);
    // The message names the source document, although the new object belongs to the destination.
    EXPECT_EQ(events.back().doc, &doc);

    // The source is untouched and both sets free independently.
    EXPECT_EQ(g->tail.group.first_member, m1);
    // The source is freed first. If the copies shared memory with it, freeing the destination
    // afterwards would touch released blocks.
    free_all(doc);
    free_all(dst);
}

TEST_F(ObjectTest, CopyIsDeep)
{
    DocObject* t = obj_create(&doc, OBJ_TEXT);
    t->tail.text.text = strdup("Schild");
    // Count and capacity differ on purpose. The widths array has two entries, like the count,
    // while the lines array has three, like the capacity. The mark in lines[2] lies beyond the
    // count, so it reaches the copy only if the whole capacity is duplicated.
    t->tail.text.line_count = 2;
    t->tail.text.line_capacity = 3;
    t->tail.text.line_widths = static_cast<double*>(std::calloc(2, sizeof(double)));
    t->tail.text.line_widths[1] = 42.5;
    t->tail.text.lines = static_cast<TextLine*>(std::calloc(3, sizeof(TextLine)));
    t->tail.text.lines[2].spare = 0x5A;
    t->tail.text.run_count = 1;
    t->tail.text.run_capacity = 1;
    t->tail.text.runs = static_cast<TextAttr*>(std::calloc(1, sizeof(TextAttr)));
    t->tail.text.runs[0].start = 0xA5;
    t->tail.text.tabs = arry_create(4, 8, 0);
    double tab = 25.0;
    arry_append(t->tail.text.tabs, &tab);
    module_data_add(&t->module_data, 0x10000007);
    module_data_alloc(&t->module_data->items[0], 3);
    std::memcpy(t->module_data->items[0].data, "abc", 3);
    // Any non-null pointer will do, since the test merely compares it. It is not a real editor
    // state, which is why it is set back to null below, before the object is freed.
    t->tail.text.editor = reinterpret_cast<TextEditState*>(t);  // an editor is never copied

    DocObject* c = nullptr;
    ASSERT_EQ(obj_clone(&doc, t, nullptr, &c, 0, 0, 0, 0), 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->contour_dirty, 1);
    EXPECT_EQ(c->tail.text.editor, nullptr);
    ASSERT_NE(c->tail.text.text, t->tail.text.text);
    EXPECT_STREQ(c->tail.text.text, "Schild");
    ASSERT_NE(c->tail.text.line_widths, t->tail.text.line_widths);
    EXPECT_EQ(c->tail.text.line_widths[1], 42.5);
    ASSERT_NE(c->tail.text.lines, t->tail.text.lines);
    EXPECT_EQ(c->tail.text.lines[2].spare, 0x5A);
    ASSERT_NE(c->tail.text.runs, t->tail.text.runs);
    EXPECT_EQ(c->tail.text.runs[0].start, 0xA5);
    ASSERT_NE(c->tail.text.tabs, t->tail.text.tabs);
    EXPECT_EQ(arry_count(c->tail.text.tabs), 1);
    ASSERT_NE(c->module_data, t->module_data);
    EXPECT_EQ(std::memcmp(c->module_data->items[0].data, "abc", 3), 0);
    t->tail.text.editor = nullptr;

    // Point data: outline container copied, point-file references replaced
    // by one fresh reference.
    DocObject* v = obj_create(&doc, OBJ_VECTOR);
    // Gives the source a named file reference with index 4. The copy must not refer to the same
    // file; it starts with one empty reference with index -1, just like a newly created vector
    // object, and with an empty point_file.
    std::strcpy(v->logo_refs[0].file, "T1.TMP");
    v->logo_refs[0].index = 4;
    v->outline = cnta_new(1);
    PathLayer* layer = layr_new(1);
    cnta_append_layer(v->outline, &layer);
    v->flags |= OBJF_OUTLINE;
    std::strcpy(v->point_file, "P.TMP");
    DocObject* vc = nullptr;
    ASSERT_EQ(obj_clone(&doc, v, nullptr, &vc, 0, 0, 0, 0), 1);
    ASSERT_NE(vc->outline, nullptr);
    EXPECT_NE(vc->outline, v->outline);
    ASSERT_EQ(vc->logo_ref_count, 1);
    EXPECT_NE(vc->logo_refs, v->logo_refs);
    EXPECT_EQ(vc->logo_refs[0].file[0], 0);
    EXPECT_EQ(vc->logo_refs[0].index, -1);
    EXPECT_EQ(vc->point_file[0], 0);

    // Bitmap caches are never shared.
    DocObject* b = obj_create(&doc, OBJ_BITMAP);
    // Recognisable values for the two cache fields. The copy has to start with 0 in both, and
    // copying must not disturb the source's own.
    b->tail.bmp.cache_a = 7;
    b->tail.bmp.cache_b = 8;
    DocObject* bc = nullptr;
    obj_clone(&doc, b, nullptr, &bc, 0, 0, 0, 0);
    EXPECT_EQ(bc->tail.bmp.cache_a, 0);
    EXPECT_EQ(bc->tail.bmp.cache_b, 0);
    EXPECT_EQ(b->tail.bmp.cache_a, 7);

    // Freeing the sources leaves the copies whole.
    obj_unlink_free(&doc, t, 0, 0);
    // Both sources go while the copies are still in use; the checks after this read memory that
    // the copies have to own themselves.
    obj_unlink_free(&doc, v, 0, 0);
    EXPECT_STREQ(c->tail.text.text, "Schild");
    EXPECT_EQ(arry_count(c->tail.text.tabs), 1);
}

TEST_F(ObjectTest, EveryTypeCopiesIntoAnotherDocumentAndFrees)
{
    DocRecord dst{};
    setup_doc(dst);
    // Goes through the types from OBJ_FRAME up to OBJ_TYPE_COUNT, so a new type added before that
    // limit is tested without a change here. The module data owner differs per type, which shows
    // that the block came from the matching source.
    for (int32_t type = OBJ_FRAME; type < OBJ_TYPE_COUNT; ++type) {
        DocObject* o = obj_create(&doc, type);
        module_data_add(&o->module_data, 0x10000000 + type);
        o->x = type;
        DocObject* c = nullptr;
        ASSERT_EQ(obj_clone(&doc, o, &dst, &c, 0, 0, 0, 0), 1) << type;
        EXPECT_EQ(c->type, type);
        EXPECT_EQ(c->doc, &dst);
        EXPECT_EQ(c->x, type);
        EXPECT_NE(c->id, o->id);
        ASSERT_NE(c->module_data, nullptr);
        EXPECT_NE(c->module_data, o->module_data);
        EXPECT_EQ(module_data_find(c->module_data, 0x10000000 + type), 0);
    }
    EXPECT_EQ(dst.object_count, OBJ_TYPE_COUNT);
    EXPECT_EQ(count_events(OBJ_MSG_CLONED), OBJ_TYPE_COUNT);
    free_all(doc);
    // Freeing the source document must leave the copies in the other one untouched, in number as
    // well as in content.
    EXPECT_EQ(dst.object_count, OBJ_TYPE_COUNT);
    free_all(dst);
    EXPECT_EQ(dst.object_count, 0);
}

TEST_F(ObjectTest, CopyPlacesMovesAndTurns)
{
    DocObject* o = obj_create(&doc, OBJ_FRAME);
    o->x = 3;
    o->y = 4;
    o->rotation = 10;
    // Mode 0 ignores the numbers. OCL_MOVE adds the offsets, 3 + 10 = 13 and 4 - 5 = -1, and
    // leaves the rotation of 10. OCL_PLACE sets position and angle, where 725 comes down by two
    // full turns to 5 but exactly 360 stays 360. With both bits set the result is the moved one:
    // 4, 5 and rotation 10.
    struct Case {
        int32_t mode;
        double a, b, angle;
        double ex, ey, erot;
    } cases[] = {
        {0, 9, 9, 9, 3, 4, 10},
        {OCL_MOVE, 10, -5, 99, 13, -1, 10},
        {OCL_PLACE, 100, 200, 725, 100, 200, 5},
        {OCL_PLACE, 0, 0, 360, 0, 0, 360},
        {OCL_MOVE | OCL_PLACE, 1, 1, 45, 4, 5, 10},  // moving wins
    };
    for (const Case& c : cases) {
        DocObject* copy = nullptr;
        obj_clone(&doc, o, nullptr, &copy, c.a, c.b, c.angle, c.mode);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->x, c.ex) << c.mode;
        EXPECT_EQ(copy->y, c.ey) << c.mode;
        EXPECT_EQ(copy->rotation, c.erot) << c.mode;
    }
}

TEST_F(ObjectTest, CopyOfAPairMaster)
{
    DocObject* text = obj_create(&doc, OBJ_TEXT);
    DocObject* path = obj_create(&doc, OBJ_VECTOR);
    // Stands behind the pair, so the list can show that the copies are appended at the end instead
    // of being put next to their source.
    DocObject* after = obj_create(&doc, OBJ_FRAME);
    link_pair(path, text, OBJF_ONPATH);

    DocObject* copy = nullptr;
    EXPECT_EQ(obj_clone(&doc, path, nullptr, &copy, 5, 5, 0, OCL_MOVE), 2);
    ASSERT_NE(copy, nullptr);
    // The copied master must point to the copied text and be pointed at by it, with pointers and
    // ids agreeing on both sides. A link back to the source's text would tie the two pairs
    // together, and freeing one would damage the other.
    DocObject* pc = copy->partner;
    ASSERT_NE(pc, nullptr);
    EXPECT_NE(pc, text);
    EXPECT_EQ(pc->partner, copy);
    EXPECT_EQ(pc->partner_id, copy->id);
    EXPECT_EQ(copy->partner_id, pc->id);
    EXPECT_EQ(path->partner, text);  // the source pair is untouched
    // The partner copy lies just before its master, at the end of the list.
    std::vector<DocObject*> l = list_of(doc);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[2], after);
    EXPECT_EQ(l[3], pc);
    EXPECT_EQ(l[4], copy);

    // Without the partner the copy carries no pointer to the source's.
    DocObject* lone = nullptr;
    EXPECT_EQ(obj_clone(&doc, path, nullptr, &lone, 0, 0, 0, OCL_NO_PARTNER), 1);
    EXPECT_EQ(lone->partner, nullptr);
    // Freeing the copy without a partner must leave the source pair linked. The count returns to
    // 5: the pair, the frame and the copied pair.
    obj_unlink_free(&doc, lone, 0, 0);
    EXPECT_EQ(text->partner, path);
    EXPECT_EQ(doc.object_count, 5);
}

namespace walk {

// Collects a walk made with visit and controls its answers. seen and in_group grow together, so
// equal positions belong to the same visit. The answer at stop_at takes precedence over the
// general one.
struct Log {
    std::vector<DocObject*> seen;
    int32_t answer_for_all = 0;
    DocObject* stop_at = nullptr;
    int32_t stop_answer = 0;
    std::vector<bool> in_group;
};

int32_t visit(DocContext* doc, DocObject* obj, int32_t, void* user)
{
    auto* log = static_cast<Log*>(user);
    log->seen.push_back(obj);
    // The walk puts the group's placement around the document's transform while it is among the
    // members, so an outer transform tells that this visit happens inside a group.
    log->in_group.push_back(doc->xform.outer != nullptr);
    if (obj == log->stop_at) return log->stop_answer;
    return log->answer_for_all;
}

// Without OIT_NO_RECT the walk handles a rectangle at the start of the user data when it comes to
// a group, so rect has to remain the first field. Log starts with a vector instead, which is why
// the walks that meet groups with a Log pass OIT_NO_RECT.
struct RectLog {
    DRect rect;  // first: the walk's rectangle
    std::vector<DocObject*> seen;
};

// Adds the object's position to the rectangle, not its extent, which keeps the expected numbers
// easy to follow: an object at 1, 1 contributes just that point.
int32_t grow(DocContext*, DocObject* obj, int32_t, void* user)
{
    auto* log = static_cast<RectLog*>(user);
    log->seen.push_back(obj);
    drect_add(log->rect, obj->x, obj->y);
    return 0;
}

}  // namespace walk

TEST_F(ObjectTest, WalkOrderAndAnswers)
{
    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* m1 = obj_create(&doc, OBJ_TEXT);
    DocObject* m2 = obj_create(&doc, OBJ_LOGO);
    DocObject* g = group_of({m1, m2});
    DocObject* b = obj_create(&doc, OBJ_VECTOR);

    // The list itself reads a, m1, m2, g, b. Members are visited once, as part of their group, and
    // the group itself appears only if asked for, before its members, after them or both.
    struct Case {
        int32_t options;
        std::vector<DocObject*> expect;
    } cases[] = {
        {0, {a, m1, m2, b}},
        {OIT_GROUP_BEFORE, {a, g, m1, m2, b}},
        {OIT_GROUP_AFTER, {a, m1, m2, g, b}},
        {OIT_GROUP_BEFORE | OIT_GROUP_AFTER, {a, g, m1, m2, g, b}},
    };
    for (const Case& c : cases) {
        walk::Log log;
        EXPECT_EQ(obj_iterate(&doc, nullptr, c.options | OIT_NO_RECT, walk::visit, &log), 0);
        EXPECT_EQ(log.seen, c.expect) << c.options;
    }

    // Members are visited under the group's placement; the document's
    // transform is back as it was afterwards.
    walk::Log log;
    obj_iterate(&doc, nullptr, OIT_NO_RECT, walk::visit, &log);
    EXPECT_EQ(log.in_group, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(doc.xform.outer, nullptr);
    EXPECT_EQ(doc.xform.flags, XF_INIT);

    // A positive answer only cuts a visit short; a negative one ends the
    // walk and comes back.
    walk::Log cut;
    // Answering 1 at the visit before a group skips its members, so m1 and m2 are missing while
    // the walk goes on to b.
    cut.answer_for_all = 1;
    EXPECT_EQ(obj_iterate(&doc, nullptr, OIT_GROUP_BEFORE | OIT_NO_RECT, walk::visit, &cut), 0);
    EXPECT_EQ(cut.seen, (std::vector<DocObject*>{a, g, b}));
    walk::Log stop;
    // Stops at a member, which is the harder place to end a walk: the group's placement is in
    // force there and has to be taken off before -3 is returned.
    stop.stop_at = m1;
    stop.stop_answer = -3;
    EXPECT_EQ(obj_iterate(&doc, nullptr, OIT_NO_RECT, walk::visit, &stop), -3);
    EXPECT_EQ(stop.seen, (std::vector<DocObject*>{a, m1}));
    EXPECT_EQ(doc.xform.outer, nullptr);  // restored on the way out

    // One given object: only it.
    walk::Log one;
    EXPECT_EQ(obj_iterate(&doc, b, 0, walk::visit, &one), 0);
    EXPECT_EQ(one.seen, std::vector<DocObject*>{b});

    // The selection chain: empty calls nothing.
    walk::Log none;
    EXPECT_EQ(obj_iterate(&doc, nullptr, OIT_SELECTION | OIT_NO_RECT, walk::visit, &none), 0);
    EXPECT_TRUE(none.seen.empty());
    // The chain is followed from its head, so b, selected last, is visited first; the order in the
    // document does not matter.
    select(doc, a);
    select(doc, b);
    walk::Log sel;
    obj_iterate(&doc, nullptr, OIT_SELECTION | OIT_NO_RECT, walk::visit, &sel);
    EXPECT_EQ(sel.seen, (std::vector<DocObject*>{b, a}));

    // The page object at the end, when it is in use.
    obj_create_page(&doc, 100, 100);
    walk::Log page;
    obj_iterate(&doc, nullptr, OIT_PAGE | OIT_NO_RECT, walk::visit, &page);
    // Four visits for a, m1, m2 and b: a page object that exists but is not marked as in use is
    // left out. Once sheet_in_use is set, it comes as the fifth and last.
    EXPECT_EQ(page.seen.size(), 4u);
    doc.sheet_in_use = 1;
    page.seen.clear();
    obj_iterate(&doc, nullptr, OIT_PAGE | OIT_NO_RECT, walk::visit, &page);
    ASSERT_EQ(page.seen.size(), 5u);
    EXPECT_EQ(page.seen.back(), doc.sheet_object);
}

TEST_F(ObjectTest, WalkRectangleOfGroups)
{
    DocObject* m1 = obj_create(&doc, OBJ_FRAME);
    DocObject* m2 = obj_create(&doc, OBJ_FRAME);
    m1->x = 1;
    m1->y = 1;
    m2->x = 2;
    m2->y = 2;
    DocObject* g = group_of({m1, m2});
    // Set by hand and much larger than the members' positions, so the results show whether the
    // rectangle came from the group's box or from the visits.
    g->bbox = DRect{100, -100, -100, 100};
    select(doc, g);

    walk::RectLog log{drect_empty(), {}};
    // Starts the rectangle at a point outside the members' positions, so it can be told whether
    // the earlier content was dropped or kept.
    drect_add(log.rect, 50, 50);
    obj_iterate(&doc, nullptr, OIT_SELECTION, walk::grow, &log);
    EXPECT_EQ(log.rect.top, 100);  // replaced by the group's box
    EXPECT_EQ(log.rect.left, -100);

    walk::RectLog u{drect_empty(), {}};
    drect_add(u.rect, 50, 50);
    // Here the starting point 50, 50 is joined with the members' points 1, 1 and 2, 2, giving 1 to
    // 50 in both directions. The group's box does not enter, or top would be 100.
    obj_iterate(&doc, nullptr, OIT_RECT_UNION, walk::grow, &u);
    EXPECT_EQ(u.rect.top, 50);  // the union of before and after
    EXPECT_EQ(u.rect.bottom, 1);
    EXPECT_EQ(u.rect.left, 1);
    EXPECT_EQ(u.rect.right, 50);
}

TEST_F(ObjectTest, WalkIntoPlacedDocuments)
{
    DocRecord placed{};
    setup_doc(placed);
    DocObject* p1 = obj_create(&placed, OBJ_FRAME);
    DocObject* p2 = obj_create(&placed, OBJ_TEXT);
    obj_create_page(&placed, 10, 10);
    // The placed document has a page in use, yet going into it does not visit that page unless
    // OIT_INNER_PAGES is given as well.
    placed.sheet_in_use = 1;

    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* r = obj_create(&doc, OBJ_DOCREF);
    r->tail.docref.placed = &placed;

    // Without OIT_INTO_DOCREF the reference is an object like others. With it, the placed
    // document's objects take its place, and the reference itself appears only if asked for before
    // or after them.
    struct Case {
        int32_t options;
        std::vector<DocObject*> expect;
    } cases[] = {
        {0, {a, r}},
        {OIT_INTO_DOCREF, {a, p1, p2}},
        {OIT_INTO_DOCREF | OIT_DOCREF_BEFORE, {a, r, p1, p2}},
        {OIT_INTO_DOCREF | OIT_DOCREF_AFTER, {a, p1, p2, r}},
        {OIT_INTO_DOCREF | OIT_INNER_PAGES, {a, p1, p2, placed.sheet_object}},
    };
    for (const Case& c : cases) {
        walk::Log log;
        EXPECT_EQ(obj_iterate(&doc, nullptr, c.options | OIT_NO_RECT, walk::visit, &log), 0);
        EXPECT_EQ(log.seen, c.expect) << c.options;
    }
    // The placed document lives on the stack of this test, while the reference is freed later in
    // TearDown, so the link is cut before the document is emptied.
    r->tail.docref.placed = nullptr;
    free_all(placed);
}

TEST_F(ObjectTest, FileTheObjectDependsOn)
{
    // One specification is used for the whole sequence without being cleared, so a field that a
    // call leaves alone still shows the value of the call before it. The checks on the plug-in and
    // the frame depend on this.
    FILE_SPEC spec{};
    EXPECT_EQ(obj_file_spec(nullptr, &spec), -1);
    DocObject* b = obj_create(&doc, OBJ_BITMAP);
    EXPECT_EQ(obj_file_spec(b, nullptr), -2);

    std::strcpy(b->tail.bmp.dir, "/srv/schilder/bilder");
    std::strcpy(b->name, "LOGO.BMP");
    EXPECT_EQ(obj_file_spec(b, &spec), 0);
    EXPECT_STREQ(spec.dir.path, "/srv/schilder/bilder");
    EXPECT_STREQ(spec.name, "LOGO.BMP");

    DocObject* r = obj_create(&doc, OBJ_DOCREF);
    std::strcpy(r->tail.docref.dir, "/home/a/docs");
    std::strcpy(r->name, "TAFEL.MOR");
    EXPECT_EQ(obj_file_spec(r, &spec), 0);
    EXPECT_STREQ(spec.dir.path, "/home/a/docs");
    EXPECT_STREQ(spec.name, "TAFEL.MOR");

    // A plug-in object names its file only; a frame leaves the
    // file specification as it is.
    DocObject* p = obj_create(&doc, OBJ_PLUGIN);
    std::strcpy(p->name, "modul.dat");
    EXPECT_EQ(obj_file_spec(p, &spec), 0);
    EXPECT_STREQ(spec.dir.path, "/home/a/docs");
    EXPECT_STREQ(spec.name, "modul.dat");
    EXPECT_EQ(obj_file_spec(obj_create(&doc, OBJ_FRAME), &spec), 0);
    EXPECT_STREQ(spec.name, "modul.dat");
}

TEST_F(ObjectTest, TextAndSymbolFilesLieInTheirFontDirectories)
{
    // mkdtemp replaces the six X characters in the string's own buffer, so the directory name can
    // be taken from tmpl afterwards.
    std::string tmpl = test_files::temp_root() + "/morvek-objfonts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    std::string root = tmpl;
    ASSERT_EQ(arry_init_module(), 0);
    ini_set_file((root + "/MORVEK7.INI").c_str());
    // The paths are written before font_init, so that the directory lists are there when the font
    // module starts. An entry holds a number, the name that an object's style_name refers to, and
    // the directory, separated by commas.
    ini_write_string("Morvek", "FONTPATH_CNT", "2");
    ini_write_string("Morvek", "FONTPATH_1", ("0,Eigene," + root + "/fonts").c_str());
    ini_write_string("Morvek", "FONTPATH_2", ("0,Schilder," + root + "/signs").c_str());
    ini_write_string("Morvek", "LOGOPATH_CNT", "1");
    ini_write_string("Morvek", "LOGOPATH_1", ("0,Symbole," + root + "/logos").c_str());
    ini_write_string("Morvek", "FONTCACHE_PATH", (root + "/cache").c_str());
    ASSERT_EQ(font_init(), 0);

    DocObject* t = obj_create(&doc, OBJ_TEXT);
    std::strcpy(t->name, "HELVETICA");
    // Written in lower case while the entry says Schilder: the name is found regardless of case
    // and leads to the signs directory.
    std::strcpy(t->style_name, "schilder");
    FILE_SPEC spec{};
    EXPECT_EQ(obj_file_spec(t, &spec), 0);
    EXPECT_EQ(std::string(spec.dir.path), root + "/signs");
    EXPECT_STREQ(spec.name, "HELVETICA");
    std::strcpy(t->style_name, "Unbekannt");  // the list's first directory stands in
    EXPECT_EQ(obj_file_spec(t, &spec), 0);
    EXPECT_EQ(std::string(spec.dir.path), root + "/fonts");

    DocObject* s = obj_create(&doc, OBJ_LOGO);
    std::strcpy(s->name, "PFEIL");
    // A symbol object looks its directory up in the LOGOPATH entries, whereas text uses the
    // FONTPATH ones.
    std::strcpy(s->style_name, "Symbole");
    EXPECT_EQ(obj_file_spec(s, &spec), 0);
    EXPECT_EQ(std::string(spec.dir.path), root + "/logos");
    EXPECT_STREQ(spec.name, "PFEIL");

    // Shuts down in the reverse order of the start, and the directory goes last, when the font
    // module and the settings file no longer use it.
    font_exit();
    ini_free_file();
    arry_cleanup_module();
    std::system(("rm -rf '" + root + "'").c_str());
}

TEST_F(ObjectTest, LockingAndUnlocking)
{
    EXPECT_EQ(obj_lock(nullptr, 0), -10);
    EXPECT_EQ(obj_unlock(nullptr, 0), -10);
    EXPECT_EQ(obj_count_locked(nullptr, 0), 0);
    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* b = obj_create(&doc, OBJ_FRAME);
    DocObject* m = obj_create(&doc, OBJ_FRAME);
    DocObject* g = group_of({m});
    // b alone is selected, so the calls with 1 as second argument concern one object, while those
    // with 0 cover the whole document.
    select(doc, b);

    EXPECT_EQ(obj_lock(&doc, 1), 0);
    EXPECT_EQ(obj_count_locked(&doc, 0), 1);
    EXPECT_TRUE(b->flags & OBJF_LOCKED);
    EXPECT_FALSE(a->flags & OBJF_LOCKED);
    EXPECT_EQ(obj_lock(&doc, 0), 0);
    EXPECT_EQ(obj_count_locked(&doc, 0), 3);  // a, b, g: members are not counted
    EXPECT_FALSE(m->flags & OBJF_LOCKED);
    EXPECT_TRUE(g->flags & OBJF_LOCKED);
    EXPECT_EQ(obj_count_locked(&doc, 1), 1);

    // Unlocks b through the selection, which leaves a and the group locked, hence 2.
    EXPECT_EQ(obj_unlock(&doc, 1), 0);
    EXPECT_EQ(obj_count_locked(&doc, 0), 2);
    doc.window = nullptr;
    // Without a window the call is refused before any flag changes, as the unchanged count of 2
    // shows.
    EXPECT_EQ(obj_unlock(&doc, 0), -20);
    EXPECT_EQ(obj_count_locked(&doc, 0), 2);  // nothing changed
    doc.window = reinterpret_cast<WINDOW>(&doc);
    EXPECT_EQ(obj_unlock(&doc, 0), 0);
    EXPECT_EQ(obj_count_locked(&doc, 0), 0);
}

}  // namespace

// Linking all groups at once chains the same members, in the same order,
// with the same kind flags, as linking each group alone; groups that share
// an id are linked as each alone would be.
TEST_F(ObjectTest, LinkingAllGroupsAtOnceEqualsLinkingEachGroup)
{
    // Covers a group with a bitmap, a group holding another group, two groups with one id and a
    // group without members. Since each group is created after its members, the list order is also
    // the order in which the groups are linked one by one below.
    DocObject* a = obj_create(&doc, OBJ_FRAME);
    DocObject* bmp = obj_create(&doc, OBJ_BITMAP);
    DocObject* inner = group_of({a, bmp});
    DocObject* c = obj_create(&doc, OBJ_TEXT);
    DocObject* outer = group_of({inner, c});
    DocObject* d1 = obj_create(&doc, OBJ_FRAME);
    DocObject* twin1 = group_of({d1});
    DocObject* twin2 = obj_create(&doc, OBJ_GROUP);
    // Gives both groups the same id, so the group_id of d1 fits either of them; twin2 was made
    // without members of its own.
    twin2->id = twin1->id;
    DocObject* lone = obj_create(&doc, OBJ_GROUP);
    // Puts the linked state into text: id and flags of each object, and for groups the count, the
    // member ids in chain order and the last member. The two ways of linking can then be compared
    // as a whole, and a mismatch is readable in the output.
    auto snapshot = [&]() {
        std::vector<std::string> s;
        for (DocObject* o = doc.first_object; o; o = o->next) {
            std::string line = std::to_string(o->id) + " flags " + std::to_string(o->flags);
            if (o->type == OBJ_GROUP) {
                line += " count " + std::to_string(o->tail.group.member_count) + ":";
                for (DocObject* m = o->tail.group.first_member; m; m = m->chain_next)
                    line += " " + std::to_string(m->id);
                line += o->tail.group.last_member ? " last " + std::to_string(o->tail.group.last_member->id) : "";
            }
            s.push_back(line);
        }
        return s;
    };
    // Takes away what linking produces: the chain pointers, the kind flags and the group's own
    // data. The member flag and group_id stay, because linking finds the members by them.
    auto reset = [&]() {
        for (DocObject* o = doc.first_object; o; o = o->next) {
            o->chain_prev = o->chain_next = nullptr;
            if (o->type != OBJ_GROUP) continue;
            o->flags &= ~uint32_t(OBJF_HAS_BITMAP | OBJF_HAS_DOCREF | OBJF_HAS_GROUP);
            o->tail.group = ObjGroupTail{};
        }
    };
    reset();
    for (DocObject* g : {inner, outer, twin1, twin2, lone}) grp_link_members(&doc, g);
    const std::vector<std::string> each = snapshot();
    // Without a second reset grp_link_all would start from groups that are linked already, and the
    // comparison would pass even if it did nothing.
    reset();
    grp_link_all(&doc);
    EXPECT_EQ(snapshot(), each);
    // The comparison alone would also hold if both ways linked nothing, so a few results are
    // checked against fixed values: outer has inner and c, inner knows of its bitmap, and lone
    // stays empty.
    EXPECT_EQ(outer->tail.group.member_count, 2);
    EXPECT_NE(inner->flags & OBJF_HAS_BITMAP, 0u);
    EXPECT_NE(outer->flags & OBJF_HAS_GROUP, 0u);
    EXPECT_EQ(lone->tail.group.member_count, 0);
}
