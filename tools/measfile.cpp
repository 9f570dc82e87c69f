// The stored form of the dimension lines: the document record 0xE92E and
// the undo entries of action 73 (the same body without tag and count).
//
// Block: tag, N (bytes after it), set version 1, reserved, then the list:
// L1 (bytes after it), list version 1, list flags, element count, the
// element records. Element record: L2 (bytes after it), then the fields
// in the order of write_fields. Strings are an int32 length and that many
// Windows-1252 bytes. Little-endian throughout.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/sysui.h"
#include "document/undo.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"
#include "tools/meas.h"
#include "tools/measset.h"
#include "document/doccontext.h"

namespace {

// Reads from a descriptor at its current position, within the file's
// size; the descriptor is left alone until `finish` puts it at the
// reader's position.
class FdReader : public ByteSource {
  public:
    explicit FdReader(int fd) : fd_(fd)
    {
        struct stat st;
        const off_t at = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
        if (at < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ok_ = false;
            return;
        }
        pos_ = uint64_t(at);
        size_ = uint64_t(st.st_size);
    }
    uint64_t remaining() const override { return pos_ < size_ ? size_ - pos_ : 0; }
    uint64_t position() const override { return pos_; }
    // Any position; reads beyond the end fail.
    bool seek(uint64_t pos) override
    {
        pos_ = pos;
        return ok_;
    }
    bool finish(uint64_t pos) { return fd_ >= 0 && ::lseek(fd_, off_t(pos), SEEK_SET) == off_t(pos); }

  protected:
    bool read_raw(void* out, size_t n) override
    {
        if (n > remaining() || os_read_at(fd_, out, n, (long long)pos_) != n) return false;
        pos_ += n;
        return true;
    }

  private:
    int fd_;
    uint64_t pos_ = 0;
    uint64_t size_ = 0;
};

// Reads one element record's fields within the record's end: a field or
// a string that would run past it damages the record.
struct RecordReader {
    ByteSource& f;
    uint64_t end;
    bool ok = true;

    bool room(uint64_t n)
    {
        if (ok && (f.position() > end || n > end - f.position())) ok = false;
        return ok;
    }
    void i32(int32_t& v)
    {
        if (room(4) && !f.le_i32(v)) ok = false;
    }
    void u32(uint32_t& v)
    {
        if (room(4) && !f.le32(v)) ok = false;
    }
    void f64(double& v)
    {
        if (room(8) && !f.le_f64(v)) ok = false;
    }
    // int32 n and n bytes; the value ends at the first zero byte.
    void str(std::string& v)
    {
        int32_t n = 0;
        i32(n);
        if (!ok) return;
        if (n < 0 || !room(uint64_t(n))) {
            ok = false;
            return;
        }
        std::string raw(size_t(n), '\0');
        if (n > 0 && !f.bytes(raw.data(), size_t(n))) {
            ok = false;
            return;
        }
        const size_t zero = raw.find('\0');
        v = zero == std::string::npos ? raw : raw.substr(0, zero);
    }
};

void put_str(ByteWriter& w, const std::string& s)
{
    w.le32(uint32_t(s.size()));
    w.bytes(s.data(), s.size());
}

// A length field: written as 0 here, patched by `close` with the bytes
// written after it.
size_t open_length(ByteWriter& w)
{
    const size_t at = w.size();
    w.le32(0);
    return at;
}
void close_length(ByteWriter& w, size_t at)
{
    w.patch_le32(at, uint32_t(w.size() - at - 4));
}

// Writes one element record's fields (the counterpart of RecordReader).
struct RecordWriter {
    ByteWriter& w;

