// Document files: the forms other than the current one, for reading only.
//
// - "WWQQ", the older little-endian form: 16-bit tags and counts, an INT
//   element of 16 bits that replaces the low half of its field.
// - "QQMM", the big-endian form of another platform: 16-bit tags and
//   counts, 12-byte extended reals, strings in its own character set.
// - The exchange text (.MOX): one record per line, "%x %d" and the values.
// - "MOXB": the exchange text with every line scrambled.
//
// Each form is a set of hooks of the reader (docfile/docreader.h); the
// records themselves are those of the current form.
#include "docfile/docforms.h"

#include "core/log.h"
#include "core/numfmt.h"
#include "docfile/docreader.h"
#include "docfile/pointfile.h"
#include "document/object.h"
#include "document/objframe.h"
#include "fonts/glyph.h"
#include "text/text.h"
#include "text/textstore.h"
#include "text/texttabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- shared

// The big-endian form's character set (Mac OS Roman) into the program's:
// entry b - 0x80 for a byte b of 0x80 and above.
constexpr uint8_t MAC_TO_OWN[128] = {
    0x8e, 0x8f, 0x80, 0x90, 0xa5, 0x99, 0x9a, 0xa0, 0x85, 0x83, 0x84, 0xa9, 0x86, 0x87, 0x82, 0x8a,
    0x88, 0x89, 0xa1, 0x8d, 0x8c, 0x8b, 0xa4, 0xa2, 0x95, 0x93, 0x94, 0xa6, 0xa3, 0x97, 0x96, 0x81,
    0x3f, 0xa4, 0x3f, 0x9c, 0x7f, 0x3f, 0x3f, 0xe1, 0xac, 0xb0, 0xab, 0x3f, 0x3f, 0x3f, 0x92, 0x9d,
    0x3f, 0x3f, 0xae, 0xaf, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x91, 0x9b,
    0xa8, 0xad, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0xaa, 0xa5, 0x9e, 0x9f,
    0x5f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x98, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f,
    0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f,
    0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f,
};

// Bytes of one element in memory (the reader's `out` layout).
size_t memory_size(int type)
{
    switch (type) {
    case ELEM_INT:
    case ELEM_LONG:
    case ELEM_FLOAT:
        return 4;
    case ELEM_DOUBLE:
        return 8;
    case ELEM_SHORT:
        return 2;
    case ELEM_POINT:
        return sizeof(DPoint);
    case ELEM_SHORT3:
        return 6;
    default:
        return 1;
    }
}

// Element types of which the 16-bit forms consume one element per record.
bool single_element(int type)
{
    return type == ELEM_INT || type == ELEM_SHORT;
}

// The text position correction of the text forms: a centred or
// right-aligned text keeps its alignment point when the fonts here measure
// it otherwise than the program that wrote the file. Texts whose font is
// not here are left alone (their frame is a stand-in).
void correct_text_position(DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT || (obj->text_align != 1 && obj->text_align != 2)) return;
    ObjTextTail& t = obj->tail.text;
    if (!(t.run_count > 0 && t.runs)) {
        char name[sizeof obj->name];
        std::snprintf(name, sizeof name, "%s", obj->name);
        FontHandle* font = font_open(FONT_LIST_FONTS, name, obj->style_name, 0);
        if (!font) return;
        font_close(font);
    }
    const double old_width = obj->width;
    text_measure(obj);
    const double new_width = obj->frame.right - obj->frame.left;
    if (!std::isfinite(new_width)) return;
    obj->width = new_width;
    double d = new_width - old_width;
    if (obj->text_align == 1) d /= 2;
    const double a = obj->rotation * 0.017453292519;
    obj->x -= d * std::cos(a);
    obj->y -= d * std::sin(a);
}

// ---------------------------------------------------------------- 16-bit forms

// A 16-bit value of the form's byte order.
bool read16(DocReader& r, uint16_t& v)
{
    return r.big ? r.in->be16(v) : r.in->le16(v);
}

