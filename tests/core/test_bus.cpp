#include "core/bus.h"
#include "core/arry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Each subscriber records its name in the call log and gives the answer
// set for it.
struct Sub {
    std::string name;
    int answer = 0;
};
std::vector<std::string> calls;

int record(uint32_t, void*, intptr_t user)
{
    const Sub* s = reinterpret_cast<const Sub*>(user);
    calls.push_back(s->name);
    return s->answer;
}

class Bus : public ::testing::Test {
  protected:
    void SetUp() override
    {
        calls.clear();
        ASSERT_EQ(message_initModule(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(bus_get_registry(), nullptr);
        EXPECT_EQ(list_get_registry(), nullptr);
    }
    BusSubscriber* add(Sub& s, uint32_t mask, int32_t prio)
    {
        return bus_subscribe(record, mask, prio, reinterpret_cast<intptr_t>(&s));
    }
};

}  // namespace

TEST_F(Bus, CallsByDescendingPriorityOrReverse)
{
    Sub a{"100"}, b{"9000"}, c{"0"};
    add(a, MSG_CLASS_MENU, 100);
    add(b, MSG_CLASS_MENU, 9000);
    add(c, MSG_CLASS_MENU, 0);
    EXPECT_EQ(bus_broadcast(MENU_MSG_BUILT, nullptr, 0), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"9000", "100", "0"}));
    calls.clear();
    bus_broadcast(MENU_MSG_BUILT, nullptr, BUS_REVERSE);
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "100", "9000"}));
}

// Equal priorities keep the order the exchange sort leaves after the
// subscriptions, which is not the order of subscription.
TEST_F(Bus, EqualPrioritiesFollowTheSortNotTheSubscription)
{
    Sub a1{"A1"}, b{"B"}, c{"C"}, d{"D"};
    add(a1, MSG_CLASS_APP, 100);
    add(b, MSG_CLASS_APP, 100);
    add(c, MSG_CLASS_APP, 50);
    add(d, MSG_CLASS_APP, 200);
    bus_broadcast(APP_MSG_STARTED, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"D", "B", "A1", "C"}));
}

TEST_F(Bus, AnswersAndFlags)
{
    struct Case {
        const char* what;
        std::vector<int> answers;  // in priority order
        int flags;
        int want;
        size_t want_called;
    } cases[] = {
        {"largest answer wins", {0, 3, 1}, 0, 3, 3},
        {"stop at the first positive", {0, 3, 1}, BUS_STOP_FIRST, 3, 2},
        {"negative stops", {1, -2, 5}, 0, -2, 2},
        {"negative stops with stop-first", {0, -7, 5}, BUS_STOP_FIRST, -7, 2},
        {"nobody cares", {0, 0, 0}, BUS_STOP_FIRST, 0, 3},
        {"reverse with stop-first", {4, 0, 2}, BUS_STOP_FIRST | BUS_REVERSE, 2, 1},
    };
    for (const Case& c : cases) {
        Sub s[3];
        BusSubscriber* h[3];
        for (int i = 0; i < 3; ++i) {
            s[i] = {std::to_string(i), c.answers[size_t(i)]};
            h[i] = add(s[i], MSG_CLASS_OBJECT, 300 - i * 100);
        }
        calls.clear();
        EXPECT_EQ(bus_broadcast(OBJ_MSG_EDIT, nullptr, c.flags), c.want) << c.what;
        EXPECT_EQ(calls.size(), c.want_called) << c.what;
        for (BusSubscriber* x : h) bus_unsubscribe(x);
    }
}

TEST_F(Bus, RoutesByClassBitsOnly)
{
    Sub menu{"menu"}, obj{"obj"}, both{"both"};
    BusSubscriber* m = add(menu, MSG_CLASS_MENU | 0xFF, 100);  // low bits are dropped
    add(obj, MSG_CLASS_OBJECT, 100);
    add(both, MSG_CLASS_OBJECT | MSG_CLASS_PLOT, 50);
    EXPECT_EQ(m->mask, MSG_CLASS_MENU);
    EXPECT_EQ(bus_get_registry()->union_mask, MSG_CLASS_MENU | MSG_CLASS_OBJECT | MSG_CLASS_PLOT);

    bus_broadcast(MENU_MSG_COMMAND, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"menu"}));
    calls.clear();
    bus_broadcast(EV_PLOT_JOB_BEGIN, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"both"}));
    calls.clear();
    // a code whose low byte looks like a class mask's does not reach anyone
    EXPECT_EQ(bus_broadcast(0x000000FF, nullptr, 0), 0);
    EXPECT_EQ(bus_broadcast(PROGRESS_MSG_OPEN, nullptr, 0), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Bus, UnsubscribeShrinksTheUnionMask)
{
    Sub a{"a"}, b{"b"};
    BusSubscriber* ha = add(a, MSG_CLASS_MENU, 100);
    BusSubscriber* hb = add(b, MSG_CLASS_WINDOW, 100);
    EXPECT_EQ(bus_unsubscribe(ha), 0);
    EXPECT_EQ(bus_get_registry()->union_mask, MSG_CLASS_WINDOW);
    EXPECT_EQ(bus_broadcast(MENU_MSG_COMMAND, nullptr, 0), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bus_unsubscribe(nullptr), 0);
    bus_unsubscribe(hb);
    EXPECT_EQ(bus_get_registry()->union_mask, 0u);
}

