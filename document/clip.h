// The private clipboard: objects between documents in the "MOR1" format
// with the exchange file, the point editor's "MOR2" loops and plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteSource;
class ByteWriter;
struct DocContext;
struct DocObject;

constexpr int CLIP_BLOCK_SIZE = 1010;
constexpr int CLIP_PAGE_SIZE = 65536;
constexpr int CLIP_MOR2_SIZE = 56;

// State of the block reader of a paste.
struct ClipReader {
    int fd;  // exchange file, -1 when missing
    const uint8_t* data;
    int64_t offset;
    int64_t size;
    int first_block;
    double origin_x;
    double origin_y;
    DocContext* doc;
    int64_t file_next;  // where the next block's module data begin in the exchange file
};

// Whether Paste has something: in the point editor "MOR2" loops, in the
// in-place text editor text, elsewhere "MOR1" objects or text.
int16_t clip_can_paste(DocContext* doc);
// Copies the selected objects (groups with their members, pairs with their
// partners) as "MOR1" data and the exchange file. A clipboard that cannot
// be had is reported (string 2008).
void clip_copy(DocContext* doc);
// Pastes "MOR1" objects (checked first: data that do not fit together paste
// nothing and are reported), or the clipboard's text as a new text object
// through the text dialog. The pasted objects are selected and follow the
// pointer (insertion action 24). 1 when something was pasted.
int16_t clip_paste(DocContext* doc);
// Adds the bytes the object's blocks take (partner, object, members) to a
// running size, the 64 KB page rule included.
void clip_measure_object(DocContext* doc, DocObject* obj, int64_t* size);
// Writes the object's blocks into the clipboard data of a copy (`stream`,
// the copy's writer) and its extra data into the exchange file.
void clip_write_object(DocContext* doc, DocObject* obj, void* stream, int32_t depth);
// Creates objects from the reader's blocks (checked first) as members of
// the group id (0 for the top level).
void clip_read_objects(DocContext* doc, ClipReader* reader, int32_t group_id);
// Puts the end-of-data block on the clipboard: after all documents closed
// nothing of their session can be pasted.
void clip_invalidate();
// The point editor's loops ("MOR2"): the clipboard record here, the loops
// in the exchange file through the editor's slots. `write` puts the loops
// with selected points into the file and answers the points written;
// `paste` adds the file's loops to the editor's object. The point editor
// fills the slots at its start and empties them at its exit; while they
// are empty a copy writes nothing and a paste adds nothing.
struct ClipLoopHooks {
    int (*write)(DocContext* doc, const char* path);
    void (*paste)(DocContext* doc, const char* path);
};
void clip_set_loop_hooks(const ClipLoopHooks* hooks);
void clip_copy_digitizer(DocContext* doc);
void clip_paste_digitizer(DocContext* doc);
// The text floor's side of the clipboard: the run and line records of a
// text's block, the line count of a pasted text and the text dialog that
// makes the clipboard's text a new text object. The text floor fills the
// hooks at its start and empties them at its exit; while they are empty
// texts are copied without runs and lines, a block with runs does not fit
// and the clipboard's text pastes nothing.
struct ClipTextHooks {
    size_t run_size;   // bytes of one stored run
    size_t line_size;  // bytes of one stored line
    // Writes the text's runs and then its lines (run_count and line_count
    // records; a line without a record as zeros).
    void (*put_records)(ByteWriter& out, const DocObject* text);
    // Reads `runs` runs and `lines` lines into the text, which holds none:
    // false when a record does not fit or memory ran out (the text then
    // keeps none).
    bool (*take_records)(ByteSource& in, DocObject* text, int32_t runs, int32_t lines);
    // Recounts the lines after the text changed.
    void (*count_lines)(DocObject* text);
    // Gives the new text object (the current object) the text, in the
    // program's own character set, and runs the text dialog on it: 1 for
    // OK, 0 when the new object goes again.
    int16_t (*open_new)(DocContext* doc, DocObject* text, const char* own);
};
void clip_set_text_hooks(const ClipTextHooks* hooks);
// Puts text in the program's own character set on the clipboard as the
// desktop's text; a clipboard that cannot be had is reported.
void clip_put_text(const std::string& own);
// The clipboard's text in the program's own character set; empty when
// there is none (a clipboard that cannot be had is reported).
std::string clip_take_text();
// The 2.x program's character set into the program's own, in place.
void clip_convert_legacy_text(char* text);
