#include "plot/portbuffer.h"

#include "core/dlg.h"
#include "core/lang.h"
#include "plot/plot.h"
#include "plot/ports/portkind.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------- what a write sends

namespace {

// Calls f(k) for each pair's start k in bytes [from, to) up to upto: the
// commas from `from` on are a pair's start, the comma inside the pair,
// the next pair's start, ... (the one at `from` left out with skip_first).
template <class F>
void each_pair_start(const char* bytes, size_t from, size_t to, bool skip_first, size_t upto, F f)
{
    bool starts = true;
    for (const char* c = bytes + from; (c = static_cast<const char*>(std::memchr(c, ',', size_t(bytes + to - c))));
         ++c) {
        const size_t k = size_t(c - bytes);
        if (k > upto) return;
        if (starts && !(skip_first && k == from)) f(k);
        starts = !starts;
    }
}

}  // namespace

PortPlace port_place_now()
{
    return PortPlace{plot_job().output.rel_base_x, plot_job().output.rel_base_y};
}

void PortOutgoing::resolve(const PortPlace& place)
{
    if (first_pending_) first_ = place;
    for (size_t i = pending_ ? pending_from_ : places_.size(); i < places_.size(); ++i) places_[i] = place;
    pending_ = first_pending_ = false;
}

void PortOutgoing::append(const char* data, size_t n, const PortBlockEnds* block, bool open, bool nested)
{
    const PortPlace now = port_place_now();
    const bool placed = block && block->places;
    const bool waiting = pending_ || first_pending_;
    // The single commands before: the base now, or where the block starts
    // from.
    if (!nested && waiting) resolve(placed ? block->start : now);
    // A nested write's commands leave the base where the ones before it
    // did.
    const PortPlace before = places_.empty() ? first_ : places_.back();
    auto push = [&](size_t end, const PortPlace& place) {
        if (nested && waiting && !pending_) {
            pending_ = true;
            pending_from_ = ends_.size();
        }
        ends_.push_back(uint32_t(end));
        places_.push_back(nested ? before : place);
    };
    const size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), data, data + n);
    for (int i = 0; block && i < block->count; ++i) {
        const size_t e = block->ends[i];
        if (e == 0 || e >= n || (!ends_.empty() && at + e <= ends_.back())) continue;
        push(at + e, placed ? block->places[i] : now);
    }
    if (block && block->pairs_from >= 0 && size_t(block->pairs_from) < n) {
        const PairRun run{uint32_t(at + size_t(block->pairs_from)), uint32_t(at + n), block->pairs_from == 0,
                          now};
        if (!nested && !open && !placed && block->count == 0) {
            // Found when a stop asks (the block's end follows in ends_).
            pair_runs_.push_back(run);
        } else {
            each_pair_start(bytes_.data(), run.from, run.to, run.skip_first, run.to, [&](size_t e) { push(e, now); });
        }
    }
    open_ = open;
    if (open || n == 0) return;
    push(bytes_.size(), now);
    if (!nested && !block) {
        pending_ = true;
        pending_from_ = ends_.size() - 1;
    }
}

void PortOutgoing::close_command()
{
    if (open_ && !bytes_.empty() && (ends_.empty() || ends_.back() < bytes_.size())) {
        ends_.push_back(uint32_t(bytes_.size()));
        places_.push_back(port_place_now());
        if (!pending_) pending_from_ = ends_.size() - 1;
        pending_ = true;
    }
    // A command whose bytes all went before a clear ends where the next
    // bytes begin, and leaves the base where its writer moves it.
    if (open_ && bytes_.empty()) first_pending_ = true;
    if (bytes_.empty()) continues_ = false;
    open_ = false;
}

void PortOutgoing::clear()
{
    if (pending_) {
        first_pending_ = true;
        pending_ = false;
    } else if (!places_.empty()) {
        first_ = places_.back();
    }
    bytes_.clear();
    ends_.clear();
    places_.clear();
    pair_runs_.clear();
    head = 0;
    continues_ = open_;
}

void PortOutgoing::reserve(size_t bytes, size_t commands)
{
    bytes_.reserve(bytes);
    ends_.reserve(commands);
    places_.reserve(commands);
}

