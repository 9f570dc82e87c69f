// The stop of a plot job's output on every port kind, against a device
// that stands still: a named pipe as the file, as /dev/lp0 and as the USB
// printer node, a pseudo-terminal as the serial line, a connection on the
// loopback interface. Generated streams of numbered commands go through
// the job's queue as the writers hand them: one command a write, blocks
// that tell the ends of their commands, commands handed in parts. The
// device reads slowly, stands still after some bytes, and the job is
// stopped there (the user's stop, or the transfer given up); then the
// job's end is sent. The device must get the commands up to the end of
// the one in flight when the stop reached the port, whole, then the end
// whole, and nothing else: neither the rest of a block nor half a
// command.
#include "portfixture.h"
#include "stalling_device.h"

#include "plot/portbuffer.h"
#include "plot/ports/portkind.h"

#include <random>
#include <vector>

namespace {

// What the job's writers hand, and where its commands end.
struct Stream {
    std::string bytes;
    std::vector<size_t> ends;  // ascending
    // The writes: each a range of bytes; block writes tell the ends within
    // them, parts of one command come with the command opened.
    struct Write {
        size_t from, to;
        enum { COMMAND, BLOCK, PART_FIRST, PART, PART_LAST } how;
    };
    std::vector<Write> writes;

    // The first command end at or after offset.
    size_t end_at(size_t offset) const
    {
        if (offset == 0) return 0;
        const auto it = std::lower_bound(ends.begin(), ends.end(), offset);
        return it == ends.end() ? bytes.size() : *it;
    }
};

// A stream of numbered commands ("<17:xxxx>") of about n bytes, handed in
// writes of the three forms. With long_at, the first command that starts
// at or after that offset is long_size bytes long (a single write).
Stream make_stream(size_t n, unsigned seed, size_t long_at = SIZE_MAX, size_t long_size = 0)
{
    std::mt19937 rng(seed);
    Stream s;
    auto command = [&](size_t k) {
        std::string c = "<" + std::to_string(k) + ":" + std::string(rng() % 40, char('a' + k % 26)) + ">";
        s.bytes += c;
        s.ends.push_back(s.bytes.size());
        return c;
    };
    for (size_t k = 0; s.bytes.size() < n;) {
        const size_t from = s.bytes.size();
        if (from >= long_at) {
            const std::string c = "<" + std::to_string(k++) + ":" + std::string(long_size, 'L') + ">";
            s.bytes += c;
            s.ends.push_back(s.bytes.size());
            s.writes.push_back({from, s.bytes.size(), Stream::Write::COMMAND});
            long_at = SIZE_MAX;
            continue;
        }
        switch (rng() % 3) {
        case 0:
            command(k++);
            s.writes.push_back({from, s.bytes.size(), Stream::Write::COMMAND});
            break;
        case 1:
            for (unsigned m = 1 + rng() % 60; m > 0; --m) command(k++);
            s.writes.push_back({from, s.bytes.size(), Stream::Write::BLOCK});
            break;
        default: {
            const std::string c = command(k++);
            const size_t cut = 1 + rng() % (c.size() - 1);
            s.writes.push_back({from, from + cut, Stream::Write::PART_FIRST});
            s.writes.push_back({from + cut, s.bytes.size(), Stream::Write::PART_LAST});
            break;
        }
        }
    }
    return s;
}

// How the job is stopped where the device stands still.
enum class Stop { USER, GIVEN_UP, DURING_END, USER_LATE };

const char* stop_name(Stop s)
{
    return s == Stop::USER          ? "the user's stop"
           : s == Stop::GIVEN_UP    ? "the transfer given up"
           : s == Stop::USER_LATE   ? "the user's stop after the time-out's length"
                                    : "a stop during the end";
}

// The channel's time-out (tenths of a second) while the device reads: it
// reads in the test's rounds, which a busy machine may hold back for a
// while, so only a device that stands still by design is waited out: the
// transfer given up there after a short one. The user who reads the stop's
// question longer than the time-out has waited out a shorter one, which
// the stop starts anew: the device stands still one more round after the
// stop, so that the port looks at it with that time-out, then reads the
// rest of the command in flight and the end with the long one again.
constexpr int32_t READING_TIMEOUT = 600, STILL_TIMEOUT = 2, ASKED_TIMEOUT = 20;

class PortStop : public PortTest {
  protected:
    // The end of the job: long enough to stand still in.
    static std::string job_end(bool long_end)
    {
        std::string e = "<END";
        if (long_end)
            for (int i = 0; i < 8000; ++i) e += "|end" + std::to_string(i);
        return e + ">";
    }

    // Where command k leaves the job's relative base (k from 1; 0 before
    // the first).
    static PortPlace place(size_t k) { return PortPlace{double(k), -double(k)}; }
    static void move_to(const PortPlace& p)
    {
        plot_job().output.rel_base_x = p.x;
        plot_job().output.rel_base_y = p.y;
    }

