/*
 * Collects helpers that keep no state between calls. The text and point functions change the
 * caller's data in place. Directories are compared and shortened as text: sys_compare_filespec
 * checks the name and hands the rest to sys_compare_dir, which, like sys_filespec_to_path, gets
 * its text from dir_text. sys_make_dirs climbs from a path towards an existing parent and creates
 * downwards from there, steered by errno.
 */
#include "core/sysutil.h"

#include "core/colour.h"
#include "platform/os/charset.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

void app_fatal_error(int code, int sub_code)
{
    xvt_dm_post_fatal_exit("fatal error # %d (%d) ! CONTACT YOUR DEALER FOR SUPPORT", code, sub_code);
}

// Each blank, CR or LF from the end down to index 1 becomes a NUL, so the text ends at the first
// of them: "AB CD" becomes "AB". The first character is not looked at, so a lone " " stays.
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
    // A plain file of that name gives EEXIST too, hence the directory test.
    if (errno == EEXIST) return os_dir_exists(path) ? 1 : -1;
    if (errno != ENOENT) return -1;  // the parent exists but refuses, or the name is bad
    std::string p = path;
    size_t cut = p.find_last_of('/');
    if (cut == std::string::npos) return -1;
    std::string parent = p.substr(0, cut);
    if (parent.empty()) return -2;  // the root itself
    // With only /a present, /a/b/c fails with ENOENT, this call creates /a/b, and the second
    // os_mkdir can then succeed.
    int r = sys_make_dirs(parent.c_str());
    if (r < 0) return r;
    if (os_mkdir(path, 0777) == 0) return 0;
    // A trailing '/' can lead here: the parent of "a/b/" is "a/b", so the recursion has already
    // made the directory.
    return errno == EEXIST && os_dir_exists(path) ? 1 : -1;
}

std::string sys_name_with_ext(const std::string& typed, const char* ext, const char* replaced)
{
    const std::string want = ext ? ext : "";
    std::string name = typed;
    const size_t slash = name.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // A dot in a folder name, as in "v1.2/plan", lies before start and begins no extension.
    if (dot != std::string::npos && dot >= start) {
        const std::string have = name.substr(dot + 1);
        if (!want.empty() && strcasecmp(have.c_str(), want.c_str()) == 0) return name;
        // For "plan." only the dot goes here; with the extension "MOR" the result is then
        // "plan.mor".
        if (have.empty() || (replaced && *replaced && strcasecmp(have.c_str(), replaced) == 0)) name.erase(dot);
    }
    if (want.empty()) return name;
    std::string lower = want;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name + "." + lower;
}

int sys_rotate_point(double& x, double& y, double angle, double cx, double cy)
{
    double a = angle * 0.017453292519;
    // Both offsets are taken before x is overwritten, because the new y still needs the old x.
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
        // The euro is swapped before the table lookup here and after it in sys_oem_to_ansi; the
        // two must stay mirror images for it to survive the round trip.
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
    if (!spec) return -10;
    // The length is bounded by the field, so a name that fills it without a NUL is not read past
    // its end.
    size_t len = strnlen(spec->name, sizeof spec->name);
    if (len == 0) return -20;
    if (spec->model == 0 && std::count(spec->name, spec->name + len, '/') >= 3) spec->model = 1;
    return 0;
}

uint32_t sys_colorspec_to_colorref(const ColorSpec* spec)
{
    if (!spec) return 0;
    auto channel = [&](int32_t v, bool rgb) -> uint32_t {
        if (rgb) return uint32_t(std::clamp<int32_t>(v, 0, 255));
        // In percent: c = 20 and k = 10 leave 70, and 70 x 2.55 = 178.5 is rounded up to 179. The
        // upper limit of 255 keeps a negative component from spilling into the neighbouring
        // channel.
        const double left = std::max(0.0, 100.0 - double(v) - double(spec->k));
        return uint32_t(std::min(255.0, std::ceil(left * 2.55)));
    };
    const bool rgb = spec->model == COLOR_MODEL_RGB;
    return channel(spec->c, rgb) << 16 | channel(spec->m, rgb) << 8 | channel(spec->y, rgb);
}

// A directory record as text, at most max characters ("" when it cannot be
// converted; ok tells which).
static std::string dir_text(const DIRECTORY* dir, size_t max, bool* ok)
{
    char buf[XVT_PATH_MAX + 1];
    bool good = dir && xvt_fsys_convert_dir_to_str(dir, buf, sizeof buf);
    if (ok) *ok = good;
    std::string s = good ? buf : "";
    if (s.size() > max) s.resize(max);
    return s;
}

// A null directory, or one that cannot be converted, counts as an empty text, so two of these
// compare equal.
int sys_compare_dir(const DIRECTORY* a, const DIRECTORY* b)
{
    std::string ta = dir_text(a, XVT_PATH_MAX, nullptr), tb = dir_text(b, XVT_PATH_MAX, nullptr);
    if (!ta.empty() && ta.back() == '/') ta.pop_back();
    if (!tb.empty() && tb.back() == '/') tb.pop_back();
    return ta == tb ? 0 : -1;
}

int sys_compare_filespec(const FILE_SPEC* a, const FILE_SPEC* b)
{
    if (!a || !b) return -1;
    if (std::strncmp(a->name, b->name, sizeof a->name) != 0) return -1;
    return sys_compare_dir(&a->dir, &b->dir);
}

int sys_path_to_filespec(const char* path, FILE_SPEC* fs)
{
    FILE_SPEC out{};
    int result = 0;
    if (path && *path) {
        std::string p = path;
        size_t cut = p.find_last_of('/');
        std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
        std::string dir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
        // A name as long as the field is refused too, since its NUL would not fit. The directory
        // is then left empty as well.
        if (name.size() >= sizeof out.name) {
            result = -1;
        } else {
            std::memcpy(out.name, name.c_str(), name.size() + 1);
            if (!dir.empty() && !xvt_fsys_convert_str_to_dir(dir.c_str(), &out.dir)) result = -1;
        }
    }
    if (fs) *fs = out;
    return result;
}

std::string sys_spec_path(const FILE_SPEC* fs)
{
    char path[XVT_PATH_MAX + SZ_FNAME + 2] = "";
    if (!fs || !xvt_fsys_convert_fspec_to_str(fs, path, sizeof path)) return std::string();
    return path;
}

int sys_filespec_to_path(const FILE_SPEC* fs, char* path, int16_t shorten)
{
    if (!fs || !path) return -1;
    bool ok = false;
    // An unshortened path takes at most 1000 characters of directory, a '/', 254 of name and the
    // NUL: the 1256 that the caller provides.
    std::string dir = dir_text(&fs->dir, 1000, &ok);
    std::string name(fs->name, strnlen(fs->name, 254));
    if (shorten && dir.size() + name.size() > 32) {
        size_t first = dir.find('/');
        if (first != std::string::npos) {
            size_t second = dir.find('/', first + 1);
            size_t at = second == std::string::npos ? first : second;
            // Cuts behind the second '/', or the first if there is no other:
            // "/home/user/documents/drawings/" with "plan.mor" has 38 characters and ends up as
            // "/home/.../plan.mor".
            dir = dir.substr(0, at + 1) + "...";
        }
    }
    // A file specification without a directory is the bare name.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string whole = dir + name;
    std::memcpy(path, whole.c_str(), whole.size() + 1);
    return ok ? 0 : -1;
}

long sys_font_size(XVT_FNTID font)
{
    return xvt_font_get_size(font);
}