void PortOutgoing::release()
{
    std::vector<char>().swap(bytes_);
    std::vector<uint32_t>().swap(ends_);
    std::vector<PortPlace>().swap(places_);
    std::vector<PairRun>().swap(pair_runs_);
    head = 0;
    open_ = continues_ = cut = stopped = pending_ = first_pending_ = false;
}

const PortOutgoing::PairRun* PortOutgoing::run_at(size_t offset) const
{
    const auto it = std::upper_bound(pair_runs_.begin(), pair_runs_.end(), offset,
                                     [](size_t o, const PairRun& r) { return o < r.to; });
    return it != pair_runs_.end() && it->from <= offset ? &*it : nullptr;
}

size_t PortOutgoing::run_end_from(const char* bytes, const PairRun& run, size_t offset)
{
    size_t end = run.to;
    each_pair_start(bytes, run.from, run.to, run.skip_first, run.to, [&](size_t k) {
        if (k >= offset && end == run.to) end = k;
    });
    return end;
}

bool PortOutgoing::place_at(size_t offset, PortPlace* place) const
{
    const auto it = std::upper_bound(ends_.begin(), ends_.end(), uint32_t(std::min<size_t>(offset, UINT32_MAX)));
    // The ends up to offset: the last of them gives the place.
    const size_t upto = size_t(it - ends_.begin());
    if (offset == bytes_.size() && open_ && offset > 0) return false;  // an open command's end is to come
    // A pair's end inside a block of pairs comes after every end of ends_
    // up to offset.
    if (const PairRun* run = run_at(offset); run && run_end_from(bytes_.data(), *run, run->from) <= offset) {
        *place = run->place;
        return true;
    }
    if (upto == 0) {
        *place = first_;
        return !first_pending_;
    }
    if (pending_ && upto - 1 >= pending_from_) return false;
    *place = places_[upto - 1];
    return true;
}

size_t PortOutgoing::command_end(size_t offset) const
{
    if (offset == 0 && !continues_) return 0;
    const auto it = std::lower_bound(ends_.begin(), ends_.end(), uint32_t(std::min<size_t>(offset, UINT32_MAX)));
    const size_t end = it == ends_.end() ? bytes_.size() : size_t(*it);
    // The first block of pairs that ends after offset (it may begin after
    // it too).
    const auto run = std::upper_bound(pair_runs_.begin(), pair_runs_.end(), offset,
                                      [](size_t o, const PairRun& r) { return o < r.to; });
    return run == pair_runs_.end() ? end : std::min(end, run_end_from(bytes_.data(), *run, offset));
}

void PortOutgoing::drop_after(size_t offset)
{
    if (offset >= bytes_.size()) return;
    // The pairs' ends of a block cut inside are kept in ends_, up to
    // offset; the blocks after it go.
    const PairRun* cut_run = run_at(offset);
    const PairRun run = cut_run ? *cut_run : PairRun{};
    while (!pair_runs_.empty() && pair_runs_.back().to > offset) pair_runs_.pop_back();
    const auto keep = std::upper_bound(ends_.begin(), ends_.end(), uint32_t(offset));
    places_.resize(size_t(keep - ends_.begin()));
    ends_.erase(keep, ends_.end());
    if (pending_from_ >= ends_.size()) pending_ = false;
    // (A block's pairs are never pending: they leave the base where it
    // was when the block came.)
    if (cut_run) {
        each_pair_start(bytes_.data(), run.from, run.to, run.skip_first, offset, [&](size_t e) {
            if (!ends_.empty() && ends_.back() >= e) return;
            ends_.push_back(uint32_t(e));
            places_.push_back(run.place);
        });
    }
    bytes_.resize(offset);
    open_ = false;
}

// ---------------------------------------------------------------- the write loop

