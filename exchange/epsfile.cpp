// Reading an EPS file: the binary (DOS EPS) header or the "%!PS-Adobe"
// line, the sections, and the bounding box from the box comments of the
// PostScript part. Also the stored form of the EPS object's data block.
#include "exchange/epsobj.h"

#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

namespace {

// Locates the PostScript part of an EPS file and the size of its drawing, and later copies that
// part out in pieces. The path and memory entry points both clear the result and hand an open
// stream to parse_stream, which settles the sections before the box search, because that search
// counts its bytes against ps_length. The filled EpsFileInfo then tells eps_copy_part where to
// start and how much to send. The data block functions stand apart from this and convert between
// EpsObjData and a fixed little-endian layout.
constexpr int LINE_SIZE = 1024;
constexpr int BINARY_HEAD = 30;
constexpr uint8_t BINARY_MAGIC[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr char BOX_KEY[] = "%%BoundingBox:";
constexpr char PAGE_BOX_KEY[] = "%%PageBoundingBox:";

// A section of the binary header lies within the file.
bool section_fits(int32_t offset, int32_t length, long long size)
{
    // The sum is widened first: offset 2147483647 with length 1 would overflow 32 bits. An absent
    // section, 0 and 0, passes.
    return offset >= 0 && length >= 0 && static_cast<long long>(offset) + length <= size;
}

// The six section values of a binary header; false when one lies.
bool read_binary_head(const uint8_t* head, long long size, EpsFileInfo* info)
{
    // The values lie at bytes 4 to 27, which is why parse_stream asks for at least 28 bytes before
    // calling this.
    int32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = static_cast<int32_t>(get_le32(head + 4 + 4 * i));
    info->ps_offset = v[0], info->ps_length = v[1];
    info->wmf_offset = v[2], info->wmf_length = v[3];
    info->tiff_offset = v[4], info->tiff_length = v[5];
    return section_fits(v[0], v[1], size) && section_fits(v[2], v[3], size) && section_fits(v[4], v[5], size);
}

// A line beginning with the key (without regard to case) that holds the key
// exactly.
bool is_key_line(const char* line, const char* key)
{
    return strncasecmp(line, key, std::strlen(key)) == 0 && std::strstr(line, key) != nullptr;
}

// The four numbers after the key, in points, as a box in millimetres; the
// count of numbers found (fewer than four when no space leads to the next).
int read_box(const char* text, DRect* box)
{
    double v[4] = {0, 0, 0, 0};
    const char* p = text;
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        p = eps_skip_blanks(p);
        // atof gives 0 for text that is no number, so " (atend)" reads as one value of 0 and, with
        // no space after it, returns 1.
        v[i] = std::atof(p);
        found = i + 1;
        if (i == 3) break;
        p = std::strchr(p, ' ');
        if (!p) return found;
    }
    box->left = v[0] / EPS_POINTS_PER_MM;
    box->bottom = v[1] / EPS_POINTS_PER_MM;
    box->right = v[2] / EPS_POINTS_PER_MM;
    box->top = v[3] / EPS_POINTS_PER_MM;
    return found;
}

bool usable(const DRect& b)
{
    return b.right - b.left > 0 && b.top - b.bottom > 0;
}

// The box comments of the PostScript part, until a box is settled.
void find_box(FILE* f, char* line, EpsFileInfo* info)
{
    bool box_seen = false, page_seen = false;
    DRect page{};
    long long sum = 0;
    int len = 0;
    // The stream must already stand at ps_offset. Line ends count towards sum, and a line longer
    // than the buffer arrives in several pieces, each tested for a key.
    while (sum < info->ps_length && (len = eps_read_line(f, line, LINE_SIZE)) > 0) {
        sum += len;
        if (is_key_line(line, BOX_KEY)) {
            DRect b{};
            if (read_box(line + sizeof BOX_KEY - 1, &b) < 4) return;
            info->box = b;
            // A box with positive width and height wins at once. An empty one stays in info->box
            // until a page box, seen earlier or later, replaces it; a page box alone is never
            // stored.
            if (usable(b)) return;
            box_seen = true;
            if (page_seen) {
                info->box = page;
                return;
            }
        } else if (is_key_line(line, PAGE_BOX_KEY)) {
            if (read_box(line + sizeof PAGE_BOX_KEY - 1, &page) < 4) return;
            page_seen = true;
            if (box_seen) {
                info->box = page;
                return;
            }
        }
    }
}

int parse_stream(FILE* f, long long size, EpsFileInfo* info)
{
    std::unique_ptr<char[]> line(new (std::nothrow) char[LINE_SIZE]);
    if (!line) return EPS_ERR_MEMORY;
    uint8_t head[BINARY_HEAD] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    if (got >= 4 && std::memcmp(head, BINARY_MAGIC, 4) == 0) {
        if (got < 28 || !read_binary_head(head, size, info)) {
            *info = EpsFileInfo{};
            return EPS_ERR_NOT_PS;
        }
    } else {
        // The probe for the binary magic has consumed up to 30 bytes, so the text line is read
        // again from the start.
        std::rewind(f);
        if (eps_read_line(f, line.get(), LINE_SIZE) <= 0 || !std::strstr(line.get(), "%!PS-Adobe"))
            return EPS_ERR_NOT_PS;
        info->ps_offset = 0;
        info->ps_length = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    }
    // A file without a box still parses as EPS_OK and leaves info->box all zero; whoever scales by
    // the box has to test it first.
    if (std::fseek(f, info->ps_offset, SEEK_SET) != 0) return EPS_OK;
    find_box(f, line.get(), info);
    return EPS_OK;
}

}  // namespace

