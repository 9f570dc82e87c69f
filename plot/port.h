// Port channels: one connection to a device (serial, parallel, network
// queue, named file or device, TCP/IP, USB). The plotter's channel is part
// of its working settings (plot.h); the port layer keeps a second record of
// two channels for the digitizer tablet and the file sender.
//
// Every writer reaches the device through these calls. They block, but keep
// the user interface alive while they wait (pending events run), and after
// the channel's time-out they ask whether to give up the transfer (string
// 2026); a user who gives up leaves the plot job aborted and the channel
// closed (the plot job's channel after one more time-out for the command
// in flight and the job's end: portbuffer.h). Everything runs on the
// user-interface thread. The kinds themselves are classes in plot/ports/.
//
// A copy of an open channel shares its device: open, close or abort only
// one of the two.
#pragma once

#include <cstdint>

class COutputChannel;
struct DocContext;

// Channel kinds.
enum {
    PORT_KIND_SERIAL = 0,
    PORT_KIND_PARALLEL = 1,
    PORT_KIND_QUEUE = 2,
    PORT_KIND_FILE = 3,
    PORT_KIND_NONE = 4,
    PORT_KIND_TCP = 5,
    PORT_KIND_USB = 6,
};

struct PortChannel {
    int32_t kind;             // PORT_KIND_*
    int32_t sub_kind;         // USB driver variant
    int32_t flags;            // kinds the port dialog offers, time-out behaviour
    int32_t handle;           // -1 while closed
    int32_t answer_handle;    // -1 while closed
    int32_t later_timeout;    // tenths of a second
    int32_t timeout;          // milliseconds
    int32_t port_number;      // serial port, 0-based
    int32_t baud_index;       // 300, 600, 1200, 1800, 2400, 3600, 4800, 7200, 9600, 19200 ...
    int32_t data_bits_index;  // 5, 6, 7, 8
    int32_t stop_bits_index;  // 1, 1.5, 2
    int32_t parity_index;     // none, even, odd
    int16_t hard_handshake;   // 1 hardware handshake, 0 XON/XOFF
    int32_t handshake_line;   // 1 CTS, 0 DSR
    int32_t xon_char;
    int32_t xoff_char;
    int32_t parallel_number;  // parallel port, 0-based
    char path[128];           // file or device name, or the printer queue
    char job_name[128];       // what the job is called in a printer queue
    int32_t ip_address;       // IPv4, first number of the dotted form in the high byte
    int32_t ip_port;
    COutputChannel* channel_object;  // the connection of an open TCP/IP or queue channel
};

// Bits of PortChannel::flags beyond the kinds the port dialog offers.
enum : int32_t {
    PORT_FLAG_NEVER_ASK = 0x20,     // never ask the user on a time-out
    PORT_FLAG_SLOW_ANSWER = 0x100,  // the first answer after opening may take 45 s instead of 2 s
    PORT_FLAG_KEEP_TIMEOUT = 0x200  // reads leave the time-out as it is
};

// Codes of the port calls (TCP/IP codes: plot/ports/outchan.h).
enum {
    PORT_ERR_STATE = -1,            // the serial line's state could not be read or set
    PORT_ERR_OPEN = -2,             // device, file, queue or USB device could not be opened
    PORT_ERR_CLOSED = -10,          // write on a closed channel
    PORT_ERR_GIVEN_UP = -20,        // serial write given up after the device failed
    PORT_ERR_USB_COMMANDS = -1224,  // the USB device could not be opened for commands
    PORT_ERR_USB_ANSWERS = -1225,   // ... nor for answers
    PORT_ERR_USB_KIND = -1226,      // USB sub-kind not served
    PORT_ERR_USB_WRITE = -1227,
    PORT_ERR_USB_SHORT = -1228
};

// The longest answer line port_read_line keeps, with its terminating zero;
// its buffer must hold that many bytes.
enum { PORT_ANSWER_MAX = 256 };

// The second port record: the digitizer tablet and the file sender.
enum { PORT_CHANNEL_SENDER = 0, PORT_CHANNEL_TABLET = 1 };
// The second port record's channel PORT_CHANNEL_SENDER or _TABLET.
PortChannel& port_channel(int which);

// Sets up the port layer (the second port record with closed channels);
// 0, or -10 when that fails. From here on a broken connection is an error
// code, never a signal that ends the program.
int port_module_init();
// Closes what is still open.
void port_module_exit();

// Opens the channel (closing it first); time-outs in tenths of a second:
// the first one holds until the first transfer, the later one after it.
// 0 or a negative code. Kinds 2 (queue) and 4 (none) open nothing.
int port_open(PortChannel* ch, int32_t first_timeout, int32_t later_timeout);
// Waits until a serial or parallel line has sent what it holds, then
// closes. A closed channel: clears the plot job's abort flag.
PortChannel* port_close(PortChannel* ch);
// For an open channel: the driver's abort hook first, then port_close.
void port_abort_close(PortChannel* ch, DocContext* ctx);
// Writes length bytes (0: up to the zero byte). The count written, 0 when
// the job is aborted or the user gave up, or a negative code.
int port_write(PortChannel* ch, const char* data, int32_t length);
int port_write_byte(PortChannel* ch, int byte);
// Writes the bytes that end a stopped transfer (the rest of the command
// in flight, the abort) within one time-out, whatever the channel's
// flags: a device that takes no more in that time is let go (the channel
// closes). The count written, or PORT_ERR_CLOSED when the channel was
// closed or let go.
int port_write_stopped(PortChannel* ch, const char* data, int32_t length);
// Reads one answer up to and including a carriage return into buffer
// (PORT_ANSWER_MAX bytes; a longer answer is cut, its rest skipped),
// zero-terminated: 1, or 0 when nothing could be read or the user gave up
// (a channel with PORT_FLAG_NEVER_ASK gives up after one time-out).
int16_t port_read_line(PortChannel* ch, char* buffer);
// One byte within the time-out: 1, else 0.
int16_t port_read_byte(PortChannel* ch, char* byte);
// The channel's time-out in tenths of a second.
void port_set_timeout(PortChannel* ch, int32_t tenths);
// Discards input that has arrived and not been read.
void port_purge_input(PortChannel* ch);
// Whether the device can answer: serial channels and USB channels of
// sub-kind 1.
bool port_can_read(const PortChannel* ch);
// Runs in every round of a port's wait, after the events (the plot job
// shows there how far the device got); null: nothing.
void port_set_wait_hook(void (*hook)());
// What the channel reaches, for messages (program text, cut to size): the
// file or device path, "TCP/IP:a.b.c.d:port", the printer queue's name.
void port_describe(const PortChannel* ch, char* buf, int size);
// Asks string 2119 and, on "OK", abort-closes the channel.
void port_ask_abort(PortChannel* ch, DocContext* ctx);