    // Hands the stream to the job's queue as the writers do, stopping
    // when the job is stopped. A writer of single commands moves the
    // job's base after sending each; a writer of blocks moves it before
    // the block goes and tells where each command leaves it.
    static void hand(PortChannel& ch, const Stream& s)
    {
        move_to(place(0));
        for (const Stream::Write& w : s.writes) {
            if (plot_job().output.plot_abort && w.how != Stream::Write::PART_LAST) break;
            if (w.how == Stream::Write::PART_FIRST) port_command_open(&ch);
            const char* data = s.bytes.data() + w.from;
            const int32_t n = int32_t(w.to - w.from);
            // The commands that end in this write: first .. last.
            const size_t first = size_t(std::upper_bound(s.ends.begin(), s.ends.end(), w.from) - s.ends.begin());
            const size_t last = size_t(std::upper_bound(s.ends.begin(), s.ends.end(), w.to) - s.ends.begin());
            if (w.how == Stream::Write::BLOCK) {
                std::vector<uint16_t> ends;
                std::vector<PortPlace> places;
                for (size_t k = first; k < last; ++k) {
                    ends.push_back(uint16_t(s.ends[k] - w.from));
                    places.push_back(place(k + 1));
                }
                PortBlockEnds told;
                told.ends = ends.data();
                told.count = int(ends.size());
                told.places = places.data();
                told.start = place(first);
                move_to(place(last));
                port_send_told(port_write, &ch, data, n, told);
                continue;
            }
            port_write(&ch, data, n);
            if (w.how == Stream::Write::PART_LAST) port_command_close(&ch);
            if (last > first) move_to(place(last));
        }
    }

    // The job on the device: its stream, then its end, stopped as asked
    // when the device stands still.
    std::string run(StallingDevice& device, const Stream& s, Stop stop, const std::string& end)
    {
        plot_job().output.plot_abort = 0;
        plot_job().params.aborted = 0;
        PortChannel ch = channel(PORT_KIND_FILE);
        device.set_up(ch);
        EXPECT_EQ(port_open(&ch, READING_TIMEOUT, READING_TIMEOUT), 0);
        port_buffer_begin(&ch);
        device.on_stall = [&ch, stop] {
            if (stop == Stop::GIVEN_UP) port_set_timeout(&ch, STILL_TIMEOUT);
            if (stop == Stop::USER_LATE) port_set_timeout(&ch, ASKED_TIMEOUT);
            // The user reads the stop's question for longer than the
            // channel's time-out: the device still gets the command in
            // flight and the end.
            if (stop == Stop::USER_LATE) {
                PortClock asked;
                asked.restart();
                while (asked.elapsed() <= uint32_t(ch.timeout) + 100) port_wait_round(-1, false);
            }
            // The plot window's stop: the pen up, then "Unterbrechen" (the
            // pen is up already while the end goes out).
            if (stop == Stop::USER || stop == Stop::USER_LATE) port_write(&ch, "<PU>", 4);
            if (stop != Stop::GIVEN_UP) plot_job().output.plot_abort = 1;
        };
        device.resume = [&ch, stop, looked = false]() mutable {
            if (stop != Stop::DURING_END && !port_job_bytes().cut) return false;
            if (stop == Stop::USER_LATE && !looked) {
                looked = true;
                return false;
            }
            if (stop == Stop::GIVEN_UP || stop == Stop::USER_LATE) port_set_timeout(&ch, READING_TIMEOUT);
            return true;
        };
        if (stop == Stop::GIVEN_UP) xvt_headless_push_answer(2);  // "Unterbrechen"
        device.start();
        hand(ch, s);
        send_job_end(ch, end);
        return device.all();
    }

