// Stored forms of a text object's data: the text's tagged records in the
// native document.
#include "text/textstore.h"

#include "core/colour.h"
#include "document/object.h"
#include "geometry/stored.h"
#include "platform/os/bytes.h"
#include "text/text.h"
#include "text/texttabs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

const uint32_t text_run_tags[20] = {
    TEXT_TAG_RUN_FONT,         TEXT_TAG_RUN_SIZE,         TEXT_TAG_RUN_WIDTH,       TEXT_TAG_RUN_SPACING,
    TEXT_TAG_RUN_SPACING_MODE, TEXT_TAG_RUN_SLANT,        TEXT_TAG_RUN_RESERVED,    TEXT_TAG_RUN_X_OFFSET,
    TEXT_TAG_RUN_Y_OFFSET,     TEXT_TAG_RUN_COLOUR_VALUE, TEXT_TAG_RUN_COLOUR_NAME, TEXT_TAG_RUN_COLOUR_C,
    TEXT_TAG_RUN_COLOUR_M,     TEXT_TAG_RUN_COLOUR_Y,     TEXT_TAG_RUN_COLOUR_K,    TEXT_TAG_RUN_START,
    TEXT_TAG_RUN_FONT_DIR,     TEXT_TAG_RUN_COLOUR_MODEL, TEXT_TAG_RUN_COLOUR_VAL,  TEXT_TAG_RUN_COLOUR_SOURCE,
};
const uint32_t text_line_tags[4] = {TEXT_TAG_LINE_WIDTH, TEXT_TAG_LINE_SPACE, TEXT_TAG_LINE_LEFT, TEXT_TAG_LINE_CHARS};

// -------------------------------------------------------------- the writer

namespace {

// Element sizes of the current form, by the tag's element type.
constexpr uint32_t kElemSize[10] = {0, 4, 8, 2, 1, 16, 4, 6, 4, 1};

uint32_t elem_type(uint32_t tag)
{
    return (tag >> 8) & 0xF;
}

// Records of the current form, appended to a buffer each with one append.
struct TagWriter {
    ByteWriter& w;

    // The record's head, and room for its payload of `bytes` bytes.
    uint8_t* record(uint32_t tag, uint32_t count, size_t bytes)
    {
        uint8_t* p = w.append(8 + bytes);
        put_le32(p, tag);
        put_le32(p + 4, count);
        return p + 8;
    }
    void i32(uint32_t tag, int32_t v) { put_le32(record(tag, 1, 4), uint32_t(v)); }
    void f64(uint32_t tag, double v) { put_le_f64(record(tag, 1, 8), v); }
    // The characters, the zero and a pad byte to an even count.
    void str(uint32_t tag, const char* s, size_t max)
    {
        const size_t len = strnlen(s, max);
        const uint32_t count = uint32_t((len + 2) & ~size_t(1));
        uint8_t* p = record(tag, count, count);
        std::memcpy(p, s, len);
        std::memset(p + len, 0, count - len);
    }
};

void write_run(TagWriter& tw, const TextAttr& a)
{
    tw.str(TEXT_TAG_RUN_FONT, a.font_name, sizeof a.font_name);
    tw.f64(TEXT_TAG_RUN_SIZE, a.size_factor);
    tw.f64(TEXT_TAG_RUN_WIDTH, a.width_factor);
    tw.f64(TEXT_TAG_RUN_SPACING, a.spacing);
    tw.i32(TEXT_TAG_RUN_SPACING_MODE, a.spacing_mode);
    tw.f64(TEXT_TAG_RUN_SLANT, a.slant);
    tw.f64(TEXT_TAG_RUN_RESERVED, a.reserved);
    tw.f64(TEXT_TAG_RUN_X_OFFSET, a.x_offset);
    tw.f64(TEXT_TAG_RUN_Y_OFFSET, a.y_offset);
    tw.i32(TEXT_TAG_RUN_COLOUR_VALUE, int32_t(a.colour_value));
    tw.str(TEXT_TAG_RUN_COLOUR_NAME, a.colour.name, sizeof a.colour.name);
    tw.i32(TEXT_TAG_RUN_COLOUR_C, a.colour.c);
    tw.i32(TEXT_TAG_RUN_COLOUR_M, a.colour.m);
    tw.i32(TEXT_TAG_RUN_COLOUR_Y, a.colour.y);
    tw.i32(TEXT_TAG_RUN_COLOUR_K, a.colour.k);
    tw.i32(TEXT_TAG_RUN_START, a.start);
    tw.str(TEXT_TAG_RUN_FONT_DIR, a.font_dir, sizeof a.font_dir);
    tw.i32(TEXT_TAG_RUN_COLOUR_MODEL, a.colour.model);
    tw.i32(TEXT_TAG_RUN_COLOUR_VAL, a.colour.value);
    tw.str(TEXT_TAG_RUN_COLOUR_SOURCE, a.colour.source, TEXT_RUN_SOURCE_CHARS);
}

void write_line(TagWriter& tw, const TextLine& l)
{
    tw.f64(TEXT_TAG_LINE_WIDTH, l.width);
    tw.f64(TEXT_TAG_LINE_SPACE, l.spacing);
    tw.i32(TEXT_TAG_LINE_LEFT, l.left);
    tw.i32(TEXT_TAG_LINE_CHARS, l.chars);
}

}  // namespace

