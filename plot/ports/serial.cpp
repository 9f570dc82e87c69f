// The serial port kind: termios on the channel's device path when it names
// one under /dev (a /dev/serial/by-id/... link), else /dev/ttyS<n>.
// Without hardware handshake the line uses XON/XOFF in both directions
// with the channel's characters; with it, CTS (the kernel holds output) or
// DSR (the write loop waits while the line is off).
#include "platform/os/osport.h"
#include "plot/ports/portkind.h"

#include <cstring>
#include <string>

namespace {

// More than this may not wait in the output queue: a write waits until
// its bytes fit.
constexpr int32_t k_queue_limit = 1024;

const long k_baud_rates[] = {300, 600, 1200, 1800, 2400, 3600, 4800, 7200, 9600, 19200, 38400, 56000, 128000};

template <typename T, size_t N>
constexpr int count_of(const T (&)[N])
{
    return int(N);
}

std::string serial_device(const PortChannel* ch)
{
    if (std::strncmp(ch->path, "/dev/", 5) == 0) return std::string(ch->path, strnlen(ch->path, sizeof ch->path));
    return os_port_device_name(OS_PORT_SERIAL, ch->port_number);
}

// The channel's settings as termios wants them; false for an index
// outside its table.
bool serial_params(const PortChannel* ch, OsSerialParams& p)
{
    if (ch->baud_index < 0 || ch->baud_index >= count_of(k_baud_rates)) return false;
    if (ch->data_bits_index < 0 || ch->data_bits_index > 3) return false;
    if (ch->stop_bits_index < 0 || ch->stop_bits_index > 2) return false;
    if (ch->parity_index < 0 || ch->parity_index > 2) return false;
    p.baud = k_baud_rates[ch->baud_index];
    p.data_bits = 5 + ch->data_bits_index;
    // One and a half stop bits: termios knows only one or two; the UART
    // sends one and a half for two with five data bits.
    p.stop_bits = ch->stop_bits_index == 0 ? 1 : 2;
    p.parity = "NEO"[ch->parity_index];
    p.xon_xoff = !ch->hard_handshake;
    p.xon = (unsigned char)ch->xon_char;
    p.xoff = (unsigned char)ch->xoff_char;
    p.rts_cts = ch->hard_handshake && ch->handshake_line == 1;
    return true;
}

int serial_open(PortChannel* ch)
{
    int fd = os_dev_open(serial_device(ch).c_str(), OS_DEV_READ | OS_DEV_WRITE | OS_DEV_EXCLUSIVE);
    if (fd < 0) return PORT_ERR_OPEN;
    OsSerialParams p{};
    if (!serial_params(ch, p) || os_serial_setup(fd, p) != 0) {
        os_dev_close(fd);
        return PORT_ERR_STATE;
    }
    ch->handle = fd;
    os_serial_purge(fd, true, false);
    return 0;
}

void serial_release(PortChannel* ch)
{
    os_dev_close(ch->handle);
}

long serial_queued(PortChannel* ch)
{
    return os_serial_out_queue(ch->handle);
}

void serial_purge(PortChannel* ch, bool input, bool output)
{
    os_serial_purge(ch->handle, input, output);
}

int serial_write_now(PortChannel* ch, const char* data, int32_t n)
{
    return int(os_dev_write(ch->handle, data, size_t(n)));
}

int serial_read_now(PortChannel* ch, char* buf, int32_t n)
{
    return int(os_dev_read(ch->handle, buf, size_t(n)));
}

// XOFF and CTS hold the output in the kernel (a write then takes nothing);
// the queue limit and DSR are for the writer to respect.
bool serial_must_wait(PortChannel* ch, int32_t n)
{
    if (serial_queued(ch) + n > k_queue_limit) return true;
    if (ch->hard_handshake && ch->handshake_line == 0 && os_serial_dsr(ch->handle) == 0) return true;
    return false;
}

}  // namespace

// The write waits while the queue is too full or the handshake holds the
// output; more than the queue limit goes in parts of it (a write of more
// could never fit). A line that fails asks the transfer question at once.
const PortKindClass port_serial_class = {
    .name = "serial",
    .kind = PORT_KIND_SERIAL,
    .open = serial_open,
    .release = serial_release,
    .gathers = false,
    .piece = k_queue_limit,
    .write_now = serial_write_now,
    .on_failure = PORT_FAILURE_ASKS,
    .queued = serial_queued,
    .unsent = serial_queued,
    .purge = serial_purge,
    .read_now = serial_read_now,
    .must_wait = serial_must_wait,
};
