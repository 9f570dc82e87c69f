// Document files: the reader's state and the hooks of the forms of the
// document, shared by the reader (docfile/docread.cpp) and the forms other
// than the current one (docfile/docforms.h). Not for other components.
//
// The reader recognises the form by the first bytes of the file, takes
// that form's hooks and runs one loop over the records; the hooks are what
// differs between the forms: how the header, a tag, a count, the elements
// of a payload and the inner streams are coded.
#pragma once

#include "docfile/docfile.h"
#include "docfile/doctag.h"
#include "platform/os/bytes.h"
#include "text/textstore.h"

#include <cstdint>
#include <string>
#include <vector>

struct DocContext;
struct DocObject;
class ObjFindIndex;

// Forms beside those of docfile/pointfile.h.
enum : int {
    DOC_FORM_TEXT = 3,       // exchange text
    DOC_FORM_SCRAMBLED = 4,  // exchange text, scrambled lines
};

// A byte source over a descriptor with a buffer of its own. The file's
// size is taken when it is made; reads never move the descriptor, so a
// reader of another component can be lent the descriptor at the source's
// position (lend) and the source goes on where that reader should have
// ended.
class DocInput final : public ByteSource {
  public:
    explicit DocInput(int fd);
    uint64_t remaining() const override;
    uint64_t position() const override { return pos_; }
    bool seek(uint64_t pos) override;
    uint64_t size() const { return size_; }
    // The descriptor positioned at the source's position, -1 on failure.
    int lend();
    // The next n bytes (at most a piece) where they lie in the buffer,
    // valid until the next read; the position moves past them. Null, with
    // nothing moved, when they are not all there or cannot be fetched: the
    // caller then reads them the ordinary way.
    const uint8_t* window(size_t n)
    {
        if (ok_ && pos_ >= buf_at_ && pos_ - buf_at_ + n <= buf_.size()) {
            const uint8_t* p = buf_.data() + size_t(pos_ - buf_at_);
            pos_ += n;
            return p;
        }
        return window_filled(n);
    }
    // The next n bytes where they lie in the buffer, without moving; null
    // when they are not all there. skip_peeked moves past k of them.
    const uint8_t* peek(size_t n) const
    {
        if (ok_ && pos_ >= buf_at_ && pos_ - buf_at_ + n <= buf_.size()) return buf_.data() + size_t(pos_ - buf_at_);
        return nullptr;
    }
    void skip_peeked(size_t k) { pos_ += k; }

  protected:
    bool read_raw(void* out, size_t n) override;

  private:
    // Fills the buffer from the position on; false when that fails.
    bool fill();
    // window() where the bytes are not in the buffer yet.
    const uint8_t* window_filled(size_t n);

    int fd_;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    std::vector<uint8_t> buf_;
    uint64_t buf_at_ = 0;  // file position of buf_[0]
};

struct DocReaderHooks;

struct DocReader {
    DocContext* doc = nullptr;
    int flags = 0;
    std::string name;  // the file, for messages
    int form = 0;      // DOC_FORM_...
    bool big = false;  // big-endian elements
    DocInput* in = nullptr;
    const DocReaderHooks* hooks = nullptr;
    DocElemSizes sizes = DOC_ELEM_NATIVE;
    void* form_state = nullptr;   // what a form keeps between its hooks
    ObjFindIndex* ids = nullptr;  // objects by id while the records are read
    // The objects of the list in order, noted as the blocks end. The
    // reading frees none, so after it this is the list until an object is
    // freed: the passes after reading go along it (docread.cpp).
    std::vector<DocObject*> listed;
    // Members whose frames wait for the linking of the groups: their group
    // computes them again then (docread.cpp).
    std::vector<DocObject*> deferred;

    int32_t blocks = 0;       // N of the header
    int32_t blocks_done = 0;  // block ends read
    std::vector<int32_t> table;

    DocObject* obj = nullptr;  // the object of the open block
    int32_t records = 0;
    bool abort = false;
    bool stop = false;
    std::string why;  // the first reason of an abort, for the log
    TextTagState text;
    int32_t module_owner = 0;  // of the next module data block
    int32_t module_size = 0;
    int broken_pairs = 0;  // pairs read unpaired
    // What the reading went on without: records that could not be read
    // (reported once after reading).
    int lost_geometry = 0;      // objects whose point data was not read
    int lost_text_records = 0;  // records of texts
    bool lost_guides = false;
    bool lost_measurements = false;

    bool peeking() const { return (flags & DOC_READ_PEEK) != 0; }
    // Sets abort with its first reason.
    void fail(const std::string& reason)
    {
        if (!abort) why = reason;
        abort = true;
    }
};

// The hooks of a form.
struct DocReaderHooks {
    // Reads what follows the magic and version (the block count and the
    // offset table); false when that cannot be kept.
    bool (*begin)(DocReader& r);
    void (*end)(DocReader& r);
    void (*block_begin)(DocReader& r);
    void (*block_end)(DocReader& r);
    bool (*end_of_data)(DocReader& r);
    // The next tag and, for element types other than 0, its count: 0; a
    // negative value on a read error; a positive value when a line held no
    // record.
    int (*read_tag)(DocReader& r, uint32_t* tag, uint32_t* count);
    // Reads the record's payload of `count` elements of the type into
    // `out` in memory form (int32_t for INT and LONG, double, int16_t,
    // char, DPoint, three int16_t, float, bytes): at most `room` elements,
    // the rest stepped over. False when the payload cannot be read.
    bool (*read_values)(DocReader& r, int type, uint32_t count, void* out, uint32_t room);
    // The embedded point file (0x9703) of `count` points into the object.
    void (*embedded_points)(DocReader& r, DocObject* obj, uint32_t count);
    // The point stream (0xD93F) of `count` bytes into the object; false
    // when no container could be read from it (the reader goes on behind
    // the record).
    bool (*point_stream)(DocReader& r, DocObject* obj, uint32_t count);
    // Steps over a record no one reads; false when it cannot.
    bool (*skip)(DocReader& r, uint32_t tag, uint32_t count);
    // An inner stream of `count` bytes (module data, preview, guides,
    // dimension lines, tab stops) as a descriptor positioned at its start,
    // for the readers of the owners: -1 when the form has none (the record
    // stores nothing), -2 when the stream is longer than the file. After
    // the owner's reader, `resume` puts the reader behind the stream.
    int (*lend_stream)(DocReader& r, uint32_t count, int64_t* end);
    bool (*resume)(DocReader& r, int64_t end);
    // A record of a text object's type group: a TEXT_TAG_ result of
    // text/textstore.h (TEXT_TAG_NOT_TEXT: no record of a text).
    int (*text_record)(DocReader& r, DocObject* obj, uint32_t tag, uint32_t count);
};

// The hooks of the current form.
extern const DocReaderHooks doc_hooks_current;

// The inner stream and the resumption behind it of the binary forms, whose
// streams lie in the file itself (lend_stream and resume above).
int doc_lend_file_stream(DocReader& r, uint32_t count, int64_t* end);
bool doc_resume_file_stream(DocReader& r, int64_t end);
