// The port kinds: one class of device operations per PortChannel kind
// (serial, parallel, queue, file or device, none, TCP/IP, USB) and the one
// list of them. The calls of plot/port.h pick the class of a channel's kind
// and run the engine's common steps (time-outs, the transfer question,
// first-transfer flags) around its slots. A null slot means: the kind has
// no such operation.
//
// Only the port layer includes this header.
#pragma once

#include "plot/port.h"

#include <cstdint>

struct PortKindClass {
    const char* name;
    int32_t kind;  // PORT_KIND_*
    // Opens the device: 0 or a negative code (handle set on success). Null:
    // the kind opens nothing and its channel stays closed.
    int (*open)(PortChannel* ch);
    // Releases what open made; the engine then marks the channel closed.
    void (*release)(PortChannel* ch);
    // A whole write with the kind's own waiting: the count written, 0 when
    // the job was aborted or given up, or a negative code. Null: the
    // engine's loop writes pieces of piece bytes through write_now.
    int (*write)(PortChannel* ch, const char* data, int32_t n);
    int32_t piece;
    // One attempt without waiting: the bytes the device took, 0 when it
    // holds them back, negative when it failed. Also the spooler's write.
    int (*write_now)(PortChannel* ch, const char* data, int32_t n);
    // Bytes written but not yet sent on the line (the close waits for 0).
    long (*queued)(PortChannel* ch);
    // Discards what waits in the input and/or output queue.
    void (*purge)(PortChannel* ch, bool input, bool output);
    // One attempt to read: bytes read, 0 when nothing is there, negative
    // when the device failed. Null: the kind cannot answer.
    int (*read_now)(PortChannel* ch, char* buf, int32_t n);
    // Whether output must wait this round before n more bytes (serial
    // queue limit and handshake lines).
    bool (*must_wait)(PortChannel* ch, int32_t n);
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
// A clock of a transfer: restarted by progress and by "go on".
struct PortClock {
    uint32_t since;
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
// Writes n bytes in pieces through the class's write_now, waiting while
// the device holds them and asking after the time-out. The count written;
// with stop_on_failure a failing device ends the loop with its negative
// code.
int port_write_pieces(PortChannel* ch, const PortKindClass* cls, const char* data, int32_t n, int32_t piece,
                      bool stop_on_failure);
