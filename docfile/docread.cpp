// Document files: the reader. It recognises the form of a file, runs one
// loop over its records with that form's hooks, creates objects as their
// blocks begin and afterwards links pairs and groups, drops orphans and
// tells the modules about the objects read. Every count and length is
// checked against the file before anything is read or allocated.
#include "docfile/docreader.h"

#include "core/bus.h"
#include "core/colour.h"
#include "core/idtable.h"
#include "core/dlg.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "core/sysutil.h"
#include "docfile/docforms.h"
#include "docfile/doctable.h"
#include "document/statusface.h"
#include "document/group.h"
#include "render/bmp.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/plugobj.h"
#include "platform/os/osfile.h"
#include "render/bitmaps/bmpimage.h"
#include "text/text.h"
#include "text/texttabs.h"
#include "tools/meas.h"
#include "document/doccontext.h"
#include "document/guide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unordered_set>
#include <unistd.h>

namespace {

// Messages and buttons.
constexpr int STR_NOT_OURS = 2018;    // "Die angewählte Datei wurde nicht mit diesem Programm erstellt !"
constexpr int STR_UNREADABLE = 2019;  // "Die angewählte Datei konnte nicht gelesen werden !"
constexpr int STR_OLDER = 2020;       // "... mit einer älteren Programm-version erstellt!Trotzdem öffnen?"
constexpr int STR_OPEN = 2101;        // "Öffnen"
constexpr int STR_CANCEL = 2106;      // "Abbrechen"
constexpr int STR_GO_ON = 2122;       // "Weiter"
// What a damaged document lost, listed in the report of a damaged file.
constexpr int STR_LOST_GEOMETRY = 4136;  // "die Punkte von %d Objekten"
constexpr int STR_LOST_TEXT = 4137;      // "%d Angaben von Texten"
constexpr int STR_LOST_GUIDES = 4138;    // "die Hilfslinien"
constexpr int STR_LOST_DIMENSIONS = 4139;  // "die Bemaßungen"

// Bytes the reader fetches from the file at a time.
constexpr size_t INPUT_PIECE = 64 * 1024;
// Characters of a line of the exchange text form.
constexpr int LINE_CHARS = 253;
// The least bytes of one block: its begin and end records.
constexpr int64_t BLOCK_MIN = 8;
// Bits a flag word of a document of a version before 5 keeps.
constexpr uint32_t OLD_FLAG_BITS = 0xFFFF;
// The second flag word's bit that bitmaps always carry after reading.
constexpr uint32_t BITMAP_FLAGS2 = OBJF2_CACHE_EXACT;

}  // namespace

// ---------------------------------------------------------------- DocInput

DocInput::DocInput(int fd) : fd_(fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ok_ = false;
        return;
    }
    size_ = uint64_t(st.st_size);
}

uint64_t DocInput::remaining() const
{
    return pos_ < size_ ? size_ - pos_ : 0;
}

bool DocInput::seek(uint64_t pos)
{
    if (!ok_ || pos > size_) return fail();
    pos_ = pos;
    return true;
}

int DocInput::lend()
{
    if (!ok_) return -1;
    return ::lseek(fd_, off_t(pos_), SEEK_SET) == off_t(pos_) ? fd_ : -1;
}

bool DocInput::fill()
{
    buf_.resize(size_t(std::min<uint64_t>(INPUT_PIECE, remaining())));
    buf_at_ = pos_;
    if (buf_.empty() || os_read_at(fd_, buf_.data(), buf_.size(), (long long)pos_) != buf_.size()) {
        buf_.clear();
        return false;
    }
    return true;
}

const uint8_t* DocInput::window_filled(size_t n)
{
    if (!ok_ || n > INPUT_PIECE || n > remaining() || !fill()) return nullptr;
    const uint8_t* p = buf_.data() + size_t(pos_ - buf_at_);
    pos_ += n;
    return p;
}

