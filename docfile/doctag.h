// Document files: the container of the native document. A document is one
// stream of tagged records; this module fixes the header with its offset
// table, the 16-bit tag scheme, the element types and their sizes, and the
// layout of one record. What each tag means is docfile/doctable.h; the
// writer and the reader are docfile/docfile.h.
//
// Header of the current form (little-endian int32 each):
//
//   offset  size   field
//        0     4   magic "XWQQ" (0x51515758)
//        4     4   format version 257
//        8     4   block count N = objects + 1
//       12   4 N   file offset of the block-begin record of each block:
//                  block 0 the document, block i the i-th object
//
// The records of block 0 follow the table. A tag 0xGTNN is stored as an
// int32 whose upper half is zero: G the tag group (what the record belongs
// to), T the element type of the payload, NN the field number in the
// group. A record is the tag, then, when the element type has a size, an
// int32 count of elements and count x size bytes of payload. Strings count
// their characters, the zero and a pad byte up to an even count. A byte
// record (ELEM_BYTES) carries one inner stream whose length is the count.
// The embedded point file (0x9703) alone breaks the rule: its count is the
// number of 10-byte points, and the path records of the file follow them.
//
// Stream order: header; the document block (block begin, document records,
// block end); one block per object in the order of the object list, the
// object type record first. A reader of the current form stops after N
// block ends.
//
// Pure functions and constants; no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The first four bytes of the forms of the document.
constexpr char DOC_MAGIC_CURRENT[] = "XWQQ";    // int32 tags and counts, little-endian
constexpr char DOC_MAGIC_OLDER[] = "WWQQ";      // int16 tags and counts, little-endian
constexpr char DOC_MAGIC_BIG[] = "QQMM";        // int16 tags and counts, big-endian
constexpr char DOC_MAGIC_SCRAMBLED[] = "MOXB";  // the exchange text, each line scrambled
// Lines 1 and 2 of the exchange text form.
constexpr char DOC_EXCHANGE_HEADER[] = "; Morvek-Exchange-File";
constexpr char DOC_EXCHANGE_VERSION[] = "; Version-1.0";
// The version the writer writes; a lower one marks an older document.
constexpr int32_t DOC_FORMAT_VERSION = 257;
// Bytes of the header before the offset table.
constexpr int DOC_HEADER_FIXED = 12;
// Bytes of one entry of the offset table.
constexpr int DOC_TABLE_ENTRY = 4;

// Tag groups (bits 12-15 of a tag).
enum : int {
    TAG_GROUP_PLUGIN = 0x5,
    TAG_GROUP_DOCREF = 0x6,
    TAG_GROUP_GROUP = 0x7,
    TAG_GROUP_BITMAP = 0x8,
    TAG_GROUP_SYMBOL = 0x9,  // point-data objects and their point files
    TAG_GROUP_SHAPE = 0xA,   // sign frames
    TAG_GROUP_FONTSYMBOL = 0xB,
    TAG_GROUP_TEXT = 0xC,
    TAG_GROUP_OBJECT = 0xD,
    TAG_GROUP_DOC = 0xE,
    TAG_GROUP_BLOCK = 0xF,
};

// Element types (bits 8-11 of a tag).
enum : int {
    ELEM_NONE = 0,    // no count, no payload
    ELEM_INT = 1,     // int32 (int16 in the older form)
    ELEM_DOUBLE = 2,  // IEEE double
    ELEM_SHORT = 3,   // int16
    ELEM_STRING = 4,  // one 8-bit character
    ELEM_POINT = 5,   // DPoint {double y; double x}
    ELEM_LONG = 6,    // int32
    ELEM_SHORT3 = 7,  // three int16
    ELEM_FLOAT = 8,   // IEEE float
    ELEM_BYTES = 9,   // one raw byte of an inner stream
    ELEM_TYPE_COUNT = 10,
};

// The two block markers (element type 0).
constexpr uint32_t TAG_BLOCK_BEGIN = 0xF0FE;
constexpr uint32_t TAG_BLOCK_END = 0xF0FF;

// Parts of a tag, and a tag from its parts.
constexpr int doc_tag_group(uint32_t tag)
{
    return int((tag >> 12) & 0xF);
}
constexpr int doc_tag_type(uint32_t tag)
{
    return int((tag >> 8) & 0xF);
}
constexpr int doc_tag_field(uint32_t tag)
{
    return int(tag & 0xFF);
}
constexpr uint32_t doc_tag_make(int group, int type, int field)
{
    return (uint32_t(group & 0xF) << 12) | (uint32_t(type & 0xF) << 8) | uint32_t(field & 0xFF);
}

// Bytes of one element, indexed by element type. The native table serves
// the current and the older form (whose ELEM_INT is 2 bytes: a reader
// keeps its own copy with that entry changed), the big-endian table the
// "QQMM" form.
struct DocElemSizes {
    uint8_t size[ELEM_TYPE_COUNT];
};
constexpr DocElemSizes DOC_ELEM_NATIVE = {{0, 4, 8, 2, 1, 16, 4, 6, 4, 1}};
constexpr DocElemSizes DOC_ELEM_BIG = {{0, 2, 12, 2, 1, 24, 4, 6, 4, 1}};
// The ELEM_INT size of the older form.
constexpr uint8_t DOC_ELEM_INT_OLDER = 2;

// The size of one element of the type in the table; -1 for a type above
// 9, whose records have no known size and cannot be stepped over.
constexpr int doc_elem_size(const DocElemSizes& sizes, int type)
{
    return type >= 0 && type < ELEM_TYPE_COUNT ? sizes.size[type] : -1;
}

// The count of a string record of a text of `len` characters: the
// characters, the zero, and one pad byte where that makes the count odd.
constexpr uint32_t doc_string_count(size_t len)
{
    return uint32_t((len + 2) & ~size_t(1));
}

// The payload of an embedded point file (0x9703) of the current form:
// `count` points of 10 bytes, then one 40-byte record for each of the
// `paths` paths that the object's record 0x9115 counts, when the object's
// flag word has its float points (0x80); `count` points of 6 bytes and no
// path records otherwise.
constexpr uint64_t doc_embedded_points_bytes(bool float_points, uint32_t count, uint32_t paths)
{
    return float_points ? uint64_t(count) * 10 + uint64_t(paths) * 40 : uint64_t(count) * 6;
}

// The header of the current form: magic, version, block count and the
// offset table of block_count entries.
struct DocFileHeader {
    int32_t magic;        // DOC_MAGIC_CURRENT as a little-endian int32
    int32_t version;      // DOC_FORMAT_VERSION
    int32_t block_count;  // objects + 1
};
// The little-endian int32 of a four-character magic.
constexpr int32_t doc_magic_value(const char* m)
{
    return int32_t(uint32_t(uint8_t(m[0])) | uint32_t(uint8_t(m[1])) << 8 | uint32_t(uint8_t(m[2])) << 16 |
                   uint32_t(uint8_t(m[3])) << 24);
}
// The size of the header with its offset table.
constexpr int64_t doc_header_size(int32_t block_count)
{
    return DOC_HEADER_FIXED + int64_t(DOC_TABLE_ENTRY) * block_count;
}
