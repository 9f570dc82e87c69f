// The stop of a plot job's output on every port kind, against a device
// that stands still: a named pipe as the file, as /dev/lp0 and as the USB
// printer node, a pseudo-terminal as the serial line, a connection on the
// loopback interface. Generated streams of numbered commands go through
// the job's queue as the writers hand them: one command a write, blocks
// that tell the ends of their commands, commands handed in parts, runs
// of coordinate pairs in blocks that tell only where their pairs begin
// (as the HPGL writer hands its runs). The device reads slowly, stands
// still after some bytes, and the job is stopped there (the user's stop,
// or the transfer given up); then the job's end is sent. The device must
// get the commands up to the end of the one in flight when the stop
// reached the port, whole, then the end whole, and nothing else: neither
// the rest of a block nor half a command. Then (WindowStop) the plot
// window's own stop while a device reads on at its pace.
#include "portfixture.h"
#include "stalling_device.h"

#include "core/settings.h"
#include "plot/plotopts.h"
#include "plot/portbuffer.h"
#include "plot/ports/portkind.h"

#include <random>
#include <vector>

namespace {

// Where the commands up to the k-th end leave the job's relative base, as
// the test's writers move it (k from 1; 0 before the first).
PortPlace place(size_t k)
{
    return PortPlace{double(k), -double(k)};
}

// What the job's writers hand, and where its commands end.
struct Stream {
    std::string bytes;
    std::vector<size_t> ends;  // ascending
    // Where the job's base is after each end (a block of pairs leaves it
    // where it was when the block came).
    std::vector<PortPlace> places;
    // The writes: each a range of bytes; block writes tell the ends within
    // them, parts of one command come with the command opened, a block of
    // pairs tells where its pairs begin.
    struct Write {
        size_t from, to;
        enum { COMMAND, BLOCK, PART_FIRST, PART, PART_LAST, PAIRS } how;
        int32_t pairs_from = -1;
    };
    std::vector<Write> writes;