int text_tags_put(ByteWriter& w, const DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT) return -10;
    const ObjTextTail& t = obj->tail.text;
    // Written straight into the buffer; a failure takes the records back.
    const size_t start = w.size();
    TagWriter tw{w};
    tw.str(TEXT_TAG_FONT_NAME, obj->name, sizeof obj->name);
    tw.str(TEXT_TAG_FONT_DIR, obj->style_name, sizeof obj->style_name);
    if (t.text && t.text[0]) tw.str(TEXT_TAG_TEXT, t.text, SIZE_MAX);
    tw.i32(TEXT_TAG_SPACING_MODE, t.spacing_mode);
    tw.f64(TEXT_TAG_SPACING, t.letter_spacing);
    tw.f64(TEXT_TAG_SLANT, t.italic_angle);
    tw.f64(TEXT_TAG_LINE_SPACING, t.line_spacing);
    tw.i32(TEXT_TAG_HANCHOR, obj->href);
    tw.i32(TEXT_TAG_VANCHOR, obj->vref);
    tw.f64(TEXT_TAG_ASCENT, t.top_factor);
    tw.f64(TEXT_TAG_DESCENT, t.bottom_factor);
    if (t.tabs && text_tabs_put(w, obj, TEXT_TAG_TABS) != 0) {
        w.cut(start);
        return -30;
    }
    if (t.run_count > 0 && t.runs) {
        const int32_t runs = std::min(t.run_count, t.run_capacity);
        tw.i32(TEXT_TAG_RUN_COUNT, runs);
        for (int32_t i = 0; i < runs; ++i) write_run(tw, t.runs[i]);
        const int32_t lines = std::max(t.line_count, 0);
        tw.i32(TEXT_TAG_LINE_COUNT, lines);
        for (int32_t i = 0; i < lines; ++i) write_line(tw, t.lines && i < t.line_capacity ? t.lines[i] : TextLine{});
    }
    return 0;
}

int text_tags_write(int fd, const DocObject* obj)
{
    ByteWriter w;
    const int rc = text_tags_put(w, obj);
    if (rc != 0) return rc;
    return w.size() == 0 || geo_fd_write(fd, w.data().data(), w.size()) ? 0 : -30;
}

// -------------------------------------------------------------- the reader