    void i32(int32_t v) { w.le32(uint32_t(v)); }
    void u32(uint32_t v) { w.le32(v); }
    void f64(double v) { w.le_f64(v); }
    void str(const std::string& v) { put_str(w, v); }
};

// An element record's fields in file order, read or written by io; the
// digits go through `digits` (a reader decides on them by the version).
template <class Io, class E, class D>
void element_fields(Io& io, E& e, D& digits)
{
    io.i32(e.version);
    io.u32(e.flags);
    for (auto* v : {&e.textX, &e.textY, &e.textAngle, &e.angle}) io.f64(*v);
    for (auto* v : {&e.startObject, &e.endObject, &e.startPin, &e.endPin}) io.i32(*v);
    io.u32(e.binding);
    for (auto* v : {&e.reserved2, &e.reserved3, &e.reserved4}) io.i32(*v);
    io.u32(e.lineColor);
    io.f64(e.fontHeight);
    io.i32(e.reserved1);
    io.u32(e.textColor);
    io.str(e.fontName);
    io.str(e.text);
    for (auto* v : {&e.startX, &e.startY, &e.endX, &e.endY, &e.lineShift, &e.arrowHeight}) io.f64(*v);
    io.u32(e.gripColor);
    io.f64(e.textShiftX);
    io.f64(e.textShiftY);
    io.i32(e.reserved5);
    io.i32(digits);
    for (auto* v : {&e.reserved6, &e.reserved7, &e.reserved8, &e.reserved9}) io.i32(*v);
    for (auto* v : {&e.extensionOvershoot, &e.boundLineShift, &e.arrowWidth, &e.shiftFactor, &e.reserved10})
        io.f64(*v);
    for (auto& v : e.reservedText) io.str(v);
}

// The body of a set without dimension lines: set version, reserved, and
// the empty list (its length, version, flags and count).
void write_empty_body(ByteWriter& w)
{
    w.le32(uint32_t(MEAS_SET_VERSION));
    w.le32(0);
    const size_t len = open_length(w);
    w.le32(uint32_t(MEAS_LIST_VERSION));
    w.le32(0);
    w.le32(0);
    close_length(w, len);
}

// The body at the end of the undo file.
int write_undo_body(DocContext* doc, CMeasurements* set)
{
    ByteWriter w;
    set->Write(w);
    return undo_write_raw(doc, w.data().data(), int32_t(w.size())) < 0 ? -20 : 0;
}

}  // namespace

// ---------------------------------------------------------------- element

int CMeasurementElement::Write(ByteWriter& f)
{
    version = MEAS_ELEMENT_VERSION;
    const uint32_t kept = flags;
    flags &= ~uint32_t(MEAS_SELECTED);
    const size_t len = open_length(f);
    RecordWriter w{f};
    element_fields(w, *this, digits);
    close_length(f, len);
    flags = kept;
    return 0;
}

int CMeasurementElement::Read(ByteSource& f)
{
    int32_t length = 0;
    if (!f.le_i32(length) || length < 0 || !f.fits(uint64_t(length), 1)) return -20;
    const uint64_t end = f.position() + uint64_t(length);
    RecordReader r{f, end};
    int32_t stored_digits = digits;
    element_fields(r, *this, stored_digits);
    f.seek(end);
    if (!r.ok) return -20;
    if (version > 1) digits = stored_digits;
    if (arrowWidth < 1.0) arrowWidth = 2 * arrowHeight;
    if (version <= 2) {
        extensionOvershoot = 3.0;
        boundLineShift = 4.0;
    }
    // The transient bits mean nothing in a file.
    flags &= ~uint32_t(MEAS_SELECTED | MEAS_GEOMETRY_ONLY);
    return 0;
}

// ---------------------------------------------------------------- list

int CMeasurementsArray::Write(ByteWriter& f)
{
    version = MEAS_LIST_VERSION;
    const size_t len = open_length(f);
    f.le32(uint32_t(version));
    f.le32(flags & ~uint32_t(MEAS_ARRAY_NOT_OWNER));
    f.le32(uint32_t(items.size()));
    for (CMeasurementElement* e : items) e->Write(f);
    close_length(f, len);
    return 0;
}