    // The first command end at or after offset.
    size_t end_at(size_t offset) const
    {
        if (offset == 0) return 0;
        const auto it = std::lower_bound(ends.begin(), ends.end(), offset);
        return it == ends.end() ? bytes.size() : *it;
    }
    // Where the commands up to c (0 or an end) leave the base.
    PortPlace place_after(size_t c) const
    {
        const size_t done = size_t(std::upper_bound(ends.begin(), ends.end(), c) - ends.begin());
        return done == 0 ? place(0) : places[done - 1];
    }
    bool is_end(size_t c) const { return c == 0 || std::binary_search(ends.begin(), ends.end(), c); }
};

// The forms of writes a stream is made of.
enum Forms : unsigned { COMMANDS = 1, BLOCKS = 2, PARTS = 4, PAIR_RUNS = 8, ALL_FORMS = 15 };

// A stream of numbered commands ("<17:xxxx>") of about n bytes, handed in
// writes of the forms asked for; runs of pairs ("PR;PD1,2,3,4...") in
// blocks of up to 60 pairs, the first with the command's prefix. With
// long_at, the first command that starts at or after that offset is
// long_size bytes long (a single write).
Stream make_stream(size_t n, unsigned seed, size_t long_at = SIZE_MAX, size_t long_size = 0,
                   unsigned forms = ALL_FORMS)
{
    std::mt19937 rng(seed);
    Stream s;
    auto command = [&](size_t k) {
        std::string c = "<" + std::to_string(k) + ":" + std::string(rng() % 40, char('a' + k % 26)) + ">";
        s.bytes += c;
        s.ends.push_back(s.bytes.size());
        s.places.push_back(place(s.ends.size()));
        return c;
    };
    auto number = [&] { return std::to_string(int(rng() % 40001) - 20000); };
    for (size_t k = 0; s.bytes.size() < n;) {
        const size_t from = s.bytes.size();
        if (from >= long_at) {
            const std::string c = "<" + std::to_string(k++) + ":" + std::string(long_size, 'L') + ">";
            s.bytes += c;
            s.ends.push_back(s.bytes.size());
            s.places.push_back(place(s.ends.size()));
            s.writes.push_back({from, s.bytes.size(), Stream::Write::COMMAND});
            long_at = SIZE_MAX;
            continue;
        }
        unsigned form = 1u << (rng() % 4);
        if (!(forms & form)) continue;
        switch (form) {
        case COMMANDS:
            command(k++);
            s.writes.push_back({from, s.bytes.size(), Stream::Write::COMMAND});
            break;
        case BLOCKS:
            for (unsigned m = 1 + rng() % 60; m > 0; --m) command(k++);
            s.writes.push_back({from, s.bytes.size(), Stream::Write::BLOCK});
            break;
        case PARTS: {
            const std::string c = command(k++);
            const size_t cut = 1 + rng() % (c.size() - 1);
            s.writes.push_back({from, from + cut, Stream::Write::PART_FIRST});
            s.writes.push_back({from + cut, s.bytes.size(), Stream::Write::PART_LAST});
            break;
        }
        default:
            for (unsigned b = 0, blocks = 1 + rng() % 3; b < blocks; ++b) {
                const size_t at = s.bytes.size();
                int32_t pairs_from = 0;
                if (b == 0) {
                    s.bytes += "PR;PD" + number() + "," + number();
                    pairs_from = int32_t(s.bytes.size() - at);
                }
                for (unsigned m = (b == 0 ? 0 : 1) + rng() % 60; m > 0; --m) {
                    // The pair before ends where this one begins.
                    if (s.bytes.size() > at) s.ends.push_back(s.bytes.size());
                    s.bytes += "," + number() + "," + number();
                }
                s.ends.push_back(s.bytes.size());
                // Its pairs leave the base where the job had it when the
                // block came: the writer of pairs leaves it as it is (the
                // HPGL writer parks by absolute coordinates at the job's
                // end).
                s.places.resize(s.ends.size(), s.places.empty() ? place(0) : s.places.back());
                s.writes.push_back({at, s.bytes.size(), Stream::Write::PAIRS, pairs_from});
            }
            break;
        }
    }
    return s;
}

void move_to(const PortPlace& p)
{
    plot_job().output.rel_base_x = p.x;
    plot_job().output.rel_base_y = p.y;
}

// What the writer of a write tells the job's queue, and how it moves the
// job's base: a block tells the ends of its commands and where each
// leaves the base, which its writer moves before it hands the block; a
// block of pairs tells where its pairs begin and leaves the base as it
// is; a writer of single commands moves the base after it handed one
// (made before the write, after() after it).
struct Told {
    std::vector<uint16_t> ends;
    std::vector<PortPlace> places;
    PortBlockEnds told;
    const PortBlockEnds* block = nullptr;
    PortPlace moved_after;
    bool moves_after = false;

    Told(const Stream& s, const Stream::Write& w)
    {
        // The commands that end in this write: first .. last.
        const size_t first = size_t(std::upper_bound(s.ends.begin(), s.ends.end(), w.from) - s.ends.begin());
        const size_t last = size_t(std::upper_bound(s.ends.begin(), s.ends.end(), w.to) - s.ends.begin());
        if (w.how == Stream::Write::PAIRS) {
            told.pairs_from = w.pairs_from;
            block = &told;
        } else if (w.how == Stream::Write::BLOCK) {
            for (size_t k = first; k < last; ++k) {
                ends.push_back(uint16_t(s.ends[k] - w.from));
                places.push_back(place(k + 1));
            }
            told.ends = ends.data();
            told.count = int(ends.size());
            told.places = places.data();
            told.start = place(first);
            block = &told;
            move_to(place(last));
        } else {
            moves_after = last > first;
            moved_after = place(last);
        }
    }
    Told(const Told&) = delete;
    Told& operator=(const Told&) = delete;
    void after() const
    {
        if (moves_after) move_to(moved_after);
    }
};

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

    // Hands the stream to the job's queue as the writers do, stopping
    // when the job is stopped; a writer that notices the stop `late`
    // writes late (at its next object, say) hands that many more. With
    // pump, the job's events run before each write, as the job's pump
    // lets them run between a writer's commands and a writer pacing a
    // command's bytes between them. A writer of single
    // commands moves the job's base after sending each; a writer of blocks
    // moves it before the block goes and tells where each command leaves
    // it.
    static void hand(PortChannel& ch, const Stream& s, bool pump = false, int late = 0)
    {
        move_to(place(0));
        for (const Stream::Write& w : s.writes) {
            if (pump) xvt_app_process_pending_events();
            if (plot_job().output.plot_abort && w.how != Stream::Write::PART_LAST && late-- <= 0) break;
            if (w.how == Stream::Write::PART_FIRST) port_command_open(&ch);
            const Told told(s, w);
            const char* data = s.bytes.data() + w.from;
            const int32_t n = int32_t(w.to - w.from);
            if (told.block)
                port_send_told(port_write, &ch, data, n, *told.block);
            else
                port_write(&ch, data, n);
            if (w.how == Stream::Write::PART_LAST) port_command_close(&ch);
            told.after();
        }
    }

