/*
 * Serves .IK fonts and logos through the slots of one driver class. The cls_ functions adapt the
 * slots to the ik_driver_ functions, which ask the IK library by the font number kept in the
 * handle. The library's character set may be loaded only when a font is probed or opened. Outlines
 * and boxes are both moved so that the glyph's left edge lies at 0, and the space taken away this
 * way comes back through the pair spacing. Point codes are translated to the protocol's on the way
 * out.
 */
#include "fonts/drivers/ik.h"

#include "core/appinfo.h"
#include "core/msgcodes.h"
#include "core/tempfile.h"
#include "fonts/fontmgr.h"
#include "platform/os/osfile.h"

#include <cstring>
#include <new>
#include <strings.h>

namespace {

constexpr const char* k_filter = "*.IK,0x0005";
constexpr int k_curve_run_max = 180;

// Protocol codes of the translated points.
enum { PT_MOVE = 1, PT_END = 2, PT_CORNER = 3, PT_CLOSED_CURVE = 4, PT_CURVE = 5 };

// Takes the first directory that holds the library file. When neither does, it still names one,
// preferring the default directory, so the caller has a path to try.
std::string library_directory()
{
    std::string candidates[2];
    if (app_info && *app_get_default_dir()) candidates[0] = std::string(app_get_default_dir()) + "/Fonts";
    candidates[1] = app_dir_table[DIR_FONTS];
    for (const std::string& dir : candidates)
        if (!dir.empty() && os_file_exists((dir + "/" + IK_LIBRARY_FILE).c_str())) return dir;
    return candidates[0].empty() ? candidates[1] : candidates[0];
}

// The program's directories are set after the driver starts: a library
// without character set looks again when a font is asked for.
void find_library()
{
    if (ik_lib_charset_status() == 0) return;
    std::string dir = library_directory();
    // A directory that was already tried is not loaded again, so repeated calls cost little while
    // the library is missing.
    if (dir != ik_lib_directory()) ik_lib_load_charset(dir.c_str());
}

int translate(int16_t code, int* run)
{
    switch (code) {
    case IK_PT_FIRST:
        return PT_MOVE;
    case IK_PT_LAST:
        return PT_END;
    case IK_PT_CORNER:
        return PT_CORNER;
    case IK_PT_CURVE:
        // The 181st curve point in a row is given as a corner; translate_points then sets the run
        // back to 0 and counting starts afresh.
        return ++*run > k_curve_run_max ? PT_CORNER : PT_CURVE;
    default:
        // Codes not listed above pass through unchanged.
        return code;
    }
}

// Steps 2 and 3: translated codes, and the remembered start of a run of
// curve points that began right after a contour's first point (-1 none).
int translate_points(GlyphPoint* buf, int n)
{
    int run = 0, remembered = -1;
    for (int i = 0; i < n; ++i) {
        // Already a protocol code, since the loop overwrites each point's code as it goes.
        int previous = i > 0 ? buf[i - 1].code : 0;
        int t = translate(buf[i].code, &run);
        if (t == PT_CURVE) {
            if (i > 0 && previous == PT_MOVE) remembered = i;
        } else {
            // A new contour begins while the run is unbroken, so the contour before it is all
            // curve after its first point: move, curve, curve, curve, move becomes 1, 4, 5, 5, 1.
            // A corner or end in between would have reset the remembered point.
            if (t == PT_MOVE && previous == PT_CURVE && remembered >= 0) buf[remembered].code = PT_CLOSED_CURVE;
            remembered = -1;
            run = 0;
        }
        buf[i].code = int16_t(t);
    }
    // No move follows the last contour, so its open run is left for the caller to decide.
    return remembered;
}

bool is_ik_name(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    // The '/' check keeps a dot in a directory name from passing as the extension.
    return dot && !strchr(dot, '/') && strcasecmp(dot, ".IK") == 0;
}

int cls_open_as(const char* path, void** font, bool logo)
{
    std::string file = glyphdrv_with_extension(path, "IK");
    // A missing file answers -2, which ends the broadcast; one that exists but does not open
    // answers 0, so another driver may still take it.
    if (!os_file_exists(file.c_str())) return -2;
    find_library();
    IkFontHandle* h = ik_font_handle_open(file.c_str(), logo);
    *font = h;
    return h ? 1 : 0;
}

int cls_open(const char* path, void** font)
{
    return cls_open_as(path, font, false);
}

int cls_open_logo(const char* path, void** font)
{
    return cls_open_as(path, font, true);
}

void cls_close(void* font)
{
    ik_font_handle_close(static_cast<IkFontHandle*>(font));
}

int cls_info(void* font, int selector, void* out)
{
    return ik_driver_info(selector, font, out);
}

int cls_glyph(void* font, const char* ch, GlyphInfo* out)
{
    return int16_t(ik_driver_glyph(static_cast<IkFontHandle*>(font), ch, out));
}

int cls_spacing(void* font, const char* left, const char* right, double* out, int mode)
{
    return int16_t(ik_driver_spacing(static_cast<IkFontHandle*>(font), left, right, out, mode));
}

int cls_points(void* font, const char* ch, GlyphPoint* buf, int first, int* count)
{
    return int16_t(ik_driver_points(static_cast<IkFontHandle*>(font), ch, buf, first, count));
}

const char* cls_filter(int)
{
    return k_filter;
}

// Selector 1 takes a path, not a handle. Its errors arrive as kind 0 and so mean "not mine".
int cls_probe(const char* path, int* kind)
{
    find_library();
    *kind = ik_driver_info(1, path, nullptr);
    return *kind != 0 ? 1 : 0;
}

// Deleting is refused for the driver's own files only: other drivers'
// files are "not mine", so their deletion is not reported as failed.
int cls_remove(const char* name, const char* dir_name, int list, int)
{
    if (is_ik_name(name)) return -1;
    // Another extension belongs to another driver. A name without one says nothing yet, so its
    // path is worked out and the .IK file looked for on disk.
    if (std::strchr(name, '.')) return 0;
    char* path = nullptr;
    if (font_resolve_path(list, name, dir_name ? dir_name : "", &path) != 0 || !path) return 0;
    bool mine = os_file_exists(glyphdrv_with_extension(path, "IK").c_str());
    // The resolved path is owned here and must be freed.
    std::free(path);
    return mine ? -1 : 0;
}

void cls_start()
{
    ik_lib_init(library_directory().c_str());
}

void cls_stop()
{
    ik_lib_exit();
}

}  // namespace

