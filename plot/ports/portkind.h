// The port kinds: one class of device operations per PortChannel kind
// (serial, parallel, queue, file or device, none, TCP/IP, USB) and the one
// list of them. The calls of plot/port.h pick the class of a channel's kind
// and run the engine's common steps (the write loop with its time-outs, the
// transfer question and the stop, first-transfer flags) around its slots.
// A null slot means: the kind has no such operation.
//
// Only the port layer includes this header.
#pragma once

#include "plot/port.h"
#include "plot/portbuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a write does when the device fails (write_now negative).
enum PortFailure : int32_t {
    PORT_FAILURE_WAITS,      // as when the device holds the bytes back: the question after the time-out
    PORT_FAILURE_ASKS,       // the question at once; giving up aborts the job, the write answers PORT_ERR_GIVEN_UP
    PORT_FAILURE_ANSWERS,    // the write answers the class's failure code
    PORT_FAILURE_RECONNECTS  // the question at once; going on connects anew and sends the write again whole
};

struct PortKindClass {
    const char* name = nullptr;
    int32_t kind = 0;  // PORT_KIND_*
    // Opens the device: 0 or a negative code (handle set on success). Null:
    // the kind opens nothing and its channel stays closed.
    int (*open)(PortChannel* ch) = nullptr;
    // Releases what open made; the engine then marks the channel closed.
    void (*release)(PortChannel* ch) = nullptr;
    // Whether a plot job's commands are gathered into large blocks (a
    // device file that takes any amount at once) rather than going out as
    // the writers send them (a line with its own flow control, a
    // connection that reports a dropped peer at once).
    bool gathers = false;
    // The most one attempt writes; 0: all that is left.
    int32_t piece = 0;
    // One attempt without waiting: the bytes the device took, 0 when it
    // holds them back, negative when it failed. Also the spooler's write.
    int (*write_now)(PortChannel* ch, const char* data, int32_t n) = nullptr;
    int32_t on_failure = PORT_FAILURE_WAITS;  // PortFailure
    int32_t failure_code = 0;  // what a write answers with PORT_FAILURE_ANSWERS
    // A new connection after a break (PORT_FAILURE_RECONNECTS): 0 or a
    // negative code.
    int (*reconnect)(PortChannel* ch) = nullptr;
    // A write the channel cannot make at all: 0, or the code it answers (a
    // USB sub-kind not served).
    int (*refuses)(const PortChannel* ch) = nullptr;
    // Bytes written but not yet sent on the line (the close waits for 0).
    long (*queued)(PortChannel* ch) = nullptr;
    // Bytes written that the device has not taken yet, as far as the
    // system can tell (a line's output queue, a connection's send queue);
    // null: the kind cannot tell (what the system took counts as sent).
    long (*unsent)(PortChannel* ch) = nullptr;
    // Discards what waits in the input and/or output queue.
    void (*purge)(PortChannel* ch, bool input, bool output) = nullptr;
    // One attempt to read: bytes read, 0 when nothing is there, negative
    // when the device failed. Null: the kind cannot answer.
    int (*read_now)(PortChannel* ch, char* buf, int32_t n) = nullptr;
    // Whether output must wait this round before n more bytes (serial
    // queue limit and handshake lines).
    bool (*must_wait)(PortChannel* ch, int32_t n) = nullptr;
    // The descriptor a write waits on; null: the channel's handle.
    int (*wait_fd)(const PortChannel* ch) = nullptr;
};

extern const PortKindClass port_serial_class;
extern const PortKindClass port_parallel_class;
extern const PortKindClass port_queue_class;
extern const PortKindClass port_file_class;
extern const PortKindClass port_none_class;
extern const PortKindClass port_tcp_class;
extern const PortKindClass port_usb_class;

// The class of a channel's kind; null for an unknown kind.
const PortKindClass* port_kind_class(int32_t kind);

// ---------------------------------------------------------------- the engine's helpers for the kinds

// The abort flag of the plot job.
bool port_job_aborted();
// One round of a wait: pending events run, then up to a few milliseconds
// pass until fd is ready (without a descriptor: a short sleep).
void port_wait_round(int fd, bool for_write);
// A clock of a transfer: restarted by progress and by "go on". It counts
// the time the device had to take the bytes: not the time the waits'
// events took (a question or a dialog the user read meanwhile, the
// plot window's "Unterbrechen ?" among them), so that a device is given
// its time-out from the answer on.
struct PortClock {
    uint32_t since;
    uint32_t events_since;
    void restart();
    uint32_t elapsed() const;
};
// Whether the transfer has stood still longer than the channel's time-out
// and the user may be asked (flag 0x20 clear).
bool port_stalled(const PortChannel* ch, const PortClock& clock);
// The transfer question (string 2026): true when the user gives up; at
// once, without a second question, when the job's transfer was given up
// already (its end is being sent).
bool port_ask_give_up();
// Sets the abort flag and marks the job aborted.
void port_mark_aborted();
// Giving up a transfer: discards the line's queues, closes the channel,
// sets the abort flag and marks the job aborted.
void port_give_up(PortChannel* ch);
// Sets the later time-out after the first bytes a channel took since it
// opened.
void port_first_transfer_done(PortChannel* ch);
// A line (a kind with a queue) first sends what it holds, as the port
// closes; after the time-out the user may give up (the queues are then
// discarded and the job aborted). A stopped job's line that stands still
// for the time-out is let go without a question: it may hold an
// unfinished job. The time-out counts from the last byte the line took,
// and from the stop.
void port_drain(PortChannel* ch, const PortKindClass* cls);