    // Nothing was told but what the stop asked.
    static void check_told(Stop stop)
    {
        EXPECT_EQ(questions(), stop == Stop::GIVEN_UP ? 1 : 0);
        for (const XvtShown& m : xvt_headless_shown())
            if (m.kind != SHOWN_ASK) ADD_FAILURE() << "told: " << m.text;
        xvt_headless_clear_shown();
    }
};

// The kinds, with the streams' sizes: beyond a device file's block of
// 256 KiB (the stop comes while an early block goes out) and within it
// (the whole job goes out as it ends), beyond what a connection's buffers
// hold.
struct KindCase {
    int kind;
    size_t bytes;
};
const KindCase kinds[] = {
    {PORT_KIND_FILE, 40 * 1024},   {PORT_KIND_FILE, 600 * 1024},     {PORT_KIND_PARALLEL, 40 * 1024},
    {PORT_KIND_PARALLEL, 600 * 1024}, {PORT_KIND_USB, 40 * 1024}, {PORT_KIND_SERIAL, 80 * 1024},
    {PORT_KIND_TCP, 1200 * 1024},
};

TEST_F(PortStop, TheDeviceGetsTheCommandInFlightWholeThenTheEnd)
{
    unsigned seed = 1;
    for (const KindCase& k : kinds)
        for (Stop stop : {Stop::USER, Stop::GIVEN_UP, Stop::USER_LATE}) {
            // Where the device stands still: anywhere in its first 12 KiB.
            const size_t limit = 1 + (seed * 2654435761u) % 12288;
            SCOPED_TRACE(std::string(port_kind_name(k.kind)) + ", " + std::to_string(k.bytes) + " bytes, " +
                         stop_name(stop) + " after " + std::to_string(limit) + " bytes, seed " + std::to_string(seed));
            const Stream s = make_stream(k.bytes, seed++);
            auto device = stalling_device(k.kind, dir_, limit);
            const std::string end = job_end(false);
            const std::string got = run(*device, s, stop, end);
            const PortJobBytes b = port_job_bytes();
            ASSERT_TRUE(b.cut) << "the stop reached the port";
            EXPECT_GE(b.cut_at, limit);
            EXPECT_LE(b.cut_at, limit + device->slack()) << "no more than the device's buffers held";
            const size_t c = s.end_at(b.cut_at);
            ASSERT_LT(c, s.bytes.size()) << "stopped before the job's end";
            // The job's base is put back to where the commands the device
            // got left it.
            const size_t done = size_t(std::upper_bound(s.ends.begin(), s.ends.end(), c) - s.ends.begin());
            EXPECT_EQ(b.cut_place.x, place(done).x);
            EXPECT_EQ(b.cut_place.y, place(done).y);
            EXPECT_EQ(got.size(), c + end.size());
            EXPECT_TRUE(got == s.bytes.substr(0, c) + end)
                << "the commands up to the one in flight, then the end; got " << got.size() << " bytes, "
                << got.substr(got.size() > 80 ? got.size() - 80 : 0);
            EXPECT_FALSE(b.end_unfinished);
            check_told(stop);
        }
}

// A stop while the job's end goes out does not cut it: the device gets
// the whole job and the whole end.
TEST_F(PortStop, AStopDuringTheEndLeavesItWhole)
{
    for (int kind : {PORT_KIND_FILE, PORT_KIND_PARALLEL, PORT_KIND_USB, PORT_KIND_SERIAL}) {
        SCOPED_TRACE(port_kind_name(kind));
        const Stream s = make_stream(20 * 1024, unsigned(kind) + 100);
        const std::string end = job_end(true);
        // It stands still once the end began to come.
        auto device = stalling_device(kind, dir_, s.bytes.size() + 1);
        ASSERT_GT(end.size(), device->slack() + 1024);
        const std::string got = run(*device, s, Stop::DURING_END, end);
        EXPECT_TRUE(got == s.bytes + end) << "got " << got.size() << " of " << s.bytes.size() + end.size() << " bytes";
        EXPECT_FALSE(port_job_bytes().cut);
        check_told(Stop::DURING_END);
    }
}

// A device that takes nothing more after the stop: the channel is let go
// after the time-out, the user is told once that the cutter may hold an
// unfinished job, and the device got nothing it was not sent in order.
// The device stands still inside a command longer than anything the
// system's buffers could still take of it: however late the system moves
// bytes on towards the reader (a terminal's buffers grow by pages when a
// busy machine gets round to it), the command in flight cannot end.
TEST_F(PortStop, ADeviceThatTakesNoMoreIsLetGoAndTheUserTold)
{
    for (int kind : {PORT_KIND_FILE, PORT_KIND_SERIAL}) {
        SCOPED_TRACE(port_kind_name(kind));
        auto device = stalling_device(kind, dir_, 3000);
        const size_t long_command = 4 * device->slack() + 65536;
        const Stream s = make_stream(80 * 1024 + long_command, unsigned(kind) + 200, 1000, long_command);
        plot_job().output.plot_abort = 0;
        plot_job().params.aborted = 0;
        PortChannel ch = channel(PORT_KIND_FILE);
        device->set_up(ch);
        ASSERT_EQ(port_open(&ch, READING_TIMEOUT, READING_TIMEOUT), 0);
        port_buffer_begin(&ch);
        device->on_stall = [&ch] {
            port_set_timeout(&ch, STILL_TIMEOUT);
            plot_job().output.plot_abort = 1;
        };
        device->resume = [] { return false; };
        device->start();
        hand(ch, s);
        port_flush(&ch);
        EXPECT_EQ(ch.handle, -1) << "let go";
        port_buffer_ending(&ch, true);
        plot_job().output.plot_abort = 0;
        EXPECT_EQ(port_write(&ch, "<END>", 5), PORT_ERR_CLOSED);
        port_close(&ch);
        port_buffer_end(&ch);
        const std::string got = device->all();
        EXPECT_TRUE(port_job_bytes().end_unfinished);
        EXPECT_LT(got.size(), 1000 + long_command) << "the long command did not end";
        EXPECT_TRUE(got == s.bytes.substr(0, got.size())) << "the job's first " << got.size() << " bytes";
        int told = 0;
        for (const XvtShown& m : xvt_headless_shown())
            if (m.text.find("unvollst") != std::string::npos) ++told;
        EXPECT_EQ(told, 1);
        EXPECT_EQ(questions(), 0);
        xvt_headless_clear_shown();
    }
}

}  // namespace