const GlyphDriverClass ik_driver_class = {
    .name = "ik",
    .priority = GLYPHDRV_PRIORITY_ALLIED,
    .mask = IK_DRIVER_MASK,
    .open = cls_open,
    .open_logo = cls_open_logo,
    .close = cls_close,
    .info = cls_info,
    .glyph = cls_glyph,
    .spacing = cls_spacing,
    .points = cls_points,
    .filter = cls_filter,
    .probe = cls_probe,
    .cache = nullptr,  // IK fonts are used from their own directory
    .remove = cls_remove,
    .virtual_dir = nullptr,
    .match_dir = nullptr,
    .enum_names = nullptr,
    .has_preview = nullptr,
    .get_preview = nullptr,
    .get_objects = nullptr,
    .other = ik_menu_command,
    .start = cls_start,
    .stop = cls_stop,
};

IkFontHandle* ik_font_handle_open(const char* path, bool logo)
{
    // The handle is made before the font is opened because ik_open is given its address; until
    // then its number is -1.
    IkFontHandle* h = new (std::nothrow) IkFontHandle{-1, nullptr};
    if (!h) return nullptr;
    int status = 0;
    h->number = ik_open(path, h, logo, &status);
    if (h->number < 0) {
        // The user is told of these two kinds of damage only; other failures just give null.
        if (status == DK_ERR_HEADER || status == DK_ERR_EMPTY)
            glyphdrv_report_bad_file(path, status == DK_ERR_HEADER ? "no container header" : "no entries");
        delete h;
        return nullptr;
    }
    h->font = ik_find_open(h->number);
    return h;
}

void ik_font_handle_close(IkFontHandle* handle)
{
    if (!handle) return;
    ik_close(handle->number);
    delete handle;
}

// What p points to depends on the selector: a path for 1, a handle for 2 and 3. Selector 4 only
// asks that it is not null, as the units are the same for every font.
int ik_driver_info(int selector, const void* p, void* out)
{
    switch (selector) {
    case 1: {
        if (!p) return 0;
        std::string path = glyphdrv_with_extension(static_cast<const char*>(p), "IK");
        int kind = ik_font_info(1, path.c_str(), nullptr);
        return kind < 0 ? 0 : kind;
    }
    case 2:
    case 3: {
        const IkFontHandle* h = static_cast<const IkFontHandle*>(p);
        // Selector 3 cannot do without an out pointer; selector 2 is passed on with or without
        // one.
        if (!h || !h->font || (selector == 3 && !out)) return -1;
        return ik_font_info(selector, h->font, out);
    }
    case 4:
        if (!p) return -1;
        if (out) *static_cast<float*>(out) = IK_FONT_UNITS;
        return 0;
    default:
        return -1;
    }
}