// The bytes a write sends, with the ends of their commands: what the
// plot job's queue holds (portqueue.cpp), or one write to another
// channel. A stop cuts them only where a command ends. With every end it
// keeps where that command leaves the job's relative base (PortPlace),
// so that a stop that drops commands can put the base back to where the
// device is.
class PortOutgoing {
  public:
    // Appends a write of n bytes. block: the ends of the commands inside
    // it and their places, as its writer told them (null: the write is
    // one command, whose writer moves the base after sending it: its place
    // is the base when the next write comes). The bytes end a command
    // unless open is set (its rest comes in a later append).
    // A nested write (handed while a write of the queue waits: the
    // interrupt's pen) moves nothing: its place is the one before it.
    void append(const char* data, size_t n, const PortBlockEnds* block = nullptr, bool open = false,
                bool nested = false);
    // Ends the command left open by the appends before.
    void close_command();
    // Drops the bytes (written); the place where they ended stays.
    void clear();
    void reserve(size_t bytes, size_t commands);
    void release();
    size_t size() const { return bytes_.size(); }
    const char* at(size_t offset) const { return bytes_.data() + offset; }
    // Where the command that holds the byte at offset ends: offset itself
    // when a command ends or begins there; size() when its end has not
    // come yet.
    size_t command_end(size_t offset) const;
    // Where the commands before offset (a command end) leave the base;
    // false when their writer moves it only after it sent the last of them
    // (the base then is the job's once that writer goes on).
    bool place_at(size_t offset, PortPlace* place) const;
    // Drops what follows offset.
    void drop_after(size_t offset);
    // Whether a command is open (its rest still to come).
    bool open() const { return open_; }

    size_t head = 0;  // the device took the bytes before it
    // A stop cut the bytes (what followed the command in flight was
    // dropped); the job was stopped (its end then goes within one time-out
    // or not at all).
    bool cut = false, stopped = false;
    size_t cut_head = 0;  // head when the stop cut the bytes
    // Where the commands the device got leave the base; pending: where
    // the job's base is once the writer of the command in flight goes on.
    PortPlace cut_place;
    bool cut_place_pending = false;

  private:
    std::vector<char> bytes_;
    std::vector<uint32_t> ends_;    // ascending offsets where commands end
    std::vector<PortPlace> places_;  // the place after each of them
    // Blocks of coordinate pairs whose ends are found when asked: from
    // `from` on, every other comma begins a pair (the one at `from` too
    // unless skip_first); they end before `to`, which is in ends_. No end
    // of ends_ lies between from and to; each leaves the base at place.
    struct PairRun {
        uint32_t from, to;
        bool skip_first;
        PortPlace place;
    };
    std::vector<PairRun> pair_runs_;  // ascending
    // The run that holds offset (from <= offset < to), or null.
    const PairRun* run_at(size_t offset) const;
    // The first end of the run at or after offset; run.to when none.
    static size_t run_end_from(const char* bytes, const PairRun& run, size_t offset);
    // The places of the ends from pending_from_ on (and first_ with
    // first_pending_) are the base when the writer's next write comes.
    void resolve(const PortPlace& place);
    bool pending_ = false, first_pending_ = false;
    size_t pending_from_ = 0;
    // The place before the first byte (where the cleared bytes ended).
    PortPlace first_;
    bool open_ = false;
    // The first byte continues a command begun before a clear.
    bool continues_ = false;
};

// How a write of the plot job's queue treats a stop (the job's abort flag
// or its given-up transfer). Other channels' writes go as PORT_SEND_PLAIN:
// a stop ends them at the end of the command in flight, a transfer given
// up closes the channel.
enum PortSendMode {
    PORT_SEND_PLAIN,
    // The job's commands: a stop cuts them at the command in flight; the
    // transfer question's "give up" is such a stop; once stopped, a device
    // that stands still for the time-out is let go (port_end_unfinished).
    PORT_SEND_JOB,
    // The job's end: never cut; a device standing still asks as usual
    // until the job is stopped, then it is let go after the time-out.
    PORT_SEND_END,
};
// Writes out.head .. out.size() through the class's write_now, waiting
// while the device holds the bytes back (pending events run meanwhile; a
// write may append to out then), asking after the time-out. A stop ends
// the write at the end of the command in flight: once the device holds
// bytes back after the stop, what follows that command is dropped. The
// bytes written, or a negative code of a failing device.
int port_send(PortChannel* ch, const PortKindClass* cls, PortOutgoing& out, PortSendMode mode);
// The job's device cannot take what is left of the job or its end within
// the time-out: the channel closes and, once a job, the user is told that
// the cutter may hold an unfinished job.
void port_end_unfinished(PortChannel* ch);

// ---------------------------------------------------------------- the plot job's queue (portqueue.cpp)

// Whether ch is the channel of the plot job's queue.
bool port_queued(const PortChannel* ch);
// A write to the job's queue: as port_write.
int port_queue_write(PortChannel* ch, const char* data, int32_t length);
// Appends a write's bytes to out with the command ends its writer told
// (port_send_told), which they use up.
void port_append_write(PortOutgoing& out, const char* data, int32_t length, bool open = false, bool nested = false);
// The job's relative base now.
PortPlace port_place_now();
// Whether ch is the job's channel and the job was stopped.
bool port_job_channel_stopped(const PortChannel* ch);
// Before the job's channel closes or its output is discarded: asks the
// kind what the device has not taken yet (PortJobBytes::unsent).
void port_job_note_unsent(PortChannel* ch);