    // The job on the device: its stream, then its end, stopped as asked
    // when the device stands still.
    std::string run(StallingDevice& device, const Stream& s, Stop stop, const std::string& end, int late = 0)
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
        hand(ch, s, false, late);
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
            EXPECT_EQ(b.cut_place.x, s.place_after(c).x);
            EXPECT_EQ(b.cut_place.y, s.place_after(c).y);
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

// The stop cuts the job at the end of a single command, whose writer
// moves the job's base only after it handed it, and the writer notices
// the stop one write late: a block whose writer moved the base before it
// handed it, and told where it starts from. The block is dropped, and the
// job's base goes back to where the single command left it, not to where
// the dropped block's writer left it. The device stands still inside the
// single command, longer than the system's buffers hold.
TEST_F(PortStop, AWriterThatNoticesTheStopLateLeavesTheBaseWhereTheDeviceIs)
{
    for (int kind : {PORT_KIND_FILE, PORT_KIND_SERIAL}) {
        SCOPED_TRACE(port_kind_name(kind));
        auto device = stalling_device(kind, dir_, 3000);
        const size_t long_command = 4 * device->slack() + 65536;
        // A stream whose long command is followed by a block.
        Stream s;
        size_t cut = 0;
        for (unsigned seed = 300;; ++seed) {
            s = make_stream(8 * 1024 + long_command, seed, 1000, long_command);
            const auto it = std::find_if(s.writes.begin(), s.writes.end(),
                                         [&](const Stream::Write& w) { return w.to - w.from > long_command; });
            if (it + 1 < s.writes.end() && it[1].how == Stream::Write::BLOCK) {
                cut = it->to;
                break;
            }
        }
        const std::string end = job_end(false);
        const std::string got = run(*device, s, Stop::USER, end, 1);
        const PortJobBytes b = port_job_bytes();
        ASSERT_TRUE(b.cut);
        EXPECT_TRUE(got == s.bytes.substr(0, cut) + end) << "the job up to the long command's end, then the end";
        EXPECT_EQ(b.cut_place.x, s.place_after(cut).x);
        EXPECT_EQ(b.cut_place.y, s.place_after(cut).y);
        check_told(Stop::USER);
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

// A device of the test's behind a port kind of its own: it takes what the
// port writes up to its stall point, there it holds the rest back, and
// the job is stopped as it does; then it takes everything.
struct HoldingDevice {
    std::string got;
    size_t stall = 0;
    bool held = false;
};
HoldingDevice g_holding;

int holding_write(PortChannel*, const char* data, int32_t n)
{
    HoldingDevice& d = g_holding;
    if (!d.held && d.got.size() >= d.stall) {
        d.held = true;
        plot_job().output.plot_abort = 1;
        return 0;
    }
    const size_t take = d.held ? size_t(n) : std::min(size_t(n), d.stall - d.got.size());
    d.got.append(data, take);
    return int(take);
}

int no_descriptor(const PortChannel*)
{
    return -1;
}

// The job's writes gathered as a device file's queue gathers them (the
// writers' base moved as hand() moves it), sent to a device that holds
// the bytes back exactly at every end of a write, at the last byte before
// it and at the byte after a write's start (a block's end, its last
// byte), and at a few places inside runs of pairs: the device gets the
// stream up to the end of the command in flight at the hold, and the job's
// base goes back to where those commands left it. Many streams of every
// form of write.
TEST_F(PortStop, TheCutEndsTheCommandInFlightWhereverTheDeviceHolds)
{
    PortKindClass holding{};
    holding.name = "holding";
    holding.write_now = holding_write;
    holding.wait_fd = no_descriptor;
    PortChannel ch = channel(PORT_KIND_FILE);
    ch.handle = 0;
    ch.timeout = READING_TIMEOUT * 100;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        const Stream s = make_stream(6 * 1024, seed);
        std::mt19937 rng(seed);
        std::vector<size_t> points;
        for (const Stream::Write& w : s.writes) {
            for (size_t at : {w.from + 1, w.to - 1, w.to}) points.push_back(at);
            if (w.how == Stream::Write::PAIRS) points.push_back(w.from + rng() % (w.to - w.from));
        }
        for (size_t stall : points) {
            if (stall >= s.bytes.size()) continue;  // the whole job went before the hold
            SCOPED_TRACE("seed " + std::to_string(seed) + ", held at " + std::to_string(stall));
            plot_job().output.plot_abort = 0;
            PortOutgoing out;
            move_to(place(0));
            for (const Stream::Write& w : s.writes) {
                const bool part = w.how == Stream::Write::PART_FIRST || w.how == Stream::Write::PART_LAST;
                const Told told(s, w);
                out.append(s.bytes.data() + w.from, w.to - w.from, told.block, part);
                if (w.how == Stream::Write::PART_LAST) out.close_command();
                told.after();
            }
            g_holding = HoldingDevice{};
            g_holding.stall = stall;
            port_send(&ch, &holding, out, PORT_SEND_JOB);
            const size_t c = s.end_at(stall);
            ASSERT_TRUE(out.cut) << "the stop cut the job";
            ASSERT_EQ(g_holding.got.size(), c) << "up to the end of the command in flight";
            ASSERT_TRUE(g_holding.got == s.bytes.substr(0, c));
            const PortPlace want = s.place_after(c);
            PortPlace at = out.cut_place;
            if (out.cut_place_pending) at = port_place_now();
            ASSERT_EQ(at.x, want.x);
            ASSERT_EQ(at.y, want.y);
        }
    }
}

// ---------------------------------------------------------------- the plot window's stop

// The pen of the test's writer: "<PU>" and "<PD>" on the job's channel, as
// the default pen state writes its description's strings (a string the
// port dropped for a stopped job leaves the pen as it was).
int16_t test_pen(int16_t up)
{
    PlotOutputState& o = plot_job().output;
    if ((o.pen_down != 0) == (up == 0)) return 1;
    const int sent = port_write(&plot_job().settings.port, up ? "<PU>" : "<PD>", 4);
    if (sent < 0 || (sent == 0 && o.plot_abort)) return 1;
    o.pen_down = up ? 0 : 1;
    return 1;
}

// The plot window's question after its stop button.
enum { CONTINUE = 1, INTERRUPT = 2 };

class WindowStop : public PortStop {
  protected:
    void SetUp() override
    {
        PortStop::SetUp();
        ASSERT_EQ(settings_init(), 0);
        plot_job().hooks.drv_pen_state = test_pen;
    }
    void TearDown() override
    {
        plot_job().hooks.drv_pen_state = nullptr;
        plot_job().settings.port = channel(PORT_KIND_NONE);
        settings_exit();
        PortStop::TearDown();
    }

    // The job on a device that reads it at its pace and never stands
    // still, through the job's own channel; the user presses the plot
    // window's stop once the device has read its limit (the press is an
    // event of its own: it comes while the port waits for the device or
    // between the writer's commands), and answers the question after the
    // device read a few rounds more. The writer notices a stop `late`
    // writes late. The bytes the writer had handed when the stop was
    // pressed go to handed.
    std::string run_stopped(StallingDevice& device, const Stream& s, int answer, int late, const std::string& end,
                            uint64_t& handed)
    {
        plot_job().output.plot_abort = 0;
        plot_job().params.aborted = 0;
        PortChannel& ch = plot_job().settings.port;
        ch = channel(PORT_KIND_FILE);
        device.set_up(ch);
        EXPECT_EQ(port_open(&ch, READING_TIMEOUT, READING_TIMEOUT), 0);
        port_buffer_begin(&ch);
        plot_job().output.pen_down = 1;
        EventHand user([&handed, answer] {
            handed = port_job_handed();
            xvt_headless_push_step([answer](WINDOW dlg) {
                for (int round = 0; round < 4; ++round) xvt_app_process_pending_events();
                xvt_headless_click_id(dlg, answer);
            });
            plotwin_interrupt();
            return false;
        });
        device.on_stall = [&user] { user.post(); };
        device.resume = [] { return true; };
        device.start();
        hand(ch, s, true, late);
        send_job_end(ch, end);
        return device.all();
    }

    // Nothing was shown but the plot window's question, once.
    static void check_asked_once()
    {
        int asked = 0;
        for (const XvtShown& m : xvt_headless_shown()) {
            if (m.kind == SHOWN_DIALOG && m.rid == 146)
                ++asked;
            else
                ADD_FAILURE() << "told: " << m.text;
        }
        EXPECT_EQ(asked, 1);
        xvt_headless_clear_shown();
    }
};

// "Unterbrechen": the device gets the job up to the end of the command in
// flight when the stop was pressed, whole, then the job's end: nothing
// handed after the press, neither the window's pen-up nor what the writer
// handed before it noticed the stop; the job's base is put back to where
// the commands the device got left it. "Weitermachen": the whole job,
// with the pen-up and the pen-down between two of its commands. A device
// that reads a piece a round (the stop mostly comes while the port waits
// for it) and one that reads all there is (the port seldom waits: the stop
// comes between the writer's commands), on every kind; the writers hand
// single commands, blocks, runs of pairs and commands in parts (a writer
// pacing its bytes, the question coming between them: the window's pen-up
// and pen-down follow that command, or go with the stopped job's rest).
TEST_F(WindowStop, NothingHandedAfterThePressGoesOut)
{
    struct Pace {
        const char* name;
        size_t piece;
    };
    const Pace paces[] = {{"a piece a round", 512}, {"all there is", SIZE_MAX}};
    unsigned seed = 1;
    for (const KindCase& k : kinds)
        for (const Pace& pace : paces)
            for (int answer : {INTERRUPT, INTERRUPT, CONTINUE}) {
                const size_t limit = 1 + (seed * 2654435761u) % 12288;
                const int late = int(seed % 4);
                SCOPED_TRACE(std::string(port_kind_name(k.kind)) + ", " + std::to_string(k.bytes) + " bytes, read " +
                             pace.name + ", " + (answer == INTERRUPT ? "Unterbrechen" : "Weitermachen") + " after " +
                             std::to_string(limit) + " bytes, the writer " + std::to_string(late) +
                             " writes late, seed " + std::to_string(seed));
                const Stream s = make_stream(k.bytes, seed++, SIZE_MAX, 0, ALL_FORMS);
                auto device = stalling_device(k.kind, dir_, limit);
                device->piece = device->again_piece = pace.piece;
                const std::string end = job_end(false);
                uint64_t handed = 0;
                const std::string got = run_stopped(*device, s, answer, late, end, handed);
                check_asked_once();
                ASSERT_GE(got.size(), end.size());
                ASSERT_EQ(got.substr(got.size() - end.size()), end) << "the job's end, last";
                const std::string body = got.substr(0, got.size() - end.size());
                const PortJobBytes b = port_job_bytes();
                if (answer == CONTINUE) {
                    const size_t pen = body.find("<PU><PD>");
                    ASSERT_NE(pen, std::string::npos) << "the pen up and down again";
                    EXPECT_TRUE(s.is_end(pen)) << "between two commands: at " << pen;
                    EXPECT_TRUE(body.substr(0, pen) + body.substr(pen + 8) == s.bytes) << "the whole job";
                    EXPECT_FALSE(b.cut);
                    continue;
                }
                const size_t c = body.size();
                if (c > s.bytes.size() || body != s.bytes.substr(0, c)) {
                    const size_t at =
                        size_t(std::mismatch(body.begin(), body.end(), s.bytes.begin(), s.bytes.end()).first - body.begin());
                    ADD_FAILURE() << "only the job's own bytes: they differ at " << at << ": " << body.substr(at, 40);
                    continue;
                }
                EXPECT_TRUE(s.is_end(c)) << "whole commands: " << c;
                EXPECT_GE(c, limit) << "what the device read before the press";
                EXPECT_LE(c, s.end_at(size_t(handed))) << "nothing handed after the press (" << handed << " before it)";
                ASSERT_TRUE(b.cut) << "the stop reached the port";
                EXPECT_EQ(b.cut_place.x, s.place_after(c).x);
                EXPECT_EQ(b.cut_place.y, s.place_after(c).y);
                EXPECT_FALSE(b.end_unfinished);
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