namespace {

// The least bytes one run (its opening record with an empty font name) and
// one line (its opening record) take in a document.
constexpr int64_t kRunRecordMin = 10;
constexpr int64_t kLineRecordMin = 16;
// Bound of a count read from a descriptor whose length is unknown.
constexpr int64_t kCountBoundUnknown = 1 << 16;
// Bound of a payload read from such a descriptor.
constexpr uint64_t kPayloadBoundUnknown = 16u << 20;

// What a tag is to a text object: none of its records, a run's, a line's
// or another of the text's records. One lookup in a table by tag: a
// document asks for every record of its text objects.
enum TagKind : uint8_t { KIND_NONE = 0, KIND_RUN, KIND_LINE, KIND_OTHER };

struct TagKinds {
    uint8_t at[0x10000] = {};
    TagKinds()
    {
        const uint32_t others[] = {TEXT_TAG_FONT_NAME, TEXT_TAG_FONT_DIR,  TEXT_TAG_TEXT,         TEXT_TAG_SPACING_MODE,
                                   TEXT_TAG_SPACING,   TEXT_TAG_SLANT,     TEXT_TAG_LINE_SPACING, TEXT_TAG_HANCHOR,
                                   TEXT_TAG_VANCHOR,   TEXT_TAG_ASCENT,    TEXT_TAG_DESCENT,      TEXT_TAG_TABS,
                                   TEXT_TAG_RUN_COUNT, TEXT_TAG_LINE_COUNT};
        for (uint32_t t : others) at[t] = KIND_OTHER;
        for (uint32_t t : text_line_tags) at[t] = KIND_LINE;
        for (uint32_t t : text_run_tags) at[t] = KIND_RUN;
    }
};

const TagKinds kTagKinds;

TagKind tag_kind(uint32_t tag)
{
    return tag <= 0xFFFF ? TagKind(kTagKinds.at[tag]) : KIND_NONE;
}

bool is_text_tag(uint32_t tag)
{
    return tag_kind(tag) != KIND_NONE;
}

// One record's payload and the count of records the rest of the
// descriptor can hold. The bytes lie in a small buffer of its own, or for
// a long one (a text) on the heap: a document reads one per text record.
struct Payload {
    explicit Payload(uint64_t size) : size_(size_t(size))
    {
        // Only the bytes the record fills are read, and at least those of
        // one number: the rest of the small buffer is left as it is.
        std::memset(small_, 0, sizeof(double));
        if (size_ > sizeof small_) heap_.resize(size_);
    }
    // A payload that lies in memory already (readable for at least 8
    // bytes).
    Payload(const uint8_t* bytes, uint64_t size) : size_(size_t(size)), view_(bytes) {}
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    uint8_t* data() { return size_ > sizeof small_ ? heap_.data() : small_; }
    const uint8_t* data() const { return view_ ? view_ : size_ > sizeof small_ ? heap_.data() : small_; }
    size_t size() const { return size_; }

    uint32_t count = 0;
    int64_t left_after = -1;  // bytes behind the payload, -1 unknown

    int32_t i32() const { return int32_t(get_le32(data())); }
    double f64() const { return get_le_f64(data()); }
    // The text up to its zero (or the payload's end), and its length.
    const char* text() const { return reinterpret_cast<const char*>(data()); }
    size_t text_len() const { return strnlen(text(), size_); }
    int64_t bound(int64_t record_min) const { return left_after < 0 ? kCountBoundUnknown : left_after / record_min; }