int ik_driver_metrics(IkFontHandle* h, const char* text, IkGlyphMetrics* m)
{
    if (!h || !text) return -1;
    return ik_glyph_metrics(h->number, text, m, nullptr) ? 0 : -1;
}

int ik_driver_glyph(IkFontHandle* h, const char* text, GlyphInfo* out)
{
    IkGlyphMetrics m;
    if (ik_driver_metrics(h, text, &m) != 0) return -1;
    // A space reports no points, whatever its record holds, so nothing is drawn for it.
    out->point_count = text[0] == ' ' ? 0 : m.count;
    out->units = IK_FONT_UNITS;
    // The advance is the width of the box alone: xmin 120 and xmax 820 give 700. A box without
    // width gives 1, so the advance is not zero.
    out->advance = m.xmax == m.xmin ? 1.0f : m.xmax - m.xmin;
    out->xmin = 0;
    out->xmax = m.xmax - m.xmin;
    out->ymin = m.ymin;
    out->ymax = m.ymax;
    out->left_space = 0;
    out->right_space = 0;
    return 0;
}

// Reads a part of the outline, translates its codes and moves it left by xmin, matching the box of
// ik_driver_glyph. On failure *count is 0, otherwise the number of points to use, which can be
// lower than the number read.
int ik_driver_points(IkFontHandle* h, const char* text, GlyphPoint* buf, int first, int* count)
{
    IkGlyphMetrics m;
    int got = 0;
    if (ik_driver_metrics(h, text, &m) != 0 || !ik_read_points(h->number, text, buf, first, *count, &got)) {
        *count = 0;
        return -1;
    }
    int remembered = translate_points(buf, got);
    for (int i = 0; i < got; ++i) buf[i].x -= m.xmin;
    *count = got;
    if (buf[got - 1].code != PT_CURVE) return 0;
    // More points follow, so the curve run at the end may be incomplete. It is held back for the
    // next request: of 10 points with 3 curve points at the end, 7 are delivered.
    if (first + got < m.count) {
        int tail = 0;
        while (tail < got && buf[got - 1 - tail].code == PT_CURVE) ++tail;
        // A request of curve points only is delivered as it is: lowering it
        // to nothing would never end.
        if (tail < got) *count = got - tail;
    } else if (remembered >= 0) {
        // The glyph ends within the run, so no later move will mark this contour as closed: move,
        // curve, curve becomes 1, 4, 5.
        buf[remembered].code = PT_CLOSED_CURVE;
    }
    return 0;
}

// Adds the side spaces that the shifted outlines lack to the kerning of the pair. With kerning
// -20, a right glyph whose xmin lies 80 after its reference, and a left glyph of width 1000 whose
// xmax lies 900 after its own, the result is -20 + 80 + 100 = 160.
int ik_driver_spacing(IkFontHandle* h, const char* left, const char* right, double* out, int mode)
{
    *out = 0;
    if (!h) return -1;
    bool found = ik_kerning(h->number, left[0], right[0], out, mode) != 0;
    // At the end of a text or line there is no pair of glyphs, so only the kerning entry counts.
    if (left[0] == '\0' || right[0] == '\0' || right[0] == '\r') return found ? 0 : -1;
    IkGlyphMetrics lm, rm;
    if (ik_glyph_metrics(h->number, right, &rm, nullptr)) *out += rm.xmin - rm.left_reference;
    bool has_left = ik_glyph_metrics(h->number, left, &lm, nullptr) != 0;
    if (has_left) *out += lm.width - (lm.xmax - lm.left_reference);
    // Only the left glyph decides the answer; a right glyph without metrics just adds nothing.
    return has_left ? 0 : -1;
}

// Takes no message: 0 leaves each one to the other subscribers.
int ik_menu_command(uint32_t, void*)
{
    return 0;
}

GLYPHDRV_MODULE(ik_driver_class, ik_init, ik_exit, ik_driver)