namespace {

// The job is stopped: its abort flag, or its transfer given up.
bool stop_now()
{
    return port_job_aborted() || plot_job().params.aborted;
}

// One attempt: the bytes the device took, 0 when it holds them back,
// negative when it failed.
int attempt(PortChannel* ch, const PortKindClass* cls, const PortOutgoing& out)
{
    const size_t rest = out.size() - out.head;
    const size_t most = cls->piece > 0 ? size_t(cls->piece) : size_t(INT32_MAX);
    const int32_t n = int32_t(std::min(rest, most));
    if (cls->must_wait && cls->must_wait(ch, n)) return 0;
    return cls->write_now(ch, out.at(out.head), n);
}

// The stop reached the write while the device holds bytes back: the
// command it was taking goes on, what follows it is dropped. Whether
// nothing is left to write.
bool cut_at_command(PortOutgoing& out)
{
    const size_t end = out.command_end(out.head);
    if (!out.cut) {
        out.cut_head = out.head;
        out.cut_place_pending = !out.place_at(end, &out.cut_place);
    }
    out.drop_after(end);
    out.cut = out.stopped = true;
    return out.head >= out.size();
}

enum class Still { WAIT_ON, LET_GO, GIVEN_UP };

// After the device stood still a while: whether the write waits on, or
// ends with the channel let go (a stopped job's) or given up by the user
// (another channel's write, which then answers 0).
Still stood_still(PortChannel* ch, PortOutgoing& out, PortSendMode mode, PortClock& clock)
{
    const bool stopped = out.stopped || (mode != PORT_SEND_PLAIN && stop_now());
    if (stopped) {
        // What is left goes within one time-out or not at all.
        if (clock.elapsed() <= uint32_t(std::max(ch->timeout, 0))) return Still::WAIT_ON;
        if (mode == PORT_SEND_PLAIN)
            port_give_up(ch);
        else
            port_end_unfinished(ch);
        return Still::LET_GO;
    }
    if (!port_stalled(ch, clock)) return Still::WAIT_ON;
    if (port_ask_give_up()) {
        if (mode == PORT_SEND_PLAIN) {
            port_give_up(ch);
            return Still::GIVEN_UP;
        }
        // Giving up the job's transfer stops the job: the command in
        // flight, then its end, within one more time-out.
        port_mark_aborted();
    }
    clock.restart();
    return Still::WAIT_ON;
}

enum class AfterFailure { RETRY, WAIT, END };

// What a write does after the device failed (write_now answered r < 0);
// with END, result is the write's answer.
AfterFailure failed(PortChannel* ch, const PortKindClass* cls, PortOutgoing& out, PortSendMode mode, size_t start,
                    int r, int& result)
{
    result = int(out.head - start);
    if (mode != PORT_SEND_PLAIN && (out.stopped || stop_now())) {
        // A stopped job's device that fails takes neither the rest of
        // the command nor the end.
        port_end_unfinished(ch);
        return AfterFailure::END;
    }
    switch (cls->on_failure) {
    case PORT_FAILURE_ASKS:
        if (!port_ask_give_up()) return AfterFailure::WAIT;
        port_mark_aborted();
        if (mode != PORT_SEND_PLAIN) return AfterFailure::WAIT;
        result = PORT_ERR_GIVEN_UP;
        return AfterFailure::END;
    case PORT_FAILURE_ANSWERS:
        result = cls->failure_code ? cls->failure_code : r;
        out.drop_after(out.head);
        return AfterFailure::END;
    case PORT_FAILURE_RECONNECTS:
        if (stop_now()) return AfterFailure::END;
        if (!(ch->flags & PORT_FLAG_NEVER_ASK) && port_ask_give_up()) {
            if (mode == PORT_SEND_PLAIN) {
                port_give_up(ch);
                result = 0;
            } else {
                port_mark_aborted();
                port_end_unfinished(ch);
            }
            return AfterFailure::END;
        }
        // A connection that fails again leaves none: the next attempt
        // fails at once and the question comes again.
        if (!cls->reconnect || cls->reconnect(ch) < 0) port_wait_round(-1, true);
        out.head = start;
        return AfterFailure::RETRY;
    default:
        return AfterFailure::WAIT;
    }
}

}  // namespace

