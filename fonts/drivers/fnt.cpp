/*
 * Serves .FNT fonts to the font manager through a table of functions. fnt_open reads the header,
 * glyph index and kerning table into an FntOpenFont and keeps the file open, because outline
 * points are read from it only when fnt_glyph_points asks. The glyph functions turn the first byte
 * of a string into a glyph number and report failure as a negative number. The cls_ functions
 * adapt these calls to the untyped font pointers of the class table at the end. fnt_close has to
 * come last, as it closes the file and frees the font.
 */
#include "fonts/drivers/fnt.h"

#include "core/msgcodes.h"
#include "docfile/docfile.h"
#include "docfile/filedlg.h"
#include "fonts/fontmgr.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unistd.h>

static constexpr const char* k_filter = "*.FNT,0x000F";

// Returns a pointer into the font's own index, valid as long as the font is open. On failure the
// negative number from fnt_glyph_index goes to the caller through result.
static const FntCharRecord* record_of(const FntOpenFont* font, uint8_t code, int* result)
{
    int g = fnt_glyph_index(code, font->count);
    if (g < 0) {
        *result = g;
        return nullptr;
    }
    *result = 0;
    return &font->index[size_t(g)];
}

// The scale of a record as the driver uses it: the space's 0 reads as 1.
static float scale_of(const FntOpenFont* font, const FntCharRecord* r)
{
    // Recognises the space by its address, so r has to point into font->index; a copy of the
    // record would not match. Without the 1, fnt_glyph_info would divide by zero.
    return (r == &font->index[FNT_SPACE_GLYPH] && r->scale == 0.0f) ? 1.0f : r->scale;
}

// A missing file gives a null pointer silently, while a file that exists but cannot be read as a
// font is also reported. Until the font takes over fp, each failing path has to close it.
FntOpenFont* fnt_open(const char* path)
{
    if (!path || !*path) return nullptr;
    std::string file = glyphdrv_with_extension(path, "FNT");
    FILE* fp = os_fopen(file.c_str(), "rb");
    if (!fp) return nullptr;  // not here: the next driver may take it
    FntOpenFont* font = new (std::nothrow) FntOpenFont();
    if (!font) {
        std::fclose(fp);
        return nullptr;
    }
    FntFile head;
    std::string why;
    FileReader src(fp);
    if (!fnt_read_head(src, FNT_LITTLE_ENDIAN, &head, &why)) {
        glyphdrv_report_bad_file(file.c_str(), why);
        std::fclose(fp);
        delete font;
        return nullptr;
    }
    // From here the font owns the file, and fnt_close releases both.
    font->file = fp;
    font->path = file;
    font->header = head.header;
    font->count = head.header.char_count;
    font->index = std::move(head.index);
    font->kerning = std::move(head.kerning);
    return font;
}

int fnt_close(FntOpenFont* font)
{
    if (!font) return 0;
    if (font->file) std::fclose(font->file);
    delete font;
    return 0;
}

// Gives the units as a float. A null out is allowed and only tests whether the selector is known.
int fnt_get_info(int selector, FntOpenFont* font, float* out)
{
    if (selector != FONT_INFO_UNITS || !font) return -1;
    if (out) *out = FNT_FONT_UNITS;
    return 0;
}

int fnt_glyph_info(FntOpenFont* font, const char* ch, GlyphInfo* out)
{
    if (!font || !ch || !out) return -10;
    int r = 0;
    const FntCharRecord* rec = record_of(font, uint8_t(*ch), &r);
    if (!rec) return r;
    // A glyph without points counts as missing, except the space, which has nothing to draw but
    // still an advance.
    if (uint8_t(*ch) != ' ' && rec->point_count == 0) return -20;
    out->point_count = rec->point_count;
    // The scale acts through the units: a scale of 0.5 doubles them, while the advance and bounds
    // below stay as stored.
    out->units = FNT_FONT_UNITS / scale_of(font, rec);
    out->advance = rec->advance;
    out->xmin = rec->xmin;
    out->xmax = rec->xmax;
    out->ymin = rec->ymin;
    out->ymax = rec->ymax;
    out->left_space = rec->left_space;
    out->right_space = rec->right_space;
    return 0;
}

// Delivers an outline in pieces: count holds the room in buf on entry and the number of points
// delivered on return. With 120 points, first 100 and room for 50, it gives 20. Starting past the
// end gives 0 points and no error.
int fnt_glyph_points(FntOpenFont* font, const char* ch, GlyphPoint* buf, int first, int* count)
{
    if (!font || !ch || !buf || !count || first < 0 || *count < 0) return -10;
    int r = 0;
    const FntCharRecord* rec = record_of(font, uint8_t(*ch), &r);
    if (!rec) {
        *count = 0;
        return r;
    }
    int n = first >= rec->point_count ? 0 : std::min(*count, rec->point_count - first);
    *count = 0;
    if (n == 0) return 0;
    // The buffer stays with the font between calls; the 100 spare points save resizing for
    // slightly larger requests.
    if (size_t(n) > font->point_buffer.size()) font->point_buffer.resize(size_t(n) + 100);
    FileReader src(font->file);
    // first_point counts from 1 and the slot from 0, so first_point 1 with first 0 reads slot 0.
    uint32_t slot = uint32_t(rec->first_point - 1 + first);
    if (!fnt_read_points(src, FNT_LITTLE_ENDIAN, font->header, slot, uint32_t(n), font->point_buffer.data()))
        return -20;
    for (int k = 0; k < n; ++k) {
        const FntPoint& p = font->point_buffer[size_t(k)];
        buf[k] = GlyphPoint{p.code, float(p.x), float(p.y)};
    }
    // An outline has to begin with a move. Later pieces start in the middle of a glyph and keep
    // their stored codes.
    if (first == 0) buf[0].code = FNT_PT_MOVE;
    *count = n;
    return 0;
}