  private:
    size_t size_;
    const uint8_t* view_ = nullptr;
    uint8_t small_[128];
    std::vector<uint8_t> heap_;
};

// The payload's text into a field of n bytes, cut to the field.
void copy_field(char* dst, size_t n, const Payload& p)
{
    const size_t len = std::min(p.text_len(), n - 1);
    std::memcpy(dst, p.text(), len);
    std::memset(dst + len, 0, n - len);
}

int take_text(DocObject* obj, const Payload& p)
{
    ObjTextTail& t = obj->tail.text;
    char* text = static_cast<char*>(std::calloc(size_t(p.count) + 1, 1));
    if (!text) return TEXT_TAG_ERR_DAMAGED;
    std::memcpy(text, p.text(), p.text_len());
    std::free(t.text);
    t.text = text;
    text_count_lines(obj);
    return TEXT_TAG_TAKEN;
}

// A count tag: *count the count when the payload has room for that many
// records of record_min bytes, else 0 (false). Records held that are too
// few for the count, or any when it does not fit, go.
template <class T>
bool take_count(const Payload& p, int64_t record_min, T*& records, int32_t& capacity, int32_t* count)
{
    const int32_t n = p.i32();
    const bool fits = n >= 0 && n <= p.bound(record_min);
    if (records && (!fits || capacity < n)) {
        std::free(records);
        records = nullptr;
        capacity = 0;
    }
    *count = fits ? n : 0;
    return fits;
}

int take_run_count(DocObject* obj, TextTagState* st, const Payload& p)
{
    ObjTextTail& t = obj->tail.text;
    st->run = -1;
    const bool fits = take_count(p, kRunRecordMin, t.runs, t.run_capacity, &t.run_count);
    if (t.run_count > 0 && !t.runs) {
        // Exactly the runs the text holds: a document reads thousands of
        // texts, and editing makes its own room (text_grow_runs).
        t.runs = static_cast<TextAttr*>(std::calloc(size_t(t.run_count), sizeof(TextAttr)));
        t.run_capacity = t.runs ? t.run_count : 0;
        if (!t.runs) t.run_count = 0;
    }
    return fits ? TEXT_TAG_TAKEN : TEXT_TAG_ERR_DAMAGED;
}

int take_line_count(DocObject* obj, TextTagState* st, const Payload& p)
{
    ObjTextTail& t = obj->tail.text;
    st->line = -1;
    int32_t count = 0;
    const bool fits = take_count(p, kLineRecordMin, t.lines, t.line_capacity, &count);
    if (count != t.line_count) {
        std::free(t.line_widths);
        t.line_widths = nullptr;
    }
    t.line_count = count;
    if (count > 0 && !t.lines && !text_grow_lines(obj->doc, obj, 0)) t.line_count = 0;
    return fits ? TEXT_TAG_TAKEN : TEXT_TAG_ERR_DAMAGED;
}

int take_run_field(TextAttr& a, uint32_t tag, const Payload& p)
{
    switch (tag) {
    case TEXT_TAG_RUN_FONT:
        copy_field(a.font_name, sizeof a.font_name, p);
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_RUN_FONT_DIR:
        copy_field(a.font_dir, sizeof a.font_dir, p);
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_RUN_COLOUR_NAME:
        copy_field(a.colour.name, sizeof a.colour.name, p);
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_RUN_COLOUR_SOURCE:
        copy_field(a.colour.source, sizeof a.colour.source, p);
        return TEXT_TAG_TAKEN;
    default:
        break;
    }
    if (elem_type(tag) == 2) {
        const double v = p.f64();
        if (!std::isfinite(v)) return TEXT_TAG_ERR_DAMAGED;
        double* field = tag == TEXT_TAG_RUN_SIZE       ? &a.size_factor
                        : tag == TEXT_TAG_RUN_WIDTH    ? &a.width_factor
                        : tag == TEXT_TAG_RUN_SPACING  ? &a.spacing
                        : tag == TEXT_TAG_RUN_SLANT    ? &a.slant
                        : tag == TEXT_TAG_RUN_RESERVED ? &a.reserved
                        : tag == TEXT_TAG_RUN_X_OFFSET ? &a.x_offset
                                                       : &a.y_offset;
        *field = v;
        return TEXT_TAG_TAKEN;
    }
    const int32_t v = p.i32();
    switch (tag) {
    case TEXT_TAG_RUN_SPACING_MODE:
        a.spacing_mode = v;
        break;
    case TEXT_TAG_RUN_COLOUR_VALUE:
        a.colour_value = uint32_t(v);
        break;
    case TEXT_TAG_RUN_COLOUR_C:
        a.colour.c = v;
        break;
    case TEXT_TAG_RUN_COLOUR_M:
        a.colour.m = v;
        break;
    case TEXT_TAG_RUN_COLOUR_Y:
        a.colour.y = v;
        break;
    case TEXT_TAG_RUN_COLOUR_K:
        a.colour.k = v;
        break;
    case TEXT_TAG_RUN_START:
        a.start = v;
        break;
    case TEXT_TAG_RUN_COLOUR_MODEL:
        a.colour.model = v;
        break;
    default:
        a.colour.value = v;
        break;
    }
    return TEXT_TAG_TAKEN;
}

int take_line_field(TextLine& l, uint32_t tag, const Payload& p)
{
    if (elem_type(tag) == 2) {
        const double v = p.f64();
        if (!std::isfinite(v)) return TEXT_TAG_ERR_DAMAGED;
        (tag == TEXT_TAG_LINE_WIDTH ? l.width : l.spacing) = v;
        return TEXT_TAG_TAKEN;
    }
    (tag == TEXT_TAG_LINE_LEFT ? l.left : l.chars) = p.i32();
    return TEXT_TAG_TAKEN;
}

int take_object_field(DocObject* obj, uint32_t tag, const Payload& p)
{
    ObjTextTail& t = obj->tail.text;
    switch (tag) {
    case TEXT_TAG_FONT_NAME:
        copy_field(obj->name, sizeof obj->name, p);
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_FONT_DIR:
        copy_field(obj->style_name, sizeof obj->style_name, p);
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_SPACING_MODE:
        t.spacing_mode = p.i32();
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_HANCHOR:
        obj->href = p.i32();
        return TEXT_TAG_TAKEN;
    case TEXT_TAG_VANCHOR:
        obj->vref = p.i32();
        return TEXT_TAG_TAKEN;
    default:
        break;
    }
    const double v = p.f64();
    if (!std::isfinite(v)) return TEXT_TAG_ERR_DAMAGED;
    double* field = tag == TEXT_TAG_SPACING        ? &t.letter_spacing
                    : tag == TEXT_TAG_SLANT        ? &t.italic_angle
                    : tag == TEXT_TAG_LINE_SPACING ? &t.line_spacing
                    : tag == TEXT_TAG_ASCENT       ? &t.top_factor
                                                   : &t.bottom_factor;
    *field = v;
    return TEXT_TAG_TAKEN;
}

int apply(DocObject* obj, TextTagState* st, uint32_t tag, const Payload& p)
{
    ObjTextTail& t = obj->tail.text;
    if (tag == TEXT_TAG_TEXT) return take_text(obj, p);
    if (tag == TEXT_TAG_RUN_COUNT) return take_run_count(obj, st, p);
    if (tag == TEXT_TAG_LINE_COUNT) return take_line_count(obj, st, p);
    const TagKind kind = tag_kind(tag);
    if (kind == KIND_RUN) {
        if (tag == TEXT_TAG_RUN_FONT && st->run < INT32_MAX) ++st->run;
        const int32_t runs = t.runs ? std::min(t.run_count, t.run_capacity) : 0;
        return st->run >= 0 && st->run < runs ? take_run_field(t.runs[st->run], tag, p) : TEXT_TAG_TAKEN;
    }
    if (kind == KIND_LINE) {
        if (tag == TEXT_TAG_LINE_WIDTH && st->line < INT32_MAX) ++st->line;
        const int32_t lines = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
        return st->line >= 0 && st->line < lines ? take_line_field(t.lines[st->line], tag, p) : TEXT_TAG_TAKEN;
    }
    return take_object_field(obj, tag, p);
}

}  // namespace

