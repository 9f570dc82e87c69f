// Cost of a broadcast: through a class nobody subscribed to (the early
// exit drawing and outline events rely on), and through a list of
// subscribers of which a few take the class.
#include "core/bus.h"

#include <benchmark/benchmark.h>

static int quiet(uint32_t, void*, intptr_t)
{
    return 0;
}

namespace {
struct BusFixture {
    explicit BusFixture(int subscribers, int listening)
    {
        message_initModule();
        for (int i = 0; i < subscribers; ++i)
            bus_subscribe(quiet, i < listening ? MSG_CLASS_RENDER : MSG_CLASS_MENU, i % 7 * 100, i);
    }
    ~BusFixture() { message_cleanupModule(); }
};
}  // namespace

static void BM_BroadcastNoSubscriberOfClass(benchmark::State& st)
{
    BusFixture f(int(st.range(0)), 0);
    for (auto _ : st) benchmark::DoNotOptimize(bus_broadcast(EV_OUTLINE_PATH_BEGIN, nullptr, 0));
}
BENCHMARK(BM_BroadcastNoSubscriberOfClass)->Arg(8)->Arg(64);

static void BM_BroadcastFewListening(benchmark::State& st)
{
    BusFixture f(int(st.range(0)), 3);
    for (auto _ : st) benchmark::DoNotOptimize(bus_broadcast(EV_OUTLINE_PATH_BEGIN, nullptr, 0));
}
BENCHMARK(BM_BroadcastFewListening)->Arg(8)->Arg(64);

static void BM_BroadcastAllListening(benchmark::State& st)
{
    BusFixture f(int(st.range(0)), int(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(bus_broadcast(EV_OUTLINE_PATH_BEGIN, nullptr, 0));
}
BENCHMARK(BM_BroadcastAllListening)->Arg(8)->Arg(64);

// Subscribing re-sorts the whole list; modules do it at start-up.
static void BM_Subscribe(benchmark::State& st)
{
    for (auto _ : st) {
        BusFixture f(int(st.range(0)), 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Subscribe)->Arg(16)->Arg(64);
