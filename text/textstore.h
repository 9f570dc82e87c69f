// Stored forms of a text object's data: the tagged records of a text in
// the native document. The whole run and line records that undo records
// keep are document/textrec.h.
//
// Document records (current form: int32 tag, int32 count of elements,
// count x element size bytes; the element type is the tag's bits 8-11;
// strings hold the text, its zero and a pad byte to an even count), in the
// order text_tags_write writes them: TEXT_TAG_FONT_NAME, TEXT_TAG_FONT_DIR,
// TEXT_TAG_TEXT (a text that is not empty), TEXT_TAG_SPACING_MODE,
// TEXT_TAG_SPACING, TEXT_TAG_SLANT, TEXT_TAG_LINE_SPACING, TEXT_TAG_HANCHOR,
// TEXT_TAG_VANCHOR, TEXT_TAG_ASCENT, TEXT_TAG_DESCENT, TEXT_TAG_TABS (a text
// with stops, text/texttabs.h); then for a text with runs TEXT_TAG_RUN_COUNT
// and per run the run tags in the order of text_run_tags, TEXT_TAG_LINE_COUNT
// and per line the line tags in the order of text_line_tags. The first tag
// of a run and of a line opens the next one on reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/textrec.h"

class ByteSource;
class ByteWriter;
struct DocObject;
struct TextAttr;
struct TextLine;

enum : uint32_t {
    TEXT_TAG_FONT_NAME = 0xD402,
    TEXT_TAG_FONT_DIR = 0xD43B,
    TEXT_TAG_TEXT = 0xC401,
    TEXT_TAG_SPACING_MODE = 0xC102,
    TEXT_TAG_SPACING = 0xC203,
    TEXT_TAG_SLANT = 0xC208,
    TEXT_TAG_LINE_SPACING = 0xC204,
    TEXT_TAG_HANCHOR = 0xD12A,
    TEXT_TAG_VANCHOR = 0xD12B,
    TEXT_TAG_ASCENT = 0xC21F,
    TEXT_TAG_DESCENT = 0xC220,
    TEXT_TAG_RUN_COUNT = 0xC109,
    TEXT_TAG_RUN_FONT = 0xC40A,  // opens the next run
    TEXT_TAG_RUN_SIZE = 0xC20B,
    TEXT_TAG_RUN_WIDTH = 0xC20C,
    TEXT_TAG_RUN_SPACING = 0xC20D,
    TEXT_TAG_RUN_SPACING_MODE = 0xC10E,
    TEXT_TAG_RUN_SLANT = 0xC20F,
    TEXT_TAG_RUN_RESERVED = 0xC210,
    TEXT_TAG_RUN_X_OFFSET = 0xC211,
    TEXT_TAG_RUN_Y_OFFSET = 0xC212,
    TEXT_TAG_RUN_COLOUR_VALUE = 0xC613,
    TEXT_TAG_RUN_COLOUR_NAME = 0xC414,
    TEXT_TAG_RUN_COLOUR_C = 0xC115,
    TEXT_TAG_RUN_COLOUR_M = 0xC116,
    TEXT_TAG_RUN_COLOUR_Y = 0xC117,
    TEXT_TAG_RUN_COLOUR_K = 0xC118,
    TEXT_TAG_RUN_START = 0xC119,
    TEXT_TAG_RUN_FONT_DIR = 0xC423,
    TEXT_TAG_RUN_COLOUR_MODEL = 0xC124,
    TEXT_TAG_RUN_COLOUR_VAL = 0xC125,
    TEXT_TAG_RUN_COLOUR_SOURCE = 0xC426,
    TEXT_TAG_LINE_COUNT = 0xC11A,
    TEXT_TAG_LINE_WIDTH = 0xC21B,  // opens the next line
    TEXT_TAG_LINE_SPACE = 0xC21C,
    TEXT_TAG_LINE_LEFT = 0xC61D,
    TEXT_TAG_LINE_CHARS = 0xC11E,
};

// The run and line tags in their written order.
extern const uint32_t text_run_tags[20];
extern const uint32_t text_line_tags[4];
// Characters of the colour-table name a document keeps of a run.
constexpr size_t TEXT_RUN_SOURCE_CHARS = 61;

// Writes a text object's records at the descriptor: 0, -10 not a text
// object, -30 when the write failed.
int text_tags_write(int fd, const DocObject* obj);
// The same records appended to a buffer: 0, -10 not a text object, -30 the
// tab stops could not be stored.
int text_tags_put(ByteWriter& w, const DocObject* obj);

// Where the records of one text being read have got to.
struct TextTagState {
    int32_t run = -1;   // the run the run tags fill
    int32_t line = -1;  // the line the line tags fill
};

// Results of text_tags_read.
enum : int {
    TEXT_TAG_TAKEN = 0,
    TEXT_TAG_NOT_TEXT = 1,       // not a tag of a text; nothing read
    TEXT_TAG_ERR_OBJECT = -10,   // not a text object; the payload was stepped over
    TEXT_TAG_ERR_DAMAGED = -20,  // a record that makes no sense (no value, a value not finite, a count the file
                                 // cannot hold, an array refused); stepped over, the text keeps what it had
    TEXT_TAG_ERR_SHORT = -30,    // the descriptor does not hold the payload
};

// Takes one record of a text's type group: the document reader has read
// its tag and count, the descriptor stands at the payload. The payload is
// consumed whatever it held, unless the result is TEXT_TAG_NOT_TEXT or
// TEXT_TAG_ERR_SHORT. After the text the line count is recounted; run and
// line counts make room for their records (a count the rest of the file
// cannot hold is damage).
int text_tags_read(int fd, DocObject* obj, TextTagState* state, uint32_t tag, uint32_t count);
// The same, the payload read from a byte source (its remaining bytes bound
// the counts).
int text_tags_take(ByteSource& in, DocObject* obj, TextTagState* state, uint32_t tag, uint32_t count);
// True for a tag that text_tags_take_bytes takes: a text's record other
// than its tab stops.
bool text_tag_plain(uint32_t tag);
// False for a tag that is certainly none of a text's records (inline, for
// a reader that asks for every record): the text's records are those of
// the text group and four of the object group.
constexpr bool text_tag_maybe(uint32_t tag)
{
    return (tag & 0xF000) == 0xC000 || tag == TEXT_TAG_FONT_NAME || tag == TEXT_TAG_FONT_DIR ||
           tag == TEXT_TAG_HANCHOR || tag == TEXT_TAG_VANCHOR;
}
// The same for such a record whose payload is already in memory: `bytes`
// holds its count x element-size bytes and can be read for at least 8;
// `left_after` is what the source holds behind them.
int text_tags_take_bytes(const uint8_t* bytes, uint64_t left_after, DocObject* obj, TextTagState* state, uint32_t tag,
                         uint32_t count);
