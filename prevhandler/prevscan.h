// The preview stored in a document file, as the file manager's thumbnailer
// reads it: a scan of the document's stream for the preview record, and
// our own decoding of the BMP file image it holds into an RGB picture.
// Nothing else of the document is read.
//
// Stored form, as the scan reads it (integers unsigned 32-bit
// little-endian): the magic "XWQQ", the version 257, the number n of the
// object offset table's entries and the table (4 x n bytes), then records
// to the end: a tag, a count when the tag's element type (bits 8 to 11) is
// not 0, and element size x count bytes of payload. The preview record
// (PREV_TAG_PREVIEW, element type 9) holds a BMP file image: "BM", the
// 14-byte file header, an information header of 40 or more bytes, for 1,
// 4 and 8 bits a colour table of 2^bits entries (blue, green, red, 0), then
// the pixel rows, each padded to 4 bytes, bottom-up (top-down for a
// negative height).
//
// The stream is outside input: every length, offset and size is checked
// against the stream's length and the record's before it is used. A
// record longer than the stream, a picture of no or huge size, or rows
// that do not fit give no preview, never a read outside the data.
//
// Any thread; the functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The container's constants (magic, version, element types and sizes,
// the block marks) are the document files' own (docfile/doctag.h), the
// preview's tag is TAG_PREVIEW (docfile/doctable.h).
// The largest picture decoded (pixels, and pixels a side): far beyond any
// stored preview (500 pixels on the longer side), and little enough for a
// file manager to thumbnail a hostile file.
constexpr int64_t PREV_MAX_PIXELS = int64_t(1) << 24;
constexpr int32_t PREV_MAX_SIDE = 16384;

// A readable, seekable stream. read answers the bytes read (fewer at the
// end); seek to an absolute position fails beyond the end; tell is the
// current position; length the whole stream's.
struct PrevStream {
    void* data;
    size_t (*read)(void* data, uint8_t* out, size_t size);
    bool (*seek)(void* data, uint64_t position);
    uint64_t (*tell)(void* data);
    uint64_t (*length)(void* data);
};

// A stream over bytes in memory (kept by the caller), and over an open
// file descriptor of a regular file (read with pread; its length taken
// when the stream is made).
struct PrevMemory {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};
PrevStream prev_stream_memory(PrevMemory* memory);
struct PrevFile {
    int fd;
    uint64_t size;
    uint64_t at;
};
// False when the descriptor is no regular file or its size cannot be had.
bool prev_stream_file(PrevFile* file, int fd, PrevStream* out);

// An RGB picture: 3 bytes a pixel (red, green, blue), rows top-down
// without padding.
struct PrevImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

// What the scan found.
enum PrevResult : int {
    PREV_FOUND = 1,         // *out holds the preview
    PREV_NONE = 0,          // a document, but no preview that can be shown
    PREV_NOT_DOCUMENT = -1  // no document of the program (magic, version, too short)
};

// The most records the scan reads. The writer puts the preview record into
// the document block, the first block, behind some forty records of page,
// view, sheet and texts and three records per module data block of the
// document; no object block holds one. So the scan ends at the document
// block's end, and after this many records, whichever comes first: a file
// of any size is scanned in a few milliseconds.
constexpr int PREV_SCAN_RECORDS = 4096;

// Whether the document reader reads the stream whole: every block the
// header counts is there to its end, each record with all of its payload
// (an embedded point file's as the reader measures it). A document cut
// short, or whose records cannot be stepped over, is not. The walk reads
// the records' tags and steps over their payloads.
bool prev_document_whole(PrevStream* s);
// Scans the document block from the stream's start for the first preview
// record that decodes (see PREV_SCAN_RECORDS for where it looks). Preview
// records are read up to the bytes of one largest picture in all.
PrevResult prev_read_preview(PrevStream* s, PrevImage* out);
// Skips the payload of the record just read (its tag and count): true
// when the element type has a size and the stream holds the payload.
bool prev_skip_record(PrevStream* s, uint32_t tag, uint32_t count);
// Reads the object offset table's count and moves past its entries: false
// when the count is short or the entries run past the stream's end.
bool prev_read_offset_table(PrevStream* s);
// Reads a preview record's payload of `length` bytes and decodes it; the
// stream is left after the record in every case (at its end when the
// record is longer than the stream).
bool prev_read_bitmap(PrevStream* s, uint32_t length, PrevImage* out);
// Decodes a BMP file image held in memory into an RGB picture; false when
// it is not one of the forms above or does not fit its length.
bool prev_decode_bmp(const uint8_t* bmp, size_t length, PrevImage* out);
// The colour table of an image of up to 8 bits: `count` entries from the
// table at `table` (4 bytes each, blue, green, red, unused) as RGB triples
// into out (3 x count bytes). False when the table does not fit in
// `room` bytes.
bool prev_make_palette(const uint8_t* table, size_t room, int count, uint8_t* out);