TEST_F(Bus, SetPriorityReorders)
{
    Sub a{"a"}, b{"b"}, c{"c"};
    add(a, MSG_CLASS_APP, 300);
    BusSubscriber* hb = add(b, MSG_CLASS_APP, 200);
    add(c, MSG_CLASS_APP, 100);
    EXPECT_EQ(bus_set_priority(hb, 1000), 0);
    bus_broadcast(APP_MSG_CLOSING, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(bus_set_priority(nullptr, 5), -1);
}

TEST_F(Bus, SendCallsOneSubscriberWhateverItsMask)
{
    Sub a{"a", 7};
    BusSubscriber* h = add(a, MSG_CLASS_FONT, 9000);
    MsgHeader rec{MSGREC_OBJECT, int32_t(sizeof(MsgHeader))};
    EXPECT_EQ(bus_send(h, MENU_MSG_COMMAND, &rec), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_EQ(bus_send(nullptr, FONT_MSG_OPEN, nullptr), -1);
}

TEST_F(Bus, ReceiversSeeCodeDataAndMayFillTheRecord)
{
    struct Rec {
        MsgHeader h;
        int32_t answer;
    } rec{{MSGREC_TOOL, int32_t(sizeof(Rec))}, 0};
    auto fill = [](uint32_t code, void* data, intptr_t user) {
        auto* r = static_cast<Rec*>(data);
        if (code == TOOL_MSG_SELECT && r->h.tag == MSGREC_TOOL) r->answer = int32_t(user);
        return 1;
    };
    bus_subscribe(fill, MSG_CLASS_TOOL, 100, 42);
    EXPECT_EQ(bus_broadcast(TOOL_MSG_SELECT, &rec, 0), 1);
    EXPECT_EQ(rec.answer, 42);
}

// A callback may broadcast again; the nested walk uses the same list.
TEST_F(Bus, NestedBroadcast)
{
    Sub inner{"inner", 2};
    add(inner, MSG_CLASS_OBJECT, 10);
    auto outer = [](uint32_t, void*, intptr_t) {
        calls.push_back("outer");
        return bus_broadcast(OBJ_MSG_CHANGED, nullptr, 0);
    };
    bus_subscribe(outer, MSG_CLASS_MENU, 10, 0);
    EXPECT_EQ(bus_broadcast(MENU_MSG_UPDATE, nullptr, 0), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST(BusModule, NestedStartsAndTheFinalCleanup)
{
    EXPECT_EQ(message_cleanupModule(), -1);
    EXPECT_EQ(bus_subscribe(record, MSG_CLASS_APP, 1, 0), nullptr);  // no bus yet
    EXPECT_EQ(bus_broadcast(APP_MSG_STARTED, nullptr, 0), 0);
    ASSERT_EQ(message_initModule(), 0);
    ASSERT_EQ(message_initModule(), 0);
    EXPECT_EQ(bus_get_registry()->init_count, 2);
    EXPECT_EQ(list_get_registry()->init_count, 1);
    static Sub s{"s", 1};
    bus_subscribe(record, MSG_CLASS_APP, 1, reinterpret_cast<intptr_t>(&s));
    EXPECT_EQ(message_cleanupModule(), 0);
    ASSERT_NE(bus_get_registry(), nullptr);  // still alive
    EXPECT_EQ(bus_broadcast(APP_MSG_STARTED, nullptr, 0), 1);
    EXPECT_EQ(message_cleanupModule(), 0);  // removes the subscription left
    EXPECT_EQ(bus_get_registry(), nullptr);
    EXPECT_EQ(list_get_registry(), nullptr);
    EXPECT_EQ(bus_broadcast(APP_MSG_STARTED, nullptr, 0), 0);
}

// The start-up order of the base modules: each holds the list registry,
// and the registry ends with the last of them.
TEST(BusModule, SharesTheListRegistryWithOtherModules)
{
    ASSERT_EQ(list_init_module(), 0);
    ASSERT_EQ(message_initModule(), 0);
    EXPECT_EQ(list_get_registry()->init_count, 2);
    EXPECT_EQ(list_cleanup_module(), 0);
    ASSERT_NE(list_get_registry(), nullptr);
    EXPECT_NE(bus_subscribe(record, MSG_CLASS_APP, 1, 0), nullptr);
    EXPECT_EQ(message_cleanupModule(), 0);
    EXPECT_EQ(list_get_registry(), nullptr);
}

// Every message class is a single bit above the low byte, no two classes
// share it, and every code belongs to exactly one class.
TEST(MsgCodes, ClassesAreSingleBitsAndCodesBelongToOne)
{
    const uint32_t classes[] = {
        MSG_CLASS_DIGI,   MSG_CLASS_PROGRESS, MSG_CLASS_VIEW,  MSG_CLASS_PORT,    MSG_CLASS_TOOL,   MSG_CLASS_FONT,
        MSG_CLASS_APP,    MSG_CLASS_PLUGOBJ,  MSG_CLASS_PRINT, MSG_CLASS_FILEDLG, MSG_CLASS_IMPORT, MSG_CLASS_OBJECT,
        MSG_CLASS_WINDOW, MSG_CLASS_PANEL,    MSG_CLASS_MENU,  MSG_CLASS_RENDER,  MSG_CLASS_PLOT};
    uint32_t all = 0;
    for (uint32_t c : classes) {
        EXPECT_EQ(c & (c - 1), 0u) << std::hex << c;
        EXPECT_EQ(c & 0xFF, 0u);
        EXPECT_EQ(all & c, 0u);
        all |= c;
    }
    const uint32_t codes[] = {DIGI_MSG_MODULE,  PROGRESS_MSG_UPDATE, VIEW_MSG_COLOR_PICKED, PORT_MSG_FLUSH,
                              TOOL_MSG_SELECT,  FONT_MSG_OPEN_LOGO,  APP_MSG_PLUGIN_ARGS,   PLUGOBJ_FILE_QUERY,
                              PRN_MSG_DATA,     PREVIEW_MSG_ABORT,   IMPORT_MSG_FILE,       OBJ_MSG_CLONED,
                              WIN_MSG_CLOSED,   PANEL_MSG_DESTROY,   MENU_MSG_MODULE_REDO,  EV_OUTLINE_POINTS_END,
                              EV_PLOT_HATCH_END};
    for (uint32_t code : codes) {
        const uint32_t cls = msg_class_of(code);
        EXPECT_EQ(cls & (cls - 1), 0u) << std::hex << code;
        EXPECT_NE(cls & all, 0u) << std::hex << code;
        EXPECT_NE(code & 0xFF, 0u) << std::hex << code;
    }
}

// The base modules start in the application's order and end in the
// reverse order; the list registry lives as long as any of them.
TEST(BaseModules, StartAndEndInTheApplicationOrder)
{
    ASSERT_EQ(arry_init_module(), 0);
    ASSERT_EQ(list_init_module(), 0);
    ASSERT_EQ(message_initModule(), 0);
    EXPECT_EQ(list_get_registry()->init_count, 3);
    EXPECT_EQ(list_get_registry()->list_count, 2);  // array headers, subscribers

    ArryHeader* a = arry_create(4, 4, 1);
    ListHeader* own = list_new(8);  // a list some module forgot to free
    static Sub s{"s", 1};
    bus_subscribe(record, MSG_CLASS_APP, 100, reinterpret_cast<intptr_t>(&s));

    EXPECT_EQ(message_cleanupModule(), 0);
    EXPECT_EQ(list_cleanup_module(), 0);
    int32_t v = 3;
    EXPECT_EQ(arry_append(a, &v), 0);  // arrays still work
    EXPECT_EQ(list_info(own, LIST_INFO_PAYLOAD_SIZE), 8);
    EXPECT_EQ(arry_cleanup_module(), 0);  // frees a, own and the registry
    EXPECT_EQ(list_get_registry(), nullptr);
}

// Subscriptions ended or started by a callback while a broadcast walks the
// list: the walk goes on over sound entries, in the same order, and the
// changes hold from the next broadcast on.
namespace {

struct Churn {
    std::string name;
    BusSubscriber* self = nullptr;
    BusSubscriber* drop = nullptr;  // ended when called
    bool drop_self = false;
    Sub* add_sub = nullptr;  // subscribed when called
    int32_t add_prio = 0;
};

int churn(uint32_t, void*, intptr_t user)
{
    Churn* c = reinterpret_cast<Churn*>(user);
    calls.push_back(c->name);
    if (c->drop) {
        EXPECT_EQ(bus_unsubscribe(c->drop), 0);
    }
    if (c->drop_self) {
        bus_unsubscribe(c->self);
        EXPECT_EQ(bus_send(c->self, MENU_MSG_UPDATE, nullptr), -1) << "an ended subscription answers as missing";
    }
    if (c->add_sub) {
        bus_subscribe(record, MSG_CLASS_MENU, c->add_prio, reinterpret_cast<intptr_t>(c->add_sub));
        c->add_sub = nullptr;
    }
    return 0;
}

BusSubscriber* add_churn(Churn& c, int32_t prio)
{
    c.self = bus_subscribe(churn, MSG_CLASS_MENU, prio, reinterpret_cast<intptr_t>(&c));
    return c.self;
}

}  // namespace

TEST_F(Bus, SubscriptionsEndedDuringABroadcastAreUnlinkedAfterIt)
{
    struct Case {
        const char* what;
        int flags;
        std::vector<std::string> first, second;
    } cases[] = {
        {"forward", 0, {"a", "self", "other", "c"}, {"a", "c"}},
        {"reverse", BUS_REVERSE, {"c", "other", "self", "a"}, {"c", "a"}},
    };
    for (const Case& k : cases) {
        calls.clear();
        Sub a{"a"}, c{"c"};
        Churn self{"self"}, other{"other"};
        BusSubscriber* ha = add(a, MSG_CLASS_MENU, 400);
        add_churn(self, 300);
        add_churn(other, 200);
        BusSubscriber* hc = add(c, MSG_CLASS_MENU, 100);
        self.drop_self = true;  // ends itself, then the walk goes on from its entry
        other.drop = other.self;
        EXPECT_EQ(bus_broadcast(MENU_MSG_UPDATE, nullptr, k.flags), 0) << k.what;
        EXPECT_EQ(calls, k.first) << k.what;
        calls.clear();
        bus_broadcast(MENU_MSG_UPDATE, nullptr, k.flags);
        EXPECT_EQ(calls, k.second) << k.what;
        EXPECT_EQ(list_info(bus_get_registry()->subscribers, LIST_INFO_COUNT), 2) << k.what;
        bus_unsubscribe(ha);
        bus_unsubscribe(hc);
    }
    calls.clear();

    // One subscriber ends the next one: it is not called any more, the stop
    // rule still ends the walk at the first positive answer.
    Churn first{"first"};
    Sub second{"second"}, third{"third", 1}, fourth{"fourth", 1};
    add_churn(first, 40);
    first.drop = add(second, MSG_CLASS_MENU, 30);
    add(third, MSG_CLASS_MENU, 20);
    add(fourth, MSG_CLASS_MENU, 10);
    EXPECT_EQ(bus_broadcast(MENU_MSG_COMMAND, nullptr, BUS_STOP_FIRST), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(Bus, NestedBroadcastsSettleWhenTheOutermostReturns)
{
    // The last subscriber of the object class ends itself inside a nested
    // broadcast; the class has no subscriber afterwards.
    Churn obj{"obj"};
    obj.drop_self = true;
    obj.self = bus_subscribe(churn, MSG_CLASS_OBJECT, 10, reinterpret_cast<intptr_t>(&obj));
    auto outer = [](uint32_t, void*, intptr_t) {
        calls.push_back("outer");
        bus_broadcast(OBJ_MSG_CHANGED, nullptr, 0);
        bus_broadcast(OBJ_MSG_CHANGED, nullptr, 0);  // obj is gone already
        EXPECT_EQ(list_info(bus_get_registry()->subscribers, LIST_INFO_COUNT), 2) << "not unlinked before the end";
        return 0;
    };
    bus_subscribe(outer, MSG_CLASS_MENU, 10, 0);
    bus_broadcast(MENU_MSG_UPDATE, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "obj"}));
    EXPECT_EQ(list_info(bus_get_registry()->subscribers, LIST_INFO_COUNT), 1);
    EXPECT_EQ(bus_get_registry()->union_mask, MSG_CLASS_MENU);
}

TEST_F(Bus, SubscriptionStartedDuringABroadcastTakesPartFromTheNext)
{
    Churn adder{"adder"};
    Sub late{"late"}, low{"low"};
    adder.add_sub = &late;
    adder.add_prio = 500;  // above everybody once the list is in order again
    add_churn(adder, 100);
    add(low, MSG_CLASS_MENU, 50);
    bus_broadcast(MENU_MSG_UPDATE, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "low"}));
    calls.clear();
    bus_broadcast(MENU_MSG_UPDATE, nullptr, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "adder", "low"}));
}