int CMeasurementsArray::Read(ByteSource& f, CMeasurements* set)
{
    int32_t length = 0;
    if (!f.le_i32(length) || length < 0 || !f.fits(uint64_t(length), 1)) return -20;
    const uint64_t end = f.position() + uint64_t(length);
    int code = 0;
    int32_t stored_version = 0, count = 0;
    uint32_t stored_flags = 0;
    if (!f.le_i32(stored_version) || stored_version != MEAS_LIST_VERSION || !f.le32(stored_flags) || !f.le_i32(count)) {
        code = -20;
    } else {
        if (count > 0) Clear();
        for (int32_t i = 0; i < count; ++i) {
            CMeasurementElement* e = new CMeasurementElement(set);
            code = e->Read(f);
            if (code < 0) {
                delete e;
                break;
            }
            e->context = context;
            e->owner = set;
            items.push_back(e);
        }
    }
    f.seek(end);
    return code;
}

// ---------------------------------------------------------------- set

int CMeasurements::Write(ByteWriter& f)
{
    version = MEAS_SET_VERSION;
    f.le32(uint32_t(version));
    f.le32(uint32_t(reserved));
    return list->Write(f);
}

int CMeasurements::Read(ByteSource& f)
{
    if (!f.le_i32(version) || !f.le_i32(reserved)) return -20;
    // A new list for the set's window; the old one goes with its
    // elements, and the selection that pointed into it is emptied.
    DeselectAll();
    editElement = nullptr;
    delete list;
    list = new CMeasurementsArray(0);
    list->context = context;
    return list->Read(f, this);
}

// ---------------------------------------------------------------- document record

int meas_doc_write(int fd, DocContext* doc, uint32_t tag)
{
    if (!doc) return -10;
    CMeasurements* set = doc->measurements;
    // The record is always written: a window without a set writes the
    // body of an empty one.
    ByteWriter w;
    w.le32(tag);
    const size_t count = open_length(w);
    if (set && set->list) {
        set->Write(w);
    } else {
        write_empty_body(w);
    }
    close_length(w, count);
    return os_write_full(fd, w.data().data(), w.size()) ? 0 : -20;
}

int meas_doc_read(int fd, DocContext* doc)
{
    if (!doc) return -10;
    const int made = meas_doc_create(doc);
    if (made < 0) return made;
    CMeasurements* set = doc->measurements;
    FdReader f(fd);
    if (!f.ok()) return -20;
    const uint64_t start = f.position();
    const int code = set->Read(f);
    f.finish(code < 0 ? start : f.position());
    return code < 0 ? code : 0;
}

// ---------------------------------------------------------------- undo

int meas_undo_begin(DocContext* doc)
{
    if (!doc || !doc->measurements) return -10;
    sys_wait_cursor();
    int code = -20;
    if (undo_push(doc, MEAS_UNDO_ACTION, meas_undo_restore) >= 0 && undo_mark(doc, 1) >= 0)
        code = write_undo_body(doc, doc->measurements);
    sys_normal_cursor();
    return code;
}

int meas_undo_end(DocContext* doc)
{
    if (!doc || !doc->measurements) return -10;
    if (undo_mark(doc, 2) < 0) return -20;
    return write_undo_body(doc, doc->measurements);
}

int16_t meas_undo_restore(DocContext* doc, UndoEntry*, int mode)
{
    if (!doc || !doc->measurements || !doc->undo) return 0;
    CMeasurements* set = doc->measurements;
    undo_seek(doc, mode == UNDO_MODE_UNDO ? 1 : 2);
    for (CMeasurementElement* e : set->list->items) {
        e->flags |= MEAS_GEOMETRY_ONLY;
        e->Invalidate(1);
        e->flags &= ~uint32_t(MEAS_GEOMETRY_ONLY);
    }
    FdReader f(doc->undo->fd);
    const int code = f.ok() ? set->Read(f) : -20;
    f.finish(f.position());
    for (CMeasurementElement* e : set->list->items) e->Invalidate(4);
    return code < 0 ? 0 : 1;
}
