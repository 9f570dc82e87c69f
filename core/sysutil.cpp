#include "core/sysutil.h"

#include "core/charset.h"
#include "core/pending.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The toolkit's fatal-error box. Until the toolkit is there the report goes
// to standard error.
static void fatal_box(const char* text)
{
    PENDING_COMPONENT("toolkit");
    std::fprintf(stderr, "morvek7: %s\n", text);
    std::fflush(stderr);
}

void app_fatal_error(int code, int sub_code)
{
    char text[128];
    std::snprintf(text, sizeof text, "fatal error # %d (%d) ! CONTACT YOUR DEALER FOR SUPPORT", code, sub_code);
    fatal_box(text);
    std::exit(EXIT_FAILURE);
}

int sys_trim_right(char* text)
{
    if (!text || !*text) return 0;
    for (size_t i = std::strlen(text) - 1; i >= 1; --i)
        if (text[i] == ' ' || text[i] == '\r' || text[i] == '\n') text[i] = '\0';
    return 1;
}

int sys_make_dirs(const char* path)
{
    if (!path || !*path) return -1;
    if (os_mkdir(path, 0777) == 0) return 0;
    if (errno == EEXIST) return os_dir_exists(path) ? 1 : -1;
    if (errno != ENOENT) return -1;  // the parent exists but refuses, or the name is bad
    std::string p = path;
    size_t cut = p.find_last_of('/');
    if (cut == std::string::npos) return -1;
    std::string parent = p.substr(0, cut);
    if (parent.empty()) return -2;  // the root itself
    int r = sys_make_dirs(parent.c_str());
    if (r < 0) return r;
    if (os_mkdir(path, 0777) == 0) return 0;
    return errno == EEXIST && os_dir_exists(path) ? 1 : -1;
}

int sys_rotate_point(double& x, double& y, double angle, double cx, double cy)
{
    double a = angle * 0.017453292519;
    double dx = x - cx, dy = y - cy;
    double c = std::cos(a), s = std::sin(a);
    x = c * dx - s * dy + cx;
    y = c * dy + s * dx + cy;
    return 1;
}

int sys_ansi_to_oem(char* text)
{
    if (!text) return 0;
    size_t n = 0;
    for (; text[n]; ++n) {
        uint8_t b = uint8_t(text[n]);
        if (b == 0x80) b = 0xFE;
        text[n] = char(cp1252_to_cp850(b));
    }
    return int(n);
}

int sys_oem_to_ansi(char* text)
{
    if (!text) return 0;
    size_t n = 0;
    for (; text[n]; ++n) {
        uint8_t b = cp850_to_cp1252(uint8_t(text[n]));
        if (b == 0xFE) b = 0x80;
        text[n] = char(b);
    }
    return int(n);
}

int sys_colorspec_fix_model(ColorSpec* spec)
{
    PENDING_COMPONENT("sysutil");
    return spec ? 0 : -10;
}
