/*
 * Serves a logo file as a font of one glyph. Opening parses the header once into a record; metrics
 * are worked out there and then answered from memory, while points, objects and the preview are
 * read from disk on each request. The point functions share the record's descriptor and read
 * buffer, so two calls on one record must not overlap. The static cls_ functions at the end adapt
 * these functions to the untyped slots of the glyph-driver class.
 */
#include "fonts/drivers/lgo.h"

#include "core/msgcodes.h"
#include "geometry/container.h"
#include "platform/os/osfile.h"
#include "render/bitmaps/bmpimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a regular file for reading; -1 when it cannot be (also for a
// directory or a device). Its size goes to *size.
int open_regular(const std::string& path, uint64_t* size)
{
    int fd = ::open(os_path_to_native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // Opening a directory read-only succeeds, so the type has to be checked on the descriptor; the
    // size then belongs to the very file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size) *size = uint64_t(st.st_size);
    return fd;
}

// Reads up to n bytes at an offset; the number read.
size_t read_at(int fd, void* out, size_t n, uint64_t offset)
{
    // pread may deliver less than asked, hence the loop. End of file and a read error both end it,
    // and the caller sees only a short count. The descriptor's own position is not moved.
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<uint8_t*>(out) + done, n - done, off_t(offset + done));
        if (r <= 0) break;
        done += size_t(r);
    }
    return done;
}

// The metrics every character of the file answers.
GlyphInfo info_of(const LgoLayout& l)
{
    GlyphInfo g{};
    g.point_count = l.point_count;
    g.units = float(l.height);
    g.advance = float(l.width);
    // The bounds are taken relative to the logo's origin: min_x 100 with origin_x 40 gives xmin
    // 60.
    g.xmin = float(l.min_x - l.origin_x);
    g.xmax = float(l.max_x - l.origin_x);
    g.ymin = float(l.min_y - l.origin_y);
    g.ymax = float(l.max_y - l.origin_y);
    return g;
}

// A read buffer of LGO_READ_RECORDS records, halved while memory is short.
bool make_buffer(LgoGlyphFile* f)
{
    // At least one byte per record, so that a layout without point records still gets a valid
    // buffer.
    const int32_t size = std::max(f->layout.record_size, 1);
    // The tries run 1000, 500, 250 and so on down to 1; a smaller buffer only means more reads in
    // font_lgo_points.
    for (int32_t n = LGO_READ_RECORDS; n > 0; n /= 2) {
        f->buffer.reset(new (std::nothrow) uint8_t[size_t(n) * size_t(size)]);
        if (f->buffer) {
            f->point_capacity = n;
            return true;
        }
    }
    return false;
}

}  // namespace

LgoGlyphFile* font_lgo_open(const char* path)
{
    if (!path || !*path) return nullptr;
    std::string file = glyphdrv_with_extension(path, "LGO");
    uint64_t size = 0;
    int fd = open_regular(file, &size);
    if (fd < 0) return nullptr;  // not here: another driver may take the path

    uint8_t head[LOGO_HEAD_MAX];
    const size_t have = read_at(fd, head, sizeof head, 0);
    LgoLayout layout;
    std::string why;
    if (logo_parse_layout(head, have, size, &layout, &why) != 0) {
        // Only a file that exists but fails the header check is reported; a missing one was passed
        // over silently above.
        glyphdrv_report_bad_file(file.c_str(), why);
        ::close(fd);
        return nullptr;
    }
    LgoGlyphFile* f = new (std::nothrow) LgoGlyphFile();
    // The layout must be in place before make_buffer, which takes the record size from it.
    if (f) f->layout = layout;
    if (!f || !make_buffer(f)) {
        // The record does not own the descriptor yet, so both are released separately; f may be
        // null here.
        delete f;
        ::close(fd);
        return nullptr;
    }
    f->fd = fd;
    f->path = file;
    f->info = info_of(layout);
    f->full_points = layout.version == LOGO_VERSION_POINTS ? 1 : 0;
    f->has_objects = layout.version == LOGO_VERSION_OBJECTS ? 1 : 0;
    return f;
}

int font_lgo_close(LgoGlyphFile* file)
{
    if (!file) return 0;
    if (file->fd >= 0) ::close(file->fd);
    delete file;
    return 0;
}

int font_lgo_info(int selector, LgoGlyphFile* file, void* out)
{
    if (!file) return -1;
    if (selector == FONT_INFO_UNITS) {
        if (out) *static_cast<float*>(out) = LGO_FONT_UNITS;
        return 0;
    }
    // The flag is delivered although the result stays -1, so callers must look at the value and
    // not at the result.
    if (selector == FONT_INFO_PREVIEW && out) *static_cast<int*>(out) = file->has_objects;
    return -1;
}