int port_send(PortChannel* ch, const PortKindClass* cls, PortOutgoing& out, PortSendMode mode)
{
    if (!cls || !cls->write_now) return PORT_ERR_CLOSED;
    if (cls->refuses) {
        const int r = cls->refuses(ch);
        if (r < 0) return r;
    }
    const size_t start = out.head;
    PortClock clock;
    clock.restart();
    bool held = false;
    // What is left goes within one time-out from the stop.
    bool stopped = mode != PORT_SEND_PLAIN && stop_now();
    auto stop_came = [&] {
        if (stopped || mode == PORT_SEND_PLAIN || !stop_now()) return;
        stopped = true;
        clock.restart();
    };
    while (out.head < out.size() && ch->handle >= 0) {
        const bool to_cut = mode != PORT_SEND_END && !out.cut;
        stop_came();
        if (held && to_cut && stop_now() && cut_at_command(out)) break;
        const int r = attempt(ch, cls, out);
        if (r > 0) {
            out.head += size_t(r);
            held = false;
            clock.restart();
            port_first_transfer_done(ch);
            continue;
        }
        held = true;
        if (r < 0) {
            int result = 0;
            const AfterFailure next = failed(ch, cls, out, mode, start, r, result);
            if (next == AfterFailure::END) return result;
            if (next == AfterFailure::RETRY) continue;
        }
        // The stop cuts at once where the device holds bytes back.
        if (to_cut && stop_now()) continue;
        port_wait_round(cls->wait_fd ? cls->wait_fd(ch) : ch->handle, true);
        if (ch->handle < 0) break;
        stop_came();
        if (to_cut && stop_now()) continue;
        const Still still = stood_still(ch, out, mode, clock);
        if (still == Still::GIVEN_UP) return 0;
        if (still == Still::LET_GO) break;
    }
    return int(std::min<size_t>(out.head - start, INT_MAX));
}

// ---------------------------------------------------------------- the plot job's queue

namespace {

// A device file's block: what the writers send in many small commands goes
// out in large blocks.
constexpr size_t k_write_block = size_t(1) << 18;
constexpr size_t k_block_commands = k_write_block / 8;
// What a line or a connection holds at a time: a writer's block.
constexpr size_t k_direct_bytes = size_t(1) << 15;

// "Der Plotter hat das Ende des Auftrags nicht angenommen ..."
constexpr int STR_END_UNFINISHED = 2996;

struct JobQueue {
    PortChannel* ch = nullptr;
    int32_t kind = 0;  // the channel's kind when its queue began
    const PortKindClass* cls = nullptr;
    PortOutgoing out;
    bool writing = false;       // a send under way: what comes meanwhile joins it
    bool ending = false;        // what comes is the job's end
    bool command_open = false;  // a command's bytes come in several writes
    // The user is asked whether to stop: what comes meanwhile waits from
    // asked_from on.
    bool asking = false;
    size_t asked_from = 0;
    // Asked while a command handed in parts is open (a writer pacing its
    // bytes waits between them): what comes meanwhile is kept aside, to
    // follow that command once it closes.
    bool asking_aside = false, asked_in_command = false;
    std::vector<std::string> aside;
    PortJobBytes bytes;
    // Where the send under way began: the queue's head, the bytes taken.
    size_t send_from = 0;
    uint64_t taken_before = 0;
    // The bytes of the job's end the system took.
    uint64_t end_taken = 0;

    // The counts with the send under way.
    PortJobBytes now() const
    {
        PortJobBytes b = bytes;
        if (writing && !ending) {
            b.taken = taken_before + (out.head - send_from);
            if (out.cut && !b.cut) {
                b.cut = true;
                b.cut_at = taken_before + (out.cut_head - send_from);
            }
        }
        if (b.cut) b.cut_place = out.cut_place_pending ? port_place_now() : out.cut_place;
        return b;
    }
};
JobQueue s_queue;

// The command ends a writer told for its next block (its record, which
// stays until the write).
struct WriteEnds {
    const char* block = nullptr;
    int32_t n = 0;
    const PortBlockEnds* ends = nullptr;
};
WriteEnds s_ends;

// Sends what the queue holds, counting what the device took of the job.
// The count written or a negative code.
int send_now(JobQueue& q)
{
    q.send_from = q.out.head;
    q.taken_before = q.bytes.taken;
    q.writing = true;
    const int r = port_send(q.ch, q.cls, q.out, q.ending ? PORT_SEND_END : PORT_SEND_JOB);
    q.bytes = q.now();
    if (q.ending) q.end_taken += q.out.head - q.send_from;
    q.writing = false;
    return r;
}

// Sends what the queue holds; then it is empty.
int send_queue(JobQueue& q)
{
    if (q.writing || q.out.head >= q.out.size()) return 0;
    if (q.ch->handle < 0) {
        q.out.clear();
        return PORT_ERR_CLOSED;
    }
    const int r = send_now(q);
    q.out.clear();
    return r;
}

// The stop reached the job's queue while no send was under way (the
// user's stop pressed between the writer's commands, a writer that goes
// on a while before it notices the stop): what came from `from` on was
// handed after the stop and is dropped; what the queue holds from before
// it goes out as a stop lets it (once the device holds bytes back, the
// command it takes is the last); then the job's commands handed later are
// dropped as after a cut, and the job's base is where the commands the
// device got left it.
void stop_between_writes(JobQueue& q, size_t from)
{
    q.out.drop_after(from);
    send_queue(q);
    if (q.out.cut) return;
    q.out.cut_head = q.out.head;
    q.out.cut_place_pending = !q.out.place_at(q.out.head, &q.out.cut_place);
    q.out.cut = q.out.stopped = true;
    q.bytes.cut = true;
    q.bytes.cut_at = q.bytes.taken;
}

}  // namespace