namespace {

int tabs_result(int rc)
{
    switch (rc) {
    case 0:
        return TEXT_TAG_TAKEN;
    case -10:
        return TEXT_TAG_ERR_OBJECT;
    case -20:
        return TEXT_TAG_ERR_DAMAGED;
    default:
        return TEXT_TAG_ERR_SHORT;
    }
}

// What is left of a record once its payload was read.
int take_payload(DocObject* obj, TextTagState* state, uint32_t tag, const Payload& p)
{
    if (!obj || obj->type != OBJ_TEXT) return TEXT_TAG_ERR_OBJECT;
    TextTagState local;
    if (!state) state = &local;
    if (p.count == 0) return TEXT_TAG_ERR_DAMAGED;  // no value to take
    return apply(obj, state, tag, p);
}

}  // namespace

int text_tags_read(int fd, DocObject* obj, TextTagState* state, uint32_t tag, uint32_t count)
{
    if (!is_text_tag(tag)) return TEXT_TAG_NOT_TEXT;
    if (tag == TEXT_TAG_TABS) return tabs_result(text_tabs_read(fd, obj, count));
    const uint64_t size = uint64_t(count) * kElemSize[elem_type(tag)];
    const int64_t left = geo_fd_remaining(fd);
    if (left >= 0 ? size > uint64_t(left) : size > kPayloadBoundUnknown) return TEXT_TAG_ERR_SHORT;
    Payload p(size);
    p.count = count;
    p.left_after = left >= 0 ? left - int64_t(size) : -1;
    if (size > 0 && !geo_fd_read(fd, p.data(), size_t(size))) return TEXT_TAG_ERR_SHORT;
    return take_payload(obj, state, tag, p);
}

int text_tags_take(ByteSource& in, DocObject* obj, TextTagState* state, uint32_t tag, uint32_t count)
{
    if (!is_text_tag(tag)) return TEXT_TAG_NOT_TEXT;
    if (tag == TEXT_TAG_TABS) return tabs_result(text_tabs_take(in, obj, count));
    const uint64_t size = uint64_t(count) * kElemSize[elem_type(tag)];
    if (!in.fits(size, 1)) return TEXT_TAG_ERR_SHORT;
    Payload p(size);
    p.count = count;
    p.left_after = int64_t(in.remaining() - size);
    if (size > 0 && !in.bytes(p.data(), size_t(size))) return TEXT_TAG_ERR_SHORT;
    return take_payload(obj, state, tag, p);
}

bool text_tag_plain(uint32_t tag)
{
    return tag != TEXT_TAG_TABS && is_text_tag(tag);
}

int text_tags_take_bytes(const uint8_t* bytes, uint64_t left_after, DocObject* obj, TextTagState* state, uint32_t tag,
                         uint32_t count)
{
    if (!text_tag_plain(tag)) return TEXT_TAG_NOT_TEXT;
    Payload p(bytes, uint64_t(count) * kElemSize[elem_type(tag)]);
    p.count = count;
    p.left_after = int64_t(left_after);
    return take_payload(obj, state, tag, p);
}