int font_lgo_points(LgoGlyphFile* file, const char*, GlyphPoint* buf, int first, int* count)
{
    if (!file || !buf || !count || first < 0 || *count < 0) return -10;
    const LgoLayout& l = file->layout;
    // A record size of zero must not get past this point, because the loop below divides by it.
    if (file->has_objects || l.record_size <= 0 || first >= l.point_count) {
        *count = 0;
        return 0;
    }
    // With 2500 points, first = 2000 and *count = 1000, this leaves 500.
    const int n = std::min(*count, l.point_count - first);
    int done = 0;
    // One buffer load per round: 2500 points with room for 1000 records take reads of 1000, 1000
    // and 500.
    while (done < n) {
        const int k = std::min(n - done, file->point_capacity);
        const size_t bytes = size_t(k) * size_t(l.record_size);
        const uint64_t at = uint64_t(l.data_offset) + uint64_t(first + done) * uint64_t(l.record_size);
        // The division drops a record cut off by the end of the file: 25 bytes of 10-byte records
        // count as 2.
        const int got = int(read_at(file->fd, file->buffer.get(), bytes, at) / size_t(l.record_size));
        // The decoder is given the point's index within the whole logo, while buf is filled from
        // its own start.
        logo_decode_points(l, file->buffer.get(), first + done, got, buf + done);
        done += got;
        if (got < k) break;  // the file ended early: what was read stands
    }
    *count = done;
    return 0;
}

int font_lgo_probe(const char* path)
{
    if (!path || !*path) return 0;
    int fd = open_regular(glyphdrv_with_extension(path, "LGO"), nullptr);
    if (fd < 0) return 0;
    ::close(fd);
    // The header is not looked at here, so a damaged file still gets its kind and is refused only
    // by font_lgo_open.
    return LGO_KIND;
}

int32_t font_lgo_preview(LgoGlyphFile* file)
{
    if (!file || file->layout.preview_offset <= 0) return -1;
    // A stream of its own: the image services read through one, while the
    // points and the objects are read through the descriptor.
    FILE* f = os_fopen(file->path.c_str(), "rb");
    if (!f) return -1;
    ImageHandle image = -1;
    if (std::fseek(f, long(file->layout.preview_offset), SEEK_SET) == 0) image = bmp_read_dib(f);
    std::fclose(f);
    return image;
}

OutlineContainer* font_lgo_objects(LgoGlyphFile* file)
{
    if (!file || !file->has_objects) return nullptr;
    // cnta_read starts at the descriptor's current position, so it is set anew for every call; the
    // point reads neither use nor disturb it.
    if (::lseek(file->fd, off_t(file->layout.object_offset), SEEK_SET) < 0) return nullptr;
    return cnta_read(file->fd);
}

// ---------------------------------------------------------------- the class

static int cls_info(void* font, int selector, void* out)
{
    return font_lgo_info(selector, static_cast<LgoGlyphFile*>(font), out);
}

static int cls_glyph(void* font, const char*, GlyphInfo* out)
{
    *out = static_cast<LgoGlyphFile*>(font)->info;
    return 0;
}

static int cls_points(void* font, const char* ch, GlyphPoint* buf, int first, int* count)
{
    return int16_t(font_lgo_points(static_cast<LgoGlyphFile*>(font), ch, buf, first, count));
}

static const char* cls_filter(int list)
{
    return list == FONT_LIST_LOGOS ? LGO_FILTER : nullptr;
}

static int cls_probe(const char* path, int* kind)
{
    *kind = font_lgo_probe(path);
    return *kind ? 1 : 0;
}

static int cls_has_preview(void* font)
{
    // Starts at 0 because font_lgo_info writes nothing when the record is null; its result is -1
    // in either case and is ignored.
    int flag = 0;
    font_lgo_info(FONT_INFO_PREVIEW, static_cast<LgoGlyphFile*>(font), &flag);
    return flag;
}

static intptr_t cls_get_preview(void* font)
{
    return font_lgo_preview(static_cast<LgoGlyphFile*>(font));
}

static OutlineContainer* cls_get_objects(void* font)
{
    return font_lgo_objects(static_cast<LgoGlyphFile*>(font));
}

// Both open slots lead to font_lgo_open, so a logo opens the same way whether it is asked for as a
// font or as a logo.
const GlyphDriverClass lgo_driver_class = {
    .name = "logo",
    .priority = GLYPHDRV_PRIORITY_LOGO,
    .mask = MSG_CLASS_FONT,
    .open = glyphdrv_open_slot<LgoGlyphFile, font_lgo_open>,
    .open_logo = glyphdrv_open_slot<LgoGlyphFile, font_lgo_open>,
    .close = glyphdrv_close_slot<LgoGlyphFile, font_lgo_close>,
    .info = cls_info,
    .glyph = cls_glyph,
    .spacing = nullptr,
    .points = cls_points,
    .filter = cls_filter,
    .probe = cls_probe,
    .cache = nullptr,
    .remove = nullptr,
    .virtual_dir = nullptr,
    .match_dir = nullptr,
    .enum_names = nullptr,
    .has_preview = cls_has_preview,
    .get_preview = cls_get_preview,
    .get_objects = cls_get_objects,
    .other = nullptr,
    .start = nullptr,
    .stop = nullptr,
};

GLYPHDRV_MODULE(lgo_driver_class, font_lgo_init, font_lgo_exit, font_lgo_driver)