bool port_queued(const PortChannel* ch)
{
    return ch && ch == s_queue.ch && ch->kind == s_queue.kind;
}

void port_append_write(PortOutgoing& out, const char* data, int32_t length, bool open, bool nested)
{
    const bool told = s_ends.block == data && s_ends.n == length;
    out.append(data, size_t(length), told ? s_ends.ends : nullptr, open, nested);
    s_ends = WriteEnds{};
}

int port_queue_write(PortChannel* ch, const char* data, int32_t length)
{
    JobQueue& q = s_queue;
    if (q.asking_aside) {
        q.aside.emplace_back(data, size_t(length));
        return length;
    }
    // The writer of the command in flight went on: the base is where that
    // command left it (where a block whose writer tells its places starts
    // from: that writer moved the base before it handed the block).
    if (q.out.cut_place_pending && !q.out.open()) {
        const bool placed = s_ends.block == data && s_ends.n == length && s_ends.ends->places;
        q.out.cut_place = placed ? s_ends.ends->start : port_place_now();
        q.out.cut_place_pending = false;
    }
    if (!q.ending) q.bytes.handed += uint64_t(length);
    if (q.cls->gathers && q.out.size() + size_t(length) > k_write_block) {
        const int r = send_queue(q);
        if (r < 0) return r;
        if (ch->handle < 0) return PORT_ERR_CLOSED;
    }
    // A write after the stop that no send under way met: the job's rest
    // begins with it. Appended first, it tells where the commands before
    // it leave the base.
    if (!q.out.cut && !q.ending && !q.writing && !q.out.open() && stop_now()) {
        const size_t from = q.out.size();
        port_append_write(q.out, data, length);
        stop_between_writes(q, from);
    }
    // After a stop cut the job's commands, the rest of the job is dropped
    // (the rest of a command in flight that comes in parts is not).
    if (q.out.cut && !q.ending && !q.out.open()) {
        s_ends = WriteEnds{};
        return 0;
    }
    const size_t at = q.out.size();
    port_append_write(q.out, data, length, q.command_open, q.writing);
    if (q.cls->gathers || q.writing || q.asking) return length;
    const int r = send_now(q);
    const long took = std::clamp<long>(long(q.out.head) - long(at), 0, length);
    q.out.clear();
    return r < 0 ? r : int(took);
}

bool port_job_channel_stopped(const PortChannel* ch)
{
    return port_queued(ch) && (s_queue.out.stopped || stop_now());
}

void port_job_note_unsent(PortChannel* ch)
{
    JobQueue& q = s_queue;
    if (!port_queued(ch) || !q.cls->unsent || ch->handle < 0) return;
    // The end went after the job's commands: what waits is the end's
    // first.
    const uint64_t waiting = uint64_t(std::max(q.cls->unsent(ch), 0L));
    const uint64_t of_job = waiting > q.end_taken ? waiting - q.end_taken : 0;
    q.bytes.unsent = std::min(of_job, q.bytes.taken);
    q.bytes.tells = true;
}

void port_end_unfinished(PortChannel* ch)
{
    port_job_note_unsent(ch);
    port_give_up(ch);
    if (!ch || ch != s_queue.ch || s_queue.bytes.end_unfinished) return;
    s_queue.bytes.end_unfinished = true;
    char text[400];
    sys_load_string(STR_END_UNFINISHED, text);
    dlg_message("%s", text);
}

