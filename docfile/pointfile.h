// Object point files: how the point files of point-data objects (layout
// 0x400 of exchange/logo.h, one per point-file reference, in the temporary
// directory) travel through documents (the embedded point file of record
// 0x9703 and the point stream of record 0xD93F), through undo and
// clipboard streams, and how a point file of the geometry code (layout
// 0x200) becomes an object's point file. The services around temporary
// files are core/workfile.h.
//
// Embedded point file (0x9703): the record's count is the number of
// points; its payload is that many 10-byte points {int16 code, float x,
// float y} and then one path record per path, the number of paths coming
// from record 0x9115 before it. The current form stores path records as
// the 40-byte index entries of the point file; the 16-bit forms ("WWQQ",
// and "QQMM" in big-endian order) as 32 bytes {int16, int16, int32 count,
// int32 offset, int16, four floats, int16}. Objects without
// OBJF_FLOATPOINTS store instead 6-byte points {int16 code, x, y} in
// 1/40 mm and no path records; they are converted to millimetres starting
// at 0, 0. The exchange text forms give one line per point (tag 0x9018,
// values "%d %f %f") and per path (tag 0x9019, ten values).
//
// The document reader and writer share one point-file header (module
// data): the reader puts the values of records 0x9811 to 0x9115 and the
// index of record 0xD119 there before 0x9703 arrives.
//
// Names: a symbol's file is named by the object's name, which documents and
// the clipboard carry; a name that is not a plain file name (a separator,
// "..", or an absolute path) is refused and nothing is opened.
//
// User-interface thread only.
#pragma once

#include "core/workfile.h"
#include "exchange/logo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class ByteSource;
struct DocObject;

// Forms of the document stream.
enum : int {
    DOC_FORM_CURRENT = 0,  // "XWQQ", little-endian
    DOC_FORM_OLDER = 1,    // "WWQQ", 16-bit tags, little-endian
    DOC_FORM_BIG = 2,      // "QQMM", 16-bit tags, big-endian
};

// Results of the point-file services beside 0.
enum : int {
    DOCPT_ERR_LINE_POINT = -1,  // text form: a point line is missing or wrong
    DOCPT_ERR_LINE_PATH = -2,   // text form: a path line is missing or wrong
    DOCPT_ERR_SHORT = -3,       // the data end before what the counts claim
    DOCPT_ERR_FORMAT = -4,      // no point file of layout 0x400
    DOCPT_ERR_FILE = -5,        // a file cannot be opened or made
    DOCPT_ERR_WRITE = -6,       // a write failed
    DOCPT_ERR_ARG = -10,        // a missing argument or record, or a name refused
};

// The shared point-file header: bounds, point count and path count of the
// records 0x9811 to 0x9115 (reading) or of the file written (writing).
LgoHeader* doc_point_header();
// The point-file index of record 0xD119 (0 until one says otherwise).
int32_t doc_point_index();
void doc_point_set_index(int32_t index);
// Clears the header and the index (at every object block).
void doc_point_reset();

// A source of the record lines of the exchange text forms.
class DocTextLines {
  public:
    virtual ~DocTextLines() = default;
    // The next record line (comments and empty lines skipped); false at the
    // end of the data.
    virtual bool next(std::string* line) = 0;
};

// The 0x9703 readers: the payload of `count` points (native form, from
// `in` at its position) or the point and path lines (text form) become a
// new temporary point file hung at the object's reference of the current
// index (deleted when the index is out of range). 0, or a DOCPT_ERR_ code:
// the temporary file is then deleted and the object keeps no file there.
int doc_read_point_file(DocObject* obj, ByteSource& in, int form, int32_t count);
int doc_read_point_file_text(DocObject* obj, DocTextLines& lines, int32_t count);
// The 0xD93F readers: an outline container of `count` bytes (native, from
// the descriptor's position) or in the exchange layout becomes the
// object's container; several layers refuse colour changes (OPM_COLOR).
// The caller sets OBJF_OUTLINE after success. 0 or DOCPT_ERR_ARG.
int doc_read_point_stream(DocObject* obj, int fd, int64_t count);
// The same from the record's `count` bytes in memory.
int doc_read_point_stream_bytes(DocObject* obj, const uint8_t* data, size_t count);
int doc_read_point_stream_text(DocObject* obj, int fd);

// Copies the point file (layout 0x400) that begins at the source's
// position to the destination's position, moving every offset by the
// distance; both descriptors are left behind what was copied. 0, or a
// DOCPT_ERR_ code.
int doc_copy_point_file(int source, int destination);
// The point data of one reference of an object into or out of an undo or
// clipboard stream at the descriptor's position: its outline container
// (OBJF_OUTLINE) or its point file (a symbol's file in the symbol
// directory). A point file that is missing goes as an empty one. Loading
// writes into the existing file. 0, or a DOCPT_ERR_ code.
int doc_save_object_points(DocObject* obj, int fd, int ref);
int doc_load_object_points(DocObject* obj, int fd, int ref);
// Converts a point file of layout 0x200 into the object's point file
// (a symbol's file, reference 0's file, or a new temporary file that
// reference 0 then names), points relative to the object's position; the
// object takes size, reference size and box from it. True on success.
bool doc_adopt_point_file(DocObject* obj, const char* path);