namespace {

// Blocks of coordinate pairs as the HPGL runs hand them: a first block
// with a command's prefix and its first pair, then ",x,y" pairs, the
// later blocks starting at a pair. Where a pair begins: the offsets of
// the pairs' commas.
struct PairBlock {
    std::string bytes;
    int32_t pairs_from;
    std::vector<uint16_t> starts;
};

PairBlock pair_block(std::mt19937& rng, bool first)
{
    PairBlock b;
    auto number = [&] { return std::to_string(int(rng() % 40001) - 20000); };
    if (first) b.bytes = rng() % 2 ? "PU;PR" : ";PD" + std::string(rng() % 2 ? "," : "");
    if (first) b.bytes += number() + "," + number();
    b.pairs_from = int32_t(b.bytes.size());
    for (unsigned n = rng() % 40; n > 0; --n) {
        b.starts.push_back(uint16_t(b.bytes.size()));
        b.bytes += "," + number() + "," + number();
    }
    return b;
}

}  // namespace

// A block of pairs told by where its pairs begin ends its commands where
// the same block told by the list of its ends does: for every offset the
// command's end and the place the commands before it leave, also after
// the bytes were cut at a command's end, among single commands and other
// blocks handed before and after.
TEST_F(PortStop, PairBlocksEndWhereTheirListedEndsWould)
{
    for (unsigned seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        PortOutgoing listed, found;
        std::string all;
        const int writes = 1 + int(rng() % 8);
        for (int w = 0; w < writes; ++w) {
            // Each write moves the job's base, so the places tell the
            // writes apart.
            plot_job().output.rel_base_x = w + 1;
            plot_job().output.rel_base_y = -w;
            if (rng() % 4 == 0) {
                const std::string c = "SP" + std::to_string(w) + ";";
                listed.append(c.data(), c.size());
                found.append(c.data(), c.size());
                all += c;
                continue;
            }
            const PairBlock b = pair_block(rng, rng() % 2);
            PortBlockEnds by_list, by_pairs;
            by_list.ends = b.starts.data();
            by_list.count = int(b.starts.size());
            by_pairs.pairs_from = b.pairs_from;
            listed.append(b.bytes.data(), b.bytes.size(), &by_list);
            found.append(b.bytes.data(), b.bytes.size(), &by_pairs);
            all += b.bytes;
        }
        ASSERT_EQ(found.size(), all.size());
        auto same = [&](const char* when) {
            for (size_t at = 0; at <= listed.size(); ++at) {
                PortPlace a, b;
                const bool ka = listed.place_at(listed.command_end(at), &a);
                const bool kb = found.place_at(found.command_end(at), &b);
                ASSERT_EQ(found.command_end(at), listed.command_end(at)) << when << ", offset " << at;
                ASSERT_EQ(kb, ka) << when << ", offset " << at;
                if (ka) {
                    ASSERT_EQ(b.x, a.x) << when << ", offset " << at;
                    ASSERT_EQ(b.y, a.y) << when << ", offset " << at;
                }
            }
        };
        same("as handed");
        const size_t cut = listed.command_end(rng() % (all.size() + 1));
        listed.drop_after(cut);
        found.drop_after(cut);
        ASSERT_EQ(found.size(), listed.size());
        same("cut");
        // More after the cut, then the bytes cleared: the place they
        // leave is the one the next bytes start from.
        plot_job().output.rel_base_x = 99;
        const PairBlock more = pair_block(rng, false);
        PortBlockEnds by_list, by_pairs;
        by_list.ends = more.starts.data();
        by_list.count = int(more.starts.size());
        by_pairs.pairs_from = more.pairs_from;
        listed.append(more.bytes.data(), more.bytes.size(), &by_list, true);
        found.append(more.bytes.data(), more.bytes.size(), &by_pairs, true);
        same("a block left open after the cut");
        listed.clear();
        found.clear();
        PortPlace a, b;
        ASSERT_EQ(found.place_at(0, &b), listed.place_at(0, &a));
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
    }
}