void port_buffer_begin(PortChannel* ch)
{
    port_buffer_end(s_queue.ch);
    JobQueue& q = s_queue;
    q = JobQueue{};
    const PortKindClass* cls = ch ? port_kind_class(ch->kind) : nullptr;
    if (!cls || !cls->write_now || plot_job().output.spool_mode) return;
    q.ch = ch;
    q.kind = ch->kind;
    q.cls = cls;
    if (cls->gathers)
        q.out.reserve(k_write_block, k_block_commands);
    else
        q.out.reserve(k_direct_bytes, k_direct_bytes / 8);
}

int port_flush(PortChannel* ch)
{
    if (!port_queued(ch)) return 0;
    return send_queue(s_queue);
}

void port_buffer_ending(PortChannel* ch, bool stopped)
{
    if (!port_queued(ch)) return;
    send_queue(s_queue);
    s_queue.ending = true;
    s_queue.out.stopped = s_queue.out.stopped || stopped;
}

void port_buffer_end(PortChannel* ch)
{
    if (!ch || ch != s_queue.ch) return;
    if (ch->kind == s_queue.kind) send_queue(s_queue);
    port_job_note_unsent(ch);
    s_queue.out.release();
    s_queue.ch = nullptr;
    s_queue.cls = nullptr;
}

int port_send_told(int (*send)(PortChannel* ch, const char* data, int32_t length), PortChannel* ch,
                   const char* block, int32_t n, const PortBlockEnds& ends)
{
    s_ends = WriteEnds{block, n, &ends};
    const int r = send(ch, block, n);
    s_ends = WriteEnds{};
    return r;
}

void port_question_begin(PortChannel* ch)
{
    JobQueue& q = s_queue;
    if (!port_queued(ch) || q.asking || q.asking_aside) return;
    // A command in parts goes on as its writer hands it: what comes
    // meanwhile waits until it has closed.
    if (q.command_open || q.out.open()) {
        q.asking_aside = q.asked_in_command = true;
        return;
    }
    q.asking = true;
    q.asked_from = q.out.size();
}

void port_question_end(PortChannel* ch)
{
    JobQueue& q = s_queue;
    if (!port_queued(ch)) return;
    if (q.asking_aside) {
        // A stopped job's device gets the rest of the command in flight,
        // then its end.
        q.asking_aside = false;
        if (stop_now()) q.aside.clear();
        return;
    }
    if (!q.asking) return;
    q.asking = false;
    // A send under way that waited for the device meanwhile cuts on its
    // own; one that goes on sends what waited.
    if (q.writing || q.ending || q.out.cut || !stop_now()) return;
    stop_between_writes(q, q.asked_from);
}

void port_command_open(PortChannel* ch)
{
    if (port_queued(ch)) s_queue.command_open = true;
}

void port_command_close(PortChannel* ch)
{
    if (!port_queued(ch)) return;
    JobQueue& q = s_queue;
    q.command_open = false;
    q.out.close_command();
    if (!q.asked_in_command) return;
    q.asked_in_command = false;
    // The job was stopped while it asked: the command in flight was the
    // last (as when the stop comes between commands).
    if (stop_now() && !q.out.cut && !q.ending && !q.writing) {
        q.aside.clear();
        stop_between_writes(q, q.out.size());
        return;
    }
    // What the question kept aside follows the command, as the writes it
    // was handed as.
    std::vector<std::string> aside;
    aside.swap(q.aside);
    for (const std::string& a : aside) port_queue_write(ch, a.data(), int32_t(a.size()));
}

PortJobBytes port_job_bytes()
{
    return s_queue.now();
}

uint64_t port_job_handed()
{
    return s_queue.bytes.handed;
}

bool port_job_tells_device()
{
    return s_queue.ch && s_queue.cls && s_queue.cls->unsent && s_queue.ch->handle >= 0;
}

uint64_t port_job_device_taken()
{
    const JobQueue& q = s_queue;
    const PortJobBytes b = q.now();
    if (!port_job_tells_device()) return b.taken - std::min(b.unsent, b.taken);
    // What waits after the job's end belongs to the end first.
    const uint64_t waiting = uint64_t(std::max(q.cls->unsent(q.ch), 0L));
    const uint64_t of_job = waiting > q.end_taken ? waiting - q.end_taken : 0;
    return b.taken - std::min(of_job, b.taken);
}
