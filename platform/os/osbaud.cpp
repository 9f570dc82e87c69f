// Serial rates without a termios constant (3600, 7200, 56000, 128000 ...)
// are set as they are through termios2; its kernel header cannot share a
// module with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

int os_serial_set_custom_baud(int fd, long baud)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = speed_t(baud);
    t.c_ospeed = speed_t(baud);
    if (ioctl(fd, TCSETS2, &t) != 0) return -1;
    if (ioctl(fd, TCGETS2, &t) != 0 || t.c_ospeed != speed_t(baud)) return -1;
    return 0;
}

long os_serial_read_baud(int fd)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    return long(t.c_ospeed);
}