bool read32(DocReader& r, uint32_t& v)
{
    return r.big ? r.in->be32(v) : r.in->le32(v);
}

bool read_extended(DocReader& r, double& v)
{
    uint8_t b[12];
    if (!r.in->bytes(b, sizeof b)) return false;
    sys_be_extended_to_double(b, &v);
    return true;
}

bool read_double(DocReader& r, double& v)
{
    if (r.big) return read_extended(r, v);
    return r.in->le_f64(v);
}

bool read_float(DocReader& r, float& v)
{
    uint32_t bits = 0;
    if (!read32(r, bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

bool begin16(DocReader& r)
{
    uint16_t n16 = 0;
    if (!read16(r, n16)) {
        r.fail("the header ends early");
        return false;
    }
    const int32_t n = int16_t(n16);
    // Each block needs its table entry and at least its two markers of two
    // bytes each.
    if (n < 0 || uint64_t(n) * 8 > r.in->remaining()) {
        r.fail("the header counts " + std::to_string(n) + " blocks");
        return false;
    }
    r.blocks = n;
    r.table.resize(size_t(n));
    for (int32_t& e : r.table) {
        uint32_t v = 0;
        if (!read32(r, v)) {
            r.fail("the offset table ends early");
            return false;
        }
        e = int32_t(v);
    }
    return true;
}

void end16(DocReader& r)
{
    r.table.clear();
}

void block_begin_none(DocReader&) {}

void block_end16(DocReader& r)
{
    ++r.blocks_done;
}

// The data end with the blocks the header counts; a file that ends before
// them is cut short, which the next tag read finds.
bool end_of_data16(DocReader& r)
{
    return r.blocks_done >= r.blocks;
}

int read_tag16(DocReader& r, uint32_t* tag, uint32_t* count)
{
    uint16_t t = 0, c = 0;
    *count = 0;
    if (!read16(r, t)) return -1;
    *tag = t;
    if (doc_tag_type(t) == ELEM_NONE) return 0;
    if (!read16(r, c)) return -1;
    *count = c;
    return 0;
}

// One element of the 16-bit forms into `out` (may be null: stepped over).
bool read_element16(DocReader& r, int type, void* out)
{
    switch (type) {
    case ELEM_INT: {
        uint16_t v = 0;
        if (!read16(r, v)) return false;
        if (out) {
            int32_t& field = *static_cast<int32_t*>(out);
            if (r.big)
                field = int16_t(v);
            else
                field = int32_t((uint32_t(field) & 0xFFFF0000u) | v);
        }
        return true;
    }
    case ELEM_DOUBLE: {
        double v = 0;
        if (!read_double(r, v)) return false;
        if (out) *static_cast<double*>(out) = v;
        return true;
    }
    case ELEM_SHORT: {
        uint16_t v = 0;
        if (!read16(r, v)) return false;
        if (out) *static_cast<int16_t*>(out) = int16_t(v);
        return true;
    }
    case ELEM_POINT: {
        double y = 0, x = 0;
        if (!read_double(r, y) || !read_double(r, x)) return false;
        if (out) *static_cast<DPoint*>(out) = DPoint{y, x};
        return true;
    }
    case ELEM_LONG: {
        uint32_t v = 0;
        if (!read32(r, v)) return false;
        if (out) *static_cast<int32_t*>(out) = int32_t(v);
        return true;
    }
    case ELEM_SHORT3:
        for (int i = 0; i < 3; ++i) {
            uint16_t v = 0;
            if (!read16(r, v)) return false;
            if (out) static_cast<int16_t*>(out)[i] = int16_t(v);
        }
        return true;
    case ELEM_FLOAT: {
        float v = 0;
        if (!read_float(r, v)) return false;
        if (out) *static_cast<float*>(out) = v;
        return true;
    }
    default: {  // ELEM_STRING, ELEM_BYTES
        uint8_t b = 0;
        if (!r.in->u8(b)) return false;
        if (r.big && type == ELEM_STRING && b >= 0x80) b = MAC_TO_OWN[b - 0x80];
        if (out) *static_cast<uint8_t*>(out) = b;
        return true;
    }
    }
}

bool read_values16(DocReader& r, int type, uint32_t count, void* out, uint32_t room)
{
    const int size = doc_elem_size(r.sizes, type);
    if (size <= 0) return false;
    if (single_element(type) && count > 1) count = 1;
    if (!r.in->fits(count, uint64_t(size))) return false;
    const size_t step = memory_size(type);
    uint8_t* dest = static_cast<uint8_t*>(out);
    for (uint32_t i = 0; i < count; ++i)
        if (!read_element16(r, type, i < room ? dest + i * step : nullptr)) return false;
    return true;
}

void embedded_points16(DocReader& r, DocObject* obj, uint32_t count)
{
    if (obj->type != OBJ_VECTOR) {
        r.fail("an embedded point file outside point data");
        return;
    }
    const int rc = doc_read_point_file(obj, *r.in, r.form, int32_t(std::min<uint32_t>(count, INT32_MAX)));
    if (rc != 0) {
        log_printf("doc_read: the point file of object %d was not read (%d)", obj->id, rc);
        if (rc == DOCPT_ERR_SHORT || !r.in->ok())
            r.fail("an embedded point file is damaged");
        else
            ++r.lost_geometry;
    }
}

bool point_stream16(DocReader& r, DocObject* obj, uint32_t count)
{
    if (!r.in->fits(count, 1)) {
        r.fail("a point stream is longer than the file");
        return false;
    }
    std::vector<uint8_t> bytes(count);
    if (count && !r.in->bytes(bytes.data(), count)) return false;
    return doc_read_point_stream_bytes(obj, bytes.data(), count) == 0;
}

bool skip16(DocReader& r, uint32_t tag, uint32_t count)
{
    const int type = doc_tag_type(tag);
    const int size = doc_elem_size(r.sizes, type);
    if (size <= 0 || count == 0) return false;
    if (single_element(type)) count = 1;
    if (!r.in->fits(count, uint64_t(size))) return false;
    return r.in->skip(uint64_t(count) * uint64_t(size));
}

// A text record through the form's element reader: the values in memory
// form are the current form's bytes, which the text component takes.
int take_text_values(DocReader& r, DocObject* obj, uint32_t tag, uint32_t count)
{
    const int type = doc_tag_type(tag);
    if (!r.in->fits(count, uint64_t(std::max(1, doc_elem_size(r.sizes, type))))) return TEXT_TAG_ERR_SHORT;
    const uint32_t taken = single_element(type) ? std::min<uint32_t>(count, 1) : count;
    std::vector<uint8_t> bytes(size_t(taken) * memory_size(type) + sizeof(double), 0);
    if (!r.hooks->read_values(r, type, count, bytes.data(), taken)) return TEXT_TAG_ERR_SHORT;
    return text_tags_take_bytes(bytes.data(), r.in->remaining(), obj, &r.text, tag, taken);
}

int text_record16(DocReader& r, DocObject* obj, uint32_t tag, uint32_t count)
{
    if (tag == TEXT_TAG_TABS) return text_tags_take(*r.in, obj, &r.text, tag, count);
    if (!text_tag_plain(tag)) return TEXT_TAG_NOT_TEXT;
    return take_text_values(r, obj, tag, count);
}

const DocReaderHooks hooks16 = {
    begin16,        end16,      block_begin_none,     block_end16,
    end_of_data16,  read_tag16, read_values16,        embedded_points16,
    point_stream16, skip16,     doc_lend_file_stream, doc_resume_file_stream,
    text_record16,
};

// ---------------------------------------------------------------- text forms

// Longest line kept; longer lines are cut.
constexpr size_t LINE_MAX_CHARS = 2047;
// The scrambled form's line buffer.
constexpr int32_t SCRAMBLED_LINE_BUFFER = 2048;
constexpr uint8_t SCRAMBLE_CONSTANT = DOC_SCRAMBLE_CONSTANT;
// Error of a record line that is too short.
constexpr int ERR_SHORT_LINE = -100;
// Error of a file that ends within a block.
constexpr int ERR_CUT_BLOCK = -101;

struct TextForm {
    bool scrambled = false;
    uint8_t key = 0;
    std::string line;  // the record line being read
    bool at_end = false;
    bool in_block = false;  // a block has begun and not ended
};

TextForm& form_of(DocReader& r)
{
    return *static_cast<TextForm*>(r.form_state);
}

bool next_plain_line(DocReader& r, std::string& line)
{
    return doc_text_line(*r.in, line, LINE_MAX_CHARS);
}

// The next scrambled line; 0, 1 at the end of the file, -2 for a bad line.
int next_scrambled_line(DocReader& r, std::string& line)
{
    line.clear();
    if (r.in->remaining() == 0) return 1;
    int32_t len = 0;
    if (!r.in->le_i32(len)) return -2;
    if (len < 0 || len > SCRAMBLED_LINE_BUFFER || uint64_t(len) > r.in->remaining()) return -2;
    std::string raw(size_t(len), '\0');
    if (len && !r.in->bytes(raw.data(), size_t(len))) return -2;
    const TextForm& f = form_of(r);
    for (int32_t i = 0; i < len; ++i)
        raw[size_t(i)] = char(uint8_t(raw[size_t(i)]) ^ (f.key ^ uint8_t(len) ^ SCRAMBLE_CONSTANT ^ uint8_t(i)));
    // The terminator takes the last byte of a line that fills the buffer.
    if (len == SCRAMBLED_LINE_BUFFER) raw.pop_back();
    const size_t nul = raw.find('\0');
    if (nul != std::string::npos) raw.resize(nul);
    line = std::move(raw);
    return 0;
}

// The next line that carries something: 0, 1 at the end, negative for an
// error. The plain text skips empty lines and comments.
int next_line(DocReader& r, std::string& line)
{
    TextForm& f = form_of(r);
    if (f.scrambled) return next_scrambled_line(r, line);
    for (;;) {
        if (!next_plain_line(r, line)) return 1;
        if (line.empty() || line[0] == ';') continue;
        return 0;
    }
}

bool begin_text(DocReader& r)
{
    auto* f = new TextForm;
    r.form_state = f;
    r.blocks = INT32_MAX;
    if (r.form != DOC_FORM_SCRAMBLED) return true;
    f->scrambled = true;
    // The 16-byte header behind the magic: version, two key numbers, rest.
    char header[12] = {};
    if (!r.in->seek(4) || !r.in->bytes(header, sizeof header)) {
        r.fail("the header ends early");
        return false;
    }
    auto two = [](const char* p) {
        return (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
    };
    const int a = two(header + 6), b = two(header + 8);
    if (a < 0 || b < 0) {
        r.fail("the key of the scrambled form is not two numbers");
        return false;
    }
    f->key = uint8_t(a ^ b);
    return true;
}

void end_text(DocReader& r)
{
    delete static_cast<TextForm*>(r.form_state);
    r.form_state = nullptr;
}

void block_begin_text(DocReader& r)
{
    form_of(r).in_block = true;
}

void block_end_text(DocReader& r)
{
    form_of(r).in_block = false;
    ++r.blocks_done;
    correct_text_position(r.obj);
}

bool end_of_data_text(DocReader& r)
{
    return form_of(r).at_end;
}

int read_tag_text(DocReader& r, uint32_t* tag, uint32_t* count)
{
    TextForm& f = form_of(r);
    *tag = *count = 0;
    const int rc = next_line(r, f.line);
    // A text has no block count: it ends with its file, but not within a
    // block, which would be cut short.
    if (rc == 1 && f.in_block) return ERR_CUT_BLOCK;
    if (rc == 1) {
        f.at_end = true;
        return 1;
    }
    if (rc < 0) return rc;
    if (f.line.size() < 6) return ERR_SHORT_LINE;
    unsigned t = 0;
    int c = 0;
    if (std::sscanf(f.line.c_str(), "%x %d", &t, &c) != 2 || t > 0xFFFF || c < 0) return ERR_SHORT_LINE;
    *tag = t;
    *count = uint32_t(c);
    return 0;
}

// The quoted string that begins at `at` (a double quote), continued on
// the following lines while a backslash stands behind a closing quote.
std::string quoted_string(DocReader& r, size_t at)
{
    TextForm& f = form_of(r);
    std::string out;
    for (;;) {
        const std::string& s = f.line;
        if (at >= s.size() || s[at] != '"') return out;
        size_t i = at + 1;
        bool closed = false;
        while (i < s.size()) {
            const char c = s[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\' && i < s.size()) {
                const char n = s[i++];
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
                continue;
            }
            out += c;
        }
        if (!closed || i >= s.size() || s[i] != '\\') return out;
        std::string next;
        if (next_line(r, next) != 0) return out;
        f.line = std::move(next);
        at = 0;
    }
}

// The numbers of the line behind the count, split at blanks.
std::vector<std::string> fields_after_count(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = line.find(' ', 5);
    while (i != std::string::npos) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        const size_t end = line.find(' ', i);
        out.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end;
    }
    return out;
}

int numbers_of(int type)
{
    return type == ELEM_POINT ? 2 : type == ELEM_SHORT3 ? 3 : 1;
}

void parse_number(int type, const std::vector<std::string>& n, void* out)
{
    switch (type) {
    case ELEM_INT:
        *static_cast<int32_t*>(out) = int32_t(std::strtol(n[0].c_str(), nullptr, 10));
        break;
    case ELEM_LONG:
        *static_cast<int32_t*>(out) = int32_t(std::strtoll(n[0].c_str(), nullptr, 10));
        break;
    case ELEM_DOUBLE:
        *static_cast<double*>(out) = std::strtod(n[0].c_str(), nullptr);
        break;
    case ELEM_SHORT:
        *static_cast<int16_t*>(out) = int16_t(std::strtoul(n[0].c_str(), nullptr, 16));
        break;
    case ELEM_POINT: {
        DPoint& p = *static_cast<DPoint*>(out);
        p.x = std::strtod(n[0].c_str(), nullptr);
        p.y = std::strtod(n[1].c_str(), nullptr);
        break;
    }
    case ELEM_SHORT3:
        for (int i = 0; i < 3; ++i) static_cast<int16_t*>(out)[i] = int16_t(std::strtol(n[size_t(i)].c_str(), nullptr, 10));
        break;
    case ELEM_FLOAT:
        *static_cast<float*>(out) = std::strtof(n[0].c_str(), nullptr);
        break;
    default:
        break;
    }
}

bool read_values_text(DocReader& r, int type, uint32_t count, void* out, uint32_t room)
{
    TextForm& f = form_of(r);
    if (type == ELEM_BYTES) return true;  // cannot be carried: nothing stored
    if (type == ELEM_STRING) {
        const size_t blank = f.line.find(' ', 5);
        if (blank == std::string::npos) return true;
        const std::string s = quoted_string(r, blank + 1);
        const size_t n = std::min<size_t>(s.size(), room);
        std::memcpy(out, s.data(), n);
        if (n < room) static_cast<char*>(out)[n] = '\0';
        return true;
    }
    const std::vector<std::string> fields = fields_after_count(f.line);
    const int per = numbers_of(type);
    const size_t step = memory_size(type);
    for (uint32_t i = 0; i < count && i < room; ++i) {
        if (size_t(per) * (i + 1) > fields.size()) break;
        std::vector<std::string> n(fields.begin() + ptrdiff_t(per * i), fields.begin() + ptrdiff_t(per * (i + 1)));
        parse_number(type, n, static_cast<uint8_t*>(out) + i * step);
    }
    return true;
}

// The point and path lines of an embedded point file follow its record
// line: they are read through the text lines of the form.
class FormLines : public DocTextLines {
  public:
    explicit FormLines(DocReader& r) : r_(r) {}
    bool next(std::string* line) override { return next_line(r_, *line) == 0; }

  private:
    DocReader& r_;
};

void embedded_points_text(DocReader& r, DocObject* obj, uint32_t count)
{
    FormLines lines(r);
    const int rc = doc_read_point_file_text(obj, lines, int32_t(std::min<uint32_t>(count, INT32_MAX)));
    if (rc != 0) {
        log_printf("doc_read: the point file of object %d was not read (%d)", obj->id, rc);
        r.fail("an embedded point file is damaged");
    }
}

bool point_stream_text(DocReader& r, DocObject* obj, uint32_t)
{
    // The container follows in its exchange layout, read from the file.
    const int fd = r.in->lend();
    if (fd < 0) return false;
    const int rc = doc_read_point_stream_text(obj, fd);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0) r.in->seek(uint64_t(at));
    return rc == 0;
}

// A record no one reads: its continuation lines go with it.
bool skip_text(DocReader& r, uint32_t, uint32_t)
{
    TextForm& f = form_of(r);
    while (!f.line.empty() && f.line.back() == '\\') {
        if (next_line(r, f.line) != 0) break;
    }
    return true;
}

int lend_stream_text(DocReader&, uint32_t, int64_t*)
{
    return -1;  // no inner streams in a text
}

bool resume_text(DocReader&, int64_t)
{
    return true;
}

int text_record_text(DocReader& r, DocObject* obj, uint32_t tag, uint32_t count)
{
    if (tag == TEXT_TAG_TABS) return TEXT_TAG_TAKEN;  // bytes cannot be carried
    if (!text_tag_plain(tag)) return TEXT_TAG_NOT_TEXT;
    const int type = doc_tag_type(tag);
    if (type == ELEM_STRING) {
        std::vector<uint8_t> bytes(LINE_MAX_CHARS * 4 + sizeof(double), 0);
        read_values_text(r, type, count, bytes.data(), uint32_t(bytes.size() - sizeof(double) - 1));
        const uint32_t len = uint32_t(std::strlen(reinterpret_cast<const char*>(bytes.data()))) + 1;
        return text_tags_take_bytes(bytes.data(), r.in->remaining(), obj, &r.text, tag, len);
    }
    std::vector<uint8_t> bytes(size_t(count) * memory_size(type) + sizeof(double), 0);
    read_values_text(r, type, count, bytes.data(), count);
    return text_tags_take_bytes(bytes.data(), r.in->remaining(), obj, &r.text, tag, count);
}

const DocReaderHooks hooks_text = {
    begin_text,          end_text,          block_begin_text, block_end_text, end_of_data_text,
    read_tag_text,       read_values_text,  embedded_points_text, point_stream_text, skip_text,
    lend_stream_text,    resume_text,       text_record_text,
};

}  // namespace

bool doc_text_line(ByteSource& in, std::string& line, size_t max_chars)
{
    line.clear();
    if (in.remaining() == 0) return false;
    uint8_t c = 0;
    while (in.remaining() > 0 && in.u8(c)) {
        if (c == '\r' || c == '\n') return true;
        if (line.size() < max_chars) line += char(c);
    }
    return true;
}

const DocReaderHooks* doc_form_hooks(int form)
{
    switch (form) {
    case DOC_FORM_OLDER:
    case DOC_FORM_BIG:
        return &hooks16;
    case DOC_FORM_TEXT:
    case DOC_FORM_SCRAMBLED:
        return &hooks_text;
    default:
        return nullptr;
    }
}
