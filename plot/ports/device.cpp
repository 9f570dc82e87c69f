// The port kinds on plain device files: a parallel port (/dev/lp<n>), a
// named file or device (the channel's path), a USB printer-class device
// (/dev/usb/lp<n>: commands written, answers read back) and the channel of
// no kind, which opens nothing.
#include "platform/os/osfile.h"
#include "platform/os/osport.h"
#include "plot/ports/portkind.h"

#include <unistd.h>

#include <string>

namespace {

// Pieces of the engine's write loop.
constexpr int32_t k_parallel_piece = 128;
// A plain file takes a job's blocks whole.
constexpr int32_t k_file_piece = 1 << 20;
constexpr int32_t k_usb_piece = 256;
// The served USB sub-kind.
constexpr int32_t k_usb_sub_kind = 1;

int open_rw(PortChannel* ch, const std::string& path, unsigned extra = 0)
{
    // A regular file is emptied first: a shorter job must not end in the
    // rest of an older one.
    int fd = os_dev_open(path.c_str(), OS_DEV_READ | OS_DEV_WRITE | OS_DEV_TRUNCATE_FILE | extra);
    if (fd < 0) return PORT_ERR_OPEN;
    ch->handle = fd;
    return 0;
}

int parallel_open(PortChannel* ch)
{
    return open_rw(ch, os_port_device_name(OS_PORT_PARALLEL, ch->parallel_number));
}

// The named file is made when it does not exist yet (a job written to a
// new file); devices and FIFOs must exist.
int file_open(PortChannel* ch)
{
    if (!ch->path[0]) return PORT_ERR_OPEN;
    return open_rw(ch, ch->path, OS_DEV_CREATE);
}

void device_release(PortChannel* ch)
{
    os_dev_close(ch->handle, ch->kind == PORT_KIND_FILE);
}

int device_write_now(PortChannel* ch, const char* data, int32_t n)
{
    return int(os_dev_write(ch->handle, data, size_t(n)));
}

// The USB device is opened once; its answer handle is a second descriptor
// of it.
int usb_open(PortChannel* ch)
{
    if (ch->sub_kind != k_usb_sub_kind) return 0;
    int fd = os_dev_open(os_port_device_name(OS_PORT_USB, ch->parallel_number).c_str(), OS_DEV_READ | OS_DEV_WRITE);
    if (fd < 0) return PORT_ERR_USB_COMMANDS;
    // Started programs must not inherit the plotter.
    int answers = os_dup(fd);
    if (answers < 0) {
        os_dev_close(fd);
        return PORT_ERR_USB_ANSWERS;
    }
    ch->handle = fd;
    ch->answer_handle = answers;
    return 0;
}

void usb_release(PortChannel* ch)
{
    os_dev_close(ch->handle);
    if (ch->answer_handle >= 0) os_dev_close(ch->answer_handle);
    ch->answer_handle = -1;
}

int usb_refuses(const PortChannel* ch)
{
    return ch->sub_kind == k_usb_sub_kind ? 0 : PORT_ERR_USB_KIND;
}

int usb_read_now(PortChannel* ch, char* buf, int32_t n)
{
    if (ch->answer_handle < 0) return -1;
    return int(os_dev_read(ch->answer_handle, buf, size_t(n)));
}

}  // namespace

// Device files take the job's commands in large blocks; one that fails is
// waited for as one that holds the bytes back.
const PortKindClass port_parallel_class = {
    .name = "parallel",
    .kind = PORT_KIND_PARALLEL,
    .open = parallel_open,
    .release = device_release,
    .gathers = true,
    .piece = k_parallel_piece,
    .write_now = device_write_now,
    .on_failure = PORT_FAILURE_WAITS,
};

const PortKindClass port_file_class = {
    .name = "file",
    .kind = PORT_KIND_FILE,
    .open = file_open,
    .release = device_release,
    .gathers = true,
    .piece = k_file_piece,
    .write_now = device_write_now,
    .on_failure = PORT_FAILURE_WAITS,
};

// The USB device takes commands as they are sent, in pieces of 256 bytes;
// a write that fails answers PORT_ERR_USB_WRITE.
const PortKindClass port_usb_class = {
    .name = "usb",
    .kind = PORT_KIND_USB,
    .open = usb_open,
    .release = usb_release,
    .gathers = false,
    .piece = k_usb_piece,
    .write_now = device_write_now,
    .on_failure = PORT_FAILURE_ANSWERS,
    .failure_code = PORT_ERR_USB_WRITE,
    .refuses = usb_refuses,
    .read_now = usb_read_now,
};

const PortKindClass port_none_class = {
    .name = "none",
    .kind = PORT_KIND_NONE,
};
