// The container files of the allied sign-making system: a 2848-byte header
// (a text page, counts, dates and a directory of 256 named entries) and the
// entries' data in 32-byte blocks. Fonts (".IK"), their companions (".DK")
// and the library container "POMREL.DK" are such containers.
//
// Stored form (little-endian): header text page at 0..255; u16 next free
// block at 256, flags 258, live type-0 entries 260, state 262, kind marker
// 264, write counter 266; creation date at 268 and last-write date at 278
// (ten characters each); directory at 288: 256 slots of five u16 words
// (RAD-50 name word 0 (0xFFFF = free slot), name word 1, type with its bytes
// swapped, start block (0 ends the used slots), length in words). An
// entry's data lies at start block x 32 and fills (length + 15) / 16 blocks.
//
// The program opens containers read-only; every start block and length is
// checked against the file before a read, so a lying entry gives a status.
// The writer (dk_create, dk_write_entry, dk_delete_entry, dk_write_header)
// works on a copy in memory and saves it through a temporary file and a
// rename; it serves the tests and the converter's fixtures.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int DK_HEADER_SIZE = 2848;
constexpr int DK_BLOCK_SIZE = 32;
constexpr int DK_SLOTS = 256;
constexpr int DK_DIR_OFFSET = 288;
constexpr int DK_FIRST_DATA_BLOCK = 89;
constexpr uint16_t DK_FREE_SLOT = 0xFFFF;
constexpr int DK_OFF_NEXT_BLOCK = 256;
constexpr int DK_OFF_COUNT = 260;
constexpr int DK_OFF_KIND = 264;
constexpr int DK_OFF_WRITES = 266;
constexpr int DK_OFF_CREATED = 268;
constexpr int DK_OFF_WRITTEN = 278;
constexpr int DK_OFF_TEXT_NAME = 147;
constexpr int DK_OFF_TEXT_LAST = 179;
constexpr int DK_OFF_TEXT_COUNT = 210;

// dk_open statuses (the system error mapped as the format's readers do).
enum {
    DK_OK = 0,
    DK_ERR_ACCESS = 1,
    DK_ERR_NOT_FOUND = 2,
    DK_ERR_EXISTS = 3,
    DK_ERR_EMPTY = 4,  // also: too many open files
    DK_ERR_HEADER = 6,
};
// dk_read_entry statuses.
enum { DK_READ_MISSING = 1, DK_READ_TOO_LONG = 2, DK_READ_FAILED = 3 };

// One open container.
struct DkFile {
    int file = -1;            // descriptor, -1 when closed
    int16_t has_entries = 0;  // 1 when the container holds used slots
    int16_t slots = 0;        // used directory slots
    std::string path;         // any length (the format's 80 characters are a buffer size)
    long long file_size = 0;  // bytes of the file at open; reads are checked against it
    uint8_t header[DK_HEADER_SIZE] = {};
};

// The name and type by which an entry is found.
struct DkEntryName {
    char name[7];  // six characters and a zero
    uint16_t type;
};

// One directory slot as stored.
struct DkDirEntry {
    uint16_t word[5];
};

uint16_t swap16(uint16_t v);
// Packs three characters into one RAD-50 word (see the stored form above);
// a character outside the alphabet ends the packing.
uint16_t rad50_pack(const char* three);
// Unpacks one word into three characters (no zero added).
void rad50_unpack(uint16_t word, char* three);
// Packs six characters into two words (pack != 0) or unpacks two words into
// six characters.
void ik_rad50(int pack, char* six, uint16_t* words);

// Opens an existing container for reading and reads its header: 0, or a
// status (the container is then closed). Never writes the file.
int dk_open(DkFile* dk, const char* path);
void dk_close(DkFile* dk);
// 0, or 1 when the header cannot be read or does not begin with ESC.
int dk_read_header(DkFile* dk);
DkDirEntry dk_slot(const DkFile* dk, int slot);
// The used slot holding (name, type), or -1.
int dk_find_entry(const DkFile* dk, const DkEntryName* name);
// The live entry with the smallest key above the given one (name and type
// replaced by the found entry's), or -1.
int dk_next_entry(const DkFile* dk, DkEntryName* name);
// Reads an entry into buf (room words): 0, or DK_READ_*. *length gets the
// entry's length in words also when it is too long.
int dk_read_entry(const DkFile* dk, const DkEntryName* name, int room, int16_t* buf, int* length);
// The font library's record interface: words 5..9 of rec receive the name
// (word 5 the caller's number, 6..8 six characters, 9 the part); the entry
// of type 100 x part is read to rec + 10. 0; 1 missing; 2 too long or
// unreadable; 3 when its first word is negative or above its length.
// rec holds 10 + room words.
int dk_record_io(const DkFile* dk, uint16_t number, const char* six, int part, int room, int16_t* rec);
// The 8.3 split of a file name's last part into name[8] and ext[3].
void dk_split_name(char* name8, char* ext3, const char* file_name);

// ---------------------------------------------------------------- writer

// A container being written: its header and data in memory.
struct DkWriter {
    std::string path;
    std::vector<uint8_t> bytes;  // header and data blocks
};
// A new, empty container for path (nothing is written yet).
void dk_create(DkWriter* w, const char* path);
// Reads an existing container into w: false when it is not one.
bool dk_load(DkWriter* w, const char* path);
// Writes an entry (replacing one of the same name and type): 0, or -1
// when the directory is full.
int dk_write_entry(DkWriter* w, const DkEntryName* name, const int16_t* data, int length);
// Frees an entry's slot: 0, or -1 when there is none.
int dk_delete_entry(DkWriter* w, const DkEntryName* name);
// Updates the counts and dates of the header in memory.
void dk_write_header(DkWriter* w);
// Saves the container (temporary file, then rename); a container without
// live entries is removed instead. True when done.
bool dk_save(DkWriter* w);
// The type-0 live entries the header counts.
int dk_header_count(const uint8_t* header);
