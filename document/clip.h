// The private clipboard: objects between documents in the "MOR1" format
// with the exchange file, the point editor's "MOR2" loops and plain text.
#pragma once

#include <cstdint>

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
};

int16_t clip_can_paste(DocContext* doc);
void clip_copy(DocContext* doc);
int16_t clip_paste(DocContext* doc);
void clip_measure_object(DocContext* doc, DocObject* obj, int64_t* size);
class ByteWriter;
void clip_write_object(DocContext* doc, DocObject* obj, void* stream, int32_t depth);
void clip_read_objects(DocContext* doc, ClipReader* reader, int32_t group_id);
void clip_invalidate();
void clip_copy_digitizer(DocContext* doc);
void clip_paste_digitizer(DocContext* doc);
void clip_copy_text(DocContext* doc);
void clip_paste_text(DocContext* doc);
void clip_convert_legacy_text(char* text);