// The table has one row per left glyph and one column per right glyph: with 200 glyphs, left 3 and
// right 5 read element 605. On failure out holds 0 unless it is null.
int fnt_pair_spacing(FntOpenFont* font, const char* left, const char* right, double* out)
{
    if (out) *out = 0.0;
    if (!font || !left || !right || !out) return -10;
    int l = fnt_glyph_index(uint8_t(*left), font->count);
    if (l < 0) return l;
    int r = fnt_glyph_index(uint8_t(*right), font->count);
    // Tells a right character that gave -10 apart from a left one, whose number is passed on
    // unchanged.
    if (r == -10) return -20;
    if (r < 0) return r;
    *out = double(font->kerning[size_t(l) * size_t(font->count) + size_t(r)]) * FNT_KERN_STEP;
    return 0;
}

long long fnt_copy_file(const char* source, const char* target)
{
    if (!source || !target) return -1;
    std::string from = glyphdrv_with_extension(source, "FNT");
    std::string to = glyphdrv_with_extension(target, "FNT");
    return doc_copy_file(from.c_str(), to.c_str());
}

// Returns 1 on success, unlike the functions above that return 0. Lists other than fonts and logos
// keep the resolved name without a set extension.
int fnt_delete_file(const char* name, const char* dir_name, int list)
{
    if (!name || !*name) return -10;
    char* path = nullptr;
    if (font_resolve_path(list, name, dir_name ? dir_name : "", &path) != 0 || !path) return -20;
    // Copied so that the buffer, which is this function's to free, can be released before the
    // later returns.
    std::string file = path;
    std::free(path);
    if (list == FONT_LIST_FONTS) file = glyphdrv_with_extension(file.c_str(), "FNT");
    if (list == FONT_LIST_LOGOS) file = glyphdrv_with_extension(file.c_str(), "LGO");
    return filedlg_recycle_files(file.c_str()) == 0 ? 1 : -20;
}

// pread leaves the file position alone, so another reader of the same descriptor is not disturbed.
// The count is the signed 16-bit word at byte 6; a short read gives -1.
int fnt_read_count(int fd)
{
    uint8_t head[FNT_HEADER_SIZE];
    if (fd < 0 || ::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) return -1;
    return int16_t(get_le16(head + 6));
}

// ---------------------------------------------------------------- the class

static int cls_info(void* font, int selector, void* out)
{
    // The untyped out is written as a float, so a caller has to pass the address of one.
    return fnt_get_info(selector, static_cast<FntOpenFont*>(font), static_cast<float*>(out));
}

static int cls_glyph(void* font, const char* ch, GlyphInfo* out)
{
    return int16_t(fnt_glyph_info(static_cast<FntOpenFont*>(font), ch, out));
}

static int cls_spacing(void* font, const char* left, const char* right, double* out, int)
{
    return int16_t(fnt_pair_spacing(static_cast<FntOpenFont*>(font), left, right, out));
}

static int cls_points(void* font, const char* ch, GlyphPoint* buf, int first, int* count)
{
    return int16_t(fnt_glyph_points(static_cast<FntOpenFont*>(font), ch, buf, first, count));
}

static const char* cls_filter(int list)
{
    // Only the font list gets a filter, although cls_remove also handles logos.
    return list == FONT_LIST_FONTS ? k_filter : nullptr;
}

static long long cls_cache(const char* source, const char* target)
{
    return fnt_copy_file(source, target);
}

static int cls_remove(const char* name, const char* dir_name, int list, int)
{
    return fnt_delete_file(name, dir_name, list);
}

// Designated initialisers have to follow the order of the struct's members, so a new entry belongs
// at its member's place. A null entry marks an operation this driver does not provide.
const GlyphDriverClass fnt_driver_class = {
    .name = "fnt",
    .priority = GLYPHDRV_PRIORITY_FNT,
    .mask = MSG_CLASS_FONT,
    .open = glyphdrv_open_slot<FntOpenFont, fnt_open>,
    .open_logo = nullptr,
    .close = glyphdrv_close_slot<FntOpenFont, fnt_close>,
    .info = cls_info,
    .glyph = cls_glyph,
    .spacing = cls_spacing,
    .points = cls_points,
    .filter = cls_filter,
    .probe = nullptr,
    .cache = cls_cache,
    .remove = cls_remove,
    .virtual_dir = nullptr,
    .match_dir = nullptr,
    .enum_names = nullptr,
    .has_preview = nullptr,
    .get_preview = nullptr,
    .get_objects = nullptr,
    .other = nullptr,
    .start = nullptr,
    .stop = nullptr,
};

GLYPHDRV_MODULE(fnt_driver_class, fnt_driver_init, fnt_driver_exit, fnt_driver)