const char* eps_skip_blanks(const char* text)
{
    while (*text == ' ') ++text;
    return text;
}

int eps_read_line(FILE* f, char* buffer, int size)
{
    if (!f || !buffer || size < 1) return 0;
    int n = 0;
    while (n < size - 1) {
        const int c = std::fgetc(f);
        if (c == EOF) break;
        buffer[n++] = static_cast<char>(c);
        // Either character ends a line, so a CR LF pair yields the line and then a second one
        // holding just the LF. Both are counted, which keeps the caller's byte sum right.
        if (c == '\r' || c == '\n') break;
    }
    buffer[n] = '\0';
    return n;
}

int eps_parse_header(const char* path, EpsFileInfo* info)
{
    if (!info) return EPS_ERR_OPEN;
    *info = EpsFileInfo{};
    if (!path || !*path) return EPS_ERR_OPEN;
    FILE* f = os_fopen(path, "rb");
    if (!f) return EPS_ERR_OPEN;
    long long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    const int rc = size < 0 ? EPS_ERR_OPEN : parse_stream(f, size, info);
    std::fclose(f);
    return rc;
}

int eps_parse_memory(const uint8_t* data, size_t size, EpsFileInfo* info)
{
    if (!info) return EPS_ERR_OPEN;
    *info = EpsFileInfo{};
    if (!data || size == 0) return EPS_ERR_NOT_PS;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return EPS_ERR_OPEN;
    const int rc = parse_stream(f, static_cast<long long>(size), info);
    std::fclose(f);
    return rc;
}

void eps_document_line(const char* path, char* out, size_t size)
{
    if (!out || size == 0) return;
    std::snprintf(out, size, "%%%%BeginDocument: %s", path ? path : "");
    // A line break in the path would otherwise start a new PostScript line. The cast keeps bytes
    // from 128 up, which a signed char would show as negative.
    for (char* c = out; *c; ++c)
        if (static_cast<uint8_t>(*c) < 32) *c = '?';
}

void eps_data_read(const uint8_t* block, EpsObjData* out)
{
    *out = EpsObjData{};
    if (!block) return;
    out->version = static_cast<int32_t>(get_le32(block + EPSD_VERSION));
    // The last byte of the field is not copied, since a stored path may fill it without a
    // terminator.
    std::memcpy(out->path, block + EPSD_PATH, EPS_PATH_SIZE - 1);
    out->path[EPS_PATH_SIZE - 1] = '\0';
    out->options = static_cast<int32_t>(get_le32(block + EPSD_OPTIONS));
}

void eps_data_write(const EpsObjData& data, uint8_t* block)
{
    if (!block) return;
    put_le32(block + EPSD_VERSION, static_cast<uint32_t>(data.version));
    // Clearing first leaves no bytes of a longer, earlier path behind the new one.
    std::memset(block + EPSD_PATH, 0, EPS_PATH_SIZE);
    std::memcpy(block + EPSD_PATH, data.path, strnlen(data.path, EPS_PATH_SIZE - 1));
    put_le32(block + EPSD_OPTIONS, static_cast<uint32_t>(data.options));
    put_le32(block + EPSD_PREVIEW, 0xFFFFFFFFu);
}

int64_t eps_copy_part(FILE* f, const EpsFileInfo& info, char* buffer, int piece, EpsSink sink, void* user)
{
    if (!f || !buffer || piece < 1 || !sink || info.ps_offset < 0 || info.ps_length < 0) return -1;
    if (std::fseek(f, info.ps_offset, SEEK_SET) != 0) return -1;
    int64_t copied = 0;
    int32_t left = info.ps_length;
    while (left > 0) {
        // With ps_length 2500 and piece 1024 the sink gets 1024, 1024 and 452 bytes. A file that
        // ends early makes the returned count smaller than ps_length.
        const size_t want = static_cast<size_t>(left < piece ? left : piece);
        const size_t got = std::fread(buffer, 1, want, f);
        if (got == 0) break;
        sink(buffer, static_cast<int32_t>(got), user);
        copied += static_cast<int64_t>(got);
        left -= static_cast<int32_t>(got);
    }
    return copied;
}
