// The plot job's output queue (portqueue.cpp, part of the port layer; this
// header includes nothing of the program's, so that the writers and the
// port kinds can use it without joining the plot layer's include cycle):
// what the writers hand to the job's channel goes through it, with the
// ends of its commands (every write ends one, and a writer's block tells
// the ends of the commands inside it), so that a stop never leaves the
// device half a command.
//
// A device file (a file, a parallel port) gathers the job's commands into
// large blocks, written out before anything is read from the channel or
// its input purged, when a writer pauses (drv_wait), when the job's end
// begins (port_buffer_ending), when the channel closes and at
// port_buffer_end; such writes answer their length (a failing port shows
// at the block's write). The other kinds (serial lines with their flow
// control, network and USB connections) write every command as it is
// handed and answer what the device took of it. One channel has a queue
// at a time; beginning another ends the first. Spool output has none.
//
// The stop (the user's, a value the device cannot take, a transfer given
// up) is the same on every kind: once the device holds bytes back after
// the stop, the command it was taking goes out whole and what followed it
// is dropped, and the job's commands handed after that are dropped too;
// what a writer hands after a stop that came between its writes is
// dropped at once, whatever the device would take. Then the job's end
// (port_buffer_ending) is sent whole. A device that stands still for the
// time-out once the job was stopped is let go: the channel closes and the
// user is told, once a job, that the cutter may hold an unfinished job.
// Before the stop, a device standing still asks the transfer question,
// whose "give up" is such a stop.
#pragma once

#include <cstdint>

struct PortChannel;

void port_buffer_begin(PortChannel* ch);
void port_buffer_end(PortChannel* ch);
// Writes out what the channel's queue holds: the count written, 0 for
// nothing, or a negative code.
int port_flush(PortChannel* ch);
// What the channel is handed from here on is the job's end: its abort
// and end, never cut. stopped: the job was stopped.
void port_buffer_ending(PortChannel* ch, bool stopped);
// Where a writer's relative steps go on from after a command: the job's
// relative base (plot_job().output.rel_base_x and _y).
struct PortPlace {
    double x = 0, y = 0;
};
// What a writer tells of the block it hands next: where the commands
// inside it end (offsets from its start, ascending), and for a writer of
// relative steps, which moves the job's base before it hands the block,
// where each of them leaves the base and where the block starts from
// (without places: every command leaves the base where the job has it).
// A block of coordinate pairs may tell instead where its pairs begin:
// from pairs_from on, every other comma begins a pair (",x,y"), and a
// pair ends where the next begins; the queue finds them only when a stop
// asks for them.
struct PortBlockEnds {
    const uint16_t* ends = nullptr;
    int count = 0;
    const PortPlace* places = nullptr;
    PortPlace start;
    int32_t pairs_from = -1;
};
// Sends the block of n bytes through send (the job's send, the port's
// write) with the ends of the commands inside it told to the job's queue;
// a write of another block that the send makes does not take them. The
// send's answer.
int port_send_told(int (*send)(PortChannel* ch, const char* data, int32_t length), PortChannel* ch,
                   const char* block, int32_t n, const PortBlockEnds& ends);
// The user is asked whether to stop the job (the plot window's question
// after its stop button, Escape or close box): what the job's channel is
// handed meanwhile (the window's pen-up) waits in the queue, as it does
// when the question comes while the port waits for the device. After
// "go on" it goes with the job's next bytes; once the job was stopped it
// is dropped with the rest of the job, the command in flight going on.
// Asked inside a command handed in parts, it follows that command.
void port_question_begin(PortChannel* ch);
void port_question_end(PortChannel* ch);
// The bytes of one command handed in several writes (a writer pacing its
// bytes): no stop falls between them.
void port_command_open(PortChannel* ch);
void port_command_close(PortChannel* ch);

// How far the job's commands got (the last job's, until the next one
// begins; while it runs, as far as it got): the bytes the writers handed
// before the job's end and how many of them the device took; whether a
// stop cut them and how many the device had taken when it did (the
// command in flight went on from there); whether the channel was let go
// before the device took the rest of the job or its end.
struct PortJobBytes {
    uint64_t handed = 0, taken = 0;
    bool cut = false;
    uint64_t cut_at = 0;
    bool end_unfinished = false;
    // After a cut: where the commands the device got leave the job's
    // relative base (the job's end starts from there).
    PortPlace cut_place;
    // Whether the port could tell what the device took of them (a line's
    // or a connection's queue, asked as the channel closed or was let
    // go): then unsent of the bytes taken still waited in the system;
    // else taken is what the system took.
    bool tells = false;
    uint64_t unsent = 0;
};
PortJobBytes port_job_bytes();
// The bytes the writers handed so far (port_job_bytes().handed).
uint64_t port_job_handed();
// The job's bytes the device has taken by now: what the system took less
// what still waits in the line's or the connection's queue, asked now
// where the port can tell (SIOCOUTQ, TIOCOUTQ), else what the system took.
uint64_t port_job_device_taken();
// Whether the job's port can tell what its device has not taken yet (a
// line's or a connection's queue).
bool port_job_tells_device();