bool DocInput::read_raw(void* out, size_t n)
{
    uint8_t* o = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (pos_ >= buf_at_ && pos_ < buf_at_ + buf_.size()) {
            const size_t off = size_t(pos_ - buf_at_);
            const size_t k = std::min(n, buf_.size() - off);
            std::memcpy(o, buf_.data() + off, k);
            o += k;
            n -= k;
            pos_ += k;
            continue;
        }
        if (n >= INPUT_PIECE) {
            if (os_read_at(fd_, o, n, (long long)pos_) != n) return false;
            pos_ += n;
            return true;
        }
        if (!fill()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- hooks of the current form

namespace {

bool begin_current(DocReader& r)
{
    ByteSource& in = *r.in;
    int32_t n = 0;
    if (!in.le_i32(n)) {
        r.fail("the header ends early");
        return false;
    }
    // Every block needs its table entry and its two markers. A file of no
    // blocks holds no record: it reads as an empty document.
    if (n < 0 || int64_t(r.in->size()) < doc_header_size(n) + BLOCK_MIN * n) {
        r.fail("the header counts " + std::to_string(n) + " blocks");
        return false;
    }
    r.blocks = n;
    r.table.resize(size_t(n));
    for (int32_t& e : r.table) in.le_i32(e);
    if (!in.ok()) r.fail("the offset table ends early");
    return in.ok();
}

void end_current(DocReader& r)
{
    r.table.clear();
}

void block_begin_current(DocReader&) {}

void block_end_current(DocReader& r)
{
    ++r.blocks_done;
}

// Inline in the record loop: it runs once a record.
[[gnu::always_inline]] inline bool end_of_data_current(DocReader& r)
{
    return r.blocks_done >= r.blocks;
}

[[gnu::always_inline]] inline int read_tag_current(DocReader& r, uint32_t* tag, uint32_t* count)
{
    DocInput& in = *r.in;
    *count = 0;
    // Mostly the tag and its count lie in the buffer together.
    if (const uint8_t* p = in.peek(8)) {
        *tag = get_le32(p);
        if (doc_tag_type(*tag) == ELEM_NONE) {
            in.skip_peeked(4);
            return 0;
        }
        *count = get_le32(p + 4);
        in.skip_peeked(8);
        return 0;
    }
    if (const uint8_t* p = in.window(4))
        *tag = get_le32(p);
    else if (!in.le32(*tag))
        return -1;
    if (doc_tag_type(*tag) == ELEM_NONE) return 0;
    if (const uint8_t* p = in.window(4))
        *count = get_le32(p);
    else if (!in.le32(*count))
        return -1;
    return 0;
}

// The first n of the values of a record straight from the bytes read.
void decode_values(const uint8_t* p, int type, uint32_t n, void* out)
{
    switch (type) {
    case ELEM_INT:
    case ELEM_LONG:
        for (uint32_t i = 0; i < n; ++i) static_cast<int32_t*>(out)[i] = int32_t(get_le32(p + 4 * i));
        break;
    case ELEM_DOUBLE:
        for (uint32_t i = 0; i < n; ++i) static_cast<double*>(out)[i] = get_le_f64(p + 8 * i);
        break;
    case ELEM_SHORT:
        for (uint32_t i = 0; i < n; ++i) static_cast<int16_t*>(out)[i] = int16_t(get_le16(p + 2 * i));
        break;
    case ELEM_POINT:
        for (uint32_t i = 0; i < n; ++i) {
            DPoint& q = static_cast<DPoint*>(out)[i];
            q.y = get_le_f64(p + 16 * i);
            q.x = get_le_f64(p + 16 * i + 8);
        }
        break;
    case ELEM_SHORT3:
        for (uint32_t i = 0; i < 3 * n; ++i) static_cast<int16_t*>(out)[i] = int16_t(get_le16(p + 2 * i));
        break;
    case ELEM_FLOAT:
        for (uint32_t i = 0; i < n; ++i) static_cast<float*>(out)[i] = get_le_f32(p + 4 * i);
        break;
    default:  // ELEM_STRING, ELEM_BYTES
        if (n > 0) std::memcpy(out, p, n);
        break;
    }
}

bool read_values_current(DocReader& r, int type, uint32_t count, void* out, uint32_t room)
{
    DocInput& in = *r.in;
    const int size = doc_elem_size(r.sizes, type);
    if (size <= 0) return false;
    const uint32_t n = std::min(count, room);
    // A record of native elements within the buffer is taken from it
    // directly (the buffer never reaches past the file).
    const uint64_t bytes = uint64_t(count) * uint64_t(size);
    if (size == doc_elem_size(DOC_ELEM_NATIVE, type) && bytes <= INPUT_PIECE) {
        if (const uint8_t* p = in.window(size_t(bytes))) {
            decode_values(p, type, n, out);
            return true;
        }
    }
    if (!in.fits(count, uint64_t(size))) return false;
    switch (type) {
    case ELEM_INT:
    case ELEM_LONG:
        for (uint32_t i = 0; i < n; ++i) in.le_i32(static_cast<int32_t*>(out)[i]);
        break;
    case ELEM_DOUBLE:
        for (uint32_t i = 0; i < n; ++i) in.le_f64(static_cast<double*>(out)[i]);
        break;
    case ELEM_SHORT:
        for (uint32_t i = 0; i < n; ++i) in.le_i16(static_cast<int16_t*>(out)[i]);
        break;
    case ELEM_POINT:
        for (uint32_t i = 0; i < n; ++i) {
            DPoint& p = static_cast<DPoint*>(out)[i];
            in.le_f64(p.y);
            in.le_f64(p.x);
        }
        break;
    case ELEM_SHORT3:
        for (uint32_t i = 0; i < 3 * n; ++i) in.le_i16(static_cast<int16_t*>(out)[i]);
        break;
    case ELEM_FLOAT:
        for (uint32_t i = 0; i < n; ++i) in.le_f32(static_cast<float*>(out)[i]);
        break;
    default:  // ELEM_STRING, ELEM_BYTES
        in.bytes(out, n);
        break;
    }
    in.skip(uint64_t(count - n) * uint64_t(size));
    return in.ok();
}

void embedded_points_current(DocReader& r, DocObject* obj, uint32_t count)
{
    ByteSource& in = *r.in;
    const bool floats = (obj->flags & OBJF_FLOATPOINTS) != 0;
    const int64_t paths = doc_point_header()->path_count;
    const uint64_t payload = doc_embedded_points_bytes(floats, count, uint32_t(paths));
    if (count > uint32_t(INT32_MAX) || !in.fits(payload, 1)) {
        r.fail("an embedded point file is longer than the file");
        return;
    }
    const uint64_t end = in.position() + payload;
    if (obj->type == OBJ_VECTOR) {
        const int rc = doc_read_point_file(obj, in, DOC_FORM_CURRENT, int32_t(count));
        if (rc != 0) {
            log_printf("doc_read: the point file of object %d was not read (%d)", obj->id, rc);
            ++r.lost_geometry;
        }
    }
    if (!in.ok() || !in.seek(end)) r.fail("an embedded point file is damaged");
}

bool point_stream_current(DocReader& r, DocObject* obj, uint32_t count)
{
    DocInput& in = *r.in;
    if (!in.fits(count, 1)) {
        r.fail("a point stream is longer than the file");
        return false;
    }
    const uint64_t end = in.position() + count;
    // The container is read from the record's bytes: from the buffer where
    // they lie in it, else from a copy.
    const uint8_t* bytes = count > 0 ? in.window(count) : nullptr;
    std::vector<uint8_t> copy;
    if (!bytes && count > 0) {
        copy.resize(count);
        if (in.bytes(copy.data(), count)) bytes = copy.data();
    }
    const bool ok = bytes && doc_read_point_stream_bytes(obj, bytes, count) == 0;
    in.seek(end);
    return ok;
}

bool skip_current(DocReader& r, uint32_t tag, uint32_t count)
{
    const int size = doc_elem_size(r.sizes, doc_tag_type(tag));
    if (size <= 0 || count == 0 || !r.in->fits(count, uint64_t(size))) return false;
    return r.in->skip(uint64_t(count) * uint64_t(size));
}

int text_record_current(DocReader& r, DocObject* obj, uint32_t tag, uint32_t count)
{
    DocInput& in = *r.in;
    if (tag == TEXT_TAG_TABS) return text_tags_take(in, obj, &r.text, tag, count);
    // The object's common records come here too; they are none of the text's.
    if (!text_tag_plain(tag)) return TEXT_TAG_NOT_TEXT;
    // A record within the buffer is taken where it lies.
    const uint64_t bytes = uint64_t(count) * uint64_t(doc_elem_size(DOC_ELEM_NATIVE, doc_tag_type(tag)));
    if (bytes <= INPUT_PIECE) {
        if (const uint8_t* p = in.peek(size_t(std::max<uint64_t>(bytes, sizeof(double))))) {
            in.skip_peeked(size_t(bytes));
            return text_tags_take_bytes(p, in.remaining(), obj, &r.text, tag, count);
        }
    }
    return text_tags_take(in, obj, &r.text, tag, count);
}

}  // namespace

int doc_lend_file_stream(DocReader& r, uint32_t count, int64_t* end)
{
    if (!r.in->fits(count, 1)) return -2;
    *end = int64_t(r.in->position() + count);
    return r.in->lend();
}

bool doc_resume_file_stream(DocReader& r, int64_t end)
{
    return r.in->seek(uint64_t(end));
}

const DocReaderHooks doc_hooks_current = {
    begin_current,        end_current,      block_begin_current,  block_end_current,
    end_of_data_current,  read_tag_current, read_values_current,  embedded_points_current,
    point_stream_current, skip_current,     doc_lend_file_stream, doc_resume_file_stream,
    text_record_current,
};

// ---------------------------------------------------------------- records

namespace {

void show(const DocReader& r, int id)
{
    if (r.flags & DOC_READ_SILENT) return;
    char text[256] = "";
    sys_load_string(id, text);
    if (r.name.empty())
        dlg_message("%s", text);
    else
        dlg_message("%s\n%s", text, r.name.c_str());
}

bool values(DocReader& r, uint32_t tag, uint32_t count, void* out, uint32_t room)
{
    // The current form's records of native elements within the buffer are
    // decoded here, as its read_values hook would.
    if (r.hooks == &doc_hooks_current) {
        const int type = doc_tag_type(tag);
        const int size = doc_elem_size(r.sizes, type);
        const uint64_t bytes = uint64_t(count) * uint64_t(size > 0 ? size : 0);
        if (size > 0 && size == doc_elem_size(DOC_ELEM_NATIVE, type) && bytes <= INPUT_PIECE) {
            if (const uint8_t* p = r.in->peek(size_t(bytes))) {
                r.in->skip_peeked(size_t(bytes));
                decode_values(p, type, std::min(count, room), out);
                return true;
            }
        }
    }
    if (r.hooks->read_values(r, doc_tag_type(tag), count, out, room)) return true;
    r.fail("a record is longer than the file");
    return false;
}

// One int32 of an INT or LONG record; false when there is none.
bool int_value(DocReader& r, uint32_t tag, uint32_t count, int32_t* v)
{
    int32_t x = 0;
    if (!values(r, tag, count, &x, 1) || count == 0) return false;
    *v = x;
    return true;
}

bool double_value(DocReader& r, uint32_t tag, uint32_t count, double* v)
{
    double x = 0;
    if (!values(r, tag, count, &x, 1) || count == 0 || !std::isfinite(x)) return false;
    *v = x;
    return true;
}

bool float_value(DocReader& r, uint32_t tag, uint32_t count, float* v)
{
    float x = 0;
    if (!values(r, tag, count, &x, 1) || count == 0 || !std::isfinite(x)) return false;
    *v = x;
    return true;
}

// A string record into a field of `room` bytes, cut to the field.
bool string_value(DocReader& r, uint32_t tag, uint32_t count, char* out, size_t room)
{
    // Fields are short: their copy mostly lives on the stack.
    char small[512];
    std::vector<char> large;
    char* text = small;
    if (room > sizeof small) {
        large.resize(room);
        text = large.data();
    }
    std::memset(text, 0, room);
    if (!values(r, tag, count, text, uint32_t(room - 1))) return false;
    text[room - 1] = 0;
    std::memcpy(out, text, room);
    return true;
}

void unknown(DocReader& r, uint32_t tag, uint32_t count);

// Steps over a record that is not taken.
void drop(DocReader& r, uint32_t tag, uint32_t count)
{
    const int type = doc_tag_type(tag);
    if (type == ELEM_NONE || count == 0) return;
    if (doc_elem_size(r.sizes, type) < 0)
        unknown(r, tag, count);
    else if (!r.hooks->skip(r, tag, count))
        r.fail("a record is longer than the file");
}

// The leading number of the version text the document was saved with; 0
// without one.
long version_number(const DocContext* doc)
{
    return std::strtol(doc->saved_version, nullptr, 10);
}

// Flag words of documents saved before version 5 keep their low 16 bits.
// The version is judged by its first character, as it always was; a
// version of two digits (10 and on) is not mistaken for 1.
bool old_flag_word(const DocContext* doc)
{
    const unsigned char first = static_cast<unsigned char>(doc->saved_version[0]);
    return first != 0 && first < '5' && version_number(doc) < 5;
}

void remove_tabs(DocObject* obj)
{
    char* t = obj->tail.text.text;
    if (!t) return;
    char* out = t;
    for (const char* p = t; *p; ++p)
        if (*p != '\t') *out++ = *p;
    *out = 0;
}

// ---- table rows

void* row_base(DocReader& r, const DocField& f)
{
    switch (f.scope) {
    case DOCF_DOC:
        return r.doc;
    case DOCF_SHEET:
        return r.peeking() ? nullptr : r.doc->sheet_object;
    default:
        return r.obj && doc_field_applies(f, r.obj->type) ? r.obj : nullptr;
    }
}

template <class T>
void store(char* p, const T* v, uint32_t n, bool (*keep)(const T&))
{
    for (uint32_t i = 0; i < n; ++i)
        if (keep(v[i])) std::memcpy(p + i * sizeof(T), &v[i], sizeof(T));
}

// A row's values of the current form, where the record's bytes lie in the
// input buffer, stored straight from them by the rules of take_field; false
// (nothing read) when they do not lie there or the rows store no value of
// the type: the ordinary way then reads them.
bool take_field_in_place(DocReader& r, const DocField& f, char* p, int type, uint32_t count)
{
    if (r.hooks != &doc_hooks_current || r.big) return false;
    const int size = doc_elem_size(DOC_ELEM_NATIVE, type);
    const uint64_t bytes = uint64_t(count) * uint64_t(size > 0 ? size : 0);
    const uint8_t* in = size > 0 && bytes <= INPUT_PIECE ? r.in->peek(size_t(bytes)) : nullptr;
    if (!in) return false;
    const uint32_t n = std::min<uint32_t>(count, f.count);
    switch (type) {
    case ELEM_INT:
    case ELEM_LONG:
        if (f.flags & DOCF_CLEARED) std::memset(p, 0, sizeof(int32_t) * f.count);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t v = int32_t(get_le32(in + 4 * i));
            const int32_t kept = (f.flags & DOCF_SHIFTED) ? doc_shifted(v) : v;
            std::memcpy(p + 4 * i, &kept, sizeof kept);
        }
        break;
    case ELEM_SHORT:
        for (uint32_t i = 0; i < n; ++i) {
            const int16_t v = int16_t(get_le16(in + 2 * i));
            std::memcpy(p + 2 * i, &v, sizeof v);
        }
        break;
    case ELEM_DOUBLE:
        for (uint32_t i = 0; i < n; ++i) {
            const double v = get_le_f64(in + 8 * i);
            if (std::isfinite(v)) std::memcpy(p + 8 * i, &v, sizeof v);
        }
        break;
    case ELEM_POINT:
        for (uint32_t i = 0; i < n; ++i) {
            const DPoint q{get_le_f64(in + 16 * i), get_le_f64(in + 16 * i + 8)};
            if (std::isfinite(q.x) && std::isfinite(q.y)) std::memcpy(p + i * sizeof(DPoint), &q, sizeof q);
        }
        break;
    case ELEM_STRING: {
        // Cut to the field, the rest of it cleared.
        const size_t k = std::min<size_t>(count, size_t(f.count) - 1);
        std::memcpy(p, in, k);
        std::memset(p + k, 0, size_t(f.count) - k);
        break;
    }
    default:
        return false;
    }
    r.in->skip_peeked(size_t(bytes));
    return true;
}

void take_field(DocReader& r, const DocField& f, uint32_t tag, uint32_t count)
{
    void* base = row_base(r, f);
    if (!base || ((f.flags & DOCF_NOT_PEEK) && r.peeking())) {
        drop(r, tag, count);
        return;
    }
    char* p = static_cast<char*>(base) + f.offset;
    const int type = doc_tag_type(tag);
    const uint32_t n = std::min<uint32_t>(count, f.count);
    switch (type) {
    case ELEM_INT:
    case ELEM_LONG: {
        int32_t v[8] = {};
        if (f.flags & DOCF_CLEARED) std::memset(p, 0, sizeof(int32_t) * f.count);
        if (!values(r, tag, count, v, f.count)) return;
        for (uint32_t i = 0; i < n; ++i) {
            if (f.flags & DOCF_SHIFTED) v[i] = doc_shifted(v[i]);
            if ((f.flags & DOCF_BIG_SHIFTED) && r.big) v[i] >>= 8;
        }
        store<int32_t>(p, v, n, [](const int32_t&) { return true; });
        break;
    }
    case ELEM_SHORT: {
        int16_t v[8] = {};
        if (!values(r, tag, count, v, f.count)) return;
        store<int16_t>(p, v, n, [](const int16_t&) { return true; });
        break;
    }
    case ELEM_DOUBLE: {
        double v[8] = {};
        if (!values(r, tag, count, v, f.count)) return;
        store<double>(p, v, n, [](const double& d) { return std::isfinite(d); });
        break;
    }
    case ELEM_POINT: {
        DPoint v[8] = {};
        if (!values(r, tag, count, v, f.count)) return;
        store<DPoint>(p, v, n, [](const DPoint& q) { return std::isfinite(q.x) && std::isfinite(q.y); });
        break;
    }
    case ELEM_STRING:
        if (!string_value(r, tag, count, p, f.count)) return;
        break;
    default:
        drop(r, tag, count);
        return;
    }
    if ((f.flags & DOCF_BIG_MODEL) && r.big) static_cast<DocObject*>(base)->color_spec.model = 0;
}

// What some rows do beyond storing their value.
void after_field(DocReader& r, uint32_t tag)
{
    DocContext* doc = r.doc;
    DocObject* obj = r.obj;
    switch (tag) {
    case TAG_SHEET:
        if (doc->sheet_in_use && !r.peeking()) obj_create_page(doc, doc->page_width, doc->page_height);
        break;
    case TAG_OBJ_FLAGS:
        if (obj && old_flag_word(doc)) obj->flags &= OLD_FLAG_BITS;
        break;
    case TAG_OBJ_FLAGS2:
        if (obj && obj->type == OBJ_BITMAP) obj->flags2 |= BITMAP_FLAGS2;
        break;
    case TAG_OBJ_WIDTH_FACTOR:
        if (obj && !(obj->width_factor > 0.001)) obj->width_factor = 1.0;
        break;
    default:
        break;
    }
}

// ---- records with more to do

void set_view_bits(DocReader& r, uint32_t tag, uint32_t count, uint32_t bits, bool exact)
{
    int32_t v = 0;
    if (!int_value(r, tag, count, &v)) return;
    uint32_t& flags = r.doc->view_flags;
    if (exact) {
        flags = (flags & ~bits) | (uint32_t(v) & bits);
    } else if (v) {
        flags |= bits;
    } else {
        flags &= ~bits;
    }
}

void take_text_buffer(DocReader& r, uint32_t tag, uint32_t count, char** slot, size_t room)
{
    char text[DOC_TEXT_LEN] = "";
    if (!string_value(r, tag, count, text, std::min<size_t>(room, sizeof text)) || r.peeking() || !text[0]) return;
    if (!*slot) *slot = static_cast<char*>(std::calloc(room, 1));
    if (!*slot) return;
    std::snprintf(*slot, room, "%s", text);
}

void take_preview(DocReader& r, uint32_t tag, uint32_t count)
{
    r.doc->doc_flags |= DOC_PREVIEW;
    if (!(r.flags & DOC_READ_PREVIEW)) {
        drop(r, tag, count);
        return;
    }
    if (!r.in->fits(count, 1)) {
        r.fail("the preview is longer than the file");
        return;
    }
    std::vector<uint8_t> dib(count);
    if (!values(r, tag, count, dib.data(), count)) return;
    if (count < 2 || dib[0] != 'B' || dib[1] != 'M') return;
    FILE* mem = fmemopen(dib.data(), dib.size(), "rb");
    if (!mem) return;
    const int32_t image = bmp_read_dib(mem);
    std::fclose(mem);
    if (image < 0) return;
    if (r.doc->stored_preview >= 0) bmp_free(r.doc->stored_preview);
    r.doc->stored_preview = image;
}

// A byte record that the reader of its owner takes from a descriptor lent
// for the record's bytes (read(fd) below 0: stepped over with a note).
template <class Read>
void take_lent_stream(DocReader& r, uint32_t tag, uint32_t count, Read read)
{
    if (r.peeking()) {
        drop(r, tag, count);
        return;
    }
    int64_t end = 0;
    const int fd = r.hooks->lend_stream(r, count, &end);
    if (fd == -1) return;  // the form carries no inner streams: nothing stored
    if (fd < 0) {
        r.fail("a record is longer than the file");
        return;
    }
    const bool read_ok = read(fd) >= 0;
    if (!read_ok) log_printf("doc_read: record %x was not read and is stepped over", tag);
    if (!r.hooks->resume(r, end)) {
        r.fail("a record is longer than the file");
        return;
    }
    if (!read_ok && tag == TAG_GUIDES) r.lost_guides = true;
    if (!read_ok && tag == TAG_MEASUREMENTS) r.lost_measurements = true;
}

// A byte record whose reader checks its counts against the record's length.
void take_sized_stream(DocReader& r, uint32_t tag, uint32_t count, int (*reader)(int, DocContext*, uint32_t))
{
    take_lent_stream(r, tag, count, [&](int fd) { return reader(fd, r.doc, count); });
}

// A byte record that the reader of its owner takes from the descriptor.
void take_stream(DocReader& r, uint32_t tag, uint32_t count, int (*reader)(int, DocContext*))
{
    take_lent_stream(r, tag, count, [&](int fd) { return reader(fd, r.doc); });
}

void begin_object(DocReader& r, uint32_t tag, uint32_t count)
{
    int32_t type = 0;
    const bool have = int_value(r, tag, count, &type);
    if (r.abort || r.peeking()) return;
    r.obj = nullptr;
    if (type > OBJ_PLUGIN) type = (type >> 8) & 0xF;
    if (!have || type < 0 || type >= OBJ_TYPE_COUNT) {
        r.fail("an object of unknown type " + std::to_string(type));
        return;
    }
    // The stored id comes with the next record.
    r.obj = obj_create_as(r.doc, type, 0);
    if (!r.obj) {
        r.fail("no memory for an object");
        return;
    }
    r.text = TextTagState{};
    doc_point_reset();
}

// The object of a block that ends gets its frame now, unless a group or a
// partner computes it later. A member waits for the linking of the groups,
// which computes the frames of the members of every group anew: only a
// member left outside any group needs its own (complete_deferred).
void complete_object(DocReader& r, DocObject* obj)
{
    if (obj->type == OBJ_GROUP || (obj->flags & (OBJF_PAIR_PARTNER | OBJF_PAIR_MASTER))) return;
    sys_colorspec_fix_model(&obj->color_spec);
    if (obj->flags & OBJF_MEMBER) {
        r.deferred.push_back(obj);
        return;
    }
    obj_calc_frame(obj);
    obj_calc_handles(r.doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(r.doc, obj);
}

// The frames of the deferred members that no group computed (`done`, in
// any order; null: none did).
[[gnu::noinline]] void complete_deferred(DocReader& r, std::vector<DocObject*>* done)
{
    if (done) std::sort(done->begin(), done->end());
    for (DocObject* o : r.deferred)
        if (!done || !std::binary_search(done->begin(), done->end(), o)) obj_recompute(r.doc, o);
    r.deferred.clear();
}

// Notes the objects appended to the list since the last block ended.
void list_new_objects(DocReader& r)
{
    DocObject* o = r.listed.empty() ? r.doc->first_object : r.listed.back()->next;
    for (; o; o = o->next) r.listed.push_back(o);
}

void end_block(DocReader& r)
{
    r.hooks->block_end(r);
    if (r.obj && r.ids) r.ids->extend();
    if (r.obj) list_new_objects(r);
    if (r.obj) complete_object(r, r.obj);
    r.obj = nullptr;
    if (r.peeking()) r.stop = true;
}

// The records of text objects, of the text component.
bool text_record(DocReader& r, uint32_t tag, uint32_t count)
{
    DocObject* obj = r.obj;
    const int rc = r.hooks == &doc_hooks_current ? text_record_current(r, obj, tag, count)
                                                 : r.hooks->text_record(r, obj, tag, count);
    if (rc == TEXT_TAG_NOT_TEXT) return false;
    if (rc == TEXT_TAG_ERR_SHORT) {
        r.fail("a text record is longer than the file");
        return true;
    }
    if (rc != TEXT_TAG_TAKEN) {
        ++r.lost_text_records;
        return true;
    }
    ObjTextTail& t = obj->tail.text;
    if (tag == TEXT_TAG_SPACING_MODE) t.spacing_mode = doc_shifted(t.spacing_mode);
    if (tag == TEXT_TAG_RUN_SPACING_MODE && t.runs && r.text.run >= 0 &&
        r.text.run < std::min(t.run_count, t.run_capacity))
        t.runs[r.text.run].spacing_mode = doc_shifted(t.runs[r.text.run].spacing_mode);
    if (tag == TEXT_TAG_TEXT && version_number(r.doc) < 5) {
        remove_tabs(obj);
        text_count_lines(obj);
    }
    return true;
}

bool is_symbol(const DocObject* obj)
{
    return obj && (obj->type == OBJ_LOGO || obj->type == OBJ_VECTOR);
}

// The document's records that are more than a stored value: view flags,
// the sheet's colour, texts and inner streams. False for a tag that is none
// of them.
bool take_document_record(DocReader& r, uint32_t tag, uint32_t count)
{
    DocContext* doc = r.doc;
    int32_t i = 0;
    switch (tag) {
    case TAG_VIEW_SMOOTH:
        set_view_bits(r, tag, count, VIEW_SMOOTH, false);
        return true;
    case TAG_VIEW_GRID:
        set_view_bits(r, tag, count, VIEW_GRID, false);
        return true;
    case TAG_VIEW_SNAP:
        set_view_bits(r, tag, count, VIEW_SNAP, false);
        return true;
    case TAG_VIEW_GUIDES:
        set_view_bits(r, tag, count, VIEW_GUIDES | VIEW_GUIDES_LOCKED | VIEW_GUIDES_MAGNETIC, true);
        return true;
    case TAG_VIEW_DIMENSIONS:
        set_view_bits(r, tag, count, VIEW_DIMENSIONS, true);
        return true;
    case TAG_SHEET_COLOUR:
        if (int_value(r, tag, count, &i) && !r.peeking() && doc->sheet_object) {
            doc->sheet_object->color = uint32_t(i);
            col_rgb_to_cmyk(&i, &doc->sheet_object->color_spec);
        }
        return true;
    case TAG_REMARKS:
        take_text_buffer(r, tag, count, &doc->info_note, DOC_TEXT_LEN);
        return true;
    case TAG_PREVIEW:
        take_preview(r, tag, count);
        return true;
    case TAG_GUIDES:
        take_sized_stream(r, tag, count, guide_list_read_block);
        return true;
    case TAG_MEASUREMENTS:
        take_stream(r, tag, count, meas_doc_read);
        return true;
    default:
        break;
    }
    if (tag >= TAG_INFO_TEXT && tag < TAG_INFO_TEXT + DOC_INFO_TEXTS) {
        take_text_buffer(r, tag, count, &doc->info_texts[tag - TAG_INFO_TEXT], DOC_INFO_TEXT_LEN);
        return true;
    }
    return false;
}

// The module data blocks of the document and of objects, and their owner
// and size records. False for a tag that is none of them.
bool take_module_record(DocReader& r, uint32_t tag, uint32_t count)
{
    switch (tag) {
    case TAG_DOC_MODULE_OWNER:
    case TAG_OBJ_MODULE_OWNER:
        r.module_owner = 0;
        int_value(r, tag, count, &r.module_owner);
        return true;
    case TAG_DOC_MODULE_SIZE:
    case TAG_OBJ_MODULE_SIZE:
        r.module_size = 0;
        int_value(r, tag, count, &r.module_size);
        return true;
    case TAG_DOC_MODULE_DATA:
        if (r.peeking())
            drop(r, tag, count);
        else
            doc_read_module_data(&r, &r.doc->module_data, count);
        return true;
    case TAG_OBJ_MODULE_DATA:
        doc_read_module_data(&r, &r.obj->module_data, count);
        return true;
    default:
        return false;
    }
}

// An object's records that are more than a stored value: its colour, the
// corner angle of its contour, a plug-in object's owner. False for a tag
// that is none of them.
bool take_object_record(DocReader& r, uint32_t tag, uint32_t count)
{
    DocObject* obj = r.obj;
    int32_t i = 0;
    switch (tag) {
    case TAG_OBJ_COLOUR:
        if (int_value(r, tag, count, &i)) obj->color = uint32_t(col_rgb_to_spec(i & 0xFFFFFF, &obj->color_spec));
        return true;
    case TAG_OBJ_CONTOUR_ANGLE:
        if (int_value(r, tag, count, &i)) {
            float f = 0;
            std::memcpy(&f, &i, sizeof f);
            if (std::isfinite(f)) obj->contour_corner_angle = int32_t(std::lround(std::clamp(f, -1e9f, 1e9f)));
        }
        return true;
    case TAG_PLUGIN_OWNER:
        if (int_value(r, tag, count, &i) && obj->type == OBJ_PLUGIN) {
            obj->tail.plug.module_id = i;
            obj->tail.plug.subscription = plugin_find_subscription(i);
        }
        return true;
    default:
        return false;
    }
}

// The reference box of symbols and point data: its size records, the
// bounds of the embedded point file's header and the 16-bit box of
// earlier versions. False for a tag that is none of them.
bool take_symbol_box(DocReader& r, uint32_t tag, uint32_t count)
{
    DocObject* obj = r.obj;
    int32_t i = 0;
    double d = 0;
    float f = 0;
    switch (tag) {
    case TAG_LOGO_REF_WIDTH:
    case TAG_VECTOR_REF_WIDTH:
        if (double_value(r, tag, count, &d) && is_symbol(obj)) obj->tail.sym.orig_width = obj->tail.sym.src_box[2] = d;
        return true;
    case TAG_LOGO_REF_HEIGHT:
    case TAG_VECTOR_REF_HEIGHT:
        if (double_value(r, tag, count, &d) && is_symbol(obj)) obj->tail.sym.orig_height = obj->tail.sym.src_box[3] = d;
        return true;
    case TAG_POINTS_MIN_X:
    case TAG_POINTS_MIN_Y:
    case TAG_POINTS_MAX_X:
    case TAG_POINTS_MAX_Y: {
        if (!float_value(r, tag, count, &f)) return true;
        LgoHeader* h = doc_point_header();
        const int k = int(tag - TAG_POINTS_MIN_X);
        float* bound[4] = {&h->min_x, &h->min_y, &h->max_x, &h->max_y};
        *bound[k] = f;
        if (is_symbol(obj)) obj->tail.sym.src_box[k] = f;
        return true;
    }
    case TAG_OLD_BOX_MIN_X:
    case TAG_OLD_BOX_MIN_Y:
    case TAG_OLD_BOX_MAX_X:
    case TAG_OLD_BOX_MAX_Y:
        if (int_value(r, tag, count, &i) && is_symbol(obj))
            obj->tail.sym.src_box[tag - TAG_OLD_BOX_MIN_X] = double(int16_t(uint16_t(i & 0xFFFF)));
        return true;
    default:
        return false;
    }
}

// The point data of an object: the header records of its embedded point
// file, the file itself and the outline container. False for a tag that is
// none of them.
bool take_point_record(DocReader& r, uint32_t tag, uint32_t count)
{
    DocObject* obj = r.obj;
    int32_t i = 0;
    switch (tag) {
    case TAG_POINT_INDEX:
        if (int_value(r, tag, count, &i)) doc_point_set_index(i);
        return true;
    case TAG_POINTS_COUNT:
        if (int_value(r, tag, count, &i)) doc_point_header()->point_count = i;
        return true;
    case TAG_POINTS_PATHS:
        if (int_value(r, tag, count, &i)) doc_point_header()->path_count = uint16_t(i & 0xFFFF);
        return true;
    case TAG_EMBEDDED_POINTS:
        r.hooks->embedded_points(r, obj, count);
        return true;
    case TAG_POINT_STREAM:
        if (obj->type != OBJ_VECTOR)
            drop(r, tag, count);
        else if (r.hooks->point_stream(r, obj, count))
            obj->flags |= OBJF_OUTLINE;
        else if (!r.abort)
            ++r.lost_geometry;
        return true;
    default:
        return false;
    }
}

// The records that are more than a stored value, each taken by the stage
// of its kind. False for a tag that is none of them.
bool take_special(DocReader& r, uint32_t tag, uint32_t count)
{
    return take_document_record(r, tag, count) || take_module_record(r, tag, count) ||
           take_object_record(r, tag, count) || take_symbol_box(r, tag, count) || take_point_record(r, tag, count);
}

void unknown(DocReader& r, uint32_t tag, uint32_t count)
{
    if (r.hooks->skip(r, tag, count)) return;
    if (r.flags & DOC_READ_SILENT) {
        r.fail("a record that cannot be stepped over");
        return;
    }
    char go_on[256] = "", cancel[256] = "";
    sys_load_string(STR_GO_ON, go_on);
    sys_load_string(STR_CANCEL, cancel);
    if (dlg_ask(go_on, cancel, nullptr, "tag not read %x %d", tag, r.records) != 0)
        r.fail("stopped at a record that cannot be stepped over");
}

bool needs_object(uint32_t tag)
{
    const int g = doc_tag_group(tag);
    return g >= TAG_GROUP_PLUGIN && g <= TAG_GROUP_OBJECT;
}

// Kept out of the record loop, which takes most records itself
// (take_common).
[[gnu::noinline]] void take_record(DocReader& r, uint32_t tag, uint32_t count)
{
    switch (tag) {
    case TAG_BLOCK_BEGIN:
        r.hooks->block_begin(r);
        return;
    case TAG_BLOCK_END:
        end_block(r);
        return;
    case TAG_OBJECT_TYPE:
        begin_object(r, tag, count);
        return;
    default:
        break;
    }
    if (needs_object(tag) && !r.obj) {
        drop(r, tag, count);
        return;
    }
    if (r.obj && r.obj->type == OBJ_TEXT && text_tag_maybe(tag) && text_record(r, tag, count)) return;
    if (const DocField* f = doc_field(tag)) {
        take_field(r, *f, tag, count);
        if (!r.abort) after_field(r, tag);
        return;
    }
    if (take_special(r, tag, count)) return;
    if (doc_tag_dropped(tag) || tag == TAG_VERSION_PREVIOUS) {
        drop(r, tag, count);
        return;
    }
    unknown(r, tag, count);
}

// The records most of a document of the current form is made of, where
// their bytes lie in the input buffer: a text's records and the plain
// fields. False, with nothing read, for any other (take_record takes it).
inline bool take_common(DocReader& r, uint32_t tag, uint32_t count)
{
    const DocObject* obj = r.obj;
    if (obj && obj->type == OBJ_TEXT && text_tag_maybe(tag) && text_record(r, tag, count)) return true;
    const DocField* f = doc_field(tag);
    if (!f) return false;
    void* base = row_base(r, *f);
    if (!base || ((f->flags & DOCF_NOT_PEEK) && r.peeking())) return false;
    if (!take_field_in_place(r, *f, static_cast<char*>(base) + f->offset, doc_tag_type(tag), count)) return false;
    after_field(r, tag);
    return true;
}

// The loop over the records; for the current form (`current`) its own
// hooks are called directly, as they are most of the reading.
template <bool current>
void record_loop(DocReader& r)
{
    while (!(current ? end_of_data_current(r) : r.hooks->end_of_data(r)) && !r.abort && !r.stop) {
        uint32_t tag = 0, count = 0;
        const int rc = current ? read_tag_current(r, &tag, &count) : r.hooks->read_tag(r, &tag, &count);
        if (rc < 0) {
            r.fail(r.blocks_done < r.blocks ? "the file ends before its last block" : "a record cannot be read");
            break;
        }
        if (rc > 0) continue;
        ++r.records;
        if (current && take_common(r, tag, count)) continue;
        take_record(r, tag, count);
    }
}

void read_records(DocReader& r)
{
    if (r.hooks == &doc_hooks_current)
        record_loop<true>(r);
    else
        record_loop<false>(r);
}

// ---------------------------------------------------------------- after reading

// The walks after reading. Each object tends to lie on a page of its own,
// and a walk along the list waits for every page in turn, which is slow.
// The reading frees no object (as its ObjFindIndex requires) and notes each
// one it appends, so until an object is freed r.listed is the list: the
// passes that leave the list as it is go along the array, whose objects
// can be fetched side by side. A walk along the list fetches the objects a
// few steps ahead from the array; a stale entry costs a useless fetch.
class Ahead {
  public:
    explicit Ahead(const std::vector<DocObject*>& listed) : listed_(listed)
    {
        for (size_t i = 0; i < DISTANCE; ++i) fetch(i);
    }
    // Called once per object visited.
    void step() { fetch(at_++ + DISTANCE); }

  private:
    static constexpr size_t DISTANCE = 12;
    void fetch(size_t i) const
    {
        if (i >= listed_.size()) return;
        const char* o = reinterpret_cast<const char*>(listed_[i]);
        __builtin_prefetch(o);
        __builtin_prefetch(o + 64);
    }
    const std::vector<DocObject*>& listed_;
    size_t at_ = 0;
};

// An object of a broken pair is read unpaired: no pair flag stays, and a
// partner, which only its master showed, shows itself.
void unpair(DocObject* o)
{
    if (o->flags & OBJF_PAIR_PARTNER) o->flags &= ~uint32_t(OBJF_HIDDEN);
    o->flags &= ~uint32_t(OBJF_PAIR_MASTER | OBJF_PAIR_PARTNER);
}

// Under the reading's ObjFindIndex, obj_find answers from its table: the
// first object of each id. Linking frees nothing.
//
// A pair is linked only where both sides carry the flags of their side
// and name each other (obj_pair_matches): a master linked to any object
// of its partner id, or a partner linked to two masters, would leave a
// pointer to an object freed with the other side. The objects of a broken
// pair are read unpaired (unpair).
void link_pairs(DocReader& r)
{
    DocContext* doc = r.doc;
    for (DocObject* o : r.listed) {
        if (!(o->flags & OBJF_PAIR_MASTER)) continue;
        DocObject* p = obj_find(doc, o->partner_id);
        if (p && !p->partner && obj_pair_matches(o, p)) {
            o->partner = p;
            p->partner = o;
            obj_recompute(doc, o);
            obj_recompute(doc, p);
        } else {
            unpair(o);
            obj_recompute(doc, o);
            ++r.broken_pairs;
        }
    }
    for (DocObject* o : r.listed) {
        if (!(o->flags & OBJF_PAIR_PARTNER) || o->partner) continue;
        unpair(o);
        ++r.broken_pairs;
        if (o->type != OBJ_GROUP) obj_recompute(doc, o);
    }
}

// Each group and then its members get their frames (as
// grp_update_members computes them), then the deferred members that are
// in no group.
void link_groups(DocReader& r)
{
    DocContext* doc = r.doc;
    // Only members belong to a group. A group id left on another object
    // (a damaged file) would thread it into the group's member chain,
    // which is also the selection chain, and freeing it would leave the
    // group holding a freed object.
    for (DocObject* o : r.listed)
        if (!(o->flags & OBJF_MEMBER)) o->group_id = 0;
    grp_link_listed(doc, r.listed);
    // Groups sharing an id (a damaged file): the first in the list keeps
    // the members. A chain held by two groups would be freed twice.
    std::unordered_set<int32_t> group_ids;
    for (DocObject* o : r.listed) {
        if (o->type != OBJ_GROUP || group_ids.insert(o->id).second) continue;
        o->tail.group.first_member = o->tail.group.last_member = nullptr;
        o->tail.group.member_count = 0;
    }
    std::vector<DocObject*> done;
    done.reserve(r.deferred.size());
    for (DocObject* o : r.listed) {
        if (o->type != OBJ_GROUP) continue;
        obj_recompute(doc, o);
        for (DocObject* m = o->tail.group.first_member; m; m = m->chain_next) {
            obj_recompute(doc, m);
            done.push_back(m);
        }
    }
    complete_deferred(r, &done);
}

// Frees an object as the reader drops it; true when nothing went with it.
bool free_alone(DocContext* doc, DocObject* o)
{
    const int32_t before = doc->object_count;
    obj_unlink_free(doc, o, 0, 0);
    return doc->object_count == before - 1;
}

// Objects carrying each id (carried) and members naming each id as their
// group (named), from the array while it is the list.
void count_ids(DocContext* doc, const std::vector<DocObject*>* listed, IdTable<int32_t>& carried,
               IdTable<int32_t>& named)
{
    carried = IdTable<int32_t>(size_t(std::max(doc->object_count, 0)));
    named = IdTable<int32_t>();
    const auto take = [&](const DocObject* o) {
        ++carried.at(o->id);
        if (o->flags & OBJF_MEMBER) ++named.at(o->group_id);
    };
    if (listed) {
        for (const DocObject* o : *listed) take(o);
    } else {
        for (const DocObject* o = doc->first_object; o; o = o->next) take(o);
    }
}

bool is_orphan(const DocObject* o, IdTable<int32_t>& carried)
{
    const int32_t* group = carried.find(o->group_id);
    return (o->flags & OBJF_MEMBER) && (!group || *group == 0);
}

// Frees, in list order, every member whose group is not in the list, as if
// the list were searched anew from its start after each one: freeing may
// take other objects along, and members of a freed object become orphans
// too. The search goes on behind the freed object where a new one could
// find nothing before it: nothing else went, and its id is still carried
// by another object or named by no member. True when any object went.
bool drop_orphan_members(DocContext* doc, const std::vector<DocObject*>& listed)
{
    IdTable<int32_t> carried;
    IdTable<int32_t> named;
    count_ids(doc, &listed, carried, named);
    // Mostly there is none: the array tells so without a walk.
    bool any = false;
    for (const DocObject* o : listed) any = any || is_orphan(o, carried);
    if (!any) return false;
    for (DocObject* o = doc->first_object; o;) {
        if (!is_orphan(o, carried)) {
            o = o->next;
            continue;
        }
        DocObject* next = o->next;
        const int32_t id = o->id;
        if (free_alone(doc, o)) {
            int32_t* left = carried.find(id);
            if ((left && --*left > 0) || !named.find(id)) {
                o = next;
                continue;
            }
        }
        count_ids(doc, nullptr, carried, named);
        o = doc->first_object;
    }
    return true;
}

bool is_empty_group(const DocObject* o)
{
    return o->type == OBJ_GROUP && o->tail.group.member_count == 0;
}

// Frees, in list order, every group without members, as if the list were
// searched anew after each one. Freeing a group that is itself a member
// may empty the group it belonged to: then the search starts again.
// `listed` is null once it is no longer the list.
void drop_empty_groups(DocContext* doc, const std::vector<DocObject*>* listed)
{
    if (listed) {
        bool any = false;
        for (const DocObject* o : *listed) any = any || is_empty_group(o);
        if (!any) return;
    }
    for (DocObject* o = doc->first_object; o;) {
        if (!is_empty_group(o)) {
            o = o->next;
            continue;
        }
        DocObject* next = o->next;
        const bool member = (o->flags & OBJF_MEMBER) != 0;
        if (free_alone(doc, o) && !member) {
            o = next;
            continue;
        }
        o = doc->first_object;
    }
}

// True when any object went.
bool drop_orphans(DocReader& r)
{
    const bool dropped = drop_orphan_members(r.doc, r.listed);
    const int32_t before = r.doc->object_count;
    drop_empty_groups(r.doc, dropped ? nullptr : &r.listed);
    return dropped || r.doc->object_count != before;
}

void tell_modules(DocContext* doc, const std::vector<DocObject*>& listed)
{
    Ahead ahead(listed);
    for (DocObject* o = doc->first_object; o; o = o->next, ahead.step()) {
        if (o->type == OBJ_PLUGIN) {
            plugobj_loaded(doc, o);
            continue;
        }
        // A bitmap drawn from its preview offers to rebuild a stale one; a
        // document read without a window (a preview, a batch run) asks
        // nothing.
        if (o->type == OBJ_BITMAP && doc->window) bmp_check_preview(doc, o);
        DrawEventRecord rec{};
        rec.tag = MSGREC_DRAW_TAG;
        rec.size = int32_t(sizeof rec);
        rec.doc = doc;
        rec.obj = o;
        bus_broadcast(OBJ_MSG_LOADED, &rec, 0);
    }
}

// One report of the records the reading went on without, naming the file.
void report_losses(const DocReader& r)
{
    DamageList lost;
    lost.count(STR_LOST_GEOMETRY, r.lost_geometry);
    lost.count(STR_LOST_TEXT, r.lost_text_records);
    lost.part(STR_LOST_GUIDES, r.lost_guides);
    lost.part(STR_LOST_DIMENSIONS, r.lost_measurements);
    if (lost.empty()) return;
    log_printf("doc_read: %s is damaged: %s", r.name.c_str(), lost.text());
    if (!(r.flags & DOC_READ_SILENT)) dlg_message_damaged(r.name.c_str(), lost);
}

// The reading's index of objects by id serves the linking too: the ids
// are complete. It goes before any object is freed.
// Once per document: kept out of the record loop's function.
[[gnu::noinline]] void after_reading(DocReader& r, std::optional<ObjFindIndex>& ids)
{
    if (!ids) ids.emplace(r.doc);
    list_new_objects(r);
    link_pairs(r);
    link_groups(r);
    ids.reset();
    // The modules may change the list as they are told: they are told
    // along the list itself.
    if (drop_orphans(r)) r.listed.clear();
    tell_modules(r.doc, r.listed);
    if (r.broken_pairs) show(r, STR_UNREADABLE);
    report_losses(r);
}

// ---------------------------------------------------------------- recognising the form

bool starts_with(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The next header line of the exchange text, at most LINE_CHARS
// characters: a line ends at CR, LF or the end of the file, and the empty
// line between the CR and LF of a pair is none.
std::string read_line(ByteSource& in)
{
    std::string line;
    while (doc_text_line(in, line, size_t(LINE_CHARS)) && line.empty()) {
    }
    return line;
}

// The form of the file and whether it is older than this program: the
// form, or -1 after the file was reported as none of ours.
int recognise(DocReader& r, bool* older)
{
    DocInput& in = *r.in;
    *older = false;
    char magic[4] = {};
    const bool four = in.seek(0) && in.bytes(magic, sizeof magic);
    auto is = [&](const char* m) { return four && std::memcmp(magic, m, 4) == 0; };
    if (is(DOC_MAGIC_CURRENT)) {
        int32_t version = 0;
        if (in.le_i32(version)) *older = version < DOC_FORMAT_VERSION;
        return DOC_FORM_CURRENT;
    }
    if (is(DOC_MAGIC_OLDER) || is(DOC_MAGIC_BIG)) {
        uint16_t version = 0;
        if (is(DOC_MAGIC_BIG) ? in.be16(version) : in.le16(version)) *older = version < DOC_FORMAT_VERSION;
        return is(DOC_MAGIC_BIG) ? DOC_FORM_BIG : DOC_FORM_OLDER;
    }
    if (is(DOC_MAGIC_SCRAMBLED)) {
        char version[6] = {};
        *older = !in.bytes(version, sizeof version) || std::memcmp(version, DOC_SCRAMBLED_VERSION, 6) != 0;
        return DOC_FORM_SCRAMBLED;
    }
    // The header lines are read from the bytes the magic came from.
    if (!in.seek(0) || !starts_with(read_line(in), DOC_EXCHANGE_HEADER)) {
        r.why = "no document of this program";
        show(r, STR_NOT_OURS);
        return -1;
    }
    *older = !starts_with(read_line(in), DOC_EXCHANGE_VERSION);
    return DOC_FORM_TEXT;
}

// True when the user opens a document of an older version after all.
bool open_older()
{
    char open[256] = "", cancel[256] = "", text[256] = "";
    sys_load_string(STR_OPEN, open);
    sys_load_string(STR_CANCEL, cancel);
    sys_load_string(STR_OLDER, text);
    return dlg_ask(open, cancel, nullptr, "%s", text) == 0;
}

std::string name_of(const DocContext* doc)
{
    char path[XVT_PATH_MAX + SZ_FNAME + 2] = "";
    if (!doc->file.name[0] || !xvt_fsys_convert_fspec_to_str(&doc->file, path, sizeof path)) return doc->file.name;
    return path;
}

int read_named(FILE* file, DocContext* doc, int flags, const std::string& name)
{
    if (!file || !doc) return 0;
    doc->stored_preview = -1;
    DocInput in(fileno(file));
    DocReader r;
    r.doc = doc;
    r.flags = flags;
    r.name = name;
    r.in = &in;
    if (!in.ok()) {
        log_printf("doc_read: %s is no regular file", name.c_str());
        show(r, STR_UNREADABLE);
        return 0;
    }
    bool older = false;
    r.form = recognise(r, &older);
    if (r.form < 0) {
        log_printf("doc_read: %s: %s", name.c_str(), r.why.c_str());
        return 0;
    }
    r.hooks = r.form == DOC_FORM_CURRENT ? &doc_hooks_current : doc_form_hooks(r.form);
    if (!r.hooks) {
        log_printf("doc_read: %s is of a form that cannot be read (%d)", name.c_str(), r.form);
        show(r, STR_UNREADABLE);
        return 0;
    }
    r.big = r.form == DOC_FORM_BIG;
    r.sizes = r.big ? DOC_ELEM_BIG : DOC_ELEM_NATIVE;
    if (r.form == DOC_FORM_OLDER) r.sizes.size[ELEM_INT] = DOC_ELEM_INT_OLDER;
    if (older && !r.peeking() && !open_older()) return 0;

    sys_wait_cursor();
    std::optional<ObjFindIndex> ids;
    try {
        if (r.hooks->begin(r)) {
            ids.emplace(doc);
            r.ids = &*ids;
            read_records(r);
            r.ids = nullptr;
        }
    } catch (const std::bad_alloc&) {
        r.ids = nullptr;
        ids.reset();
        // Every buffer is bounded by the file; a file too large for the
        // memory left is abandoned like a damaged one.
        r.fail("not enough memory");
    }
    sys_normal_cursor();
    // Without the linking (a read that stops early) the deferred members
    // get their frames now.
    if (r.abort || r.peeking()) complete_deferred(r, nullptr);
    r.hooks->end(r);
    // The stream's own idea of its position follows the reader.
    std::fseek(file, long(in.position()), SEEK_SET);
    if (r.abort || r.peeking()) ids.reset();
    if (r.abort) {
        log_printf("doc_read: %s: %s (record %d)", name.c_str(), r.why.c_str(), r.records);
        show(r, STR_UNREADABLE);
        return 0;
    }
    if (!r.peeking()) {
        after_reading(r, ids);
        doc_set_modified(doc, 0);
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- public

int doc_read_module_data(DocReader* r, ModuleDataList** list, uint32_t count)
{
    if (!r || !list) return -1;
    const int32_t owner = r->module_owner;
    int64_t size = r->module_size;
    r->module_owner = r->module_size = 0;
    // A block never holds more than its record, nor its record more than
    // the file.
    size = std::min<int64_t>(size, count);
    if (r->in && !r->in->fits(count, 1)) {
        r->fail("a module data block is longer than the file");
        return -1;
    }
    int index = owner != 0 && size >= 0 ? module_data_add(list, owner) : -1;
    ModuleDataItem* item = index >= 0 ? &(*list)->items[index] : nullptr;
    if (item && size > 0 && module_data_alloc(item, int32_t(size)) != 0) {
        module_data_remove(*list, index);
        item = nullptr;
    }
    if (!item) {
        drop(*r, TAG_DOC_MODULE_DATA, count);
        return r->abort ? -1 : 0;
    }
    return values(*r, TAG_DOC_MODULE_DATA, count, item->data, uint32_t(size)) ? 0 : -1;
}

int doc_read(FILE* file, DocContext* doc, int flags)
{
    if (!doc) return 0;
    return read_named(file, doc, flags, name_of(doc));
}

bool doc_peek_file(const FILE_SPEC* spec, DocPeekResult* result)
{
    if (!spec || !result) return false;
    result->preview = -1;
    char path[XVT_PATH_MAX + SZ_FNAME + 2] = "";
    if (!xvt_fsys_convert_fspec_to_str(spec, path, sizeof path)) return false;
    FILE* file = os_fopen(path, "rb");
    if (!file) return false;
    DocContext* scratch = static_cast<DocContext*>(std::calloc(1, sizeof(DocContext)));
    if (!scratch) {
        std::fclose(file);
        return false;
    }
    scratch->stored_preview = -1;
    const bool with_preview = (result->flags & DOC_PEEK_PREVIEW) != 0;
    const int flags = DOC_READ_PEEK | DOC_READ_SILENT | (with_preview ? DOC_READ_PREVIEW : 0);
    const bool read = read_named(file, scratch, flags, path) == 1;
    const bool ok = read || doc_is_legacy_sign(path);
    if (ok) {
        result->page_width = scratch->page_width;
        result->page_height = scratch->page_height;
        if (with_preview) {
            result->preview = scratch->stored_preview;
            scratch->stored_preview = -1;
        }
    }
    if (scratch->stored_preview >= 0) bmp_free(scratch->stored_preview);
    std::free(scratch->info_note);
    for (char* t : scratch->info_texts) std::free(t);
    module_data_free_all(&scratch->module_data);
    std::free(scratch);
    std::fclose(file);
    return ok;
}
