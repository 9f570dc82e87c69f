// The devices behind the plotter's ports: serial lines (termios), parallel
// ports and USB printer-class devices, named files and devices, and TCP
// connections. The device file of each numbered port comes from one table
// here, which tests point at a pseudo-terminal or a FIFO.
//
// Every descriptor is opened non-blocking: a call never waits for the
// device. Waiting (with the user interface kept alive) is the caller's
// business, with os_dev_wait in short slices.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// ---------------------------------------------------------------- device names

enum OsPortDevice {
    OS_PORT_SERIAL = 0,    // "/dev/ttyS" + number
    OS_PORT_PARALLEL = 1,  // "/dev/lp" + number
    OS_PORT_USB = 2,       // "/dev/usb/lp" + number (USB printer class)
    OS_PORT_DEVICE_KINDS = 3
};

// The device file of the port with that 0-based number: the kind's base
// name followed by the number in decimal. "" for a negative number.
std::string os_port_device_name(OsPortDevice kind, int number);
// Replaces the base name of a kind; null puts the system's back.
void os_port_set_device_base(OsPortDevice kind, const char* base);
// The serial lines this machine has: the device files /dev/ttyS*,
// /dev/ttyUSB*, /dev/ttyACM* and the links /dev/serial/by-id/*, in that
// order, each group sorted (ttyS2 before ttyS10), as program paths. Tests
// give another directory in place of /dev.
std::vector<std::string> os_serial_devices(const char* dev_dir = "/dev");

// ---------------------------------------------------------------- devices and files

enum : unsigned {
    OS_DEV_READ = 0x1,
    OS_DEV_WRITE = 0x2,
    OS_DEV_CREATE = 0x4,         // create a missing file (mode 0666 less the umask)
    OS_DEV_TRUNCATE_FILE = 0x8,  // empty a regular file; devices and FIFOs are left as they are
    OS_DEV_EXCLUSIVE = 0x10,     // no second opener: a terminal is made exclusive, a file locked
};
// Opens a program path (Windows-1252) non-blocking, without making it the
// controlling terminal. The descriptor, or -1 (errno set).
int os_dev_open(const char* path, unsigned flags);
// One attempt to write: the bytes the device took, 0 when it holds them
// back (full queue, flow control), -1 when it failed (errno set). Never
// raises SIGPIPE.
long os_dev_write(int fd, const void* data, size_t n);
// One attempt to read: the bytes read, 0 when nothing is there, -1 when the
// device failed or reached its end.
long os_dev_read(int fd, void* buf, size_t n);
// Waits at most ms milliseconds until the device takes bytes (for_write) or
// has bytes to read: 1 ready, 0 not yet, -1 when the device failed or hung
// up.
int os_dev_wait(int fd, bool for_write, int ms);
// Writes a regular file's data to its disk (other descriptors: nothing);
// then closes. 0, or -1 when either failed.
int os_dev_close(int fd, bool sync = false);

// ---------------------------------------------------------------- serial lines

struct OsSerialParams {
    long baud;      // bits per second; rates without a termios constant are set as they are
    int data_bits;  // 5 .. 8
    int stop_bits;  // 1, or 2 (also for one and a half, which termios lacks)
    char parity;    // 'N', 'E' or 'O'
    bool xon_xoff;  // software flow control in both directions
    unsigned char xon, xoff;
    bool rts_cts;  // hardware flow control on CTS
};
// Puts the line in raw binary mode with these settings, non-blocking
// reads, no parity checking. 0, or -1 when the state cannot be read or set
// (not a terminal, a rate the device refuses).
int os_serial_setup(int fd, const OsSerialParams& p);
// Reads the line's rate back (the termios2 value, so odd rates too); -1
// when it cannot be read.
long os_serial_get_baud(int fd);
// Bytes written but not yet sent on the line; 0 when the device cannot
// tell.
long os_serial_out_queue(int fd);
// The DSR line: 1 on, 0 off, -1 when the device has no modem lines.
int os_serial_dsr(int fd);
// Discards what waits in the input and/or output queue.
void os_serial_purge(int fd, bool input, bool output);

// ---------------------------------------------------------------- TCP

enum {
    OS_TCP_NO_SOCKET = -1,    // the socket could not be made
    OS_TCP_BAD_ADDRESS = -2,  // the host name could not be resolved
    OS_TCP_REFUSED = -3,      // the connection could not be started
};
// Starts a connection to host:port (IPv4 or IPv6, a name or a number): the
// non-blocking socket, connecting, or an OS_TCP_* code. Wait for it with
// os_dev_wait(fd, true, ...) and ask os_tcp_connected.
int os_tcp_connect(const char* host, int port);
// 0 once the connection stands, an errno value when it failed.
int os_tcp_connect_error(int fd);
// Keeps at most about bytes of what was sent and not yet taken by the peer
// in the system's buffer (the system may double it). 0, or -1.
int os_tcp_set_send_buffer(int fd, int bytes);
// One attempt to send (never raising SIGPIPE): bytes sent, 0 when the
// socket's buffer is full, -1 when the connection failed (errno EPIPE,
// ECONNRESET ...).
long os_tcp_send(int fd, const void* data, size_t n);
// True when the peer hung up, reset or shut its side down, or the socket
// failed: a write now would be lost.
bool os_tcp_dropped(int fd);
// What was sent and the peer has not taken yet (the socket's send queue,
// bytes not acknowledged included); 0 when the system cannot tell.
long os_tcp_unsent(int fd);
