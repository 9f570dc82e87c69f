// Port channels: one connection to a device (serial, parallel, network
// queue, named file or device, TCP/IP, USB). The plotter's channel is part
// of its working settings (plot.h); the port layer keeps a second record of
// two channels for the digitizer tablet and the file sender.
#pragma once

#include <cstdint>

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
    int32_t ip_address;       // IPv4, first number of the dotted form in the high byte
    int32_t ip_port;
};

// The second port record: the digitizer tablet and the file sender.
enum { PORT_CHANNEL_SENDER = 0, PORT_CHANNEL_TABLET = 1 };
extern PortChannel port_channels[2];

// Allocates the port channel state; 0, or -10 when it cannot be allocated.
int port_init();
// Frees it.
void port_exit();
